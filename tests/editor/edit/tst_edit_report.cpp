// The content report of the content editor, opened on content from the test
// server over loopback: its HTML for the edge cases, its window and menu, and
// printing to a PDF file read back with the poppler tools.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"

namespace
{

// A fixed date keeps the expected HTML the same on every day. html() passes it to the report, and
// head() puts it into the expected text.
const QString report_date = QStringLiteral("Monday 14 December 2026");

// Picks the menu entry with the given data and keeps the captions it saw.
class menu_user : public bw_ask_user
{
public:
    QString choose;
    QStringList seen;
    // With no matching entry the result is null, as when a user closes the menu without choosing.
    // The captions add up over several menus until cleanup() clears them, so an empty list also
    // proves that no menu was shown.
    QAction* menu_at(QMenu* menu, QPoint) override
    {
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
        {
            seen << action->text() + QLatin1Char('|') + action->data().toString();
            if (action->data().toString() == choose)
                chosen = action;
        }
        return chosen;
    }
};

// The linked argument is a semicolon-separated list of object ids. Its first entry supplies the
// text for the screen's heading in the report, and answer objects missing from it are counted in
// the red line.
QString screen(const QString& bwid, const QString& name, const QString& objects, const QString& linked)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>"
                                                            "<screen_id>")
           + name + QStringLiteral("</screen_id><object_list>") + objects + QStringLiteral("</object_list>")
           + QStringLiteral("<results_text_list>") + linked + QStringLiteral("</results_text_list>");
}

// The id serves as the element's tag name, so it must be unique within a screen.
QString object(const QString& id, int otype, const QString& extra = QString())
{
    return QStringLiteral("<") + id + QStringLiteral("><otype>") + QString::number(otype) + QStringLiteral("</otype>")
           + extra + QStringLiteral("</") + id + QStringLiteral(">");
}

QString text_object(const QString& id, const QString& bwml)
{
    return object(id, 1, QStringLiteral("<bwml>") + bwml + QStringLiteral("</bwml>"));
}

// The categories are appended as they are, so a caller that wants some must pass the complete
// bwcats element.
QString content(const QString& name, const QString& screen_list, const QString& categories)
{
    return QStringLiteral("<bwid>c-1</bwid><name>") + name + QStringLiteral("</name><c_type>1</c_type><cuid>ex</cuid>"
                                                                             "<screen_list>")
           + screen_list + QStringLiteral("</screen_list>") + categories;
}

// The id becomes the tag name and must also stand in the cat_list of the surrounding bwcats
// element. An empty type leaves an empty cat_type, which the report treats as 0.
QString category(const QString& id, const QString& name, const QString& type, const QString& screens)
{
    return QStringLiteral("<") + id + QStringLiteral("><cat_name>") + name + QStringLiteral("</cat_name><cat_type>") + type
           + QStringLiteral("</cat_type><s_list>") + screens + QStringLiteral("</s_list></") + id + QStringLiteral(">");
}

// The report's first lines for a content of that name and number of screens.
QString head(const QString& name, int screens)
{
    return QStringLiteral("<h1>") + name + QStringLiteral("</h1>\n<p><i>Made on ") + report_date
           + QStringLiteral("</i></p>\n<p>Version: next version</p>\n<p>Number of screens: ") + QString::number(screens)
           + QStringLiteral("</p>\n<h2>Categories</h2>\n");
}

const QString details = QStringLiteral("<br/>\n<h2>Screens</h2>\n");

// Two texts, one menu, one whole-number field; the menu linked, the field not.
const QString counted_objects = text_object(QStringLiteral("bw_object-t1"),
                                            QStringLiteral("Title<bws>x<bws>Is <bwf>1 < 2<bwf>?<bwb>hint<bws>no"))
                                + text_object(QStringLiteral("bw_object-t2"), QStringLiteral("other"))
                                + object(QStringLiteral("bw_object-m1"), 7)
                                + object(QStringLiteral("bw_object-f1"), 8, QStringLiteral("<field_type>4</field_type>"));

// True only if the program started, ended within 60 seconds, did not crash and returned 0. A
// program that is not installed gives false as well. The output receives standard output alone,
// and is left untouched on failure.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

// QObject has to be the first base class for moc. The other base supplies the server, connection,
// page and editor() that the tests use.
class tst_edit_report : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void html_data();
    void html();
    void one_window();
    void copy_all();
    void print_to_pdf();
    void print_preview();
    void print_dialog();
    void window_goes_with_the_editor();

private:
    void open(const QString& record, const QStringList& screens);
    void choose_in_report(const QString& data);

    QString spec;
    menu_user user;
};

void tst_edit_report::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    bw_ask_user::install(&user);
    // Saving an image does not create folders, and neither does pdftoppm, so the target folder has
    // to exist before the tests write to it.
    QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
}

void tst_edit_report::cleanup()
{
    // Ends the session first, then resets the scripted menu, so that each test starts with no
    // choice and no remembered captions.
    close_session();
    user.choose.clear();
    user.seen.clear();
}

// Shows the item by passing its synced record straight to the page. The last check makes sure the
// editor really holds c-1 before a report is made from it.
void tst_edit_report::open(const QString& record, const QStringList& screens)
{
    QVERIFY(start_server(record, screens));
    QVERIFY(open_page(spec));
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    QCOMPARE(editor()->content_id, QStringLiteral("c-1"));
}

// The choice must be set before the context slot is called, because the menu asks for it while
// that call is running. The position is arbitrary, as menu_user ignores it.
void tst_edit_report::choose_in_report(const QString& data)
{
    user.choose = data;
    editor()->content_report_context(QPoint(5, 5));
}

// The expected text is compared in full, line breaks included, so a change to the report's markup
// has to be repeated here and in head() and details.
void tst_edit_report::html_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QString>("expected");

    const QString one = QStringLiteral("s-1");
    // The empty cases: the Categories heading stays with nothing under it, and a screen without
    // objects gets its heading but no count lines.
    QTest::newRow("no categories, a screen without objects")
        << content(QStringLiteral("Plain"), one, QString())
        << QStringList{screen(one, QStringLiteral("First"), QString(), QString())}
        << head(QStringLiteral("Plain"), 1) + details + QStringLiteral("<br/>\n<h4>First</h4>\n");

    // Traced: the first linked object is t1, whose third bws part up to the bwb mark, without its
    // bwf marks, is "Is 1 < 2?", so the heading becomes "Q1: Is 1 &lt; 2?". Of the objects not
    // linked, the field f1 counts as an answer object and the text t2 does not, which gives 1 in
    // the red line.
    QTest::newRow("counts, field kind and the unlinked line")
        << content(QStringLiteral("Counts"), one, QString())
        << QStringList{screen(one, QStringLiteral("Q1"), counted_objects, QStringLiteral("bw_object-t1;bw_object-m1"))}
        << head(QStringLiteral("Counts"), 1) + details
               + QStringLiteral("<br/>\n<h4>Q1: Is 1 &lt; 2?</h4>\n<p>Texts: 2</p>\n<p>Menus: 1</p>\n"
                                "<p>Entry fields: 1</p>\n<p> &nbsp; Whole numbers: 1</p>\n"
                                "<p style=\"color:red;\">Answer objects left out of the results: 1</p>\n");

    // The first entry matches no object, so the heading is the bare screen name without a colon.
    // The button b1 is linked, so no red line follows.
    QTest::newRow("first results entry names no object")
        << content(QStringLiteral("Gone"), one, QString())
        << QStringList{screen(one, QStringLiteral("Lone"), object(QStringLiteral("bw_object-b1"), 4),
                              QStringLiteral("bw_object-zz;bw_object-b1"))}
        << head(QStringLiteral("Gone"), 1) + details + QStringLiteral("<br/>\n<h4>Lone</h4>\n<p>Buttons: 1</p>\n");

    // Six objects go in and five lines come out, the start button being the one dropped. The ids
    // run in a different order from the lines, which shows that the order comes from the report's
    // table and not from the object list. The results list is empty, and no red line is expected
    // here.
    QTest::newRow("start buttons are not counted, every other kind in table order")
        << content(QStringLiteral("Kinds"), one, QString())
        << QStringList{screen(one, QStringLiteral("All"),
                              object(QStringLiteral("bw_object-a"), 13) + object(QStringLiteral("bw_object-b"), 11)
                                  + object(QStringLiteral("bw_object-c"), 12) + object(QStringLiteral("bw_object-d"), 2)
                                  + object(QStringLiteral("bw_object-e"), 10) + object(QStringLiteral("bw_object-f"), 3),
                              QString())}
        << head(QStringLiteral("Kinds"), 1) + details
               + QStringLiteral("<br/>\n<h4>All</h4>\n<p>Shapes: 1</p>\n<p>Pictures: 1</p>\n<p>Videos: 1</p>\n"
                                "<p>Audios: 1</p>\n<p>Feedbacks: 1</p>\n");

    // Traced: the gap in "k1,,k2,k3" is skipped. For k1, "s-2,s-9,,s-1" loses the unknown s-9 and
    // the gap, leaving Two and then One in the category's own order. Kind 7 has no name, so k2
    // gets no italic line but keeps its empty list. The empty kind of k3 reads as 0, "Selection
    // and results".
    QTest::newRow("categories: kind names, unknown screens, kinds outside the names, a missing kind as 0")
        << content(QStringLiteral("Cats"), QStringLiteral("s-1,s-2"),
                   QStringLiteral("<bwcats><cat_list>k1,,k2,k3</cat_list>")
                       + category(QStringLiteral("k1"), QStringLiteral("Reading"), QStringLiteral("1"),
                                  QStringLiteral("s-2,s-9,,s-1"))
                       + category(QStringLiteral("k2"), QStringLiteral("Odd kind"), QStringLiteral("7"), QString())
                       + category(QStringLiteral("k3"), QStringLiteral("No kind"), QString(), QStringLiteral("s-1"))
                       + QStringLiteral("</bwcats>"))
        << QStringList{screen(QStringLiteral("s-1"), QStringLiteral("One"), QString(), QString()),
                       screen(QStringLiteral("s-2"), QStringLiteral("Two"), QString(), QString())}
        << head(QStringLiteral("Cats"), 2)
               + QStringLiteral("<h4>Reading</h4>\n<p><i>Results only</i></p>\n<ol>\n<li>Two</li>\n<li>One</li>\n</ol>\n"
                                "<h4>Odd kind</h4>\n<ol>\n</ol>\n<h4>No kind</h4>\n<p><i>Selection and results</i></p>\n<ol>\n"
                                "<li>One</li>\n</ol>\n")
               + details + QStringLiteral("<br/>\n<h4>One</h4>\n<br/>\n<h4>Two</h4>\n");

    // Names are plain text, so every markup character is escaped exactly once. The stored "&amp;"
    // is not taken for an entity: its ampersand is escaped again and gives "&amp;amp;".
    QTest::newRow("names shown literally")
        << content(QStringLiteral("Maths <b>&amp; more"), one,
                   QStringLiteral("<bwcats><cat_list>k1</cat_list>")
                       + category(QStringLiteral("k1"), QStringLiteral("A&B <i>"), QStringLiteral("0"), one)
                       + QStringLiteral("</bwcats>"))
        << QStringList{screen(one, QStringLiteral("x<y"), text_object(QStringLiteral("bw_object-t"), QStringLiteral("a & b")),
                              QStringLiteral("bw_object-t"))}
        << head(QStringLiteral("Maths &lt;b&gt;&amp;amp; more"), 1)
               + QStringLiteral("<h4>A&amp;B &lt;i&gt;</h4>\n<p><i>Selection and results</i></p>\n<ol>\n"
                                "<li>x&lt;y</li>\n</ol>\n")
               + details + QStringLiteral("<br/>\n<h4>x&lt;y: a &amp; b</h4>\n<p>Texts: 1</p>\n");
}

void tst_edit_report::html()
{
    QFETCH(QString, record);
    QFETCH(QStringList, screens);
    QFETCH(QString, expected);
    open(record, screens);
    // The HTML is asked for directly with the fixed date, so these rows need no report window.
    QCOMPARE(editor()->content_report_html(report_date), expected);
}

void tst_edit_report::one_window()
{
    // The name carries markup characters because the window title has to show them as they are,
    // while the report has to escape them to show the same text.
    open(content(QStringLiteral("Exam <b>&"), QStringLiteral("s-1"), QString()),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), counted_objects, QStringLiteral("bw_object-t1"))});
    // Set before the report is displayed, because the "Made on" line takes its date format from
    // this setting.
    editor()->database_settings.set_tag(QStringLiteral("date_format_long_day"), QStringLiteral("dddd d MMMM yyyy"));
    editor()->display_content_report();
    // QPointer turns null when the widget is deleted, so the later comparison can tell a window
    // that was reused from one that was replaced.
    QPointer<QTextEdit> window = editor()->report_window;
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->toPlainText().contains(QLatin1String("Made on ")
                                           + QDate::currentDate().toString(QStringLiteral("dddd d MMMM yyyy"))));
    QVERIFY(window->isReadOnly());
    // Without a parent, Qt will not delete the window along with the page. Its removal is left to
    // the editor, which window_goes_with_the_editor() checks.
    QVERIFY(!window->parent());
    // The mask keeps only the bits for the window type, so hints such as a title bar or close
    // button do not disturb the comparison.
    QCOMPARE(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(window->windowTitle(), QStringLiteral("Content report for Exam <b>&"));
    QVERIFY(window->toPlainText().contains(QLatin1String("Exam <b>&")));

    // The name is changed in the editor's record only. The second display must build the text anew
    // from that record and put it into the same window.
    editor()->content_record.set_tag(QStringLiteral("name"), QStringLiteral("Renamed"));
    editor()->display_content_report();
    QCOMPARE(editor()->report_window, window);
    QVERIFY(window->toPlainText().startsWith(QLatin1String("Renamed")));
    QVERIFY(!window->toPlainText().contains(QLatin1String("Exam <b>&")));
    int windows = 0;
    // Looks through all top-level widgets by object name, so a second report window would be found
    // even if report_window no longer pointed to it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == QLatin1String("content_report") ? 1 : 0;
    QCOMPARE(windows, 1);
    // The window must really be on screen before its picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/content_report_window.png")));
}

void tst_edit_report::copy_all()
{
    open(content(QStringLiteral("Copied"), QStringLiteral("s-1"), QString()),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), counted_objects, QString())});
    choose_in_report(QStringLiteral("copy_all"));   // no window yet: nothing
    // The list is empty because the slot returned before showing a menu, not because an entry was
    // refused.
    QVERIFY(user.seen.isEmpty());
    editor()->display_content_report();
    choose_in_report(QStringLiteral("copy_all"));
    // Compares captions, data and order together. The data strings are what choose_in_report()
    // selects by.
    QCOMPARE(user.seen, (QStringList{QStringLiteral("Copy all|copy_all"), QStringLiteral("Print preview...|print_preview"),
                                     QStringLiteral("Print...|print")}));
    const QTextCursor cursor = editor()->report_window->textCursor();
    QCOMPARE(cursor.selectionStart(), 0);
    // characterCount() includes the document's closing paragraph separator, which cannot be
    // selected, so a full selection ends one position earlier.
    QCOMPARE(cursor.selectionEnd(), editor()->report_window->document()->characterCount() - 1);
    // The clipboard must hold text from both the top of the report and the counts of a screen.
    QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("Copied")));
    QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("Texts: 2")));
}

void tst_edit_report::print_to_pdf()
{
    open(content(QStringLiteral("Printed <b>&"), QStringLiteral("s-1,s-2"),
                  QStringLiteral("<bwcats><cat_list>k1</cat_list>")
                      + category(QStringLiteral("k1"), QStringLiteral("Reading"), QStringLiteral("0"), QStringLiteral("s-1"))
                      + QStringLiteral("</bwcats>")),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), counted_objects, QStringLiteral("bw_object-t1;bw_object-m1")),
          screen(QStringLiteral("s-2"), QStringLiteral("Q2"), QString(), QString())});
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    QPrinter printer;
    // The PDF format and file name turn printing into a file that can be read back, so no real
    // printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    editor()->print_content_report(&printer);   // no window: nothing printed
    QVERIFY(!QFile::exists(pdf));
    editor()->display_content_report();
    editor()->print_content_report(&printer);
    QVERIFY(QFile::exists(pdf));

    QByteArray info;
    // This is the first of the poppler tools to run, so its message tells whoever sets up a
    // machine which package the test needs.
    QVERIFY2(run(QStringLiteral("pdfinfo"), {pdf}, &info), "pdfinfo (poppler-utils) must be installed");
    QVERIFY(info.contains("Pages:"));
    QVERIFY(!info.contains("Pages:          0"));
    QByteArray text;
    // The final dash sends the text to standard output, where run() collects it.
    QVERIFY(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text));
    const QString page_text = QString::fromUtf8(text);
    // The strings are unescaped, such as "Q1: Is 1 < 2?", because the page must show rendered text
    // and not HTML source.
    for (const char* expected : {"Printed <b>&", "Categories", "Reading", "Q1: Is 1 < 2?", "Q2", "Texts: 2", "Menus: 1",
                                 "Whole numbers: 1", "Answer objects left out of the results: 1", "Number of screens: 2"})
        QVERIFY2(page_text.contains(QLatin1String(expected)), expected);

    const QString prefix = QStringLiteral(BW_BUILD_DIR "/screenshots/content_report_pdf");
    // With -singlefile the picture is named prefix.png without a page number and only one page is
    // drawn, the first, so the red line has to be on that page. Fifty dots per inch is enough to
    // find a colour and keeps the pixel loop short.
    QVERIFY(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, prefix}));
    const QImage picture(prefix + QStringLiteral(".png"));
    QVERIFY(!picture.isNull());
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QColor c = picture.pixelColor(x, y);
            // Pure red (255, 0, 0) passes. White fails on green and blue, and black fails on red.
            // Pale edge pixels of the letters fail too, so more than ten hits means solid red
            // strokes.
            red += c.red() > 160 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    QVERIFY2(red > 10, "the unlinked line is printed red");
}

void tst_edit_report::print_preview()
{
    open(content(QStringLiteral("Previewed"), QStringLiteral("s-1"), QString()),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), QString(), QString())});
    editor()->display_content_report();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("preview.pdf"));
    QPointer<QPrintPreviewDialog> seen;
    // The timer is started before the menu choice because the dialog keeps choose_in_report() busy
    // in an event loop of its own, and the lambda runs inside that loop. It captures local
    // variables by reference, so it has to run before this test returns.
    QTimer::singleShot(0, this, [&] {
        // Finds the dialog only if it was created as a child of the report window.
        seen = editor()->report_window->findChild<QPrintPreviewDialog*>();
        if (!seen)
            return;
        // What the dialog asks for is drawn by the report's print slot.
        QPrinter printer;
        // The signal is sent with this test's own printer, so the slot's drawing lands in a file
        // that can be checked. Rejecting the dialog afterwards lets the blocked call return.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        emit seen->paintRequested(&printer);
        seen->reject();
    });
    choose_in_report(QStringLiteral("print_preview"));
    // The dialog may already be deleted at this point, so either a live pointer or the written
    // file shows that it was found.
    QVERIFY(!seen.isNull() || QFile::exists(pdf));
    QVERIFY(QFile::exists(pdf));
    QByteArray text;
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text));
    QVERIFY(text.contains("Previewed"));
}

void tst_edit_report::print_dialog()
{
    open(content(QStringLiteral("Dialog"), QStringLiteral("s-1"), QString()),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), QString(), QString())});
    editor()->display_content_report();
    QPointer<QPrintDialog> seen;
    QString title;
    // Same pattern as in print_preview(): the lambda runs while the print dialog is open.
    // Rejecting it ends the dialog without printing.
    QTimer::singleShot(0, this, [&] {
        seen = editor()->report_window->findChild<QPrintDialog*>();
        if (!seen)
            return;
        // Copied while the dialog is open, so the title can be compared after it has closed.
        title = seen->windowTitle();
        seen->reject();
    });
    choose_in_report(QStringLiteral("print"));
    QCOMPARE(title, QStringLiteral("Print the content report"));
    QVERIFY(seen);   // released later, not inside its own signal
    // Objects marked with deleteLater() wait for a deferred delete event. Sending those events by
    // hand releases the dialog now, and the cleared pointer proves that it had been marked and was
    // not simply kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!seen);
}

void tst_edit_report::window_goes_with_the_editor()
{
    open(content(QStringLiteral("Gone"), QStringLiteral("s-1"), QString()),
         {screen(QStringLiteral("s-1"), QStringLiteral("Q1"), QString(), QString())});
    editor()->display_content_report();
    QPointer<QTextEdit> window = editor()->report_window;
    QVERIFY(window);
    // The window has no parent, so its pointer turns null only if the editor deletes it while the
    // session closes. cleanup() calls close_session() again after this test, so a second call must
    // do no harm.
    close_session();
    QVERIFY(!window);
}

// The macro creates the QApplication that the widgets, the clipboard and the printing need, and
// runs the private slots as tests.
QTEST_MAIN(tst_edit_report)
#include "tst_edit_report.moc"
