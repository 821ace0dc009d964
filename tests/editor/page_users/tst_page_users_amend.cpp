// Amending, cancelling and restoring a shown user's result without a server:
// the commands the forms build, what they refuse, and how the replies change
// the stored result and every panel that shows it.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_time_scale.h"
#include "users_page_logon.h"

namespace
{
// Goes between the result blocks that show() joins into one individual_results answer. The tests
// with two results rely on the order of the blocks: r-1 comes first and is read back as
// result_list.at(0), r-2 as at(1).
const QString delim = QStringLiteral("bw_2711_result_delim");

// Page settings that later checks depend on. The long date format turns 20261205093000 into
// "2026-12-05 09:30", the colour values are what the tests look for in a bar's style sheet (00aa00
// for the pass, 888888 once cancelled), and cancelled results are set to show because some tests
// store one and expect a panel for it.
QString settings()
{
    return QStringLiteral("<date_format_long_day>yyyy-MM-dd hh:mm</date_format_long_day><date_format_short>yyyy-MM-dd</date_format_short>"
                          "<colour_0><label>grey</label><value>888888</value></colour_0>"
                          "<colour_1><label>red</label><value>ff0000</value></colour_1>"
                          "<colour_2><label>green</label><value>00aa00</value></colour_2>"
                          "<results_display_show_cancelled_results>1</results_display_show_cancelled_results>");
}

// Exam c-1 of account ac-1 with three outcomes; `access` goes in as it stands.
QString exam(const QString& access)
{
    // The colour numbers point at the colour_N entries of settings(), so level 2 gives a green
    // bar, 00aa00. Level N sits at index N-1 in the amend menu. The bare ampersand in level 3 is
    // deliberate test data: it must go out as it stands in an external call but appear as &amp; in
    // the rich text describing a change.
    return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><status>1</status>"
                          "<account_id><a>ac-1</a></account_id><pass_category>"
                          "<level_1><result_description>Fail</result_description><colour>1</colour></level_1>"
                          "<level_2><result_description>Pass</result_description><colour>2</colour></level_2>"
                          "<level_3><result_description>Merit & more</result_description><colour>2</colour></level_3>"
                          "</pass_category>")
           + access;
}

// A course that links to exam c-1. Passing two of these to show() makes the page list the exam
// twice, so that one stored result has two panels and a reply must update both.
QString course(const QString& bwid, const QString& name)
{
    return QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>0</c_type><status>1</status>"
                          "<account_id><a>ac-1</a></account_id><linked_content><c>c-1</c></linked_content>")
        .arg(bwid, name);
}

// The whole number is in hundredths of a percent, so 5000 goes with the text "50". Both are passed
// in separately so that a row can make them disagree in form, as with 4550 and "45,5". Manual
// values or a cancelled flag are added through the last argument.
QString result(const QString& ruid, int percent, const QString& percent_text, int level, const QString& extra = QString())
{
    return QStringLiteral("<ruid>%1</ruid><cid>c-1</cid><percent_int>%2</percent_int><percent_str>%3</percent_str>"
                          "<pass_level>%4</pass_level><start_time>20261201100000</start_time>"
                          "<end_time>20261201110000</end_time>")
               .arg(ruid)
               .arg(percent)
               .arg(percent_text)
               .arg(level)
           + extra;
}

// Left without its closing tag so that a caller can add more elements before closing it. Whoever
// uses it has to append </candidate_access>.
const QString candidate_access = QStringLiteral("<candidate_access><view_result>yes</view_result><available>see_all</available>");
} // namespace

// Each test builds a fresh page with show(), calls the slots that clicks would reach, and takes
// the part of the server itself: a QSignalSpy on call_to_connection_signal catches the commands,
// and data_available_slot() delivers hand-written replies. Functions ending in _data supply the
// rows for the test of the same name, and QtTest runs that test once for each row.
class tst_page_users_amend : public QObject
{
    Q_OBJECT

private:
    // Declared before the page, so that if both are still set when the object goes, the page is
    // destroyed first, in the same order as in cleanup().
    std::unique_ptr<users_page_logon> logon;
    std::unique_ptr<bw_page_users> page;

    // The page logged on as a super user, showing candidate u-2 with the given results.
    void show(const QStringList& results, const QStringList& content = QStringList{exam(candidate_access + QStringLiteral("</candidate_access>"))},
              int shown_type = 1, const QString& accounts_extra = QString())
    {
        // The order matters: the content records are in place before log_on() runs, the page is
        // logged on before u-2 is chosen, and the results come last, as an answer for the user
        // then on show.
        logon = std::make_unique<users_page_logon>();
        page = std::make_unique<bw_page_users>(nullptr, users_page_logon::page_text(), QString());
        logon->content_records = content;
        const QStringList users = {
            users_page_logon::user(QStringLiteral("u-1"), 5, QStringLiteral("Owen"), QStringLiteral("Ward"), QStringLiteral("oward")),
            users_page_logon::user(QStringLiteral("u-2"), shown_type, QStringLiteral("Ann"), QStringLiteral("O'Hara"),
                                   QStringLiteral("ahara"))};
        // Just the first account is replaced, so that a test can add elements to ac-1, the account
        // the exam and courses belong to. external_amend_call() uses this to give it the id_number
        // ORG-7.
        QStringList accounts = users_page_logon::default_accounts();
        accounts[0] = QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name>") + accounts_extra;
        logon->log_on(*page, 5, users, settings(), QString(), accounts);
        page->view_button_slot(QStringLiteral("u-2"));
        // The user's bwid stands straight in front of the first block with no delimiter between
        // them; the delimiter comes between results alone. A single result therefore arrives as
        // <bwid>u-2</bwid><ruid>r-1</ruid> and so on.
        page->data_available_slot(QStringLiteral("individual_results"),
                                  QStringLiteral("<bwid>u-2</bwid>") + results.join(delim));
    }

    // Opens panel n and its amend form, as the user's clicks do.
    void open_amend(int n)
    {
        // The panel has to be opened first. Both slots are toggles that take the index in
        // result_panels as text, so calling this twice for one panel would close it again, and its
        // form with it.
        page->individual_result_expand(QString::number(n));
        page->individual_result_amend_expand(QString::number(n));
    }

    static QString element(const QString& text, const QString& key)
    {
        return bw_tag_record(text).get_tag(key);
    }

private slots:
    void initTestCase()
    {
        // Relative paths are resolved from the folder of the test program from here on, wherever
        // the run was started.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // Applied once, before the first test. Closing a form takes time, and the tests wait for
        // it with QTRY_VERIFY, which gives up after five seconds by default.
        bw_time_scale::set_factor(0.001);
    }

    void cleanup()
    {
        // Runs after every data row, also after a failed one, so no row inherits a page. The page
        // goes before the logon helper, the reverse of the order in which show() makes them.
        page.reset();
        logon.reset();
    }

    // The rows pin down three rules: a value is sent only if it differs from the one in force,
    // which is the amended value where there is one; the explanation needs 15 characters after
    // simplifying; and markup in it is refused. The sent column holds just the part of the command
    // that follows the explanation.
    void amend_command_data()
    {
        QTest::addColumn<QString>("stored");        // the result block
        QTest::addColumn<double>("seeded");         // the spin box's value on opening
        QTest::addColumn<double>("percent");        // typed; < 0 leaves the box as seeded
        QTest::addColumn<int>("level_index");       // chosen; < 0 leaves the menu as seeded
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("message");       // page text key of the message; "" for none
        QTest::addColumn<QString>("sent");          // the change record's elements; "" for nothing sent

        // Simplified, this reads "Marked again by hand", 20 characters, comfortably over the
        // minimum of 15. The doubled spaces are there to show that the command carries the
        // simplified text and not the typed one.
        const QString fifteen = QStringLiteral("Marked  again by  hand");
        // In binary floating point 0.29 * 100 comes out just under 29, so cutting off the decimals
        // would send 28. The row holds the page to rounding, and to the text 0.29 alongside.
        QTest::newRow("0.29 is 29 hundredths") << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << 0.29 << -1
                                                << fifteen << QString()
                                                << QStringLiteral("<percent_int_manual>29</percent_int_manual>\n"
                                                                  "<percent_str_manual>0.29</percent_str_manual>\n");
        // Menu index 2 stands for pass level 3. The percent was left alone, so neither of its two
        // elements may appear in the command.
        QTest::newRow("level only") << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << -1.0 << 2 << fifteen
                                    << QString() << QStringLiteral("<pass_level_manual>3</pass_level_manual>\n");
        // A percent text that does not read as a number still seeds the box from the hundredths.
        QTest::newRow("level only, percent text with a comma")
            << result(QStringLiteral("r-1"), 4550, QStringLiteral("45,5"), 2) << 45.5 << -1.0 << 0 << fifteen << QString()
            << QStringLiteral("<pass_level_manual>1</pass_level_manual>\n");
        // The form opens on the amended 70 and level 3, not on the stored 50 and level 2. Typing
        // 100 must give 10000 hundredths and the text "100", whose zeros are part of the number
        // and must not be trimmed away like decimals.
        QTest::newRow("both, from the amended values")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2,
                      QStringLiteral("<percent_int_manual>7000</percent_int_manual><percent_str_manual>70</percent_str_manual>"
                                     "<pass_level_manual>3</pass_level_manual>"))
            << 70.0 << 100.0 << 0 << fifteen << QString()
            << QStringLiteral("<percent_int_manual>10000</percent_int_manual>\n<percent_str_manual>100</percent_str_manual>\n"
                              "<pass_level_manual>1</pass_level_manual>\n");
        // 50 equals the stored percent but differs from the amended 70, which is the value in
        // force, so it counts as a change. Comparing with percent_int would wrongly find nothing
        // to send.
        QTest::newRow("back to the stored percent is a change of the amended one")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2,
                      QStringLiteral("<percent_int_manual>7000</percent_int_manual><percent_str_manual>70</percent_str_manual>"))
            << 70.0 << 50.0 << -1 << fifteen << QString()
            << QStringLiteral("<percent_int_manual>5000</percent_int_manual>\n<percent_str_manual>50</percent_str_manual>\n");
        // The explanation is long enough here, so the refusal can come only from the unchanged
        // percent and outcome.
        QTest::newRow("nothing changed") << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << -1.0 << -1
                                         << fifteen << QStringLiteral("amend_result_nothing_changed") << QString();
        // The counterpart of the row above on going back to 50: 70 differs from the stored percent
        // but equals the amended one, so there is nothing to send.
        QTest::newRow("amended values unchanged")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2,
                      QStringLiteral("<percent_int_manual>7000</percent_int_manual><percent_str_manual>70</percent_str_manual>"))
            << 70.0 << 70.0 << -1 << fifteen << QStringLiteral("amend_result_nothing_changed") << QString();
        // As typed the text has 19 characters, but simplified it is "Marked again x", which is 14.
        // Padding with spaces must not get an explanation past the minimum.
        QTest::newRow("14 characters once simplified")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << 60.0 << -1
            << QStringLiteral("  Marked   again x ") << QStringLiteral("amend_result_explanation_missing") << QString();
        // One character more than the row before: "Marked again 1x" has exactly 15, so the limit
        // itself is accepted.
        QTest::newRow("15 characters once simplified")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << 60.0 << -1
            << QStringLiteral("  Marked   again 1x ") << QString()
            << QStringLiteral("<percent_int_manual>6000</percent_int_manual>\n<percent_str_manual>60</percent_str_manual>\n");
        // At 29 characters the text is long enough, so it is the markup that gets it refused.
        // Placed in the command as typed, it would bring in a second ruid element and blur which
        // result is meant.
        QTest::newRow("an element in the explanation")
            << result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2) << 50.0 << 60.0 << -1
            << QStringLiteral("Marked again </ruid><ruid>r-9") << QStringLiteral("result_explanation_free_text_warning")
            << QString();
    }

    void amend_command()
    {
        QFETCH(QString, stored);
        QFETCH(double, seeded);
        QFETCH(double, percent);
        QFETCH(int, level_index);
        QFETCH(QString, explanation);
        QFETCH(QString, message);
        QFETCH(QString, sent);
        show({stored});
        QCOMPARE(page->result_panels.size(), 1);
        open_amend(0);
        // The reference is good as long as the page keeps this list of panels. Nothing below calls
        // display_results(), which builds the panels anew.
        result_panel& panel = page->result_panels[0];
        QVERIFY(panel.amend_percent && panel.amend_level && panel.amend_explanation && panel.amend_send_link);
        QVERIFY(!panel.amend_level_title->isHidden());
        // Checked before anything is typed, because the seed is what the typed value is later
        // compared with. For the percent text "45,5" it must come from the hundredths: 4550 gives
        // 45.5.
        QCOMPARE(panel.amend_percent->value(), seeded);
        // One menu entry for each pass level of the exam.
        QCOMPARE(panel.amend_level->count(), 3);
        if (percent >= 0)
            panel.amend_percent->setValue(percent);
        if (level_index >= 0)
            panel.amend_level->setCurrentIndex(level_index);
        panel.amend_explanation->setText(explanation);

        // The spies start after the page is set up and the form is open, so that commands sent
        // while logging on and loading do not enter the counts.
        QSignalSpy commands(page.get(), &bw_page_users::call_to_connection_signal);
        QSignalSpy messages(page.get(), &bw_page_users::msg_display);
        page->individual_result_amend(QStringLiteral("0"));
        if (message.isEmpty())
            QCOMPARE(messages.size(), 0);
        else
        {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), page->page_spec.get_tag(message));
            // Without this check an empty message would match a key for which the page has no
            // text.
            QVERIFY(!page->page_spec.get_tag(message).isEmpty());
        }
        if (sent.isEmpty())
        {
            QCOMPARE(commands.size(), 0);
            // Refused: the form stays open with what was typed.
            QVERIFY(panel.amend_send_link->isEnabled());
            QVERIFY(!panel.amend_explanation->isHidden());
            QCOMPARE(panel.amend_explanation->text(), explanation);
            return;
        }
        QCOMPARE(commands.size(), 1);
        // The whole command is compared, order included: user, result and simplified explanation
        // first, then the changed values. Unchanged values leave no trace, not even an empty
        // element.
        QCOMPARE(commands.at(0).at(0).toString(),
                 QStringLiteral("<cmd>amend_result</cmd><user_id>u-2</user_id><ruid>r-1</ruid><amender_explanation>")
                     + explanation.simplified() + QStringLiteral("</amender_explanation>") + sent);
        QCOMPARE(commands.at(0).at(1).toInt(), 20000);
        // Sent once per opening: a second click before the form reopens sends nothing.
        page->individual_result_amend(QStringLiteral("0"));
        QCOMPARE(commands.size(), 1);
        // Closing is not immediate, and the slot called next is a toggle. Waiting for the form to
        // be hidden makes sure that the next call opens it.
        QTRY_VERIFY(panel.amend_level_title->isHidden());
        // Opened again, it sends again.
        page->individual_result_amend_expand(QStringLiteral("0"));
        QVERIFY(panel.amend_send_link->isEnabled());
        // Nothing is typed again before this second send. It can succeed only if the percent,
        // outcome and explanation outlive the closing of the form; seeded afresh, they would be
        // refused as unchanged.
        page->individual_result_amend(QStringLiteral("0"));
        QCOMPARE(commands.size(), 2);
        // The panel changes only when the server answers.
        QVERIFY(!panel.amended_group.isEmpty());
        QVERIFY(panel.amender_value->isHidden());
        QCOMPARE(page->result_list.at(0).amender, QString());
    }

    // These rows cover the extra elements a command carries when the content asks for an outside
    // system to be told of the amendment: when they are added, how the placeholders are filled in,
    // and what the port falls back to.
    void external_amend_call_data()
    {
        QTest::addColumn<int>("shown_type");
        QTest::addColumn<QString>("access");         // the content's access settings
        QTest::addColumn<double>("percent");          // < 0 leaves the box as seeded
        QTest::addColumn<int>("level_index");
        QTest::addColumn<QString>("elements");        // the external elements sent; "" for none

        // The placeholders fall into two kinds. __percent__ and __pass_level__ are filled only
        // when that value was changed and are otherwise left empty, while __outcome__ gives the
        // description of the level that now applies, changed or not. __org_id__ takes the
        // id_number of the account.
        const QString call = QStringLiteral("<external_amend_call>/amend?id=__external_id__&n=__last_name__&u=__username__"
                                            "&o=__org_id__&r=__ruid__&p=__percent__&l=__pass_level__"
                                            "&x=__outcome__</external_amend_call>");
        // Left open like candidate_access, so that a row can still add an external_port before
        // closing the element.
        const QString candidate = QStringLiteral("<candidate_access><view_result>yes</view_result><available>see_all</available>"
                                                 "<external_amend>1</external_amend><external_id>E7</external_id>"
                                                 "<external_host>127.0.0.1</external_host>")
                                  + call;
        // Index 0 is level 1, so l=1 and x=Fail, and p takes the text 61.5 rather than the
        // hundredths. With no external_port in the settings, 80 is sent.
        QTest::newRow("candidate, both changed, port 80 by default")
            << 1 << candidate + QStringLiteral("</candidate_access>") << 61.5 << 0
            << QStringLiteral("<make_external_call>1</make_external_call>\n<external_amend_call>/amend?id=E7&n=O'Hara&"
                              "u=ahara&o=ORG-7&r=r-1&p=61.5&l=1&x=Fail</external_amend_call>\n"
                              "<external_host>127.0.0.1</external_host>\n<external_port>80</external_port>\n");
        // p= stays in the call with nothing after it, because the percent was not touched. "Merit
        // & more" goes in without any escaping.
        QTest::newRow("level only: no percent, the new outcome")
            << 1 << candidate + QStringLiteral("<external_port>8080</external_port></candidate_access>") << -1.0 << 2
            << QStringLiteral("<make_external_call>1</make_external_call>\n<external_amend_call>/amend?id=E7&n=O'Hara&"
                              "u=ahara&o=ORG-7&r=r-1&p=&l=3&x=Merit & more</external_amend_call>\n"
                              "<external_host>127.0.0.1</external_host>\n<external_port>8080</external_port>\n");
        // The outcome was left alone, so l= is empty, yet x still names the stored level 2, Pass.
        // The text "http" does not read as a port and gives 80, the same as a missing one.
        QTest::newRow("a port that is no number is 80")
            << 1 << candidate + QStringLiteral("<external_port>http</external_port></candidate_access>") << 70.0 << -1
            << QStringLiteral("<make_external_call>1</make_external_call>\n<external_amend_call>/amend?id=E7&n=O'Hara&"
                              "u=ahara&o=ORG-7&r=r-1&p=70&l=&x=Pass</external_amend_call>\n"
                              "<external_host>127.0.0.1</external_host>\n<external_port>80</external_port>\n");
        // external_amend decides: with 0 no external element is added even though the call text is
        // there. The amendment itself must still be sent.
        QTest::newRow("not asked for") << 1
                                       << QStringLiteral("<candidate_access><view_result>yes</view_result><available>see_all</available>"
                                                         "<external_amend>0</external_amend>")
                                              + call + QStringLiteral("</candidate_access>")
                                       << 70.0 << -1 << QString();
        // The shown user has type 2 while the settings stand inside candidate_access, which
        // applies to type 1. The amendment goes out without the external part.
        QTest::newRow("another type's setting does not count")
            << 2 << candidate + QStringLiteral("</candidate_access>") << 70.0 << -1 << QString();
        // For type 0 the external keys are read from the top level of the content record, with no
        // access element around them. This call text uses just three placeholders, so the others
        // are simply absent from the result.
        QTest::newRow("a user of type 0 reads the keys without a prefix")
            << 0
            << QStringLiteral("<external_amend>1</external_amend><external_id>Z1</external_id><external_host>127.0.0.2</external_host>"
                              "<external_amend_call>id=__external_id__ r=__ruid__ p=__percent__</external_amend_call>")
            << 70.0 << -1
            << QStringLiteral("<make_external_call>1</make_external_call>\n<external_amend_call>id=Z1 r=r-1 p=70</external_amend_call>\n"
                              "<external_host>127.0.0.2</external_host>\n<external_port>80</external_port>\n");
    }

    void external_amend_call()
    {
        QFETCH(int, shown_type);
        QFETCH(QString, access);
        QFETCH(double, percent);
        QFETCH(int, level_index);
        QFETCH(QString, elements);
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2)}, {exam(access)}, shown_type,
             QStringLiteral("<id_number>ORG-7</id_number>"));
        QCOMPARE(page->result_panels.size(), 1);
        open_amend(0);
        result_panel& panel = page->result_panels[0];
        if (percent >= 0)
            panel.amend_percent->setValue(percent);
        if (level_index >= 0)
            panel.amend_level->setCurrentIndex(level_index);
        // Its 20 characters clear the minimum, and the apostrophe shows that ordinary punctuation
        // is not taken for markup.
        panel.amend_explanation->setText(QStringLiteral("Second marker's view"));
        QSignalSpy commands(page.get(), &bw_page_users::call_to_connection_signal);
        page->individual_result_amend(QStringLiteral("0"));
        QCOMPARE(commands.size(), 1);
        const QString sent = commands.at(0).at(0).toString();
        // The external elements stand at the end of the command, so everything from the first of
        // them onwards is compared. If that one is absent, the comparison is with an empty text,
        // as the rows without a call expect.
        const int at = sent.indexOf(QLatin1String("<make_external_call>"));
        QCOMPARE(at < 0 ? QString() : sent.mid(at), elements);
    }

    // Cancelling and restoring share one command, told apart by the action: 1 cancels, 0 restores.
    // Cancelling needs an explanation of at least 15 characters without markup; restoring needs
    // none.
    void cancel_restore_command_data()
    {
        QTest::addColumn<bool>("cancelled");        // the stored result
        QTest::addColumn<bool>("may_cancel");
        QTest::addColumn<QString>("link");          // the send link clicked; "cancel" or "restore" for the panel's own
        QTest::addColumn<QString>("explanation");   // typed into the cancel form's field
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sent");          // "" for nothing

        // Exactly 15 characters, the shortest explanation accepted. Unlike an amendment's
        // explanation, this one is counted and sent as typed: in the next row "  Taken  twice "
        // reaches 15 only through its spaces and would have 11 once simplified.
        QTest::newRow("cancel with 15 characters")
            << false << true << "cancel" << "Taken twice, 1x" << QString()
            << "<cmd>cancel_resurrect_result</cmd><action>1</action><ubwid>u-2</ubwid><ruid>r-1</ruid>"
               "<explanation>Taken twice, 1x</explanation>";
        // The raw text counts for a cancel, spaces included.
        QTest::newRow("cancel with spaces making 15") << false << true << "cancel" << "  Taken  twice " << QString()
                                                      << "<cmd>cancel_resurrect_result</cmd><action>1</action><ubwid>u-2</ubwid>"
                                                         "<ruid>r-1</ruid><explanation>  Taken  twice </explanation>";
        // Leaving out the comma brings the text to 14 characters, one short of the minimum.
        QTest::newRow("cancel with 14 characters") << false << true << "cancel" << "Taken twice 1x"
                                                   << "cancel_result_no_explanation" << QString();
        // Long enough, so the refusal comes from the markup, with a different message from the one
        // for a short text.
        QTest::newRow("cancel with an element") << false << true << "cancel" << "Taken twice <b>really</b>"
                                                << "result_explanation_free_text_warning" << QString();
        QTest::newRow("restore needs no explanation")
            << true << true << "restore" << QString() << QString()
            << "<cmd>cancel_resurrect_result</cmd><action>0</action><ubwid>u-2</ubwid><ruid>r-1</ruid><explanation></explanation>";
        // Without the right to cancel, the panel has no explanation field to read from. Restoring
        // must cope with that and send the element empty.
        QTest::newRow("restore without the right to cancel sends an empty explanation")
            << true << false << "restore" << QString() << QString()
            << "<cmd>cancel_resurrect_result</cmd><action>0</action><ubwid>u-2</ubwid><ruid>r-1</ruid><explanation></explanation>";
        // A send link's id has parts joined by "bwsep", with the panel number first and the ruid
        // second. In this row and the next two the id does not fit a stored result or panel, and
        // is dropped with neither a command nor a message. A panel number of -1 in particular must
        // not be used as an index.
        QTest::newRow("a ruid no longer stored") << false << true << "0bwsepr-9bwsep1" << "Taken twice, 1x" << QString() << QString();
        QTest::newRow("a link of two parts") << false << true << "0bwsepr-1" << "Taken twice, 1x" << QString() << QString();
        QTest::newRow("a negative panel number") << false << true << "-1bwsepr-1bwsep1" << "Taken twice, 1x" << QString()
                                                 << QString();
    }

    void cancel_restore_command()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, may_cancel);
        QFETCH(QString, link);
        QFETCH(QString, explanation);
        QFETCH(QString, message);
        QFETCH(QString, sent);
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2,
                     cancelled ? QStringLiteral("<cancelled>1</cancelled>") : QString())});
        if (!may_cancel)
        {
            // Rights as a user who may restore but not cancel holds them.
            page->logged_on.can_cancel = false;
            // Rights are read when the panels are built, so changing them has an effect only after
            // the list is displayed again. The reference to the panel is taken after this, since
            // the earlier panels are gone.
            page->display_results();
        }
        QCOMPARE(page->result_panels.size(), 1);
        result_panel& panel = page->result_panels[0];
        // A missing right means the cancel link is not created at all, whereas a link that merely
        // does not apply to the result exists and stays hidden. The restore link depends on its
        // own right, so it must be there in every row.
        QCOMPARE(bool(panel.cancel_link), may_cancel);
        QVERIFY(panel.resurrect_link);
        page->individual_result_expand(QStringLiteral("0"));
        // Only the link that applies opens with the details.
        QCOMPARE(panel.resurrect_link->isHidden(), !cancelled);
        if (panel.cancel_link)
            QCOMPARE(panel.cancel_link->isHidden(), cancelled);
        // The field is missing in the row without the right to cancel. In the rows with a made-up
        // id it is filled with a valid text, so that only the id can be the reason for sending
        // nothing.
        if (panel.cancel_explanation)
            panel.cancel_explanation->setText(explanation);
        QString id = link;
        if (link == QLatin1String("cancel"))
        {
            // The form is opened as a click would do it, and the id is then read from the panel's
            // own link, so these rows do not depend on how the id is put together.
            page->individual_result_cancel_expand(QStringLiteral("0"));
            id = panel.cancel_send_link->id;
        }
        else if (link == QLatin1String("restore"))
        {
            page->individual_result_resurrect_expand(QStringLiteral("0"));
            QVERIFY(!panel.resurrect_form.first()->isHidden());
            id = panel.resurrect_send_link->id;
        }
        QSignalSpy commands(page.get(), &bw_page_users::call_to_connection_signal);
        QSignalSpy messages(page.get(), &bw_page_users::msg_display);
        page->individual_result_cancel_resurrect(id);
        // Either a message or a command, or neither for an id that fits nothing. Both counts are
        // checked in every row, so a refusal that still sends would be caught.
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.at(0).at(0).toString(), page->page_spec.get_tag(message));
        QCOMPARE(commands.size(), sent.isEmpty() ? 0 : 1);
        if (sent.isEmpty())
            return;
        QCOMPARE(commands.at(0).at(0).toString(), sent);
        QCOMPARE(commands.at(0).at(1).toInt(), 20000);
        // Both forms close at once, and a second click sends nothing more.
        for (const QList<QPointer<QWidget>>* form : {&panel.cancel_form, &panel.resurrect_form})
        {
            // Checked straight after sending, without waiting: these forms are hidden at once,
            // while the amend form is given time to close.
            for (const QPointer<QWidget>& widget : *form)
                QVERIFY(widget->isHidden());
        }
        page->individual_result_cancel_resurrect(id);
        QCOMPARE(commands.size(), 1);
        // Nothing changes before the server answers.
        QCOMPARE(page->result_list.at(0).cancelled, cancelled);
    }

    void no_links_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("own results") << "own";
        QTest::newRow("read only") << "read only";
        QTest::newRow("figures hidden") << "hidden";
        QTest::newRow("no rights") << "no rights";
    }

    // In each of the four cases the links and forms must not be created at all; hiding them would
    // not be enough. Three cases change the page after show() and build the list again, while the
    // hidden figures have to be in the exam's access settings from the start.
    void no_links()
    {
        QFETCH(QString, case_name);
        QString access = candidate_access + QStringLiteral("</candidate_access>");
        if (case_name == QLatin1String("hidden"))
            access = QStringLiteral("<candidate_access><view_result>no</view_result><available>see_all</available></candidate_access>");
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2)}, {exam(access)});
        // The logged-on user becomes the one whose results are shown. Nobody is offered changes to
        // their own results, whatever rights they hold.
        if (case_name == QLatin1String("own"))
            page->logged_on.bwid = QStringLiteral("u-2");
        else if (case_name == QLatin1String("read only"))
            page->read_only = true;
        else if (case_name == QLatin1String("no rights"))
            page->logged_on.can_amend_results = page->logged_on.can_cancel = page->logged_on.can_resurrect = false;
        page->display_results();
        QCOMPARE(page->result_panels.size(), 1);
        const result_panel& panel = page->result_panels.at(0);
        QVERIFY(!panel.amend_link && !panel.cancel_link && !panel.resurrect_link);
        QVERIFY(panel.amend_form.isEmpty() && panel.cancel_form.isEmpty() && panel.resurrect_form.isEmpty());
        QSignalSpy commands(page.get(), &bw_page_users::call_to_connection_signal);
        // Calls the slots directly, as no link exists to click. With no form, the panel's input
        // widgets are null, so both slots have to return before using them.
        page->individual_result_amend(QStringLiteral("0"));
        page->individual_result_amend_expand(QStringLiteral("0"));
        QCOMPARE(commands.size(), 0);
    }

    void cancel_restore_replies()
    {
        // The exam sits in two courses: two panels show the one result.
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2), result(QStringLiteral("r-2"), 2000, QStringLiteral("20"), 1)},
             {course(QStringLiteral("k-1"), QStringLiteral("Course one")), course(QStringLiteral("k-2"), QStringLiteral("Course two")),
              exam(candidate_access + QStringLiteral("</candidate_access>"))});
        // Panels are found by ruid because r-2 has panels in the same list, so the positions of
        // those for r-1 are not assumed.
        QList<int> shown;
        for (int n = 0; n < page->result_panels.size(); ++n)
        {
            if (page->result_panels.at(n).ruid == QLatin1String("r-1"))
                shown.append(n);
        }
        QCOMPARE(shown.size(), 2);
        // The first panel open, the second closed.
        page->individual_result_expand(QString::number(shown.at(0)));
        // Both references are kept through all the replies, so the test also relies on a reply
        // changing the panels in place and not building the list again.
        const result_panel& open = page->result_panels.at(shown.at(0));
        const result_panel& closed = page->result_panels.at(shown.at(1));
        const QString pass_style = open.bar->styleSheet();
        QVERIFY(pass_style.contains(QLatin1String("00aa00")));
        QVERIFY(!open.cancel_link->isHidden() && open.resurrect_link->isHidden());

        // One server reply with the state expected after it. The message is a page text key, or
        // null where the page must stay silent.
        struct step
        {
            const char* reply;
            bool cancelled;
            const char* message;
        };
        const QString canceller = QStringLiteral("<canceller><in_first_name>Owen</in_first_name><in_last_name>Ward</in_last_name>"
                                                 "<in_username>oward</in_username></canceller>");
        // Failures and other results change nothing; cancel, restore and a repeated restore do.
        const QList<step> steps = {
            {"<success>0</success><ruid>r-1</ruid><action>1</action>", false, "cancel_result_fail"},
            {"<success>1</success><ruid>r-9</ruid><action>1</action>", false, nullptr},
            {"<success>1</success><ruid>r-1</ruid><action>1</action><explanation>Taken twice, 1x</explanation>"
             "<cancel_date>20261203120000</cancel_date>",
             true, nullptr},
            {"<success>1</success><ruid>r-1</ruid><action>0</action><explanation>ignored on a restore</explanation>"
             "<cancel_date>20261204120000</cancel_date>",
             false, nullptr},
            {"<success>1</success><ruid>r-1</ruid><action>0</action><explanation></explanation>"
             "<cancel_date>20261204120000</cancel_date>",
             false, nullptr}};
        int replies_changed = 0;
        for (const step& s : steps)
        {
            QSignalSpy messages(page.get(), &bw_page_users::msg_display);
            // The canceller is added just to successful replies about r-1. Its presence then
            // serves below as the sign that this reply should have changed something.
            const QString reply = QLatin1String(s.reply) + (QLatin1String(s.reply).contains(QLatin1String("<success>1</success><ruid>r-1"))
                                                                ? canceller
                                                                : QString());
            page->data_available_slot(QStringLiteral("db_cancel_resurrect_result"), reply);
            QCOMPARE(messages.size(), s.message ? 1 : 0);
            if (s.message)
                QCOMPARE(messages.at(0).at(0).toString(), page->page_spec.get_tag(QLatin1String(s.message)));
            const result_entry& stored = page->result_list.at(0);
            QCOMPARE(stored.cancelled, s.cancelled);
            // r-2 belongs to the same exam and user, so it would show a reply applied by anything
            // broader than the ruid.
            QCOMPARE(page->result_list.at(1).cancelled, false);
            if (!reply.contains(canceller))
            {
                QCOMPARE(stored.canceller, QString());
                QCOMPARE(open.bar->styleSheet(), pass_style);
                continue;
            }
            ++replies_changed;
            QCOMPARE(stored.cancel_explanation, s.cancelled ? QStringLiteral("Taken twice, 1x") : QString());
            for (const result_panel* panel : {&open, &closed})
            {
                const bool is_open = panel == &open;
                // details lists what appears when a panel is opened. The two links trade places in
                // it, so that a panel closed at the time of the reply shows the right one when it
                // is opened later.
                QCOMPARE(panel->details.contains(panel->resurrect_link.data()), s.cancelled);
                QCOMPARE(panel->details.contains(panel->cancel_link.data()), !s.cancelled);
                // Membership in details and visibility are separate: the closed panel gets the
                // same change, but nothing in it may become visible until it is opened.
                QCOMPARE(panel->resurrect_link->isHidden(), !(is_open && s.cancelled));
                QCOMPARE(panel->cancel_link->isHidden(), !(is_open && !s.cancelled));
                QCOMPARE(panel->bar->styleSheet().contains(QLatin1String("888888")), s.cancelled);
                QCOMPARE(panel->bar->styleSheet().contains(QLatin1String("00aa00")), !s.cancelled);
                QCOMPARE(panel->cancel_info_title->text(),
                         page->page_spec.get_tag(s.cancelled ? QStringLiteral("cancelled_title") : QStringLiteral("resurrected_title")));
                QCOMPARE(panel->cancel_by_value->text(), QStringLiteral("Owen Ward (oward)"));
                QVERIFY(panel->details.contains(panel->cancel_info_title.data()));
                QCOMPARE(panel->cancel_info_title->isHidden(), !is_open);
                QCOMPARE(panel->cancel_info_explanation_value->text(), stored.cancel_explanation);
                // The title and name stay for a restore too, but the explanation label leaves the
                // details, since a restore has no explanation to show.
                QCOMPARE(panel->details.contains(panel->cancel_info_explanation_value.data()), s.cancelled);
                QCOMPARE(panel->cancel_info_explanation_value->isHidden(), !(is_open && s.cancelled));
            }
        }
        // Guards the loop itself. If the text search above stopped recognising the replies, the
        // checks on the panels would be skipped by the continue and the test would still pass.
        QCOMPARE(replies_changed, 3);

        // Closing and opening again shows what the replies left in the details.
        page->individual_result_expand(QString::number(shown.at(1)));
        QTRY_VERIFY(!closed.cancel_link->isHidden());
        QVERIFY(closed.resurrect_link->isHidden());
        QVERIFY(!closed.cancel_info_title->isHidden());
    }

    // Replies to an amendment reach the stored entry and both panels of r-1, one open and one
    // closed. A refused reply comes first, then one for an unknown ruid, then two successful ones
    // that build on each other.
    void amend_replies()
    {
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2), result(QStringLiteral("r-2"), 2000, QStringLiteral("20"), 1)},
             {course(QStringLiteral("k-1"), QStringLiteral("Course one")), course(QStringLiteral("k-2"), QStringLiteral("Course two")),
              exam(candidate_access + QStringLiteral("</candidate_access>"))});
        QList<int> shown;
        for (int n = 0; n < page->result_panels.size(); ++n)
        {
            if (page->result_panels.at(n).ruid == QLatin1String("r-1"))
                shown.append(n);
        }
        QCOMPARE(shown.size(), 2);
        page->individual_result_expand(QString::number(shown.at(0)));
        const result_panel& open = page->result_panels.at(shown.at(0));
        const result_panel& closed = page->result_panels.at(shown.at(1));
        const QString percent_before = open.percent->text();
        QVERIFY(!open.amended_group.isEmpty());
        QVERIFY(open.amender_value->isHidden());

        const QString amender = QStringLiteral("<amender><in_first_name>Owen</in_first_name><in_last_name>Ward</in_last_name>"
                                               "<in_username>oward</in_username></amender>");
        // One spy serves the whole test. The refused reply brings the count to 1, and it must stay
        // there, so the later replies are shown to raise no message.
        QSignalSpy messages(page.get(), &bw_page_users::msg_display);
        // Refused, and for a result not stored: nothing changes.
        page->data_available_slot(QStringLiteral("db_amend_result"),
                                  QStringLiteral("<success>0</success><ruid>r-1</ruid><percent_int_manual>1</percent_int_manual>"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), page->page_spec.get_tag(QStringLiteral("amend_result_fail")));
        page->data_available_slot(QStringLiteral("db_amend_result"),
                                  QStringLiteral("<success>1</success><ruid>r-9</ruid><percent_int_manual>1</percent_int_manual>") + amender);
        QCOMPARE(messages.size(), 1);
        // -1 stands for "no amended value". The refused reply and the one for r-9 both carried a
        // percent of 1, which must not have reached either stored result.
        QCOMPARE(page->result_list.at(0).percent_int_manual, -1);
        QCOMPARE(page->result_list.at(1).percent_int_manual, -1);
        QVERIFY(open.amender_value->isHidden());

        // The server's values go in escaped where the change text is rich text.
        page->data_available_slot(QStringLiteral("db_amend_result"),
                                  QStringLiteral("<success>1</success><ruid>r-1</ruid><percent_int_manual>6150</percent_int_manual>"
                                                 "<percent_str_manual><b>61.5</b></percent_str_manual>")
                                      + amender
                                      + QStringLiteral("<amender_explanation>Second <i>marker</i></amender_explanation>"
                                                       "<amended_date>20261205093000</amended_date>"));
        QCOMPARE(messages.size(), 1);
        const result_entry& stored = page->result_list.at(0);
        QCOMPARE(stored.percent_int_manual, 6150);
        // The reply named no level, so the level stays at -1; a missing element must not be read
        // as level 0.
        QCOMPARE(stored.pass_level_manual, qint16(-1));
        // The date is kept as one number in the order year to second. At 14 digits it needs 64
        // bits.
        QCOMPARE(stored.amended_date, 20261205093000LL);
        for (const result_panel* panel : {&open, &closed})
        {
            const bool is_open = panel == &open;
            QVERIFY(panel->amended_group.isEmpty());
            QVERIFY(panel->details.contains(panel->amender_value.data()));
            QCOMPARE(panel->amender_value->isHidden(), !is_open);
            QCOMPARE(panel->amender_value->text(), QStringLiteral("Owen Ward (oward)"));
            QCOMPARE(panel->amended_date_value->text(), QStringLiteral("2026-12-05 09:30"));
            QCOMPARE(panel->amended_explanation_value->text(), QStringLiteral("Second <i>marker</i>"));
            // As plain text the label shows the <i> tags literally, so the explanation is stored
            // in it unescaped. The label for the change is rich text and needs its values escaped,
            // which is why 61.5 is looked for between &lt;b&gt; and &lt;/b&gt;.
            QCOMPARE(panel->amended_explanation_value->textFormat(), Qt::PlainText);
            const QString change = panel->amended_changed_value->text();
            QVERIFY2(change.contains(QLatin1String("&lt;b&gt;61.5&lt;/b&gt;")), qPrintable(change));
            QVERIFY(!change.contains(QLatin1String("<b>")));
            // The sentence about the level must be missing, since no level was sent. Its first ten
            // characters are enough to recognise it. Should the page have no such text, the check
            // fails instead of passing unnoticed, because every string contains the empty one.
            QVERIFY(!change.contains(page->page_spec.get_tag(QStringLiteral("pass_level_changed")).left(10)));
        }
        // The summary keeps its figures until the list is built again.
        QCOMPARE(open.percent->text(), percent_before);

        // A later amendment of the level alone keeps the amended percent and adds the level's sentence.
        page->data_available_slot(QStringLiteral("db_amend_result"),
                                  QStringLiteral("<success>1</success><ruid>r-1</ruid><pass_level_manual>3</pass_level_manual>")
                                      + amender + QStringLiteral("<amender_explanation>Outcome raised</amender_explanation>"
                                                                 "<amended_date>20261206093000</amended_date>"));
        // Elements missing from a reply leave the stored values as they were: 6150 remains from
        // the earlier reply although this one names just the level.
        QCOMPARE(stored.percent_int_manual, 6150);
        QCOMPARE(stored.pass_level_manual, qint16(3));
        // Read from the panel that was never opened, to show that it follows the second amendment
        // too. The text now holds both sentences: the earlier percent and the new outcome, with
        // the exam's ampersand escaped.
        const QString change = closed.amended_changed_value->text();
        QVERIFY2(change.contains(QLatin1String("Merit &amp; more")), qPrintable(change));
        QVERIFY(change.contains(QLatin1String("&lt;b&gt;61.5")));
        QCOMPARE(closed.amended_explanation_value->text(), QStringLiteral("Outcome raised"));
    }

    void forms_open_and_close_data()
    {
        QTest::addColumn<int>("form");      // 0 amend, 1 cancel, 2 restore
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        // Three forms with three links each make nine rows. One panel exists, so "1" is just past
        // the end, and "0bwsep" starts with a valid number but must not be accepted as one.
        for (int form = 0; form < 3; ++form)
        {
            // A QByteArray can be joined with the rest of the name and passed as a const char*.
            // newRow() copies the name, so the temporary does not have to last.
            const QByteArray name = form == 0 ? "amend" : (form == 1 ? "cancel" : "restore");
            QTest::newRow(name + " form") << form << "0" << true;
            QTest::newRow(name + ", no such panel") << form << "1" << false;
            QTest::newRow(name + ", not a number") << form << "0bwsep" << false;
        }
    }

    void forms_open_and_close()
    {
        QFETCH(int, form);
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // The stored result is cancelled, yet all three forms are built. The toggles open any of
        // them, whether or not the matching link is on show.
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2, QStringLiteral("<cancelled>1</cancelled>"))});
        QCOMPARE(page->result_panels.size(), 1);
        page->individual_result_expand(QStringLiteral("0"));
        const result_panel& panel = page->result_panels.at(0);
        const QList<QPointer<QWidget>>& widgets = form == 0 ? panel.amend_form : (form == 1 ? panel.cancel_form : panel.resurrect_form);
        // One slot per form both opens and closes it, so the same call is repeated below with
        // opposite expectations.
        auto toggle = [&]() {
            if (form == 0)
                page->individual_result_amend_expand(link);
            else if (form == 1)
                page->individual_result_cancel_expand(link);
            else
                page->individual_result_resurrect_expand(link);
        };
        // The loops over the widgets would pass without checking anything if the form had none.
        QVERIFY(!widgets.isEmpty());
        toggle();
        for (const QPointer<QWidget>& widget : widgets)
            QCOMPARE(widget->isHidden(), !opens);
        if (!opens)
            return;
        // The glow starts over with each opening.
        QVERIFY(page->glow_timer->isActive());
        QCOMPARE(page->glow_step, 0);
        // The second call closes the form, which takes a moment, hence the waiting check. The loop
        // ends with everything hidden, so the next toggle is certain to open the form again.
        toggle();
        for (const QPointer<QWidget>& widget : widgets)
            QTRY_VERIFY(widget->isHidden());
        // Closing the panel closes its open forms with it.
        toggle();
        QVERIFY(!widgets.first()->isHidden());
        // Here the forms must be hidden as soon as the call returns, with no waiting. Left
        // visible, they would stand under a closed panel.
        page->individual_result_expand(QStringLiteral("0"));
        for (const QPointer<QWidget>& widget : widgets)
            QVERIFY(widget->isHidden());
    }

    void pdf_and_view_stubs_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a panel") << "0" << true;
        QTest::newRow("no such panel") << "5" << false;
        QTest::newRow("not a number") << "x" << false;
    }

    void pdf_and_view_stubs()
    {
        QFETCH(QString, link);
        QFETCH(bool, shown);
        show({result(QStringLiteral("r-1"), 5000, QStringLiteral("50"), 2)});
        QSignalSpy messages(page.get(), &bw_page_users::msg_display);
        QSignalSpy commands(page.get(), &bw_page_users::call_to_connection_signal);
        page->individual_result_pdf_button_slot(link);
        page->individual_result_view_button_slot(link);
        QCOMPARE(commands.size(), 0);
        if (!shown)
        {
            QCOMPARE(messages.size(), 0);
            return;
        }
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("pdf button incomplete"));
        QCOMPARE(messages.at(1).at(0).toString(), QStringLiteral("view button incomplete"));
    }
};

// Supplies main() with a QApplication, which the page needs for its widgets. The include after it
// is required because a class with Q_OBJECT is defined in this .cpp file, so its moc output has to
// be compiled in here.
QTEST_MAIN(tst_page_users_amend)
#include "tst_page_users_amend.moc"
