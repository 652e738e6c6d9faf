#pragma once

#include <QPalette>
#include <QString>

class Settings;

// The client's look and language, applied once per start: a change takes effect at the next start.

// Style, palette and application style sheet from the current profile's display mode; the dark
// look when no profile store is set.
void applyStyle();
void applyStyle(const Settings *profile);

// Whether a profile store (or none) asks for the dark look.
bool usesDarkLook(const Settings *profile);
QPalette darkPalette();
// The start text followed by every sheet of the look, in order; unreadable sheets add nothing.
QString lookStyleSheet(bool dark);

// Replaces the installed translators for the profile's language, or the system language, and
// records the language code that HTTP requests send.
void loadTranslations();
void loadTranslations(const QString &systemLocaleName);

// Makes the glyph font "VeZirere" available; call before any window exists.
bool registerIconFont();

// The profile manager run mode: returns the exit code once its dialog closes.
int runProfileManager();
