#include "tst_mainwindows.h"

#include "cells/cameracell.h"
#include "cells/cellfactory.h"
#include "omtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// What a live position of a screen window becomes here: a camera cell without a viewer, which
// the offscreen platform could not draw.
class LivePosition : public CameraCell
{
public:
    using CameraCell::CameraCell;
    int type() const override { return 1; }
};

} // namespace

int main(int argc, char **argv)
{
    CellFactory::registerType(1, [](const QSharedPointer<Context> &context, QWidget *parent) {
        return new LivePosition(context, parent);
    });
    QTemporaryDir &home = OmTest::useTemporaryHome();
    // Two monitors side by side, for the screen window.
    const QString screens = QDir(home.path()).filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QFile::encodeName(screens));
    QApplication app(argc, argv);
    TestMainWindows tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return OmTest::exitCode(OmTest::exec(&tc, argc, argv));
}
