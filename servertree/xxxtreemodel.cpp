#include "xxxtreemodel.h"

#include "context.h"

XXXTreeModel::XXXTreeModel(const QSharedPointer<Context> &context, QObject *parent)
    : QStandardItemModel(parent), m_context(context)
{
}

OmRegExp XXXTreeModel::regExp(const QString &key) const
{
    return m_rules.value(key).regExp();
}

void XXXTreeModel::setRegExp(const QString &key, const OmRegExp &rule)
{
    const auto held = m_rules.constFind(key);
    if (held != m_rules.constEnd() && held->regExp() == rule)
        return;
    m_rules.insert(key, DisplayCodeRule(rule));
}

void XXXTreeModel::clearRegExps()
{
    m_rules.clear();
}

DisplayCodeRule XXXTreeModel::displayCodeRule(const QString &key) const
{
    return m_rules.value(key);
}
