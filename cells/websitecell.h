#pragma once

#include "cells/cell.h"
#include "model/omwebsiteref.h"

class WebView;
class QWheelEvent;

// Shows a website of the profile's list. The cell is bound to the entry by reference: it waits
// for the server connection and for the entry to be listed by the connection's websites
// collection, loads the entry's address at its zoom, titles itself after it, reloads when the
// entry is edited and stores every zoom change back into the entry. Links to the recordings
// player are handed to the mosaic as showRecord.
class WebsiteCell : public Cell
{
    Q_OBJECT

public:
    WebsiteCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~WebsiteCell() override;

    int type() const override { return int(CellType::Website); }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;
    void handleShortcut(const QKeySequence &keys) override;

    void setWebsite(const OmWebsiteRef &ref);
    const OmWebsiteRef &websiteRef() const { return m_websiteRef; }
    WebView *view() const { return m_view; }
    // True while the cell waits for the connection or for its entry to be listed.
    bool isWaiting() const { return bool(m_waitConnection); }

    // The delay between binding and loading the page.
    static constexpr int LoadDelayMs = 100;

signals:
    void showRecord(QUrl url);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void loadPage();
    void zoomBy(int step);
    // Writes the view's zoom into the entry when the profile is open, lists the entry and holds
    // another zoom for it.
    void storeZoom();

    WebView *m_view = nullptr;
    OmWebsiteRef m_websiteRef;
    QMetaObject::Connection m_waitConnection;
    // Reloads on edits of the entry; one per cell, replaced at each binding.
    QMetaObject::Connection m_followConnection;
};
