#pragma once

#include "servertree/widgetentrydialog.h"

class QComboBox;

// Adds a date-time overlay to the profile: a name and a preset or typed display format.
class DateTimeDialog : public WidgetEntryDialog
{
    Q_OBJECT

public:
    explicit DateTimeDialog(QWidget *parent = nullptr);

    // The typed format as stored: trimmed, each capital N a line break.
    static QString customFormat(const QString &typed);

public slots:
    void accept() override;

private:
    bool validate();
    QString chosenFormat() const;

    QComboBox *m_format = nullptr;
    QLineEdit *m_custom = nullptr;
};
