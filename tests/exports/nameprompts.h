#pragma once

#include "exports/downloadmanager.h"

#include <QPair>
#include <QStringList>

// Answers the managers' name prompts from a list and keeps what they asked; a null answer is
// a cancelled prompt. Without answers left, the prompt is accepted as proposed.
struct NamePrompts
{
    NamePrompts()
    {
        DownloadManager::setNamePrompt([this](const QString &, const QString &label,
                                              const QString &text, bool *ok) {
            asked.append({label, text});
            const QString answer = answers.isEmpty() ? text : answers.takeFirst();
            *ok = !answer.isNull();
            return answer;
        });
    }
    ~NamePrompts() { DownloadManager::setNamePrompt(DownloadManager::NamePrompt()); }

    QStringList answers;
    QList<QPair<QString, QString>> asked;
};
