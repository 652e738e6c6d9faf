#pragma once

#include "profiles/entries/omregexp.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

// A server's display-code rule made ready for sorting: its expression is compiled once, for the
// whole-name test and for the search that extracts a name's sort key. A rule without a name, or
// whose expression does not compile, counts as no rule.
class DisplayCodeRule
{
public:
    DisplayCodeRule() = default;
    explicit DisplayCodeRule(const OmRegExp &rule);

    const OmRegExp &regExp() const { return m_rule; }
    bool isNull() const { return m_rule.isNull() || !m_compiled; }

    // The expression matches the whole name, as a validator would test it.
    bool matchesWhole(const QString &name) const;
    // The texts of the rule's capture groups in the order of its group list, joined; empty when
    // the expression finds nothing in the name.
    QString key(const QString &name) const;

private:
    OmRegExp m_rule;
    QRegularExpression m_search;
    QRegularExpression m_whole;
    QList<int> m_groups;
    bool m_compiled = false;
};
