#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class ViewerCell;

// One snapshot of a cell, followed until its image is on disk: the file is reserved under a
// name of its own, the cell's viewer writes its next picture there, and the cell shows what
// came of it. The caller hears only of success, when the image is written, so that the shutter
// never sounds for a snapshot that failed. Lives as a child of the cell, so it ends with it.
class CellSnapshot : public QObject
{
    Q_OBJECT

public:
    using Saved = std::function<void()>;

    // How long a viewer may take to bring the picture before the snapshot counts as failed.
    static constexpr int TimeoutMs = 10000;

    // Reserves the path (or a counted form of it) and asks the cell's viewer for the picture.
    // False, with the reason shown in the cell, when no file could be reserved.
    static bool take(ViewerCell *cell, const QString &path, const Saved &saved);

private:
    CellSnapshot(ViewerCell *cell, const QString &path, const Saved &saved);
    void finish(const QString &error);

    QPointer<ViewerCell> m_cell;
    QString m_path;
    Saved m_saved;
    QTimer *m_timeout = nullptr;
};
