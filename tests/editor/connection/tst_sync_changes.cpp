// Pushed changes after a download, against the test server over loopback:
// order, gaps and the missing-data exchange, repeats, "min", records that are
// not here, closed tables, the changed-object list, settings, and the pairs
// that data_change_signal hands to the pages.
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// The table name goes to the test server and the connection alike, so both sides of each
// comparison use the same text.
const QString users = QStringLiteral("users");

// Returns a pointer into the connection's own sync_list, not a copy, so use it at once and don't
// keep it while events run, because a change to the list can leave it dangling. Null means the
// connection has no entry for the table. The tests dereference the result directly, which relies
// on init() having synchronised the users table first.
const sync_table_entry* users_entry(const bw_connect& c)
{
    // The connection is const here, so the loop doesn't detach the list and the address taken is
    // that of the connection's own element.
    for (const sync_table_entry& entry : c.local_data.sync_list)
        if (entry.table_name == QLatin1String("users"))
            return &entry;
    return nullptr;
}

// Finds a change by its log number among those waiting for the users table. Null covers both a
// table with no entry and a number that isn't waiting, so the tests read it as "not held". An item
// can also be a placeholder for a change still to come, which its missing flag tells apart. The
// pointer has the same short life as that of users_entry().
const sync_log_item* item_of(const bw_connect& c, qint64 number)
{
    const sync_table_entry* entry = users_entry(c);
    if (!entry)
        return nullptr;
    for (const sync_log_item& item : entry->items)
        if (item.log_number == number)
            return &item;
    return nullptr;
}

// The pairs of every data_change_signal so far, flattened.
QList<QPair<QString, QString>> pairs_of(const QSignalSpy& spy)
{
    QList<QPair<QString, QString>> pairs;
    // A QSignalSpy is a list of emissions, each a list of arguments. One emission may carry
    // several pairs, so the tests compare the flattened pairs and not the number of emissions.
    for (const QList<QVariant>& call : spy)
    {
        const QStringList types = call.at(0).toStringList();
        const QStringList data = call.at(1).toStringList();
        // The two lists run in parallel by index. Unequal lengths give a single marker pair
        // instead of an index past the end, and the caller's comparison then fails with that text
        // in its output.
        if (types.size() != data.size())
            return {qMakePair(QStringLiteral("lists of different lengths"), QString())};
        for (int i = 0; i < types.size(); ++i)
            pairs.append(qMakePair(types.at(i), data.at(i)));
    }
    return pairs;
}

// The log numbers of the changes signalled so far, in the order they came.
QStringList log_numbers_of(const QSignalSpy& spy)
{
    QStringList numbers;
    // The number is read from the change item in the second half of each pair. This shows the
    // order in which changes were announced, which the final table contents alone can't show.
    for (const auto& pair : pairs_of(spy))
        numbers.append(bw_tag_record(pair.second).get_tag(QStringLiteral("log_num")));
    return numbers;
}
}

// Each test starts from a fresh server, folder and logged-on connection whose users table is
// synchronised up to log number 4. A test then alters the server database, which logs a change
// without sending it, pushes all or some of the logged numbers, and waits for the connection's
// stored max to reach the last one. Numbers logged but not pushed are how a gap is made. Most
// checks end by comparing the local files with the server database.
class tst_sync_changes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and again around each row of a
    // data-driven one, so rows don't share state.
    void init();
    void cleanup();

    void changes_in_order_reach_table_and_pages();
    void gap_asks_for_missing_then_applies_in_order();
    void late_change_in_the_same_push_releases_the_held_ones();
    void wide_gap_filled_by_one_reply_releases_every_held_change();
    void repeated_change_is_dropped();
    void min_item_sets_only_min();
    void change_for_absent_record_counts_without_writing();
    // Qt Test finds the rows for a test by the name of the function plus "_data", so the two must
    // be renamed together.
    void change_for_short_record_is_applied_data();
    void change_for_short_record_is_applied();
    void change_for_closed_table_waits_for_it();
    void change_after_a_pushed_table_chunk_data();
    void change_after_a_pushed_table_chunk();
    void reprocessing_keeps_what_it_could_not_apply();
    void change_during_whole_download_applied_at_its_end();
    void changed_object_list_keeps_ten_newest();
    void logged_on_user_made_inactive();
    void settings_change();
    void table_chunks_announce_their_table_data();
    void table_chunks_announce_their_table();
    void missing_data_reply_with_nothing_usable();

private:
    bool sync_users(qint64 max);
    bool push_users(const QList<qint64>& numbers);

    // These are rebuilt for every test. The connection uses both the server's port and the
    // folder's path, so it must be made last and destroyed first.
    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> c;
};

void tst_sync_changes::init()
{
    server = std::make_unique<bw_test_server>();
    QVERIFY(server->start());
    // The logged-on user has the bwid of the first users record, so a change to that record is a
    // change to the user's own account.
    server->log_on().user_details = QStringLiteral("<bwid>u-me</bwid><first_name>Me</first_name>");
    bw_test_database& db = server->database();
    db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-me"), QStringLiteral("Me")));
    // With u-me this makes five records, which leave the log at 4. The next change in a test is
    // therefore number 5, and variables such as five and six are named after that.
    for (int i = 1; i <= 4; ++i)
        db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    server->sync().packs = 2;

    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    // The tests count from this value, so a different starting point has to fail here and not as a
    // puzzling gap later.
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(4));
    bw_sync_fixture::start_editor_log();
}

void tst_sync_changes::cleanup()
{
    // The connection goes first, while its server and folder still exist. Resetting an empty
    // pointer does nothing, so this also works when init() stopped early.
    c.reset();
    server.reset();
    folder.reset();
}

bool tst_sync_changes::sync_users(qint64 max)
{
    // Waits for exactly this max, not for at least it, so a position that runs past the expected
    // number fails as a timeout.
    return bw_sync_fixture::wait_for([this, max]() { return bw_sync_fixture::stored_max(*c, users) == max; }, 10000);
}

// Sends the given changes in one message, in the order of the list, which needn't be number order.
// The numbers must already be in the server's log, since the message is built from it.
bool tst_sync_changes::push_users(const QList<qint64>& numbers)
{
    return server->push(bw_test_pack_builder::sync_update_message(server->database(), users, numbers));
}

// The simple case: 5, 6 and 7 arrive in order on top of max 4, being a change, a creation and a
// deletion.
void tst_sync_changes::changes_in_order_reach_table_and_pages()
{
    bw_test_database& db = server->database();
    // The spy must exist before the push, or early signals would be missed.
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    const qint64 first = db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                   QStringLiteral("<first_name>Ann</first_name>"));
    const qint64 second = db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-9"), QStringLiteral("Nine")));
    const qint64 third = db.remove(users, QStringLiteral("u-2"));
    QVERIFY(push_users({first, second, third}));
    QVERIFY(sync_users(third));

    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    const QList<QPair<QString, QString>> expected = {qMakePair(users, db.change_at(users, first).item()),
                                                     qMakePair(users, db.change_at(users, second).item()),
                                                     qMakePair(users, db.change_at(users, third).item())};
    QCOMPARE(pairs_of(changes), expected);
    // Newest first: the creation of u-9 came after the change to u-1. The deletion of u-2 adds no
    // entry, so three changes leave two objects.
    QCOMPARE(c->local_data.changed_object_bwid_list, QStringList({QStringLiteral("u-9"), QStringLiteral("u-1")}));
    QCOMPARE(c->local_data.changed_object_list.size(), 2);
    QCOMPARE(c->local_data.changed_object_list.at(0), db.record(users, QStringLiteral("u-9")));
    // Each number was the max plus 1 when its turn came, so there was nothing to ask for.
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);
}

// Numbers 6 and 7 are pushed while 5 exists only in the server's log. The connection has to hold
// both, ask for 5, and then apply all three.
void tst_sync_changes::gap_asks_for_missing_then_applies_in_order()
{
    bw_test_database& db = server->database();
    const qint64 five = db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Five</first_name>"));
    const qint64 six = db.change(users, QStringLiteral("u-1"), {QStringLiteral("last_name")},
                                 QStringLiteral("<last_name>Six</last_name>"));
    const qint64 seven = db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-7"), QStringLiteral("Seven")));

    // What the connection holds when its request for the missing change goes out.
    bool held_when_asked = false;
    // The state is captured while the server handles the request, because once the reply is
    // applied the waiting items are gone and can't be inspected.
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (r.command != QLatin1String("missing_sync_data"))
            return;
        const sync_log_item* missing = item_of(*c, five);
        const sync_log_item* held = item_of(*c, six);
        // The placeholder for 5 is marked missing, with one request counted and a time set. The
        // real change 6 isn't missing and has no time, and 7 is held as well. The flag starts as
        // false, so it also proves that the request was seen.
        held_when_asked = missing && missing->missing && missing->request_count == 1 && !missing->time.isNull()
                          && held && !held->missing && held->time.isNull() && item_of(*c, seven);
    });
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    QVERIFY(push_users({six, seven}));
    QVERIFY(sync_users(seven));

    QVERIFY(held_when_asked);
    const QList<bw_test_request> asked = server->requests_for(QStringLiteral("missing_sync_data"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).get(QStringLiteral("table_name")), users);
    QCOMPARE(asked.at(0).get(QStringLiteral("bw_db_name")), db.db_name);
    QCOMPARE(asked.at(0).get(QStringLiteral("missing")), QString::number(five));
    // Applied in number order, and nothing is left waiting.
    QCOMPARE(log_numbers_of(changes), QStringList({QString::number(five), QString::number(six), QString::number(seven)}));
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    // The number at the end of this log text is the current max itself, not the number expected
    // next: 6 arrived, the max was 4, and 5 was wanted.
    QVERIFY(bw_sync_fixture::editor_log().contains(
        QStringLiteral("Sync log number for users at bw_test_db is: %1 - it should be equal to this max plus 1: 4")
            .arg(six)));
}

// The push runs 6, 7, 5. Both early changes wait until 5 turns up later in the same message, then
// all go in as 5, 6, 7.
void tst_sync_changes::late_change_in_the_same_push_releases_the_held_ones()
{
    bw_test_database& db = server->database();
    const qint64 five = db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Five</first_name>"));
    // This touches the same field as change 5, so applying them in arrival order would leave the
    // older name in place and the comparison with the server would fail.
    const qint64 six = db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Six</first_name>"));
    const qint64 seven = db.remove(users, QStringLiteral("u-2"));
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    QVERIFY(push_users({six, seven, five}));
    QVERIFY(sync_users(seven));
    QCOMPARE(log_numbers_of(changes), QStringList({QString::number(five), QString::number(six), QString::number(seven)}));
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    // No request may go out for a gap that the rest of the push closes, so the decision to ask has
    // to come after the whole message is read.
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);
}

// One pass over the held changes takes 199 numbers: a reply that fills a
// gap of 200 releases the changes after them too.
void tst_sync_changes::wide_gap_filled_by_one_reply_releases_every_held_change()
{
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    // The changes take numbers 5 to 254, all on one field of one record, so the final name is
    // right only if the last change is applied last.
    for (int i = 0; i < 250; ++i)
        numbers.append(db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>N%1</first_name>").arg(i)));
    // Skips the first 200, so 205 to 254 arrive and 5 to 204 are missing. A single pass of 199
    // numbers starting at 5 ends at 203, which leaves 204 to 254 for further passes.
    QVERIFY(push_users(numbers.mid(200)));
    QVERIFY(sync_users(numbers.last()));
    // The whole range of 200 must be fetched by one request, not one for each number.
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 1);
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_changes::repeated_change_is_dropped()
{
    bw_test_database& db = server->database();
    const qint64 five = db.change(users, QStringLiteral("u-3"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Once</first_name>"));
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    // The same number twice in one push: the first copy moves the max from 4 to 5, and the second
    // is then no longer the next number.
    QVERIFY(push_users({five, five}));
    QVERIFY(sync_users(five));
    QVERIFY(push_users({five}));
    QVERIFY(bw_sync_fixture::wait_for([this]() {
        return bw_sync_fixture::editor_log().contains(QStringLiteral("Sync change dropped"));
    }));
    // However often 5 was sent, the pages hear of it once.
    QCOMPARE(pairs_of(changes).size(), 1);
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), five);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_changes::min_item_sets_only_min()
{
    // Built by hand because push_users() can only send logged changes, while this item carries a
    // new min and no change.
    const QString message = QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                            + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                                users, server->database().db_name, {bw_test_pack_builder::min_item(3)})})
                            + QStringLiteral("</bw_data>");
    QVERIFY(server->push(message));
    QVERIFY(bw_sync_fixture::wait_for([this]() { return users_entry(*c)->min == 3; }));
    // The max must stay put: if the min item counted as a change, the next real change would look
    // like a gap or a repeat.
    QCOMPARE(users_entry(*c)->max, qint64(4));
    // The min has to reach the stored sync log as well as memory, with the max beside it
    // unchanged.
    QVERIFY(bw_sync_fixture::wait_for([this]() {
        return bw_sync_fixture::stored_sync_log(*c).contains(QStringLiteral("<table_name>users</table_name>\n<max>4</max>\n<min>3</min>"));
    }));
}

// A change to a record that isn't in the table can't be written, but its number must still count.
// If the max stayed at 4, every later change would wait behind number 5.
void tst_sync_changes::change_for_absent_record_counts_without_writing()
{
    bw_test_database& db = server->database();
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    // The change is logged for a bwid that init() never created, so there is no record for it to
    // alter here.
    const qint64 five = db.log_raw(users, QStringLiteral("u-nowhere"), {QStringLiteral("first_name")},
                                   QStringLiteral("<first_name>Ghost</first_name>"));
    QVERIFY(push_users({five}));
    QVERIFY(sync_users(five));
    QVERIFY(c->users_table->get_record(QStringLiteral("u-nowhere")).isEmpty());
    // Nothing was altered, so the pages must not be told of a change.
    QVERIFY(changes.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// A record held here of a name alone (an account as a server may create it):
// a change or deletion of it reaches the table and the pages as for any other.
void tst_sync_changes::change_for_short_record_is_applied_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("change") << false;
    QTest::newRow("deletion") << true;
}

void tst_sync_changes::change_for_short_record_is_applied()
{
    QFETCH(bool, deleted);
    bw_test_database& db = server->database();
    const QString bwid = QStringLiteral("u-7");
    // The record has only a bwid and a name, unlike those made by user_record(). It takes number
    // 5, and the change or deletion under test takes 6.
    const qint64 made = db.create(users, QStringLiteral("<bwid>u-7</bwid><name>Al</name>"));
    QVERIFY(push_users({made}));
    QVERIFY(sync_users(made));
    QCOMPARE(c->users_table->get_record(bwid), db.record(users, bwid));
    // Attached after the creation has arrived, so only the second change is counted.
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    const qint64 next = deleted ? db.remove(users, bwid)
                                : db.change(users, bwid, {QStringLiteral("name")}, QStringLiteral("<name>Alma</name>"));
    QVERIFY(push_users({next}));
    QVERIFY(sync_users(next));
    // One check serves both rows: after a change both sides hold the new text, and after a
    // deletion both must give the same answer for a record that is gone.
    QCOMPARE(c->users_table->get_record(bwid), db.record(users, bwid));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(pairs_of(changes), (QList<QPair<QString, QString>>{qMakePair(users, db.change_at(users, next).item())}));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// Number 5 is the next in line here, so only the closed table holds it back. It has to wait
// without moving the max and without being requested again.
void tst_sync_changes::change_for_closed_table_waits_for_it()
{
    bw_test_database& db = server->database();
    c->close_table(users);
    const qint64 five = db.change(users, QStringLiteral("u-4"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Later</first_name>"));
    QVERIFY(push_users({five}));
    // The max won't move while the table is closed, so the wait is for the item to appear among
    // those held.
    QVERIFY(bw_sync_fixture::wait_for([this, five]() { return item_of(*c, five) != nullptr; }));
    // Held, not counted.
    QCOMPARE(users_entry(*c)->max, qint64(4));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(4));
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);

    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    // Called directly, standing in for the end of a download. The held change is applied before it
    // returns, so the checks below need no waiting.
    c->end_download();
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), five);
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(pairs_of(changes).size(), 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_changes::change_after_a_pushed_table_chunk_data()
{
    QTest::addColumn<bool>("block");
    QTest::newRow("a block pushed again as it stands") << true;
    QTest::newRow("the table's position pushed") << false;
}

// A table chunk pushed outside a download closes its table while its files
// change; the change pushed next goes in at once, not at some later download.
void tst_sync_changes::change_after_a_pushed_table_chunk()
{
    QFETCH(bool, block);
    bw_test_database& db = server->database();
    bw_test_pack_builder builder(&server->cipher());
    // Both chunks are made before change 5 is logged, so they describe the table just as the
    // connection already has it, at max 4. Built later, they would already contain the change and
    // the test would prove nothing.
    const QString chunk = block ? bw_test_pack_builder::table_chunk(users, 0, builder.block(db, users, 0, bw_test_sync::line_form::enciphered))
                                : bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)));
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>") + bw_test_pack_builder::pack({chunk})
                         + QStringLiteral("</bw_data>")));
    const qint64 five = db.change(users, QStringLiteral("u-4"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>After</first_name>"));
    QVERIFY(push_users({five}));
    QVERIFY(sync_users(five));
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    // An empty list means that the table was settled again after the chunk, with nothing left over
    // for a later download.
    QVERIFY(c->unsettled_tables.isEmpty());
}

// Two reasons to wait at once: 6 is ahead of the missing 5, and the table is closed. When 5
// arrives the held items are gone through again, though none can be applied yet.
void tst_sync_changes::reprocessing_keeps_what_it_could_not_apply()
{
    bw_test_database& db = server->database();
    const qint64 five = db.change(users, QStringLiteral("u-1"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Five</first_name>"));
    const qint64 six = db.change(users, QStringLiteral("u-2"), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Six</first_name>"));
    c->close_table(users);
    QVERIFY(push_users({six}));
    // The missing change arrives while the table is still closed: nothing may be lost.
    QVERIFY(bw_sync_fixture::wait_for([this, five]() {
        // Before the request, item 5 is absent or only a placeholder. Once its data has come it
        // stays in the list with the missing flag cleared.
        const sync_log_item* item = item_of(*c, five);
        return server->count(QStringLiteral("missing_sync_data")) == 1 && item && !item->missing;
    }));
    // It isn't enough that item 6 is still listed: its text must be there too, or there would be
    // nothing to apply later.
    QVERIFY(item_of(*c, six) && !item_of(*c, six)->chunk_text.isEmpty());
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(4));

    c->end_download();
    // Reaching 6 shows that both 5 and 6 survived the closed period and went in together.
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), six);
    QVERIFY(users_entry(*c)->items.isEmpty());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_changes::change_during_whole_download_applied_at_its_end()
{
    // A connection of its own, on a fresh folder, whose whole download is
    // interrupted by a pushed change to a table that is closed until the end.
    QTemporaryDir other_folder;
    bw_test_database& db = server->database();
    db.fill(users, 300, 200);
    server->sync().packs = 4;
    // The first connection is ended so that requests seen from here on come from the second one.
    server->close_connections();
    c.reset();
    // The value -1 means not pushed yet. It makes the handler act once only, even if pack 2 is
    // requested again.
    qint64 pushed = -1;
    // The change is made at the request for pack 2 of 4, so it lands in the middle of the
    // download. It is sent to the session that asked.
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (r.command != QLatin1String("send_pack") || r.get(QStringLiteral("pack_number")) != QLatin1String("2")
            || pushed >= 0)
            return;
        pushed = db.change(users, QStringLiteral("u-3"), {QStringLiteral("first_name")},
                           QStringLiteral("<first_name>Pushed</first_name>"));
        server->push(bw_test_pack_builder::sync_update_message(db, users, {pushed}), r.session_id);
    });
    // Declared after other_folder, so it is destroyed before the folder is removed.
    sync_test_connect d(nullptr, bw_sync_fixture::connection_record(server->port(), QStringLiteral("second")), 1,
                        other_folder.path() + QLatin1Char('/'), bw_sync_fixture::connection_strings());
    QVERIFY(bw_sync_fixture::log_on_and_sync(d));
    // Without this, a download that never asked for pack 2 would leave pushed at -1 and the wait
    // below would fail for a misleading reason.
    QVERIFY(pushed > 0);
    const bool applied = bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(d, users) == pushed; });
    // A summary for the failure message. For example, "users 4:5m 6h" would mean that users is at
    // max 4, change 5 is still missing and change 6 is held.
    QString state;
    for (const sync_table_entry& e : d.local_data.sync_list)
    {
        state += e.table_name + QLatin1Char(' ') + QString::number(e.max) + QLatin1Char(':');
        for (const sync_log_item& i : e.items)
            state += QString::number(i.log_number) + (i.missing ? QStringLiteral("m ") : QStringLiteral("h "));
    }
    QVERIFY2(applied, qPrintable(state + QStringLiteral(" stored ") + QString::number(bw_sync_fixture::stored_max(d, users))
                                 + QStringLiteral(" pushed ") + QString::number(pushed) + QLatin1Char(' ')
                                 + server->commands().join(QLatin1Char(' ')) + QStringLiteral(" | ")
                                 + d.unsettled_tables.join(QLatin1Char(','))));
    QCOMPARE(bw_sync_fixture::compare_with_server(d.local_data.local_folder, db), QString());
}

void tst_sync_changes::changed_object_list_keeps_ten_newest()
{
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    // Eleven creations are one more than the list keeps, so u-new-1 has to drop out.
    for (int i = 1; i <= 11; ++i)
        numbers.append(db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-new-%1").arg(i),
                                                                     QStringLiteral("New %1").arg(i))));
    // A change to an object already in the list must neither add a second entry nor move the first
    // one to the front.
    numbers.append(db.change(users, QStringLiteral("u-new-5"), {QStringLiteral("first_name")},
                             QStringLiteral("<first_name>Again</first_name>")));
    QVERIFY(push_users(numbers));
    QVERIFY(sync_users(numbers.last()));

    QStringList expected;
    // Newest first, from u-new-11 down to u-new-2. That puts u-new-5 at index 11 - 5 = 6, where
    // the last check looks for it.
    for (int i = 11; i >= 2; --i)
        expected.append(QStringLiteral("u-new-%1").arg(i));
    QCOMPARE(c->local_data.changed_object_bwid_list, expected);
    QCOMPARE(c->local_data.changed_object_list.size(), 10);
    // A change to an object already listed leaves it where it is.
    QVERIFY(c->local_data.changed_object_list.at(6).contains(QStringLiteral("New 5")));
}

// A status of 0 on the logged-on user's own record ends the session: one warning, one log_off sent
// to the server, then the disconnected state.
void tst_sync_changes::logged_on_user_made_inactive()
{
    bw_test_database& db = server->database();
    QSignalSpy warnings(c.get(), &bw_connect::warning_message);
    const qint64 five = db.change(users, QStringLiteral("u-me"), {QStringLiteral("status")},
                                  QStringLiteral("<status>0</status>"));
    QVERIFY(push_users({five}));
    QVERIFY(bw_sync_fixture::wait_for([this]() { return c->state == disconnected; }));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("sync test - ")
                                                  + c->string_for(QStringLiteral("status_changed_warning"))
                                                  + QStringLiteral(" 127.0.0.1"));
    QCOMPARE(server->count(QStringLiteral("log_off")), 1);
    // The change is counted although it ended the session, so it won't be taken for a new one at
    // the next log on.
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), five);
}

// Settings go through the same push path as a table and have a max of their own, but they are kept
// as one record in memory and one file, so both copies are checked.
void tst_sync_changes::settings_change()
{
    bw_test_database& db = server->database();
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    const QString settings = QStringLiteral("settings");
    const qint64 number = db.change_settings({QStringLiteral("time_zone")}, QStringLiteral("<time_zone>CET</time_zone>"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, settings, {number})));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(*c, settings) == number; }));
    QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("time_zone")), QStringLiteral("CET"));
    bw_tag_record stored;
    QVERIFY(stored.read_text_file(c->local_data.local_folder + QStringLiteral("db.bweset")));
    // The file is encrypted, so its text is decrypted with the connection's own cipher before the
    // search.
    QVERIFY(c->cipher.decrypt_text(stored.data.toUtf8()).contains(QStringLiteral("<time_zone>CET</time_zone>")));
    const QList<QPair<QString, QString>> expected = {qMakePair(settings, db.change_at(settings, number).item())};
    QCOMPARE(pairs_of(changes), expected);
}

// A pushed pack of table chunks names each table once, with an empty change
// (a table chunk carries no change item), so the dock routes the settings to
// the database page and tells the pages of the other tables.
void tst_sync_changes::table_chunks_announce_their_table_data()
{
    // The words are turned into real chunks by the test itself, because building them needs a
    // running server and a cipher, and the rows are made before init() has run.
    QTest::addColumn<QStringList>("chunks");   // settings, block, positions, refused
    QTest::addColumn<QStringList>("types");
    QTest::newRow("settings record") << QStringList{QStringLiteral("settings")}
                                     << QStringList{QStringLiteral("settings")};
    // The block and the positions both concern users, so three chunks give two names, in the order
    // in which the tables first appear.
    QTest::newRow("settings, a block and the positions of its table")
        << QStringList{QStringLiteral("settings"), QStringLiteral("block"), QStringLiteral("positions")}
        << QStringList{QStringLiteral("settings"), users};
    QTest::newRow("refused chunk") << QStringList{QStringLiteral("refused")} << QStringList();
}

void tst_sync_changes::table_chunks_announce_their_table()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, types);
    // The builder is given a pointer to this cipher, so the cipher is declared first and outlives
    // it.
    bw_encrypt cipher;
    cipher.initialize();
    const bw_test_pack_builder builder(&cipher);
    const bw_test_database& db = server->database();
    QStringList pack;
    for (const QString& chunk : qAsConst(chunks))
    {
        // The added mark makes the pushed settings differ from those already held, so their
        // arrival can be detected.
        if (chunk == QLatin1String("settings"))
            pack << bw_test_pack_builder::settings_chunk(db.settings + QStringLiteral("<pushed_mark>1</pushed_mark>"));
        else if (chunk == QLatin1String("block"))
            pack << bw_test_pack_builder::table_chunk(users, 0,
                                                      builder.block(db, users, 0, bw_test_sync::line_form::enciphered));
        else if (chunk == QLatin1String("positions"))
            pack << bw_test_pack_builder::position_chunk(users,
                                                         bw_test_pack_builder::sync_log_entry(db.db_name, users, 4));
        else
            pack << bw_test_pack_builder::table_chunk(users, -7, {});
    }
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>") + bw_test_pack_builder::pack(pack)
                         + QStringLiteral("</bw_data>")));
    // One pack is processed in one go: any of these means it has been.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        // A refused chunk sends no signal, so that row ends its wait on wrong_pack_count. The
        // other rows end on the signal or on the new settings mark.
        return !changes.isEmpty() || c->wrong_pack_count > 0
               || c->local_data.db_settings.get_tag(QStringLiteral("pushed_mark")) == QLatin1String("1");
    }));
    QList<QPair<QString, QString>> expected;
    // The second half of each pair is empty, since whole chunks were replaced and there is no
    // single change to hand over.
    for (const QString& type : qAsConst(types))
        expected.append(qMakePair(type, QString()));
    QCOMPARE(pairs_of(changes), expected);
    if (types.contains(QStringLiteral("settings")))
        QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("pushed_mark")), QStringLiteral("1"));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// A reply that can't be unpacked must be logged and otherwise ignored, leaving both the position
// and the count of wrong packs as they were.
void tst_sync_changes::missing_data_reply_with_nothing_usable()
{
    // The chunk follows the command directly, without the pack() step and the bw_data tags that
    // the other messages have.
    const QString stray = bw_test_pack_builder::sync_chunk_of(server->database(), users, {2});
    QVERIFY(server->push(QStringLiteral("<cmd>sync_missing_data</cmd>") + stray));
    // Nothing else changes in this case, so the log text is the only sign that the message was
    // handled.
    QVERIFY(bw_sync_fixture::wait_for([]() {
        return bw_sync_fixture::editor_log().contains(
            QStringLiteral("process_download_package sent NULL data or data that failed to uncompress. Original data: "));
    }));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(4));
    QCOMPARE(c->wrong_pack_count, quint16(0));
}

// The class uses Q_OBJECT inside a .cpp file, so its moc file has to be included after the class
// definition, or the meta-object code would be missing at link time.
QTEST_MAIN(tst_sync_changes)
#include "tst_sync_changes.moc"
