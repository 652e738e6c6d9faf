/*
 * Edits one mosaic position in one of two modes, chosen by the level count passed to
 * updateActions. With no levels its menu only emits merge and divide, and the receiver changes the
 * grid. With levels, setItem, an accepted camera drop and the empty action replace m_item and go
 * through updateItem, which resolves the camera, rebuilds the stream entries, fetches the picture
 * and emits itemChanged. The picture arrives later, through a network reply matched against the
 * latest request. Menus and labels exist only after setupUi, so the methods that need them call it
 * first.
 */
#include "cells/editgroupcell.h"

#include "cells/cellhost.h"
#include "cells/gridedit.h"
#include "cells/mosaicmessagebox.h"
#include "cells/ommenu.h"
#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/layout.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QNetworkReply>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Steps in screen coordinates, where y grows downwards. The same values travel through the action
// data to GridEdit and out in the merge and divide signals.
const QPoint Up(0, -1);
const QPoint Down(0, 1);
const QPoint Left(-1, 0);
const QPoint Right(1, 0);

} // namespace

EditGroupCell::EditGroupCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
    // Both the scaled picture and the name label depend on the content size, and refresh()
    // recomputes them.
    setRefreshOnResize(true);
}

// A cell without a host counts as outside the editor, and takeDrop then refuses the drop.
bool EditGroupCell::inEditGroupWidget() const
{
    const CellHost *editor = host();
    return editor && editor->isEditor();
}

bool EditGroupCell::setupUi()
{
    // Other methods call setupUi freely and ignore its result, so this early return must keep a
    // repeated call from creating a second pair of labels.
    if (!Cell::setupUi())
        return false;
    // The name label stays out of the layout on purpose: placeNameLabel stretches it over the
    // whole content so that it lies on top of the picture.
    m_nameLabel = new QLabel(contentWidget());
    m_nameLabel->setStyleSheet(QStringLiteral("color:white; font-weight: bold; font-size: 26px;"));
    m_nameLabel->setWordWrap(true);
    m_nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_thumbnailLabel = new QLabel(contentWidget());
    m_thumbnailLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    contentLayout()->addWidget(m_thumbnailLabel);
    blinkHeader(false, QColor());
    return true;
}

// Builds the entries for both modes at once; updateActions and updateItem later show or hide them.
// Those methods use the menu pointers without a null check right after setupUi(), so the pointers
// must be set by then.
QMenu *EditGroupCell::createMenu()
{
    QMenu *menu = Cell::createMenu();

    m_settingsMenu = new OmMenu(tr("Settings"), this);
    m_keepRatioAction = m_settingsMenu->addAction(tr("Keep ratio"));
    m_keepRatioAction->setCheckable(true);
    // triggered comes from a user's choice and not from setChecked, so updateItem and
    // setItemOption can set the check marks without running these handlers.
    connect(m_keepRatioAction, &QAction::triggered, this, [this](bool checked) {
        m_item.setOption(CellOption::KeepRatio, checked);
        refresh();
        emit itemChanged();
    });
    m_displayMenuAction = m_settingsMenu->addAction(tr("Display menu"));
    m_displayMenuAction->setCheckable(true);
    connect(m_displayMenuAction, &QAction::triggered, this, [this](bool checked) {
        // The option is stored the other way round from the entry: a checked "Display menu" means
        // HideMenu is false.
        m_item.setOption(CellOption::HideMenu, !checked);
        emit itemChanged();
    });
    m_modesMenu = new OmMenu(tr("Modes"), this);
    m_modesGroup = new QActionGroup(this);
    m_modesGroup->setExclusive(true);
    const std::pair<QString, CellType> modes[] = {
        {tr("Video"), CellType::Live}, {tr("Alarm"), CellType::Alarm}, {tr("Replay alarm"), CellType::Replay}};
    for (const auto &[text, mode] : modes) {
        QAction *action = m_modesMenu->addAction(text);
        action->setCheckable(true);
        action->setData(int(mode));
        m_modesGroup->addAction(action);
    }
    // An exclusive group starts with nothing checked. This mark holds until updateItem or
    // setItemOption finds the item's own mode.
    m_modesGroup->actions().last()->setChecked(true);
    connect(m_modesGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        m_item.setOption(CellOption::Type, action->data().toInt());
        emit itemChanged();
    });
    m_settingsMenu->addMenu(m_modesMenu);
    menu->addMenu(m_settingsMenu);

    m_streamMenu = new OmMenu(tr("Stream"), this);
    menu->addMenu(m_streamMenu);
    m_mergeMenu = directionMenu(tr("Merge"), true);
    menu->addMenu(m_mergeMenu);
    m_divideMenu = directionMenu(tr("Divide"), false);
    menu->addMenu(m_divideMenu);

    m_emptyAction = menu->addAction(tr("empty cell"));
    connect(m_emptyAction, &QAction::triggered, this, [this] {
        // Only the position survives; the camera and the other options go with the old item.
        LevelItem empty;
        empty.setPos(m_item.pos());
        m_item = empty;
        updateItem();
    });
    menu->addSeparator();
    return menu;
}

// Makes one entry per direction. The step is kept twice: in the action data, where updateActions
// reads it to enable the entry, and in the handler, which emits it.
QMenu *EditGroupCell::directionMenu(const QString &title, bool merging)
{
    auto *menu = new OmMenu(title, this);
    const std::pair<QString, QPoint> directions[] = {{tr("Up"), Up}, {tr("Down"), Down}, {tr("Left"), Left},
                                                     {tr("Right"), Right}};
    for (const auto &[text, delta] : directions) {
        QAction *action = menu->addAction(text);
        action->setData(delta);
        // The init-capture makes a copy of the step, since C++17 does not let a lambda capture a
        // structured binding by name.
        connect(action, &QAction::triggered, this, [this, merging, delta = delta] {
            if (merging)
                emit merge(delta);
            else
                emit divide(delta);
        });
    }
    return menu;
}

// Switches between the item entries and the grid entries. The level count is stored because
// takeDrop refuses drops below one level and updateItem uses it for the menu button. The layout
// and slot matter only when the count is zero.
void EditGroupCell::updateActions(int levelCount, const Layout &layout, int slot)
{
    setupUi();
    m_levelCount = levelCount;
    if (levelCount != 0) {
        m_divideMenu->menuAction()->setVisible(false);
        m_mergeMenu->menuAction()->setVisible(false);
        m_settingsMenu->menuAction()->setVisible(true);
        m_streamMenu->menuAction()->setVisible(true);
        return;
    }
    bool anyMerge = false;
    for (QAction *action : m_mergeMenu->actions()) {
        // This is the same test GridEdit::merge applies, so an enabled entry matches what that
        // method accepts for this layout.
        const bool possible = GridEdit::canMerge(layout, slot, action->data().toPoint());
        action->setEnabled(possible);
        anyMerge = anyMerge || possible;
    }
    m_mergeMenu->menuAction()->setEnabled(anyMerge);

    int x = 0, y = 0, w = 0, h = 0;
    layout.geometry(slot, &x, &y, &w, &h);
    // A grid holds at most GridEdit::MaxSlots slots: a full one cannot be divided further.
    const bool room = layout.count() < GridEdit::MaxSlots;
    for (QAction *action : m_divideMenu->actions()) {
        const QPoint delta = action->data().toPoint();
        // A slot can only be cut across a side longer than one square: one that is 2 wide and 1
        // high offers Left and Right but not Up and Down.
        action->setEnabled(room && (delta.x() != 0 ? w > 1 : h > 1));
    }
    m_divideMenu->menuAction()->setEnabled(room && (w > 1 || h > 1));

    m_divideMenu->menuAction()->setVisible(true);
    m_mergeMenu->menuAction()->setVisible(true);
    m_settingsMenu->menuAction()->setVisible(false);
    m_streamMenu->menuAction()->setVisible(false);
    m_emptyAction->setVisible(false);
}

void EditGroupCell::setItem(const LevelItem &item)
{
    m_item = item;
    updateItem();
}

// Resolves the Content reference anew at each call instead of keeping a camera. Without a context,
// a connection or its cameras the result is a default-constructed camera, which the callers test
// with isValid().
OmCamera EditGroupCell::camera() const
{
    const OmConnection *connection = context() ? context()->connection() : nullptr;
    const OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (!cameras)
        return OmCamera();
    return cameras->get(LevelItem::cameraRefOption(m_item, CellOption::Content));
}

// Brings labels, menus and picture in line with m_item and ends with itemChanged. Since setItem
// comes through here too, a receiver that answers the signal by setting the item again on this
// cell would loop.
void EditGroupCell::updateItem()
{
    setupUi();
    const OmCamera shown = camera();
    m_nameLabel->setText(shown.isValid() ? shown.name() : QString());
    placeNameLabel();

    // This may write a default stream into m_item, so it has to run before itemChanged tells
    // receivers to read the item.
    updateStreamMenu();

    if (shown.isValid()) {
        m_emptyAction->setVisible(true);
        m_settingsMenu->menuAction()->setVisible(true);
        m_streamMenu->menuAction()->setVisible(true);
        menuButton->setEnabled(true);
        if (shown.refUrl().isEmpty())
            clearThumbnail();
        else
            requestThumbnail(shown);
    } else {
        m_emptyAction->setVisible(false);
        m_settingsMenu->menuAction()->setVisible(false);
        m_streamMenu->menuAction()->setVisible(false);
        // Without a camera the button is useful only while there are no levels, when its menu
        // holds the merge and divide entries.
        menuButton->setEnabled(m_levelCount <= 0);
        clearThumbnail();
    }

    m_keepRatioAction->setChecked(m_item.option(CellOption::KeepRatio).toBool());
    m_displayMenuAction->setChecked(!m_item.option(CellOption::HideMenu).toBool());
    checkByData(m_modesGroup->actions(), m_item.option(CellOption::Type).toInt());
    emit itemChanged();
}

// Checks the first action whose data equals the value. When none matches, the existing check mark
// stays where it was.
void EditGroupCell::checkByData(const QList<QAction *> &actions, int value)
{
    for (QAction *action : actions) {
        if (action->data().toInt() == value) {
            action->setChecked(true);
            return;
        }
    }
}

// Rebuilds the entries from the streams the camera has and settles which one is checked. It can
// change the Stream option but emits nothing, so a direct caller has to announce that change
// itself.
void EditGroupCell::updateStreamMenu()
{
    setupUi();
    m_streamMenu->clear();
    // The actions belong to the group, so clearing the menu only takes them out and deleting the
    // group deletes them. Deletion is deferred because a receiver of itemChanged can lead back
    // here while the old group is still delivering its triggered signal.
    if (m_streamGroup)
        m_streamGroup->deleteLater();
    m_streamGroup = nullptr;
    const OmCamera shown = camera();
    if (!shown.isValid()) {
        m_streamMenu->menuAction()->setVisible(false);
        return;
    }
    m_streamGroup = new QActionGroup(this);
    m_streamGroup->setExclusive(true);
    const std::pair<QString, int> streams[] = {{tr("HD"), 0}, {tr("SD"), 1}, {tr("LD"), 2}};
    for (const auto &[text, stream] : streams) {
        if (!shown.hasStream(stream))
            continue;
        QAction *action = m_streamGroup->addAction(text);
        action->setCheckable(true);
        action->setData(stream);
    }
    connect(m_streamGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        m_item.setOption(CellOption::Stream, action->data().toInt());
        emit itemChanged();
    });
    const QList<QAction *> actions = m_streamGroup->actions();
    auto withData = [&actions](int stream) -> QAction * {
        for (QAction *action : actions) {
            if (action->data().toInt() == stream)
                return action;
        }
        return nullptr;
    };
    if (m_item.hasOption(CellOption::Stream)) {
        // A stream the camera lacks stays as it is, with no entry checked.
        if (QAction *chosen = withData(m_item.option(CellOption::Stream).toInt())) {
            chosen->setChecked(true);
            m_item.setOption(CellOption::Stream, chosen->data().toInt());
        }
    } else {
        // The default order is SD, then LD, then HD. A camera with streams 0 and 2 has no 1, so it
        // gets 2; one with none of the three leaves the option unset.
        QAction *chosen = withData(1);
        if (!chosen)
            chosen = withData(2);
        if (!chosen)
            chosen = withData(0);
        if (chosen) {
            chosen->setChecked(true);
            m_item.setOption(CellOption::Stream, chosen->data().toInt());
        }
    }
    m_streamMenu->addActions(actions);
    m_streamMenu->menuAction()->setVisible(true);
}

void EditGroupCell::setItemOption(int key, const QVariant &value)
{
    setupUi();
    // Positions without a camera ignore the option, and an equal value needs no work.
    if (!camera().isValid() || m_item.option(key) == value)
        return;
    m_item.setOption(key, value);
    switch (key) {
    case CellOption::KeepRatio:
        m_keepRatioAction->setChecked(value.toBool());
        // The kept picture is scaled again under the new mode; no new request is needed.
        showThumbnail();
        break;
    case CellOption::Stream:
        if (m_streamGroup)
            checkByData(m_streamGroup->actions(), value.toInt());
        break;
    case CellOption::Type:
        checkByData(m_modesGroup->actions(), value.toInt());
        break;
    case CellOption::HideMenu:
        m_displayMenuAction->setChecked(!value.toBool());
        break;
    default:
        break;
    }
}

void EditGroupCell::refresh()
{
    Cell::refresh();
    showThumbnail();
    placeNameLabel();
}

void EditGroupCell::updatePositionFromLayout()
{
    // A negative position leaves the item's old one in place, but itemChanged is emitted either
    // way.
    if (const int slot = position(); slot >= 0)
        m_item.setPos(slot);
    emit itemChanged();
}

// Starts loading the reference picture. The previous picture stays visible until the answer comes,
// and an earlier request is not aborted: its reply no longer matches m_thumbnailReply and is
// ignored when it finishes.
void EditGroupCell::requestThumbnail(const OmCamera &shown)
{
    OmConnection *connection = shown.connection();
    QNetworkReply *reply = connection ? connection->get(QUrl(shown.refUrl())) : nullptr;
    m_thumbnailReply = reply;
    if (!reply) {
        clearThumbnail();
        return;
    }
    // The reply goes when it ends, also when this cell went first.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onThumbnailFinished(reply); });
}

void EditGroupCell::onThumbnailFinished(QNetworkReply *reply)
{
    // An older request, for a camera the position no longer shows.
    if (reply != m_thumbnailReply)
        return;
    // The reply can still be read below, although deleteLater was connected first, because the
    // deletion waits for the event loop.
    m_thumbnailReply = nullptr;
    QPixmap picture;
    // With another status, or data that is no image, the pixmap stays null and showThumbnail
    // clears the label.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        picture.loadFromData(reply->readAll());
    m_thumbnail = picture;
    showThumbnail();
}

void EditGroupCell::clearThumbnail()
{
    // Forgetting the reply also makes a late answer fail the comparison in onThumbnailFinished, so
    // it cannot bring a cleared picture back.
    m_thumbnailReply = nullptr;
    m_thumbnail = QPixmap();
    if (m_thumbnailLabel)
        m_thumbnailLabel->clear();
}

void EditGroupCell::showThumbnail()
{
    if (!m_thumbnailLabel)
        return;
    if (m_thumbnail.isNull()) {
        m_thumbnailLabel->clear();
        return;
    }
    const Qt::AspectRatioMode mode =
        m_item.option(CellOption::KeepRatio).toBool() ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio;
    // Scaling starts from the stored original each time, so repeated resizing does not add up
    // losses. A 1600 x 900 picture in a 400 x 400 cell becomes 400 x 225 with the ratio kept, and
    // 400 x 400 without.
    m_thumbnailLabel->setPixmap(m_thumbnail.scaled(contentWidget()->size(), mode, Qt::FastTransformation));
}

void EditGroupCell::placeNameLabel()
{
    if (!m_nameLabel)
        return;
    // No layout manages this label, so its geometry has to be set again whenever the content size
    // changes.
    m_nameLabel->setGeometry(contentWidget()->rect());
    m_nameLabel->raise();
}

void EditGroupCell::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag may enter; takeDrop decides at the drop, where it can also explain a refusal.
    event->accept();
}

void EditGroupCell::dropEvent(QDropEvent *event)
{
    if (takeDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        QWidget::dropEvent(event);
}

void EditGroupCell::warnAfterDrop(const QString &title, const QString &text)
{
    // Not inside the drop: the box's event loop could let the editor replace this cell while the
    // drop is still being delivered to it. The box comes once the drop is over, over the window.
    const QPointer<QWidget> window(this->window());
    // The timer is tied to qApp and not to this cell, so the warning still comes if the cell is
    // gone by then. A window deleted meanwhile is passed as null.
    QTimer::singleShot(0, qApp, [window, title, text] { MosaicMessageBox::warning(window, title, text); });
}

// Tries a swap with the source first and a camera reference second. Each refusal returns before
// m_item is touched.
bool EditGroupCell::takeDrop(const QMimeData *data, QObject *source)
{
    if (m_levelCount < 1) {
        warnAfterDrop(tr("No Levels"), tr("Before adding objects to your Mosaic, you must create Levels via the "
                                          "Mosaic Menu (icon located at the top right)."));
        return false;
    }
    if (!inEditGroupWidget())
        return false;
    // The guarded pointer turns null if the source is deleted during the swap, so it can be tested
    // afterwards.
    const QPointer<QObject> from(source);
    if (swapWith(source)) {
        // After a swap both items have to take over the positions their cells now have.
        updatePositionFromLayout();
        if (auto *other = qobject_cast<EditGroupCell *>(from.data()))
            other->updatePositionFromLayout();
        return true;
    }
    if (!data || !data->hasFormat(QLatin1String(OmCameraRef::mimeType)))
        return false;
    const OmCameraRef ref = OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType)));
    // References from another server's tree are refused, as this cell resolves cameras through its
    // own context.
    if (!context() || ref.rootId() != context()->server().id())
        return false;
    if (m_pushMode) {
        const OmConnection *own = context()->connection();
        if (!own || ref.nodeId() != own->nodeId()) {
            warnAfterDrop(tr("Push Mode"), tr("You can add only cameras of master server"));
            return false;
        }
    }
    // Starting from a fresh item drops the former camera's options. Stream is left unset so that
    // updateItem chooses one this camera has.
    LevelItem dropped;
    dropped.setPos(m_item.pos());
    dropped.setOption(CellOption::Content, QVariant::fromValue(ref));
    dropped.setOption(CellOption::Type, int(CellType::Live));
    dropped.setOption(CellOption::KeepRatio, true);
    dropped.setOption(CellOption::HideMenu, false);
    m_item = dropped;
    updateItem();
    return true;
}
