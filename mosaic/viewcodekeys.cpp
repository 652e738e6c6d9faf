/*
 * Routes the host's shortcuts either into a command being typed or to the mosaic and its focused
 * cell. Most keys reach handleKey() directly; Escape, slash and asterisk pass through handlers of
 * their own, which deal with the title overlay first or decide what else the key means.
 * m_commandMode chooses between the two paths: enterCommand() sets it, cancel() clears it together
 * with the typed text and the banners. A closing slash passes the text to runCommand(), which
 * looks up the codes over all connections of the master.
 */
#include "mosaic/viewcodekeys.h"

#include "cells/cameracell.h"
#include "cells/cell.h"
#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroup.h"
#include "model/omgroups.h"
#include "model/omscreen.h"
#include "model/omscreenref.h"
#include "model/omscreens.h"
#include "mosaic/groupwidget.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>

namespace {

QLabel *bannerLabel(int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Hidden explicitly, as a child widget otherwise appears along with its parent.
    label->hide();
    label->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own by default; without this the cells would show
    // through the text.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

bool isKey(const QKeySequence &key, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Modifiers must match exactly, so Shift+P is not taken for P.
    return key.count() == 1 && key[0].key() == code && key[0].keyboardModifiers() == modifiers;
}

// The digit of a plain digit key, or -1.
int plainDigit(const QKeySequence &key)
{
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier)
        return -1;
    const int code = key[0].key();
    return code >= Qt::Key_0 && code <= Qt::Key_9 ? code - Qt::Key_0 : -1;
}

} // namespace

// The host owns this object, the labels and the shortcuts. The group is only pointed to and is
// used without a null check, so it must be valid whenever a key arrives.
ViewCodeKeys::ViewCodeKeys(QWidget *host, GroupWidget *group, Host calls)
    : QObject(host), m_host(host), m_group(group), m_calls(std::move(calls))
{
    m_commandLabel = bannerLabel(27, QFont::Bold, host);
    m_helpLabel = bannerLabel(14, QFont::Normal, host);
    m_helpLabel->setText(m_calls.helpText);
    bindKeys();
}

// Escape, slash and asterisk are absent because bindKeys() gives them separate handlers. An extra
// key must not repeat a key of this list: Qt treats two active shortcuts with the same keys as
// ambiguous and does not emit activated() for them.
QStringList ViewCodeKeys::routedKeys(const QStringList &extraKeys)
{
    QStringList keys;
    for (int digit = 0; digit <= 9; ++digit)
        keys << QString::number(digit);
    keys << QStringLiteral("I") << QStringLiteral("Shift+I") << QStringLiteral("-") << QStringLiteral("P")
         << QStringLiteral("Shift+P") << QStringLiteral("+") << QStringLiteral("R") << QStringLiteral("Shift+R")
         << QStringLiteral("Space") << QStringLiteral("L") << QStringLiteral("Shift+L") << QStringLiteral("C")
         << QStringLiteral("Shift+-") << QStringLiteral("Shift++") << QStringLiteral("Ctrl+-")
         << QStringLiteral("Ctrl++") << QStringLiteral("Ctrl+Left") << QStringLiteral("Ctrl+Right")
         << QStringLiteral("Ctrl+Up") << QStringLiteral("Ctrl+Down") << QStringLiteral("A") << QStringLiteral("E")
         << QStringLiteral("M") << QStringLiteral("Shift+M") << QStringLiteral("Ctrl+Space") << QStringLiteral("O")
         << QStringLiteral("Shift+O") << extraKeys;
    for (int digit = 0; digit <= 9; ++digit)
        keys << QStringLiteral("Ctrl+%1").arg(digit);
    for (int digit = 0; digit <= 9; ++digit)
        keys << QStringLiteral("Alt+%1").arg(digit);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Alt+C is left out of the bound letters.
        if (letter != 'C')
            keys << QStringLiteral("Alt+%1").arg(QLatin1Char(letter));
    }
    return keys;
}

void ViewCodeKeys::bindKeys()
{
    for (const QString &text : routedKeys(m_calls.extraKeys)) {
        // Portable text reads "Ctrl" and "Space" the same way in every language of the user
        // interface.
        const QKeySequence key(text, QKeySequence::PortableText);
        connect(new QShortcut(key, m_host), &QShortcut::activated, this, [this, key] { handleKey(key); });
    }
    auto own = [this](Qt::Key key, void (ViewCodeKeys::*handler)()) {
        connect(new QShortcut(QKeySequence(key), m_host), &QShortcut::activated, this, handler);
    };
    own(Qt::Key_Escape, &ViewCodeKeys::onEscape);
    own(Qt::Key_Slash, &ViewCodeKeys::onSlash);
    own(Qt::Key_Asterisk, &ViewCodeKeys::onAsterisk);
}

void ViewCodeKeys::handleKey(const QKeySequence &key)
{
    // While a command is typed, every key ends here, even one that adds nothing, so no cell reacts
    // to the typing. For "/12-3/" the first slash enters the mode, the four keys between fill
    // m_command and the last slash runs it.
    if (m_commandMode) {
        if (isKey(key, Qt::Key_Slash)) {
            // A copy, so the text survives if a call-back run by the command calls cancel().
            const QString text = m_command.text();
            runCommand(text);
            cancel();
            return;
        }
        // The Escape shortcut goes to onEscape() instead; this branch serves direct callers of
        // handleKey().
        if (isKey(key, Qt::Key_Escape)) {
            cancel();
            return;
        }
        const int digit = plainDigit(key);
        if (digit >= 0)
            m_command.append(QChar(u'0' + digit));
        else if (isKey(key, Qt::Key_Minus))
            m_command.append(QLatin1Char('-'));
        else if (isKey(key, Qt::Key_Plus) || isKey(key, Qt::Key_Plus, Qt::ShiftModifier))
            // Many layouts type "+" with Shift.
            m_command.append(QLatin1Char('+'));
        // append() may have refused the key; the label then simply shows the same text again.
        m_commandLabel->setText(m_command.label());
        return;
    }
    if (isKey(key, Qt::Key_Slash)) {
        enterCommand();
        return;
    }
    // These three act on the whole mosaic and come before the focus check, so they work without a
    // focused cell.
    if (isKey(key, Qt::Key_P, Qt::ShiftModifier)) {
        m_group->switchToRecordings();
        return;
    }
    if (isKey(key, Qt::Key_L, Qt::ShiftModifier)) {
        m_group->switchToRealTime();
        return;
    }
    if (isKey(key, Qt::Key_O, Qt::ShiftModifier)) {
        m_group->toggleCameraObjects();
        return;
    }
    Cell *cell = m_group->focusedCell();
    if (!cell)
        return;
    const int digit = plainDigit(key);
    // 5 switches the focus-moving state of the cell on and off. Only while it is on do 8, 2, 4 and
    // 6 move the focus; otherwise they go on to the cell like any other key.
    if (digit == 5) {
        cell->setMovingGroupFocus(!cell->hasMovingGroupFocus());
        return;
    }
    if (cell->hasMovingGroupFocus() && (digit == 8 || digit == 2 || digit == 4 || digit == 6)) {
        // 4 gives (-1, 0), 6 gives (1, 0), 8 gives (0, -1) and 2 gives (0, 1).
        const int dx = digit == 4 ? -1 : digit == 6 ? 1 : 0;
        const int dy = digit == 8 ? -1 : digit == 2 ? 1 : 0;
        m_group->moveFocus(dx, dy);
        return;
    }
    cell->handleShortcut(key);
}

// Relies on m_command being empty, which holds at the start and after each cancel(). The banners
// appear wherever placeBanners() last put them.
void ViewCodeKeys::enterCommand()
{
    m_commandLabel->setText(QStringLiteral("/"));
    m_commandLabel->show();
    m_helpLabel->show();
    // Raised above sibling widgets, which could otherwise cover the banners.
    m_commandLabel->raise();
    m_helpLabel->raise();
    m_commandMode = true;
}

void ViewCodeKeys::cancel()
{
    m_command.clear();
    m_commandLabel->clear();
    m_commandLabel->hide();
    m_helpLabel->hide();
    m_commandMode = false;
}

void ViewCodeKeys::placeBanners()
{
    const int h = m_commandLabel->sizeHint().height();
    // A host 600 high and a banner 40 high give 299 - 19 = 280. The help then starts at 319,
    // sharing one pixel row with the command so that no gap shows.
    const int top = (m_host->height() - 1) / 2 - (h - 1) / 2;
    m_commandLabel->setGeometry(0, top, m_host->width(), h);
    m_helpLabel->setGeometry(0, top + h - 1, m_host->width(), h);
}

// Resolves the optional screen code first, then lets every camera and group with the object code
// act, connection by connection and cameras before groups. The screens come from the master alone,
// the cameras and groups from each of its connections.
void ViewCodeKeys::runCommand(const QString &text)
{
    OmConnection *master = m_calls.connection ? m_calls.connection() : nullptr;
    if (!master)
        return;
    const ViewCodeCommand::Target target = ViewCodeCommand::parse(text);
    OmScreens *screens = master->screens();
    OmScreen screen;
    if (target.screen > 0 && screens) {
        // The collection is walked in ascending id order: the last match wins.
        for (const OmScreen &candidate : screens->values()) {
            if (candidate.displayCode() == target.screen)
                screen = candidate;
        }
    }
    // 0 stands for a missing or unreadable number, so an empty command ends here and never matches
    // an object whose display code is 0.
    if (target.object <= 0)
        return;
    const bool toScreen = !screen.isNull();
    const OmScreenRef screenRef(master->rootId(), master->nodeId(), screen.id());
    // Every match acts in turn, so the last one decides what shows.
    for (OmConnection *server : master->connections()) {
        if (OmCameras *cameras = server->cameras()) {
            for (const OmCamera &camera : cameras->values()) {
                if (camera.displayCode() != target.object)
                    continue;
                // Fetched anew for each match, since an earlier match may have changed what has
                // the focus.
                auto *focused = qobject_cast<CameraCell *>(m_group->focusedCell());
                // A screen target takes precedence. Without one the camera goes into the focused
                // camera cell, unless "+" was typed, the mosaic is hidden or the cell is of
                // another kind; then the host shows it.
                if (toScreen)
                    screens->setCamera(screenRef, camera.ref());
                else if (focused && m_group->isVisible() && !target.plus)
                    focused->setCamera(camera.ref());
                else if (m_calls.showCamera)
                    m_calls.showCamera(server, camera);
            }
        }
        if (OmGroups *groups = server->groups()) {
            for (const OmGroup &group : groups->values()) {
                if (group.displayCode() != target.object)
                    continue;
                // A group never goes into a cell: it is sent to the screen or to the host, with or
                // without "+".
                if (toScreen)
                    screens->setGroup(screenRef, OmGroupRef(server->rootId(), server->nodeId(), group.id()));
                else if (m_calls.showGroup)
                    m_calls.showGroup(server, group);
            }
        }
    }
}

// One press undoes one thing: the typed command, else the title overlay of the focused cell, else
// whatever the host does in escapeRest.
void ViewCodeKeys::onEscape()
{
    if (m_commandMode) {
        cancel();
        return;
    }
    Cell *cell = m_group->focusedCell();
    if (cell && cell->isTitleOverlayShown())
        cell->setTitleOverlayShown(false);
    else if (m_calls.escapeRest)
        m_calls.escapeRest();
}

void ViewCodeKeys::onSlash()
{
    // Closed in either mode, before the slash begins or ends a command.
    if (Cell *cell = m_group->focusedCell(); cell && cell->isTitleOverlayShown())
        cell->setTitleOverlayShown(false);
    handleKey(QKeySequence(Qt::Key_Slash));
}

void ViewCodeKeys::onAsterisk()
{
    // Taken before the command runs, so the toggle applies to the cell that had the focus at the
    // key press. QPointer becomes null if the command destroys that cell.
    const QPointer<Cell> cell = m_group->focusedCell();
    // An asterisk also finishes a command: "/12*" runs 12 just as "/12/" does.
    if (m_commandMode)
        handleKey(QKeySequence(Qt::Key_Slash));
    // A command that replaced the content leaves nothing to toggle.
    if (cell)
        cell->setTitleOverlayShown(!cell->isTitleOverlayShown());
}
