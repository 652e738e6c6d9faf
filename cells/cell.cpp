/*
 * Implements the common base of the cells that fill a mosaic: a header, a content area and a
 * spinner, plus focus, drops, saved state and blinking. The constructor only connects signals;
 * setupUi builds the widgets once, and much of the rest returns early until it has run. A drop
 * goes through handleDrop, which swaps two cells or opens the dropped reference in a new cell that
 * takes over this cell's slot. Slots are looked up through the parent widget each time and never
 * stored, so a cell can change places freely.
 */
#include "cells/cell.h"

#include "cells/blinkanimation.h"
#include "cells/blinkanimations.h"
#include "cells/borderoverlay.h"
#include "cells/cellfactory.h"
#include "cells/cellhost.h"
#include "cells/cellslots.h"
#include "cells/cellspinner.h"
#include "cells/emptycell.h"
#include "cells/legacycellstate.h"
#include "cells/ommenu.h"
#include "connection/omconnection.h"
#include "core/appstate.h"
#include "core/utils.h"
#include "model/celloption.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/omdatetimeref.h"
#include "model/omdeviceref.h"
#include "model/omimageref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"
#include "model/omwebsiteref.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"
#include "session/context.h"
#include "session/omwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without a current profile the list is empty, so callers can look up a button without a null
// check.
JoystickSettingsList joystickBindings()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<JoystickSettingsList>(ProfileSettings::Joystick) : JoystickSettingsList();
}

const QChar MenuGlyph(0x0080);
const QChar EnlargeGlyph(0x0088);
const QChar ShrinkGlyph(0x0089);

const char FocusedStyle[] =
    "#header QLabel#title QToolTip{color: #ffffff; background-color: #2a82da; border: 1px solid white;}"
    "#header QLabel#title{background-color : %1;}";
const char UnfocusedStyle[] =
    "#header QLabel#title QToolTip{color: #ffffff; background-color: #2a82da; border: 1px solid white;}"
    "#header QLabel#title{background-color : transparent;}";

// The reader sits in a function static, so it exists at the first use, whatever the order in which
// other globals are set up. It starts empty and handleDrop tests it before the call.
Cell::PresetOfSource &presetReader()
{
    static Cell::PresetOfSource reader;
    return reader;
}

void scheduleSave()
{
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

// The references a cell takes, in the order in which they decide a drop; the first four are
// bound to a server.
enum class Dropped { Camera, Device, Screen, Map, Website, Image, DateTime, Nothing };

Dropped droppedKind(const QMimeData *data)
{
    if (!data)
        return Dropped::Nothing;
    // The first matching row wins, so the row order is a rule: data that carries both a camera and
    // an image reference counts as a camera.
    const std::pair<const char *, Dropped> kinds[] = {
        {OmCameraRef::mimeType, Dropped::Camera},   {OmDeviceRef::mimeType, Dropped::Device},
        {OmScreenRef::mimeType, Dropped::Screen},   {OmMapRef::mimeType, Dropped::Map},
        {OmWebsiteRef::mimeType, Dropped::Website}, {OmImageRef::mimeType, Dropped::Image},
        {OmDateTimeRef::mimeType, Dropped::DateTime},
    };
    for (const auto &[type, kind] : kinds) {
        if (data->hasFormat(QLatin1String(type)))
            return kind;
    }
    return Dropped::Nothing;
}

// The root server of a server-bound reference in the data; null for the others.
QUuid droppedRoot(const QMimeData *data, Dropped kind)
{
    switch (kind) {
    case Dropped::Camera:
        return OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType))).rootId();
    case Dropped::Device:
        return OmDeviceRef::fromByteArray(data->data(QLatin1String(OmDeviceRef::mimeType))).rootId();
    case Dropped::Screen:
        return OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType))).rootId();
    case Dropped::Map:
        return OmMapRef::fromByteArray(data->data(QLatin1String(OmMapRef::mimeType))).rootId();
    default:
        return QUuid();
    }
}

// For these kinds alone does droppedRoot give an id that can be compared; callers must test this
// first, since the other kinds yield a null id that matches no real server.
bool isServerBound(Dropped kind)
{
    return kind == Dropped::Camera || kind == Dropped::Device || kind == Dropped::Screen || kind == Dropped::Map;
}

// The default also stands in when there is no current profile. A call without a default then gets
// an invalid variant, which toBool reads as false.
QVariant setting(int key, const QVariant &defaultValue = QVariant())
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

} // namespace

Cell::Cell(const QSharedPointer<Context> &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    // Both connections may fire before setupUi; updateBackground returns early while there is no
    // content widget.
    if (m_context)
        connect(m_context.data(), &Context::serverChanged, this, [this] { updateBackground(); });
    if (ProfileSettings *profile = ProfileSettings::current())
        connect(profile, &ProfileSettings::cellWithoutBgColorChanged, this, [this] { updateBackground(); });
}

Cell::~Cell()
{
    disconnect(m_fontSizeConnection);
    disconnect(m_blinkConnection);
}

// Returns null for a type outside the range from Empty to WebsiteEditCam and for EditGroup, so
// callers must test the result. OldV1Device is still accepted, as saved layouts may be asked for
// by that number, but the cell made for it is a V1Device.
Cell *Cell::create(int type, const QSharedPointer<Context> &context, QWidget *parent)
{
    // Editor cells and recordings cells with metadata are made only by the mosaic editor and by
    // a cell's change of type.
    if (type < int(CellType::Empty) || type > int(CellType::WebsiteEditCam) || type == int(CellType::EditGroup))
        return nullptr;
    return CellFactory::make(type == int(CellType::OldV1Device) ? int(CellType::V1Device) : type, context, parent);
}

QJsonValue Cell::stateFromLegacy(const QByteArray &bytes, int type)
{
    return LegacyCellState::convert(bytes, type);
}

void Cell::setPresetOfSource(const PresetOfSource &reader)
{
    presetReader() = reader;
}

// The base cell cannot change its type in place; false tells the caller that nothing was done.
bool Cell::switchType(int)
{
    return false;
}

Cell *Cell::clone(QWidget *parent)
{
    Cell *copy = create(type(), m_context, parent);
    if (!copy)
        return nullptr;
    // The widgets must exist before the state is restored: setOmFocus does nothing on a cell
    // without a layout, so a saved focus would be lost.
    copy->setupUi();
    copy->restoreState(saveState());
    return copy;
}

// In the base class this does something only the first time, because setupUi returns at once when
// the layout exists.
void Cell::refresh()
{
    setupUi();
}

// The options are a hash of variants, which JSON cannot hold with their exact types, so they are
// streamed to bytes and stored as base64 text. The stream version must stay equal to the one in
// restoreState.
QJsonValue Cell::saveState() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << m_options;
    return QJsonObject{{QStringLiteral("focusable"), m_focusable},
                       {QStringLiteral("focus"), m_omFocus},
                       {QStringLiteral("movingGroupFocus"), m_movingGroupFocus},
                       {QStringLiteral("options"), QString::fromLatin1(bytes.toBase64())}};
}

void Cell::restoreState(const QJsonValue &state)
{
    const QJsonObject object = state.toObject();
    // This comes first because setOmFocus and setMovingGroupFocus both return early while
    // m_focusable is false.
    setFocusable(object.value(QStringLiteral("focusable")).toBool());
    setOmFocus(object.value(QStringLiteral("focus")).toBool());
    setMovingGroupFocus(object.value(QStringLiteral("movingGroupFocus")).toBool());
    const QByteArray bytes =
        QByteArray::fromBase64(object.value(QStringLiteral("options")).toString().toLatin1());
    QDataStream stream(bytes);
    // A fixed version: the bytes must read the same whatever Qt the program is built with.
    stream.setVersion(QDataStream::Qt_6_4);
    // Read into a local hash, so a damaged or missing entry leaves the cell with no options rather
    // than with a half-read set. The result is assigned directly and not through setOption, so
    // restoring does not schedule a save.
    QHash<int, QVariant> options;
    stream >> options;
    m_options = stream.status() == QDataStream::Ok ? options : QHash<int, QVariant>();
}

bool Cell::omFocus() const
{
    return m_omFocus;
}

// Ignored outside a mosaic, in an editor, before setupUi and on a cell that cannot take focus.
// When focus is gained, the cell that the host reports as focused is cleared first, so that two
// cells do not hold it together. When it is lost, the moving group focus goes too, since that one
// is meant to exist only on top of the normal focus.
void Cell::setOmFocus(bool focus)
{
    if (!inGroupWidget() || !hasLayout() || !m_focusable || focus == m_omFocus)
        return;
    if (focus) {
        if (Cell *focused = host()->focusedCell(); focused && focused != this)
            focused->clearOmFocus();
    } else {
        setMovingGroupFocus(false);
    }
    m_omFocus = focus;
    m_focusOverlay->setVisible(focus && frameOnFocusEnabled());
    applyFocusStyle();
    if (focus)
        m_focusOverlay->raise();
    updateTitleStyle();
}

// The title background takes the colour of the focus overlay, so frame and title match. The
// overlay must exist when omFocus() is true, which setOmFocus ensures by refusing to work without
// a layout.
QString Cell::focusStyleSheet() const
{
    // A cell embedded in another one shows the focus of its host.
    if (omFocus())
        return QString::fromLatin1(FocusedStyle).arg(m_focusOverlay->color().name());
    return QString::fromLatin1(UnfocusedStyle);
}

void Cell::applyFocusStyle()
{
    const QString sheet = focusStyleSheet();
    // Setting a style sheet makes Qt restyle the cell and its children, even when the text is the
    // same, so an equal sheet is skipped.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

// Style sheet rules that select on a property are not evaluated again when the property changes;
// unpolish and polish force that. The validity test keeps an unset property apart from one holding
// an empty value. Returns true only if the value changed, so a caller can skip follow-up work.
bool Cell::setStyleState(QWidget *widget, const char *name, const QVariant &value)
{
    const QVariant old = widget->property(name);
    if (old.isValid() == value.isValid() && old == value)
        return false;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    return true;
}

void Cell::stop()
{
}

// Takes the same path as a drop delivered by Qt, so the event comes back either accepted or
// ignored.
void Cell::forwardDropEvent(QDropEvent *event)
{
    dropEvent(event);
}

// The layout is the mark that setupUi has run; code that touches the widgets relies on it.
bool Cell::hasLayout() const
{
    return layout() != nullptr;
}

bool Cell::frameOnFocusEnabled() const
{
    return setting(ProfileSettings::InterfaceFrameOnFocusEnabled, true).toBool();
}

// True only when the direct parent is a host that is not an editor. Focus, drops and enlarging all
// depend on this test.
bool Cell::inGroupWidget() const
{
    const CellHost *mosaic = host();
    return mosaic && !mosaic->isEditor();
}

// Safe to call repeatedly: only the call that builds the widgets returns true, and later ones
// return false without touching anything.
bool Cell::setupUi()
{
    if (hasLayout())
        return false;

    // Each resize restarts this timer, so a drag of the window edge leads to one refresh, 100 ms
    // after the last resize event, and not to one for each step.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(100);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("title"));

    menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("icon"));
    menuButton->setFont(AppState::iconFont(13));
    menuButton->setText(MenuGlyph);
    menuButton->setToolTip(tr("Cell Menu"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(createMenu());

    enlargeButton = new QToolButton(this);
    enlargeButton->setObjectName(QStringLiteral("icon"));
    enlargeButton->setFont(AppState::iconFont(13));
    enlargeButton->setText(EnlargeGlyph);
    enlargeButton->setToolTip(tr("Enlarge Cell"));
    enlargeButton->setCheckable(true);
    // Whether enlarging makes sense depends on the size of the mosaic, which can change while the
    // cell is out of sight, so it is worked out anew at each showing.
    connect(this, &Cell::shown, this, &Cell::updateEnlargeVisibility);
    connect(enlargeButton, &QToolButton::clicked, this, [this] { toggleEnlarged(); });

    headerRightLayout = new QHBoxLayout;
    headerLeftLayout = new QHBoxLayout;
    headerCentreLayout = new QHBoxLayout;
    m_headerLayout = new QHBoxLayout;
    for (QHBoxLayout *part : {headerRightLayout, headerLeftLayout, headerCentreLayout, m_headerLayout}) {
        part->setContentsMargins(0, 0, 0, 0);
        part->setSpacing(0);
    }
    // Equal stretch on both sides keeps the centre part in the middle as long as the sides fit: in
    // a header of 300 pixels with a centre of 60, each side gets 120.
    m_headerLayout->addLayout(headerLeftLayout, 1);
    m_headerLayout->addLayout(headerCentreLayout, 0);
    m_headerLayout->addLayout(headerRightLayout, 1);
    headerLeftLayout->addWidget(titleLabel);
    headerLeftLayout->addStretch();
    headerRightLayout->addStretch();
    headerRightLayout->addWidget(enlargeButton);
    headerRightLayout->addWidget(menuButton);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAutoFillBackground(true);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setLayout(m_headerLayout);

    m_content = new QWidget(this);
    m_content->setPalette(QPalette(QColor(71, 71, 71)));
    m_content->setAutoFillBackground(true);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);

    m_spinner = new CellSpinner(this);

    auto *cellLayout = new QVBoxLayout;
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->setSpacing(0);
    cellLayout->addWidget(m_header, 0);
    // Content and spinner have the same stretch but are shown in turn by setLoading; a hidden
    // widget takes no room in the layout, so the visible one fills the area below the header.
    cellLayout->addWidget(m_content, 1);
    cellLayout->addWidget(m_spinner, 1);
    m_spinner->hide();
    setLayout(cellLayout);

    setAcceptDrops(true);

    if (ProfileSettings *profile = ProfileSettings::current())
        connect(profile, &ProfileSettings::cellsBlinkingChanged, this, &Cell::onCellsBlinkingChanged);

    // The window is looked up once, here. Its restore and minimise signals are passed on as shown
    // and hidden, the same signals that the cell's own show and hide events send, so listeners
    // need only one pair.
    if (auto *top = qobject_cast<OmWindow *>(window())) {
        connect(top, &OmWindow::shownNormal, this, &Cell::shown);
        connect(top, &OmWindow::shownMinimized, this, &Cell::hidden);
    }

    // The overlay belongs to no layout, since it has to cover header and content together;
    // resizeEvent gives it its size. Being created after the others, it lies above them.
    m_focusOverlay = new BorderOverlay(this);
    m_focusOverlay->setObjectName(QStringLiteral("focusOverlay"));
    m_focusOverlay->setColor(
        QColor::fromString(setting(ProfileSettings::CellBorderColor, QStringLiteral("#95c3c2")).toString()));
    m_focusOverlay->hide();

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // Nothing of the cell is touched after the menu: an entry may have replaced it.
        if (QMenu *menu = menuButton->menu())
            menu->exec(mapToGlobal(position));
    });

    // These claimed widths are what updateHeaderLayout adds up when it decides which header
    // widgets fit.
    setTextWidth(menuButton, 25);
    setTextWidth(enlargeButton, 25);
    setTextWidth(titleLabel, titleLabel->fontMetrics().horizontalAdvance(titleLabel->text()) + 20);

    // The connection is kept so that the destructor can cut it before the members it uses are torn
    // down.
    if (ProfileSettings *profile = ProfileSettings::current())
        m_fontSizeConnection = connect(profile, &ProfileSettings::fontSizeChanged, this, [this] { applyFontSizes(); });

    // This only records the base sizes; the scaled fonts are set when applyFontSizes runs.
    addScaledFont(menuButton, 11);
    addScaledFont(enlargeButton, 11);
    addScaledFont(titleLabel, 11);
    return true;
}

QMenu *Cell::createMenu()
{
    auto *closeAction = new QAction(tr("Close Cell"), this);
    // Decided once, when the menu is made, so the cell should already have its final parent when
    // setupUi is called.
    closeAction->setVisible(inGroupWidget());
    connect(closeAction, &QAction::triggered, this, [this] { close(); });
    auto *menu = new OmMenu(this);
    menu->addAction(closeAction);
    addScaledFont(menu, 11);
    return menu;
}

// Compares server ids and not context pointers, so two contexts for one server count as the same.
// A null source, a source that is no cell, or a missing context on either side gives false. A cell
// compared with itself gives true.
bool Cell::isSameServer(QObject *source) const
{
    const auto *other = qobject_cast<const Cell *>(source);
    if (!other || !other->m_context || !m_context)
        return false;
    return other->m_context->server().id() == m_context->server().id();
}

bool Cell::swapWith(QObject *source)
{
    if (!isSameServer(source))
        return false;
    auto *other = qobject_cast<Cell *>(source);
    CellSlots *mine = cellSlots();
    CellSlots *theirs = other->cellSlots();
    // Both positions are read before anything moves, because taking a cell out of its grid changes
    // what position() finds.
    const int mySlot = position();
    const int theirSlot = other->position();
    // A cell without a slot (one of a pop-up window) cannot change places.
    if (mySlot < 0 || theirSlot < 0)
        return false;
    // A cell dropped on itself is taken out and put back once; taking or putting it twice would
    // work on a slot already handled. It still counts as a successful swap.
    const bool same = mine == theirs && mySlot == theirSlot;
    // Both slots are emptied before either is filled, so no cell is put over one that is still in
    // place. With this cell in slot 0 and the other in slot 3, this one ends in 3 and the other in
    // 0.
    mine->takeCell(mySlot);
    if (!same)
        theirs->takeCell(theirSlot);
    theirs->putCell(theirSlot, this);
    if (!same)
        mine->putCell(mySlot, other);
    return true;
}

// Answers while the drag is still over the cell, so it changes nothing. A cell of the same server
// is accepted for a swap whatever its data holds; otherwise the data must hold a known reference,
// and a server-bound one must name this cell's server.
bool Cell::acceptsDrop(const QMimeData *data, QObject *source) const
{
    if (!inGroupWidget())
        return false;
    if (isSameServer(source))
        return true;
    const Dropped kind = droppedKind(data);
    if (kind == Dropped::Nothing)
        return false;
    return !isServerBound(kind) || (m_context && droppedRoot(data, kind) == m_context->server().id());
}

// The swap is tried first, so dragging one cell onto another of the same server moves them even if
// the data also carries a reference. Only when no swap took place is the reference opened.
bool Cell::handleDrop(const QMimeData *data, QObject *source)
{
    bool accepted = false;
    const Dropped kind = droppedKind(data);
    if (!inGroupWidget()) {
        accepted = false;
    } else if (swapWith(source)) {
        accepted = true;
    } else if (kind != Dropped::Nothing
               && (!isServerBound(kind) || (m_context && droppedRoot(data, kind) == m_context->server().id()))) {
        Cell *opened = nullptr;
        switch (kind) {
        case Dropped::Camera: {
            const auto ref = OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType)));
            // The preset belongs to the object the drag began at, not to the reference, so it is
            // asked of the source. The context cannot be null here: a camera is server-bound, and
            // the condition above has checked it.
            const QString preset = presetReader() ? presetReader()(source) : QString();
            OmConnection *connection = m_context->connection();
            OmCameras *cameras = connection ? connection->cameras() : nullptr;
            if (!preset.isEmpty() && cameras)
                cameras->ptzGotoPreset(ref, preset, 3);
            opened = openCamera(ref);
            break;
        }
        case Dropped::Device:
            opened = openDevice(OmDeviceRef::fromByteArray(data->data(QLatin1String(OmDeviceRef::mimeType))));
            break;
        case Dropped::Screen:
            opened = openScreen(OmScreenRef::fromByteArray(data->data(QLatin1String(OmScreenRef::mimeType))));
            break;
        case Dropped::Map:
            opened = openMap(OmMapRef::fromByteArray(data->data(QLatin1String(OmMapRef::mimeType))));
            break;
        case Dropped::Website:
            opened = openWebsite(OmWebsiteRef::fromByteArray(data->data(QLatin1String(OmWebsiteRef::mimeType))));
            break;
        case Dropped::Image:
            opened = openImage(OmImageRef::fromByteArray(data->data(QLatin1String(OmImageRef::mimeType))));
            break;
        case Dropped::DateTime:
            opened = openDateTime(OmDateTimeRef::fromByteArray(data->data(QLatin1String(OmDateTimeRef::mimeType))));
            break;
        case Dropped::Nothing:
            break;
        }
        // A drop is taken only when a cell now shows the object.
        if (opened)
            opened->setOmFocus(true);
        accepted = opened != nullptr;
    }
    scheduleSave();
    return accepted;
}

// The new cell is made and bound before the slot is touched, so when the type cannot be made or
// the object cannot be bound, the old cell stays where it is and null is returned. On success this
// cell has lost its slot, and the caller must work with the returned one.
Cell *Cell::openInSlot(int type, const QVariant &object)
{
    if (position() < 0)
        return nullptr;
    Cell *cell = CellFactory::make(type, m_context, parentWidget());
    if (!cell)
        return nullptr;
    if (!CellFactory::bind(cell, object)) {
        delete cell;
        return nullptr;
    }
    replaceInSlot(cell);
    return cell;
}

// Returns false, and leaves the given cell unplaced, when this cell has no slot; it then stays
// with its parent or its caller.
bool Cell::replaceInSlot(QWidget *cell)
{
    const int slot = position();
    if (slot < 0)
        return false;
    cellSlots()->putCell(slot, cell);
    return true;
}

Cell *Cell::openCamera(const OmCameraRef &ref)
{
    // A reference with a time points into the recordings; one without a time means the live
    // picture.
    return openInSlot(int(ref.hasTime() ? CellType::Records : CellType::Live), QVariant::fromValue(ref));
}

Cell *Cell::openDevice(const OmDeviceRef &ref)
{
    // The cell type for a device depends on the context, so the factory chooses it rather than a
    // fixed value here.
    return openInSlot(CellFactory::deviceType(m_context), QVariant::fromValue(ref));
}

Cell *Cell::openScreen(const OmScreenRef &ref)
{
    return openInSlot(int(CellType::Screens), QVariant::fromValue(ref));
}

Cell *Cell::openMap(const OmMapRef &ref)
{
    return openInSlot(int(CellType::Map), QVariant::fromValue(ref));
}

Cell *Cell::openWebsite(const OmWebsiteRef &ref)
{
    return openInSlot(int(CellType::Website), QVariant::fromValue(ref));
}

Cell *Cell::openImage(const OmImageRef &ref)
{
    return openInSlot(int(CellType::File), QVariant::fromValue(ref));
}

Cell *Cell::openDateTime(const OmDateTimeRef &ref)
{
    return openInSlot(int(CellType::DateTime), QVariant::fromValue(ref));
}

void Cell::updateTitleStyle()
{
}

void Cell::movingGroupFocusChanged()
{
}

void Cell::handleShortcut(const QKeySequence &)
{
}

void Cell::joystickAxesMoved(int, int, int)
{
}

// Bindings are looked up by button and server id; a cell without a context asks with a null id.
int Cell::joystickAction(int button) const
{
    return joystickBindings().action(button, m_context ? m_context->server().id() : QUuid());
}

QVariant Cell::joystickData(int button) const
{
    return joystickBindings().data(button, m_context ? m_context->server().id() : QUuid());
}

void Cell::joystickButtonPressed(int button)
{
    // 14: "Expand or shrink the cell"; the other actions belong to the subclasses.
    if (joystickAction(button) == 14)
        toggleEnlarged();
}

void Cell::updateBackground()
{
    // Content and spinner are built in the same setupUi call, so this one test covers both.
    if (!m_content)
        return;
    const QString sheet = QStringLiteral("background-color:%1;").arg(backgroundColor().name());
    m_content->setStyleSheet(sheet);
    m_spinner->setStyleSheet(sheet);
}

// Black when the profile turns the server colour off or when there is no context; otherwise the
// colour of the server.
QColor Cell::backgroundColor() const
{
    return setting(ProfileSettings::CellWithoutBgColor, false).toBool() || !m_context
        ? QColor(Qt::black) : m_context->server().colorInfo().color;
}

// Goes through the button, so its checked state flips as with a mouse click and toggleEnlarged
// runs from the clicked signal.
void Cell::clickEnlargeButton()
{
    if (enlargeButton)
        enlargeButton->click();
}

void Cell::applyFontSizes()
{
    for (const auto &[widget, baseSize] : std::as_const(m_fontBaseSizes)) {
        if (widget)
            Utils::setScaledFont(widget, baseSize);
    }
}

void Cell::addScaledFont(QWidget *widget, int basePixelSize)
{
    if (!widget)
        return;
    // A widget registered twice gets its new base size and no second entry; otherwise
    // applyFontSizes would scale it twice and the later entry would win.
    for (auto &entry : m_fontBaseSizes) {
        if (entry.first == widget) {
            entry.second = basePixelSize;
            return;
        }
    }
    m_fontBaseSizes.append({widget, basePixelSize});
}

// The grid, not the button, knows what is enlarged, and -1 stands for no slot. For a cell in slot
// 2, an enlarged slot of 2 becomes -1, while -1 or any other slot becomes 2. The cell takes the
// focus in both cases.
void Cell::toggleEnlarged()
{
    const int slot = inGroupWidget() ? position() : -1;
    if (slot < 0)
        return;
    CellSlots *grid = cellSlots();
    if (grid->enlargedSlot() == slot) {
        enlargeButton->setToolTip(tr("Enlarge Cell"));
        enlargeButton->setText(EnlargeGlyph);
        grid->setEnlargedSlot(-1);
    } else {
        enlargeButton->setToolTip(tr("Shrink Cell"));
        enlargeButton->setText(ShrinkGlyph);
        grid->setEnlargedSlot(slot);
    }
    setOmFocus(true);
}

void Cell::close()
{
    // The last cell of a mosaic with one slot clears the whole host; in a larger one the slot is
    // kept and filled with an empty cell.
    if (inGroupWidget() && mosaicSize() == 1) {
        host()->clear();
        return;
    }
    replaceByEmptyCell();
}

void Cell::replaceByEmptyCell()
{
    if (position() >= 0)
        replaceInSlot(new EmptyCell(m_context, parentWidget()));
}

// Gives out the header width in the order of headerWidgets, after the menu button has had its
// share. A widget that does not fit is hidden but uses nothing, so a narrower one after it may
// still be shown. With 200 pixels, a menu claim of 25 and claims of 100, 90 and 60, the first
// brings the sum to 125, the second would make 215 and is hidden, and the third fits at 185.
void Cell::updateHeaderLayout()
{
    if (option(CellOption::HideMenu).toBool() || !m_header)
        return;
    const int available = m_header->width();
    int used = menuButton->property("textWidth").toInt();
    for (QWidget *widget : std::as_const(headerWidgets)) {
        const QVariant visibled = widget->property("visibled");
        // The property says whether the widget is wanted at all. Its real visibility cannot tell,
        // because this loop also hides widgets for lack of room and must be able to show them
        // again.
        if (visibled.isValid() && !visibled.toBool())
            continue;
        const int claimed = used + headerClaim(widget);
        if (claimed > available) {
            widget->hide();
        } else {
            widget->show();
            used = claimed;
        }
    }
}

ViewerCell *Cell::snapshotShooter(QDateTime *)
{
    return nullptr;
}

// Only the direct parent counts, so a cell nested in another cell has no host.
CellHost *Cell::host() const
{
    return qobject_cast<CellHost *>(parentWidget());
}

CellSlots *Cell::cellSlots() const
{
    if (const CellHost *mosaic = host())
        return mosaic->cellSlots();
    // A cell embedded in another one (the camera pane of a metadata cell) sits in a one-slot
    // grid that is its parent's own layout.
    return parentWidget() ? dynamic_cast<CellSlots *>(parentWidget()->layout()) : nullptr;
}

// Gives -1 without a grid, so a result of 0 or more also guarantees that cellSlots() is not null.
// Callers rely on this and use the grid unchecked.
int Cell::position() const
{
    const CellSlots *grid = cellSlots();
    return grid ? grid->slotOf(this) : -1;
}

int Cell::mosaicSize() const
{
    const CellSlots *grid = cellSlots();
    return grid ? grid->slotCount() : 0;
}

void Cell::clearOmFocus()
{
    setOmFocus(false);
}

void Cell::setMovingGroupFocus(bool on)
{
    if (!m_focusable || on == m_movingGroupFocus)
        return;
    // The moving group focus needs the normal one beneath it. The reverse call from
    // setOmFocus(false) passes false and so never gets here, which keeps the two from calling each
    // other without end.
    if (on)
        setOmFocus(true);
    m_movingGroupFocus = on;
    movingGroupFocusChanged();
}

void Cell::setTitleOverlayShown(bool shown)
{
    m_titleOverlayShown = shown;
    refresh();
}

// Without a title label the text is dropped, so this has to follow setupUi. The leading space
// keeps the text off the edge, and title() returns it too. The claim is the measured text plus 20:
// a text 80 pixels wide claims 100.
void Cell::setTitle(const QString &text)
{
    if (!titleLabel)
        return;
    titleLabel->setText(QLatin1Char(' ') + text);
    setTextWidth(titleLabel, titleLabel->fontMetrics().horizontalAdvance(titleLabel->text()) + 20);
}

QString Cell::title() const
{
    return titleLabel ? titleLabel->text() : QString();
}

void Cell::setToolTip(const QString &text)
{
    if (titleLabel)
        titleLabel->setToolTip(text);
}

// Swaps content and spinner, building the widgets first if needed. With a connection the header
// shows only when the profile allows it for this kind of screen and nothing is loading. Without a
// connection it stays visible even while loading, so the cell menu remains in reach.
void Cell::setLoading(bool loading)
{
    setupUi();
    bool headerVisible = true;
    if (OmConnection *connection = m_context ? m_context->connection() : nullptr) {
        const bool enabled = isOnPassiveScreen()
            ? setting(ProfileSettings::PassiveCellHeadersEnabled, false).toBool()
            : setting(ProfileSettings::CellHeadersEnabled, true).toBool();
        headerVisible = enabled && !loading;
    }
    m_header->setVisible(headerVisible);
    m_content->setVisible(!loading);
    m_spinner->setVisible(loading);
    // With the header hidden its menu button is gone, so a right click on the cell must open the
    // menu instead.
    setContextMenuPolicy(headerVisible ? Qt::NoContextMenu : Qt::CustomContextMenu);
}

bool Cell::isOnPassiveScreen() const
{
    const OmConnection *connection = m_context ? m_context->connection() : nullptr;
    return connection && connection->mode() == 1;
}

// isVisible also needs all parents to be visible, so a cell in a hidden window reports false even
// while its spinner is switched on.
bool Cell::isLoading() const
{
    return m_spinner && m_spinner->isVisible();
}

bool Cell::isJoystickConnected() const
{
    const CellHost *mosaic = host();
    return mosaic && mosaic->isJoystickConnected();
}

void Cell::blinkHeader(bool on, const QColor &color)
{
    if (on && setting(ProfileSettings::CellsBlinking).toBool()) {
        // Repeated requests for the colour already blinking keep the running connection, so the
        // blinking is not disturbed.
        if (m_blinkAnimation && m_blinkAnimation->endValue().value<QColor>() == color)
            return;
        // The old connection is cut before the new one is made; otherwise two animations would
        // paint the same header in turn.
        disconnect(m_blinkConnection);
        m_blinkAnimation = BlinkAnimations::instance()->animation(color);
        m_blinkConnection = connect(m_blinkAnimation, &QVariantAnimation::valueChanged, this,
                                    [this](const QVariant &value) { applyHeaderColor(value.value<QColor>()); });
        return;
    }
    // Also reached when blinking is asked for but turned off in the profile: the header then goes
    // back to rest. The invalid colour is what applyHeaderColor takes as the request for it.
    disconnect(m_blinkConnection);
    m_blinkAnimation = nullptr;
    applyHeaderColor(QColor());
}

void Cell::applyHeaderColor(const QColor &color)
{
    if (!m_header)
        return;
    if (color.isValid()) {
        m_header->setAutoFillBackground(true);
        QPalette palette = m_header->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
        m_header->setPalette(palette);
        m_headerColoured = true;
        return;
    }
    // A header at rest stays untouched: every status line asks for the rest.
    if (!m_headerColoured)
        return;
    m_headerColoured = false;
    // The resting background; the focus rule of the cell's style sheet is set again over it.
    m_header->setPalette(QPalette());
    // Set directly and not through applyFocusStyle, which would skip it because the text is
    // usually unchanged; here the restyling itself is wanted.
    setStyleSheet(focusStyleSheet());
}

void Cell::setOption(int key, const QVariant &value)
{
    const auto it = m_options.constFind(key);
    // The types are compared as well, because variants of different numeric types can be equal: an
    // int 1 equals a true, yet must replace it. An unchanged value causes no save.
    if (it != m_options.constEnd() && it.value() == value && it.value().metaType() == value.metaType())
        return;
    m_options.insert(key, value);
    scheduleSave();
}

void Cell::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // isDragMove measures from this point, so a subclass that handles the press itself has to keep
    // it up to date.
    if (event->button() == Qt::LeftButton)
        dragStartPosition = event->position().toPoint();
}

void Cell::mouseMoveEvent(QMouseEvent *event)
{
    if (isDragMove(event)) {
        // The data is empty because a plain cell has no reference to offer. The target finds the
        // cell through the event's source, so such a drag can only end in a swap.
        startDrag(new QMimeData);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

// The distance is the sum of both directions and must exceed the system's limit: with a limit of
// 10, a move of 6 and 4 is still a click, while 6 and 5 starts a drag.
bool Cell::isDragMove(const QMouseEvent *event) const
{
    return (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - dragStartPosition).manhattanLength() > QApplication::startDragDistance();
}

void Cell::startDrag(QMimeData *data)
{
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data, so callers pass a new object and do not delete it.
    drag->setMimeData(data);
    drag->setDragCursor(QPixmap(QStringLiteral(":/images/cursor-closedhand.png")), Qt::MoveAction);
    // Nothing of the cell is touched afterwards: the drop may have replaced it.
    drag->exec(Qt::MoveAction);
}

void Cell::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Cell::dropEvent(QDropEvent *event)
{
    if (handleDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Cell::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Focus is taken on release and not on press, so the press that begins a drag does not move
    // it.
    if (!m_omFocus)
        setOmFocus(true);
}

void Cell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!hasLayout())
        return;
    // The overlay is in no layout, so it must follow the cell's size by hand.
    m_focusOverlay->resize(size());
    if (m_refreshOnResize)
        m_refreshTimer->start();
}

void Cell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit shown();
}

void Cell::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

// The result is stored in the property as well, since updateHeaderLayout reads that and would
// otherwise show the button again wherever there is room.
void Cell::updateEnlargeVisibility()
{
    const bool visible = inGroupWidget() && mosaicSize() > 1;
    enlargeButton->setVisible(visible);
    enlargeButton->setProperty("visibled", visible);
}

// Only the switch to off is acted on; after a switch to on, the header blinks again at the next
// blinkHeader call.
void Cell::onCellsBlinkingChanged()
{
    if (!setting(ProfileSettings::CellsBlinking).toBool())
        blinkHeader(false, QColor());
}

void Cell::setTextWidth(QWidget *widget, int width)
{
    widget->setProperty("textWidth", width);
}

int Cell::headerClaim(const QWidget *widget)
{
    // A few texts need more than their fixed claims (the recording state "NOREC" even at the base
    // interface font size, every text at a larger one): a header that counted only the claims
    // would squeeze the title below its text.
    // A widget that shows a text claims what it needs when that is more (a glyph button no more
    // than the width the look fixes for it); one without a text keeps its claim.
    const int claim = widget->property("textWidth").toInt();
    const auto *label = qobject_cast<const QLabel *>(widget);
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    const bool showsText = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty());
    if (!showsText)
        return claim;
    // The text's need is capped at the widget's maximum width, and the fixed claim is the lower
    // bound. A label with a claim of 60 that needs 75 gets 75; a glyph button with a claim of 25
    // that would like 40 but may be no wider than 25 stays at 25.
    return std::max(claim, std::min(widget->sizeHint().width(), widget->maximumWidth()));
}
