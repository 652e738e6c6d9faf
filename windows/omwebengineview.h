#pragma once

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

// The order of an OmWebEngineView's loads: a new address while a load runs waits until that
// load has stopped and a blank page has loaded, so the last address asked for wins. Pure
// logic; the view carries out what each step returns.
class WebLoadSequence
{
public:
    enum State { Idle, Loading, Stopping, Clearing };
    enum class Step { Nothing, Load, Stop, LoadBlank };

    State state() const { return m_state; }
    QUrl pending() const { return m_pending; }

    // Each returns what the view does next; Load loads the address returned by target().
    Step load(const QUrl &url);
    Step started();
    Step finished();
    Step timedOut();
    QUrl target() const { return m_target; }

private:
    State m_state = Idle;
    QUrl m_pending;
    QUrl m_target;
};

// A web view whose loads go through a blank page and stop after 60 s without an end.
class OmWebEngineView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit OmWebEngineView(QWidget *parent = nullptr);
    // Stops a running load without waiting for it.
    ~OmWebEngineView() override;

    void load(const QUrl &url);
    void setUrl(const QUrl &url);
    WebLoadSequence::State loadState() const { return m_sequence.state(); }

private:
    void carryOut(WebLoadSequence::Step step);

    WebLoadSequence m_sequence;
    QTimer m_watchdog;
};
