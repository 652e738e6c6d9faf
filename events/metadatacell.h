#pragma once

#include "cells/cell.h"
#include "events/event.h"
#include "events/metadatasource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class CameraCell;
class ConnectionWatch;
class DetailsView;
class DeviceEventInterface;
class EventColumnSettings;
class GroupLayout;
class LiveCell;
class LiveListWidget;
class ListWidget;
class OmCameraRef;
class Popup;
class QAuthenticator;
class QLabel;
class QNetworkReply;
class QPushButton;
class QSpinBox;
class QSplitter;
class QState;
class QStateMachine;
class RecordsMetadataCell;
class SearchDialog;
class SearchListWidget;

// The cell of a source's metadata events: an event panel with the real-time list, the history
// list, the search criteria and their hints on one side; on the other, an embedded camera cell
// (live in real time, recordings in history) above the server's page of the selected event.
// Five display states decide what is shown. In history the lists and the recordings timeline
// follow each other: the cursor reloads the events around it, choosing an event moves the
// recordings there, and the reading buttons play the listed events one after the other. The
// subclasses bind the source and run its real-time feed.
class MetadataCell : public Cell, public MetadataSource
{
    Q_OBJECT

public:
    // The display states; the same numbers are the display modes of the embedded recordings
    // cell and of the history list.
    enum DisplayState {
        RealTime = -1,
        History = 3,
        SearchCriteria = 4,
        SearchResults = 5,
        SearchAroundCursor = 6,
    };

    // The questions the cell asks; replaced by tests so that nothing blocks.
    struct Prompts
    {
        // Shows the 30-day notice; true when "do not display for 24 hours" was ticked.
        std::function<bool(QWidget *parent)> thirtyDayNotice;
        // The file a PDF export goes to; empty when cancelled.
        std::function<QString(QWidget *parent)> pdfFile;
        // Tells the user that something failed.
        std::function<void(QWidget *parent, const QString &text)> warning;
        // Whether an existing file may be replaced; asked for a name the file dialog did not
        // check (the ".pdf" added after it).
        std::function<bool(QWidget *parent, const QString &path)> replaceFile;
    };
    static void setPrompts(const Prompts &prompts);

    static constexpr int SpinnerPageDelayMs = 100;
    // A seek that never arrives lets event-by-event reading go on after this long.
    static constexpr int SeekTimeoutMs = 15000;
    // The player counts as arrived within this many seconds of an event's target.
    static constexpr int ArrivalWindowSecs = 9;

    MetadataCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~MetadataCell() override;

    // Gives the embedded camera cell the camera.
    virtual void setCameraRef(const OmCameraRef &ref);
    // Seconds added to an event's time to find it in the recordings.
    virtual int playerOffset() const = 0;

    bool setupUi() override;
    void handleShortcut(const QKeySequence &keys) override;
    void joystickAxesMoved(int x, int y, int z) override;
    void joystickButtonPressed(int button) override;
    void updateBackground() override;

    CameraCell *cameraCell() const;
    LiveCell *liveCell() const;
    RecordsMetadataCell *recordsCell() const;
    OmCameraRef cameraRef() const;
    ListWidget *currentList() const;
    int halfReplayTime() const;
    int displayState() const { return m_displayState; }
    void setHistorySingleSelection();

    void loadLabels();
    void loadCategories();
    void loadSearchCriteria();
    void clearDetails();
    void runSearch();
    void probeMultiEventPage();
    void stopEventReading();

    // Following the recordings timeline.
    void searchAroundCursor(const QDateTime &cursor);
    void onRecordsIntervalChanged(const QDateTime &begin, const QDateTime &end, const QDateTime &current);
    void onCurrentEventChanged(const Event &event);
    void goToEvent(const QDateTime &time, int cameraId);
    void onReadBackwardToggled(bool on);
    void onReadForwardToggled(bool on);
    void onRecordsTimeChanged(const QDateTime &current);
    bool isSeekPending() const { return bool(m_pendingSeek); }

    LiveListWidget *liveList() const { return m_liveList; }
    SearchListWidget *historyList() const { return m_historyList; }
    SearchDialog *searchDialog() const { return m_searchDialog; }
    DetailsView *detailView() const { return m_detailView; }
    DeviceEventInterface *eventInterface() const { return m_events; }
    EventColumnSettings *columnSettings() const { return m_columns; }
    QToolButton *historyButton() const { return m_historyButton; }
    QToolButton *exportButton() const { return m_exportButton; }
    QPushButton *searchModeButton() const { return m_searchModeButton; }
    QToolButton *liveButton() const { return m_liveButton; }
    QToolButton *readBackwardButton() const { return m_readBackwardButton; }
    QToolButton *readForwardButton() const { return m_readForwardButton; }
    QToolButton *columnsButton() const { return m_columnsButton; }
    Popup *columnsPopup() const { return m_columnsPopup; }
    QLabel *cursorHint() const { return m_cursorHint; }
    QLabel *searchInfoLabel() const { return m_searchInfoLabel; }
    QWidget *replayRow() const { return m_replayRow; }
    QSpinBox *replaySpin() const { return m_replaySpin; }
    QWidget *modifyIntervalRow() const { return m_modifyIntervalRow; }
    QPushButton *modifyIntervalButton() const { return m_modifyIntervalButton; }
    QWidget *eventPanel() const { return m_eventPanel; }
    GroupLayout *cameraLayout() const { return m_cameraLayout; }
    QSplitter *verticalSplitter() const { return m_verticalSplitter; }
    QSplitter *horizontalSplitter() const { return m_horizontalSplitter; }
    QPushButton *detailCollapseButton() const { return m_detailCollapse; }
    QPushButton *panelCollapseButton() const { return m_panelCollapse; }
    QStateMachine *stateMachine() const { return m_machine; }

    void exportSelectedEvents();

signals:
    void pushEvent(Event event);
    void sigCursorMoved(const QDateTime &cursorTime);
    // The search criteria of the source are in: both lists know the parameters' labels.
    void searchCriteriaReceived();

protected:
    virtual void startFeed() = 0;

    // The event panel's width is kept per source in the server record, for cells that have one.
    static constexpr int CollapseBarWidth = 10;
    virtual bool keepsPanelWidth() const { return false; }
    void applyStoredPanelWidth();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The two splitters travel in the cell's saved state.
    void saveSplitters(QJsonObject &state) const;
    void restoreSplitters(const QJsonObject &state);
    virtual void stopFeed() = 0;
    virtual void openFeed() = 0;
    // The source is taken up again from its reference: the connection it was bound to was
    // dropped or replaced, or its node left the cluster or moved.
    virtual void bindAgain() = 0;
    // Follows the connection of the source's node from each binding on.
    ConnectionWatch *connectionWatch() const { return m_connectionWatch; }

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Switches the embedded cell between live and recordings; runs before the state machine
    // sees the same click.
    void toggleHistory();
    bool needsInitialHistorySearch = false;
    QMetaObject::Connection pendingBinding;

private:
    void storePanelWidth(int width);
    void buildStates();
    QState *addState(int state, const QList<int> &shown, const QString &searchModeText);
    void enterHistory();
    void enterSearchCriteria();
    void enterSearchResults();
    void enterSearchAroundCursor();
    void setRecordsDisplayMode(int mode);
    void showThirtyDayNoticeIfDue();
    void onSearchCriteriaReply();
    void onDetailsAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth);
    void onPdfPrintingFinished(const QString &path, bool success);
    void onCameraCellChanged();
    // The camera of the source's connection with that id; invalid when there is none.
    OmCameraRef knownCamera(int cameraId) const;
    void onReadToggled(bool backward, bool on);
    void waitForLoad(const QDateTime &time, const QDateTime &begin, const QDateTime &end);
    void seek(const QDateTime &target, const QDateTime &begin, const QDateTime &end);
    void releaseSeek();
    bool acceptsCameraDrag(const QMimeData *data, OmCameraRef *ref) const;

    int m_displayState = RealTime;
    QToolButton *m_historyButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    QPushButton *m_searchModeButton = nullptr;
    QToolButton *m_liveButton = nullptr;
    QToolButton *m_readBackwardButton = nullptr;
    QToolButton *m_readForwardButton = nullptr;
    QToolButton *m_columnsButton = nullptr;
    LiveListWidget *m_liveList = nullptr;
    SearchListWidget *m_historyList = nullptr;
    SearchDialog *m_searchDialog = nullptr;
    QLabel *m_cursorHint = nullptr;
    QLabel *m_searchInfoLabel = nullptr;
    QWidget *m_replayRow = nullptr;
    QSpinBox *m_replaySpin = nullptr;
    QWidget *m_modifyIntervalRow = nullptr;
    QPushButton *m_modifyIntervalButton = nullptr;
    QWidget *m_eventPanel = nullptr;
    GroupLayout *m_cameraLayout = nullptr;
    DetailsView *m_detailView = nullptr;
    QSplitter *m_verticalSplitter = nullptr;
    QSplitter *m_horizontalSplitter = nullptr;
    QPushButton *m_detailCollapse = nullptr;
    QPushButton *m_panelCollapse = nullptr;
    Popup *m_columnsPopup = nullptr;
    QStateMachine *m_machine = nullptr;
    DeviceEventInterface *m_events = nullptr;
    ConnectionWatch *m_connectionWatch = nullptr;
    EventColumnSettings *m_columns = nullptr;
    QPointer<QNetworkReply> m_criteriaReply;
    // The recordings cell whose signals are wired: one set of connections per cell.
    QPointer<RecordsMetadataCell> m_wiredRecords;
    QMetaObject::Connection m_pendingSeek;
    QTimer *m_seekTimeout = nullptr;
    // The page asked again with the connection's credentials; refused again, it stays.
    QUrl m_authRetriedUrl;
};
