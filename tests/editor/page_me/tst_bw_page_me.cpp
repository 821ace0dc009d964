// The user's own page: the logged-on-as line and the connecting block show
// names and texts from the user's file and the server as they are, never as
// markup.

#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include "bw_page_me.h"

namespace
{
// The page with its labels in reach.
class open_page_me : public bw_page_me
{
public:
    using bw_page_me::bw_page_me;
    using bw_page_me::connecting_label;
    using bw_page_me::logged_on_label;
};

// Only the tags these tests need. The expected texts below repeat the wording "Connection:" and
// "Logged on as:", so change both together.
const char* const spec_text = "<connection>Connection:</connection><logged_on_as>Logged on as:</logged_on_as>"
                              "<local_log_on>you, on this computer</local_log_on>";

// What a rich label shows, as text.
QString rendered(const QString& html)
{
    // Parsing the HTML turns escaped characters back into the original ones, while unescaped
    // markup disappears: a raw "<h1>Boss</h1>" would come back as "Boss".
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
}

class tst_bw_page_me : public QObject
{
    Q_OBJECT

private slots:
    void logged_on_line_shows_names_as_they_are_data();
    void logged_on_line_shows_names_as_they_are();
    void connection_info_is_plain();
};

// Qt Test pairs this with the test of the same name without _data and runs that test once for each
// row.
void tst_bw_page_me::logged_on_line_shows_names_as_they_are_data()
{
    // Values are streamed in the order the columns are added, and QFETCH finds them by these
    // names.
    QTest::addColumn<QString>("connection_name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain names") << QStringLiteral("Exams") << QStringLiteral("ann") << QStringLiteral("Administrator");
    // Taken as markup, the image would vanish from the text and blow up the label's size, so both
    // kinds of check would catch it.
    QTest::newRow("markup in the connection name")
        << QStringLiteral("<img width='16000' height='16000'>") << QStringLiteral("ann")
        << QStringLiteral("Administrator");
    QTest::newRow("a link in the user name") << QStringLiteral("Exams")
                                             << QStringLiteral("<a href='http://127.0.0.1/'>ann</a>")
                                             << QStringLiteral("Administrator");
    // The entity must survive as typed: a title that was not escaped would show "& more" instead
    // of "&amp; more".
    QTest::newRow("markup and entities in the server's title")
        << QStringLiteral("Exams") << QStringLiteral("ann") << QStringLiteral("<h1>Boss</h1> &amp; more");
}

void tst_bw_page_me::logged_on_line_shows_names_as_they_are()
{
    QFETCH(QString, connection_name);
    QFETCH(QString, username);
    QFETCH(QString, title);

    open_page_me page(nullptr, QLatin1String(spec_text));
    page.connection_record = QStringLiteral("<connection_name>") + connection_name
                             + QStringLiteral("</connection_name><username>") + username
                             + QStringLiteral("</username>");
    // Type 5 goes with the super_user_title tag set next, which is where the title in the line
    // comes from.
    page.user_type = 5;
    page.set_up_for_user(QStringLiteral("<super_user_title>") + title + QStringLiteral("</super_user_title>"));
    page.display_page();
    QVERIFY(page.logged_on_label);
    QCOMPARE(page.logged_on_label->textFormat(), Qt::RichText);
    // For the first row this is "Connection: Exams", a line break, then "Logged on as: ann
    // (Administrator)".
    QCOMPARE(rendered(page.logged_on_label->text()),
             QStringLiteral("Connection: ") + connection_name + QStringLiteral("\nLogged on as: ") + username
                 + QStringLiteral(" (") + title + QLatin1Char(')'));
    // Whatever the names hold, the line stays a line.
    QVERIFY(page.logged_on_label->sizeHint().height() < 200);
    QVERIFY(page.logged_on_label->sizeHint().width() < 2000);
}

void tst_bw_page_me::connection_info_is_plain()
{
    open_page_me page(nullptr, QLatin1String(spec_text));
    // Called first so that the label exists when connection_info writes to it.
    page.show_connecting();
    QVERIFY(page.connecting_label);
    const QString image = QStringLiteral("<img width='16000' height='16000'>");
    page.connection_info(image);
    QCOMPARE(page.connecting_label->textFormat(), Qt::PlainText);
    // A plain-text label needs no escaping, so the string is kept exactly as given.
    QCOMPARE(page.connecting_label->text(), image);
    QVERIFY(page.connecting_label->sizeHint().width() < 2000);

    // Twelve characters 300 times make 3600. The label keeps the first 1997 and adds three dots,
    // 2000 in all, so the cut falls inside a word: "Downl...".
    page.connection_info(QStringLiteral("Downloading ").repeated(300));
    QCOMPARE(page.connecting_label->text(),
             QStringLiteral("Downloading ").repeated(300).left(1997) + QStringLiteral("..."));
}

QTEST_MAIN(tst_bw_page_me)
#include "tst_bw_page_me.moc"
