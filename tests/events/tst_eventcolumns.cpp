#include "eventsuites.h"

#include "events/eventcolumnsettings.h"
#include "events/livelistwidget.h"
#include "fakeconnection.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "records/popup.h"
#include "session/context.h"
#include "testsource.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

Event eventWithParams(const QByteArray &params)
{
    return Event(QJsonObject{{"id", "1"},
                             {"type", "lpr.plate"},
                             {"timestamp", "2024-03-01T10:30:00.250Z"},
                             {"description", QJsonObject{{"params", QJsonDocument::fromJson(params).object()}}}});
}

QStringList names(const QList<OmColumnInfo> &columns)
{
    QStringList keys;
    for (const OmColumnInfo &column : columns)
        keys.append(column.name);
    return keys;
}

QList<int> widths(const ListWidget &list)
{
    QList<int> result;
    const QHeaderView *header = list.table()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        result.append(header->sectionSize(header->logicalIndex(visual)));
    return result;
}

QAbstractButton *button(const Popup *popup, const QString &text)
{
    for (QAbstractButton *candidate : popup->findChild<QDialogButtonBox *>()->buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The two lists of one metadata cell on a source, with their shared columns.
struct CellColumns
{
    CellColumns(MetadataSource *source, Context *context)
        : live(source), search(source), settings(source, &live, &search)
    {
        settings.setContext(context);
        for (ListWidget *list : {static_cast<ListWidget *>(&live), &search})
            list->setColumnLabel(QStringLiteral("plate"), QStringLiteral("Plate number"));
        settings.load();
    }

    LiveListWidget live;
    ListWidget search;
    EventColumnSettings settings;
};

} // namespace

class TestEventColumns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newSourceStartsWithTheDefaults();
    void moveIsMirroredStoredAndReused();
    void namesakeStaysWhenTheEntryMoves();
    void resizeIsMirroredAndWrittenOnceAtRest();
    void parameterColumnReachesBothTables();
    void chooserHidesInBothTables();
    void chooserPairsBoxesWithTheirColumns();
    void listsOutOfStepAreResynced();

private:
    std::unique_ptr<FakeConnection> m_connection;
    QSharedPointer<Context> m_context;
    TestSource m_source;
};

void TestEventColumns::init()
{
    OmServer server;
    server.setName(QStringLiteral("Srv"));
    m_connection = std::make_unique<FakeConnection>(server);
    m_source.m_connection = m_connection.get();
    m_source.m_sourceId = QStringLiteral("42");
    m_context = QSharedPointer<Context>::create();
    m_context->server().setName(QStringLiteral("Srv"));
    OmServer before;
    before.setName(QStringLiteral("Before"));
    OmServer after;
    after.setName(QStringLiteral("After"));
    ProfileSettings::current()->setValue(ProfileSettings::Servers,
                        QVariant::fromValue(OmServerList{before, m_context->server(), after}));
}

void TestEventColumns::cleanup()
{
    m_context.reset();
    ProfileSettings::current()->setValue(ProfileSettings::Servers, QVariant());
}

void TestEventColumns::newSourceStartsWithTheDefaults()
{
    CellColumns cell(&m_source, m_context.data());
    for (const ListWidget *list : {static_cast<const ListWidget *>(&cell.live), static_cast<const ListWidget *>(&cell.search)}) {
        QCOMPARE(list->columnKeys(), (QStringList{"omTime", "omCategory", "omType"}));
        QCOMPARE(list->columnLabels(), (QStringList{"Time", "Category", "Type"}));
        QCOMPARE(widths(*list), (QList<int>{150, 80, 180}));
        QVERIFY(list->hiddenColumns().isEmpty());
        for (int column = 0; column < 3; ++column)
            QVERIFY(!list->table()->isColumnHidden(column));
    }

    // A source kept with no columns is given the server's default ones.
    OmMetadataInfo empty;
    empty.id = QStringLiteral("42");
    m_context->server().setMetadataInfo(empty);
    CellColumns seeded(&m_source, m_context.data());
    QCOMPARE(names(m_context->server().metadataInfo("42").columnInfos),
             (QStringList{"omTime", "omCategory", "omType"}));
    QCOMPARE(widths(seeded.search), (QList<int>{150, 80, 180}));
}

void TestEventColumns::moveIsMirroredStoredAndReused()
{
    {
        CellColumns cell(&m_source, m_context.data());
        // Type dragged in front of Time in the live list.
        cell.live.table()->horizontalHeader()->moveSection(2, 0);
        const QStringList order{"omType", "omTime", "omCategory"};
        QCOMPARE(cell.search.visualKeys(), order);
        QCOMPARE(names(m_context->server().metadataInfo("42").columnInfos), order);
        QCOMPARE(widths(cell.search), (QList<int>{180, 150, 80}));
        // And back from the search list: Time first again.
        cell.search.table()->horizontalHeader()->moveSection(1, 0);
        QCOMPARE(cell.live.visualKeys(), (QStringList{"omTime", "omType", "omCategory"}));
        // A move onto itself keeps the order.
        cell.live.table()->horizontalHeader()->moveSection(1, 1);
        QCOMPARE(names(m_context->server().metadataInfo("42").columnInfos),
                 (QStringList{"omTime", "omType", "omCategory"}));
    }

    // A cell opened later on the source builds its columns in the kept order.
    CellColumns later(&m_source, m_context.data());
    QCOMPARE(later.live.columnKeys(), (QStringList{"omTime", "omType", "omCategory"}));
    QCOMPARE(later.search.visualKeys(), later.search.columnKeys());
    QCOMPARE(widths(later.live), (QList<int>{150, 180, 80}));

    // Reloaded on lists whose header was moved, the visual order is the stored one again.
    later.live.moveColumn(0, 2);
    later.settings.load();
    QCOMPARE(later.live.visualKeys(), (QStringList{"omTime", "omType", "omCategory"}));

    // Written to the saved servers, the server's entry moved to the end of them.
    const auto savedOrder = [] {
        return names(ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers).constLast()
                         .metadataInfo("42").columnInfos);
    };
    QTRY_COMPARE(savedOrder(), (QStringList{"omTime", "omType", "omCategory"}));
    const OmServerList saved = ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved.at(0).name(), QStringLiteral("Before"));
    QCOMPARE(saved.at(1).name(), QStringLiteral("After"));
    QCOMPARE(saved.at(2).id(), m_context->server().id());
}

void TestEventColumns::namesakeStaysWhenTheEntryMoves()
{
    // A second saved server of the same name, another server: only the context's own entry,
    // found by its identifier, moves to the end; the namesake keeps its place and its record.
    OmServer namesake;
    namesake.setName(QStringLiteral("Srv"));
    namesake.setUrl(QUrl(QStringLiteral("https://other.example:4443")));
    OmServerList servers = ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers);
    servers.insert(1, namesake);
    ProfileSettings::current()->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    QSignalSpy serversChanged(ProfileSettings::current(), &ProfileSettings::serversChanged);

    CellColumns cell(&m_source, m_context.data());
    QHeaderView *header = cell.live.table()->horizontalHeader();
    for (int width = 100; width <= 200; width += 50)
        header->resizeSection(header->logicalIndex(0), width);
    QTRY_COMPARE(serversChanged.size(), 1);

    const OmServerList saved = ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(saved.size(), 4);
    QCOMPARE(saved.at(0).name(), QStringLiteral("Before"));
    // The enciphered password is salted afresh at each writing: the rest is compared.
    const auto asSaved = [](const OmServer &record) {
        QJsonObject json = record.toJson().toObject();
        json.remove(QStringLiteral("logPass"));
        return json;
    };
    QCOMPARE(asSaved(saved.at(1)), asSaved(namesake));
    QCOMPARE(saved.at(2).name(), QStringLiteral("After"));
    QCOMPARE(saved.at(3).id(), m_context->server().id());
    QCOMPARE(saved.at(3).metadataInfo("42").columnInfos.at(0).width, 200);
    QTest::qWait(Context::SaveServerDelayMs + 100);
    QCOMPARE(serversChanged.size(), 1);

    // Without an entry of its own identifier, nothing is written: not even over the namesake.
    servers = saved;
    servers.removeAt(3);
    ProfileSettings::current()->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    serversChanged.clear();
    header->resizeSection(header->logicalIndex(0), 120);
    QTest::qWait(Context::SaveServerDelayMs * 2);
    QCOMPARE(serversChanged.size(), 0);
    QCOMPARE(ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers).at(1).url(), namesake.url());
}

void TestEventColumns::resizeIsMirroredAndWrittenOnceAtRest()
{
    QSignalSpy serversChanged(ProfileSettings::current(), &ProfileSettings::serversChanged);
    CellColumns cell(&m_source, m_context.data());
    QHeaderView *header = cell.search.table()->horizontalHeader();
    for (int width = 160; width <= 240; width += 20)
        header->resizeSection(header->logicalIndex(1), width);
    QCOMPARE(widths(cell.live), (QList<int>{150, 240, 180}));
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.at(1).width, 240);
    // One write once the drag has come to rest.
    QTRY_COMPARE(serversChanged.size(), 1);
    QTest::qWait(Context::SaveServerDelayMs + 100);
    QCOMPARE(serversChanged.size(), 1);
    QCOMPARE(ProfileSettings::current()->valueAs<OmServerList>(ProfileSettings::Servers).constLast()
                 .metadataInfo("42").columnInfos.at(1).width,
             240);

    // The stretched last column follows the table's width: that is no width of the user's.
    cell.live.resize(900, 300);
    cell.live.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell.live));
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.at(2).width, 180);

    // Hiding a column keeps its width, and showing it again shows it at that width.
    cell.live.setHiddenColumns({QStringLiteral("omCategory")});
    cell.search.setHiddenColumns({QStringLiteral("omCategory")});
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.at(1).width, 240);
    QCOMPARE(cell.search.table()->horizontalHeader()->sectionSize(1), 0);
    cell.live.setHiddenColumns({});
    cell.search.setHiddenColumns({});
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.at(1).width, 240);
    QCOMPARE(widths(cell.search).mid(0, 2), widths(cell.live).mid(0, 2));
}

void TestEventColumns::parameterColumnReachesBothTables()
{
    CellColumns cell(&m_source, m_context.data());
    cell.live.addEvent(eventWithParams(R"({"plate": "AB123", "speed": ""})"));
    const QStringList keys{"omTime", "omCategory", "omType", "plate"};
    QCOMPARE(cell.search.columnKeys(), keys);
    QCOMPARE(cell.search.columnLabels().last(), QStringLiteral("Plate number"));
    QCOMPARE(cell.search.table()->columnCount(), 4);
    QCOMPARE(cell.search.table()->columnWidth(3), 100);
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.last(),
             OmColumnInfo(QStringLiteral("plate"), 100, true));

    // From the search side the same, and each key is kept once.
    cell.search.addEventRow(eventWithParams(R"({"plate": "CD456", "lane": "2"})"));
    QCOMPARE(cell.live.columnKeys(), keys + QStringList{"lane"});
    QCOMPARE(names(m_context->server().metadataInfo("42").columnInfos), keys + QStringList{"lane"});
}

void TestEventColumns::chooserHidesInBothTables()
{
    CellColumns cell(&m_source, m_context.data());
    cell.live.addEvent(eventWithParams(
        R"({"a": "1", "b": "1", "c": "1", "d": "1", "e": "1", "f": "1"})"));
    QCOMPARE(cell.live.columnKeys().size(), 9);
    QPushButton anchor;
    anchor.show();

    cell.settings.chooseColumns(&anchor);
    Popup *popup = cell.settings.columnsPopup();
    QVERIFY(popup && popup->isVisible());
    auto boxes = popup->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 9);
    // Columns of four, filled top to bottom.
    auto *grid = qobject_cast<QGridLayout *>(boxes.first()->parentWidget()->layout());
    QVERIFY(grid);
    QCOMPARE(grid->columnCount(), 3);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(boxes.at(8)), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QPoint(column, row), QPoint(2, 0));
    QCOMPARE(boxes.at(1)->text(), QStringLiteral("Category"));

    // "Close" changes nothing.
    boxes.at(1)->setChecked(false);
    button(popup, QStringLiteral("Close"))->click();
    QVERIFY(cell.live.hiddenColumns().isEmpty());
    QVERIFY(m_context->server().metadataInfo("42").columnInfos.at(1).show);

    // Opened again, one panel only; "Validate" hides Category in both tables and keeps it so.
    cell.settings.chooseColumns(&anchor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes = popup->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 9);
    QVERIFY(boxes.at(1)->isChecked());
    boxes.at(1)->setChecked(false);
    button(popup, QStringLiteral("Validate"))->click();
    QCOMPARE(popup->layout()->count(), 1);
    for (const ListWidget *list : {static_cast<const ListWidget *>(&cell.live), static_cast<const ListWidget *>(&cell.search)}) {
        QCOMPARE(list->hiddenColumns(), QStringList{"omCategory"});
        QVERIFY(list->table()->isColumnHidden(1));
        QVERIFY(!list->table()->isColumnHidden(0));
    }
    const QList<OmColumnInfo> stored = m_context->server().metadataInfo("42").columnInfos;
    QVERIFY(!stored.at(1).show);
    QCOMPARE(stored.at(1).width, 80);

    CellColumns later(&m_source, m_context.data());
    QVERIFY(later.search.table()->isColumnHidden(1));
    QCOMPARE(later.search.hiddenColumns(), QStringList{"omCategory"});
}

void TestEventColumns::chooserPairsBoxesWithTheirColumns()
{
    CellColumns cell(&m_source, m_context.data());
    // Type moved first: the boxes follow the logical order, the stored entries the visual one.
    cell.live.table()->horizontalHeader()->moveSection(2, 0);
    // A parameter the stored list does not know yet (another cell rewrote it meanwhile).
    cell.live.addEvent(eventWithParams(R"({"plate": "AB123"})"));
    OmMetadataInfo info = m_context->server().metadataInfo("42");
    info.columnInfos.removeLast();
    m_context->server().setMetadataInfo(info);

    QPushButton anchor;
    cell.settings.chooseColumns(&anchor);
    const auto boxes = cell.settings.columnsPopup()->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 4);
    boxes.at(2)->setChecked(false); // Type
    boxes.at(3)->setChecked(false); // Plate number
    QTest::ignoreMessage(QtDebugMsg, "ERROR synch Size");
    cell.settings.columnsPopup()->accept();

    const QList<OmColumnInfo> stored = m_context->server().metadataInfo("42").columnInfos;
    QCOMPARE(names(stored), (QStringList{"omType", "omTime", "omCategory", "plate"}));
    QCOMPARE(stored.at(0), OmColumnInfo(QStringLiteral("omType"), 180, false));
    QVERIFY(stored.at(1).show);
    QCOMPARE(stored.at(3), OmColumnInfo(QStringLiteral("plate"), 100, false));
    QCOMPARE(cell.search.hiddenColumns(), (QStringList{"omType", "plate"}));
}

void TestEventColumns::listsOutOfStepAreResynced()
{
    CellColumns cell(&m_source, m_context.data());
    cell.live.addEvent(eventWithParams(R"({"plate": "AB123"})"));
    // The stored list lost an entry: moves beyond it, and moves it cannot describe, take the
    // table's order again; a resize beyond it is mirrored but not kept.
    OmMetadataInfo info = m_context->server().metadataInfo("42");
    info.columnInfos = info.columnInfos.mid(0, 2);
    m_context->server().setMetadataInfo(info);

    QHeaderView *header = cell.live.table()->horizontalHeader();
    QTest::ignoreMessage(QtDebugMsg,
                         "Error m_liveList::sectionResized visualIndex<columnsInfos.size() => 2 < 2");
    header->resizeSection(header->logicalIndex(2), 130);
    QCOMPARE(widths(cell.search).at(2), 130);
    QCOMPARE(m_context->server().metadataInfo("42").columnInfos.size(), 2);

    header->moveSection(3, 0);
    const QStringList order{"plate", "omTime", "omCategory", "omType"};
    QCOMPARE(cell.search.visualKeys(), order);
    const QList<OmColumnInfo> stored = m_context->server().metadataInfo("42").columnInfos;
    QCOMPARE(names(stored), order);
    QCOMPARE(stored.at(1).width, 150);
    QCOMPARE(stored.at(3), OmColumnInfo(QStringLiteral("omType"), 100, true));

    // Moves outside the tables change nothing and read nothing out of range.
    cell.search.moveColumn(7, 0);
    cell.search.resizeColumn(9, 50);
    QCOMPARE(cell.search.visualKeys(), order);
}

EVENT_SUITE(TestEventColumns);

#include "tst_eventcolumns.moc"
