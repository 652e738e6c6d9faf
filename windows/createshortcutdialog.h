#pragma once

#include <QDialog>

class OmServer;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

// Writes a desktop launcher that starts the client on a saved desk of the current profile, or a
// passive screen showing screen N of a server, on the user's desktop or among the programs
// started at login.
class CreateShortcutDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { DeskShortcut = 0, ScreenShortcut = 1 };
    enum Location { Desktop = 0, Autostart = 1 };

    CreateShortcutDialog(Mode mode, QWidget *parent = nullptr);

    static void createDeskShortcut(QWidget *parent);
    static void createScreenShortcut(QWidget *parent, const OmServer &server, int screenNumber);

    // The server of a screen launcher: its address and the proposed name.
    void setServer(const OmServer &server);
    void setScreenNumber(int number);
    // The desk launcher or the screen launcher of the dialog's choices, into the chosen folder;
    // false when it could not be written.
    bool writeShortcut() const;
    // Where the chosen location puts launchers.
    QString folder() const;
    QString shortcutName() const;

    // Command-line arguments of the launchers, each value quoted for a desktop entry's Exec key.
    static QString deskArguments(const QString &profile, const QString &desk);
    static QString screenArguments(const QString &profile, const QUrl &serverUrl, int screenNumber);
    // The program desk launchers start: "OMCL_LAUNCHER" when set, else this program.
    static QString deskProgram();

public slots:
    // Refused while the name is empty: the name field gets the focus.
    void accept() override;
    void changeIcon();
    void changeName(const QString &name = QString(), const QString &serverName = QString());

private:
    int location() const;

    Mode m_mode;
    QToolButton *m_iconButton = nullptr;
    QComboBox *m_locationInput = nullptr;
    QLineEdit *m_nameInput = nullptr;
    QWidget *m_deskWidget = nullptr;
    QComboBox *m_deskInput = nullptr;
    QWidget *m_screenWidget = nullptr;
    QSpinBox *m_screenInput = nullptr;
    QComboBox *m_screenProfileInput = nullptr;
    QString m_serverUrl;
};
