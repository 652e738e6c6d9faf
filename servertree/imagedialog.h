#pragma once

#include "servertree/widgetentrydialog.h"

class QPushButton;

// Adds an image to the profile: a name and a file path or address.
class ImageDialog : public WidgetEntryDialog
{
    Q_OBJECT

public:
    explicit ImageDialog(QWidget *parent = nullptr);

public slots:
    void accept() override;
    void onBrowseClicked();

private:
    bool validate();

    QLineEdit *m_url = nullptr;
    QPushButton *m_browse = nullptr;
};
