#pragma once

#include <QUrl>
#include <QWebEngineView>

#include <QAuthenticator>

// The application's embedded web view: a page of its own on the default web profile. A view made
// with the authentication-prompt flag 0 leaves credential requests to its owner, through
// authenticationRequired.
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    static WebView *create(int authenticationPrompt, QWidget *parent = nullptr);

signals:
    void authenticationRequired(QUrl requestUrl, QAuthenticator *auth);

private:
    explicit WebView(QWidget *parent);
};
