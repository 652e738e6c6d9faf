/*
 * Checks the export report at two levels: reportHtml() is compared as text with no window, then
 * the ExportsInfo dialog is shown, measured against its page and printed. The dialog tests keep an
 * order: a spy on loadFinished is made, the dialog is shown, and the page is measured or printed
 * once the load has been reported. The tests take their video from report(), so the times in the
 * expected pages come from there. main() supplies the profile store that stays set while they run.
 */
#include "modaldriver.h"

#include "core/appstate.h"
#include "exports/exportsinfo.h"
#include "omtest.h"
#include "profiles/profilesettings.h"
#include "session/webview.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QWebEnginePage>

namespace {

OmVideo report(const QList<OmVideo::Md5Sum> &sums)
{
    OmVideo video;
    // The start carries 30 seconds, yet the expected texts stop at the minute: 10:00:30 has to
    // read 10:00.
    video.setParameter("from", QDateTime(QDate(2024, 3, 1), QTime(10, 0, 30)));
    video.setParameter("to", QDateTime(QDate(2024, 3, 2), QTime(9, 5)));
    video.setMd5Sums(sums);
    return video;
}

const QString style = QStringLiteral("style=\"border: 1px solid black; border-collapse: collapse\"");

} // namespace

// The export report: its page as text, and a print to PDF through the web engine, which needs
// a display.
class TestExportsReport : public QObject
{
    Q_OBJECT

private slots:
    void emptyReportHasTheHeaderOnly()
    {
        const QString html = ExportsInfo::reportHtml(report({}), "Gate", "dd/MM/yyyy");
        // arg() fills in all the %1 marks at once, so one call styles the table and both header
        // cells. Without sums the table still stands, with an empty body.
        QCOMPARE(html, QString("<html><head></head><body><p>Source : <b>Gate</b></p>"
                               "<p>Start : <b>01/03/2024 10:00</b></p><p>End : <b>02/03/2024 09:05</b></p>"
                               "<table %1 align=\"center\" cellpadding=10><thead><th %1>File</th>"
                               "<th %1>Sum</th></thead><tbody></tbody></table></body></html>").arg(style));
        QCOMPARE(style.size(), 58);
    }

    void rowsInOrderAndServerTextsEscaped()
    {
        // The file names are out of alphabetical order, so a sorted table would fail. The %2 in
        // the source name would be replaced if the name were filled in before a later arg(), and
        // its <b> has to come out as text.
        const QString html = ExportsInfo::reportHtml(
            report({{"md5", "b.mkv", "22"}, {"md5", "<script>a</script>.mkv", "11"}}),
            "Gate %2 <b>", "MM/dd/yyyy");
        QVERIFY(html.contains(QString("<tbody><tr><td %1>b.mkv</td><td %1>22</td></tr>"
                                      "<tr><td %1>&lt;script&gt;a&lt;/script&gt;.mkv</td><td %1>11</td></tr></tbody>")
                                  .arg(style)));
        QVERIFY(html.contains("Source : <b>Gate %2 &lt;b&gt;</b>"));
        QVERIFY(html.contains("Start : <b>03/01/2024 10:00</b>"));
        QVERIFY(!html.contains("<script>"));
    }

    // The report opens at the size of its page, within the screen: the web view has no size of
    // its own, and a dialog sized by it showed a corner of the table.
    void opensAtThePagesSize()
    {
        QList<OmVideo::Md5Sum> sums;
        for (int file = 0; file < 4; ++file)
            sums.append({"md5", QString("/exports/Gate/2024-03-01/Gate_2024-03-01_10-00-30_part%1.mkv").arg(file),
                         "d41d8cd98f00b204e9800998ecf8427e"});
        ExportsInfo info(report(sums), "Gate");
        QSignalSpy loaded(info.view(), &QWebEngineView::loadFinished);
        info.show();
        QVERIFY(loaded.wait(20000));
        const QRect screen = info.screen()->availableGeometry();
        QVERIFY2(screen.contains(info.geometry()), qPrintable(QString("%1,%2 %3x%4").arg(info.x()).arg(info.y())
                                                                  .arg(info.width()).arg(info.height())));
        // The page's size can reach the view later than loadFinished, so it is polled until it is
        // not empty.
        QTRY_VERIFY(!info.view()->page()->contentsSize().isEmpty());
        const QSizeF page = info.view()->page()->contentsSize();
        QVERIFY2(page.width() <= info.view()->width() && page.height() <= info.view()->height(),
                 qPrintable(QString("page %1x%2, view %3x%4").arg(page.width()).arg(page.height())
                                .arg(info.view()->width()).arg(info.view()->height())));
        info.reject();
    }

    void printsToPdfAndKeepsThePrinter()
    {
        // Declared before the dialog, the folder outlives it and the printer that writes into the
        // folder.
        QTemporaryDir folder;
        ExportsInfo info(report({{"md5", "a.mkv", "1"}}), "Gate");
        QSignalSpy loaded(info.view(), &QWebEngineView::loadFinished);
        info.show();
        QVERIFY(loaded.wait(20000));
        QPrinter *printer = info.printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(folder.filePath("report.pdf"));

        ModalDriver driver;
        // The answer is queued before the click, because the print dialog is opened and accepted
        // within click(): the check after it already expects printing to have begun.
        driver.then([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
        QSignalSpy printed(info.view(), &QWebEngineView::printFinished);
        info.findChild<QPushButton *>("print")->click();
        // A short page may be printed before this line runs, so a finished print passes as well as
        // a running one.
        QVERIFY(info.isPrinting() || !printed.isEmpty());
        // The dialog does not go while the page prints into its printer.
        info.reject();
        QVERIFY(info.isVisible() || !printed.isEmpty());
        // The count is looked at first: wait() reacts to a new signal and would time out if the
        // print had already ended.
        QVERIFY(printed.count() == 1 || printed.wait(30000));
        QVERIFY(printed.first().first().toBool());
        QFile pdf(folder.filePath("report.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(4) == "%PDF");

        // A second print starts from the same printer and its choices.
        driver.then([printer](QWidget *dialog) {
            auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
            QVERIFY(printDialog);
            QCOMPARE(printDialog->printer(), printer);
            printDialog->reject();
        });
        info.findChild<QPushButton *>("print")->click();
        QVERIFY(driver.done());
        // The rejected print dialog starts no print, so this time reject() closes the report at
        // once.
        QVERIFY(!info.isPrinting());
        info.reject();
        QVERIFY(!info.isVisible());
    }
};

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    ProfileSettings profile;
    AppState::setProfileStore(&profile);
    TestExportsReport test;
    const int failures = OmTest::exec(&test, argc, argv);
    // The store is taken back before the local profile is destroyed, so AppState keeps no pointer
    // to a dead object.
    AppState::setProfileStore(nullptr);
    return OmTest::exitCode(failures);
}

#include "tst_exportsreport.moc"
