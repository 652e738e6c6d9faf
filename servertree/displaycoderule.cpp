/*
 * Compiles one expression in two forms, anchored for matchesWhole() and free for key(), and parses
 * the group list once, so that sorting many names only runs matches.
 */
#include "servertree/displaycoderule.h"

#include <QStringList>

DisplayCodeRule::DisplayCodeRule(const OmRegExp &rule)
    : m_rule(rule), m_search(rule.value),
      m_whole(QRegularExpression::anchoredPattern(rule.value))
{
    m_compiled = m_search.isValid() && m_whole.isValid();
    // Each part of the list is a group number; a part that is no number counts as group 0.
    const QStringList parts = rule.group.split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        // The position is kept even for a bad part; group 0 is the whole match.
        m_groups.append(ok ? number : 0);
    }
}

bool DisplayCodeRule::matchesWhole(const QString &name) const
{
    return m_compiled && m_whole.match(name).hasMatch();
}

QString DisplayCodeRule::key(const QString &name) const
{
    if (!m_compiled)
        return QString();
    const QRegularExpressionMatch match = m_search.match(name);
    if (!match.hasMatch())
        return QString();
    QString key;
    for (int group : m_groups) {
        // Groups past the last captured one are skipped. With the list "2,1", the expression
        // "(\d+)-(\w+)" turns "12-ab" into "ab12".
        if (group >= 0 && group <= match.lastCapturedIndex())
            key += match.captured(group);
    }
    return key;
}
