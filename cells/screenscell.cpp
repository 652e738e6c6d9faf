/*
 * Puts a board of display screens into a cell and ties it to the cell's setup, background and
 * saved state. The board exists only once setupUi has made it, so the other methods check for it
 * or run the setup first. Old binary states go through a static decoder that yields the same kind
 * of array the board saves.
 */
#include "cells/screenscell.h"

#include "cells/screensview.h"
#include "cells/screensviewitem.h"

#include <QDataStream>
#include <QJsonObject>
#include <QVBoxLayout>

namespace {

constexpr quint32 FirstVersion = 0x20000;

} // namespace

ScreensCell::ScreensCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
}

bool ScreensCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    setTitle(tr("Screens"));
    m_view = new ScreensView(context(), this);
    contentLayout()->addWidget(m_view);
    return true;
}

void ScreensCell::setScreen(const OmScreenRef &ref, const QPoint &at)
{
    if (!m_view)
        setupUi();
    if (m_view)
        m_view->addScreen(ref, at);
}

void ScreensCell::updateBackground()
{
    if (m_view)
        m_view->setStyleSheet(QStringLiteral("background-color:%1;").arg(backgroundColor().name()));
}

QJsonValue ScreensCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("screensView"), m_view ? m_view->saveState() : QJsonArray());
    return state;
}

void ScreensCell::restoreState(const QJsonValue &state)
{
    setupUi();
    Cell::restoreState(state);
    m_view->restoreState(state.toObject().value(QStringLiteral("screensView")));
}

QJsonArray ScreensCell::viewStateFromLegacy(const QByteArray &bytes)
{
    QJsonArray items;
    QDataStream in(bytes);
    quint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version < FirstVersion)
        return items;
    in.setVersion(QDataStream::Qt_5_0);
    qint32 count = 0;
    in >> count;
    // The count comes from a file: a negative one reads as none, and each item takes at least
    // its own length field, so no more items than the bytes left can hold are read.
    if (in.status() != QDataStream::Ok || count < 0)
        return items;
    // The limit counts the whole array, header included, so it is only a rough cap: 40 bytes allow
    // 10 rounds although 32 bytes follow the version and the count.
    count = qMin<qint64>(count, bytes.size() / 4);
    for (qint32 i = 0; i < count; ++i) {
        QByteArray item;
        in >> item;
        // A truncated item ends the reading; the items decoded before it are kept.
        if (in.status() != QDataStream::Ok)
            break;
        items.append(ScreensViewItem::stateFromLegacy(item));
    }
    return items;
}
