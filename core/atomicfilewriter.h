#pragma once

#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <functional>

// Replaces a file as a whole: the bytes go to a save file beside it, which is flushed to disk and
// then renamed over the old file, so a crash or a kill leaves the old file or the new one, never a
// mix. The new file gets the given permissions (readable by its owner only unless told otherwise),
// whatever the old one had.
class AtomicFileWriter
{
public:
    static constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    explicit AtomicFileWriter(const QString &path, QFileDevice::Permissions permissions = OwnerOnly);
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool open();
    bool write(const QByteArray &bytes);
    // The save file's descriptor, valid between open and commit.
    int handle() const;
    // Syncs the save file to disk and puts it in the old file's place; false, the reason in
    // errorString, leaves the old file as it was (a sync that failed among the reasons).
    bool commit();
    void cancel();
    QString errorString() const;

    // open, write and commit in one call.
    static bool writeFile(const QString &path, const QByteArray &bytes,
                          QFileDevice::Permissions permissions = OwnerOnly, QString *error = nullptr);

    // Makes a rename or a new file in the path's folder reach the disk with the folder.
    static void syncFolderOf(const QString &path);

    // Test seam: runs with the target's path once the bytes are written, before the commit.
    static void setBeforeCommitHook(std::function<void(const QString &path)> hook);

private:
    QSaveFile m_file;
    QFileDevice::Permissions m_permissions;
    QString m_error;
};
