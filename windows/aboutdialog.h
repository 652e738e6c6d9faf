#pragma once

#include <QMessageBox>

// The about box: the program, its version and build time, and the user licence agreement.
class AboutDialog : public QMessageBox
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // Copies the licence of the language to a private folder and opens it in the desktop's
    // PDF viewer; false, with a warning in the log and a message to the operator, when that failed.
    bool openLicence();
    // "en", "fr", … : the system's language unless the profile chooses one; "en" for a language
    // without a licence of its own.
    static QString licenceLanguage(const QString &systemLocaleName);
    static QString licenceResource(const QString &language);
    // Where the licence copies go: a folder of this user only.
    static QString licenceFolder();

private:
    void tellFailure(const QString &reason);
};
