/*
 * Stores the display-code rules under string keys and packs dragged rows into mime data. Replacing
 * or clearing rules raises a generation count, by which a row can tell that what it derived from
 * them is stale; a drag reads a row's type and reference bytes from its item roles.
 */
#include "servertree/xxxtreemodel.h"

#include "servertree/servertreeitem.h"
#include "session/context.h"

#include <QDataStream>
#include <QMimeData>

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
    // A rule equal to the stored one leaves the count alone, so the rows keep what they order by
    // and nothing is compiled again. A key not yet stored counts as a change whatever the rule.
    const auto held = m_rules.constFind(key);
    if (held != m_rules.constEnd() && held->regExp() == rule)
        return;
    m_rules.insert(key, DisplayCodeRule(rule));
    ++m_rulesGeneration;
}

void XXXTreeModel::clearRegExps()
{
    m_rules.clear();
    ++m_rulesGeneration;
}

DisplayCodeRule XXXTreeModel::displayCodeRule(const QString &key) const
{
    return m_rules.value(key);
}

QStringList XXXTreeModel::mimeTypes() const
{
    static const QStringList types{QStringLiteral("application/vnd.ormelian.cameraref"),
                                   QStringLiteral("application/vnd.ormelian.deviceref"),
                                   QStringLiteral("application/vnd.ormelian.groupref"),
                                   QStringLiteral("application/vnd.ormelian.screenref")};
    return types;
}

QMimeData *XXXTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // The number of indexes picks the format, not the number of usable rows: three rows of which
    // one has a payload still give the list type, with a single record in it.
    if (indexes.size() == 1) {
        const QString type = indexes.first().data(ServerTreeItem::MimeTypeRole).toString();
        const QByteArray payload = indexes.first().data(ServerTreeItem::RefDataRole).toByteArray();
        if (type.isEmpty() || payload.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(type, payload);
        return data;
    }
    QByteArray records;
    QDataStream stream(&records, QIODevice::WriteOnly);
    bool written = false;
    for (const QModelIndex &index : indexes) {
        const QStandardItem *item = itemFromIndex(index);
        if (!item)
            continue;
        const QString type = item->data(ServerTreeItem::MimeTypeRole).toString();
        const QByteArray payload = item->data(ServerTreeItem::RefDataRole).toByteArray();
        if (type.isEmpty() || payload.isEmpty())
            continue;
        stream << qint32(item->type()) << payload;
        written = true;
    }
    if (!written)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(ListMimeType), records);
    return data;
}
