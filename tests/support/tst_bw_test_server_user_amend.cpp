// The test server's result changes: values set as sent, never toggled, a
// repeat counted and leaving the same state, a result the named user does not
// hold refused, and the reply's elements as the page reads them.
#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "bw_test_server_user_amend.h"
#include "bw_test_server_user_results.h"

#include <QRegularExpression>
#include <QtTest>

// Requests go straight to the amend handler, and each test then looks at three places: the reply,
// the result block kept by bw_test_server_user_results, and the handler's own counters or recorded
// calls. The handler and the results are both reached through the same server object, which ties a
// stored result to the requests that change it.
class tst_bw_test_server_user_amend : public QObject
{
    Q_OBJECT

private:
    // Fills in the command from the message's own cmd element, so a row needs to give only the
    // message text. The handler is looked up anew on each call, so the tests rely on getting the
    // same one for the same server: the delay set in answer has to show in these replies.
    static bw_test_reply ask(bw_test_server& server, const QString& message)
    {
        bw_test_request r;
        r.message = message;
        r.command = bw_tag_record(message).get_tag(QStringLiteral("cmd"));
        return bw_test_server_user_amend::of(server).answer(r);
    }

private slots:
    void answer_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("reply");         // the last reply's elements after cmd, date-free
        QTest::addColumn<QString>("stored");        // elements the stored block then holds
        QTest::addColumn<int>("counted");

        // Holds no manual values; each row appends just those it changes.
        const QString amend = QStringLiteral("<cmd>amend_result</cmd><user_id>p-1</user_id><ruid>r-1</ruid>"
                                             "<amender_explanation>Marked again by hand</amender_explanation>");
        // Cancelling names the user in ubwid and the reason in explanation, where amending uses
        // user_id and amender_explanation.
        const QString cancel = QStringLiteral("<cmd>cancel_resurrect_result</cmd><action>1</action><ubwid>p-1</ubwid>"
                                              "<ruid>r-1</ruid><explanation>Sat it twice, sorry</explanation>");
        const QString restore = QStringLiteral("<cmd>cancel_resurrect_result</cmd><action>0</action><ubwid>p-1</ubwid>"
                                               "<ruid>r-1</ruid><explanation>back</explanation>");
        // The sent elements are separated by line breaks, while the expected reply has none. The
        // explanation is expected in the stored block but not in the reply column, because answer
        // takes it out of the reply before comparing.
        QTest::newRow("amend both") << QStringList{amend + "<percent_int_manual>29</percent_int_manual>\n"
                                                           "<percent_str_manual>0.29</percent_str_manual>\n<pass_level_manual>1</pass_level_manual>\n"}
                                    << "<success>1</success><ruid>r-1</ruid><percent_int_manual>29</percent_int_manual>"
                                       "<percent_str_manual>0.29</percent_str_manual><pass_level_manual>1</pass_level_manual>"
                                    << "<percent_int_manual>29</percent_int_manual><percent_str_manual>0.29</percent_str_manual>"
                                       "<pass_level_manual>1</pass_level_manual><amender_explanation>Marked again by hand</amender_explanation>"
                                    << 1;
        // Only the level is sent, so only the level comes back, and cancelled keeps its starting
        // 0. Both requests count although the second changes nothing.
        QTest::newRow("amend the level, then again") << QStringList{amend + "<pass_level_manual>3</pass_level_manual>",
                                                                    amend + "<pass_level_manual>3</pass_level_manual>"}
                                                     << "<success>1</success><ruid>r-1</ruid><pass_level_manual>3</pass_level_manual>"
                                                     << "<pass_level_manual>3</pass_level_manual><cancelled>0</cancelled>" << 2;
        // A toggle would go from 0 to 1 and back to 0; the stored 1 after two requests shows that
        // the action's value is set.
        QTest::newRow("cancel twice stays cancelled") << QStringList{cancel, cancel}
                                                      << "<success>1</success><ruid>r-1</ruid><action>1</action>"
                                                         "<explanation>Sat it twice, sorry</explanation>"
                                                      << "<cancelled>1</cancelled><cancel_explanation>Sat it twice, sorry</cancel_explanation>"
                                                      << 2;
        // Cancelled goes 1, 0, 0 over the three requests. The text "back" sent with the restore is
        // dropped: reply and stored block both hold an empty explanation.
        QTest::newRow("restore empties the explanation") << QStringList{cancel, restore, restore}
                                                         << "<success>1</success><ruid>r-1</ruid><action>0</action><explanation></explanation>"
                                                         << "<cancelled>0</cancelled><cancel_explanation></cancel_explanation>" << 3;
        // QString::replace changes the string in place, so it works on a copy of cancel. The
        // stored r-1 must keep its starting values, and its count stays 0.
        QTest::newRow("unknown ruid") << QStringList{QString(cancel).replace("r-1", "r-9")}
                                      << "<success>0</success><ruid>r-9</ruid>"
                                      << "<cancelled>0</cancelled><cancel_explanation></cancel_explanation>" << 0;
        // r-1 exists but was added for p-1, so naming p-2 is refused and the level stays at its
        // starting -1.
        QTest::newRow("another user's result") << QStringList{QString(amend).replace("p-1", "p-2") + "<pass_level_manual>3</pass_level_manual>"}
                                               << "<success>0</success><ruid>r-1</ruid>"
                                               << "<pass_level_manual>-1</pass_level_manual>" << 0;
    }

    // Sends a row's requests in order, then checks the last reply, the stored block and the count.
    // Replies before the last are not looked at; their effect shows in the state they leave.
    void answer()
    {
        QFETCH(QStringList, requests);
        QFETCH(QString, reply);
        QFETCH(QString, stored);
        QFETCH(int, counted);
        bw_test_server server;
        // Set before any request, since a successful reply names the logged-on user as the one who
        // acted.
        server.log_on().user_details = QStringLiteral("<first_name>Rhea</first_name><last_name>Vance</last_name>");
        auto& results = bw_test_server_user_results::of(server);
        // The block starts without percent_int_manual and percent_str_manual, so the row that
        // amends both also shows that missing elements are added.
        results.add_result(QStringLiteral("p-1"), QStringLiteral("<ruid>r-1</ruid><cid>c-1</cid><percent_int>5000</percent_int>"
                                                                 "<pass_level_manual>-1</pass_level_manual><cancelled>0</cancelled>"
                                                                 "<cancel_explanation></cancel_explanation>"));
        auto& amend = bw_test_server_user_amend::of(server);
        amend.delay_ms = 70;
        bw_test_reply last;
        for (const QString& request : requests)
            last = ask(server, request);
        QCOMPARE(last.delay_ms, 70);
        QCOMPARE(last.messages.size(), 1);
        bw_tag_record got(last.messages.first().text);
        // The first request decides for the whole row, so a row must not mix amending and
        // cancelling. The text amend_result does not occur in cancel_resurrect_result.
        const bool amending = requests.first().contains(QLatin1String("amend_result"));
        QCOMPARE(got.get_tag(QStringLiteral("cmd")),
                 amending ? QStringLiteral("db_amend_result") : QStringLiteral("db_cancel_resurrect_result"));
        // A refused reply skips this block with nothing removed from it, so a person or a date in
        // it would make the exact comparison below fail.
        const bool success = got.get_tag(QStringLiteral("success")) == QLatin1String("1");
        if (success)
        {
            // The acting user as the page shows a person; the time as yyyyMMddhhmmss.
            const QString person = got.get_tag(amending ? QStringLiteral("amender") : QStringLiteral("canceller"));
            // The person is a record nested in the reply and is parsed on its own. The first_name
            // of the log-on details must come back as in_first_name, and last_name as
            // in_last_name.
            QCOMPARE(bw_tag_record(person).get_tag(QStringLiteral("in_first_name")), QStringLiteral("Rhea"));
            QCOMPARE(bw_tag_record(person).get_tag(QStringLiteral("in_last_name")), QStringLiteral("Vance"));
            const QString when = got.get_tag(amending ? QStringLiteral("amended_date") : QStringLiteral("cancel_date"));
            QVERIFY(QDateTime::fromString(when, QStringLiteral("yyyyMMddhhmmss")).isValid());
            // The date changes from run to run and the person is checked above, so these go before
            // the text is compared. One list serves both commands.
            for (const char* key : {"amender", "canceller", "amended_date", "cancel_date", "amender_explanation"})
                got.remove_tag(QLatin1String(key));
        }
        // Compares the whole remaining text, so the order of the elements, an extra element or a
        // stray line break all count.
        QCOMPARE(got.data, QStringLiteral("<cmd>") + got.get_tag(QStringLiteral("cmd")) + QStringLiteral("</cmd>") + reply);
        const bw_tag_record block(results.result(QStringLiteral("r-1")));
        // Cuts the expected text into name and value pairs; \1 makes the closing tag match the
        // opening one. <cancelled>0</cancelled> gives cancelled and 0, and an empty element gives
        // an empty value. Elements of the block that the row does not name are not compared.
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<(\\w+)>(.*?)</\\1>")).globalMatch(stored);
        while (it.hasNext())
        {
            const QRegularExpressionMatch m = it.next();
            QCOMPARE(block.get_tag(m.captured(1)), m.captured(2));
        }
        // Amendments and cancellations are counted apart by ruid. A row uses one kind only, so the
        // sum is that row's count.
        QCOMPARE(amend.amended.value(QStringLiteral("r-1")) + amend.cancelled.value(QStringLiteral("r-1")), counted);
    }

    // An amendment that asks for an external call must leave one entry in external_calls: the four
    // call elements in the order sent, without the line breaks between them and without the
    // amendment's own elements.
    void external_call_recorded()
    {
        bw_test_server server;
        bw_test_server_user_results::of(server).add_result(QStringLiteral("p-1"), QStringLiteral("<ruid>r-1</ruid>"));
        ask(server, QStringLiteral("<cmd>amend_result</cmd><user_id>p-1</user_id><ruid>r-1</ruid>"
                                   "<amender_explanation>x</amender_explanation><pass_level_manual>2</pass_level_manual>\n"
                                   "<make_external_call>1</make_external_call>\n<external_amend_call>/a?r=r-1</external_amend_call>\n"
                                   "<external_host>127.0.0.1</external_host>\n<external_port>80</external_port>\n"));
        QCOMPARE(bw_test_server_user_amend::of(server).external_calls,
                 QStringList{QStringLiteral("<make_external_call>1</make_external_call><external_amend_call>/a?r=r-1"
                                            "</external_amend_call><external_host>127.0.0.1</external_host>"
                                            "<external_port>80</external_port>")});
    }
};

QTEST_MAIN(tst_bw_test_server_user_amend)
#include "tst_bw_test_server_user_amend.moc"
