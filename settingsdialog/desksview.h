#pragma once

#include "settingsdialog/settingsdialogitem.h"

#include <QList>
#include <QUuid>

class QListWidget;
class QPushButton;

// The "Desks" page: the saved desks by name, renamed in place or removed.
class DesksView : public SettingsDialogItem
{
    Q_OBJECT

public:
    explicit DesksView(QWidget *parent = nullptr);

    void apply() override;
    void renameCurrentDesk();
    void removeCurrentDesk();

private:
    QListWidget *desksList = nullptr;
    QPushButton *renameButton = nullptr;
    QPushButton *removeButton = nullptr;
    // The desks shown when the page was built: any other stored desk was saved meanwhile.
    QList<QUuid> m_shown;
};
