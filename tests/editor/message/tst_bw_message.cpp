// The non-blocking message box and the bare progress window.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "bw_message.h"
#include "bw_progress_window.h"

// Builds real bw_message and bw_progress_window widgets and reads their state back through the
// public label and progress_bar and through Qt's own getters. The message box takes its content
// through show_text, which also decides whether it is visible, how the text is formatted and how
// large the box becomes. The progress window stays hidden until set_up gives it a range and a
// title, which may carry the bar's format as a second part.
class tst_bw_message : public QObject
{
    Q_OBJECT

private slots:
    void box_is_built_as_a_title_bar_only_window_on_top();
    void show_text_shows_the_text_and_fits_the_box();
    void show_text_data();
    void show_text();
    void a_new_text_replaces_the_one_on_show();
    void button_hides_the_box_for_reuse();
    void outside_text_is_plain_and_the_box_stays_on_the_screen_data();
    void outside_text_is_plain_and_the_box_stays_on_the_screen();
    void own_text_keeps_its_format();
    void progress_window_set_up_data();
    void progress_window_set_up();
    void progress_window_is_a_fixed_dialog();
};

void tst_bw_message::box_is_built_as_a_title_bar_only_window_on_top()
{
    bw_message box(nullptr, QStringLiteral("Brenlow Editor: Server A"), QStringLiteral("OK"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Brenlow Editor: Server A"));
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    // CustomizeWindowHint turns off the default title bar buttons, so closing goes through the
    // box's own button or an empty text.
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    // Not modal, so the rest of the program stays usable while the box is open.
    QVERIFY(!box.isModal());
    QCOMPARE(box.size(), QSize(400, 150));
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("OK"));
    QVERIFY(box.label->wordWrap());
    QCOMPARE(box.label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

void tst_bw_message::show_text_shows_the_text_and_fits_the_box()
{
    bw_message box(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
    // 84 characters taken 8 times make 672: enough to wrap, and below the 2000 at which outside
    // text is cut.
    const QString long_text = QStringLiteral("The connection to the server was lost while the users page was "
                                             "sending its changes. ")
                                  .repeated(8);
    box.show_text(long_text);
    QVERIFY(box.isVisible());
    // The comparison is exact, so no break characters may be put into words of ordinary length.
    QCOMPARE(box.label->text(), long_text);
    const QSize hint = box.label->sizeHint();
    QCOMPARE(box.minimumWidth(), hint.width());
    // The box's least size follows the label, with 80 pixels more in height.
    QCOMPARE(box.minimumHeight(), hint.height() + 80);
    // Wrapped, the label's hint stays far narrower than the text on one line.
    QVERIFY(hint.width() < box.label->fontMetrics().horizontalAdvance(long_text));
}

// The rows pair the state before the call with the text. An empty text means hide, and is harmless
// on a box that is already hidden.
void tst_bw_message::show_text_data()
{
    QTest::addColumn<bool>("shown_before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown_after");

    QTest::newRow("text shows a hidden box") << false << QStringLiteral("Saved.") << true;
    QTest::newRow("empty text hides a box on show") << true << QString() << false;
    QTest::newRow("empty text leaves a hidden box hidden") << false << QString() << false;
}

void tst_bw_message::show_text()
{
    QFETCH(bool, shown_before);
    QFETCH(QString, text);
    QFETCH(bool, shown_after);

    bw_message box(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
    if (shown_before)
        box.show_text(QStringLiteral("before"));
    QCOMPARE(box.isVisible(), shown_before);
    box.show_text(text);
    QCOMPARE(box.isVisible(), shown_after);
    // The label takes the empty text too, so a hidden box does not hold on to its last message.
    QCOMPARE(box.label->text(), text);
}

void tst_bw_message::a_new_text_replaces_the_one_on_show()
{
    bw_message box(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
    box.show_text(QStringLiteral("first"));
    box.show_text(QStringLiteral("second"));
    QCOMPARE(box.label->text(), QStringLiteral("second"));
    QVERIFY(box.isVisible());
}

void tst_bw_message::button_hides_the_box_for_reuse()
{
    // QPointer turns null when its object is deleted, which lets the check after the click tell a
    // hidden box from a destroyed one.
    QPointer<bw_message> box = new bw_message(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
    box->show_text(QStringLiteral("first"));
    box->findChild<QPushButton*>()->click();
    QVERIFY(box);
    QVERIFY(!box->isVisible());
    box->show_text(QStringLiteral("again"));
    QVERIFY(box->isVisible());
    // The box has no parent that would delete it.
    delete box.data();
}

void tst_bw_message::outside_text_is_plain_and_the_box_stays_on_the_screen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Read as rich text this would ask for a picture of 16000 by 16000 pixels. As plain text it is
    // a short line of characters.
    const QString image = QStringLiteral("<img width='16000' height='16000'>");
    const QString prompt = QStringLiteral("<h1>Session expired</h1>Re-enter your password at "
                                          "<a href='http://127.0.0.1/'>the log-on page</a>");
    const QString words = QStringLiteral("Explanation ").repeated(500);
    // The second column is the text as it should read in the box: markup stays visible as typed,
    // and long texts are cut.
    QTest::newRow("a huge image") << image << image;
    QTest::newRow("a forged prompt with a link") << prompt << prompt;
    // 12 characters taken 500 times make 6000. The first 1997 are kept and three dots bring the
    // total to 2000, even where that splits a word: this one ends in Expla...
    QTest::newRow("6000 characters") << words << words.left(1997) + QStringLiteral("...");
    // There is no blank to wrap at, so without added break points the line would be far wider than
    // the screen.
    QTest::newRow("one word of 5000 characters")
        << QString(5000, QLatin1Char('W')) << QString(1997, QLatin1Char('W')) + QStringLiteral("...");
    // 1901 characters stay under the cut, so the text is kept whole. The height has to be held
    // within the screen by other means than shortening.
    QTest::newRow("1900 line breaks") << QString(1900, QLatin1Char('\n')) + QLatin1Char('x')
                                      << QString(1900, QLatin1Char('\n')) + QLatin1Char('x');
}

void tst_bw_message::outside_text_is_plain_and_the_box_stays_on_the_screen()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // Runs once with outside_text named and once with the default argument, so that a caller who
    // names nothing gets the plain treatment too.
    for (const bool stated : {true, false})
    {
        bw_message box(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
        // Outside text is what a box shows unless told otherwise.
        if (stated)
            box.show_text(text, bw_shown_text::outside_text);
        else
            box.show_text(text);
        QVERIFY(box.isVisible());
        QCOMPARE(box.label->textFormat(), Qt::PlainText);
        // Zero width spaces let long words wrap and are not seen by the reader, so they are taken
        // out of the copy before comparing.
        QCOMPARE(box.label->text().remove(QChar(0x200B)), shown);
        // The available area leaves out task bars and the like, so the whole box can be seen.
        const QRect area = box.screen()->availableGeometry();
        QVERIFY2(box.width() <= area.width() && box.height() <= area.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    }
}

void tst_bw_message::own_text_keeps_its_format()
{
    bw_message box(nullptr, QStringLiteral("T"), QStringLiteral("OK"));
    box.show_text(QStringLiteral("<b>Saved.</b>"), bw_shown_text::own_text);
    // AutoText lets Qt recognise the tags, so Saved. is shown in bold.
    QCOMPARE(box.label->textFormat(), Qt::AutoText);
    QCOMPARE(box.label->text(), QStringLiteral("<b>Saved.</b>"));
    // The same box takes an outside text plain afterwards.
    box.show_text(QStringLiteral("<b>from a server</b>"));
    // The format has to be set on each call; set once, it would let a later server text through as
    // markup.
    QCOMPARE(box.label->textFormat(), Qt::PlainText);
}

void tst_bw_message::progress_window_set_up_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("window_title");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("bar_text");

    // With no second part the format is a blank and the percentage: 50 of 200 gives 25%.
    QTest::newRow("title alone shows the percentage")
        << 200 << QStringLiteral("Uploading") << QStringLiteral("Uploading") << QStringLiteral(" %p%") << 50
        << QStringLiteral(" 25%");
    // The title is split at <|>. Qt replaces %v with the value and %m with the maximum, here 3 and
    // 100.
    QTest::newRow("second part is the bar format after a space")
        << 100 << QStringLiteral("Publishing<|>part %v of %m") << QStringLiteral("Publishing")
        << QStringLiteral(" part %v of %m") << 3 << QStringLiteral(" part 3 of 100");
    QTest::newRow("empty second part leaves only the space")
        << 10 << QStringLiteral("Saving<|>") << QStringLiteral("Saving") << QStringLiteral(" ") << 4
        << QStringLiteral(" ");
    QTest::newRow("empty first part gives an empty title")
        << 10 << QStringLiteral("<|>%v") << QString() << QStringLiteral(" %v") << 7 << QStringLiteral(" 7");
    // B holds no placeholder, so the bar shows it unchanged at any value.
    QTest::newRow("parts after the second are not used")
        << 10 << QStringLiteral("A<|>B<|>C") << QStringLiteral("A") << QStringLiteral(" B") << 1
        << QStringLiteral(" B");
}

void tst_bw_message::progress_window_set_up()
{
    QFETCH(int, range);
    QFETCH(QString, title);
    QFETCH(QString, window_title);
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, bar_text);

    QWidget owner;
    bw_progress_window window(&owner);
    // A value left from earlier use; set_up has to put the bar back to 0.
    window.progress_bar->setValue(5);
    window.set_up(range, title);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), window_title);
    QCOMPARE(window.progress_bar->minimum(), 0);
    QCOMPARE(window.progress_bar->maximum(), range);
    QCOMPARE(window.progress_bar->value(), 0);
    QCOMPARE(window.progress_bar->format(), format);
    window.progress_bar->setValue(value);
    QCOMPARE(window.progress_bar->text(), bar_text);
}

void tst_bw_message::progress_window_is_a_fixed_dialog()
{
    // Declared before the window so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget owner;
    bw_progress_window window(&owner);
    QCOMPARE(window.parentWidget(), &owner);
    QVERIFY(window.windowFlags() & Qt::WindowTitleHint);
    // The window type shares its bits with other types, so it is masked out and compared as a
    // whole instead of testing for the flag.
    QCOMPARE(window.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(window.size(), QSize(250, 40));
    QVERIFY(!window.isVisible());
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_bw_message)
#include "tst_bw_message.moc"
