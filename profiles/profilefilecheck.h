#pragma once

#include <QJsonObject>
#include <QString>

// Why a stored file of the profiles cannot be used, in words for the operator and the log: the
// folder, the file's presence and permissions and its content are looked at. A wrong password is
// not a fault of the file and gives no text. Nothing is ever written.
class ProfileFileCheck
{
public:
    // Empty when nothing is wrong with the profile file itself. The password serves only an older
    // enciphered profile, whose header can be read only once deciphered.
    static QString problem(const QString &fileName, const QString &password = QString());
    // The same for the master password file.
    static QString masterProblem(const QString &fileName);

    // "The profile file %1 cannot be read: %2"
    static QString message(const QString &fileName, const QString &problem);
    static QString masterMessage(const QString &fileName, const QString &problem);

    // The JSON profile text: an empty text or "{}" is a new profile; any other text that is not a
    // JSON object is damaged (false, with the reason when asked).
    static bool parse(const QByteArray &text, QJsonObject &object, QString *reason = nullptr);

private:
    static QString folderProblem(const QString &fileName);
    static QString accessProblem(const QString &fileName, bool needsWriting);
    static QString legacyProblem(const QString &fileName, const QString &password);
};
