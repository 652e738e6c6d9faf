#pragma once

#include "servertree/xxxtreecontentedit.h"

// The server's objects in the grouping editor, dragged into the grouping being edited.
class ServerTreeContentEdit : public XXXTreeContentEdit
{
    Q_OBJECT

public:
    ServerTreeContentEdit(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~ServerTreeContentEdit() override;

protected:
    void buildModel() override;
    void createMenus() override {}
};
