/*
 * Tests the tree view by itself: selecting with Ctrl+A, marking paused cameras, cutting long names
 * and previewing reference pictures, plus the Escape signal of the search line. ViewFixture chains
 * a source model, a filter and a shown view over cameras put straight into a fake connection. The
 * tests send key, help and leave events to the view or its viewport and read the outcome from the
 * filter's indexes or from the preview window. Just the preview test needs HTTP, and has the
 * connection forward to a local server.
 */
#include "localserver/fakehttpserver.h"
#include "servertree/customlineedit.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/omtreeview.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemscreen.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QBuffer>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QtTest>

#include <tuple>

namespace {

// A plain picture of the given size as PNG bytes, encoded in memory so that the fake server can
// send something that really decodes.
QByteArray png(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A server row with cameras, in a filtered view shown on screen.
struct ViewFixture
{
    // The order counts: the model and the view are built from the server's context, and the view
    // and the filter must go before the model they show.
    TreeServer server;
    RowsModel model{server.context};
    FilteredTreeModel filter;
    OmTreeView view{server.context};
    // Handed to the model by appendRow, so the fixture does not delete it.
    ServerTreeItemNode *top = nullptr;

    // Cameras by id and name, with the path of their reference picture (none when empty).
    explicit ViewFixture(const QList<std::tuple<int, QString, QString>> &cameras)
    {
        // The cameras go into the connection before the server row exists, so addPresentObjects
        // finds them there and the test needs no event loop for the rows.
        for (const auto &[id, name, picture] : cameras) {
            OmCamera camera = server.master->camera(id, name);
            camera.setRefUrl(picture);
            server.master->cameras->add(camera);
        }
        top = new ServerTreeItemNode(server.context, server.master, QString());
        model.appendRow(top);
        top->addPresentObjects();
        filter.setSourceModel(&model);
        filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
        filter.setDynamicSortFilter(true);
        filter.sort(0);
        view.setModel(&filter);
        // The view is rooted at the server's row and shows that row's children. This has to follow
        // setModel, which resets the root index.
        view.setRootIndex(filter.index(0, 0));
        view.resize(300, 300);
        view.expandAll();
        view.show();
    }

    // Maps a camera's source row to the index the view uses. The result is invalid when the camera
    // is unknown or filtered out. Only direct children of the server's row are searched, so a
    // camera under a node row is not found.
    QModelIndex shown(int cameraId) const
    {
        for (int row = 0; row < top->rowCount(); ++row) {
            const QStandardItem *item = top->child(row);
            // The type is tested first because the static_cast that follows checks nothing.
            if (item->type() == ServerTreeItem::CameraType
                && static_cast<const ServerTreeItemCamera *>(item)->cameraRef().cameraId() == cameraId)
                return filter.mapFromSource(item->index());
        }
        return QModelIndex();
    }

    // Sends the tooltip event itself instead of moving the pointer and waiting for Qt's tooltip
    // delay. The position is in viewport coordinates, as visualRect gives it.
    void hover(int cameraId)
    {
        const QPoint at = view.visualRect(shown(cameraId)).center();
        QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    // An empty size means that the window's label holds no picture.
    QSize shownPicture() const
    {
        return view.previewWindow()->findChild<QLabel *>(QStringLiteral("refImage"))->pixmap().size();
    }
};

} // namespace

class TestTreeView : public QObject
{
    Q_OBJECT

private slots:
    // The old profile is dropped in cleanup, because reset here builds the new one before it
    // deletes what it still holds.
    void init() { m_profile.reset(new TreeProfile); }
    void cleanup() { m_profile.reset(); }

    void ctrlASelectsShownCameras();
    void pausedCamerasAreMarked();
    void previewOfTheReferencePicture();
    void escapeReleased();
    void longNamesShownCut();

private:
    QScopedPointer<TreeProfile> m_profile;
};

void TestTreeView::ctrlASelectsShownCameras()
{
    ViewFixture f({{1, "Gate", ""}, {2, "Yard", ""}, {3, "Gate 2", ""}});
    // A node row holding a camera of its own, collapsed.
    TreeConnection *far = f.server.addNode(2, QStringLiteral("Far"));
    // This camera matches the filter from inside a folded branch, so the selection must reach rows
    // that are not unfolded on screen.
    far->cameras->add(far->camera(9, QStringLiteral("Gate far")));
    // A row of another type, which must stay out of the selection.
    f.top->appendRow(new ServerTreeItemScreen(f.server.context, OmScreenRef(), QString()));
    f.view.collapseAll();
    f.filter.setFilterWildcard(QStringLiteral("gate"));

    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    QStringList selected;
    for (const QModelIndex &index : f.view.selectionModel()->selectedRows())
        selected.append(index.data(ServerTreeItem::NameRole).toString());
    selected.sort();
    QCOMPARE(selected, QStringList({"Gate", "Gate 2", "Gate far"}));

    // With Shift the key is the view's own.
    f.view.clearSelection();
    // The selection was cleared first, otherwise the three rows chosen above would still be there
    // and the count would prove nothing.
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.view.selectionModel()->selectedRows().size() != 3);
}

// A server may name a camera with megabytes of text: the view shows it cut, and paints it as
// fast as any other row, while the search still reads the whole name.
void TestTreeView::longNamesShownCut()
{
    // 5 + 1,000,000 + 4 characters. The final "end" lies far behind the cut, which the search at
    // the end of the test makes use of.
    const QString name = QStringLiteral("Gate ") + QString(1000000, QLatin1Char('x')) + QStringLiteral(" end");
    ViewFixture f({{1, name, ""}, {2, "Yard", ""}});
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QString shown = f.shown(1).data(Qt::DisplayRole).toString();
    // MaxShownChars characters of the name and one more for the ellipsis, U+2026.
    QCOMPARE(shown.size(), FilteredTreeModel::MaxShownChars + 1);
    QVERIFY(shown.startsWith(QStringLiteral("Gate xxx")));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(f.shown(1).data(Qt::ToolTipRole).toString().size() <= FilteredTreeModel::MaxShownChars + 1);
    QCOMPARE(f.shown(2).data(Qt::DisplayRole).toString(), QStringLiteral("Yard"));

    QElapsedTimer clock;
    clock.start();
    // repaint() paints at once, while repeated calls of update() would be merged into one paint.
    // The loop so measures twenty real paints.
    for (int paint = 0; paint < 20; ++paint)
        f.view.viewport()->repaint();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

    // The cut text does not contain "end", so row 1 can stay visible only if the filter reads the
    // full name. Yard drops out, which shows that the filter is at work.
    f.filter.setFilterWildcard(QStringLiteral("end"));
    QVERIFY(f.shown(1).isValid());
    QVERIFY(!f.shown(2).isValid());
}

void TestTreeView::pausedCamerasAreMarked()
{
    ViewFixture f({{1, "Gate", ""}});
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QRect row = f.view.visualRect(f.shown(1));
    // The strip to the left of the row's content, from the viewport's edge to where the row
    // begins. The mark is expected there.
    const QRect branch(0, row.top(), row.left(), row.height());
    // grab() renders the widget anew at each call, so a change shows in the picture without
    // waiting for a paint event.
    auto branchPicture = [&] { return f.view.viewport()->grab(branch).toImage(); };
    const QImage plain = branchPicture();

    OmCameraInfo info(1);
    // A time still ahead means paused, so the mark must appear. Further down the same field is set
    // one second into the past, and the picture must equal the plain one again.
    info.startActivatePopup = QDateTime::currentDateTime().addDays(1);
    f.server.context->server().setCameraInfo(0, info);
    f.view.viewport()->update();
    const QImage muted = branchPicture();
    QVERIFY(muted != plain);

    info.startActivatePopup = QDateTime::currentDateTime().addSecs(-1);
    f.server.context->server().setCameraInfo(0, info);
    QCOMPARE(branchPicture(), plain);
}

void TestTreeView::previewOfTheReferencePicture()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    http.route("GET", QStringLiteral("/ref/1.png"), 200, png(QSize(400, 100)));
    http.route("GET", QStringLiteral("/ref/2.png"), 404);
    // The 800 stays below the 1000 ms waits further down, so a late picture has had time to arrive
    // before the test checks that it was ignored.
    FakeReply slow{200, png(QSize(50, 50)), {}, 800};
    http.route("GET", QStringLiteral("/ref/3.png"), slow);

    ViewFixture f({{1, "A", "/ref/1.png"}, {2, "B", "/ref/2.png"}, {3, "C", "/ref/3.png"}, {4, "D", ""}});
    // The cameras carry bare paths such as /ref/1.png, and forwardTo leads them to this server.
    f.server.master->forwardTo(http.url());
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QDialog *window = f.view.previewWindow();

    // A camera without a reference picture sends nothing and opens nothing.
    f.hover(4);
    // Gives a request that should not exist the time to show up.
    QTest::qWait(50);
    QVERIFY(http.requests().isEmpty());
    QVERIFY(!window->isVisible());

    // The picture, scaled to fit 200 x 200, below the row.
    f.hover(1);
    QTRY_VERIFY(window->isVisible());
    // 400 x 100 is halved to fit the limit: 200 x 50, with the proportions kept.
    QCOMPARE(window->size(), QSize(200, 50));
    QCOMPARE(f.shownPicture(), QSize(200, 50));
    const QRect row = f.view.visualRect(f.shown(1));
    QCOMPARE(window->pos().y(), f.view.viewport()->mapToGlobal(QPoint(0, row.bottom())).y());

    // A refused picture: an empty window of 200 x 200.
    window->hide();
    // The window was hidden first, so the wait is for this hover and not satisfied by the previous
    // picture.
    f.hover(2);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(200, 200));
    QVERIFY(f.shownPicture().isEmpty());

    // A slow picture overtaken by a newer request never shows.
    window->hide();
    f.hover(3);
    // The slow request must have reached the server before the next hover, or there would be
    // nothing to overtake.
    QTRY_COMPARE(http.count(QStringLiteral("/ref/3.png")), 1);
    f.hover(1);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(200, 50));
    QTest::qWait(1000);
    // A late picture would have turned the window into its own 50 x 50.
    QCOMPARE(window->size(), QSize(200, 50));
    QCOMPARE(f.shownPicture(), QSize(200, 50));

    // Once the pointer has left, a late picture opens no window.
    window->hide();
    f.hover(3);
    // The count goes from 1 to 2: the picture is requested again, and is under way when the
    // pointer leaves.
    QTRY_COMPARE(http.count(QStringLiteral("/ref/3.png")), 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.view.viewport(), &leave);
    QTest::qWait(1000);
    QVERIFY(!window->isVisible());

    // Resting on something else than a camera hides the window.
    f.hover(1);
    QTRY_VERIFY(window->isVisible());
    // A point 2 pixels above the viewport's lower edge, below the four rows.
    const QPoint below(5, f.view.viewport()->height() - 2);
    QHelpEvent elsewhere(QEvent::ToolTip, below, f.view.viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(f.view.viewport(), &elsewhere);
    QVERIFY(!window->isVisible());
}

void TestTreeView::escapeReleased()
{
    CustomLineEdit line;
    QSignalSpy escapes(&line, &CustomLineEdit::escape);
    // Releasing another key must stay silent, and a bare release of Escape, with no press before
    // it, is enough for the signal.
    QTest::keyRelease(&line, Qt::Key_A);
    QCOMPARE(escapes.size(), 0);
    QTest::keyRelease(&line, Qt::Key_Escape);
    QCOMPARE(escapes.size(), 1);
}

TREE_SUITE(TestTreeView);

#include "tst_treeview.moc"
