/*
 * Shows and edits a map, either as a plan of its own or as objects laid over a camera's video.
 * setMap() is the centre: it keeps the reference, builds the widgets once, then loads the map or
 * leaves a single waiting connection that calls it again when what is missing arrives. The store's
 * JSON passes through m_document into m_view, and saveMap() takes the way back, with the outcome
 * handled in onMapWritten(). The camera reference must be set before the widgets are built, as
 * their layout depends on it. Server-side changes reload the map or close the cell.
 */
#include "maps/mapcell.h"

#include "cells/cellfactory.h"
#include "cells/cellhost.h"
#include "connection/omconnectioncreator.h"
#include "core/appstate.h"
#include "hwdecoder/omviewer.h"
#include "maps/mapbackgrounditem.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcommanditem.h"
#include "maps/mapmapitem.h"
#include "maps/mapprompter.h"
#include "maps/mapstore.h"
#include "maps/mapview.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/level.h"
#include "model/levelitem.h"
#include "model/omcameras.h"
#include "model/omcommands.h"
#include "model/ommaps.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/ommapinfo.h"
#include "session/connectionwatch.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QChar CommandsGlyph(0x009A);
const QChar SaveGlyph(0x009D);
const QChar BackgroundGlyph(0x009B);
// In bytes, 3 x 1024 x 1024. A file of exactly this size still passes, as addBackground() refuses
// larger ones.
constexpr qint64 BackgroundLimit = 3145728;

MapCell::ViewerMaker &viewerMaker()
{
    // Built on first use, so setViewerMaker() may be called at any stage of start-up. While it is
    // empty, buildCameraVideo() falls back on OmViewer::create().
    static MapCell::ViewerMaker maker;
    return maker;
}

// 201 answers a creation and 204 comes without a body. Other codes, further 2xx ones included,
// count as failures.
bool isSuccess(int status)
{
    return status == 200 || status == 201 || status == 204;
}

QVariant profileValue(int key, const QVariant &fallback)
{
    ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(key, fallback) : fallback;
}

void claimWidth(QWidget *widget, int width)
{
    // Kept as a dynamic property on the widget, where updateHeaderLayout() reads it back.
    widget->setProperty("textWidth", width);
}

} // namespace

MapCell::MapCell(const QSharedPointer<Context> &context, QWidget *parent)
    : Cell(context, parent)
    , m_store(new MapStore(this))
    , m_connectionWatch(new ConnectionWatch(this))
{
    connect(m_connectionWatch, &ConnectionWatch::bindingLost, this, &MapCell::onBindingLost);
    connect(m_store, &MapStore::loaded, this, &MapCell::onMapLoaded);
    connect(m_store, &MapStore::written, this, &MapCell::onMapWritten);
    if (context) {
        connect(context.data(), &Context::connectionChanged, this, &MapCell::onConnectionChanged);
        // A connection made before the cell is followed as one made later would be.
        if (context->connection())
            onConnectionChanged();
    }
}

MapCell::~MapCell()
{
    // Cut while the members still exist: the waiting connection would call setMap(), and QObject
    // drops its connections only after this class's part is gone.
    disconnect(m_waitConnection);
}

void MapCell::registerCellType()
{
    // The second function binds an object to a new cell and returns false for one it cannot take;
    // cameraCellFor() shows the caller's side, deleting a cell that fails to bind.
    CellFactory::registerType(
        int(CellType::Map),
        [](const QSharedPointer<Context> &context, QWidget *parent) { return new MapCell(context, parent); },
        [](Cell *cell, const QVariant &object) {
            auto *map = qobject_cast<MapCell *>(cell);
            if (!map)
                return false;
            // A camera first (the objects of that camera), then its map.
            if (object.metaType() == QMetaType::fromType<OmCameraRef>()) {
                // Just stored here. The setMap() that follows builds the widgets and by then has
                // to know that this is a camera map.
                map->setCameraRef(object.value<OmCameraRef>());
                return true;
            }
            if (object.metaType() != QMetaType::fromType<OmMapRef>())
                return false;
            map->setMap(object.value<OmMapRef>());
            return true;
        });
}

void MapCell::setViewerMaker(const ViewerMaker &maker)
{
    viewerMaker() = maker;
}

// Makes a cell next to the host, with the same context and parent, and binds it to the map. It is
// not in a slot yet: takeSlot() puts it there. A null host gives null.
MapCell *MapCell::create(Cell *host, const OmMapRef &ref)
{
    if (!host)
        return nullptr;
    auto *cell = new MapCell(host->context(), host->parentWidget());
    QHash<int, QVariant> options;
    options.insert(CellOption::Type, int(CellType::Map));
    cell->setOptions(options);
    cell->setMap(ref);
    return cell;
}

// Builds a nearly square grid of the indexes 0 to n - 1. For 5, d is 2, columns 2 and rows 2 + 1,
// giving 0 1, 2 3, 4 4. One extra row is enough, because the remainder of n / d is smaller than d
// and d is at most the number of columns.
Layout MapCell::gridFor(int n)
{
    // Raised to at least 1, since a root of 0 would be a division by zero below.
    n = std::max(n, 1);
    const int d = int(std::sqrt(double(n)));
    const int columns = n / d;
    const int rows = d + (n % d ? 1 : 0);
    QList<QList<int>> grid;
    for (int r = 0; r < rows; ++r) {
        QList<int> row;
        // Indexes past the end are clamped to the last one, so the last item fills out its row:
        // for 7 the third row is 6 6 6.
        for (int k = r * columns; k < r * columns + columns; ++k)
            row << std::min(k, n - 1);
        grid << row;
    }
    return Layout(grid);
}

bool MapCell::isAdministrator() const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    return connection && connection->isAdministrator();
}

// The actions are null until buildHeader() has made them, and an unknown mode gives null too.
// isEditing() treats both as not editing.
QAction *MapCell::modeAction(int mode) const
{
    switch (mode) {
    case MapView::ViewOnly:
        return m_viewOnlyAction;
    case MapView::EditBackgrounds:
        return m_editBackgroundsAction;
    case MapView::EditItems:
        return m_editItemsAction;
    default:
        return nullptr;
    }
}

bool MapCell::isViewOnly() const
{
    return m_viewOnlyAction && m_viewOnlyAction->isChecked();
}

bool MapCell::isEditing(int mode) const
{
    QAction *action = modeAction(mode);
    return action && action->isChecked();
}

// ---- widgets ----

QMenu *MapCell::createMenu()
{
    QMenu *menu = Cell::createMenu();
    // The last entry of the base menu is taken as the closing one, and the new entries go in front
    // of it. With an empty base menu the pointer is null, and insertAction() then appends.
    QAction *closeAction = menu->actions().isEmpty() ? nullptr : menu->actions().constLast();
    const bool plan = !isCameraMap();

    m_newWindowAction = new QAction(tr("New Window"), this);
    connect(m_newWindowAction, &QAction::triggered, this, &MapCell::onNewWindowTriggered);
    m_layersMenu = new QMenu(tr("Layers"), menu);
    // These handlers read m_view when they are triggered, not when the menu is built, so the menu
    // does not need the view to exist yet.
    connect(m_layersMenu->addAction(tr("Bring to front")), &QAction::triggered, this,
            [this] { if (m_view) m_view->bringToFront(); });
    connect(m_layersMenu->addAction(tr("Bring forward")), &QAction::triggered, this,
            [this] { if (m_view) m_view->bringForward(); });
    connect(m_layersMenu->addAction(tr("Send to back")), &QAction::triggered, this,
            [this] { if (m_view) m_view->sendToBack(); });
    connect(m_layersMenu->addAction(tr("Send backward")), &QAction::triggered, this,
            [this] { if (m_view) m_view->sendBackward(); });
    m_layersAction = m_layersMenu->menuAction();
    m_addBackgroundAction = new QAction(tr("Add background"), this);
    connect(m_addBackgroundAction, &QAction::triggered, this, &MapCell::addBackground);
    m_contrastAction = new QAction(tr("Contrasted background"), this);
    m_contrastAction->setCheckable(true);
    m_contrastAction->setChecked(true);
    // Connected after the initial check, which would otherwise reach onContrastedToggled() as if
    // the user had changed the setting.
    connect(m_contrastAction, &QAction::toggled, this, &MapCell::onContrastedToggled);
    m_renameAction = new QAction(tr("Rename map"), this);
    connect(m_renameAction, &QAction::triggered, this, &MapCell::onRenameMapTriggered);
    m_deleteAction = new QAction(plan ? tr("Delete map") : tr("Delete all objects linked to this camera"), this);
    connect(m_deleteAction, &QAction::triggered, this, &MapCell::onDeleteMapTriggered);

    if (plan)
        menu->insertAction(closeAction, m_newWindowAction);
    menu->insertSeparator(closeAction);
    menu->insertAction(closeAction, m_layersAction);
    if (plan) {
        menu->insertAction(closeAction, m_addBackgroundAction);
        menu->insertAction(closeAction, m_contrastAction);
    }
    menu->insertSeparator(closeAction);
    if (plan)
        menu->insertAction(closeAction, m_renameAction);
    menu->insertAction(closeAction, m_deleteAction);
    menu->insertSeparator(closeAction);
    // Refreshed each time the menu opens, because what it offers depends on the view's current
    // item and on whether a write is running.
    connect(menu, &QMenu::aboutToShow, this, &MapCell::updateMenu);
    return menu;
}

bool MapCell::setupUi()
{
    // setMap() calls this on every bind; a false from the base leaves the view, the header and
    // their connections as they are.
    if (!Cell::setupUi())
        return false;
    setTitle(tr("Maps"));
    m_view = new MapView(context(), this, this);
    m_view->mapRef = m_mapRef;
    m_document.setView(m_view);
    m_document.mapRef = m_mapRef;
    m_document.cameraMap = isCameraMap();
    connect(m_view, &MapView::mapChanged, this, &MapCell::updateUi);
    connect(m_view, &MapView::openRequested, this, &MapCell::onOpenRequested);
    connect(m_view, &MapView::openInCell, this, &MapCell::onOpenInCell);
    connect(m_view, &MapView::openCams, this, &MapCell::onOpenCams);
    if (isCameraMap())
        buildCameraVideo();
    else
        contentLayout()->addWidget(m_view);
    // The header must exist before updateUi(), which uses its buttons and actions without testing
    // them.
    buildHeader();
    updateUi();
    updateBackground();
    return true;
}

void MapCell::buildCameraVideo()
{
    const int decoder = profileValue(ProfileSettings::ViewerType, 0).toInt();
    // An installed maker replaces the default viewer. The result may be null, in which case the
    // map is shown without video, so later uses test m_viewer.
    m_viewer = viewerMaker() ? viewerMaker()(decoder, this) : OmViewer::create(decoder, this);
    auto *container = new QWidget(this);
    container->setAttribute(Qt::WA_NoSystemBackground);
    container->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    if (m_viewer) {
        grid->addWidget(m_viewer, 0, 0);
        // The viewer takes no mouse events, so the objects above it get them.
        m_viewer->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(m_viewer, &OmViewer::imageRectChanged, this, &MapCell::onImageRectChanged);
    }
    // Placed in the same grid position as the viewer and added after it, so the view lies over the
    // video; its transparent background lets the picture through.
    grid->addWidget(m_view, 0, 0);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    // Scroll bars would take room from the view and let it shift against the video below.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentLayout()->addWidget(container);
}

void MapCell::buildHeader()
{
    const bool plan = !isCameraMap();
    auto glyphButton = [this](const QChar &glyph, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("icon"));
        button->setFont(AppState::iconFont(13));
        button->setText(glyph);
        button->setToolTip(tip);
        return button;
    };

    m_viewOnlyAction = new QAction(tr("View only"), this);
    m_editBackgroundsAction = new QAction(tr("Edit backgrounds"), this);
    m_editItemsAction = new QAction(tr("Edit items"), this);
    m_modeGroup = new QActionGroup(this);
    m_modeGroup->setExclusive(true);
    m_modeMenu = new QMenu(QStringLiteral("Mode"), this);
    // The mode numbers are counted up along the list, so the actions must stand in the order of
    // MapView's modes, and those must be consecutive from ViewOnly. Each lambda copies the number
    // of its own round.
    int mode = MapView::ViewOnly;
    for (QAction *action : {m_viewOnlyAction, m_editBackgroundsAction, m_editItemsAction}) {
        action->setCheckable(true);
        m_modeGroup->addAction(action);
        m_modeMenu->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { m_view->setMode(mode); });
        ++mode;
    }
    // setChecked() does not emit triggered(), so this marks the starting mode without calling
    // setMode() on the view.
    m_viewOnlyAction->setChecked(true);
    connect(m_modeGroup, &QActionGroup::triggered, this, &MapCell::checkButtonsStatuses);
    m_modeSubmenuAction = m_modeMenu->menuAction();

    m_commandsMenu = new QMenu(tr("Commands"), this);
    connect(m_commandsMenu, &QMenu::triggered, this, &MapCell::onCommandTriggered);
    m_commandsAction = m_commandsMenu->menuAction();

    m_saveAction = new QAction(plan ? tr("Save map") : tr("Save the camera objects"), this);
    connect(m_saveAction, &QAction::triggered, this, [this] { saveMap(); });
    m_resetAction = new QAction(tr("Reset"), this);
    connect(m_resetAction, &QAction::triggered, this, [this] { m_view->setZoom(1.0); });

    m_returnButton = new QToolButton(this);
    m_returnButton->setText(QStringLiteral("VUE"));
    connect(m_returnButton, &QToolButton::clicked, this, &MapCell::returnToCamera);
    m_modeButton = new QToolButton(this);
    m_modeButton->setObjectName(QStringLiteral("mode"));
    m_modeButton->setText(QStringLiteral("Mode"));
    m_modeButton->setPopupMode(QToolButton::InstantPopup);
    m_modeButton->setMenu(m_modeMenu);
    m_commandsButton = glyphButton(CommandsGlyph, tr("Commands"));
    m_commandsButton->setPopupMode(QToolButton::InstantPopup);
    m_commandsButton->setMenu(m_commandsMenu);
    m_saveButton = glyphButton(SaveGlyph, plan ? tr("Save map") : tr("Save the camera objects"));
    QPalette red = m_saveButton->palette();
    // The red is set for the active and inactive groups alone. A disabled button keeps its
    // ordinary colour, so red appears just while there is something to save.
    red.setColor(QPalette::Active, QPalette::ButtonText, QColor(0xcc, 0, 0));
    red.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0xcc, 0, 0));
    m_saveButton->setPalette(red);
    connect(m_saveButton, &QToolButton::clicked, this, [this] { saveMap(); });
    m_addBackgroundButton = glyphButton(BackgroundGlyph, tr("Add background"));
    connect(m_addBackgroundButton, &QToolButton::clicked, this, &MapCell::addBackground);
    m_resetButton = new QToolButton(this);
    m_resetButton->setText(QStringLiteral("Reset"));
    connect(m_resetButton, &QToolButton::clicked, this, [this] { m_view->setZoom(1.0); });
    m_zoomBox = new QComboBox(this);
    // Zoom levels are tenths: level 10 reads "100 %" and level 15 would read "150 %". The level
    // itself is the entry's data, which changeMapZoom() uses.
    for (int level = MapView::minimumZoom; level <= MapView::maximumZoom; ++level)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(level / 10.0 * 100, 0, 'g', 6), level);
    // An entry's index is its level minus the lowest level, so this selects level 10, the natural
    // size.
    m_zoomBox->setCurrentIndex(10 - MapView::minimumZoom);
    // activated() reports user choices only. The setCurrentIndex() driven by zoomChanged()
    // therefore does not come back as another zoom request.
    connect(m_zoomBox, qOverload<int>(&QComboBox::activated), this, &MapCell::changeMapZoom);
    connect(m_view, &MapView::zoomChanged, m_zoomBox, &QComboBox::setCurrentIndex);
    m_objectsLabel = new QLabel(this);
    headerCentreLayout->addWidget(m_objectsLabel);
    for (QWidget *text : std::initializer_list<QWidget *>{m_objectsLabel, m_zoomBox, m_returnButton,
                                                          m_modeButton, m_resetButton})
        addScaledFont(text, 11);
    for (QWidget *glyph : std::initializer_list<QWidget *>{m_commandsButton, m_saveButton, m_addBackgroundButton})
        addScaledFont(glyph, 13);

    // Insertion starts at 1, behind whatever the base layout holds at index 0, and the widgets
    // follow in list order.
    int position = 1;
    for (QWidget *widget : std::initializer_list<QWidget *>{m_returnButton, m_modeButton, m_commandsButton,
                                                            m_saveButton, m_addBackgroundButton,
                                                            m_resetButton, m_zoomBox})
        headerRightLayout->insertWidget(position++, widget);
    claimWidth(m_saveButton, 40);
    claimWidth(m_addBackgroundButton, 40);
    claimWidth(m_resetButton, 40);
    claimWidth(m_commandsButton, 40);
    claimWidth(m_modeButton, 50);
    // The order of this list is a ranking: updateHeaderLayout() hands out the width from front to
    // back, so the save button gets its place before the commands button. The zoom box and the
    // return button are not listed and are left out of that sharing.
    headerWidgets << m_saveButton;
    if (plan)
        headerWidgets << m_addBackgroundButton << m_resetButton << m_modeButton;
    headerWidgets << m_commandsButton;

    QMenu *menu = menuButton->menu();
    // The same functions are put in the cell's menu, where they stay within reach when the header
    // is too narrow for their buttons.
    menu->addAction(m_saveAction);
    menu->addAction(m_commandsAction);
    menu->addAction(m_modeSubmenuAction);
    if (plan) {
        m_returnButton->hide();
        m_objectsLabel->hide();
        menu->addAction(m_resetAction);
    } else {
        for (QWidget *widget : std::initializer_list<QWidget *>{m_zoomBox, m_resetButton,
                                                                m_addBackgroundButton, m_modeButton})
            widget->hide();
        m_modeSubmenuAction->setVisible(false);
        // A camera map offers no choice of mode and stays in item editing. This just checks the
        // action; the trigger() in setMap() is what switches the view.
        m_editItemsAction->setChecked(true);
        m_returnButton->setToolTip(m_cameraRef.hasTime() ? tr("Return to camera Player mode")
                                                         : tr("Return to camera Live mode"));
    }
}

// The property records whether the button is wanted, apart from whether it is visible.
// updateHeaderLayout() may hide a wanted button for lack of room and needs the record to bring it
// back later.
void MapCell::setButtonShown(QToolButton *button, bool shown)
{
    button->setProperty("visibled", shown);
    button->setVisible(shown);
}

// Sets the header and the menu from the rights, the modes and the state of the store. It is called
// after a load, after a write starts or ends and when the view reports a change; before the view
// exists it does nothing.
void MapCell::updateUi()
{
    if (!m_view)
        return;
    const bool plan = !isCameraMap();
    // Saving needs unsaved changes and no write in progress. That keeps a second save from
    // starting before the first is answered.
    const bool saveAllowed = m_view->isModified() && !m_store->isWriting();
    if (isAdministrator()) {
        setButtonShown(m_saveButton, true);
        m_saveButton->setEnabled(saveAllowed);
        m_saveAction->setVisible(true);
        m_saveAction->setEnabled(saveAllowed);
        // Camera maps have neither backgrounds to add nor modes to choose, so these stay hidden
        // there even for an administrator.
        if (plan) {
            setButtonShown(m_addBackgroundButton, true);
            setButtonShown(m_modeButton, true);
            m_modeSubmenuAction->setVisible(true);
        }
        setButtonShown(m_commandsButton, true);
        m_commandsAction->setVisible(true);
        const bool backgrounds = isEditing(MapView::EditBackgrounds);
        m_addBackgroundButton->setEnabled(backgrounds);
        m_addBackgroundAction->setEnabled(backgrounds);
        m_editBackgroundsAction->setEnabled(true);
        // Besides filling the menu, this sets whether the commands button and its action can be
        // used.
        updateCommandsMenu();
    } else {
        for (QToolButton *button : {m_saveButton, m_addBackgroundButton, m_commandsButton, m_modeButton})
            setButtonShown(button, false);
        m_saveAction->setVisible(false);
        m_addBackgroundAction->setVisible(false);
        m_commandsAction->setVisible(false);
        m_modeSubmenuAction->setVisible(false);
        m_editBackgroundsAction->setEnabled(false);
    }
    // The layout comes last: updateMenu() can still mark the mode button as wanted, and showing a
    // button here ignores the room available until updateHeaderLayout() has shared it out.
    updateMenu();
    updateHeaderLayout();
}

void MapCell::updateMenu()
{
    if (!m_view)
        return;
    const bool plan = !isCameraMap();
    if (isAdministrator()) {
        m_layersAction->setVisible(true);
        // The layer actions move the view's current item, so they are disabled while there is
        // none.
        const bool current = m_view->currentItem() != nullptr;
        for (QAction *action : m_layersMenu->actions())
            action->setEnabled(current);
        // A write in flight must end before the map is renamed or deleted.
        const bool stored = !m_mapRef.mapId().isEmpty() && !m_store->isWriting();
        m_renameAction->setEnabled(stored);
        m_deleteAction->setEnabled(stored);
        m_addBackgroundAction->setVisible(true);
        m_addBackgroundAction->setEnabled(isEditing(MapView::EditBackgrounds));
        if (plan) {
            setButtonShown(m_modeButton, true);
            m_modeSubmenuAction->setVisible(true);
        }
        // A camera map has no title of its own to change, so it can be deleted but not renamed.
        m_renameAction->setVisible(plan);
        m_deleteAction->setVisible(true);
    } else {
        m_layersAction->setVisible(false);
        m_renameAction->setEnabled(false);
        m_renameAction->setVisible(false);
        m_deleteAction->setEnabled(false);
        m_deleteAction->setVisible(false);
        m_addBackgroundAction->setVisible(false);
    }
}

void MapCell::checkButtonsStatuses()
{
    if (!m_view)
        return;
    const bool plan = !isCameraMap();
    const bool backgrounds = isEditing(MapView::EditBackgrounds);
    const bool items = isEditing(MapView::EditItems);
    if (plan) {
        m_addBackgroundButton->setEnabled(backgrounds);
        m_addBackgroundAction->setEnabled(backgrounds);
    }
    // Commands are placed as items, so the button needs item editing as well as at least one
    // command in the menu.
    m_commandsButton->setEnabled(items && !m_commandsMenu->isEmpty());
    m_commandsAction->setEnabled(items && !m_commandsMenu->isEmpty());
    const bool saveAllowed = m_view->isModified() && !m_store->isWriting();
    m_saveButton->setEnabled(saveAllowed);
    m_saveAction->setEnabled(saveAllowed);
}

// Shares the header's width among the optional widgets in list order. With 300 available and 200
// taken by the title, the fixed buttons and the margin, claims of 40, 40 and 40 make 240, 280 and
// 320: the first two are shown and the third is hidden. A later, narrower widget can still fit, as
// the loop goes on.
void MapCell::updateHeaderLayout()
{
    if (option(CellOption::HideMenu).toBool() || !headerWidget() || !titleLabel)
        return;
    const int available = headerWidget()->width();
    // At the base interface font size the map header's texts fit its fixed claims, which it
    // counts as they are; a larger size widens the texts, which then claim what they need.
    const bool baseSize = profileValue(ProfileSettings::InterfaceFontSize, 1.0).toDouble() <= 1.0;
    const auto claim = [baseSize](const QWidget *widget) {
        return baseSize ? widget->property("textWidth").toInt() : headerClaim(widget);
    };
    int used = claim(titleLabel) + menuButton->property("textWidth").toInt()
               + enlargeButton->property("textWidth").toInt() + 40;
    for (QWidget *widget : std::as_const(headerWidgets)) {
        // A widget that never went through setButtonShown() has no such property, and the invalid
        // value counts as wanted. Just an explicit false keeps a widget out and leaves its claim
        // uncounted.
        const QVariant visibled = widget->property("visibled");
        if (visibled.isValid() && !visibled.toBool())
            continue;
        const int width = claim(widget);
        if (used + width > available) {
            widget->hide();
        } else {
            widget->show();
            used += width;
        }
    }
}

void MapCell::resizeEvent(QResizeEvent *event)
{
    Cell::resizeEvent(event);
    // Runs after the base has handled the resize, because the sharing starts from the header's
    // current width.
    updateHeaderLayout();
}

void MapCell::changeMapZoom(int index)
{
    // The entry's data is the zoom level; the index is merely its place in the box.
    if (m_view && m_zoomBox)
        m_view->setZoomLevel(m_zoomBox->itemData(index).toInt());
}

void MapCell::updateBackground()
{
    Cell::updateBackground();
    // A camera map keeps its transparent scene, since a brush would cover the video.
    if (!m_view || isCameraMap())
        return;
    // A missing context counts as black, which also keeps the next line from reaching for its
    // server.
    const bool black = profileValue(ProfileSettings::CellWithoutBgColor, false).toBool() || !context();
    m_view->scene()->setBackgroundBrush(black ? QColor(Qt::black) : context()->server().colorInfo().color);
}

// ---- binding ----

OmConnection *MapCell::nodeConnection(int nodeId) const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    return connection ? connection->nodeConnection(nodeId) : nullptr;
}

// A stored map is written to the node that holds it. A first save goes to the camera's node for a
// camera map and to the session's own connection for a plan. The result can be null, and the
// callers then give up.
OmConnection *MapCell::writeConnection() const
{
    if (!m_mapRef.mapId().isEmpty())
        return nodeConnection(m_mapRef.nodeId());
    if (isCameraMap())
        return nodeConnection(m_cameraRef.nodeId());
    return context() ? context()->connection() : nullptr;
}

void MapCell::setCameraRef(const OmCameraRef &ref)
{
    m_cameraRef = ref;
}

// There is room for one wait: setMap() cuts the previous one on entry and takes at most one of its
// waiting branches in a run.
void MapCell::waitFor(QMetaObject::Connection connection)
{
    m_waitConnection = connection;
}

// Binds the cell to a map and may run many times: for the first bind, from a wait that ended and
// after a lost binding. It looks for the connection, the node and the map in turn and, at the
// first one it has to wait for, subscribes to the signal that can announce it. An invalid
// reference means a map that has not been stored yet.
void MapCell::setMap(const OmMapRef &ref)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(ref.nodeId()) : nullptr;
    OmMaps *maps = node ? node->maps() : nullptr;
    m_mapRef = ref;
    m_document.mapRef = ref;
    setupUi();
    // setupUi() passes the reference on only when it creates the view, so on later binds it has to
    // be set here.
    m_view->mapRef = ref;
    // Cut before anything else is decided, so that a signal awaited by an earlier bind cannot
    // start this method again.
    disconnect(m_waitConnection);
    m_waitConnection = {};
    // A camera map without a stored map has no node in its reference, so the camera's node is
    // watched in its place.
    m_connectionWatch->watch(context(), ref.isValid() || !isCameraMap() ? ref.nodeId() : m_cameraRef.nodeId());
    // The lambda reads m_mapRef when it fires instead of keeping the argument, so a reference that
    // has changed during the wait is the one bound.
    auto again = [this] { setMap(m_mapRef); };
    if (!ref.isValid()) {
        if (isCameraMap()) {
            // The camera's video waits for its connection and its camera as a map does.
            OmConnection *cameraNode = nodeConnection(m_cameraRef.nodeId());
            OmCameras *cameras = cameraNode ? cameraNode->cameras() : nullptr;
            if (!connection && context())
                waitFor(connect(context().data(), &Context::connectionChanged, this, again));
            else if (!cameraNode)
                waitFor(connect(connection, &OmConnection::nodesAdded, this, again));
            else if (cameras && !cameras->contains(m_cameraRef))
                waitFor(connect(cameras, &OmCameras::updated, this, again));
            // Called even while waiting: without the node or its cameras it merely keeps the
            // reference, and the repeated setMap() calls it again.
            setCamera(m_cameraRef);
            // trigger() emits the signal that setChecked() does not, so the view changes mode and
            // the buttons are refreshed with it.
            m_editItemsAction->trigger();
        } else {
            // A new plan starts empty, so it opens in the mode that lets a background be added.
            m_editBackgroundsAction->trigger();
        }
        return;
    }
    if (!connection) {
        if (context())
            waitFor(connect(context().data(), &Context::connectionChanged, this, again));
        return;
    }
    if (!node) {
        waitFor(connect(connection, &OmConnection::nodesAdded, this, again));
        return;
    }
    if (!maps)
        return;
    if (!isCameraMap()) {
        if (maps->contains(ref)) {
            // Followed before loading, so that a change announced while the map is on its way is
            // not missed.
            followMap(maps);
            loadMap();
        } else {
            waitFor(connect(maps, &OmMaps::updated, this, again));
        }
        return;
    }
    // The server's answer tells whether the map is already known as a camera's map and which
    // camera id to follow. The cell's own reference is not replaced by it, as that one may carry a
    // time.
    const OmCameraRef camera = maps->cameraOfMap(ref);
    setCamera(m_cameraRef);
    if (camera.isNull()) {
        waitFor(connect(maps, &OmMaps::updatedCamType, this, again));
    } else {
        // The camera's video comes from its own node, which a new connection may list later
        // than the map's.
        if (!nodeConnection(m_cameraRef.nodeId()))
            waitFor(connect(connection, &OmConnection::nodesAdded, this, again));
        // The key by which onCameraMapsUpdated() recognises this map in later updates.
        m_followedCamera = camera.cameraId();
        followMap(maps);
        loadMap();
    }
    m_editItemsAction->trigger();
}

// One follower per cell, whichever bind made it last.
void MapCell::followMap(OmMaps *maps)
{
    disconnect(m_followConnection);
    // The two signals use different keys: camera maps are reported by camera id and plans by map
    // id, so each kind needs its own handler.
    if (isCameraMap()) {
        m_followConnection = connect(maps, &OmMaps::updatedCamType, this,
                                     [this](const OmMapMapCamType &, const OmMapMapCamType &updated,
                                            const OmMapMapCamType &removed) {
                                         onCameraMapsUpdated(updated, removed);
                                     });
    } else {
        m_followConnection = connect(maps, &OmMaps::updated, this,
                                     [this](const OmMapMap &, const OmMapMap &updated,
                                            const OmMapMap &removed) { onMapsUpdated(updated, removed); });
    }
}

// Sets the title and points the viewer at the camera's stream. Without the node's cameras it stops
// after keeping the reference, which lets setMap() call it before everything has arrived.
void MapCell::setCamera(const OmCameraRef &ref)
{
    m_cameraRef = ref;
    OmConnection *node = nodeConnection(ref.nodeId());
    OmCameras *cameras = node ? node->cameras() : nullptr;
    if (!cameras)
        return;
    const OmCamera camera = cameras->get(ref);
    setTitle(camera.name());
    // Takes the lowest stream that exists: 0 when present, otherwise 1, otherwise 2 without a
    // test. A camera that has just stream 1 gives 1.
    const int quality = camera.hasStream(0) ? 0 : camera.hasStream(1) ? 1 : 2;
    if (!m_viewer)
        return;
    OmConnection *owner = cameras->connection() ? cameras->connection() : node;
    // The session data and credentials go in before the address, so the viewer holds them by the
    // time it has something to open.
    m_viewer->setCookie(owner->sessionCookie());
    m_viewer->setCredentials(owner->userName(), owner->password(), owner->serverTimeOffset());
    m_viewer->setUrl(cameras->streamUrl(ref, 1, quality));
}

// Runs for each new connection and may meet the same one twice, so the connections are unique. Qt
// can compare only member functions for that, which is why no lambdas are used here.
void MapCell::onConnectionChanged()
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    if (!connection || !connection->isMaster())
        return;
    connect(connection, &OmConnection::connected, this, &MapCell::updateUi, Qt::UniqueConnection);
    if (OmCommands *commands = connection->commands())
        connect(commands, &OmCommands::updated, this, &MapCell::updateCommandsMenu, Qt::UniqueConnection);
    connect(connection, &OmConnection::nodesAdded, this, &MapCell::onNodesAdded, Qt::UniqueConnection);
}

void MapCell::onBindingLost()
{
    // The camera's video belongs to the session that went: it starts again on the new one.
    if (m_viewer)
        m_viewer->stop();
    // The kept reference starts the bind over, including the waits if the new session is not
    // complete yet.
    setMap(m_mapRef);
}

void MapCell::onNodesAdded(const OmConnectionList &nodes)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    if (!connection || !connection->isMaster())
        return;
    for (OmConnection *node : connection->connections()) {
        // Just the nodes named in the signal are connected; those present earlier are passed over.
        OmCommands *commands = node && containsNode(nodes, node->nodeId()) ? node->commands() : nullptr;
        if (commands)
            connect(commands, &OmCommands::updated, this, &MapCell::updateCommandsMenu, Qt::UniqueConnection);
    }
}

// ---- document ----

void MapCell::loadMap()
{
    OmConnection *node = nodeConnection(m_mapRef.nodeId());
    if (!node || !m_view)
        return;
    // The zoom goes back to natural size once a load has been accepted. The map's own scale is
    // applied in onMapLoaded(), so a map without one shows at 100 %.
    if (m_store->load(node, m_mapRef.mapId()))
        m_view->setZoom(1.0);
}

void MapCell::onMapLoaded(const QJsonObject &map)
{
    if (!m_view)
        return;
    const QString uuid = map.value(QStringLiteral("uuid")).toString();
    // An answer without an identity is not read, and the items on view stay. The centring and the
    // refresh of the buttons below still take place.
    if (!uuid.isEmpty()) {
        const QString name = map.value(QStringLiteral("name")).toString();
        if (!isCameraMap() && !name.isEmpty())
            setTitle(name);
        const QJsonValue scale = map.value(QStringLiteral("scale"));
        if (scale.isDouble())
            m_view->setZoom(scale.toDouble());
        const int count = m_document.read(map);
        // The setting read with the map is not written back.
        const bool contrasted = context() ? context()->server().mapInfo(m_mapRef.mapId()).contrasted : true;
        if (m_contrastAction) {
            const QSignalBlocker blocker(m_contrastAction);
            m_contrastAction->setChecked(contrasted);
        }
        // The view is told directly, because the blocked signal would otherwise have done it.
        m_view->setBackgroundMode(contrasted);
        if (isCameraMap())
            m_objectsLabel->setText(tr("There are %1 objects associated with this camera.").arg(count));
        // A load is no edit: placing the items in an edit mode does not make the map modified.
        m_view->setModified(false);
    }
    // The camera to centre on is used once. It is then removed from the options, so a later reload
    // does not move the view again.
    if (hasOption(CellOption::Camera)) {
        const OmCameraRef camera = option(CellOption::Camera).value<OmCameraRef>();
        if (!camera.isNull())
            m_view->centerOnCamera(camera);
        QHash<int, QVariant> rest = options();
        rest.remove(CellOption::Camera);
        setOptions(rest);
    }
    m_view->raise();
    updateUi();
}

// Returns true when a write has been started, not when it has succeeded: the result comes through
// onMapWritten(). False covers a cancelled name prompt, a missing connection, a running write and
// a store that refuses.
bool MapCell::saveMap()
{
    if (!m_view || m_store->isWriting())
        return false;
    QString method = QStringLiteral("PUT");
    QString name = m_mapRef.mapName();
    QJsonObject document;
    if (m_mapRef.mapId().isEmpty()) {
        // A map without an id does not exist on the server yet, so it is created with POST; a
        // stored one is replaced with PUT.
        method = QStringLiteral("POST");
        if (!isCameraMap()) {
            QString text = tr("new map");
            if (!MapPrompter::instance()->askText(this, tr("Map name"), tr("Enter a name"), text))
                return false;
            name = text;
        } else {
            // A camera map is not asked for a name: it takes the camera's, or a fixed one when the
            // node's cameras are out of reach. The type and the camera id tie it to its camera on
            // the server.
            OmConnection *node = nodeConnection(m_cameraRef.nodeId());
            OmCameras *cameras = node ? node->cameras() : nullptr;
            name = cameras ? cameras->get(m_cameraRef).name() : QStringLiteral("streamMap");
            document.insert(QStringLiteral("type"), QStringLiteral("stream"));
            document.insert(QStringLiteral("cameraId"), m_cameraRef.cameraId());
        }
    }
    OmConnection *connection = writeConnection();
    if (!connection)
        return false;
    // A camera map is written against the whole view, starting at 0,0, and a plan against the
    // rectangle around its contents. The same rectangle goes to both writers, so items and
    // backgrounds share one frame.
    const QRectF origin = isCameraMap() ? QRectF(0, 0, m_view->width(), m_view->height())
                                        : MapDocument::contentRect(m_view);
    document.insert(QStringLiteral("items"), m_document.writeItems(origin));
    document.insert(QStringLiteral("backgrounds"), m_document.writeBackgrounds(origin));
    // Levels are tenths, so level 15 is stored as 1.5, the form onMapLoaded() hands to setZoom().
    document.insert(QStringLiteral("scale"), m_view->zoomLevel() / 10.0);
    document.insert(QStringLiteral("name"), name);
    if (!isCameraMap())
        m_view->setSceneRect(0, 0, origin.width(), origin.height());
    // Kept for onMapWritten(), since the server's answer may come without a name.
    m_pendingName = name;
    if (!m_store->write(connection, method, m_mapRef.mapId(), {{QStringLiteral("map"), document}}))
        return false;
    // The write is now running, so this disables saving, renaming and deleting until it is
    // answered.
    updateUi();
    return true;
}

void MapCell::renameMap(const QString &name)
{
    OmConnection *connection = writeConnection();
    if (name.isEmpty() || m_mapRef.mapId().isEmpty() || !connection)
        return;
    m_pendingName = name;
    // The document holds nothing but the name; the items and backgrounds are not sent.
    if (m_store->write(connection, QStringLiteral("PUT"), m_mapRef.mapId(),
                       {{QStringLiteral("map"), QJsonObject{{QStringLiteral("name"), name}}}}))
        updateUi();
}

void MapCell::deleteMap()
{
    OmConnection *connection = writeConnection();
    if (m_mapRef.mapId().isEmpty() || !connection)
        return;
    // The cell stays open until the server confirms: onMapWritten() closes it for a successful
    // DELETE.
    if (m_store->write(connection, QStringLiteral("DELETE"), m_mapRef.mapId(), {}))
        updateUi();
}

void MapCell::onRenameMapTriggered()
{
    if (isCameraMap() || m_store->isWriting())
        return;
    QString text = m_mapRef.mapName();
    // The text goes in as the present name and comes back as the new one. An accepted but empty
    // name is dropped.
    if (MapPrompter::instance()->askText(this, tr("Map name"), tr("Enter the new name"), text) && !text.isEmpty())
        renameMap(text);
}

void MapCell::onDeleteMapTriggered()
{
    const QString question = isCameraMap()
                                 ? tr("Do you really want to delete all the objects linked to this camera?")
                                 : tr("Do you really want to delete this map?");
    if (MapPrompter::instance()->confirm(this, tr("Delete confirmation"), question))
        deleteMap();
}

// Ends each write that saveMap(), renameMap() or deleteMap() started. On success the cell takes
// over the identity the server gave and clears the modified mark; on failure the edits stay in the
// view.
void MapCell::onMapWritten(const QString &method, int status, const QJsonObject &map)
{
    if (!isSuccess(status)) {
        // Withdrawn on failure, or the next successful save would close a cell the user has gone
        // on working in.
        m_closeAfterSave = false;
        MapPrompter::instance()->warn(
            this, tr("Error"), tr("An error occured while updating the map (error code %1)").arg(status));
        updateUi();
        return;
    }
    if (method == QLatin1String("DELETE")) {
        // The base's close() is called because this class's own would offer to save a map that has
        // just been deleted.
        Cell::close();
        return;
    }
    // An answer without the map's identity (a 204) keeps the one the cell has.
    QString uuid = map.value(QStringLiteral("uuid")).toString();
    if (uuid.isEmpty())
        uuid = m_mapRef.mapId();
    // The answer's name comes first, then the one that was sent, then the present one. After a
    // rename to "Hall" answered by a 204, the name is "Hall".
    QString name = map.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        name = m_pendingName.isEmpty() ? m_mapRef.mapName() : m_pendingName;
    OmConnection *connection = context() ? context()->connection() : nullptr;
    // Worked out before m_mapRef is replaced, as afterwards a new map could not be told from an
    // old one.
    const bool created = m_mapRef.mapId().isEmpty() && !uuid.isEmpty();
    QUuid root = m_mapRef.rootId();
    int node = m_mapRef.nodeId();
    if (root.isNull() && connection)
        root = connection->rootId();
    // A negative node marks a reference that was never stored. It gets the same node
    // writeConnection() chose for the first save.
    if (node < 0)
        node = isCameraMap() ? m_cameraRef.nodeId() : (connection ? connection->nodeId() : 0);
    m_mapRef = OmMapRef(root, node, uuid, name);
    // The cell, the document and the view each hold the reference, so all three are changed
    // together.
    m_document.mapRef = m_mapRef;
    m_view->mapRef = m_mapRef;
    if (!isCameraMap() && !name.isEmpty())
        setTitle(name);
    // A map saved for the first time has no follower yet, because setMap() returned early for its
    // invalid reference.
    if (created) {
        OmConnection *holder = nodeConnection(node);
        if (OmMaps *maps = holder ? holder->maps() : nullptr) {
            if (isCameraMap())
                m_followedCamera = m_cameraRef.cameraId();
            followMap(maps);
        }
    }
    m_view->setModified(false);
    // A saved plan goes back to viewing, which allows opening its items again. A camera map stays
    // in item editing.
    if (!isCameraMap())
        m_viewOnlyAction->trigger();
    if (m_closeAfterSave) {
        // Cleared before closing, so the request is used once.
        m_closeAfterSave = false;
        Cell::close();
        return;
    }
    updateUi();
}

// Decides by the map's id. Other maps in the same update are ignored, and a removal closes the
// cell without asking about edits.
void MapCell::onMapsUpdated(const OmMapMap &updated, const OmMapMap &removed)
{
    const QString id = m_mapRef.mapId();
    if (updated.contains(id)) {
        // Unsaved edits are not thrown away without a word.
        if (m_view && m_view->isModified() && isAdministrator()
            && !MapPrompter::instance()->confirm(this, tr("Map changed"),
                                                 tr("The map has been changed on the server. Load it and "
                                                    "discard your changes?")))
            return;
        loadMap();
    } else if (removed.contains(id)) {
        Cell::close();
    }
}

void MapCell::onCameraMapsUpdated(const OmMapMapCamType &updated, const OmMapMapCamType &removed)
{
    // Looked up by camera id, because these maps are keyed by the camera and not by the map.
    if (updated.contains(m_followedCamera)) {
        if (m_view && m_view->isModified() && isAdministrator()
            && !MapPrompter::instance()->confirm(this, tr("Map changed"),
                                                 tr("The map has been changed on the server. Load it and "
                                                    "discard your changes?")))
            return;
        loadMap();
    } else if (removed.contains(m_followedCamera)) {
        Cell::close();
    }
}

void MapCell::close()
{
    // The question is put just to an administrator with unsaved changes; others have no means of
    // saving.
    if (!m_view || !m_view->isModified() || !isAdministrator()) {
        Cell::close();
        return;
    }
    switch (MapPrompter::instance()->askSaveChanges(this)) {
    case MapPrompter::Save:
        // Closed once the server has the map; a failed save keeps the cell and its edits.
        m_closeAfterSave = saveMap();
        break;
    case MapPrompter::Discard:
        Cell::close();
        break;
    case MapPrompter::Cancel:
        break;
    }
}

QJsonValue MapCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("mapRef"), m_mapRef.toJson());
    // A camera map comes back over its camera.
    if (isCameraMap())
        state.insert(QStringLiteral("cameraRef"), m_cameraRef.toJson());
    return state;
}

void MapCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    const QJsonObject object = state.toObject();
    OmMapRef ref;
    ref.fromJson(object.value(QStringLiteral("mapRef")));
    if (object.contains(QStringLiteral("cameraRef"))) {
        OmCameraRef camera;
        camera.fromJson(object.value(QStringLiteral("cameraRef")));
        // A camera is accepted only before the view exists, since the layout for a plan or for
        // video is settled when the widgets are built.
        if (!camera.isNull() && !m_view)
            m_cameraRef = camera;
    } else if (!m_view && ref.isValid()) {
        // A state of an older client: the map's camera, when the server already told it.
        OmConnection *node = nodeConnection(ref.nodeId());
        if (OmMaps *maps = node ? node->maps() : nullptr)
            m_cameraRef = maps->cameraOfMap(ref);
    }
    // Comes last, because the bind builds the widgets from the camera reference restored above.
    setMap(ref);
}

// ---- camera maps ----

void MapCell::onImageRectChanged(QRect imageRect)
{
    // An empty QRect has its right edge one left of its left edge: at width 0 and left 0, right is
    // -1. Such rectangles are passed over, and the last usable geometry stays.
    if (!m_view || imageRect.right() < imageRect.left() || imageRect.bottom() < imageRect.top())
        return;
    m_view->setSceneRect(0, 0, m_view->width() / 2, m_view->height() / 2);
    setCameraImageRect(QRectF(imageRect.left(), imageRect.top(), imageRect.width(), imageRect.height()));
}

void MapCell::setCameraImageRect(const QRectF &rect)
{
    if (!m_view)
        return;
    // The document takes the rectangle first, because the view is then given the camRect it holds.
    m_document.setCameraImageRect(rect);
    m_view->setCameraGeometry(isCameraMap(), m_document.camRect);
}

// ---- backgrounds ----

void MapCell::addBackground()
{
    if (!m_view)
        return;
    const QString path = MapPrompter::instance()->openFile(this, tr("Choose image"), tr("Image (*.png *.jpg *.svg)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Tested before the image is decoded, so an oversized file is turned away without being loaded
    // as a picture.
    if (file.size() > BackgroundLimit) {
        MapPrompter::instance()->warn(this, tr("Size limit reached"),
                                      tr("The selected file is too large (max size is 3 megabytes)"));
        return;
    }
    // The type is found from the file's contents, so a wrong extension does not decide the format
    // the image is saved in.
    const QMimeType type = QMimeDatabase().mimeTypeForData(&file);
    const QImage image(path);
    // An image that does not decode would be saved without its picture and lost.
    if (image.isNull() || MapDocument::imageFormatFor(type).isEmpty()) {
        MapPrompter::instance()->warn(this, tr("Image error"), tr("An error occured while reading the image file"));
        qWarning().noquote() << "MapBackgroundItem is null or mimetype is invalid (" + type.name() + ")";
        return;
    }
    auto *item = new MapBackgroundItem(context(), m_view->renderer(), image);
    // Kept on the item, as the decoded image no longer tells which format the file had.
    item->mimeType = type;
    item->setPos(0, 0);
    m_view->addMapItem(item, true);
}

// ---- actions ----

void MapCell::takeSlot(Cell *cell)
{
    if (!cell)
        return;
    if (position() < 0) {
        delete cell;
        return;
    }
    // The new cell keeps the slot as the map cell had it, focus included.
    cell->setFocusable(isFocusable());
    replaceInSlot(cell);
    // The focus is given after the new cell has its place in the slot.
    cell->setOmFocus(true);
}

// A reference with a time opens recordings, one without opens the live picture. A cell that cannot
// be bound is deleted here, so the caller gets a usable cell or null.
Cell *MapCell::cameraCellFor(const OmCameraRef &ref)
{
    Cell *cell = CellFactory::make(int(ref.hasTime() ? CellType::Records : CellType::Live), context(), parentWidget());
    if (cell && !CellFactory::bind(cell, QVariant::fromValue(ref))) {
        delete cell;
        return nullptr;
    }
    return cell;
}

void MapCell::onOpenRequested(const GroupContent &content, bool inNewWindow)
{
    // Items open in view-only mode alone; while editing, the requests are dropped. The same test
    // guards the two handlers below.
    if (!isViewOnly() || content.isEmpty())
        return;
    if (inNewWindow) {
        openInNewWindow(content);
        return;
    }
    // Content with a layout of its own needs a group around the cell to show it; outside one the
    // request has no effect.
    if (inGroupWidget())
        host()->showContent(content);
}

void MapCell::onOpenInCell(MapItem *item)
{
    if (!isViewOnly() || !item)
        return;
    // The type decides the static cast. A preset arrives here as its camera's item, because
    // openPreset() emits the parent.
    if (item->type() == MapItem::CameraType)
        takeSlot(cameraCellFor(static_cast<MapCameraItem *>(item)->cameraRef));
    else if (item->type() == MapItem::MapType)
        takeSlot(create(this, static_cast<MapMapItem *>(item)->mapRef));
}

void MapCell::onOpenCams(MapCameraItem *item, bool inNewWindow)
{
    if (!isViewOnly() || !item || !m_view)
        return;
    QList<QGraphicsItem *> chosen = m_view->scene()->selectedItems();
    // The item the menu was opened on counts even when it is not part of the selection.
    if (!chosen.contains(item))
        chosen.append(item);
    QList<MapCameraItem *> cameras;
    for (QGraphicsItem *graphics : std::as_const(chosen)) {
        if (graphics->type() == MapItem::CameraType)
            cameras << static_cast<MapCameraItem *>(graphics);
    }
    // The requested item is certain to be in the list, so with a single camera it is that one, and
    // no grid is needed.
    if (cameras.size() == 1) {
        if (inNewWindow)
            openInNewWindow(GroupContent::fromCamera(item->camera(), int(CellType::Live)));
        else
            takeSlot(cameraCellFor(item->cameraRef));
        return;
    }
    GroupContent content;
    content.setLayout(gridFor(int(cameras.size())));
    Level level;
    for (int k = 0; k < cameras.size(); ++k) {
        LevelItem entry;
        // The position is the index that gridFor() put in the layout: with 5 cameras, the one at 4
        // gets the last row to itself.
        entry.setPos(k);
        entry.setOption(CellOption::Content, QVariant::fromValue(cameras.at(k)->cameraRef));
        entry.setOption(CellOption::Type, int(CellType::Live));
        level.addItem(entry);
    }
    content.setLevels({level});
    if (inNewWindow)
        openInNewWindow(content);
    else if (inGroupWidget())
        host()->showContent(content);
}

void MapCell::openInNewWindow(const GroupContent &content)
{
    if (WindowOpener *opener = context() ? WindowOpener::instance() : nullptr)
        opener->open(context()->server(), content);
}

// Makes a copy without a parent, gives it this cell's state and passes it to the window opener.
// Going through saveState() and restoreState() carries the camera along with the map.
void MapCell::onNewWindowTriggered()
{
    WindowOpener *opener = WindowOpener::instance();
    if (!opener || !context())
        return;
    Cell *copy = clone(nullptr);
    if (!copy)
        return;
    copy->restoreState(saveState());
    opener->openCell(context()->server(), copy);
}

void MapCell::returnToCamera()
{
    // Just a camera map has a camera to return to. The time in its reference decides between
    // recordings and live.
    if (isCameraMap())
        takeSlot(cameraCellFor(m_cameraRef));
}

void MapCell::updateCommandsMenu()
{
    if (!m_commandsMenu)
        return;
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(m_mapRef.nodeId()) : nullptr;
    // Without the connection or the map's node the present entries are kept, and just the enabled
    // state is worked out again.
    if (connection && node) {
        m_commandsMenu->clear();
        // A map on the master offers the commands of every listed connection; a map on another
        // node offers that node's own.
        const OmConnectionList sources = node->isMaster() ? connection->connections() : OmConnectionList{node};
        for (OmConnection *source : sources) {
            OmCommands *commands = source ? source->commands() : nullptr;
            // A source without commands gets no heading, so the menu stays empty, and the button
            // disabled, when there are none at all.
            if (!commands || commands->count() == 0)
                continue;
            m_commandsMenu->addSection(source->serverName());
            const QList<OmCommand> list = commands->values();
            for (const OmCommand &command : list) {
                // The reference travels in the action's data, from which onCommandTriggered()
                // makes the item.
                m_commandsMenu->addAction(command.name())->setData(QVariant::fromValue(command.ref()));
            }
        }
    }
    const bool usable = !m_commandsMenu->isEmpty() && isEditing(MapView::EditItems);
    m_commandsButton->setEnabled(usable);
    m_commandsAction->setEnabled(usable);
}

void MapCell::onCommandTriggered(QAction *action)
{
    // An action that carries no command reference is ignored.
    if (!m_view || !action || !action->data().canConvert<OmCommandRef>())
        return;
    auto *item = new MapCommandItem(context(), m_view->renderer(), action->data().value<OmCommandRef>());
    item->setPos(0, 0);
    m_view->addItemAtCentre(item);
}

void MapCell::onContrastedToggled(bool checked)
{
    if (m_view)
        m_view->setBackgroundMode(checked);
    // The view has already changed by now; the setting is remembered only for a map with an id,
    // since it is stored under that id.
    if (!context() || m_mapRef.mapId().isEmpty())
        return;
    OmMapInfo info;
    info.id = m_mapRef.mapId();
    info.contrasted = checked;
    context()->server().setMapInfo(info);
    // Written once, when the profile holds the server, through the shared record write.
    context()->saveServerSoon();
}
