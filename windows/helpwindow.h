#pragma once

#include <QWidget>

class WebView;

// The keyboard-shortcut reference, one window for the whole run; closing it only hides it, and the
// end of the event loop deletes it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    static HelpWindow *instance();

    // The page it shows.
    static QString pageHtml();
    WebView *view() const { return m_view; }

public slots:
    void printToPdf();

private:
    HelpWindow();

    WebView *m_view = nullptr;
};
