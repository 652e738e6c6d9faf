#include "v12capabilities.h"

#include <QJsonArray>
#include <QStringList>

void V12Capabilities::update(const QJsonObject &capabilities)
{
    if (capabilities.contains(QLatin1String("alarms")))
        alarmsFiltering = capabilities.value(QLatin1String("alarms"))
                              .toObject()
                              .value(QLatin1String("filtering"))
                              .toBool();
    if (capabilities.contains(QLatin1String("exports")))
        exportsMultifiles = capabilities.value(QLatin1String("exports"))
                                .toObject()
                                .value(QLatin1String("multifiles"))
                                .toBool();
    if (capabilities.contains(QLatin1String("groups")))
        groupsManagement = capabilities.value(QLatin1String("groups"))
                               .toObject()
                               .value(QLatin1String("management"))
                               .toBool();
    const QJsonValue regex = capabilities.value(QLatin1String("regex"));
    if (!regex.isUndefined() && !regex.isNull()) {
        const QJsonObject rule = regex.toObject().value(QLatin1String("default")).toObject();
        const QJsonObject params = rule.value(QLatin1String("params")).toObject();
        QStringList groups;
        for (const QJsonValue &value : params.value(QLatin1String("group")).toArray())
            groups.append(QString::number(value.isDouble() ? value.toInt() : 0));
        OmRegExp parsed;
        parsed.id = rule.value(QLatin1String("id")).toInt(-1);
        parsed.name = rule.value(QLatin1String("name")).toString();
        parsed.value = params.value(QLatin1String("value")).toString();
        parsed.group = groups.join(QLatin1Char(','));
        defaultRegExp = parsed;
    }
    if (capabilities.contains(QLatin1String("metadata")))
        metadataVersion = capabilities.value(QLatin1String("metadata"))
                              .toObject()
                              .value(QLatin1String("version"))
                              .toInt(-1);
    if (capabilities.contains(QLatin1String("maps")))
        mapsStream = capabilities.value(QLatin1String("maps"))
                         .toObject()
                         .value(QLatin1String("stream"))
                         .toBool();
}
