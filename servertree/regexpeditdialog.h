#pragma once

#include "profiles/entries/omregexp.h"

#include <QDialog>
#include <QPointer>
#include <QRegularExpression>

class OmConnection;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

// Adds a sorting criterion to the server or edits one: a name, a regular expression, the
// numbers of its capture groups and the default flag. The dialog closes once the server
// stored the criterion; a refusal leaves it open with the input.
class RegExpEditDialog : public QDialog
{
    Q_OBJECT

public:
    RegExpEditDialog(OmConnection *connection, const OmRegExp &criterion, QWidget *parent = nullptr);

    const OmRegExp &criterion() const { return m_criterion; }

public slots:
    void accept() override;

private:
    // The findings, one per line, and the first faulty field; empty when all is right.
    QString findings(QLineEdit **focus) const;
    void onStored(const OmRegExp &stored, const QString &error);

    QPointer<OmConnection> m_connection;
    OmRegExp m_criterion;
    QRegularExpression m_groupPattern;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_group = nullptr;
    QCheckBox *m_default = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
