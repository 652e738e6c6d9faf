// Every resource that the product's sources and style sheets name is compiled into the program.
#include "omtest.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// A name that is a literal or a style sheet's url(); names built with arguments are left out.
const QRegularExpression resourceName(QStringLiteral(R"re((?:"|url\()(:/[A-Za-z0-9_][A-Za-z0-9_./-]*)(?="|\)))re"));

// The image reader finds an image named without its suffix by trying the known ones.
bool held(const QString &name)
{
    if (QFileInfo(name).isFile())
        return true;
    const QList<QByteArray> suffixes = QImageReader::supportedImageFormats();
    return std::any_of(suffixes.begin(), suffixes.end(), [&name](const QByteArray &suffix) {
        return QFileInfo(name + QLatin1Char('.') + QString::fromLatin1(suffix)).isFile();
    });
}

bool productFolder(const QFileInfo &folder)
{
    static const QStringList others = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("scripts")};
    return !others.contains(folder.fileName()) && !folder.fileName().startsWith(QLatin1Char('.'))
           && !QFileInfo::exists(folder.filePath() + QStringLiteral("/CMakeCache.txt"));
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void namedResourcesExist();
};

void TestResources::namedResourcesExist()
{
    const QString root = qEnvironmentVariable("OM_TEST_SOURCE_DIR");
    QVERIFY(QFileInfo(root + QStringLiteral("/CMakeLists.txt")).isFile());
    const QStringList filters = {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.css")};
    QStringList files;
    for (const QFileInfo &top : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!productFolder(top))
            continue;
        QDirIterator it(top.filePath(), filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    QStringList missing;
    int names = 0;
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = resourceName.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            ++names;
            if (!held(name))
                missing << QDir(root).relativeFilePath(path) + QStringLiteral(": ") + name;
        }
    }
    // The scan itself must see the names it is there for.
    QVERIFY2(names > 100, qPrintable(QString::number(names)));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
}

OM_TEST_MAIN(TestResources)
#include "tst_resources.moc"
