// The roads' reader of the clock that the demo's player burns into its pictures, on every picture
// of each camera's ten-second loop: the pattern around the row of bits never reads as a clock,
// at the picture's own size and at the size of the records cell in the roads' window.
#include "democlip.h"
#include "demoplayerstream.h"
#include "omtest.h"
#include "pictureclock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QtTest>

namespace {

constexpr qint64 LoopMs = 10000;

// The pictures of a forward segment of `length` ms from `start`, as ffmpeg makes them for a
// player, at `size`.
QList<QImage> pictures(const QString &source, qint64 start, const QSize &size, QString *error)
{
    const DemoPlayerStream::Segment segment{source, QStringLiteral("Entrance"), start, 1, 1.0, LoopMs, {}};
    QStringList arguments = DemoPlayerStream::arguments(segment, DemoPlayerStream::Pacing::AsMade);
    // The pictures go out raw instead of encoded.
    arguments = arguments.mid(0, arguments.indexOf(QStringLiteral("-vf")) + 2);
    arguments << "-s" << QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) << "-f" << "rawvideo"
              << "-pix_fmt" << "rgb24" << "pipe:1";
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        *error = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return {};
    }
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 3;
    QList<QImage> images;
    for (qsizetype at = 0; at + bytes <= raw.size(); at += bytes) {
        const QImage picture(reinterpret_cast<const uchar *>(raw.constData() + at), size.width(), size.height(),
                             size.width() * 3, QImage::Format_RGB888);
        images.append(picture.convertToFormat(QImage::Format_RGB32));
    }
    return images;
}

} // namespace

class TestPictureClock : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryPictureOfTheLoop_data();
    void readsEveryPictureOfTheLoop();
};

void TestPictureClock::readsEveryPictureOfTheLoop_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");
    const QSize own(DemoClip::Width, DemoClip::Height);
    // The records cell of the roads' 1280 x 800 screen shows the picture this large.
    const QSize cell(432, 243);
    for (const char *source : {"testsrc2", "testsrc", "mandelbrot", "testsrc2,hue=h=200", "testsrc,hue=h=90",
                               "smptehdbars"}) {
        QTest::addRow("%s, own size", source) << QString::fromLatin1(source) << own;
        QTest::addRow("%s, records cell", source) << QString::fromLatin1(source) << cell;
    }
}

void TestPictureClock::readsEveryPictureOfTheLoop()
{
    QFETCH(QString, source);
    QFETCH(QSize, size);
    const QDateTime start(QDate(2026, 12, 16), QTime(22, 16, 40));
    QString error;
    const QList<QImage> loop = pictures(source, start.toMSecsSinceEpoch(), size, &error);
    QVERIFY2(loop.size() >= LoopMs * DemoClip::FramesPerSecond / 1000, qPrintable(error));
    const int first = start.time().msecsSinceStartOfDay() / 1000;
    QStringList wrong;
    for (int n = 0; n < loop.size(); ++n) {
        const int read = PictureClock::read(loop.at(n), loop.at(n).rect());
        const int shown = first + n / DemoClip::FramesPerSecond;
        // A picture on a second's boundary may carry the second before, by rounding.
        if (read != shown && !(n % DemoClip::FramesPerSecond == 0 && read == shown - 1))
            wrong << QStringLiteral("picture %1: %2 for %3").arg(n).arg(read).arg(shown);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestPictureClock test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}
#include "tst_pictureclock.moc"
