/*
 * Runs the shared course of a search window. A filter change or Refresh starts a timer, and its
 * timeout calls the subclass's doSearch(); loading() and loaded() then swap the result list and
 * the loading label, and loaded() also fits the window to its rows. setupUi() creates the widgets
 * that the other methods use, so it has to run before a search, an error message or a fit.
 */
#include "exports/searchwindow.h"

#include "core/utils.h"
#include "exports/loadinganimation.h"
#include "exports/resultlist.h"
#include "exports/searchfilters.h"
#include "exports/windowsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SearchWindow::SearchWindow(OmConnection *connection)
    : connection(connection)
{
    // The window deletes itself when closed, so a plain pointer to it dangles from then on.
    setAttribute(Qt::WA_DeleteOnClose);
    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(500);
    connect(searchTimer, &QTimer::timeout, this, &SearchWindow::doSearch);
    // A window never outlives the connection it was opened for.
    connect(connection, &QObject::destroyed, this, &QWidget::close);
}

// Needs a connection that is not null. In a cluster of three, the master with includeNodes gives
// all three; a node, or the master without includeNodes, gives just itself.
OmConnectionList SearchWindow::searchedConnections(OmConnection *connection, bool includeNodes)
{
    const OmConnectionList cluster = connection->connections();
    if (includeNodes && cluster.size() > 1 && connection->isMaster())
        return cluster;
    return {connection};
}

QVBoxLayout *SearchWindow::setupUi(const QList<OmConnection *> &connections,
                                   const QString &title, int width)
{
    const double f = WindowSettings::fontFactor();
    filters = new SearchFilters(connections, this);
    connect(filters, &SearchFilters::changed, this, &SearchWindow::scheduleSearch);

    auto *refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    // At least 60 x 30 at the interface font size, and wider when the look's padding leaves its
    // text less room: the layout gives the aligned button its size hint, no less than this width.
    refresh->setMinimumWidth(int(60 * f));
    refresh->setFixedHeight(int(30 * f));
    // Refresh takes the same delayed path as the filters, so several quick clicks lead to one
    // search.
    connect(refresh, &QPushButton::clicked, this, &SearchWindow::scheduleSearch);

    auto *commentRow = new QHBoxLayout;
    auto *commentLabel = new QLabel(tr("Comment"), this);
    commentFilter = new QLineEdit(this);
    commentFilter->setObjectName(QStringLiteral("commentFilter"));
    commentRow->addWidget(commentLabel);
    commentRow->addWidget(commentFilter);
    // Typing a comment works on the rows through filterItems() and does not start the search
    // timer.
    connect(commentFilter, &QLineEdit::textChanged, this, &SearchWindow::filterItems);

    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("searchError"));
    errorLabel->setStyleSheet(QStringLiteral("color: red;"));
    // Plain text, because the server's name and the error could otherwise be read as markup.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    errorLabel->hide();

    noResultsLabel = new QLabel(tr("No results."), this);
    noResultsLabel->setObjectName(QStringLiteral("noResults"));
    noResultsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    noResultsLabel->hide();

    resultList = new ResultList(this);
    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName(QStringLiteral("loading"));
    loadingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LoadingAnimation::play(loadingLabel);
    loadingLabel->hide();
    connect(this, &SearchWindow::loading, this, [this] {
        resultList->hide();
        noResultsLabel->hide();
        loadingLabel->show();
    });
    // Connected before fitToContents(), and slots run in the order they were connected: the list
    // is back and the loading label hidden by the time the size is worked out.
    connect(this, &SearchWindow::loaded, this, [this] {
        resultList->show();
        noResultsLabel->setVisible(resultList->isEmpty());
        loadingLabel->hide();
    });

    for (QWidget *widget : std::initializer_list<QWidget *>{refresh, resultList, commentLabel,
                                                            commentFilter, errorLabel, noResultsLabel})
        Utils::setScaledFont(widget, 11);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters, 0);
    layout->addWidget(refresh, 1, Qt::AlignRight);
    layout->addLayout(commentRow);
    layout->addWidget(errorLabel, 0);
    layout->addWidget(noResultsLabel, 0);
    layout->addWidget(resultList, 1);
    layout->addWidget(loadingLabel, 1);

    setWindowTitle(title);
    m_openingSize = QSize(int(width * f), int(500 * f));
    resize(m_openingSize);
    // The rows of the first answer decide how much room the list needs.
    connect(this, &SearchWindow::loaded, this, &SearchWindow::fitToContents);
    return layout;
}

// Runs after every loaded(). Until the first fit m_fittedSize is invalid, so the first answer
// sizes the window even if the operator has already resized it.
void SearchWindow::fitToContents()
{
    // A window the operator has sized keeps his size.
    if (m_fittedSize.isValid() && size() != m_fittedSize)
        return;
    // Brings the layout up to date with the widgets just shown or hidden before its size hint is
    // read.
    layout()->activate();
    QSize wanted = sizeHint().expandedTo(m_openingSize);
    // A visible window asks for no less than it has: at 700 x 600 with a need of 650 x 800 it asks
    // for 700 x 800.
    if (isVisible())
        wanted = wanted.expandedTo(size());
    Utils::fitWindowToScreen(this, wanted);
    // The size actually reached, not the one wanted, as the screen may have limited it; otherwise
    // the next call would take the difference for a resize by the operator.
    m_fittedSize = size();
}

void SearchWindow::present(bool justMade)
{
    if (!justMade)
        doSearch();
    show();
    raise();
    activateWindow();
}

void SearchWindow::scheduleSearch()
{
    // Starting a running timer begins its 500 ms again: changes at 0, 300 and 600 ms give one
    // search, at 1100 ms.
    searchTimer->start();
}

void SearchWindow::clearSearchErrors()
{
    errorLabel->clear();
    errorLabel->hide();
}

// Each failure adds its own line, so the servers of a cluster can fail one after another without
// hiding each other's reasons.
void SearchWindow::addSearchError(const OmConnection *member, const QString &error)
{
    const QString line = tr("The search on %1 failed: %2").arg(member->server().name(), error);
    const QString shown = errorLabel->text();
    errorLabel->setText(shown.isEmpty() ? line : shown + QLatin1Char('\n') + line);
    errorLabel->show();
}
