#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

class OmConnection;
class OmExports;

// One recorded sequence of a camera on a server, as an export job being prepared, an export the
// server keeps, or a protected recording: named parameters ("id", "cameraId", "from", "to",
// "type", "p100", "url", ...) plus the protected periods and the checksums of the files.
// Records are values; a record parsed from a newer reply is a different record.
class OmVideo
{
public:
    // One protected period of a protected recording.
    class Period
    {
    public:
        explicit Period(OmConnection *connection = nullptr);

        // The stored times in the server's time zone.
        QDateTime from() const;
        QDateTime to() const;
        OmConnection *connection() const;
        void setConnection(OmConnection *connection);

        bool operator==(const Period &other) const;
        bool operator!=(const Period &other) const { return !(*this == other); }

        QString comment;
        QDateTime fromTime;
        QDateTime toTime;
        int cameraId = 0;
        char type = 'r';

    private:
        // A connection that goes away reads as none, so that no record touches a dead one.
        QPointer<OmConnection> m_connection;
    };

    // One entry of an export's checksum list.
    class Md5Sum
    {
    public:
        bool operator==(const Md5Sum &other) const;
        bool operator!=(const Md5Sum &other) const { return !(*this == other); }

        QString mode;
        QString path;
        QString sum;
    };

    explicit OmVideo(OmConnection *connection = nullptr);

    QUuid uuid() const { return m_uuid; }
    OmConnection *connection() const;
    void setConnection(OmConnection *connection);

    QVariant parameter(const QString &key) const { return m_parameters.value(key); }
    void setParameter(const QString &key, const QVariant &value) { m_parameters.insert(key, value); }
    QMap<QString, QVariant> parameters() const { return m_parameters; }

    // "from" and "to" in the server's time zone; the stored parameters are left as received.
    QDateTime from() const;
    QDateTime to() const;

    // No connection and no parameter: the record of no job.
    bool isNull() const;
    // The exports collection of the record's server, null without connection or while no
    // camera of the server allows export.
    OmExports *exports() const;

    QList<Period> periods() const { return m_periods; }
    void setPeriods(const QList<Period> &periods) { m_periods = periods; }
    QList<Md5Sum> md5Sums() const { return m_md5Sums; }
    void setMd5Sums(const QList<Md5Sum> &sums) { m_md5Sums = sums; }

    bool operator==(const OmVideo &other) const;
    bool operator!=(const OmVideo &other) const { return !(*this == other); }

private:
    QUuid m_uuid;
    QPointer<OmConnection> m_connection;
    QMap<QString, QVariant> m_parameters;
    QList<Period> m_periods;
    QList<Md5Sum> m_md5Sums;
};

Q_DECLARE_METATYPE(OmVideo)
