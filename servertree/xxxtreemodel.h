#pragma once

#include "displaycoderule.h"
#include "omregexp.h"

#include <QMap>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>

class Context;

// The base of the item models of a server's trees: it holds the server's context and the
// display-code rules by which the items compare their names, "" for the server's own rule and a
// grouping's uuid for that grouping's rule.
class XXXTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    XXXTreeModel(const QSharedPointer<Context> &context, QObject *parent = nullptr);

    QSharedPointer<Context> context() const { return m_context; }

    // A copy of the rule stored under the key; an unnamed rule (id -1) when none is.
    virtual OmRegExp regExp(const QString &key) const;
    void setRegExp(const QString &key, const OmRegExp &rule);
    void clearRegExps();
    // The stored rule as the items compare with it, compiled once when it was stored.
    DisplayCodeRule displayCodeRule(const QString &key) const;

private:
    QSharedPointer<Context> m_context;
    QMap<QString, DisplayCodeRule> m_rules;
};
