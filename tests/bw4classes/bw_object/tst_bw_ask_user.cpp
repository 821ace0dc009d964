/*
 * Opens the real question and warning boxes through bw_ask_user::current() and answers them with
 * the Return key. A zero timer is queued first, because the call that opens the box does not
 * return until the box is answered; the timer's function then records what the box shows and
 * closes it.
 */
#include "bw_ask_user.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The Qt dialogs behind the seam, as a person meets them: Enter presses the
// default button.
class tst_bw_ask_user : public QObject
{
    Q_OBJECT

private slots:
    void enter_presses_the_default_data();
    void enter_presses_the_default();
};

void tst_bw_ask_user::enter_presses_the_default_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("default_button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("question") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("warning question") << true << int(QMessageBox::No) << false;
}

void tst_bw_ask_user::enter_presses_the_default()
{
    QFETCH(bool, warning);
    QFETCH(int, default_button);
    QFETCH(bool, answer);

    int seen = -1;
    QString text;
    // Runs inside the dialog's own event loop.
    QTimer::singleShot(0, this, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        // Read before the key press, which closes the box. The -1 set beforehand matches no
        // expected button, so a box that was not reached fails the comparison.
        seen = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    bw_ask_user& seam = bw_ask_user::current();
    const bool yes = warning ? seam.warning_question(nullptr, "Title", "Delete it?")
                             : seam.question(nullptr, "Title", "Delete it?");
    QCOMPARE(text, QString("Delete it?"));
    QCOMPARE(seen, default_button);
    QCOMPARE(yes, answer);
}

QTEST_MAIN(tst_bw_ask_user)
#include "tst_bw_ask_user.moc"
