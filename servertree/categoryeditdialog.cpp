/*
 * Builds a small form for a name and a display order, and refuses to close with OK while the name
 * is empty. The caller passes in the starting values and reads the edited ones back through the
 * getters, which take them straight from the widgets.
 */
#include "servertree/categoryeditdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CategoryEditDialog::CategoryEditDialog(const QString &name, int weight, QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_weight(new QSpinBox(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("<b>Name :</b>"), this));
    layout->addWidget(m_name);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("<b>Display order :</b>"), this));
    layout->addWidget(m_weight);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(new QPushButton(tr("OK"), buttons), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CategoryEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CategoryEditDialog::reject);

    m_name->setText(name);
    // A negative order opens as 0.
    m_weight->setValue(qMax(weight, 0));
}

// The OK button is connected here, so the check runs before the base class closes the dialog. Only
// an empty text is refused; a name of spaces passes.
void CategoryEditDialog::accept()
{
    if (!m_name->text().isEmpty()) {
        QDialog::accept();
        return;
    }
    QMessageBox::critical(this, QString(), tr("Empty name!"), QMessageBox::Ok);
    m_name->selectAll();
    m_name->setFocus();
}

QString CategoryEditDialog::name() const
{
    return m_name->text();
}

int CategoryEditDialog::weight() const
{
    return m_weight->value();
}
