#pragma once

#include "cells/mosaicmessagebox.h"

#include <QList>
#include <QString>

// Records the mosaics' message boxes for the life of the object instead of showing them.
class MessageRecorder
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    MessageRecorder()
    {
        MosaicMessageBox::setHandler([this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            boxes.append({icon, title, text});
        });
    }
    ~MessageRecorder() { MosaicMessageBox::setHandler({}); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    QList<Box> boxes;
};
