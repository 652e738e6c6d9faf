/*
 * Keeps the page loads of one web view from overlapping. Calls to load() and the signals
 * loadStarted, loadFinished and the watchdog's timeout go into m_sequence, which changes its state
 * and answers with a step; carryOut() turns that step into a call on QWebEngineView. When B is
 * asked for while A loads, the state runs Loading, Stopping, Clearing, Loading, and each of the
 * last two changes waits for a loadFinished.
 */
#include "windows/omwebengineview.h"

namespace {

constexpr int WatchdogMs = 60000;
const char *const BlankPage = "about:home";

} // namespace

WebLoadSequence::Step WebLoadSequence::load(const QUrl &url)
{
    switch (m_state) {
    case Idle:
        m_target = url;
        m_state = Loading;
        return Step::Load;
    case Loading:
        m_pending = url;
        m_state = Stopping;
        return Step::Stop;
    case Stopping:
    case Clearing:
        // A further address replaces the waiting one: with A stopping and B pending, asking for C
        // drops B.
        m_pending = url;
        return Step::Nothing;
    }
    return Step::Nothing;
}

WebLoadSequence::Step WebLoadSequence::started()
{
    if (m_state != Idle)
        return Step::Nothing;
    // A load the page began itself.
    m_pending.clear();
    m_state = Loading;
    return Step::Nothing;
}

WebLoadSequence::Step WebLoadSequence::finished()
{
    switch (m_state) {
    case Idle:
        return Step::Nothing;
    case Loading:
        m_pending.clear();
        m_state = Idle;
        return Step::Nothing;
    case Stopping:
        m_state = Clearing;
        return Step::LoadBlank;
    case Clearing:
        // Empty when the address asked for was itself empty; the blank page then stays.
        if (m_pending.isEmpty()) {
            m_state = Idle;
            return Step::Nothing;
        }
        m_target = m_pending;
        m_pending.clear();
        m_state = Loading;
        return Step::Load;
    }
    return Step::Nothing;
}

WebLoadSequence::Step WebLoadSequence::timedOut()
{
    // The state stays Loading, so the loadFinished that follows the stop leads to Idle without a
    // blank page.
    return m_state == Loading ? Step::Stop : Step::Nothing;
}

OmWebEngineView::OmWebEngineView(QWidget *parent) : QWebEngineView(parent)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { carryOut(m_sequence.timedOut()); });
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        // Read before started(), which turns Idle into Loading.
        const bool pageOwn = m_sequence.state() == WebLoadSequence::Idle;
        carryOut(m_sequence.started());
        if (pageOwn)
            m_watchdog.start(WatchdogMs);
    });
    connect(this, &QWebEngineView::loadFinished, this, [this] { carryOut(m_sequence.finished()); });
}

OmWebEngineView::~OmWebEngineView()
{
    // No event loop here: a view may go while its owner is in the middle of something.
    m_watchdog.stop();
    stop();
}

// Hides the non-virtual QWebEngineView::load, so callers need this type for the sequence to see
// their load.
void OmWebEngineView::load(const QUrl &url)
{
    carryOut(m_sequence.load(url));
}

void OmWebEngineView::setUrl(const QUrl &url)
{
    load(url);
}

void OmWebEngineView::carryOut(WebLoadSequence::Step step)
{
    switch (step) {
    case WebLoadSequence::Step::Nothing:
        if (m_sequence.state() == WebLoadSequence::Idle)
            m_watchdog.stop();
        break;
    case WebLoadSequence::Step::Load:
        m_watchdog.start(WatchdogMs);
        QWebEngineView::load(m_sequence.target());
        break;
    case WebLoadSequence::Step::Stop:
        m_watchdog.stop();
        stop();
        break;
    case WebLoadSequence::Step::LoadBlank:
        QWebEngineView::load(QUrl(QLatin1String(BlankPage)));
        break;
    }
}
