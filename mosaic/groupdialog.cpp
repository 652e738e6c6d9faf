/*
 * Shows a group's properties in a form and turns the edited fields back into a group. The
 * constructor fills the widgets from its own copy of the group, and they hold the edits until
 * fromForm() reads them. accept() checks the form, sends the result through the connection's group
 * collection and leaves closing to onSaved(); onEditLevelsClicked() makes the same checks but
 * sends nothing and leaves the result in m_group for the caller. Outside save mode, both number
 * the grid afresh for a new or resized group. m_saving turns both away while an answer is awaited.
 */
#include "mosaic/groupdialog.h"

#include "cells/mosaicmessagebox.h"
#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/omgroups.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int BaseFontSize = 11;

// Scales the dialog's size with the profile's interface font setting. Without a current profile it
// is 1.0 and the sizes stay as written.
double fontFactor()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

GroupDialog::GroupDialog(const OmGroup &group, QWidget *parent) : QDialog(parent), m_group(group)
{
    buildForm();

    m_name->setText(group.name());
    m_pushMode->setChecked(group.pushMode());
    // A spin box pulls a value into its range, so a group with 0 rows shows 1 here.
    m_rows->setValue(group.rows());
    m_columns->setValue(group.cols());
    m_comment->setPlainText(group.comments());
    m_stayOnTop->setChecked(group.stayOnTop());
    m_fullScreen->setChecked(group.fullScreen());
    m_displayCode->setValue(group.displayCode());
    m_defaultLevelDuration->setValue(group.defaultLevelDuration());

    // Levels fill the slots of the grid: its size cannot change under them.
    if (!group.levels().isEmpty()) {
        m_rows->setEnabled(false);
        m_columns->setEnabled(false);
    }

    connect(m_saveButton, &QPushButton::clicked, this, &GroupDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_editLevelsButton, &QPushButton::clicked, this, &GroupDialog::onEditLevelsClicked);

    // A group with an id below 1 is a new one. Its form offers only Edit Levels and Cancel until
    // setSaveMode(true) brings the Save button back.
    if (group.id() < 1) {
        setWindowTitle(tr("Add Mosaic"));
        m_saveButton->hide();
    } else {
        setWindowTitle(tr("Edit Mosaic"));
    }

    // The server keeps the stay-on-top flag; the dialog does not offer it.
    QFormLayout::TakeRowResult stayOnTop = m_form->takeRow(m_stayOnTop);
    // takeRow() removes the row from the layout but deletes neither its widgets nor its items. The
    // label and the check box stay behind as hidden children of the dialog, so fromForm() can
    // still read the flag, while the two layout items have to be deleted here.
    stayOnTop.labelItem->widget()->hide();
    m_stayOnTop->hide();
    delete stayOnTop.labelItem;
    delete stayOnTop.fieldItem;

    // Has to follow buildForm(), since it reaches only widgets that exist by now, hidden ones
    // included.
    for (QWidget *widget : findChildren<QWidget *>())
        Utils::setScaledFont(widget, BaseFontSize);

    // With a factor of 1.5 the dialog becomes int(892.5) = 892 by 600 pixels. This replaces the
    // size set in buildForm().
    const double f = fontFactor();
    resize(int(595 * f), int(400 * f));
}

// The values set here are only starting values, which the constructor overwrites from the group.
// The ranges stay in force and limit what the constructor can put into the fields.
void GroupDialog::buildForm()
{
    setObjectName(QStringLiteral("GroupDialog"));
    resize(595, 434);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_form = new QFormLayout;
    m_form->setObjectName(QStringLiteral("formLayout"));
    m_form->setVerticalSpacing(10);
    vertical->addLayout(m_form);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("groupName"));
    addRow("groupNameLabel", tr("Mosaic Name"), m_name);

    m_pushMode = new QCheckBox(tr("Please note, Push Mode only accepts cameras from the master server (see "
                                  "documentation).\nNon-Push mode is the default mode."),
                               this);
    m_pushMode->setObjectName(QStringLiteral("pushMode"));
    addRow("pushModeLabel", tr("Push Mode"), m_pushMode);

    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("rows"));
    // No maximum is given, so QSpinBox's default of 99 applies. The limit on the whole grid is
    // left to checkGrid().
    m_rows->setMinimum(1);
    m_rows->setValue(2);
    addRow("rowsLabel", tr("Rows"), m_rows);

    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_columns->setMinimum(1);
    m_columns->setValue(2);
    addRow("columnsLabel", tr("Columns"), m_columns);

    // The spin box and its note share one container, and that container is the field of the row.
    // Code that hides the row must name the container, which setSaveMode() finds as the spin box's
    // parent.
    auto *duration = new QWidget(this);
    auto *durationLayout = new QVBoxLayout(duration);
    durationLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    durationLayout->setContentsMargins(0, 0, 0, 0);
    m_defaultLevelDuration = new QSpinBox(duration);
    m_defaultLevelDuration->setObjectName(QStringLiteral("defaultLevelDuration"));
    m_defaultLevelDuration->setRange(1, 9999999);
    m_defaultLevelDuration->setValue(10);
    m_durationNote = new QLabel(tr("Time interval between two levels, if you are using a Mosaic on several levels."),
                                duration);
    m_durationNote->setObjectName(QStringLiteral("label"));
    durationLayout->addWidget(m_defaultLevelDuration);
    durationLayout->addWidget(m_durationNote);
    addRow("defaultLevelDurationLabel", tr("Default cycle duration"), duration);

    m_fullScreen = new QCheckBox(this);
    m_fullScreen->setObjectName(QStringLiteral("fullScreen"));
    addRow("fullScreenLabel", tr("Full screen"), m_fullScreen);

    m_stayOnTop = new QCheckBox(this);
    m_stayOnTop->setObjectName(QStringLiteral("stayOnTop"));
    addRow("stayOnTopLabel", tr("Stay on top"), m_stayOnTop);

    m_displayCode = new QSpinBox(this);
    m_displayCode->setObjectName(QStringLiteral("displayCode"));
    m_displayCode->setRange(0, 999999999);
    m_displayCode->setValue(0);
    addRow("displayCodeLabel", tr("Mosaic view code"), m_displayCode);

    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("comment"));
    addRow("commentLabel", tr("Comment"), m_comment);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveButton = new QPushButton(tr("Save"), this);
    m_saveButton->setObjectName(QStringLiteral("m_saveBtn"));
    m_editLevelsButton = new QPushButton(tr("Edit Levels"), this);
    m_editLevelsButton->setObjectName(QStringLiteral("m_editLevelsBtn"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelBtn"));
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_editLevelsButton);
    buttons->addWidget(m_cancelButton);
    vertical->addLayout(buttons);
}

QLabel *GroupDialog::addRow(const char *labelName, const QString &text, QWidget *field)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(labelName));
    m_form->addRow(label, field);
    return label;
}

// Hidden rows keep their values, so fromForm() still reads the push mode, grid size, duration and
// full screen flag that the constructor put there.
void GroupDialog::setSaveMode(bool saveMode)
{
    m_saveMode = saveMode;
    for (QWidget *field : {static_cast<QWidget *>(m_pushMode), static_cast<QWidget *>(m_rows),
                           static_cast<QWidget *>(m_columns), m_defaultLevelDuration->parentWidget(),
                           static_cast<QWidget *>(m_fullScreen)})
        m_form->setRowVisible(field, !saveMode);
    m_editLevelsButton->setVisible(!saveMode);
    if (saveMode)
        m_saveButton->show();
    const double f = fontFactor();
    resize(int(400 * f), int(250 * f));
}

// Slot (x, y) gets y * columns + x: with 3 columns and 2 rows, the rows read 0 1 2 and 3 4 5, so
// (1, 1) holds 4. The dialog calls checkGrid() first, which keeps the highest number at 127, the
// largest signed byte.
Layout GroupDialog::numberedGrid(int columns, int rows)
{
    Layout grid(columns, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x)
            grid.set(x, y, y * columns + x);
    }
    grid.update();
    return grid;
}

// Null without a connection, without a collection, or when the collection cannot be edited. It is
// looked up on each call, so the result follows the connection's present state.
OmGroups *GroupDialog::groupCollection() const
{
    OmConnection *connection = m_group.connection();
    OmGroups *groups = connection ? connection->groups() : nullptr;
    return groups && groups->isEditable() ? groups : nullptr;
}

// Tells the operator the reason itself, so callers just return on false. A true result also means
// that groupCollection() was not null, which accept() relies on when it calls save() without
// another test.
bool GroupDialog::checkName()
{
    if (m_name->text().trimmed().isEmpty()) {
        MosaicMessageBox::critical(this, tr("Error"), tr("empty name !"));
        m_name->setFocus();
        return false;
    }
    const OmGroups *groups = groupCollection();
    if (!groups) {
        MosaicMessageBox::critical(this, tr("Error"),
                                   tr("Mosaics can be saved only on a connected server of API version 1.2."));
        return false;
    }
    for (const OmGroup &other : groups->values()) {
        // The group's own id is left out of the comparison; otherwise a stored mosaic could not be
        // saved under the name it already has.
        if (other.name() == m_name->text() && other.id() != m_group.id()) {
            MosaicMessageBox::critical(this, tr("Error"),
                                       tr("This name is already used for another Mosaic. Please rename it."));
            return false;
        }
    }
    return true;
}

// A grid of 16 x 8 = 128 cells passes, one of 12 x 11 = 132 is refused. With at most 99 in each
// field the product stays within 9801, far from overflowing.
bool GroupDialog::checkGrid()
{
    if (m_rows->value() * m_columns->value() <= MaxCells)
        return true;
    MosaicMessageBox::critical(this, tr("Error"), tr("A Mosaic cannot hold more than %1 cells.").arg(MaxCells));
    return false;
}

// Starts from a copy of m_group, so the id, the levels and the layout, which have no field here,
// are carried over. The layout is not fitted to the new rows and columns: that is up to the
// callers.
OmGroup GroupDialog::fromForm() const
{
    OmGroup g = m_group;
    g.setName(m_name->text());
    g.setPushMode(m_pushMode->isChecked());
    g.setRows(m_rows->value());
    g.setCols(m_columns->value());
    g.setStayOnTop(m_stayOnTop->isChecked());
    g.setDisplayCode(m_displayCode->value());
    g.setComments(m_comment->toPlainText());
    g.setFullScreen(m_fullScreen->isChecked());
    g.setDefaultLevelDuration(m_defaultLevelDuration->value());
    return g;
}

void GroupDialog::accept()
{
    if (m_saving)
        return;
    // Going from 2 x 2 to 2 x 3 numbers the cells afresh and so drops merged ones; an unchanged
    // size keeps the layout as it is. In save mode the size fields are hidden, and the group's own
    // layout is always sent.
    const bool newGrid = !m_saveMode && (m_group.id() < 1 || m_rows->value() != m_group.rows()
                                         || m_columns->value() != m_group.cols());
    if (!checkName() || (newGrid && !checkGrid()))
        return;
    OmGroup g = fromForm();
    if (newGrid)
        g.setLayout(numberedGrid(m_columns->value(), m_rows->value()));

    // One save at a time: a second click would create a second mosaic.
    setSaving(true);
    // g does not outlive this method, so the callback carries its own copy of the layout.
    const Layout sentLayout = g.layout();
    groupCollection()->save(g, this, [this, sentLayout](const OmGroup &saved, const QString &error) {
        onSaved(saved, error, sentLayout);
    });
}

// After an error the dialog stays open with the fields as typed and the buttons enabled again, so
// the operator can correct them and retry.
void GroupDialog::onSaved(const OmGroup &saved, const QString &error, const Layout &sentLayout)
{
    setSaving(false);
    if (!error.isEmpty()) {
        MosaicMessageBox::critical(this, tr("Error"), error);
        return;
    }
    // A new group takes over the id from the answer, so that group() gives the caller the stored
    // mosaic's id.
    if (m_group.id() <= 0) {
        m_group.setId(saved.id());
        if (!m_saveMode)
            m_group.setLayout(sentLayout);
    }
    MosaicMessageBox::information(this, tr("Edit Mosaic"),
                                  tr("Mosaic saved, but user rights must be assigned on the DE-Zezura "
                                     "administration web interface (Profiles page)"));
    // Names the base class on purpose: the override would send the mosaic a second time.
    QDialog::accept();
}

void GroupDialog::onEditLevelsClicked()
{
    if (m_saving)
        return;
    // As for a save: the editor opens on the grid the form asks for, so that the grid it saves
    // matches the rows and columns sent with it.
    const bool newGrid = m_group.id() < 1 || m_rows->value() != m_group.rows() || m_columns->value() != m_group.cols();
    if (!checkName() || (newGrid && !checkGrid()))
        return;
    m_editLevelsRequested = true;
    // Must come after newGrid is worked out. That test compares the form with m_group, which from
    // here on has the form's rows and columns, so a resize would no longer show.
    m_group = fromForm();
    if (newGrid)
        m_group.setLayout(numberedGrid(m_columns->value(), m_rows->value()));
    QDialog::accept();
}

// Disabling the buttons is not enough by itself, since accept() and onEditLevelsClicked() are
// public slots; they test m_saving as well.
void GroupDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_editLevelsButton->setEnabled(!saving);
}
