/*
 * Lets the operator edit the name and duration of a level on the dialog's own copy, which takes
 * the new values only when OK is pressed with a name filled in.
 */
#include "mosaic/levelinfodialog.h"

#include "cells/mosaicmessagebox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

LevelInfoDialog::LevelInfoDialog(const Level &level, QWidget *parent) : QDialog(parent), m_level(level)
{
    m_name = new QLineEdit(level.name(), this);
    m_duration = new QSpinBox(this);
    // The range has to come before the value: a spin box starts with 0 to 99, so a duration of 120
    // set first would be cut to 99. A level with 0 seconds opens as 1.
    m_duration->setRange(1, MaxSeconds);
    m_duration->setValue(level.seconds());

    auto *note = new QLabel(tr("The Duration is only taken into account if you create more than one level."), this);
    note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &LevelInfoDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LevelInfoDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("<b>Name :</b>"), this));
    layout->addWidget(m_name);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("<b>Duration :</b>"), this));
    layout->addWidget(m_duration);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(buttons);
}

void LevelInfoDialog::accept()
{
    // Returning before QDialog::accept() keeps the dialog open and the level unchanged.
    if (m_name->text().isEmpty()) {
        MosaicMessageBox::critical(this, QString(), tr("Empty name!"));
        return;
    }
    m_level.setName(m_name->text());
    m_level.setSeconds(m_duration->value());
    QDialog::accept();
}
