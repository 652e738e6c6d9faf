#include "mosaic/cellsnapshot.h"

#include "cells/viewercell.h"
#include "mosaic/snapshotfilename.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

bool CellSnapshot::take(ViewerCell *cell, const QString &path, const Saved &saved)
{
    if (!cell || path.isEmpty())
        return false;
    QString error;
    const QString reserved = SnapshotFileName::reserve(path, &error);
    if (reserved.isEmpty()) {
        qWarning("Snapshot %s not saved: %s", qPrintable(path), qPrintable(error));
        cell->showSnapshotResult(path, error);
        return false;
    }
    // Owned by the cell, and listening before the viewer is asked; it ends itself with the outcome.
    new CellSnapshot(cell, reserved, saved);
    cell->saveSnapshot(reserved, 0);
    return true;
}

CellSnapshot::CellSnapshot(ViewerCell *cell, const QString &path, const Saved &saved)
    : QObject(cell), m_cell(cell), m_path(path), m_saved(saved)
{
    connect(cell, &ViewerCell::snapshotSaved, this, [this](const QString &shot, const QString &error) {
        if (shot == m_path)
            finish(error);
    });
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        // Given up: the name is freed, so a picture that comes later must not land there, over
        // a newer snapshot of that name or after "not saved" was shown.
        if (m_cell)
            m_cell->cancelSnapshot(m_path);
        finish(tr("No picture came from the camera."));
    });
    m_timeout->start(TimeoutMs);
}

void CellSnapshot::finish(const QString &error)
{
    m_timeout->stop();
    if (m_cell)
        disconnect(m_cell, nullptr, this, nullptr);
    if (!error.isEmpty()) {
        qWarning("Snapshot %s not saved: %s", qPrintable(m_path), qPrintable(error));
        // Only the empty reservation goes, never a picture.
        const QFileInfo info(m_path);
        if (info.isFile() && info.size() == 0)
            QFile::remove(m_path);
    }
    if (m_cell)
        m_cell->showSnapshotResult(m_path, error);
    if (error.isEmpty() && m_saved)
        m_saved();
    deleteLater();
}
