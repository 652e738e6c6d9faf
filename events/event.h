#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One metadata event of a device or of a camera: a badge read, a plate, a detection. Read from
// the server's event JSON; its text and type label are completed by the list that shows it.
class Event
{
public:
    Event() = default;
    explicit Event(const QJsonObject &object);
    // The event object a real-time feed sends; text that is no JSON object gives an empty object.
    explicit Event(const QByteArray &json);

    // A feed message that is no JSON object carries no event: it is dropped, not listed as an
    // unknown event with the identifier "0".
    static bool isEventMessage(const QByteArray &json);

    bool isNull() const { return m_id.isEmpty(); }

    QString id() const { return m_id; }
    QDateTime time() const { return m_time; }
    QString timestamp() const { return m_timestamp; }
    QString type() const { return m_type; }
    QVariantList args() const { return m_args; }
    QJsonObject description() const { return m_description; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    int cameraId() const { return m_cameraId; }
    QString label() const { return m_label; }
    QString sourceId() const { return m_sourceId; }
    QString plate() const { return m_plate; }
    QString typeLabel() const { return m_typeLabel; }
    void setTypeLabel(const QString &label) { m_typeLabel = label; }
    QVariantMap params() const { return m_params; }

    // The part of the type before its first ".".
    QString category() const;

    // A description template with its "%{root/...}" placeholders filled from the description.
    QString fillTemplate(const QString &pattern) const;

private:
    QString m_id;
    QDateTime m_time;
    QString m_timestamp;
    QString m_type;
    QVariantList m_args;
    QJsonObject m_description;
    QString m_text;
    int m_cameraId = -1;
    QString m_label;
    QString m_sourceId;
    QString m_plate;
    QString m_typeLabel;
    QVariantMap m_params;
};

Q_DECLARE_METATYPE(Event)

void registerEventMetaType();

// The placeholders of the description templates: "%{" path "}".
extern const QRegularExpression eventPlaceholderPattern;
// The page shown while an event's detail page loads: a turning ring on a blank page.
extern const QString eventLoadingPage;
