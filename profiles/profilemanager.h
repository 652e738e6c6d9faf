#pragma once

#include "profiles/profile.h"

#include <QList>
#include <QObject>

// The process-wide list of profiles and the master password kept in memory. Every facade shares
// one private part, created (and the profiles folder scanned) by the first facade and deleted with
// the last one.
class ProfileManagerPrivate : public QObject
{
    Q_OBJECT

public:
    ProfileManagerPrivate();

    void scan();

    QList<Profile> profiles;
    QString masterPassword;

signals:
    void updated();
};

class ProfileManager : public QObject
{
    Q_OBJECT

public:
    explicit ProfileManager(QObject *parent = nullptr);
    ~ProfileManager() override;

    int count() const;
    Profile at(int index) const;
    Profile profile(const QString &name) const;
    bool contains(const QString &name) const;

    // The profile, other than the one named except, whose key store entry a profile of this name
    // would use (names that agree up to their first dot share one); empty when none does.
    QString keySharer(const QString &name, const QString &except = QString()) const;

    bool create(const Profile &profile);
    bool edit(const Profile &oldProfile, const Profile &newProfile);
    bool remove(const Profile &profile);

    bool hasMaster() const;
    QString masterPassword() const;
    void setMasterPassword(const QString &password);
    bool isMasterUnlocked() const;
    // Whether a profile may be created now: no master password, or one unlocked.
    bool mayCreate() const { return !hasMaster() || isMasterUnlocked(); }
    bool tryMasterPassword(const QString &password);
    bool checkMasterPassword(const QString &password) const;

signals:
    void updated();

private:
    bool createEntry(const Profile &profile, const QString &replaced = QString());
    bool removeEntry(const Profile &profile);
    ProfileManagerPrivate *d;
};
