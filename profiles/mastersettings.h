#pragma once

#include "profiles/cryptedsettings.h"

// The proof of the master password: the file "master" holds a fixed 8-byte marker enciphered
// under it. The file's presence means that master mode is configured.
class MasterSettings : public CryptedSettings
{
    Q_OBJECT

public:
    static constexpr quint64 Marker = 0x4F4D434C2D4D5354ULL; // "OMCL-MST"

    explicit MasterSettings(QObject *parent = nullptr);

    // Deciphering alone passes a wrong password about once in 256 tries: the marker must match.
    bool checkPassword(const QString &password) const override;
    bool save();
};
