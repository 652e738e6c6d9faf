#pragma once

#include "model/omgroup.h"

#include <QDialog>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class OmGroups;

// The modal dialog that creates a server mosaic or edits its properties (name, push mode, grid
// size, cycle duration, full screen, view code, comment) and saves it on a v1.2 server, or hands
// it back with "Edit Levels" for the mosaic editor. Its save form keeps only name, view code and
// comment.
class GroupDialog : public QDialog
{
    Q_OBJECT

public:
    // A grid holds cell indices as signed bytes.
    static constexpr int MaxCells = 128;

    explicit GroupDialog(const OmGroup &group, QWidget *parent = nullptr);

    void setSaveMode(bool saveMode);
    bool isSaveMode() const { return m_saveMode; }

    const OmGroup &group() const { return m_group; }
    // Set only when "Edit Levels" passed its checks.
    bool editLevelsRequested() const { return m_editLevelsRequested; }
    bool isSaving() const { return m_saving; }

    // A grid of columns x rows numbered row by row.
    static Layout numberedGrid(int columns, int rows);

public slots:
    void accept() override;
    void onEditLevelsClicked();

private:
    void buildForm();
    QLabel *addRow(const char *labelName, const QString &text, QWidget *field);
    bool checkName();
    bool checkGrid();
    OmGroups *groupCollection() const;
    OmGroup fromForm() const;
    void onSaved(const OmGroup &saved, const QString &error, const Layout &sentLayout);
    void setSaving(bool saving);

    OmGroup m_group;
    bool m_editLevelsRequested = false;
    bool m_saveMode = false;
    bool m_saving = false;

    QFormLayout *m_form = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_pushMode = nullptr;
    QSpinBox *m_rows = nullptr;
    QSpinBox *m_columns = nullptr;
    QSpinBox *m_defaultLevelDuration = nullptr;
    QLabel *m_durationNote = nullptr;
    QCheckBox *m_fullScreen = nullptr;
    QCheckBox *m_stayOnTop = nullptr;
    QSpinBox *m_displayCode = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_editLevelsButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
