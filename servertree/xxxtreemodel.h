#pragma once

#include "profiles/entries/omregexp.h"
#include "servertree/displaycoderule.h"

#include <QMap>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

class Context;

// The base of the item models of a server's trees: it holds the server's context and the
// display-code rules by which the items compare their names, "" for the server's own rule and a
// grouping's uuid for that grouping's rule, and writes what a drag out of the tree carries.
class XXXTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr const char *ListMimeType = "application/vnd.ormelian.list";

    XXXTreeModel(const QSharedPointer<Context> &context, QObject *parent = nullptr);

    QSharedPointer<Context> context() const { return m_context; }

    QStringList mimeTypes() const override;
    // One object: its own type with its reference bytes. Several: the list type, a data stream
    // of {item type, reference bytes} records, nothing before or after them. Rows without a
    // payload are left out; null when nothing is left.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // A copy of the rule stored under the key; an unnamed rule (id -1) when none is.
    virtual OmRegExp regExp(const QString &key) const;
    void setRegExp(const QString &key, const OmRegExp &rule);
    void clearRegExps();
    // The stored rule as the items compare with it, compiled once when it was stored.
    DisplayCodeRule displayCodeRule(const QString &key) const;
    // Counts the changes of the rules: the rows keep what they order by for one count.
    int rulesGeneration() const { return m_rulesGeneration; }

public slots:
    virtual void onServerChanged() = 0;

private:
    QSharedPointer<Context> m_context;
    QMap<QString, DisplayCodeRule> m_rules;
    int m_rulesGeneration = 0;
};
