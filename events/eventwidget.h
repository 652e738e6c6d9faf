#pragma once

#include "model/groupcontent.h"

#include <QAuthenticator>
#include <QMetaObject>
#include <QSharedPointer>
#include <QUrl>
#include <QWidget>

class Context;
class DetailsView;
class EventFilterDialog;
class EventListItem;
class EventPreviewWidget;
class LiveEventListWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class SearchEventListWidget;

// The alarms console of a server panel, under its mosaic: a bar with the live and filter
// buttons around the title; beside the live or the history alarm list, a collapse strip, the
// server's details page of a selected device alarm, the alarm's picture, and the filter dialog.
// Criteria with a date go to the history list, others filter the live list. The console keeps
// its height per server.
class EventWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int StripWidth = 10;

    EventWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~EventWidget() override;

    // The shares of the splitter's five children at a width: four ninths to the lists, the
    // strip, a ninth each to the details view and the preview, a third to the filter dialog.
    static QList<int> splitterSizes(int width);

    LiveEventListWidget *liveList() const { return m_liveList; }
    SearchEventListWidget *searchList() const { return m_searchList; }
    DetailsView *detailsView() const { return m_detailsView; }
    EventPreviewWidget *preview() const { return m_preview; }
    EventFilterDialog *filterDialog() const { return m_filterDialog; }
    QSplitter *splitter() const { return m_splitter; }
    QToolButton *liveButton() const { return m_liveButton; }
    QToolButton *filterButton() const { return m_filterButton; }
    QPushButton *collapseButton() const { return m_collapseButton; }
    QLabel *title() const { return m_title; }

signals:
    void openRequested(GroupContent content, bool inNewWindow);

public slots:
    // The details page of a device alarm, or nothing for another alarm or none.
    void onShowDetails(EventListItem *item);
    // The page asked for credentials: it is asked once more for the shown list's current row.
    void refreshDetails(const QUrl &requestUrl, QAuthenticator *auth);
    void onFilterAccepted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildConsoleBar();
    QWidget *buildCollapseStrip();
    void buildSplitter(QWidget *lists, QWidget *strip);
    void loadDetails(EventListItem *item);
    void setSplitterSizes();
    void showPreviewSide();
    void updateCollapseText();
    void onCollapseClicked();
    void onFilterClicked(bool checked);
    void onFilterRejected();
    void onCriteriasCreated();
    void onFontSizeChanged();

    QSharedPointer<Context> m_context;
    LiveEventListWidget *m_liveList = nullptr;
    SearchEventListWidget *m_searchList = nullptr;
    EventPreviewWidget *m_preview = nullptr;
    EventFilterDialog *m_filterDialog = nullptr;
    DetailsView *m_detailsView = nullptr;
    QSplitter *m_splitter = nullptr;
    QToolButton *m_liveButton = nullptr;
    QToolButton *m_filterButton = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_collapseButton = nullptr;
    QMetaObject::Connection m_fontConnection;
    // Set once the current page has been asked again after a credentials request.
    bool m_detailsRetried = false;
};
