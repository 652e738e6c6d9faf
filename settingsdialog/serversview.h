#pragma once

#include "settingsdialog/settingsdialogitem.h"

#include <QList>
#include <QUuid>

class QLabel;
class QListWidget;
class QPushButton;

// The "Servers" page: the saved servers, the address and user of the one selected, and their
// removal.
class ServersView : public SettingsDialogItem
{
    Q_OBJECT

public:
    explicit ServersView(QWidget *parent = nullptr);

    void apply() override;
    void onRemoveClicked();
    void updateDetails();

private:
    void setupUi();
    QWidget *createDetailsPanel();

    QListWidget *serverList = nullptr;
    QWidget *detailsPanel = nullptr;
    QLabel *addressValue = nullptr;
    QLabel *userNameValue = nullptr;
    QLabel *addressCaption = nullptr;
    QLabel *userNameCaption = nullptr;
    QPushButton *removeButton = nullptr;
    // The servers listed when the page was built: any other stored server was added meanwhile.
    QList<QUuid> m_shown;
};
