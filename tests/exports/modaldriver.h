#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on modal dialogs and message boxes as they open, one action per dialog in order, the
// way an operator would answer them.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *modal)>;

    ModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    }

    void then(const Action &action)
    {
        m_actions.append(action);
        m_timer.start();
    }
    bool done() const { return m_actions.isEmpty(); }
    // The texts of the message boxes answered so far.
    QStringList seen;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible() || m_actions.isEmpty())
            return;
        m_last = modal;
        const Action action = m_actions.takeFirst();
        if (m_actions.isEmpty())
            m_timer.stop();
        action(modal);
    }

    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
