// The progress dialog of the quit sequence: its look, and the end of the
// program it forces after 250 ticks whatever the connections are doing.

#include <QEventLoop>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "bw_quit_progress.h"

class tst_bw_quit_progress : public QObject
{
    Q_OBJECT

private slots:
    void built_as_a_bare_bar()
    {
        QWidget parent;
        bw_quit_progress dialog(&parent, QStringLiteral("Closing"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Closing"));
        QCOMPARE(dialog.size(), QSize(250, 40));
        QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(dialog.progress_bar);
        QCOMPARE(dialog.progress_bar->minimum(), 0);
        QCOMPARE(dialog.progress_bar->maximum(), 250);
        QCOMPARE(dialog.progress_bar->value(), 0);
        QVERIFY(!dialog.progress_bar->isTextVisible());
        auto* timer = dialog.findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        QVERIFY(!timer->isSingleShot());
    }

    // Last: the forced quit ends this process's event loops for good.
    void ends_the_program_after_250_ticks()
    {
        bw_quit_progress dialog(nullptr, QStringLiteral("Closing"));
        dialog.findChild<QTimer*>()->stop();
        for (int n = 0; n < 250; ++n)
            QVERIFY(QMetaObject::invokeMethod(&dialog, "update_progress_bar"));
        QCOMPARE(dialog.progress_bar->value(), 250);

        QEventLoop loop;
        QTimer::singleShot(3000, &loop, [&loop] { loop.exit(7); });
        QTimer::singleShot(300, &loop, [&loop] { loop.exit(5); });
        QCOMPARE(loop.exec(), 5);   // nothing was scheduled after 250 ticks

        QVERIFY(QMetaObject::invokeMethod(&dialog, "update_progress_bar"));
        QCOMPARE(dialog.quit_progress_count, qint16(251));
        QVERIFY(!dialog.findChild<QTimer*>()->isActive());
        QEventLoop quitting;
        QTimer::singleShot(3000, &quitting, [&quitting] { quitting.exit(7); });
        QCOMPARE(quitting.exec(), 0);   // the application's quit ended the loop
    }
};

QTEST_MAIN(tst_bw_quit_progress)
#include "tst_bw_quit_progress.moc"
