/*
 * Converts a rule between the server's JSON object and a flat record, in which the capture groups
 * are one comma-separated text instead of an array of numbers.
 */
#include "profiles/entries/omregexp.h"

#include <QJsonArray>
#include <QStringList>

OmRegExp OmRegExp::fromJson(const QJsonValue &value, qint32 missingId)
{
    const QJsonObject object = value.toObject();
    OmRegExp rule;
    // Here the id stays -1; missingId applies only to an object with some content.
    if (object.isEmpty())
        return rule;
    rule.id = object.value(QLatin1String("id")).toInt(missingId);
    rule.name = object.value(QLatin1String("name")).toString();
    rule.isDefault = object.value(QLatin1String("default")).toBool();
    const QJsonObject params = object.value(QLatin1String("params")).toObject();
    rule.value = params.value(QLatin1String("value")).toString();
    QStringList groups;
    // The array [1, 2] becomes "1,2". An element that is not a whole number becomes 0, so the
    // later ones keep their position.
    for (const QJsonValue &number : params.value(QLatin1String("group")).toArray())
        groups.append(QString::number(number.isDouble() ? number.toInt() : 0));
    rule.group = groups.join(QLatin1Char(','));
    return rule;
}

QJsonObject OmRegExp::toJson() const
{
    QJsonArray groups;
    // The text "1,x,3" gives [1, 0, 3]; an empty text splits into one empty part and gives [0].
    for (const QString &part : group.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        groups.append(ok ? number : 0);
    }
    QJsonObject params;
    params.insert(QLatin1String("value"), value);
    params.insert(QLatin1String("group"), groups);
    QJsonObject object;
    object.insert(QLatin1String("name"), name);
    object.insert(QLatin1String("default"), isDefault);
    object.insert(QLatin1String("params"), params);
    return object;
}
