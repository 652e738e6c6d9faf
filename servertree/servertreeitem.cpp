/*
 * Gives the tree's rows their shared behaviour: text colour and height, order among siblings,
 * removal of children and the tie to a connection. Sorting runs from operator< to sortsBefore(),
 * which compares keys that sortKey() makes from the name and display code the derived row returns
 * through data(). sortRows() and objectOrder() apply the same comparison to lists that are not in
 * the tree yet, so that they arrive in its order. A key is reused while the model's rules, the
 * sort type and the follower's objects stay unchanged, so a row keeps one only after
 * followConnection() has given it a follower.
 */
#include "servertree/servertreeitem.h"

#include "connection/omconnection.h"
#include "profiles/profilesettings.h"
#include "servertree/connectionrows.h"
#include "servertree/displaycoderule.h"
#include "servertree/xxxtreemodel.h"
#include "session/context.h"

#include <QHash>
#include <QSize>

#include <algorithm>
#include <vector>

ServerTreeItem::ServerTreeItem(const QSharedPointer<Context> &context, const QString &selectionId)
    : m_context(context), m_selectionId(selectionId)
{
    setDragEnabled(false);
    setEditable(false);
}

ServerTreeItem::~ServerTreeItem()
{
    // The follower can be gone before the row, and the QPointer is then null; otherwise the row
    // must leave it here, before its memory goes.
    if (m_follower)
        m_follower->remove(this);
}

QVariant ServerTreeItem::data(int role) const
{
    switch (role) {
    case Qt::ForegroundRole:
        return m_context ? QVariant(m_context->server().colorInfo().textColor) : QVariant();
    case Qt::SizeHintRole: {
        const ProfileSettings *settings = ProfileSettings::current();
        const double scale =
            settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
        // A width of -1 sets no width, and the height loses its fraction: scale 1.0 gives 17,
        // scale 1.5 gives 26.
        return QSize(-1, int(scale * 17.6));
    }
    default:
        return QStandardItem::data(role);
    }
}

bool ServerTreeItem::operator<(const QStandardItem &other) const
{
    return sortsBefore(other, qobject_cast<const XXXTreeModel *>(model()));
}

bool ServerTreeItem::sortsBefore(const QStandardItem &other, const XXXTreeModel *treeModel) const
{
    // Different types stand in the order of their ItemType values, whatever the names: a group
    // (1002) comes before a camera (1003).
    if (type() != other.type())
        return type() < other.type();
    // Rows of one type are rows of this tree; the keys of two rows compare as their texts would
    // when they belong to one grouping of one model, as sibling rows do.
    const auto *row = dynamic_cast<const ServerTreeItem *>(&other);
    const XXXTreeModel *otherModel =
        row && row->model() ? qobject_cast<const XXXTreeModel *>(row->model()) : treeModel;
    // Keys made for another model or grouping follow another rule, so such a pair is compared by
    // its roles as they read now, and this row's context and model decide the order.
    if (!row || otherModel != treeModel || row->m_selectionId != m_selectionId) {
        if (m_context && m_context->server().sortType() == 2) {
            const int mine = data(DisplayCodeRole).toInt();
            const int theirs = other.data(DisplayCodeRole).toInt();
            if (mine != theirs)
                return mine < theirs;
            return data(NameRole).toString().toUpper() < other.data(NameRole).toString().toUpper();
        }
        if (type() == CategoryType)
            return data(OrderRole).toInt() < other.data(OrderRole).toInt();
        return lessThan(data(NameRole).toString(), other.data(NameRole).toString());
    }
    const SortKey &mine = sortKey(treeModel);
    // Category rows are placed by OrderRole, which the key does not carry; sort type 2 replaces
    // that with code and name.
    if (mine.sortType != 2 && type() == CategoryType)
        return data(OrderRole).toInt() < other.data(OrderRole).toInt();
    return keyLess(mine, row->sortKey(treeModel));
}

// Under sort type 2 the lower display code wins, 3 before 12, and equal codes fall back to the
// upper-cased name. Otherwise names the rule matches come first, by rule key, and the others
// follow by case-sensitive comparison, where "Dock" precedes "cam".
bool ServerTreeItem::keyLess(const SortKey &mine, const SortKey &theirs)
{
    if (mine.sortType == 2) {
        if (mine.displayCode != theirs.displayCode)
            return mine.displayCode < theirs.displayCode;
        return mine.upperName < theirs.upperName;
    }
    // Without a model there is no rule to order by: the rows count as equal, and a stable sort
    // leaves them as given.
    if (!mine.model)
        return false;
    if (!mine.ruled)
        return mine.upperName < theirs.upperName;
    if (mine.matchesRule && theirs.matchesRule)
        return mine.ruleKey < theirs.ruleKey;
    if (!mine.matchesRule && !theirs.matchesRule)
        return mine.name < theirs.name;
    return mine.matchesRule;
}

void ServerTreeItem::sortRows(QList<QStandardItem *> &rows, const XXXTreeModel *treeModel)
{
    // Rows of one kind that keep their keys (those of a large site's batches) are ordered by
    // their keys read once each, the others by sortsBefore().
    const auto *first = rows.isEmpty() ? nullptr : dynamic_cast<const ServerTreeItem *>(rows.first());
    // Categories are kept out because keyLess() knows nothing of OrderRole, and one grouping is
    // required because the keys are built with that grouping's rule.
    const bool byKeys = first && first->keepsSortKey() && first->type() != CategoryType
                     && std::all_of(rows.cbegin(), rows.cend(), [first](const QStandardItem *row) {
                            const auto *item = dynamic_cast<const ServerTreeItem *>(row);
                            return item && item->type() == first->type() && item->keepsSortKey()
                                && item->m_selectionId == first->m_selectionId;
                        });
    if (!byKeys) {
        // The cast is unchecked: callers must pass nothing but ServerTreeItem rows.
        std::stable_sort(rows.begin(), rows.end(), [treeModel](const QStandardItem *a, const QStandardItem *b) {
            return static_cast<const ServerTreeItem *>(a)->sortsBefore(*b, treeModel);
        });
        return;
    }
    // The pointers lead to the rows' own m_sortKey, which stay unchanged during the sort because
    // the comparison calls keyLess() and not sortKey().
    struct Entry
    {
        const SortKey *key;
        QStandardItem *row;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (QStandardItem *row : std::as_const(rows))
        entries.push_back({&static_cast<const ServerTreeItem *>(row)->sortKey(treeModel), row});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return keyLess(*a.key, *b.key); });
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = entries[size_t(i)].row;
}

// Returns the row's one key, refreshed in place, so a reference held from an earlier call shows
// the new values too. Generation 0, which a row has without a follower or when it does not keep
// keys, is no match for a stored key, and the key is then read anew at each call.
const ServerTreeItem::SortKey &ServerTreeItem::sortKey(const XXXTreeModel *treeModel) const
{
    const int sortType = m_context ? m_context->server().sortType() : 0;
    const int rules = treeModel ? treeModel->rulesGeneration() : -1;
    const quint64 objects = m_follower && keepsSortKey() ? m_follower->objectsGeneration() : 0;
    SortKey &key = m_sortKey;
    if (objects != 0 && key.objects == objects && key.model == treeModel && key.rules == rules
        && key.sortType == sortType)
        return key;
    key.objects = objects;
    key.model = treeModel;
    key.rules = rules;
    key.sortType = sortType;
    readKey(key, data(NameRole).toString(), data(DisplayCodeRole).toInt(),
            treeModel ? treeModel->displayCodeRule(m_selectionId) : DisplayCodeRule());
    return key;
}

void ServerTreeItem::readKey(SortKey &key, const QString &name, int displayCode,
                             const DisplayCodeRule &rule)
{
    key.name = name;
    key.upperName = name.toUpper();
    key.displayCode = displayCode;
    key.ruled = !rule.isNull();
    key.matchesRule = key.ruled && rule.matchesWhole(name);
    key.ruleKey = key.matchesRule ? rule.key(name) : QString();
}

// Sorts indices and leaves the objects alone: with a model, no rule and a sort type other than 2,
// the names "b", "a" give 1, 0. Objects with equal keys keep their input order.
QList<qsizetype> ServerTreeItem::objectOrder(const QList<std::pair<QString, int>> &objects,
                                             const Context *context, const XXXTreeModel *treeModel,
                                             const QString &selectionId)
{
    // The keys are those the rows will keep, read from the objects rather than through rows,
    // whose making is what waits for the slices.
    const DisplayCodeRule rule = treeModel ? treeModel->displayCodeRule(selectionId) : DisplayCodeRule();
    const int sortType = context ? context->server().sortType() : 0;
    std::vector<SortKey> keys(size_t(objects.size()));
    QList<qsizetype> order(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        SortKey &key = keys[size_t(i)];
        key.model = treeModel;
        key.sortType = sortType;
        readKey(key, objects.at(i).first, objects.at(i).second, rule);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keyLess(keys[size_t(a)], keys[size_t(b)]);
    });
    return order;
}

// Follows the name branches of keyLess(), with the rule of the model the row stands in now. A row
// outside such a model answers false both ways round, so two names count as equal.
bool ServerTreeItem::lessThan(const QString &mine, const QString &other) const
{
    const auto *treeModel = qobject_cast<const XXXTreeModel *>(model());
    if (!treeModel)
        return false;
    const DisplayCodeRule rule = treeModel->displayCodeRule(m_selectionId);
    if (rule.isNull())
        return mine.toUpper() < other.toUpper();
    const bool mineMatches = rule.matchesWhole(mine);
    const bool otherMatches = rule.matchesWhole(other);
    if (mineMatches && otherMatches)
        return rule.key(mine) < rule.key(other);
    if (!mineMatches && !otherMatches)
        return mine < other;
    return mineMatches;
}

QString ServerTreeItem::getValue(const OmRegExp &regexp, const QString &value) const
{
    return DisplayCodeRule(regexp).key(value);
}

bool ServerTreeItem::removeRow(int row)
{
    return removeRowRun(row, 1);
}

bool ServerTreeItem::removeRowRun(int first, int count)
{
    // Testing both ends refuses a run that overshoots before anything is removed: with 5 children,
    // first 3 and count 3 reach for child 5, which does not exist.
    if (count < 1 || !child(first) || !child(first + count - 1))
        return false;
    if (QStandardItemModel *itemModel = model())
        return itemModel->removeRows(first, count, index());
    QStandardItem::removeRows(first, count);
    return true;
}

void ServerTreeItem::emitDataChanged()
{
    QStandardItem::emitDataChanged();
}

OmConnection *ServerTreeItem::masterConnection() const
{
    return m_context ? m_context->connection() : nullptr;
}

QIcon ServerTreeItem::icon(const QString &name)
{
    // Shared by the rows and not emptied here, so a repeated DecorationRole read costs a lookup
    // instead of a new QIcon.
    static QHash<QString, QIcon> icons;
    auto it = icons.find(name);
    if (it == icons.end())
        it = icons.insert(name, QIcon(name));
    return it.value();
}

QString ServerTreeItem::codeLabel(int displayCode, const QString &name)
{
    const ProfileSettings *settings = ProfileSettings::current();
    const bool withCode =
        settings && settings->value(ProfileSettings::InterfaceCodeVueListEnabled, false).toBool();
    // Code 12 and "Gate" give "(12) Gate"; code 0 gives "Gate". The name is appended after arg(),
    // so a percent sign in it is not taken for a placeholder.
    if (withCode && displayCode > 0)
        return QStringLiteral("(%1) ").arg(displayCode) + name;
    return name;
}

void ServerTreeItem::updateEnabled(const OmConnection *connection)
{
    setEnabled(connection && connection->state() == OmConnection::Connected
               && connection->error() == OmConnection::NoError);
}

// The old follower is left before the new one is joined, so the row is registered with one at a
// time. A null connection leaves it without a follower, and its sort key is then no longer kept.
void ServerTreeItem::followConnection(OmConnection *connection, int cameraId)
{
    if (m_follower)
        m_follower->remove(this);
    m_follower = connection ? ConnectionRows::of(connection) : nullptr;
    if (m_follower)
        m_follower->add(this, cameraId);
}
