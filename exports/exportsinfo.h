#pragma once

#include "model/exports/omvideo.h"

#include <QDialog>

#include <memory>

class QPrinter;
class QPushButton;
class WebView;

// The report of one export: its source camera, start and end, and its files with their MD5
// checksums, in a page that can be printed. The printer is kept for the dialog's life, so
// that the choices of one print carry over to the next; the dialog stays open while a print
// runs.
class ExportsInfo : public QDialog
{
    Q_OBJECT

public:
    ExportsInfo(const OmVideo &video, const QString &source, QWidget *parent = nullptr);
    ~ExportsInfo() override;

    // The page: every text of the server (camera name, file paths, sums) escaped, the times
    // written with the date format followed by " hh:mm".
    static QString reportHtml(const OmVideo &video, const QString &source, const QString &dateFormat);
    // About the room the page takes in the web view, laid out as rich text at the web view's
    // default font size.
    static QSize pageSize(const QString &html);

    QString html() const { return m_html; }
    QPrinter *printer() const { return m_printer.get(); }
    bool isPrinting() const { return m_printing; }
    WebView *view() const { return m_view; }

public slots:
    void done(int result) override;

private:
    void print();

    OmVideo m_video;
    WebView *m_view = nullptr;
    QString m_html;
    std::unique_ptr<QPrinter> m_printer;
    QPushButton *m_printButton = nullptr;
    bool m_printing = false;
    bool m_sizedToPage = false;
};
