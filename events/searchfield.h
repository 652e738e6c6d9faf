#pragma once

#include <QString>
#include <QStringList>

// The kinds of value a criteria editor offers.
enum SearchFieldType { TextField = 0, NumberField = 1, BooleanField = 2, EnumField = 3, DateTimeField = 4 };

// One field that a criteria editor offers: its untranslated key, the text shown and, for an
// enumeration, the values sent with the texts shown for them (parallel lists).
struct SearchField
{
    QString name;
    QString description;
    int type = TextField;
    QStringList values;
    QStringList texts;
};
