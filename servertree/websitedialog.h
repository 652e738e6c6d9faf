#pragma once

#include "profiles/entries/omwebsite.h"
#include "servertree/widgetentrydialog.h"

// Adds a website to the profile, or edits one of its websites.
class WebSiteDialog : public WidgetEntryDialog
{
    Q_OBJECT

public:
    explicit WebSiteDialog(QWidget *parent = nullptr);
    WebSiteDialog(const OmWebsite &website, QWidget *parent = nullptr);

    const OmWebsite &website() const { return m_website; }

public slots:
    void accept() override;

private:
    void setupUi();
    bool validate();

    OmWebsite m_website;
    QLineEdit *m_host = nullptr;
};
