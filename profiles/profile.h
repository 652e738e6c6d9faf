#pragma once

#include <QSharedDataPointer>
#include <QString>

class ProfileData;

// Names a profile and carries the password typed for it. Implicitly shared.
class Profile
{
public:
    Profile();
    Profile(const QString &name, const QString &password = QString());
    Profile(const Profile &other);
    Profile &operator=(const Profile &other);
    virtual ~Profile();

    QString name() const;
    void setName(const QString &name);
    QString password() const;
    void setPassword(const QString &password);

    bool isNull() const { return name().isEmpty(); }
    bool isValid() const { return !isNull(); }
    bool operator==(const Profile &other) const;
    bool operator!=(const Profile &other) const { return !(*this == other); }

    // The ".omjs" file when it exists, else an existing ".omcl", else the ".omjs" a new profile gets.
    QString fileName() const;

private:
    QSharedDataPointer<ProfileData> d;
};
