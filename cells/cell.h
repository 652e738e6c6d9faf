#pragma once

#include "model/celltype.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>

class BorderOverlay;
class CellHost;
class CellSlots;
class CellSpinner;
class Context;
class OmCameraRef;
class OmDateTimeRef;
class OmDeviceRef;
class OmImageRef;
class OmMapRef;
class OmScreenRef;
class OmWebsiteRef;
class QHBoxLayout;
class QDateTime;
class QDragEnterEvent;
class QDropEvent;
class QKeySequence;
class QMimeData;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class ViewerCell;

// The tile of a mosaic. Every cell has a header (title, buttons shown by priority while they fit,
// enlarge and menu buttons), a content area that the subclass fills, a busy box shown while the
// content loads, and a frame that marks the one cell of its mosaic that has the focus. It belongs
// to one server through the context it is built with, carries the options its mosaic gives it,
// and saves and restores its state as JSON.
class Cell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool omFocus READ omFocus WRITE setOmFocus)

public:
    Cell(const QSharedPointer<Context> &context, QWidget *parent);
    ~Cell() override;

    // A new cell of that type number, not built, with no options and no object; null for a number
    // the factory does not make (16, 18 and anything outside 0 to 17, or a type whose class is
    // not part of this program).
    static Cell *create(int type, const QSharedPointer<Context> &context, QWidget *parent);
    // The state object of a cell saved by the previous client generation (its binary form).
    static QJsonValue stateFromLegacy(const QByteArray &bytes, int type);

    // The preset a drag source stands for (a map's preset item), so that a camera dropped from
    // it is first sent there; registered by the maps folder. Empty for any other source.
    using PresetOfSource = std::function<QString(const QObject *source)>;
    static void setPresetOfSource(const PresetOfSource &reader);

    virtual int type() const = 0;
    // Replaces the cell in its slot by a cell of another type; the base cell cannot.
    virtual bool switchType(int type);
    // A new cell of the same type and server holding this cell's state, in no slot.
    virtual Cell *clone(QWidget *parent);
    // Builds the interface when it is not built yet; subclasses then update what they show.
    Q_INVOKABLE virtual void refresh();
    virtual QJsonValue saveState() const;
    virtual void restoreState(const QJsonValue &state);
    virtual bool omFocus() const;
    virtual void setOmFocus(bool focus);
    Q_INVOKABLE virtual void stop();
    // Hands a drop received by a child widget to the cell's own drop handling.
    virtual void forwardDropEvent(QDropEvent *event);
    virtual bool hasLayout() const;
    virtual bool frameOnFocusEnabled() const;
    virtual bool inGroupWidget() const;
    // Builds the interface once; true when it was built now.
    virtual bool setupUi();
    virtual QMenu *createMenu();
    // The source is a cell of the same server.
    virtual bool isSameServer(QObject *source) const;
    // Exchanges the slots of this cell and the source; true only when both had a slot and the
    // exchange was done.
    virtual bool swapWith(QObject *source);
    virtual void updateTitleStyle();
    virtual void movingGroupFocusChanged();
    virtual void handleShortcut(const QKeySequence &keys);
    virtual void joystickAxesMoved(int x, int y, int z);
    virtual void joystickButtonPressed(int button);
    // Each replaces this cell in its slot by a new cell showing the object and returns it; null,
    // with nothing changed, without a slot or when no cell class of that kind is at hand.
    virtual Cell *openCamera(const OmCameraRef &ref);
    virtual Cell *openDevice(const OmDeviceRef &ref);
    virtual Cell *openScreen(const OmScreenRef &ref);
    virtual Cell *openMap(const OmMapRef &ref);
    virtual Cell *openWebsite(const OmWebsiteRef &ref);
    virtual Cell *openImage(const OmImageRef &ref);
    virtual Cell *openDateTime(const OmDateTimeRef &ref);
    virtual void updateBackground();
    virtual void clickEnlargeButton();
    virtual void applyFontSizes();
    virtual void toggleEnlarged();
    // Closing empties a one-slot mosaic, or puts an empty cell into this cell's slot.
    virtual void close();
    virtual void updateHeaderLayout();
    // The viewer cell whose picture a snapshot of this cell takes and, in moment, the time that
    // picture shows (left invalid for the present); null when the cell takes none. The cells
    // that show video answer for themselves, a device cell for the camera cell beside its events.
    virtual ViewerCell *snapshotShooter(QDateTime *moment);

    QSharedPointer<Context> context() const { return m_context; }
    // The mosaic holding the cell (its parent), null outside one; and the slots of its grid.
    CellHost *host() const;
    CellSlots *cellSlots() const;
    // The slot holding the cell, -1 without one.
    int position() const;
    // How many slots the cell's mosaic has, 0 outside one.
    int mosaicSize() const;
    void replaceByEmptyCell();

    bool isFocusable() const { return m_focusable; }
    void setFocusable(bool focusable) { m_focusable = focusable; }
    void clearOmFocus();
    bool hasMovingGroupFocus() const { return m_omFocus && m_movingGroupFocus; }
    void setMovingGroupFocus(bool on);
    bool refreshOnResize() const { return m_refreshOnResize; }
    void setRefreshOnResize(bool on) { m_refreshOnResize = on; }
    bool isTitleOverlayShown() const { return m_titleOverlayShown; }
    void setTitleOverlayShown(bool shown);

    // The title is shown after one space; title() gives it back with that space.
    void setTitle(const QString &text);
    QString title() const;
    void setToolTip(const QString &text);
    void setLoading(bool loading);
    bool isLoading() const;
    // A cell of a passive (wall) screen's connection: it shows pictures and what they are, and
    // no control, since nobody at the wall uses them.
    bool isOnPassiveScreen() const;
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QHBoxLayout *headerLayout() const { return m_headerLayout; }
    bool isJoystickConnected() const;
    // Blinks the header in the colour while the CellsBlinking setting is on; off (or an invalid
    // colour) brings back its resting background.
    void blinkHeader(bool on, const QColor &color);

    QVariant option(int key) const { return m_options.value(key); }
    bool hasOption(int key) const { return m_options.contains(key); }
    // Stores the option; a real change asks for a save of the application state.
    void setOption(int key, const QVariant &value);
    // Replaces all options (a mosaic handing its item's options); no save.
    void setOptions(const QHash<int, QVariant> &options) { m_options = options; }
    const QHash<int, QVariant> &options() const { return m_options; }

    // Drag and drop as the events carry them (a test's synthetic event has no source).
    bool acceptsDrop(const QMimeData *data, QObject *source) const;
    // Applies the drop and asks for a save of the application state; true when it was taken.
    bool handleDrop(const QMimeData *data, QObject *source);

signals:
    void shown();
    void hidden();
    void contentChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Starts a move drag of the data with the cell as its source (blocks until the drop); takes
    // the data.
    virtual void startDrag(QMimeData *data);
    // The left button moved farther than the start distance since it was pressed.
    bool isDragMove(const QMouseEvent *event) const;
    // Makes a cell of that type bound to the object and puts it into this cell's slot.
    Cell *openInSlot(int type, const QVariant &object);
    // Asks the mosaic to put the cell into this cell's slot, in this cell's place; false, with
    // nothing changed, without a slot.
    bool replaceInSlot(QWidget *cell);
    // The joystick action the profile binds to the button for the cell's server (0 for none),
    // and the data of that binding.
    int joystickAction(int button) const;
    QVariant joystickData(int button) const;
    // Enters a widget whose font follows the InterfaceFontSize setting.
    void addScaledFont(QWidget *widget, int basePixelSize);
    void applyHeaderColor(const QColor &color);
    // Gives the cell the style sheet of its focus state when it has another one: setting a
    // sheet polishes and repaints every widget of the cell, even when the sheet is the same.
    void applyFocusStyle();
    // Sets a property that the style sheet reads and polishes the widget again, on a change only:
    // status lines restate the same state several times a second. True when it changed.
    static bool setStyleState(QWidget *widget, const char *name, const QVariant &value);
    // The background of the cell's content: the server's colour, or black when the profile asks
    // for cells without it.
    QColor backgroundColor() const;
    QWidget *headerWidget() const { return m_header; }
    QWidget *contentWidget() const { return m_content; }
    CellSpinner *spinner() const { return m_spinner; }
    BorderOverlay *focusOverlay() const { return m_focusOverlay; }
    QVariantAnimation *blinkAnimation() const { return m_blinkAnimation; }

    QLabel *titleLabel = nullptr;
    QToolButton *menuButton = nullptr;
    QToolButton *enlargeButton = nullptr;
    QHBoxLayout *headerRightLayout = nullptr;
    QHBoxLayout *headerLeftLayout = nullptr;
    QHBoxLayout *headerCentreLayout = nullptr;
    // Header widgets shown by priority while they fit, filled by subclasses.
    QList<QWidget *> headerWidgets;
    // The width a header widget takes in the header's allocation: its "textWidth", or what its
    // text needs when that is more.
    static int headerClaim(const QWidget *widget);
    QPoint dragStartPosition;

private:
    void updateEnlargeVisibility();
    void onCellsBlinkingChanged();
    QString focusStyleSheet() const;
    static void setTextWidth(QWidget *widget, int width);

    QSharedPointer<Context> m_context;
    bool m_focusable = false;
    bool m_omFocus = false;
    BorderOverlay *m_focusOverlay = nullptr;
    bool m_movingGroupFocus = false;
    bool m_refreshOnResize = false;
    QTimer *m_refreshTimer = nullptr;
    bool m_titleOverlayShown = false;
    QHash<int, QVariant> m_options;
    QHBoxLayout *m_headerLayout = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    CellSpinner *m_spinner = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_content = nullptr;
    QVariantAnimation *m_blinkAnimation = nullptr;
    QMetaObject::Connection m_blinkConnection;
    // The header shows a blink colour instead of its resting look.
    bool m_headerColoured = false;
    QMetaObject::Connection m_fontSizeConnection;
    // Widgets whose font follows InterfaceFontSize, with their base pixel size; a widget that
    // went away is skipped.
    QList<std::pair<QPointer<QWidget>, int>> m_fontBaseSizes;
};
