/*
 * Merges the "capabilities" object of a login answer into the values already held. Groups are read
 * independently, so an answer naming one leaves the others alone. V12Connection::offers and the
 * default rule it emits draw on the result.
 */
#include "connection/v12capabilities.h"

void V12Capabilities::update(const QJsonObject &capabilities)
{
    // A group that is present but lacks its key, or is no object, turns the feature off:
    // {"alarms": {}} gives false.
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
    // A null here counts as absent and keeps the rule, unlike the other groups, where null resets
    // the value.
    if (!regex.isUndefined() && !regex.isNull()) {
        // The login answer's rule names no stored rule unless it carries an identifier, and
        // the record keeps no default mark.
        defaultRegExp =
            OmRegExp::fromJson(regex.toObject().value(QLatin1String("default")), -1);
        defaultRegExp.isDefault = false;
    }
    // Without a numeric version the result is -1, which V12Connection::offers treats like 1: no
    // second metadata.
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
