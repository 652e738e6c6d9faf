#pragma once

#include <QWidget>

class QAction;
class QLineEdit;
class QWebEngineProfile;
class WebView;

// The window of a dialog that a page's script opened: its address above its view.
class WebPopupWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WebPopupWindow(QWebEngineProfile *profile);

    WebView *view() const { return m_view; }

public slots:
    void handleGeometryChangeRequested(const QRect &newGeometry);

private:
    QLineEdit *m_urlLineEdit = nullptr;
    QAction *m_favAction = nullptr;
    WebView *m_view = nullptr;
};
