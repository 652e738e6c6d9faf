#pragma once

#include "model/exports/omdisk.h"
#include "model/exports/omvideo.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QSpinBox;

// Asks what to do with a recorded interval chosen for export or protection: no export (with
// the protection alone, which the dialog asks of the server itself), an export as a plain
// file or a password-protected zip archive, or a copy onto a disk of the server; protection,
// a duplicate kept on the server, the splitting of the export, and a comment. Accepted only on
// an export road whose choices passed their checks.
class DownloadChooser : public QDialog
{
    Q_OBJECT

public:
    DownloadChooser(const OmVideo &video, QWidget *parent = nullptr);

    // The job the operator is choosing options for.
    const OmVideo &video() const { return m_video; }

    bool isDiskCopy() const;
    // The chosen disk's identifier when the copy onto a disk is chosen, else empty.
    QString diskId() const;
    bool isZip() const;
    QString password() const;
    QString comment() const;
    bool isProtected() const;
    bool isDuplicate() const;
    // 0 one file, 1 files of a fixed size, 2 files of a fixed duration.
    int fileType() const;

    // At least 8 characters with an upper-case letter, a lower-case letter and one of
    // "[!@#$%^&()_+]", each character counting for one kind at most.
    static bool isPasswordStrong(const QString &password);

public slots:
    void accept() override;
    void onExportType();

private:
    void buildWidgets();
    void buildLayout();
    void onZipToggled(bool checked);
    void onNoExportToggled(bool checked);
    void onProtectToggled(bool checked);
    void onDisks(const OmDiskList &disks, const QString &error);
    QString serverName() const;
    void onProtected(const QString &error);
    bool passwordChecked();
    bool intervalChecked();

    OmVideo m_video;
    QLabel *m_cameraLabel = nullptr;
    QLabel *m_trackLabel = nullptr;
    QLabel *m_intervalLabel = nullptr;
    QRadioButton *m_noExport = nullptr;
    QRadioButton *m_mkv = nullptr;
    QRadioButton *m_zip = nullptr;
    QRadioButton *m_disk = nullptr;
    QComboBox *m_disks = nullptr;
    QCheckBox *m_protect = nullptr;
    QCheckBox *m_duplicate = nullptr;
    QLabel *m_formatLabel = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLabel *m_errorLabel = nullptr;
    QComboBox *m_fileType = nullptr;
    QSpinBox *m_splitValue = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLineEdit *m_comment = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_validate = nullptr;
    QGroupBox *m_fileTypeGroup = nullptr;
    // A protection asked on the protect-only road and not answered yet.
    bool m_protecting = false;
};
