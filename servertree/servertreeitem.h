#pragma once

#include "profiles/entries/omregexp.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStandardItem>
#include <QString>

#include <utility>

class ConnectionRows;
class Context;
class DisplayCodeRule;
class OmConnection;
class XXXTreeModel;

// A row of the server tree or of the groupings tree. It belongs to one server context and, in
// the groupings tree, to one grouping (selectionId), whose display-code rule orders the names.
// Rows keep references to their objects and read everything they show when a role is asked for.
class ServerTreeItem : public QObject, public QStandardItem
{
    Q_OBJECT

public:
    enum ItemType {
        ScreenType = 1001,
        GroupType = 1002,
        CameraType = 1003,
        DeviceType = 1004,
        NodeType = 1005,
        MapType = 1006,
        WidgetsType = 1007,
        WebsiteType = 1008,
        ImageType = 1009,
        DateTimeType = 1010,
        CategoryType = 1011,
        SelectionType = 1012
    };
    Q_ENUM(ItemType)

    enum Role {
        MimeTypeRole = Qt::UserRole + 1,
        RefDataRole,
        IdRole,
        DisplayCodeRole,
        NameRole,
        OrderRole,
        NodeIdRole
    };
    Q_ENUM(Role)

    // The rows that the models are told of, inserted or changed, in one pass: a large site's
    // rows go a slice per turn of the event loop, so that its proxies and views never take the
    // whole list at once.
    static constexpr int SliceRows = 2000;

    ServerTreeItem(const QSharedPointer<Context> &context, const QString &selectionId);
    ~ServerTreeItem() override;

    QSharedPointer<Context> context() const { return m_context; }
    QString selectionId() const { return m_selectionId; }

    // The order of the rows: sortsBefore() with the row's own model.
    bool operator<(const QStandardItem &other) const final;
    // Whether this row stands before other among rows of the model, whose rules order the
    // names; rows not placed yet are ordered for the model they are meant for.
    virtual bool sortsBefore(const QStandardItem &other, const XXXTreeModel *model) const;
    // Puts rows of the tree, not placed yet, in the order they will stand in among the rows of
    // the model.
    static void sortRows(QList<QStandardItem *> &rows, const XXXTreeModel *model);
    // The order in which rows of cameras or mosaics not made yet, each given by its object's
    // name and display code, will stand in among the rows of that grouping of the model: the
    // objects' indices in that order. A large site's rows are made a slice at a time, in it.
    static QList<qsizetype> objectOrder(const QList<std::pair<QString, int>> &objects,
                                        const Context *context, const XXXTreeModel *model,
                                        const QString &selectionId);
    QVariant data(int role = Qt::UserRole + 1) const override;
    virtual bool isContainer() const = 0;

public slots:
    // Removes the child row through the model, so that views and proxies are told.
    bool removeRow(int row);
    // Removes count child rows from first on at once, through the model as removeRow() does.
    bool removeRowRun(int first, int count);
    void emitDataChanged();
    bool lessThan(const QString &mine, const QString &other) const;
    QString getValue(const OmRegExp &regexp, const QString &value) const;

protected:
    // The context's master connection; null before it exists.
    OmConnection *masterConnection() const;
    // The object a reference names, read in place in a keyed collection (of the master, which
    // routes to the reference's node): the roles of a row are asked for many times per sort,
    // filter and paint of a large site, and a copy per role is costly. As get() does, a
    // reference of another server tree names none: a default object, as a miss gives.
    template<class T, class Collection, class Ref>
    static const T &held(const Collection *collection, const Ref &ref, int key)
    {
        static const T none;
        if (!collection || !collection->connection()
            || ref.rootId() != collection->connection()->rootId())
            return none;
        return collection->value(key, ref.nodeId());
    }
    // Icons are read once per name; names without suffix are found by the image reader.
    static QIcon icon(const QString &name);
    // "(code) name" while the profile shows display codes in the tree and the code is set.
    static QString codeLabel(int displayCode, const QString &name);
    // Enabled exactly while the connection is connected and without error.
    void updateEnabled(const OmConnection *connection);
    // Repaints and re-evaluates the enabled state on every state change and error of the
    // connection, and repaints when its cameras update the camera of cameraId (>= 0), through
    // the connection's one follower of rows.
    void followConnection(OmConnection *connection, int cameraId = -1);
    // The row shows an object of its connection's cameras, mosaics or devices, whose changes
    // the connection's follower of rows hears: what it orders by is read once per change.
    virtual bool keepsSortKey() const { return false; }

private:
    // What a row orders by, read from its object and the model's rule at most once per change
    // of the objects, the rules or the sort type: the sort of a large site compares each row
    // many times.
    struct SortKey
    {
        quint64 objects = 0; // the follower's generation of objects; 0: never kept
        const XXXTreeModel *model = nullptr;
        int rules = -1;
        int sortType = -1;
        int displayCode = 0;
        QString name;
        QString upperName;
        bool ruled = false;       // the model holds a rule for the row's grouping
        bool matchesRule = false; // the rule matches the whole name
        QString ruleKey;
    };
    const SortKey &sortKey(const XXXTreeModel *model) const;
    // Fills what key orders by from an object's name and display code, with rule, the model's
    // rule of the grouping.
    static void readKey(SortKey &key, const QString &name, int displayCode,
                        const DisplayCodeRule &rule);
    // The order of two rows of one kind by their keys, those of one model and grouping.
    static bool keyLess(const SortKey &mine, const SortKey &theirs);

    QSharedPointer<Context> m_context;
    QPointer<ConnectionRows> m_follower;
    QString m_selectionId;
    mutable SortKey m_sortKey;
};
