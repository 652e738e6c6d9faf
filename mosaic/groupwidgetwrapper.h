#pragma once

#include "model/groupcontent.h"

#include <QJsonValue>
#include <QKeySequence>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Cell;
class CellSpinner;
class Context;
class EditGroupWidget;
class GroupWidget;
class GroupWidgetPlaceHolder;
class OmCameraRef;
class OmConnection;
class OmGroup;
class QLabel;
class QMimeData;
class QStackedLayout;
class ViewerCell;
class ViewCodeKeys;

// The mosaic area of a server pane: the layout chooser, a busy page, the mosaic and its editor. A content naming a connection, cluster node, camera or server mosaic that does not
// exist yet is held back on the busy page until it does; a shown server mosaic follows the
// server's changes unless its padlock is closed. The frame also takes whole-mosaic drops, the
// typed view-code commands and the snapshot keys.
class GroupWidgetWrapper : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        ChooserPage = 0,
        BusyPage = 1,
        MosaicPage = 2,
        EditorPage = 3,
    };

    explicit GroupWidgetWrapper(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~GroupWidgetWrapper() override;

    // Shows the content once what it names is there; each retry starts afresh and at most one
    // wait is pending.
    void setContent(const GroupContent &content);
    // Opens the editor on a server mosaic; the mosaic shown before is emptied.
    void editGroup(const OmGroup &group);
    const GroupContent &content() const;
    QString title() const;
    // Empty slots of the shown mosaic; -1 while no mosaic shows.
    int emptyCellCount() const;
    // Only while the mosaic shows.
    void addCamerasToScene(const QList<OmCameraRef> &cameras);
    void showLoading();
    // The pane's tab became current (slot 0 takes the focus) or stopped being current.
    void setActive(bool active);
    // The mosaic page takes the window full screen and back itself; the other pages only the
    // window. Leaving acts only on a window that is full screen.
    void setFullScreen(bool on);
    int currentPage() const;
    // A wait for the connection, a node, a camera or a server mosaic is pending.
    bool isWaiting() const;

    QJsonValue saveState() const;
    void restoreState(const QJsonValue &state);
    // The frame state of older clients, in their binary form.
    static QJsonValue stateFromLegacy(const QByteArray &bytes);

    // The frame's keys: cell keys to the focused cell, mosaic keys and the typed view codes.
    void handleKeySequence(const QKeySequence &key);
    bool isCommandMode() const;
    QLabel *commandLabel() const;
    QLabel *helpLabel() const;
    // Asks for a JPEG of the cell's picture in the pictures folder; false when none was asked
    // for. The shutter sounds, and the cell shows the file, once the image is written.
    bool snapshotCell(Cell *cell);
    // Where that snapshot goes (before a counter for a name taken), and the cell showing the
    // picture; empty when none is taken.
    QString snapshotPath(Cell *cell, ViewerCell **shooter = nullptr) const;
    // The focused cell (all false) or every cell; the shutter sounds once when any was written.
    bool snapshotFocused();
    bool snapshotAll();

    GroupWidget *groupWidget() const { return m_group; }
    GroupWidgetPlaceHolder *placeHolder() const { return m_placeHolder; }
    EditGroupWidget *editor() const { return m_editor; }
    CellSpinner *spinner() const { return m_spinner; }
    QStackedLayout *pages() const { return m_pages; }

signals:
    void hideTreeRequested();
    void showTreeRequested();
    void contentChanged();
    void closeTabRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showPage(int page);
    // Shows the content, or arms the wait for what it names, without forgetting a restored state.
    void showContent(const GroupContent &content);
    // Arms the single pending wait: the content is set again when the sender emits.
    template<class Sender, class Signal>
    void waitFor(const Sender *sender, Signal signal, const GroupContent &content);
    void watchGroup(OmConnection *connection, const GroupContent &shown);
    // The content a drop carries; false when the drop brings nothing this frame can show.
    bool droppedContent(const QMimeData *data, GroupContent *content) const;
    bool sameServer(const QUuid &rootId) const;

    void setupShortcuts();
    bool snapshotCell(Cell *cell, const std::function<void()> &saved);
    void playShutterSound();

    QSharedPointer<Context> m_context;
    QStackedLayout *m_pages = nullptr;
    GroupWidgetPlaceHolder *m_placeHolder = nullptr;
    CellSpinner *m_spinner = nullptr;
    GroupWidget *m_group = nullptr;
    EditGroupWidget *m_editor = nullptr;
    QMetaObject::Connection m_waitConnection;
    QMetaObject::Connection m_groupWatch;
    // The state of a content still awaited (a server down or refusing the login, a mosaic or a
    // camera not listed yet): a restored one as it came, one the operator chose as the state that
    // shows it. Saved so until the content shows or the operator shows something else, so that a
    // save meanwhile does not write the empty busy page over it.
    std::optional<QJsonValue> m_awaitedState;

    ViewCodeKeys *m_keys = nullptr;
    // Whether the window was maximised when a page other than the mosaic took it full screen.
    bool m_wasMaximized = false;
};
