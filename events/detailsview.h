#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWidget>

#include <QAuthenticator>
#include "session/webview.h"

// The server's page of the selected event, beside an event list. Pages are shown by the
// application's web view, made with the first page that has content; the last load is kept so
// that what was asked can be read back, also where no web engine runs (the widget tests turn it
// off).
class DetailsView : public QWidget
{
    Q_OBJECT

public:
    explicit DetailsView(QWidget *parent = nullptr);

    void load(const QWebEngineHttpRequest &request);
    void load(const QUrl &url);
    void setHtml(const QString &html);
    // Prints the shown page to a PDF file; pdfPrintingFinished tells how it went (a failure
    // when no page can be printed).
    void printToPdf(const QString &path);

    // The URL of the last load (a request's URL for a request).
    QUrl url() const { return m_lastRequest.url(); }
    QWebEngineHttpRequest lastRequest() const { return m_lastRequest; }
    QString lastHtml() const { return m_lastHtml; }
    int loadCount() const { return m_loadCount; }
    WebView *webView() const { return m_view; }

    static void setWebEngineEnabled(bool enabled);
    static bool isWebEngineEnabled();

signals:
    void authenticationRequired(QUrl requestUrl, QAuthenticator *auth);
    void pdfPrintingFinished(QString filePath, bool success);

private:
    // Creates the web view when needed and the engine is enabled; whether there is one.
    bool ensureView(bool needed);

    QPointer<WebView> m_view;
    QWebEngineHttpRequest m_lastRequest;
    QString m_lastHtml;
    int m_loadCount = 0;
};
