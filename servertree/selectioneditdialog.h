#pragma once

#include "model/omselection.h"

#include <QDialog>
#include <QSharedPointer>

class Context;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class SelectionTreeContentEdit;
class ServerTreeContentEdit;

// Adds a grouping to the server or edits one: its name, its sorting criterion and its content,
// dragged from the server's objects into the grouping's tree. The dialog closes once the server
// stored the grouping; a refusal leaves it open with the input.
class SelectionEditDialog : public QDialog
{
    Q_OBJECT

public:
    SelectionEditDialog(const QSharedPointer<Context> &context, const OmSelection &grouping,
                        QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *criterionChoice() const { return m_criterion; }
    SelectionTreeContentEdit *groupingTree() const { return m_grouping; }
    ServerTreeContentEdit *serverTree() const { return m_server; }

public slots:
    void accept() override;

private:
    void fillCriteria();
    void onStored(const QString &error);

    QSharedPointer<Context> m_context;
    OmSelection m_held;
    QLineEdit *m_name = nullptr;
    QComboBox *m_criterion = nullptr;
    ServerTreeContentEdit *m_server = nullptr;
    SelectionTreeContentEdit *m_grouping = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
