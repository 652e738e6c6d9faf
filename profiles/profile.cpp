/*
 * Holds a name and password in shared data that is copied when a setter writes to it while another
 * Profile still uses it. fileName() looks at the disk on each call, so its answer can change as
 * files appear or vanish.
 */
#include "profiles/profile.h"

#include "core/configfolders.h"

#include <QDir>
#include <QFile>
#include <QSharedData>

class ProfileData : public QSharedData
{
public:
    QString name;
    QString password;
};

Profile::Profile() : d(new ProfileData) {}

Profile::Profile(const QString &name, const QString &password) : d(new ProfileData)
{
    d->name = name;
    d->password = password;
}

// Defaulted here, where ProfileData is complete; the shared pointer needs the full type to copy
// and release it.
Profile::Profile(const Profile &other) = default;
Profile &Profile::operator=(const Profile &other) = default;
Profile::~Profile() = default;

QString Profile::name() const
{
    return d->name;
}

void Profile::setName(const QString &name)
{
    d->name = name;
}

QString Profile::password() const
{
    return d->password;
}

void Profile::setPassword(const QString &password)
{
    d->password = password;
}

bool Profile::operator==(const Profile &other) const
{
    return d->name == other.d->name && d->password == other.d->password;
}

QString Profile::fileName() const
{
    if (isNull())
        return QString();
    const QDir folder(ConfigFolders::profilesDir());
    const QString json = folder.filePath(d->name + QStringLiteral(".omjs"));
    if (QFile::exists(json))
        return json;
    // With just "anna.omcl" on disk, "anna" resolves to that file; once "anna.omjs" exists, it
    // takes precedence.
    const QString legacy = folder.filePath(d->name + QStringLiteral(".omcl"));
    if (QFile::exists(legacy))
        return legacy;
    return json;
}
