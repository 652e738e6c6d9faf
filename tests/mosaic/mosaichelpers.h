#pragma once

// The helpers that several suites of the mosaic test share.

#include "cells/cell.h"
#include "localserver/fakehttpserver.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidget.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QList>
#include <QPair>
#include <QToolButton>

// The glyph button of the code among the widget's icon buttons, or null.
inline QToolButton *glyph(QWidget *widget, ushort code)
{
    for (QToolButton *button : widget->findChildren<QToolButton *>(QStringLiteral("icon"))) {
        if (button->text() == QString(QChar(code)))
            return button;
    }
    return nullptr;
}

// The kind of the cell in each slot of the group, -1 for an empty slot.
inline QList<int> kindsOf(const GroupWidget &group)
{
    QList<int> kinds;
    for (int slot = 0; slot < group.groupLayout()->count(); ++slot)
        kinds << (group.cellAt(slot) ? group.cellAt(slot)->type() : -1);
    return kinds;
}

// (kind, bytes) items one after the other, as a dropped list carries them.
inline QByteArray listPayload(const QList<QPair<qint32, QByteArray>> &items)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const auto &item : items)
        stream << item.first << item.second;
    return bytes;
}

inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The writes a test server received at a path (the list fetch left out).
inline QList<FakeRequest> writes(const FakeHttpServer &server, const QString &path)
{
    QList<FakeRequest> sent;
    for (const FakeRequest &request : server.requests(path)) {
        if (request.method != "GET")
            sent << request;
    }
    return sent;
}
