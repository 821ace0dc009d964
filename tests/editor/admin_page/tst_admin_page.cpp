/*
 * Drives a two_field_page by its slots and members and checks what it sends, asks and says. An
 * edit goes into change_queue, check_for_save turns the queue into one command on
 * call_to_connection_signal, keep_unsent_edit weighs a value pushed by the server against edits
 * queued or on their way, and tell_kept_edits then emits one notice for what was gathered. Slots
 * ending in _data supply the rows for the slot of the same name. Questions go to a
 * scripted_answers, which must be alive before a step that can ask. A QSignalSpy counts from its
 * construction, so its place decides what is counted.
 */
#include <QSignalSpy>
#include <QtTest>

#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "scripted_answers.h"
#include "two_field_page.h"

// The administration page frame on a two-field page: the change queue, levels,
// previous and next, the tick column, the global-edit frame and the question
// helper.
class tst_admin_page : public QObject
{
    Q_OBJECT

private:
    // Runs "show:ID", "name:TEXT", "description:TEXT", "queue:ID:KEY=VALUE",
    // "read_only" and "filling" steps on a page with records r1, r2, r3.
    static void run_steps(two_field_page& page, const QStringList& steps)
    {
        // The first colon splits off the kind and the rest is kept whole, since section without an
        // end index runs to the end of the string. So queue:r1:name=B gives kind queue and rest
        // r1:name=B, then id r1, key name and value B. Colons and equals signs inside a value
        // survive.
        for (const QString& step : steps)
        {
            // A kind that matches none of the names below is passed over without a failure, so a
            // misspelt step shows up only through a wrong result.
            const QString kind = step.section(QLatin1Char(':'), 0, 0);
            const QString rest = step.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("show"))
                page.view_button_slot(rest);
            else if (kind == QLatin1String("name"))
                page.record_individual_change(QStringLiteral("name"), rest);
            else if (kind == QLatin1String("description"))
                page.record_individual_change(QStringLiteral("description"), rest);
            else if (kind == QLatin1String("queue"))
            {
                const QString id = rest.section(QLatin1Char(':'), 0, 0);
                const QString pair = rest.section(QLatin1Char(':'), 1);
                page.add_change_to_queue(id, pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
            }
            else if (kind == QLatin1String("read_only"))
                page.read_only = true;
            else if (kind == QLatin1String("filling"))
                page.filling = true;
        }
    }

private slots:
    void queue_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("command");   // empty: nothing sent

        const QString head = QStringLiteral("<cmd>editor_two_change</cmd>");
        // arg(i) fills both places marked %1, then the call with three strings fills %2 to %4 in
        // one pass, so a percent sign in a value is not taken for another place. The text must
        // match the page's command to the character, line ends in change_data included.
        auto block = [](int i, const QString& bwid, const QString& list, const QString& data) {
            return QStringLiteral("<two%1><bwid>%2</bwid><change_list>%3</change_list><change_data>%4</change_data></two%1>")
                .arg(i).arg(bwid, list, data);
        };
        // r1 is stored with the name Name r1, so the second edit brings the field back to its
        // stored value: the key leaves the queue, and with no key left the record's block goes
        // too.
        QTest::newRow("a change and back leaves nothing")
            << QStringList{"show:r1", "name:Other", "name:Name r1"} << QString();
        // The typed text has extra spaces around and between its words. Simplified, it equals the
        // stored Name r1, so it counts as set back and not as a change.
        QTest::newRow("white space is simplified before comparing")
            << QStringList{"show:r1", "name:Other", "name:  Name   r1 "} << QString();
        QTest::newRow("one key twice names it once with the last value")
            << QStringList{"show:r1", "name:First", "name:Second"}
            << head + block(0, "r1", "<tag>name</tag>", "<name>Second</name>\n");
        // The third edit replaces the value of name in place. Had the key been removed and
        // appended, description would come first in both the tag list and the data.
        QTest::newRow("a, b, then a again keeps the order of first change")
            << QStringList{"show:r1", "name:A", "description:B", "name:C"}
            << head + block(0, "r1", "<tag>name</tag><tag>description</tag>", "<name>C</name>\n<description>B</description>\n");
        QTest::newRow("withdrawing one key keeps the other")
            << QStringList{"show:r1", "name:A", "description:B", "name:Name r1"}
            << head + block(0, "r1", "<tag>description</tag>", "<description>B</description>\n");
        // The number in a block's element is its place in the queue. r2 is touched first and gets
        // 0, r3 gets 1 and r1 gets 2; the later name for r2 joins block 0 and opens no fourth
        // block.
        QTest::newRow("three records are numbered in order of first change")
            << QStringList{"queue:r2:status=1", "queue:r3:status=2", "queue:r1:status=0", "queue:r2:name=N"}
            << head + block(0, "r2", "<tag>status</tag><tag>name</tag>", "<status>1</status>\n<name>N</name>\n")
                   + block(1, "r3", "<tag>status</tag>", "<status>2</status>\n")
                   + block(2, "r1", "<tag>status</tag>", "<status>0</status>\n");
        // r1 stands at place 0 and r2 at 1 until r1's only change is set back. Then r2 moves to 0,
        // and its name and second status must land there; a remembered place 1 would miss it. r3
        // comes in after the move and gets 1.
        QTest::newRow("a record withdrawn from the middle: the others are found where they moved")
            << QStringList{"show:r1", "name:A", "queue:r2:status=1", "name:Name r1", "queue:r2:name=N",
                           "queue:r3:status=2", "queue:r2:status=0"}
            << head + block(0, "r2", "<tag>status</tag><tag>name</tag>", "<status>0</status>\n<name>N</name>\n")
                   + block(1, "r3", "<tag>status</tag>", "<status>2</status>\n");
        // A match that ignored case would let the second value overwrite the first and leave one
        // tag where two are due.
        QTest::newRow("tag names are matched whole, case and all")
            << QStringList{"queue:r1:Status=1", "queue:r1:status=2"}
            << head + block(0, "r1", "<tag>Status</tag><tag>status</tag>", "<Status>1</Status>\n<status>2</status>\n");
        QTest::newRow("read-only records nothing") << QStringList{"read_only", "show:r1", "name:X", "queue:r2:a=1"}
                                                   << QString();
        QTest::newRow("filling records nothing") << QStringList{"filling", "queue:r2:a=1"} << QString();
        // record_individual_change is given no id and works on the shown record, so with none
        // shown there is nothing to file the change under.
        QTest::newRow("no record shown: a field change is not recorded") << QStringList{"name:X"} << QString();
    }

    void queue()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, command);
        // Built before the page and so destroyed after it: the page never outlives the installed
        // answerer.
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1", "r2", "r3"});
        QSignalSpy sent(&page, &bw_admin_page::call_to_connection_signal);
        run_steps(page, steps);
        // With false the save must go out without a question, so the number of questions is taken
        // before the call and compared after it. The result of check_for_save says whether
        // something was sent.
        const int asked_before = answers.questions.size();
        QCOMPARE(page.check_for_save(false), !command.isEmpty());
        QCOMPARE(answers.questions.size(), asked_before);
        if (command.isEmpty())
        {
            QCOMPARE(sent.count(), 0);
            return;
        }
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), command);
        QCOMPARE(sent.at(0).at(1).toInt(), 20000);
        QVERIFY(page.change_queue.isEmpty());
        // Positions restart at 0 for the next save.
        page.add_change_to_queue(QStringLiteral("r3"), QStringLiteral("x"), QStringLiteral("1"));
        QVERIFY(page.check_for_save(false));
        QVERIFY(sent.at(1).at(0).toString().contains(QLatin1String("<two0><bwid>r3</bwid>")));
    }

    void asking_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("sent");
        // The answer column has no effect in this row: with nothing queued the question is never
        // put.
        QTest::newRow("nothing queued: no question") << false << true << 0 << false;
        QTest::newRow("Yes sends") << true << true << 1 << true;
        // This No is a decision to discard: the queue is emptied although nothing is sent. The
        // save question of a global edit treats No differently and keeps the queue.
        QTest::newRow("No drops the queue") << true << false << 1 << false;
    }

    void asking()
    {
        QFETCH(bool, queued);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(bool, sent);
        scripted_answers answers;
        answers.answers = {answer};
        two_field_page page;
        page.connection_name = QStringLiteral("Server A");
        page.set_up({"r1"});
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        if (queued)
            page.add_change_to_queue(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("X"));
        QCOMPARE(page.check_for_save(true), sent);
        QCOMPARE(answers.questions.size(), asked);
        QCOMPARE(commands.count(), sent ? 1 : 0);
        // After Yes and after No alike the queue must be empty. The second half lets the row
        // without a queued change through.
        QVERIFY(page.change_queue.isEmpty() || !queued);
        if (asked)
        {
            QCOMPARE(answers.questions.first(), QStringLiteral("Save?"));
            QCOMPARE(answers.titles.first(), QStringLiteral("Editor: Server A"));
            // The message line is cleared before the question.
            QVERIFY(!messages.isEmpty());
            // The empty text must be the first message caught, which works because the spy was
            // made before check_for_save ran.
            QCOMPARE(messages.first().at(0).toString(), QString());
        }
    }

    // A dialog runs an event loop, so a second save check can arrive while the first waits for its
    // answer. The inner call must return false at once; if it asked, while_asking would run again
    // inside it and the calls would nest without end. The outer call then gets its Yes and sends
    // the one command.
    void no_second_question_while_one_is_open()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        page.add_change_to_queue(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("X"));
        // Starts as true so that a callback that never ran fails the check further down.
        bool inner = true;
        answers.while_asking = [&] { inner = page.check_for_save(true); };
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QVERIFY(page.check_for_save(true));
        QVERIFY(!inner);
        QCOMPARE(answers.questions.size(), 1);
        QCOMPARE(commands.count(), 1);
    }

    void an_echo_inside_the_send_finds_the_queue_empty()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        page.add_change_to_queue(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("X"));
        // -1 tells a signal that never came from a queue found empty. Sender and receiver live in
        // one thread, so the lambda runs inside the emit and sees the queue at that very moment. A
        // page that emptied its queue after sending would give 1 here.
        int queued_at_emit = -1;
        connect(&page, &bw_admin_page::call_to_connection_signal, &page,
                [&] { queued_at_emit = page.change_queue.size(); });
        QVERIFY(page.check_for_save(false));
        QCOMPARE(queued_at_emit, 0);
    }

    // A pushed value meets the queue: an unsent edit of the same key (or of an
    // element around or inside it) is kept and told of; a queued value equal
    // to the pushed one leaves the queue; other keys and records merge.
    void unsent_edit_meets_a_pushed_value_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("key");       // of record r1, pushed
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("queued");    // the queue's blocks after the push, bwid:change list
        QTest::addColumn<QString>("told");      // the message; empty: none

        // The queued B stays, and the notice gives the server's A. The key is told by its label
        // Name, while a key such as pass_category is told as it is written.
        QTest::newRow("same key, another value: kept and told")
            << QStringList{"queue:r1:name=B"} << "name" << "A" << true << "r1:<tag>name</tag>"
            << "Name is \"A\" on the server";
        // Edit and server now agree, so the key is withdrawn. The false result means that the
        // pushed value is not held back from the view.
        QTest::newRow("same key, same value: no edit any more")
            << QStringList{"queue:r1:name=A"} << "name" << "A" << false << "" << "";
        QTest::newRow("same value: the record's other edits stay")
            << QStringList{"queue:r1:name=A", "queue:r1:description=D"} << "name" << "A" << false
            << "r1:<tag>description</tag>" << "";
        QTest::newRow("another key merges")
            << QStringList{"queue:r1:description=D"} << "name" << "A" << false << "r1:<tag>description</tag>" << "";
        // name_2 begins with name but does not lie inside it: a key lies within another only where
        // a dot follows. The rows for pass_rules_borrow and for a pushed name_2 test the same rule
        // with the longer key on the other side.
        QTest::newRow("a key that begins alike is another key")
            << QStringList{"queue:r1:name_2=D"} << "name" << "A" << false << "r1:<tag>name_2</tag>" << "";
        QTest::newRow("another record merges")
            << QStringList{"queue:r2:name=B"} << "name" << "A" << false << "r2:<tag>name</tag>" << "";
        // The push replaces the whole element around the edited key, so letting it through would
        // take the typed level_1 with it. The notice names the pushed key and shows its value
        // without the tags, here y.
        QTest::newRow("an element around the edited key")
            << QStringList{"queue:r1:pass_category.level_1=x"} << "pass_category" << "<level_1>y</level_1>" << true
            << "r1:<tag>pass_category.level_1</tag>" << "pass_category is \"y\" on the server";
        QTest::newRow("a key inside the edited element")
            << QStringList{"queue:r1:edit_rs=<a>1</a>"} << "edit_rs.a" << "0" << true << "r1:<tag>edit_rs</tag>"
            << "edit_rs.a is \"0\" on the server";
        QTest::newRow("a list is told as its entries")
            << QStringList{"queue:r1:account_id=<a>ac-3</a>"} << "account_id" << "<a>ac-1</a><a>ac-2</a>" << true
            << "r1:<tag>account_id</tag>" << "account_id is \"ac-1, ac-2\" on the server";
        QTest::newRow("a pushed key that only begins like an element edited")
            << QStringList{"queue:r1:pass_rules=<x>1</x>"} << "pass_rules_borrow" << "1" << false
            << "r1:<tag>pass_rules</tag>" << "";
        QTest::newRow("a pushed key that only begins like a key edited")
            << QStringList{"queue:r1:name=B"} << "name_2" << "A" << false << "r1:<tag>name</tag>" << "";
        // 79 letters and the ellipsis make 80, so the mark counts within the limit.
        QTest::newRow("a long value is cut at 80 characters")
            << QStringList{"queue:r1:name=B"} << "name" << QString(100, QLatin1Char('x')) << true << "r1:<tag>name</tag>"
            << "Name is \"" + QString(79, QLatin1Char('x')) + QChar(0x2026) + "\" on the server";
        QTest::newRow("a password is never told")
            << QStringList{"queue:r1:password=B"} << "password" << "secretb1" << true << "r1:<tag>password</tag>"
            << "password changed on the server";
        QTest::newRow("a password inside an element is never told")
            << QStringList{"queue:r1:access.verification_password=B"} << "access.verification_password" << "secretb1"
            << true << "r1:<tag>access.verification_password</tag>" << "access.verification_password changed on the server";
        // The key ends in verification_password, yet the part after its dot is a longer name, so
        // the value may be told. A test on the ending of the key alone would hide it as in the two
        // rows above.
        QTest::newRow("a tick that blocks passwords holds none: told")
            << QStringList{"queue:r1:level_1.retake_problem_block_verification_password=1"}
            << "level_1.retake_problem_block_verification_password" << "0" << true
            << "r1:<tag>level_1.retake_problem_block_verification_password</tag>"
            << "level_1.retake_problem_block_verification_password is \"0\" on the server";
    }

    void unsent_edit_meets_a_pushed_value()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        QFETCH(QString, queued);
        QFETCH(QString, told);
        two_field_page page;
        page.set_up({"r1", "r2"});
        run_steps(page, steps);
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        QCOMPARE(page.keep_unsent_edit(QStringLiteral("r1"), key, value), kept);
        page.tell_kept_edits();
        // Entries are written in queue order as id, colon and tag list, so a block left behind
        // with no key in it would show up as a bare id and colon.
        QStringList blocks;
        for (const change_queue_entry& entry : page.change_queue)
            blocks.append(entry.bwid + QLatin1Char(':') + entry.change_list);
        QCOMPARE(blocks.join(QLatin1Char(' ')), queued);
        QCOMPARE(said.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QCOMPARE(said.first().first().toString(), told);
    }

    // A save sent and not answered yet: a colleague's value pushed for one of
    // its keys was stored before it and stays off the screen, untold while
    // the save is on its way, until the save's own value comes back; then the
    // person is told the save replaced it. Pushes after that are later saves
    // and show, told where they replace the saved value. Steps: "save" (name
    // B), "push:KEY=VALUE:held" or ":shown", and "time_out".
    void a_save_in_flight_keeps_its_value_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");     // r1's name as the view shows it after
        QTest::addColumn<QString>("told");      // the notice after; "" none
        QTest::newRow("a colleague's value before the echo is held")
            << QStringList{"save", "push:name=A:held"} << "B" << "";
        // A push equal to the sent value ends the wait. Only now is it certain that the save
        // overwrote the A held before it, so this is when the notice comes, quoting A.
        QTest::newRow("the echo confirms the save") << QStringList{"save", "push:name=A:held", "push:name=B:shown"}
                                                    << "B" << "your save replaced Name \"A\"";
        // The save is confirmed first, so C must be later than B. It goes on the screen, and the
        // notice tells the person what took the place of B.
        QTest::newRow("a colleague's later save shows")
            << QStringList{"save", "push:name=B:shown", "push:name=C:shown"} << "C" << "a colleague set Name to \"C\"";
        QTest::newRow("another key of the record shows")
            << QStringList{"save", "push:description=E:shown"} << "B" << "";
        // After the time-out the sent B is no longer defended, so the held A appears. The later C
        // then replaces it without a notice, as B was never confirmed.
        QTest::newRow("no answer: the time-out ends the wait")
            << QStringList{"save", "push:name=A:held", "time_out", "push:name=C:shown"} << "C" << "";
    }

    void a_save_in_flight_keeps_its_value()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        two_field_page page;
        page.set_up({"r1"});
        page.view_button_slot(QStringLiteral("r1"));
        page.record_individual_change(QStringLiteral("name"), QStringLiteral("B"));
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        // The save's time-out runs scaled down; nothing waits for it before the step.
        struct scale
        {
            // Holds the factor found at the start and puts it back on leaving the function by any
            // way, including the early return that a failed QCOMPARE or QVERIFY makes. Without it
            // the tests that follow would run with 0.001.
            double was = bw_time_scale::factor();
            ~scale() { bw_time_scale::set_factor(was); }
        } restore;
        bw_time_scale::set_factor(0.001);
        // The time_out step runs the event loop until the view stops showing B. It needs an
        // earlier push that left another value in the record: after push:name=A the view falls
        // back to A once the wait is over. Without such a push the record and the view might not
        // differ from B at all.
        for (const QString& step : steps)
        {
            if (step == QLatin1String("save"))
            {
                // The queue is empty from here on, so what keeps B on the screen is the page's
                // memory of the save it sent, not a queued edit.
                QVERIFY(page.check_for_save(false));
                QCOMPARE(commands.size(), 1);
                QVERIFY(page.change_queue.isEmpty());
            }
            else if (step == QLatin1String("time_out"))
                QTRY_VERIFY(page.with_unsent_edits(QStringLiteral("r1"), page.records[0]).get_tag(QStringLiteral("name"))
                            != QLatin1String("B"));
            else
            {
                const QString pair = step.section(QLatin1Char(':'), 1, 1);
                const QString key = pair.section(QLatin1Char('='), 0, 0);
                const QString value = pair.section(QLatin1Char('='), 1);
                // The stored record takes the pushed value whether it is held or not. Holding acts
                // on the view, which with_unsent_edits works out from the record when asked.
                page.records[0].set_tag(key, value);
                QCOMPARE(page.keep_unsent_edit(QStringLiteral("r1"), key, value),
                         step.endsWith(QLatin1String(":held")));
            }
        }
        page.tell_kept_edits();
        // takeFirst removes the notice it looks at, so the next check shows that there was no
        // second one.
        QCOMPARE(said.isEmpty() ? QString() : said.takeFirst().first().toString(), told);
        QVERIFY(said.isEmpty());
        QCOMPARE(page.with_unsent_edits(QStringLiteral("r1"), page.records[0]).get_tag(QStringLiteral("name")), shown);
        QVERIFY(page.change_queue.isEmpty());
    }

    // A list edit meets a pushed list: this person's added and removed rows
    // are laid over the pushed rows; a field that is no list stays as typed.
    void list_edit_meets_a_pushed_list_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");    // r1's value when the edit was made
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("queued");    // the value queued after; empty: no edit left
        // Against the stored ac-1 this person added ac-3. That addition is laid over the pushed
        // ac-1, ac-2, with the person's own row last. False here means merged, so the view can be
        // drawn from the result.
        QTest::newRow("both added a row") << "account_id" << "<a>ac-1</a>" << "<a>ac-1</a><a>ac-3</a>"
                                          << "<a>ac-1</a><a>ac-2</a>" << false
                                          << "<a>ac-1</a><a>ac-2</a><a>ac-3</a>";
        // The edit counts as the removal of g1, not as the list g2. Taken from the pushed g1, g2,
        // g4 it leaves g2, g4, where sending the typed list as it stood would delete the
        // colleague's g4.
        QTest::newRow("a row removed here, another added there")
            << "user_groups" << "<g>g1</g><g>g2</g>" << "<g>g2</g>" << "<g>g1</g><g>g2</g><g>g4</g>" << false
            << "<g>g2</g><g>g4</g>";
        QTest::newRow("all rows removed here") << "user_groups" << "<g>g1</g>" << "" << "<g>g1</g><g>g2</g>" << false
                                               << "<g>g2</g>";
        // The same merge on a list written with commas instead of elements: x was added here and y
        // there, and the person's own row goes after the pushed ones.
        QTest::newRow("a rule list") << "pass_rules.rule_list" << "r1,r2" << "r1,r2,x" << "r1,r2,y" << false
                                     << "r1,r2,y,x";
        // The merge gives c1, which equals the pushed list. Nothing is left to send, so the key
        // leaves the queue.
        QTest::newRow("the same row added by both: no edit left")
            << "linked_content" << "" << "<c>c1</c>" << "<c>c1</c>" << false << "";
        QTest::newRow("a row removed by both: no edit left")
            << "linked_content" << "<c>c1</c><c>c2</c>" << "<c>c1</c>" << "<c>c1</c>" << false << "";
        QTest::newRow("no list: kept as typed") << "name" << "Bob" << "B" << "A" << true << "B";
        // The pushed column is empty because the test pushes c under pass_rules.r3 instead. r3 is
        // new to the edited element and is put into it, while the removal of r2 stands; otherwise
        // the save would write pass_rules without r3.
        QTest::newRow("a rule added inside the edited rules")
            << "pass_rules" << "<r1>a</r1><r2>b</r2>" << "<r1>a</r1>" << "" << false << "<r1>a</r1><r3>c</r3>";
        // The push goes to pass_rules.r2, the very rule this person removed. Removal and change
        // cannot both hold, so the edit is kept as typed and the result is true.
        QTest::newRow("a rule changed inside the edited rules where removed here")
            << "pass_rules" << "<r1>a</r1><r2>b</r2>" << "<r1>a</r1>" << "" << true << "<r1>a</r1>";
        // An order this person made keeps, with the colleague's new rows after the row each followed.
        QTest::newRow("a reorder here, a row added there") << "pass_rules.rule_list" << "r1,r2,r3" << "r3,r1,r2"
                                                           << "r1,y,r2,r3" << false << "r3,r1,y,r2";
        // The typed order r3, r2, r1 loses r2, which the push no longer has, and what is left
        // keeps its typed order.
        QTest::newRow("a reorder here, a row removed there") << "pass_rules.rule_list" << "r1,r2,r3" << "r3,r2,r1"
                                                             << "r1,r3" << false << "r3,r1";
        // In the pushed list y follows no row, so it goes to the front, and c2, c1 stay in the
        // typed order behind it.
        QTest::newRow("a reorder here, the first row added there") << "bwcats.cat_list" << "c1,c2" << "c2,c1"
                                                                   << "y,c1,c2" << false << "y,c2,c1";
        // The two lists hold the same rows, so nothing can be added or taken out to join them: one
        // order has to win, and it is the typed one.
        QTest::newRow("both reordered: this order kept and told") << "pass_rules.rule_list" << "r1,r2,r3"
                                                                   << "r3,r1,r2" << "r2,r1,r3" << true << "r3,r1,r2";
        // "Every organization" stands alone: a merge never makes it one of several.
        QTest::newRow("every organisation here, a row added there")
            << "account_id" << "<a>ac-1</a>" << "<a>any_account</a>" << "<a>ac-1</a><a>ac-2</a>" << true
            << "<a>any_account</a>";
        // Laying the added ac-2 over the push would put it beside any_account, so the typed list
        // stays as it is.
        QTest::newRow("a row added here, every organisation there")
            << "account_id" << "<a>ac-1</a>" << "<a>ac-1</a><a>ac-2</a>" << "<a>any_account</a>" << true
            << "<a>ac-1</a><a>ac-2</a>";
    }

    void list_edit_meets_a_pushed_list()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, edited);
        QFETCH(QString, pushed);
        QFETCH(bool, kept);
        QFETCH(QString, queued);
        two_field_page page;
        page.set_up({"r1"});
        // Stored before the edit is queued, because the merge compares the edit with the value the
        // record had when the edit was made.
        page.records[0].set_tag(key, stored);
        page.view_button_slot(QStringLiteral("r1"));
        page.add_change_to_queue(QStringLiteral("r1"), key, edited);
        QCOMPARE(page.change_queue.size(), 1);
        // The rules rows push a rule inside the edited element.
        const QString tag = QString(QTest::currentDataTag());
        // The row's name steers the test: a row beginning with one of these two texts pushes to a
        // key inside the edited element. Renaming such a row changes what it tests.
        const bool inside = tag.startsWith(QLatin1String("a rule added")) || tag.startsWith(QLatin1String("a rule changed"));
        const QString pushed_key = inside ? key + (tag.startsWith(QLatin1String("a rule added")) ? ".r3" : ".r2") : key;
        const QString pushed_value = inside ? QStringLiteral("c") : pushed;
        QCOMPARE(page.keep_unsent_edit(QStringLiteral("r1"), pushed_key, pushed_value), kept);
        // An element set into a block ends its line.
        QCOMPARE(page.change_queue.isEmpty() ? QString()
                                             : page.change_queue.first().change_data.get_tag(key).remove(QLatin1Char('\n')),
                 queued);
        // What the view shows is what a save sends.
        if (!page.change_queue.isEmpty())
            QCOMPARE(page.with_unsent_edits(QStringLiteral("r1"), page.records[0]).get_tag(key).remove(QLatin1Char('\n')),
                     queued);
    }

    // A list merged with push after push: the base follows each merge, so a
    // row the colleague took out again stays out and one put back returns,
    // while this person's own row stays throughout.
    void list_merged_twice_follows_each_push_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QStringList>("pushes");
        QTest::addColumn<QStringList>("merged");
        // g2 was added to g1. The first push brings g3, giving g1, g3, g2, and becomes the base.
        // The second push lacks g3; measured against the new base only g2 is this person's, so the
        // result is g1, g2. Measured against the first base, g1 alone, g3 would count as added
        // here and would stay.
        QTest::newRow("a colleague's row out and back") << "<g>g1</g>" << "<g>g1</g><g>g2</g>"
            << QStringList{"<g>g1</g><g>g3</g>", "<g>g1</g>", "<g>g1</g><g>g3</g>"}
            << QStringList{"<g>g1</g><g>g3</g><g>g2</g>", "<g>g1</g><g>g2</g>", "<g>g1</g><g>g3</g><g>g2</g>"};
        // A row both people added stays this person's when the colleague then takes it out.
        QTest::newRow("a row both added, then taken out there") << "" << "<g>g2</g><g>g1</g>"
            << QStringList{"<g>g2</g>", ""} << QStringList{"<g>g2</g><g>g1</g>", "<g>g2</g><g>g1</g>"};
        // A row both took out stays out here when the colleague then puts it back.
        QTest::newRow("a row both took out, then put back there") << "<g>g1</g>" << "<g>g2</g>"
            << QStringList{"", "<g>g1</g>"} << QStringList{"<g>g2</g>", "<g>g2</g>"};
    }

    // The pushes run one after another on one page, because each merge starts from the queued
    // value and the base that the one before it left. Where g2, g1 was typed over an empty list, a
    // push of g2 and then of an empty list leaves g2, g1 both times.
    void list_merged_twice_follows_each_push()
    {
        QFETCH(QString, stored);
        QFETCH(QString, edited);
        QFETCH(QStringList, pushes);
        QFETCH(QStringList, merged);
        two_field_page page;
        page.set_up({"r1"});
        const QString key = QStringLiteral("user_groups");
        page.records[0].set_tag(key, stored);
        page.view_button_slot(QStringLiteral("r1"));
        page.add_change_to_queue(QStringLiteral("r1"), key, edited);
        for (int i = 0; i < pushes.size(); ++i)
        {
            QVERIFY(!page.keep_unsent_edit(QStringLiteral("r1"), key, pushes.at(i)));
            QCOMPARE(page.unsent_value(QStringLiteral("r1"), key).remove(QLatin1Char('\n')), merged.at(i));
        }
    }

    // The shown record deleted on the server: the notice names it, and
    // speaks of the person's changes only when there were some.
    void deletion_notice_speaks_of_changes_made_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing changed") << false << "\"Name r1\" deleted";
        QTest::newRow("a change queued") << true << "\"Name r1\" deleted; your changes are not sent";
    }

    void deletion_notice_speaks_of_changes_made()
    {
        QFETCH(bool, changed);
        QFETCH(QString, notice);
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        page.view_button_slot(QStringLiteral("r1"));
        if (changed)
            page.record_individual_change(QStringLiteral("name"), QStringLiteral("Typed"));
        // Made after the edit, so that the count covers the deletion alone.
        QSignalSpy notices(&page, &bw_admin_page::notice_display);
        // In the second row the typed name differs from the one passed in here, and the notice
        // must quote Name r1, not Typed.
        page.record_deleted(QStringLiteral("r1"), QStringLiteral("Name r1"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
    }

    // An edit typed into a record after its deletion on the server is not
    // queued, and nothing is sent for it.
    void no_edit_queued_after_a_deletion()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        page.view_button_slot(QStringLiteral("r1"));
        page.record_deleted(QStringLiteral("r1"), QStringLiteral("Name r1"));
        // Both ways into the queue are tried: the field edit, which works on the shown record, and
        // the change filed under an id. If one of them still accepted the edit, a command would go
        // out for a record the server no longer has.
        page.record_individual_change(QStringLiteral("name"), QStringLiteral("Typed after"));
        page.add_change_to_queue(QStringLiteral("r1"), QStringLiteral("description"), QStringLiteral("D"));
        QVERIFY(page.change_queue.isEmpty());
        QSignalSpy sent(&page, &bw_admin_page::call_to_connection_signal);
        QVERIFY(!page.check_for_save(false));
        QCOMPARE(sent.size(), 0);
    }

    // A field or a row set back while the save that changed it is on its
    // way: the screen stood on the sent value, so the change back is queued,
    // and the save's echo neither undoes it nor is told as a colleague's.
    void set_back_while_the_save_is_on_its_way_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("back");      // the edit made while the save is on its way
        QTest::addColumn<QString>("queued");    // after the echo
        // Compared with the record, which still holds Name r1, the second edit looks like no
        // change and would be dropped, leaving the server on B. It has to be compared with the
        // sent B, and so it is queued.
        QTest::newRow("a field typed back") << "name" << "Name r1" << "B" << "Name r1" << "Name r1";
        QTest::newRow("a row unticked again") << "user_groups" << "<g>g1</g>" << "<g>g1</g><g>g2</g>" << "<g>g1</g>"
                                              << "<g>g1</g>";
        // Against the sent g1, g2 the edit removes g2 and adds g3, so the echo of g1, g2 merges to
        // g1, g3. Measured against the stored g1, the edit would only add g3, and the echo would
        // bring g2 back.
        QTest::newRow("a row unticked, another ticked")
            << "user_groups" << "<g>g1</g>" << "<g>g1</g><g>g2</g>" << "<g>g1</g><g>g3</g>" << "<g>g1</g><g>g3</g>";
    }

    void set_back_while_the_save_is_on_its_way()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        QFETCH(QString, back);
        QFETCH(QString, queued);
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        page.records[0].set_tag(key, stored);
        page.view_button_slot(QStringLiteral("r1"));
        page.record_individual_change(key, sent);
        QVERIFY(page.check_for_save(false));
        page.record_individual_change(key, back);
        QCOMPARE(page.unsent_value(QStringLiteral("r1"), key), back);
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        // Plays the echo's part: the record takes the sent value first, and keep_unsent_edit is
        // asked about it afterwards.
        page.records[0].set_tag(key, sent);
        // A field keeps its control as typed; a list is drawn again from the merge.
        QCOMPARE(page.keep_unsent_edit(QStringLiteral("r1"), key, sent), key == QLatin1String("name"));
        page.tell_kept_edits();
        QCOMPARE(said.size(), 0);
        QCOMPARE(page.unsent_value(QStringLiteral("r1"), key).remove(QLatin1Char('\n')), queued);
    }

    // A save in flight meets a colleague's save of the key, pushed before it
    // lands; then a later push replaces what the save stored. Each time a
    // change the person made or saw is taken out unseen, the person is told.
    void crossing_saves_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mine");      // sent, held in flight
        QTest::addColumn<QString>("theirs");    // a colleague's, pushed meanwhile
        QTest::addColumn<QString>("replaced");  // what the notice of the replaced change says; "" none
        QTest::addColumn<QString>("later");     // pushed after the save landed
        QTest::addColumn<QString>("lost");      // the notice of it; "" none
        // B is sent, and A arrives meanwhile and is held. The echo of B shows that A was
        // overwritten, and then C takes the place of B. Each loss is told once, at the push that
        // makes it certain.
        QTest::newRow("a field") << "name" << "Name r1" << "B" << "A" << "your save replaced Name \"A\"" << "C"
                                 << "a colleague set Name to \"C\"";
        // The save writes c1, c2 over the colleague's c1, c3, so c3 is lost and the replaced list
        // is told. The later c1, c2, c4 still holds the saved c2, so it takes nothing from this
        // person and no notice follows.
        QTest::newRow("rows added by both") << "linked_content" << "<c>c1</c>" << "<c>c1</c><c>c2</c>"
                                            << "<c>c1</c><c>c3</c>" << "your save replaced linked_content \"c1, c3\""
                                            << "<c>c1</c><c>c2</c><c>c4</c>" << "";
        // The later push c1 lacks c2, the row this person's save had added, so the change was
        // undone and is told.
        QTest::newRow("a later list without this row")
            << "linked_content" << "<c>c1</c>" << "<c>c1</c><c>c2</c>" << "<c>c1</c><c>c2</c><c>c3</c>"
            << "your save replaced linked_content \"c1, c2, c3\"" << "<c>c1</c>"
            << "a colleague set linked_content to \"c1\"";
        // The colleague's change was a removal: g2 went, and the save with g1, g2, g3 puts it
        // back, so their list g1 is told as replaced. The later push equals what was saved and
        // stays silent.
        QTest::newRow("the colleague took back a row this save keeps")
            << "user_groups" << "<g>g1</g><g>g2</g>" << "<g>g1</g><g>g2</g><g>g3</g>" << "<g>g1</g>"
            << "your save replaced user_groups \"g1\"" << "<g>g1</g><g>g2</g><g>g3</g>" << "";
    }

    void crossing_saves()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, replaced);
        QFETCH(QString, later);
        QFETCH(QString, lost);
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        // The record keeps this value to the end, since the checks here are on the results and
        // notices and not on the view.
        page.records[0].set_tag(key, stored);
        page.view_button_slot(QStringLiteral("r1"));
        page.add_change_to_queue(QStringLiteral("r1"), key, mine);
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        QVERIFY(page.check_for_save(false));
        // The colleague's save lands first: held off the screen, untold while this save is on its way.
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), key, theirs));
        // Telling before the echo must stay silent without forgetting the held value, as the
        // notice after the echo still quotes it.
        page.tell_kept_edits();
        QCOMPARE(said.size(), 0);
        // This save lands and replaces it.
        QVERIFY(!page.keep_unsent_edit(QStringLiteral("r1"), key, mine));
        page.tell_kept_edits();
        QCOMPARE(said.isEmpty() ? QString() : said.takeFirst().first().toString(), replaced);
        QVERIFY(said.isEmpty());
        // A later save of a colleague.
        QVERIFY(!page.keep_unsent_edit(QStringLiteral("r1"), key, later));
        page.tell_kept_edits();
        QCOMPARE(said.isEmpty() ? QString() : said.takeFirst().first().toString(), lost);
    }

    // The notice of an edit kept "until you save" goes once the edit is sent,
    // after Yes to the save question as after Save; a save of another record
    // leaves it.
    void kept_edit_notice_goes_with_its_save_data()
    {
        QTest::addColumn<QString>("saved");     // the record whose edit is saved
        QTest::addColumn<bool>("ask");          // through the save question
        QTest::addColumn<bool>("taken_away");
        QTest::newRow("Yes to the question") << "r1" << true << true;
        QTest::newRow("Save") << "r1" << false << true;
        // r1's notice must outlast a save that carries only r2's change, so an emptied message
        // line would be wrong here.
        QTest::newRow("another record saved") << "r2" << false << false;
    }

    void kept_edit_notice_goes_with_its_save()
    {
        QFETCH(QString, saved);
        QFETCH(bool, ask);
        QFETCH(bool, taken_away);
        scripted_answers answers;
        answers.answers = {true};
        two_field_page page;
        page.set_up({"r1", "r2"});
        page.view_button_slot(QStringLiteral("r1"));
        page.record_individual_change(QStringLiteral("name"), QStringLiteral("B"));
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("A")));
        page.tell_kept_edits();
        QCOMPARE(said.size(), 1);
        // A save sends the whole queue, so r1's edit is withdrawn first; otherwise it would go out
        // together with the status of r2.
        if (saved != QLatin1String("r1"))
        {
            page.withdraw_queued_change(QStringLiteral("r1"), QStringLiteral("name"));
            page.add_change_to_queue(saved, QStringLiteral("status"), QStringLiteral("1"));
        }
        page.check_for_save(ask);
        // A notice is taken off by emitting an empty one, so two emissions are expected where the
        // edit was sent: the notice itself and then the empty text.
        QCOMPARE(said.size() == 2 && said.last().first().toString().isEmpty(), taken_away);
    }

    // Two saves of one person, the second going on from the first: a later
    // push that drops the first one's row is told, though the second save
    // did not add it.
    void a_later_push_drops_an_earlier_save()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        const QString key = QStringLiteral("linked_content");
        page.view_button_slot(QStringLiteral("r1"));
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        // Each round is a complete save: edit, send, store the echo, weigh it. After the two
        // rounds c1, c2 is confirmed, and the second save added only c2 to what the first had
        // stored.
        for (const QString& saved : {QStringLiteral("<c>c1</c>"), QStringLiteral("<c>c1</c><c>c2</c>")})
        {
            page.record_individual_change(key, saved);
            QVERIFY(page.check_for_save(false));
            page.records[0].set_tag(key, saved);
            QVERIFY(!page.keep_unsent_edit(QStringLiteral("r1"), key, saved));
        }
        // c2, the row added by the second save, is still there, so a check against that save's own
        // addition would find nothing lost. c1 from the first save is missing, and that must be
        // told.
        page.records[0].set_tag(key, QStringLiteral("<c>c2</c>"));
        QVERIFY(!page.keep_unsent_edit(QStringLiteral("r1"), key, QStringLiteral("<c>c2</c>")));
        page.tell_kept_edits();
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(), QStringLiteral("a colleague set linked_content to \"c2\""));
    }

    // A row this person took out, a colleague too, before this person's save
    // of the list: a later push that puts it back drops this person's change
    // and is told.
    void a_row_both_took_out_put_back_after_the_save()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1"});
        const QString key = QStringLiteral("user_groups");
        const QString bwid = QStringLiteral("r1");
        page.records[0].set_tag(key, QStringLiteral("<g>g1</g>"));
        page.view_button_slot(bwid);
        // One edit with two changes in it: g1 is taken out and g2 is added.
        page.record_individual_change(key, QStringLiteral("<g>g2</g>"));
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        // The colleague takes g1 out too: merged, nothing to tell.
        page.records[0].set_tag(key, QString());
        QVERIFY(!page.keep_unsent_edit(bwid, key, QString()));
        // Against the pushed empty list the edit now only adds g2. That the person also took g1
        // out has to be remembered all the same, because the last push of this test depends on it.
        QCOMPARE(page.unsent_value(bwid, key), QStringLiteral("<g>g2</g>"));
        QVERIFY(page.check_for_save(false));
        page.records[0].set_tag(key, QStringLiteral("<g>g2</g>"));
        QVERIFY(!page.keep_unsent_edit(bwid, key, QStringLiteral("<g>g2</g>")));
        page.tell_kept_edits();
        QCOMPARE(said.size(), 0);
        // A later save puts g1 back.
        page.records[0].set_tag(key, QStringLiteral("<g>g2</g><g>g1</g>"));
        // The push still holds g2, so it is the return of g1 that undoes this person's change. The
        // notice quotes the whole pushed list, g2, g1.
        QVERIFY(!page.keep_unsent_edit(bwid, key, QStringLiteral("<g>g2</g><g>g1</g>")));
        page.tell_kept_edits();
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(), QStringLiteral("a colleague set user_groups to \"g2, g1\""));
    }

    // Two fields kept in one push are told of in one message; the view shows
    // the unsent edits over the stored record.
    void kept_edits_are_told_together()
    {
        two_field_page page;
        page.set_up({"r1"});
        run_steps(page, {"queue:r1:name=B", "queue:r1:description=D"});
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("A")));
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), QStringLiteral("description"), QStringLiteral("E")));
        // A second push of the field in the same message is told once, with its last value.
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("A2")));
        QVERIFY(page.keep_unsent_edit(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("A")));
        // The first call emits what was gathered and the second finds nothing more, so one push is
        // not told twice. Name stands before Description by order of first push, although name was
        // pushed again after it.
        page.tell_kept_edits();
        page.tell_kept_edits();
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(),
                 QStringLiteral("Name is \"A\" on the server\nDescription is \"E\" on the server"));
        // This record has no description element, yet the view shows D: queued keys are laid over
        // a record whether or not it holds them. status has no queued edit and comes through
        // unchanged.
        const bw_tag_record shown = page.with_unsent_edits(
            QStringLiteral("r1"), bw_tag_record(QStringLiteral("<bwid>r1</bwid><name>A</name><status>1</status>")));
        QCOMPARE(shown.get_tag(QStringLiteral("name")), QStringLiteral("B"));
        QCOMPARE(shown.get_tag(QStringLiteral("description")), QStringLiteral("D"));
        QCOMPARE(shown.get_tag(QStringLiteral("status")), QStringLiteral("1"));
    }

    void find_levels_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("minus_enabled");
        QTest::addColumn<bool>("plus_enabled");
        QTest::addColumn<bool>("top_row");
        QTest::newRow("level 0") << 2 << 0 << 0 << false << true << false;
        QTest::newRow("level 1 below the top") << 2 << 1 << 1 << true << true << false;
        // The global-edit row needs level 2 itself, not just the top of the range. In the next row
        // the maximum is 1, so a stored 5 becomes 1 and plus is off, but the global-edit row stays
        // hidden.
        QTest::newRow("the top level shows global edit") << 2 << 2 << 2 << true << false << true;
        QTest::newRow("a stored level above the maximum is clamped") << 1 << 5 << 1 << true << false << false;
        QTest::newRow("a negative level is clamped") << 2 << -3 << 0 << false << true << false;
    }

    void find_levels()
    {
        QFETCH(int, maximum);
        QFETCH(int, stored);
        QFETCH(int, level);
        QFETCH(bool, minus_enabled);
        QFETCH(bool, plus_enabled);
        QFETCH(bool, top_row);
        two_field_page page(QStringLiteral("<two_dl><find_advanced_detail>%1</find_advanced_detail></two_dl>").arg(stored));
        // isVisible is true only when a widget's parents are shown too, so the page must be on
        // screen before visibility is checked.
        page.show();
        page.set_up({"r1", "r2"}, maximum);
        // Set once more after set_up, so that apply_find_detail_level starts from the raw value,
        // such as 5 with a maximum of 1 or -3, and has to clamp it.
        page.find_advanced_detail = stored;
        page.apply_find_detail_level();
        QCOMPARE(page.find_advanced_detail, level);
        QCOMPARE(page.find_minus_button->isEnabled(), minus_enabled);
        QCOMPARE(page.find_plus_button->isEnabled(), plus_enabled);
        QCOMPARE(page.separator_line->isVisible(), top_row);
        QCOMPARE(page.global_edit_what_to_change.combo_box->isVisible(), top_row);
        QCOMPARE(page.global_edit_range.combo_box->isVisible(), top_row);
        QCOMPARE(page.global_edit_change_button.push_button->isVisible(), top_row);
        QCOMPARE(page.global_edit_status.combo_box->isVisible(), top_row);
        // Column 1 holds the ticks that pick records for a global edit, so it comes and goes with
        // the global-edit controls.
        QCOMPARE(page.found_table->isColumnHidden(1), !top_row);
        QCOMPARE(page.find_description.line_edit->isVisible(), level >= 1);
    }

    void level_buttons_step_and_stop()
    {
        two_field_page page;
        page.show();
        page.set_up({"r1"}, 2);
        QTest::mouseClick(page.find_plus_button, Qt::LeftButton);
        QTest::mouseClick(page.find_plus_button, Qt::LeftButton);
        QCOMPARE(page.find_advanced_detail, 2);
        QVERIFY(!page.find_plus_button->isEnabled());
        // Called directly, since a click on a disabled button does nothing: the slot has to stop
        // at the maximum by itself. In the same way the third of the minus calls starts at level 0
        // and must stay there.
        page.find_hide_show_plus_slot(true);
        QCOMPARE(page.find_advanced_detail, 2);
        page.find_hide_show_minus_slot(true);
        page.find_hide_show_minus_slot(true);
        page.find_hide_show_minus_slot(true);
        QCOMPARE(page.find_advanced_detail, 0);
        QVERIFY(!page.find_minus_button->isEnabled());
    }

    void display_level_without_a_record_keeps_edits_working()
    {
        two_field_page page;
        page.set_up({"r1"});
        QVERIFY(!page.filling);
        // The level changes with no record to show. While filling is set, changes are not queued,
        // so a path that set the flag and left it on would lose later edits in silence. The change
        // queued at the end shows that the flag is clear.
        page.individual_show_button_slot(true);
        QCOMPARE(page.individual_display_level, 1);
        QVERIFY(!page.individual_plus_button->isEnabled());
        QVERIFY(!page.filling);
        page.add_change_to_queue(QStringLiteral("r1"), QStringLiteral("name"), QStringLiteral("X"));
        QCOMPARE(page.change_queue.size(), 1);
    }

    void display_level_hides_the_controls_above_it()
    {
        two_field_page page;
        page.show();
        page.set_up({"r1"});
        page.view_button_slot(QStringLiteral("r1"));
        // Controls on a tab that is not current count as not visible. With tab 1 current, the
        // display level alone decides the visibility checks that follow.
        page.tab_widget->setCurrentIndex(1);
        QVERIFY(!page.individual_description.line_edit->isVisible());
        page.individual_show_button_slot(true);
        QVERIFY(page.individual_description.line_edit->isVisible());
        page.individual_hide_button_slot(true);
        QVERIFY(!page.individual_description.line_edit->isVisible());
        QVERIFY(!page.individual_minus_button->isEnabled());
    }

    void previous_and_next_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after_next");
        QTest::addColumn<QString>("after_previous");   // from the start
        QTest::newRow("one row: nothing moves") << QStringList{"r1"} << "r1" << "r1" << "r1";
        // Next goes round from r3 to r1. Previous is measured from r3 again, so it is an ordinary
        // step back to r2.
        QTest::newRow("next wraps from the last row") << QStringList{"r1", "r2", "r3"} << "r3" << "r1" << "r2";
        QTest::newRow("previous wraps from the first row") << QStringList{"r1", "r2", "r3"} << "r1" << "r2" << "r3";
    }

    void previous_and_next()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, start);
        QFETCH(QString, after_next);
        QFETCH(QString, after_previous);
        scripted_answers answers;
        two_field_page page;
        page.set_up(rows);
        // There are rows in the table but no record is shown, so there is no place to move from.
        page.display_next_record(true);
        QVERIFY(page.shown.isEmpty());  // nothing shown yet: nothing happens
        page.view_button_slot(start);
        page.display_next_record(true);
        QCOMPARE(page.shown.last(), after_next);
        // Returns to the start, so that previous is measured from there and not from the record
        // that next reached.
        page.view_button_slot(start);
        page.display_previous_record(true);
        QCOMPARE(page.shown.last(), after_previous);
    }

    void showing_another_record_saves_first()
    {
        scripted_answers answers;
        two_field_page page;
        page.set_up({"r1", "r2"});
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.view_button_slot(QStringLiteral("r1"));
        // setText does not emit textEdited, which Qt keeps for changes made by the user, so the
        // signal is emitted by hand to play a typed change.
        page.individual_name.line_edit->setText(QStringLiteral("Changed"));
        emit page.individual_name.line_edit->textEdited(QStringLiteral("Changed"));
        // The script holds no answers, so the save question gets Yes, and the edit of r1 goes out
        // before r2 takes its place.
        page.display_next_record(true);
        QCOMPARE(answers.questions.size(), 1);
        QCOMPARE(commands.count(), 1);
        QVERIFY(commands.at(0).at(0).toString().contains(QLatin1String("<name>Changed</name>")));
        // Showing r2 wrote its values under the filling flag: nothing queued.
        QVERIFY(page.change_queue.isEmpty());
    }

    void tick_column()
    {
        two_field_page page;
        // The rows start out of name order, so that the sort by name checked further down can be
        // seen.
        page.set_up({"r2", "r1", "r3"});
        page.found_table->item(1, 1)->setFlags(Qt::NoItemFlags);
        // Column 3 is not the tick column, so a click on its header must leave the tick state
        // alone.
        page.header_clicked(3);
        QCOMPARE(page.tick_state, 0);
        page.header_clicked(1);
        // 2 is the value of Qt::Checked, as 0 is of Qt::Unchecked.
        QCOMPARE(page.tick_state, 2);
        int ticked = 0;
        // The ticks are counted over the whole table instead of read at fixed rows, because the
        // sort may have moved the row without flags. r2 and r3 are ticked and r1 is not.
        for (int row = 0; row < 3; ++row)
            ticked += page.found_table->item(row, 1)->checkState() == Qt::Checked ? 1 : 0;
        QCOMPARE(ticked, 2);    // the row without flags keeps its state
        QCOMPARE(page.found_table->item(0, 2)->text(), QStringLiteral("Name r1"));  // sorted by name
        // The second click goes the other way and clears the ticks. The row without flags was
        // never ticked, so it passes as well.
        page.header_clicked(1);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(page.found_table->item(row, 1)->checkState(), Qt::Unchecked);
    }

    void global_edit_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("ticked");
        // Used in the order of the questions. An answer missing from a row would count as Yes, so
        // a No has to be written out.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sent");
        // With no record in range there is nothing to confirm, so the message comes in place of
        // the first question.
        QTest::newRow("selected, none ticked") << "selected" << QStringList{"r1"} << QStringList{} << QList<bool>{}
                                               << QStringList{} << "none ticked" << 0;
        QTest::newRow("nothing found") << "all" << QStringList{} << QStringList{} << QList<bool>{} << QStringList{}
                                       << "none found" << 0;
        // Both changed records travel in one command, which is why sent is 1 and not 2.
        QTest::newRow("two ticked, both saved")
            << "selected" << QStringList{"r1", "r2", "r3"} << QStringList{"r1", "r3"} << QList<bool>{true, true}
            << QStringList{"2 in range", "2 save now?"} << "" << 1;
        QTest::newRow("one ticked: the question speaks of one")
            << "selected" << QStringList{"r1", "r2"} << QStringList{"r2"} << QList<bool>{true, true}
            << QStringList{"1 in range", "1 record changed, save it now?"} << "" << 1;
        QTest::newRow("all rows, No to the first question")
            << "all" << QStringList{"r1", "r2"} << QStringList{} << QList<bool>{false} << QStringList{"2 in range"}
            << "" << 0;
        // Unlike the No to an ordinary save question, this one leaves both changes queued, so they
        // are still there for a later save.
        QTest::newRow("all rows, No to saving keeps the queue")
            << "all" << QStringList{"r1", "r2"} << QStringList{} << QList<bool>{true, false}
            << QStringList{"2 in range", "2 save now?"} << "" << 0;
    }

    void global_edit()
    {
        QFETCH(QString, range);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, ticked);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, questions);
        QFETCH(QString, message);
        QFETCH(int, sent);
        scripted_answers script;
        script.answers = answers;
        two_field_page page;
        page.set_up(rows, 2);
        // Index 0 stands for the ticked rows and index 1 for the whole found list.
        page.global_edit_range.combo_box->setCurrentIndex(range == QLatin1String("selected") ? 0 : 1);
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            // Cell 0 holds the record's id, by which the data row names the records to tick.
            // Without the tick, a record is left out of the range named selected.
            if (ticked.contains(page.found_table->item(row, 0)->text()))
                page.found_table->item(row, 1)->setCheckState(Qt::Checked);
        }
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.global_edit_button_slot(true);
        QCOMPARE(script.questions, questions);
        // An empty message in the data means that the text is not checked, not that the page must
        // stay silent.
        if (!message.isEmpty())
            QCOMPARE(messages.last().at(0).toString(), message);
        QCOMPARE(commands.count(), sent);
        // Picks out the row answered No at the second question, where both changes must have
        // stayed in the queue.
        if (questions.size() == 2 && sent == 0)
            QCOMPARE(page.change_queue.size(), 2);
    }

    void global_edit_with_nothing_to_change()
    {
        scripted_answers script;
        two_field_page page;
        page.set_up({"r1"}, 2);
        // r1 already has the status that the edit would set, so nothing is queued. The range
        // question still comes, because whether a record changes is found out only after it.
        page.records[0].set_tag(QStringLiteral("status"), QStringLiteral("1"));
        page.global_edit_range.combo_box->setCurrentIndex(1);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        page.global_edit_button_slot(true);
        QCOMPARE(script.questions, QStringList{"1 in range"});
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("nothing changed"));
        // An action of no value control changes nothing either.
        page.global_edit_what_to_change.combo_box->setCurrentIndex(1);
        page.global_edit_button_slot(true);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("nothing changed"));
        // The two runs above asked one question each. A read-only page must stop before asking, so
        // the count stays at 2.
        page.read_only = true;
        page.global_edit_button_slot(true);
        QCOMPARE(script.questions.size(), 2);
    }

    void global_edit_action_shows_its_value_control()
    {
        two_field_page page;
        page.show();
        page.set_up({"r1"}, 2);
        // Two steps up from level 0 reach level 2, where the global-edit controls are shown; below
        // it the status box would be hidden whatever the action.
        page.find_hide_show_plus_slot(true);
        page.find_hide_show_plus_slot(true);
        QVERIFY(page.global_edit_status.combo_box->isVisible());
        // Action 1 takes no value from the status box, so the box goes away. Going back to action
        // 0 must leave it enabled again.
        page.global_edit_what_to_change.combo_box->setCurrentIndex(1);
        QVERIFY(!page.global_edit_status.combo_box->isVisible());
        page.global_edit_what_to_change.combo_box->setCurrentIndex(0);
        QVERIFY(page.global_edit_status.combo_box->isEnabled());
    }

    void change_history()
    {
        two_field_page page;
        page.set_up({"r1"});
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // With no record shown there is no id to ask for, so a message takes the place of the
        // command.
        page.show_change_history_slot();
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("nothing shown"));
        page.view_button_slot(QStringLiteral("r1"));
        page.show_change_history_slot();
        QCOMPARE(commands.last().at(0).toString(),
                 QStringLiteral("<cmd>send_change_history</cmd><type>two</type><bwid>r1</bwid>"));
        QCOMPARE(commands.last().at(1).toInt(), 40000);
    }

    void clearing_returns_to_the_constructed_state()
    {
        scripted_answers script;
        two_field_page page;
        page.set_up({"r1", "r2"}, 2);
        page.view_button_slot(QStringLiteral("r1"));
        // Leaves an unsent change behind on purpose: clear_page must drop it, and neither a
        // question nor a command may follow, as the checks at the end confirm.
        page.add_change_to_queue(QStringLiteral("r2"), QStringLiteral("name"), QStringLiteral("X"));
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.clear_page();
        // Either flag by itself keeps changes out of the queue, as the read-only and filling rows
        // of the queue test show, so a cleared page takes no edits.
        QVERIFY(page.read_only && page.filling);
        QCOMPARE(page.current_index, -1);
        QCOMPARE(page.found_table->rowCount(), 0);
        QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 0"));
        QVERIFY(page.change_queue.isEmpty());
        // set_up had raised the maximum to 2, so this shows that clearing puts it back and does
        // not leave the last user's range.
        QCOMPARE(page.max_find_detail, 1);
        QCOMPARE(page.tab_widget->currentIndex(), 0);
        QVERIFY(!page.tab_widget->isTabEnabled(1));
        QVERIFY(!page.check_for_save(true));
        QCOMPARE(commands.count(), 0);
        QVERIFY(script.questions.isEmpty());
    }

    void display_settings_round_trip()
    {
        // keep is a key that the test never sets on the page. It must come out again unchanged, so
        // writing the settings replaces the page's own values and carries other keys along.
        two_field_page page(QStringLiteral("<other>x</other><two_dl><keep>1</keep><find_advanced_detail>1</find_advanced_detail></two_dl>"));
        page.max_find_detail = 2;
        page.find_advanced_detail = 2;
        const QString text = page.display_settings();
        QVERIFY(text.endsWith(QLatin1String("</two_dl>\n")));
        // Read in two steps, the page's element first and then the keys inside it, to show that
        // the text written can be parsed again.
        const bw_tag_record back(bw_tag_record(text).get_tag(QStringLiteral("two_dl")));
        QCOMPARE(back.get_tag(QStringLiteral("keep")), QStringLiteral("1"));
        QCOMPARE(back.get_tag(QStringLiteral("find_advanced_detail")), QStringLiteral("2"));
        QCOMPARE(back.get_tag(QStringLiteral("individual_display_level")), QStringLiteral("0"));
    }

    void view_buttons_sparkle_the_first_twenty()
    {
        two_field_page page;
        QStringList ids;
        for (int i = 0; i < 35; ++i)
            ids.append(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
        page.set_up(ids);
        page.sparkle_view_buttons();
        QCOMPARE(page.sparkle->buttons.size(), 20);
        // The second fill must replace the list of buttons. Three rows give 3, where adding to the
        // first 20 would give 23.
        page.set_up(ids.mid(0, 3));
        page.sparkle_view_buttons();
        QCOMPARE(page.sparkle->buttons.size(), 3);
    }

    void view_buttons_are_made_as_their_rows_show()
    {
        two_field_page page;
        QStringList ids;
        // Padded to three digits, r000 to r399 sort as text in the order of their numbers, which
        // the sort checks rely on. 400 rows are also far more than the window can show at once.
        for (int i = 0; i < 400; ++i)
            ids.append(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')));
        page.set_up(ids);
        // Nothing is made for a table nobody sees.
        for (int row = 0; row < ids.size(); ++row)
            QVERIFY(!page.found_table->cellWidget(row, 4));

        // The accessor makes a row's button once, and it opens that row's record.
        bw_view_button* made = page.view_button(250);
        QVERIFY(made);
        QCOMPARE(made->id, QStringLiteral("r250"));
        QCOMPARE(page.view_button(250), made);
        QCOMPARE(page.found_table->cellWidget(250, 4), made);
        QTest::mouseClick(made, Qt::LeftButton);
        QCOMPARE(page.shown, QStringList{"r250"});
        // The click opened a record, so the page goes back to the tab with the table, which has to
        // be on screen for the later checks.
        page.tab_widget->setCurrentIndex(0);

        // A row given another id keeps its button, which opens the new one.
        page.set_view_button(250, QStringLiteral("r007"));
        QCOMPARE(page.view_button(250), made);
        QCOMPARE(made->id, QStringLiteral("r007"));
        // Puts the first id back, because the checks after the sorts compare a button's id with
        // the id in its row's first cell.
        page.set_view_button(250, QStringLiteral("r250"));
        // A row that never got an id has no button.
        page.found_table->insertRow(0);
        // The inserted row has no id, so the accessor must give null and not make a button that
        // opens nothing. The row is then removed again, as it had pushed the others down by one.
        QVERIFY(!page.view_button(0));
        page.found_table->removeRow(0);

        // Shown, the rows on screen get their buttons and the rest wait.
        page.resize(900, 500);
        page.show();
        // Buttons for the visible rows come by way of the event loop, so from here on their
        // presence is waited for with QTRY_VERIFY and not checked at once.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.found_table->cellWidget(0, 4));
        QVERIFY(!page.found_table->cellWidget(399, 4));
        page.found_table->scrollToBottom();
        QTRY_VERIFY(page.found_table->cellWidget(399, 4));

        // Sorting moves the ids with their rows, made buttons or not.
        page.found_table->sortItems(2, Qt::DescendingOrder);
        page.found_table->scrollToTop();
        QTRY_VERIFY(page.found_table->cellWidget(0, 4));
        // Rows 0 and 1 are at the top of the view, while 150, 250 and 399 lie below it, where
        // view_button makes the button when asked. In both cases its id must match the row's first
        // cell after the sort.
        for (int row : {0, 1, 150, 250, 399})
        {
            bw_view_button* button = page.view_button(row);
            QVERIFY(button);
            QCOMPARE(button->id, page.found_table->item(row, 0)->text());
        }
        QCOMPARE(page.view_button(0)->id, QStringLiteral("r399"));

        // Buttons do not follow their rows off screen: after sorts back and
        // forth only the rows shown since have one, each opening its own row.
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder})
        {
            // Waiting in each round gives the page time to make buttons for the rows that this
            // order brings into view. Without the wait no button from an earlier order might
            // exist, and the search for leftovers would prove nothing.
            page.found_table->sortItems(2, order);
            QTRY_VERIFY(page.found_table->cellWidget(0, 4));
        }
        // rowAt gives -1 where no row lies at that height, and the next check rules that out. With
        // fewer than 100 rows in view, at least 300 are left in which a stray button could be
        // found.
        const int last_shown = page.found_table->rowAt(page.found_table->viewport()->height() - 1);
        QVERIFY(last_shown > 0 && last_shown < 100);
        for (int row = 0; row < ids.size(); ++row)
        {
            // The cast gives null for a cell without a widget. Down to last_shown a missing button
            // is accepted and one that exists must carry its own row's id; below last_shown any
            // button is a failure.
            auto* button = qobject_cast<bw_view_button*>(page.found_table->cellWidget(row, 4));
            if (row > last_shown)
                QVERIFY2(!button, qPrintable(QStringLiteral("row %1 keeps a button").arg(row)));
            else if (button)
                QCOMPARE(button->id, page.found_table->item(row, 0)->text());
        }
        // The last of the three sorts was ascending, so the first row is r000 again, and its
        // button must open that record and not r399 from the order before.
        QCOMPARE(page.view_button(0)->id, QStringLiteral("r000"));
    }
};

// With the widgets module included, QTEST_MAIN runs the slots under a QApplication, which has to
// exist before a page can be built.
QTEST_MAIN(tst_admin_page)
#include "tst_admin_page.moc"
