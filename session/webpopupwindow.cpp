/*
 * Shows a dialog opened by a page's script as a window with a read-only address line above a web
 * view. The view's signals keep title and address current; the page's signals place, show and
 * close the window.
 */
#include "session/webpopupwindow.h"

#include "session/webpage.h"
#include "session/webview.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

WebPopupWindow::WebPopupWindow(QWebEngineProfile *profile)
    : m_urlLineEdit(new QLineEdit(this)), m_favAction(new QAction(this)), m_view(new WebView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_urlLineEdit);
    layout->addWidget(m_view);

    // Set before the connections below, which attach to the page that m_view has at that moment.
    m_view->setPage(new WebPage(profile, m_view));
    m_view->setFocus();
    m_urlLineEdit->setReadOnly(true);
    m_urlLineEdit->addAction(m_favAction, QLineEdit::LeadingPosition);

    connect(m_view, &WebView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_view, &WebView::urlChanged, this, [this](const QUrl &url) { m_urlLineEdit->setText(url.toDisplayString()); });
    connect(m_view->page(), &QWebEnginePage::geometryChangeRequested, this,
            &WebPopupWindow::handleGeometryChangeRequested);
    connect(m_view->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void WebPopupWindow::handleGeometryChangeRequested(const QRect &newGeometry)
{
    // The requested geometry includes the frame, setGeometry excludes it: with a 30 pixel title
    // bar, a height of 400 leaves 370.
    if (QWindow *native = windowHandle())
        setGeometry(newGeometry.marginsRemoved(native->frameMargins()));
    show();
    m_view->setFocus();
}
