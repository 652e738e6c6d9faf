#pragma once

#include <QDialog>

class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The common form of the dialogs that add a widget entry (website, image, date-time) to the
// profile: a name row, a row of the entry's own fields and OK / Cancel, scaled with the profile's
// interface font size. Invalid input is never reported by a message: the first faulty field gets
// the focus and the dialog stays open.
class WidgetEntryDialog : public QDialog
{
    Q_OBJECT

protected:
    WidgetEntryDialog(const char *formName, QWidget *parent);

    // The interface font size of the profile, 1.0 without one.
    static double scale();
    // Name label and field, then the second label and its row of fields.
    void buildForm(const QString &nameText, const QString &secondText, const char *secondName);
    // After the fields are in the row: fonts scaled, width scaled, the form's own height.
    void finishForm(int height);
    // Gives the field the focus; false, for the validation's result.
    static bool refuse(QWidget *field);

    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_secondLabel = nullptr;
    QHBoxLayout *m_hostLayout = nullptr;
    QDialogButtonBox *m_buttons = nullptr;

private:
    QVBoxLayout *m_layout = nullptr;
};
