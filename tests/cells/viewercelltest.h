#pragma once

#include "recordingviewer.h"
#include "testprofile.h"

#include <QObject>

#include <memory>

// The frame of a test of viewer cells: each test function runs in a profile of its own, with
// viewers that record what they are asked instead of playing.
class ViewerCellTest : public QObject
{
    Q_OBJECT

protected slots:
    void init()
    {
        m_profile = std::make_unique<TestProfile>();
        m_viewers = std::make_unique<RecordingViewers>();
    }
    void cleanup()
    {
        m_viewers.reset();
        m_profile.reset();
    }

protected:
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<RecordingViewers> m_viewers;
};
