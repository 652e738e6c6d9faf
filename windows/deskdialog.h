#pragma once

#include <QDialog>
#include <QStringList>

class OmDesk;
class OmDeskList;
class QCheckBox;
class QComboBox;

// Asks for the name under which the current arrangement of main windows is saved as a desk, and
// whether that desk opens in full screen. It does not touch the profile.
class DeskDialog : public QDialog
{
    Q_OBJECT

public:
    DeskDialog(const QStringList &names, QWidget *parent = nullptr);

    // The typed name with blanks trimmed and inner runs of blanks made one.
    QString deskName() const;
    bool isFullScreen() const;

    // Runs the dialog over the desks' names. On OK, desk is the desk of that name (a copy of the
    // existing one, or a new one) carrying the name, and fullScreen the check box; false and both
    // untouched otherwise.
    static bool getDesk(const OmDeskList &desks, OmDesk &desk, bool &fullScreen, QWidget *parent = nullptr);

public slots:
    // Refused while the name is empty: the name field gets the focus.
    void accept() override;

private:
    void setNames(const QStringList &names);

    QComboBox *m_nameInput = nullptr;
    QCheckBox *m_fullScreenMode = nullptr;
};
