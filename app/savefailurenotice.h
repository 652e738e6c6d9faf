#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QMessageBox;

// Tells the operator that a settings file could not be written (a full disk, a read-only
// configuration folder): what was changed since the last good save is gone at the next start.
// Said once per file, in a box that leaves the windows usable, naming the file and the reason;
// nothing more is said about that file until a save of it succeeds again. The store itself tries
// again at the next change.
class SaveFailureNotice : public QObject
{
    Q_OBJECT

public:
    explicit SaveFailureNotice(QObject *parent = nullptr);

    // A profile file.
    void onWriteFailed(const QString &fileName, const QString &reason);
    // A file the whole process shares: the key store, the global settings, the master file, the
    // journal of the downloads.
    void onSharedFileWriteFailed(const QString &fileName, const QString &reason);
    void onWritten(const QString &fileName);

    // The box about that file while it is shown, else null.
    QMessageBox *box(const QString &fileName) const;

private:
    void tell(const QString &fileName, const QString &text);

    QSet<QString> m_failing;
    QHash<QString, QPointer<QMessageBox>> m_boxes;
};
