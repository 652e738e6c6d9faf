#pragma once

#include <QDialog>

class OmConnection;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class SettingsDialogItem;

// The modal "Options" dialog: a list of pages beside the page shown. "OK" applies every page and
// saves the profile; the result is Accepted only when a page needs a restart and this process
// holds the profile's lock. With a connection it is the joystick dialog of that server.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(OmConnection *connection = nullptr, QWidget *parent = nullptr);

    void addPage(SettingsDialogItem *page);
    QListWidget *pageList() const { return m_pageList; }
    QStackedWidget *pageStack() const { return m_pageStack; }

public slots:
    void accept() override;

private slots:
    void showPage(QListWidgetItem *current);
    void resetSettings();

private:
    void setupUi();

    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pageStack = nullptr;
};
