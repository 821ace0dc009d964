// Reply reading and dispatch without a server: bytes are handed to the
// connection as a socket would hand them over.

#include "reply_frames.h"
#include "test_connect.h"

#include "bw_encrypt.h"
#include "bw_platform.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// The same length and seed have to give the same bytes on each call, because
// unusable_session_keys_data() builds a key for the reply and the test body builds it again to
// compare.
QByteArray key_of(int length, int seed)
{
    return patterned_key(length, seed, 7);
}
}

// Each test builds its own connection, puts it in the wanted state by writing its fields, and
// hands process_reply_chunk() enciphered bytes. The outcome is read from signal spies and from the
// fields of the connection. The cipher and the installed strings are shared by the tests and have
// to be filled by initTestCase() first. Since no socket delivers anything, replies are handled
// inside the call and the checks can follow at once.
class tst_connect_reply : public QObject
{
    Q_OBJECT

    bw_encrypt cipher;
    // Filled once by initTestCase(), and empty until then; make() hands it to the connections it
    // builds.
    QString strings;
    // The two session keys differ in length and seed, so a reply handled with the keys swapped
    // would not pass. Their lengths, 120 and 150, lie between the 60 that the connection accepts
    // and the 2000 that it refuses in unusable_session_keys().
    QByteArray key_a = key_of(120, 3);
    QByteArray key_b = key_of(150, 11);

    // The caller owns the connection, which goes when the test function returns. Spies declared
    // after it are destroyed before it, so none of them outlives the object it watches.
    std::unique_ptr<test_connect> make(const QString& extra_strings = QString())
    {
        // A port nobody answers on: nothing here ever reaches a server.
        auto c = std::make_unique<test_connect>(server_record(1, QString()), fresh_folder(QStringLiteral("reply")),
                                                strings + extra_strings);
        return c;
    }

    // A connection in state 8 with a user and the session keys, as after a log-on.
    std::unique_ptr<test_connect> logged_on()
    {
        // No log-on is played through: the fields that a successful one would fill are written
        // directly. Tests that start elsewhere overwrite the state or the user type afterwards.
        auto c = make();
        c->state = connected;
        c->user_type = 5;
        c->keys_held = true;
        c->session_key_a = key_a;
        c->session_key_b = key_b;
        // Five minutes ahead, so that a test does not run into the deadline by chance.
        // unknown_reply_after_a_sleep() relies on this 300 when it shifts the clock by 400.
        c->reply_deadline = QDateTime::currentDateTime().addSecs(300);
        return c;
    }

    // Gives one enciphered message without the <bw_ed_end> marker. Callers add the marker
    // themselves, so that several messages can share one reply or the marker can be cut or
    // delayed.
    QByteArray under_session_keys(const QString& text)
    {
        return "<bw_msg>" + session_key_body(cipher, text, key_a, key_b) + "</bw_msg>";
    }

    // The form a reply has before session keys are agreed. The last argument tells a message with
    // no keys in it from one whose keys are present but empty, two cases that
    // unusable_session_keys_data() lists separately.
    QByteArray under_default_keys(const QString& text, const QByteArray& a_hex, const QByteArray& b_hex, bool keys = true)
    {
        return "<bw_msg>" + default_key_body(cipher, QStringLiteral("qz81"), text, a_hex, b_hex, keys) + "</bw_msg>";
    }

private slots:
    // QtTest runs this once before the other slots and skips them if it fails. A cipher that did
    // not start or a missing strings file is therefore reported once here and not as a failure of
    // each test.
    void initTestCase()
    {
        cipher.initialize();
        QVERIFY(!cipher.not_initialized);
        strings = installed_connection_strings();
        QVERIFY(!strings.isEmpty());
    }

    // Reply names have to match to the letter, and 0 stands for no known reply. Case, spelling and
    // a trailing space all count: "error" is 40 but "error " is 0.
    void reply_types_are_exact()
    {
        auto c = make();
        QCOMPARE(c->reply_types.size(), 41);
        QCOMPARE(c->reply_type_of(QString()), 0);
        QCOMPARE(c->reply_type_of(QStringLiteral("host_not_found")), 1);
        // The name without the "d" is the one the table knows, as type 8, while the correct
        // spelling on the next line gives 0. Correcting the spelling in the table would stop that
        // reply from being recognised.
        QCOMPARE(c->reply_type_of(QStringLiteral("stay_alive_acknowleged")), 8);
        QCOMPARE(c->reply_type_of(QStringLiteral("stay_alive_acknowledged")), 0);
        QCOMPARE(c->reply_type_of(QStringLiteral("Log_on_successful")), 0);
        QCOMPARE(c->reply_type_of(QStringLiteral("db_cancel_resurrect_result")), 31);
        QCOMPARE(c->reply_type_of(QStringLiteral("error")), 40);
        QCOMPARE(c->reply_type_of(QStringLiteral("error ")), 0);
    }

    // Pins the state a new connection starts from, which later tests take as given when they
    // change a few fields and leave the rest.
    void construction()
    {
        auto c = make();
        QCOMPARE(c->state, disconnected);
        QVERIFY(c->encryption_on);
        // -1 means that no upload is running. Part numbers start at 0, so 0 could not serve for
        // this.
        QCOMPARE(c->upload_part, -1);
        QCOMPARE(c->status_text, text_of(QStringLiteral("disconnected_label")));
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        QVERIFY(c->button_enabled);
        QVERIFY(c->socket);
        QVERIFY(c->visible_timer && c->activity_timer && c->call_timer && c->sleep_timer);
        QVERIFY(!c->local_data.is_local);
        QCOMPARE(c->platform, QByteArray("8"));
    }

    void encryption_switch_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // The value 1 turns encryption on and another number, such as 0 or 2, turns it off.
        // Without the tag it stays on, so leaving the setting out does not switch encryption off.
        QTest::newRow("one") << QStringLiteral("<bw_use_editor_encryption>1</bw_use_editor_encryption>") << true;
        QTest::newRow("zero") << QStringLiteral("<bw_use_editor_encryption>0</bw_use_editor_encryption>") << false;
        QTest::newRow("two") << QStringLiteral("<bw_use_editor_encryption>2</bw_use_editor_encryption>") << false;
        QTest::newRow("missing") << QString() << true;
    }

    void encryption_switch()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        // Built directly and not through make(), so that the row's text is the whole of the
        // strings and an installed setting cannot decide the result.
        test_connect c(server_record(1), fresh_folder(QStringLiteral("switch")), value);
        QCOMPARE(c.encryption_on, on);
    }

    void platform_codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("0x20") << 0x20 << QByteArray("9");
        QTest::newRow("0x30") << 0x30 << QByteArray("10");
        QTest::newRow("0x80") << 0x80 << QByteArray("11");
        QTest::newRow("0x90") << 0x90 << QByteArray("12");
        QTest::newRow("0xA0") << 0xA0 << QByteArray("13");
        // A code outside the five listed above falls back to "8"; 0x40 stands in for such codes.
        QTest::newRow("other") << 0x40 << QByteArray("8");
    }

    void platform_codes()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, platform);
        // The mapping is called without a connection, so the rows do not depend on the machine the
        // test runs on.
        QCOMPARE(bw_platform::version_code_for(code), platform);
    }

    // Replies that only carry data reach the pages under their page type.
    void data_replies_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("refreshes");
        // The columns are the reply's name, the type the pages see and whether the reply moves the
        // deadline on. The two names often agree but need not: db_change_data arrives as
        // change_history_data, and the two _ruid replies lose that ending. QtTest turns the plain
        // literals into QString for these columns.
        QTest::newRow("db_change_data") << "db_change_data" << "change_history_data" << true;
        QTest::newRow("db_user_activity_data") << "db_user_activity_data" << "user_activity_data" << true;
        QTest::newRow("db_users_created") << "db_users_created" << "new_users_feedback" << true;
        QTest::newRow("db_user_groups_created") << "db_user_groups_created" << "new_user_groups_feedback" << true;
        QTest::newRow("db_accounts_created") << "db_accounts_created" << "new_accounts_feedback" << true;
        QTest::newRow("db_content_created") << "db_content_created" << "new_content_feedback" << true;
        QTest::newRow("db_individual_results") << "db_individual_results" << "individual_results" << true;
        QTest::newRow("new_preview_feedback") << "new_preview_feedback" << "new_preview_feedback" << true;
        QTest::newRow("new_version_feedback") << "new_version_feedback" << "new_version_feedback" << true;
        // The first of the rows that leave the deadline alone. These replies are passed on to the
        // pages like the others, but their arrival does not extend the time allowed for an answer.
        QTest::newRow("live_result_summary_update") << "live_result_summary_update" << "live_result_summary_update" << false;
        QTest::newRow("db_user_pause") << "db_user_pause" << "db_user_pause" << false;
        QTest::newRow("db_force_pause_ruid") << "db_force_pause_ruid" << "db_force_pause" << false;
        QTest::newRow("db_force_finish_ruid") << "db_force_finish_ruid" << "db_force_finish" << false;
        QTest::newRow("db_user_log_on") << "db_user_log_on" << "db_user_log_on" << false;
        QTest::newRow("db_user_log_off") << "db_user_log_off" << "db_user_log_off" << false;
        QTest::newRow("db_amend_result") << "db_amend_result" << "db_amend_result" << true;
        QTest::newRow("db_cancel_resurrect_result") << "db_cancel_resurrect_result" << "db_cancel_resurrect_result" << true;
        QTest::newRow("ed_log_request") << "ed_log_request" << "log_files" << true;
        QTest::newRow("ed_report_request") << "ed_report_request" << "report_file" << true;
        QTest::newRow("status_information") << "status_information" << "status_information" << true;
    }

    void data_replies()
    {
        QFETCH(QString, command);
        QFETCH(QString, type);
        QFETCH(bool, refreshes);
        auto c = logged_on();
        // Lowered from the 300 seconds of logged_on() to 100, so that a refresh shows up as a
        // later time. The check below holds only while a refresh reaches more than 100 seconds
        // ahead.
        const QDateTime before = QDateTime::currentDateTime().addSecs(100);
        c->reply_deadline = before;
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>") + command
                                                  + QStringLiteral("</cmd><rows>3</rows>"))
                               + "<bw_ed_end>");
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(0).toString(), type);
        // The cmd element is taken off and the remainder is passed on untouched, so the pages get
        // the rows but not the command name.
        QCOMPARE(data.at(0).at(1).toString(), QStringLiteral("<rows>3</rows>"));
        // Works in both directions: the row has to move the deadline when refreshes is true and
        // has to leave it where it was when refreshes is false.
        QCOMPARE(c->reply_deadline > before, refreshes);
        QCOMPARE(c->state, connected);
    }

    // A reply's text reaches the pages whole: a leading byte-order mark and a
    // NUL are the server's characters, not a file header or an end.
    void data_reply_text_is_kept_whole()
    {
        auto c = logged_on();
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The mark comes straight after the cmd element, so it is the first character of what
        // remains once that element is removed. QString stores its length, so the NUL is an
        // ordinary character here and the "4" behind it has to arrive too.
        const QString text = QString(QChar(0xFEFF)) + QStringLiteral("<rows>3") + QChar(0) + QStringLiteral("4</rows>");
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>db_change_data</cmd>") + text) + "<bw_ed_end>");
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(1).toString(), text);
    }

    void status_information_is_kept()
    {
        auto c = logged_on();
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // A status reply with nothing after its command is still passed on, with an empty text,
        // and is not dropped as having no content.
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>status_information</cmd>")) + "<bw_ed_end>");
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(1).toString(), QString());
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>status_information</cmd><n>2</n>")) + "<bw_ed_end>");
        // The latest status text is kept as well as signalled, because emit_live_info() sends it
        // out again later without a new reply.
        QCOMPARE(c->status_information_text, QStringLiteral("<n>2</n>"));
        c->lrs_text = QStringLiteral("<lrs>L</lrs>");
        c->prs_text = QStringLiteral("<prs>P</prs>");
        // Drops the two signals from the replies above, so that the counts and positions below
        // concern emit_live_info() alone.
        data.clear();
        c->emit_live_info();
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("live_result_info"));
        // The stored texts are wrapped in lrs and prs tags as they stand. Test texts that bring
        // their own tags therefore come out with doubled ones, which shows that the contents are
        // not looked into.
        QCOMPARE(data.at(0).at(1).toString(), QStringLiteral("<lrs><lrs>L</lrs></lrs><prs><prs>P</prs></prs>"));
        // The second signal carries the status text stored from the earlier reply.
        QCOMPARE(data.at(1).at(1).toString(), QStringLiteral("<n>2</n>"));
    }

    // Messages, end markers and the bytes left for later.
    void assembly()
    {
        auto c = logged_on();
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        const QByteArray one = under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>1</n>"));
        const QByteArray two = under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>2</n>"));
        const QByteArray three = under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>3</n>"));
        // Two messages and half of a third.
        c->process_reply_chunk(one + two + "<bw_ed_end>" + three.left(20));
        // The two complete messages are handed on in the order they came, although the same read
        // ends in the middle of a third.
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(0).at(1).toString(), QStringLiteral("<n>1</n>"));
        QCOMPARE(data.at(1).at(1).toString(), QStringLiteral("<n>2</n>"));
        // What follows the end marker stays in the buffer byte for byte, since the next read
        // continues from there. Clearing the whole buffer after a reply would lose the 20 bytes of
        // the third message.
        QCOMPARE(c->reply_buffer, three.left(20));
        // The rest, with the end marker cut in two.
        c->process_reply_chunk(three.mid(20) + "<bw_ed");
        // The third message is complete by now but is not handed on: dispatch waits for the whole
        // end marker, of which only "<bw_ed" has come.
        QCOMPARE(data.size(), 2);
        c->process_reply_chunk("_end>");
        QCOMPARE(data.size(), 3);
        QCOMPARE(data.at(2).at(1).toString(), QStringLiteral("<n>3</n>"));
        QVERIFY(c->reply_buffer.isEmpty());
        // Byte by byte.
        const QByteArray four = under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>4</n>")) + "<bw_ed_end>";
        // The hardest way to cut a reply: each tag and the end marker are split at every position,
        // and the message still has to be handed on exactly once.
        for (char b : four)
            c->process_reply_chunk(QByteArray(1, b));
        QCOMPARE(data.size(), 4);
        // Several replies in one read, with noise between them.
        c->process_reply_chunk(one + "<bw_ed_end>\n" + two + "<bw_ed_end>junk<bw_msg>unfinished<bw_ed_end>" + three
                               + "<bw_ed_end>");
        // Three more than the four before. The newline and the junk are skipped, and the message
        // without a closing tag is given up at its own end marker, so it does not swallow the
        // reply that follows.
        QCOMPARE(data.size(), 7);
        QCOMPARE(data.at(6).at(1).toString(), QStringLiteral("<n>3</n>"));
        QVERIFY(c->reply_buffer.isEmpty());
    }

    // Follows the change of keys inside one read: the log-on reply is read with the default keys,
    // the message behind it with the keys that reply has just brought.
    void key_exchange()
    {
        auto c = make();
        c->state = connecting;
        c->user_type = 0;
        c->reply_deadline = QDateTime::currentDateTime().addSecs(300);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        const QString log_on = QStringLiteral("<cmd>log_on_successful</cmd><user_type>3</user_type>"
                                              "<session_id>sid-1</session_id><version_number>4.4</version_number>");
        // The log-on reply under the default keys, then a message under the session keys, in one read.
        c->process_reply_chunk(under_default_keys(log_on, hex_of(key_a), hex_of(key_b))
                               + under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>1</n>"))
                               + "<bw_ed_end>");
        QVERIFY(c->keys_held);
        QCOMPARE(c->session_key_a, key_a);
        QCOMPARE(c->session_key_b, key_b);
        QCOMPARE(c->state, connected);
        QCOMPARE(c->user_type, 3);
        QCOMPARE(c->session_id, QByteArray("sid-1"));
        QVERIFY(c->synchronising);
        // The last signal is looked at and not a fixed position, so signals sent in the course of
        // the log-on do not matter here.
        QCOMPARE(data.last().at(0).toString(), QStringLiteral("db_user_pause"));
        QVERIFY(!data.last().at(1).toString().contains(QLatin1String("qqverk")));
    }

    // A log-on reply without usable session keys: each key that is missing,
    // unreadable or of the wrong size gives way to the default key, and the
    // session runs under the keys that result.
    void unusable_session_keys_data()
    {
        QTest::addColumn<QByteArray>("a_hex");
        QTest::addColumn<QByteArray>("b_hex");
        QTest::addColumn<bool>("with_keys");
        QTest::addColumn<bool>("default_a");
        QTest::addColumn<bool>("default_b");
        // Here the reply has no keys in it, whereas the next row has them with nothing inside.
        // Both lead to the two default keys.
        QTest::newRow("missing") << QByteArray() << QByteArray() << false << true << true;
        QTest::newRow("empty") << QByteArray() << QByteArray() << true << true << true;
        // The keys are judged one by one. A length of 49 is too short and gives way to the default
        // key, while the other key, at 60, is kept, so a session can run under a mixed pair.
        QTest::newRow("short") << hex_of(key_of(49, 1)) << hex_of(key_of(60, 2)) << true << true << false;
        // The same the other way round: the first key is kept, and the second, at 2000, is too
        // long and is replaced.
        QTest::newRow("long") << hex_of(key_of(60, 1)) << hex_of(key_of(2000, 2)) << true << false << true;
        QTest::newRow("not hex") << QByteArray("zz 41 42") << hex_of(key_of(60, 2)) << true << true << false;
        // One extra space after otherwise good hex is enough to make the key unusable. It is not
        // trimmed, and the default key takes its place.
        QTest::newRow("trailing space") << hex_of(key_of(60, 1)) + ' ' << hex_of(key_of(60, 2)) << true << true
                                        << false;
    }

    void unusable_session_keys()
    {
        QFETCH(QByteArray, a_hex);
        QFETCH(QByteArray, b_hex);
        QFETCH(bool, with_keys);
        QFETCH(bool, default_a);
        QFETCH(bool, default_b);
        auto c = make();
        c->state = connecting;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The expected pair. The usable keys in the rows are of length 60, with seed 1 for the
        // first and seed 2 for the second, so they can be built again here from the two flags.
        const QByteArray a = default_a ? cipher.default_key1 : key_of(60, 1);
        const QByteArray b = default_b ? cipher.default_key2 : key_of(60, 2);
        // The second message is enciphered with the expected pair and sits in the same read. It
        // reaches the pages only if the connection really deciphers with those keys, which goes
        // further than comparing the fields.
        c->process_reply_chunk(under_default_keys(QStringLiteral("<cmd>log_on_successful</cmd><user_type>5</user_type>"
                                                                 "<session_id>s</session_id>"),
                                                  a_hex, b_hex, with_keys)
                               + "<bw_msg>" + session_key_body(cipher, QStringLiteral("<cmd>db_user_pause</cmd>"), a, b)
                               + "</bw_msg><bw_ed_end>");
        QCOMPARE(c->state, connected);
        QCOMPARE(c->user_type, 5);
        // The keys count as held even when both are the default ones, so the session goes on as
        // after an ordinary log-on.
        QVERIFY(c->keys_held);
        QCOMPARE(c->session_key_a, a);
        QCOMPARE(c->session_key_b, b);
        // Falling back to a default key is silent: the user gets no message, and the log-on is not
        // refused.
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(data.last().at(0).toString(), QStringLiteral("db_user_pause"));
    }

    // Messages before the log-on reply, with keys or without, leave the keys to it.
    void keys_come_from_the_log_on_reply_only()
    {
        auto c = make();
        c->state = connecting;
        c->reply_deadline = QDateTime::currentDateTime().addSecs(300);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The first message does bring two well-formed keys, of lengths 80 and 90. Taking them
        // would leave the second message, which is under the default keys, unreadable.
        c->process_reply_chunk(
            under_default_keys(QStringLiteral("<cmd>status_information</cmd><n>1</n>"), hex_of(key_of(80, 5)),
                               hex_of(key_of(90, 6)))
            + under_default_keys(QStringLiteral("<cmd>db_user_pause</cmd><n>2</n>"), QByteArray(), QByteArray(), false)
            + "<bw_ed_end>");
        // Neither message has changed the keys or ended the log-on, though both have been passed
        // on to the pages.
        QVERIFY(!c->keys_held);
        QCOMPARE(c->state, connecting);
        c->process_reply_chunk(under_default_keys(QStringLiteral("<cmd>log_on_successful</cmd><user_type>5</user_type>"
                                                                 "<session_id>s</session_id>"),
                                                  hex_of(key_a), hex_of(key_b))
                               + under_session_keys(QStringLiteral("<cmd>db_user_log_on</cmd><n>3</n>")) + "<bw_ed_end>");
        QVERIFY(c->keys_held);
        // The keys are those of the log-on reply, not the pair that came earlier with the status
        // message.
        QCOMPARE(c->session_key_a, key_a);
        QCOMPARE(c->session_key_b, key_b);
        QCOMPARE(c->state, connected);
        QCOMPARE(warnings.size(), 0);
        QStringList received;
        for (const QList<QVariant>& signal : qAsConst(data))
            received << signal.at(0).toString() + QLatin1Char(' ') + signal.at(1).toString();
        QCOMPARE(received.first(), QStringLiteral("status_information <n>1</n>"));
        QCOMPARE(received.at(1), QStringLiteral("db_user_pause <n>2</n>"));
        // Taken from the end and not as number 2, because the log-on in between may send signals
        // of its own.
        QCOMPARE(received.last(), QStringLiteral("db_user_log_on <n>3</n>"));
    }

    // In a header a line break ends the line, so what follows it in the id would count as a header
    // of its own. Such an id is not shortened or repaired: the log-on is given up with one
    // warning, and the stored id stays empty.
    void session_id_that_could_break_a_header()
    {
        auto c = make();
        c->state = connecting;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->process_reply_chunk(under_default_keys(QStringLiteral("<cmd>log_on_successful</cmd><user_type>5</user_type>"
                                                                 "<session_id>a\r\nX-Evil: 1</session_id>"),
                                                  hex_of(key_a), hex_of(key_b))
                               + "<bw_ed_end>");
        QCOMPARE(c->state, disconnected);
        QVERIFY(c->session_id.isEmpty());
        QCOMPARE(warnings.size(), 1);
    }

    void html_page_while_connecting_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");
        // The message runs from the first <p> to the last </p>, so the heading outside is left
        // out.
        QTest::newRow("paragraph") << QByteArray("<html><body><h1>502</h1><p>Bad gateway</p></body></html>")
                                   << QStringLiteral("Bad gateway");
        // Tags between the first opening and the last closing one stay in the text: only the outer
        // pair is removed.
        QTest::newRow("two paragraphs") << QByteArray("<html><p>One</p><p>Two</p></html>")
                                        << QStringLiteral("One</p><p>Two");
        // Without a paragraph the whole page is shown, so the user still sees what the server
        // answered.
        QTest::newRow("no paragraph") << QByteArray("<html>Down</html>") << QStringLiteral("<html>Down</html>");
    }

    void html_page_while_connecting()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        auto c = make();
        c->state = connecting;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // "</html>" cut across two reads is still found.
        c->process_reply_chunk(page.left(page.size() - 4));
        QCOMPARE(warnings.size(), 0);
        c->process_reply_chunk(page.right(4));
        QCOMPARE(c->state, disconnected);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("Test server - ") + shown);
        // The page is used up, so its remains cannot get into the replies of a later attempt.
        QVERIFY(c->reply_buffer.isEmpty());
    }

    void forced_log_off_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("warning_key");
        // The state that follows a log-off depends on the state it arrives in: 5 leads to 6, 3 to
        // 4 and 1 to 2. Replies that come unasked in 8 or 9 lead to 6.
        QTest::newRow("accepted in 5") << 5 << "log_off_accepted" << 6 << QString();
        QTest::newRow("accepted in 3") << 3 << "log_off_accepted" << 4 << QString();
        QTest::newRow("accepted in 1") << 1 << "log_off_accepted" << 2 << QString();
        QTest::newRow("unasked in 8") << 8 << "log_off_accepted" << 6 << QString();
        // Being logged on elsewhere and a lost host end in the same state as an accepted log-off
        // but are explained to the user. An empty key means that no warning may appear.
        QTest::newRow("elsewhere in 8") << 8 << "logged_on_elsewhere" << 6 << "logged_on_elsewhere";
        QTest::newRow("host in 9") << 9 << "host_not_found" << 6 << "host_not_found";
    }

    void forced_log_off()
    {
        QFETCH(int, from);
        QFETCH(QString, command);
        QFETCH(int, to);
        QFETCH(QString, warning_key);
        auto c = logged_on();
        c->state = e_cs_state(from);
        // Given some content first, so that the check for empty details below proves they were
        // cleared.
        c->user_details.data = QStringLiteral("<bwid>u-1</bwid>");
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy live(c.get(), &bw_connect::update_live_connections);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>") + command + QStringLiteral("</cmd>"))
                               + "<bw_ed_end>");
        QCOMPARE(int(c->state), to);
        QCOMPARE(c->user_type, 0);
        QVERIFY(c->user_details.data.isEmpty());
        QVERIFY(!c->activity_timer->isActive());
        // Other signals may come before it, so only the last is judged: it has to report that the
        // connection is no longer live.
        QVERIFY(!live.isEmpty());
        QCOMPARE(live.last().at(0).toBool(), false);
        if (warning_key.isEmpty())
            QCOMPARE(warnings.size(), 0);
        else
        {
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("Test server - ") + text_of(warning_key));
        }
        // Rows that end in 2 or 4 say nothing about the button. In 6 the user has to be able to
        // connect again, so it must be enabled and carry the connect label.
        if (to == 6)
        {
            QVERIFY(c->button_enabled);
            QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        }
    }

    void refusals_data()
    {
        // The rows come from a shared helper, which has to supply the columns refusal, key and
        // asks_details that refusals() fetches.
        add_log_on_refusal_rows();
    }

    void refusals()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, key);
        QFETCH(bool, asks_details);
        auto c = make();
        c->state = connecting;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy details(c.get(), &bw_connect::need_log_on_details);
        // The refusal brings usable session keys along, and the attempt still has to end
        // disconnected.
        c->process_reply_chunk(under_default_keys(QStringLiteral("<cmd>") + refusal + QStringLiteral("</cmd>"),
                                                  hex_of(key_a), hex_of(key_b))
                               + "<bw_ed_end>");
        QCOMPARE(c->state, disconnected);
        // Some refusals also ask for new log-on details, others only warn. The row says which, and
        // a request where none is due fails as well.
        QCOMPARE(details.size(), asks_details ? 1 : 0);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("Test server - ") + text_of(key) + "127.0.0.1");
    }

    // Both replies report a problem without ending the session. Their texts start with a label and
    // end with the address, without the "Test server - " that log-on and connection warnings
    // carry.
    void server_warning_and_error()
    {
        auto c = logged_on();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>db_warning</cmd><explanation>Disk low</explanation>"
                                                                 "<notify>users</notify>"))
                               + under_session_keys(QStringLiteral("<cmd>error</cmd><explanation>Bad id</explanation>"))
                               + "<bw_ed_end>");
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 text_of(QStringLiteral("warning_label")) + QStringLiteral(" Disk low - 127.0.0.1"));
        QCOMPARE(warnings.at(1).at(0).toString(),
                 text_of(QStringLiteral("error_label")) + QStringLiteral(" Bad id - 127.0.0.1"));
        // One signal for two replies: the db_warning names "users" in its notify element and the
        // error has none. The name arrives in the first list, and the second list stays empty.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toStringList(), QStringList{QStringLiteral("users")});
        QCOMPARE(changes.at(0).at(1).toStringList(), QStringList());
        QCOMPARE(c->state, connected);
    }

    // An unknown reply is ignored while the deadline lies ahead. Once it has passed, as after a
    // sleep of the machine, the same reply ends the connection.
    void unknown_reply_after_a_sleep()
    {
        auto c = logged_on();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>no_such_reply</cmd>")) + "<bw_ed_end>");
        QCOMPARE(c->state, connected);
        QCOMPARE(warnings.size(), 0);
        // The deadline was set 300 seconds ahead, so a clock moved on by 400 is past it by about
        // 100. This spares the test a real wait.
        c->clock_offset = 400;
        // A logged-on user and a passed deadline: disconnected without a log-off.
        c->user_type = 0;
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>no_such_reply</cmd>")) + "<bw_ed_end>");
        QCOMPARE(c->state, disconnected);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 QStringLiteral("Test server - ") + text_of(QStringLiteral("machine_asleep_warning")) + "127.0.0.1");
        // With user type 0 there is no log-off to queue, so nothing may be waiting to be sent
        // after the disconnect.
        QVERIFY(c->request_queue.isEmpty());
    }

    void undecipherable_messages_are_ignored_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("garbage") << QByteArray("<bw_msg>%%%not base64%%%</bw_msg>");
        QTest::newRow("empty") << QByteArray("<bw_msg></bw_msg>");
        // Under the default keys this would be a proper message, and before the log-on it would be
        // read. Once session keys are held it must not be, and the log-off inside would show it by
        // changing the state.
        QTest::newRow("default keys") << QByteArray("<bw_msg>")
                                             + cipher.encrypt_text(QStringLiteral("<bw_msg><cmd>log_off_accepted</cmd></bw_msg>")).toUtf8()
                                             + "</bw_msg>";
        // Enciphered correctly but with a pair that this session does not hold, and again with a
        // log-off inside, so that accepting it could not go unnoticed.
        QTest::newRow("other keys") << QByteArray("<bw_msg>")
                                           + cipher.encrypt(QByteArray("<bw_msg><cmd>log_off_accepted</cmd></bw_msg>"),
                                                            key_of(80, 5), key_of(90, 6))
                                           + "</bw_msg>";
    }

    void undecipherable_messages_are_ignored()
    {
        QFETCH(QByteArray, message);
        auto c = logged_on();
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->process_reply_chunk(message + "<bw_ed_end>");
        // A message that cannot be read costs nothing but itself: no disconnect, nothing for the
        // pages and no warning.
        QCOMPARE(c->state, connected);
        QCOMPARE(data.size(), 0);
        QCOMPARE(warnings.size(), 0);
    }

    void overflow_is_a_protocol_error()
    {
        auto c = logged_on();
        c->user_type = 0;   // no log-off to send
        // Lowered so that small reads can reach it. The first 600 bytes fit; the second make 1200,
        // over the 1000 allowed. The limit thus applies to what has gathered without an end marker
        // and not to one read.
        c->buffer_limit = 1000;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->process_reply_chunk(QByteArray(600, 'A'));
        QCOMPARE(c->state, connected);
        c->process_reply_chunk(QByteArray(600, 'A'));
        // The gathered bytes are thrown away with the connection, so the memory they took is not
        // held and a new connection starts clean.
        QVERIFY(c->reply_buffer.isEmpty());
        QCOMPARE(c->state, disconnected);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.at(0).at(0).toString().contains(text_of(QStringLiteral("reply_too_large_warning"))));
    }

    void checking_returns_to_connected()
    {
        auto c = logged_on();
        c->state = checking_connection;
        // Started so that the check for a stopped timer below means something; on a connection
        // where it had not run the check would pass by itself.
        c->start_visible_timer();
        QSignalSpy changed(c.get(), &bw_connect::connection_changed);
        // Four bytes, not even a full tag, are enough. Arriving bytes show that the server is
        // there, so the state goes back before there is a reply to read.
        c->process_reply_chunk("<bw_");
        QCOMPARE(c->state, connected);
        QCOMPARE(c->status_text, text_of(QStringLiteral("connected_label")));
        QVERIFY(!c->visible_timer->isActive());
        QVERIFY(c->activity_timer->isActive());
        QCOMPARE(changed.size(), 1);
    }

    // In both end states the bytes are dropped on arrival. The empty buffer shows that they are
    // not merely held back to be handled later.
    void nothing_read_once_deleted_or_quit()
    {
        auto c = logged_on();
        c->state = deleted;
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd>")) + "<bw_ed_end>");
        c->state = disconnected_for_quit;
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>db_user_pause</cmd>")) + "<bw_ed_end>");
        QCOMPARE(data.size(), 0);
        QVERIFY(c->reply_buffer.isEmpty());
    }

    void content_download_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        // The request names v_12 and the reply v_12-a, and the file is still written. What ties a
        // reply to a request is the folder, not the file name.
        QTest::newRow("asked for") << "own" << "v_12-a" << true << true;
        QTest::newRow("folder not asked for") << "own" << "v_12" << false << false;
        QTest::newRow("other folder") << "other" << "v_12" << true << false;
        // From the bwcontent folder, "../../x" would lead to x.bwef beside the download folder,
        // which is the path looked for at the end of the test.
        QTest::newRow("climbs out") << "own" << "../../x" << true << false;
        // A dot inside the name is allowed. One at the start, as in the "hidden" row, is refused.
        QTest::newRow("dot name") << "own" << "v.12" << true << true;
        QTest::newRow("space and accents") << "own" << QStringLiteral("v 12 \u00e9t\u00e9") << true << true;
        QTest::newRow("slash") << "own" << "a/b" << true << false;
        QTest::newRow("empty") << "own" << "" << true << false;
        QTest::newRow("hidden") << "own" << ".v12" << true << false;
        QTest::newRow("200 characters") << "own" << QString(200, QLatin1Char('v')) << true << true;
        // With the five characters of ".bwef" the name comes to 256, one more than the 255 that
        // file systems commonly allow. The row before it comes to 205 and fits.
        QTest::newRow("no room for the extension") << "own" << QString(251, QLatin1Char('v')) << true << false;
    }

    void content_download()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        auto c = logged_on();
        const QString own = fresh_folder(QStringLiteral("download"));
        const QString other = fresh_folder(QStringLiteral("download_other"));
        if (asked)
        {
            // The command is queued (no server), which is enough to remember its folder.
            c->send(QStringLiteral("<cmd>editor_content_download</cmd><version>3</version><client_db_path>") + own
                        + QStringLiteral("</client_db_path><ctnt_file>v_12</ctnt_file><cid>c-1</cid>"),
                    80000);
        }
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // The folder named in the reply. In the "other folder" row it differs from the one sent
        // with the request, although that folder exists too.
        const QString path = folder == QLatin1String("own") ? own : other;
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>ed_content_download</cmd><package>PKG</package>"
                                                                 "<ctnt_file>")
                                                  + file + QStringLiteral("</ctnt_file><client_db_path>") + path
                                                  + QStringLiteral("</client_db_path><cid>c-1</cid>"))
                               + "<bw_ed_end>");
        // The folder is joined to "bwcontent/" without a separator, so the paths from
        // fresh_folder() have to end in one.
        const QString target = path + QStringLiteral("bwcontent/") + file + QStringLiteral(".bwef");
        QCOMPARE(data.size(), written ? 1 : 0);
        // A refused version ends the wait with a message.
        QCOMPARE(warnings.size(), written ? 0 : 1);
        if (!written)
            QVERIFY(warnings.at(0).at(0).toString().contains(text_of(QStringLiteral("version_download_failed_warning"))));
        if (written)
        {
            QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("content_download"));
            bw_tag_record stored;
            QVERIFY(stored.read_text_file(target));
            // The file is read back, so the test covers the stored content and not just the
            // signal.
            QCOMPARE(stored.data, QStringLiteral("PKG"));
        }
        // Checked for each row, since a refused version might leave a file behind even when no
        // signal was sent.
        QVERIFY(!QFile::exists(other + QStringLiteral("bwcontent/v_12.bwef")));
        QVERIFY(!QFile::exists(own + QStringLiteral("../x.bwef")));
    }

    // The version file's size is counted in the bytes written, and capped.
    void version_file_size_is_capped_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("written");
        QTest::newRow("at the cap") << QString(10, QLatin1Char('a')) << true;
        QTest::newRow("one byte over") << QString(11, QLatin1Char('a')) << false;
        // Six characters are under the cap of 10, but each é takes two bytes in UTF-8, which makes
        // 12. Counting characters would let this row through.
        QTest::newRow("six characters of two bytes") << QString(6, QChar(0xe9)) << false;
    }

    void version_file_size_is_capped()
    {
        QFETCH(QString, package);
        QFETCH(bool, written);
        auto c = logged_on();
        c->version_limit = 10;
        const QString own = fresh_folder(QStringLiteral("download_cap"));
        c->send(QStringLiteral("<cmd>editor_content_download</cmd><version>3</version><client_db_path>") + own
                    + QStringLiteral("</client_db_path><ctnt_file>v_1</ctnt_file><cid>c-1</cid>"),
                80000);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>ed_content_download</cmd><package>") + package
                                                  + QStringLiteral("</package><ctnt_file>v_1</ctnt_file><client_db_path>")
                                                  + own + QStringLiteral("</client_db_path>"))
                               + "<bw_ed_end>");
        QCOMPARE(data.size(), written ? 1 : 0);
        QCOMPARE(warnings.size(), written ? 0 : 1);
        // A version over the cap must leave no file at all, not one cut off at the limit.
        QCOMPARE(QFile::exists(own + QStringLiteral("bwcontent/v_1.bwef")), written);
    }

    // An acknowledgement with no upload running, such as one that comes late, must not start one:
    // no progress is reported and nothing is queued.
    void part_received_without_an_upload()
    {
        auto c = logged_on();
        QSignalSpy parts(c.get(), &bw_connect::upload_change);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>part_received</cmd><part_number>5</part_number>"))
                               + "<bw_ed_end>");
        QCOMPARE(parts.size(), 0);
        QCOMPARE(c->upload_part, -1);
        QVERIFY(c->request_queue.isEmpty());
    }

    void upload_parts_and_their_end()
    {
        auto c = logged_on();
        QSignalSpy parts(c.get(), &bw_connect::upload_change);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The command element is 29 characters long, so 221 fillers bring the message to 250,
        // which does not divide evenly into 100 parts.
        const QString message = QStringLiteral("<cmd>editor_new_version</cmd>") + QString(250 - 29, QLatin1Char('x'));
        QCOMPARE(message.size(), 250);
        // A time of -1000 asks for the message to be sent as an upload in parts, where an ordinary
        // request gives a real time such as 20000.
        c->send(message, -1000);
        QCOMPARE(c->upload_part, 0);
        QCOMPARE(c->upload_parts.size(), 100);
        // An upload is cut into 100 parts. 250 / 100 gives 2 characters each, so the first 99
        // parts take 198 and the last one takes the 52 that remain.
        QCOMPARE(c->upload_parts.at(0).size(), 2);
        QCOMPARE(c->upload_parts.at(98).size(), 2);
        QCOMPARE(c->upload_parts.at(99).size(), 52);
        QCOMPARE(c->upload_parts.join(QString()), message);
        // A second upload while this one runs is dropped.
        c->send(QStringLiteral("<cmd>other</cmd>"), -1000);
        QCOMPARE(c->upload_parts.join(QString()), message);
        // Only the part sent is acknowledged: another part's number moves nothing.
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>part_received</cmd><part_number>98</part_number>"))
                               + "<bw_ed_end>");
        // Part 0 is the one under way, so an acknowledgement of 98 neither advances the upload nor
        // reports progress.
        QCOMPARE(c->upload_part, 0);
        QCOMPARE(parts.size(), 0);
        // Parts 0 to 97 through, part 98 sent.
        c->upload_part = 98;
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>part_received</cmd><part_number>98</part_number>"))
                               + "<bw_ed_end>");
        QCOMPARE(c->upload_part, 99);
        c->process_reply_chunk(under_session_keys(QStringLiteral("<cmd>part_received</cmd><part_number>99</part_number>"))
                               + "<bw_ed_end>");
        QCOMPARE(parts.size(), 2);
        // Progress counts the parts that are through and not their numbers: acknowledging part 99,
        // the last, reports 100.
        QCOMPARE(parts.at(1).at(0).toInt(), 100);
        // The last acknowledgement sets the counter back to -1, which makes room for another
        // upload, and sends upload_complete with an empty text.
        QCOMPARE(c->upload_part, -1);
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("upload_complete"));
        QCOMPARE(data.at(0).at(1).toString(), QString());
    }

    void upload_cut_on_characters()
    {
        auto c = logged_on();
        // 100 parts of 3 characters; a surrogate pair straddles every boundary.
        QString message;
        // One character outside the basic plane, which a QString holds as two units, a high and a
        // low surrogate.
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        while (message.size() < 298)
            message += QStringLiteral("ab") + pair + QStringLiteral("cd");
        message = message.left(300);
        c->send(message, -1000);
        QCOMPARE(c->upload_parts.size(), 100);
        QCOMPARE(c->upload_parts.join(QString()), message);
        for (const QString& part : qAsConst(c->upload_parts))
        {
            // A part may turn out empty once the cuts are moved, and at() must not be called on an
            // empty string.
            QVERIFY(part.isEmpty() || !part.at(0).isLowSurrogate());
            QVERIFY(part.isEmpty() || !part.at(part.size() - 1).isHighSurrogate());
            // Half a pair cannot be written as UTF-8 and would come back as a replacement
            // character, so each part has to survive the way there and back by itself.
            QCOMPARE(QString::fromUtf8(part.toUtf8()), part);
        }
    }

    // Without session keys an upload request is not cut up: it goes out as one ordinary request.
    // Its -1000 is no usable waiting time, and the call timer gets the scaled 40000 instead.
    void upload_without_session_keys_goes_whole()
    {
        auto c = logged_on();
        c->keys_held = false;
        c->send(QStringLiteral("<cmd>editor_new_version</cmd><v>1</v>"), -1000);
        QCOMPARE(c->upload_part, -1);
        QCOMPARE(c->request_queue.size(), 1);
        QCOMPARE(c->call_timer->interval(), c->scaled(40000));
    }

    void send_guards_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("goes");
        // In these states a command is dropped without a word: it is not queued and the call timer
        // stays off. In the states of the second loop it is queued.
        for (int s : {2, 3, 6})
            QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s))) << s << false;
        for (int s : {1, 5, 7, 8, 9})
            QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s))) << s << true;
    }

    void send_guards()
    {
        QFETCH(int, state);
        QFETCH(bool, goes);
        auto c = logged_on();
        c->state = e_cs_state(state);
        // An empty text queues nothing in any of the states listed, so the count of 1 below comes
        // from the real command alone.
        c->send(QString(), 20000);
        QCOMPARE(c->request_queue.size(), 0);
        c->send(QStringLiteral("<cmd>anything</cmd>"), 20000);
        QCOMPARE(c->request_queue.size(), goes ? 1 : 0);
        QCOMPARE(c->call_timer->isActive(), goes);
    }

    void end_connection_ends_an_upload()
    {
        auto c = logged_on();
        c->send(QStringLiteral("<cmd>editor_new_version</cmd>") + QString(500, QLatin1Char('z')), -1000);
        QCOMPARE(c->upload_part, 0);
        // Ends the connection in the middle of an upload. The parts have to go with it, because a
        // counter left at 0 would make the connection take the next upload for a second one and
        // drop it.
        c->end_connection();
        QCOMPARE(c->upload_part, -1);
        QVERIFY(c->upload_parts.isEmpty());
        // logged_on() had put the deadline 300 seconds ahead, so a time in the past shows that
        // ending the connection moved it.
        QCOMPARE(c->reply_deadline < QDateTime::currentDateTime(), true);
        QVERIFY(c->session_id.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it
// has to be included here, after the class.
QTEST_MAIN(tst_connect_reply)
#include "tst_connect_reply.moc"
