/*
 * Searches from the front, comparing identifiers with regard to case.
 */
#include "model/preset.h"

Preset findPreset(const QList<Preset> &presets, const QString &id)
{
    for (const Preset &preset : presets) {
        if (preset.id() == id)
            return preset;
    }
    return {};
}
