#include "session/servermessagewindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ServerMessageWindow::ServerMessageWindow()
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A server that repeats its line must not take the keyboard from the operator each time.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scroll);
}

void ServerMessageWindow::addMessage(const QString &text)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    // Sender and text come from the server: shown as plain text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (m_list->count() > 1) {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        m_list->insertWidget(0, line);
    }
    m_list->insertWidget(0, label);
    // The oldest message and the line above it go; the stretch stays last.
    while (messages().size() > MaxMessages) {
        for (int i = 0; i < 2; ++i) {
            QLayoutItem *item = m_list->takeAt(m_list->count() - 2);
            delete item->widget();
            delete item;
        }
    }
    m_scroll->verticalScrollBar()->setValue(0);

    // Placed before it is shown: a window moved once it is mapped may be told its first
    // geometry by the window system after the move, and keep the width it had then.
    if (isVisible()) {
        growToMessages();
    } else {
        placeInCorner();
        show();
    }
    raise();
}

QStringList ServerMessageWindow::messages() const
{
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) {
        if (const auto *label = qobject_cast<const QLabel *>(m_list->itemAt(i)->widget()))
            texts.append(label->text());
    }
    return texts;
}

void ServerMessageWindow::placeInCorner()
{
    ensurePolished();
    resize(sizeHint());
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect geometry(QPoint(0, 0), size());
    geometry.moveRight(available.right());
    geometry.moveTop(available.top() + 150);
    setGeometry(geometry);
}

void ServerMessageWindow::growToMessages()
{
    // Taller as messages come, up to half the screen; the list scrolls beyond. Wherever the
    // operator moved the window, it stays.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int bound = screen ? screen->availableGeometry().height() / 2 : 500;
    const int wanted = qMin(bound, m_scroll->widget()->sizeHint().height() + 24);
    if (wanted > height())
        resize(width(), wanted);
}
