#pragma once

#include "core/appstate.h"
#include "profiles/profilesettings.h"

#include <memory>

// An in-memory profile installed as the open one for the life of the object.
class RecordsProfile
{
public:
    RecordsProfile()
        : m_settings(std::make_unique<ProfileSettings>())
    {
        // Dates in English whatever the machine's language.
        m_settings->setValue(ProfileSettings::Language, 1);
        AppState::setProfileStore(m_settings.get());
    }
    ~RecordsProfile() { AppState::setProfileStore(nullptr); }

    ProfileSettings *settings() const { return m_settings.get(); }
    void set(int key, const QVariant &value) { m_settings->setValue(key, value); }

private:
    std::unique_ptr<ProfileSettings> m_settings;
};
