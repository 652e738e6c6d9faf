/*
 * Checks LevelInfoDialog without showing it: a Level goes in, the editors are found by widget
 * type, accept() is called directly, and level() is compared with what was entered.
 */
#include "mosaicsuites.h"

#include "messagerecorder.h"
#include "mosaic/levelinfodialog.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

class TestLevelInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void durations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("shown");
        QTest::newRow("ordinary") << 30 << 30;
        // QSpinBox stops at 99 by default, so without a raised maximum 300 would be shown and
        // stored as 99.
        QTest::newRow("above 99 s") << 300 << 300;
        QTest::newRow("longest") << 9999999 << 9999999;
        // The one row whose columns differ: 0 is shown as 1, and accepting stores that 1.
        QTest::newRow("zero") << 0 << 1;
    }

    // Durations up to the mosaic's longest default are kept as they are.
    void durations()
    {
        QFETCH(int, seconds);
        QFETCH(int, shown);
        Level level;
        level.setName(QStringLiteral("Night"));
        level.setSeconds(seconds);
        LevelInfoDialog dialog(level);
        auto *spin = dialog.findChild<QSpinBox *>();
        QCOMPARE(spin->value(), shown);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.level().seconds(), shown);
        QCOMPARE(dialog.level().name(), QStringLiteral("Night"));
    }

    void names()
    {
        MessageRecorder boxes;
        Level level;
        level.setName(QStringLiteral("level_1"));
        level.setSeconds(10);
        LevelInfoDialog dialog(level);
        auto *name = dialog.findChild<QLineEdit *>();
        QCOMPARE(name->text(), QStringLiteral("level_1"));
        name->clear();
        dialog.accept();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QString());
        QCOMPARE(boxes.lastText(), QStringLiteral("Empty name!"));
        // A new QDialog already has the result Rejected, so this proves that accept() did not
        // complete, not that reject() ran.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.level().name(), QStringLiteral("level_1"));

        // The same dialog must still accept after a refusal, and the surrounding spaces must
        // survive untrimmed.
        name->setText(QStringLiteral("  Day "));
        dialog.findChild<QSpinBox *>()->setValue(45);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.level().name(), QStringLiteral("  Day "));
        QCOMPARE(dialog.level().seconds(), 45);
    }
};

MOSAIC_SUITE(TestLevelInfoDialog);

#include "tst_levelinfodialog.moc"
