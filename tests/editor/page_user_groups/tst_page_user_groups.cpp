/*
 * Checks the editor's user groups page by calling its slots and setting its widgets directly, then
 * reading back the tables, combos, change queue and emitted signals. Most tests build a page from
 * the specification text, call log_on() to write fresh local tables and hand them to the page, and
 * then act as one user type with given rights. Signal spies stand in for the connection, so a
 * command is checked as text and the server's reply is imitated through update_data() or
 * data_available_slot(). Dialogs are answered from a script held by the answers object, which has
 * to exist before the page asks anything.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../admin_page/scripted_answers.h"
#include "account_entry.h"
#include "bw_page_user_groups.h"
#include "bw_table.h"
#include "bw_tag_record.h"

namespace
{
// Also answers the warning questions (default No) from the same script.
class group_answers : public scripted_answers
{
public:
    QString open_name;     // the answer to an open-file dialog
    QString open_folder;   // the folder it was opened in

    // Passed on to question(), so warnings and plain questions use up one list of answers in the
    // order they are asked.
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        return question(parent, title, message);
    }
    // Keeps the folder the page proposed, so that import_file() can check that a second import
    // starts where the last one was made.
    QString open_file_name(QWidget*, QString, QString folder, QString) override
    {
        open_folder = folder;
        return open_name;
    }
};

// Builds one group record. The accounts argument is ready-made markup such as
// <a>ac-1</a><a>ac-2</a>, and extra is appended untouched after the account list. The description
// is derived from the name, so "Group one" gets "About Group one", which the export test relies
// on.
QString group(const QString& bwid, const QString& name, int status, const QString& accounts,
              const QString& extra = QString())
{
    // The two-argument arg() fills %1 and both places of %2 in one pass. Each later arg() fills
    // the lowest number still left, so status has to come before accounts.
    return QStringLiteral("<bwid>%1</bwid><name>%2</name><description>About %2</description><status>%3</status>"
                          "<account_id>%4</account_id>")
               .arg(bwid, name)
               .arg(status)
               .arg(accounts)
           + extra;
}

// Five groups that differ in the ways the locks and filters care about: one account, two accounts,
// the any-account entry, a deleted group and a group of another account. Sorted by name they run
// ug-3, ug-5, ug-1, ug-2, ug-4, and that is the order in which the global edit tests expect
// changes to be queued.
QStringList default_groups()
{
    // Many expected lists depend on these values. ug-1 belongs to ac-1 alone, which makes it the
    // one group a lower user may edit, and it is also the one default group with linked content.
    return {group("ug-1", "Group one", 1, "<a>ac-1</a>", "<linked_content><c>c-1</c></linked_content>"),
            group("ug-2", "Group two", 0, "<a>ac-1</a><a>ac-2</a>"),
            group("ug-3", "Any group", 1, "<a>any_account</a>"),
            // Names the tutor's account in its description only.
            QStringLiteral("<bwid>ug-4</bwid><name>Other</name><description>Not ac-1</description><status>-1</status>"
                           "<account_id><a>ac-12</a></account_id>"),
            group("ug-5", "Beta group", 1, "<a>ac-2</a>")};
}

// Appended to c-1 and c-4, which are then offered for linking. c-3 goes without it and is left out
// of the lists.
const QString open_access =
    QStringLiteral("<candidate_access><available>see_usergroup_membership</available></candidate_access>");
} // namespace

// The user groups page built from the installed specification, logged on
// over local tables of made-up accounts, groups and content.
class tst_page_user_groups : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // The three tables are owned here and lent to the page as raw pointers. make() frees the
    // former table when it stores a new one, so a page in use has to be given the new pointers by
    // set_up_for_user() before it reads again.
    std::unique_ptr<bw_table> accounts;
    std::unique_ptr<bw_table> groups;
    std::unique_ptr<bw_table> content;
    // Qt Test runs the tests on one object, so this count goes on rising through the whole run and
    // no two tables share a folder.
    int tables_made = 0;

    // Needs the installed specification.txt in the program folder. The title is appended because
    // the page takes its whole specification as one string.
    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("user_groups_spec"))
               + QStringLiteral("<application_title>Editor</application_title>");
    }

    // Replaces the table behind the given pointer with a new one that holds exactly these records.
    // Ownership stays with the fixture, and the returned pointer is for reading only as long as
    // that table is in place.
    bw_table* make(std::unique_ptr<bw_table>& table, const QString& name, const QStringList& records)
    {
        // The count is raised before use: a first log_on() makes accounts1, groups2 and content3,
        // and a second one on the same page makes accounts4, groups5 and content6.
        const QString path = folder.path() + QLatin1Char('/') + name + QString::number(++tables_made);
        QDir().mkpath(path);
        // The new table is constructed before the assignment destroys the old one, so both exist
        // for a moment; separate folders keep their files apart. The fourth argument is the first
        // two letters of the name, such as "ac" for accounts.
        table = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, name.left(2), encryption_plain,
                                           false);
        // The writes are bracketed as one batch. An empty list is allowed and leaves an empty
        // table, as titles_follow_each_server() uses it.
        table->begin_batch();
        for (const QString& record : records)
            table->write_record(record);
        table->end_batch();
        return table.get();
    }

    // Logs user u-1 of account ac-1 on to the page. The type runs from 1 to 5, named in
    // set_up_data() as candidate, tutor, manager, administrator and owner. Rights are tags placed
    // inside edit_rs, and extra_settings are tags added to the server's settings. The page makes
    // its first find during this call, so spies meant to see that find must be connected
    // beforehand.
    void log_on(bw_page_user_groups& page, int type, const QString& rights = QString(),
                const QStringList& group_records = default_groups(), const QString& extra_settings = QString())
    {
        // Written in neither id nor name order, so the sorted lists that set_up() expects have to
        // come from the page. The id ac-12 begins with ac-1, which shows up any comparison of ids
        // by their beginning.
        make(accounts, QStringLiteral("accounts"),
             {QStringLiteral("<bwid>ac-2</bwid><name>Beta</name>"), QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name>"),
              QStringLiteral("<bwid>any_account</bwid><name>Any organization</name><special>1</special>"),
              QStringLiteral("<bwid>ac-12</bwid><name>Gamma</name>")});
        make(groups, QStringLiteral("groups"), group_records);
        // Four cases for linkable_content(): open by itself, open through the item it borrows
        // from, closed, and open but belonging to another account.
        make(content, QStringLiteral("content"),
             {QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><account_id><a>ac-1</a></account_id>") + open_access,
              QStringLiteral("<bwid>c-2</bwid><name>Borrower</name><account_id><a>ac-1</a></account_id>"
                             "<access_borrow>c-1</access_borrow>"),
              QStringLiteral("<bwid>c-3</bwid><name>Closed</name><account_id><a>any_account</a></account_id>"),
              QStringLiteral("<bwid>c-4</bwid><name>Elsewhere</name><account_id><a>ac-2</a></account_id>") + open_access});
        // The user's account is a bare id here, while groups and content wrap each of theirs in an
        // <a> element.
        page.set_up_for_user(QStringLiteral("<tutor_title>Tutor</tutor_title>") + extra_settings, type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             accounts.get(), groups.get(), content.get());
    }

    // Reads the ids in column 0 and sorts them, so a comparison tests which groups were found and
    // leaves the table's own order out of it.
    static QStringList found_ids(const bw_page_user_groups& page)
    {
        QStringList ids;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            ids.append(page.found_table->item(row, 0)->text());
        ids.sort();
        return ids;
    }

    // A control whose combo box was not built gives an empty list, because the pointer is tested
    // before count() in the loop condition.
    static QStringList combo_entries(const bw_form_control& control)
    {
        QStringList entries;
        for (int i = 0; control.combo_box && i < control.combo_box->count(); ++i)
            entries.append(control.combo_box->itemText(i));
        return entries;
    }

    // Looks for the key in the change list and not in the data, so a change to an empty value
    // returns an empty string while no change at all returns "(none)". The whole <tag> element is
    // compared, so a key cannot match a part of a longer one.
    static QString queued(const bw_page_user_groups& page, const QString& bwid, const QString& key)
    {
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid == bwid && entry.change_list.contains(QStringLiteral("<tag>") + key + QStringLiteral("</tag>")))
                return entry.change_data.get_tag(key);
        }
        return QStringLiteral("(none)");
    }

    // Builds one pushed change: the tags name what changed and the data carries the values. The
    // two are independent here, so a test can name a tag without a value, and a "create" tag takes
    // the whole record as its data.
    static QString pushed(const QString& bwid, const QStringList& tags, const QString& data)
    {
        QString list;
        for (const QString& tag : tags)
            list += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><tags_changed>") + list
               + QStringLiteral("</tags_changed><data_changed>") + data + QStringLiteral("</data_changed>");
    }

    // Selects by the entry's data and not by its text. If no entry has that data, findData() gives
    // -1 and the combo is left with nothing selected, which shows only in a later check. The
    // page's slots react to the change as they would to a user's choice.
    static void choose(bw_form_control& control, const QString& data)
    {
        control.combo_box->setCurrentIndex(control.combo_box->findData(data));
    }

    // Writing the field alone changes nothing on screen; apply_find_detail_level() has to follow
    // it. Level 3 is what the global edit tests need, since the tick column is shown there.
    static void set_find_level(bw_page_user_groups& page, int level)
    {
        page.find_advanced_detail = level;
        page.apply_find_detail_level();
    }

    // The group must be in the found table: an absent one has no row and so no item to tick.
    // Setting the check state raises the table's change signal just as a click would.
    static void tick(bw_page_user_groups& page, const QString& bwid)
    {
        page.found_table->item(page.found_row_of(bwid), 1)->setCheckState(Qt::Checked);
    }

private slots:
    // Qt Test runs these slots in the order declared and calls a _data slot to fill the rows of
    // the test it is named after. A new test has to be declared here to be run.
    void account_entries_data();
    void account_entries();
    void light_account_order();
    void set_up_data();
    void set_up();
    void titles_follow_each_server();
    void linkable_content();
    void find_data();
    void find();
    void find_limit();
    void row_locks_data();
    void row_locks();
    void view_locks_data();
    void view_locks();
    void accounts_box_stands_alone();
    void table_edits();
    void account_combo();
    void global_edit_data();
    void global_edit();
    void global_edit_barred_rights();
    void check_for_save_withdrawals();
    void an_emptied_name_is_refused_in_a_whole_sentence_data();
    void an_emptied_name_is_refused_in_a_whole_sentence();
    void open_edit_survives_find();
    void update_groups();
    void update_accounts_and_content();
    void create_checks_data();
    void create_checks();
    void create_growth_and_feedback();
    void export_list();
    void import_file();
    void clear_page_then_find();
    void change_history();
};

// The at_set_up flag tells an account read while the page is set up from one created later. The
// expected status -2 stands for a record without a status.
void tst_page_user_groups::account_entries_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("at_set_up");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("special");
    QTest::addColumn<QString>("expiry");

    // At set-up the special mark wins over the stored status: 0 in the record becomes 1 in the
    // entry.
    QTest::newRow("special counts as active") << "<bwid>a</bwid><special>1</special><status>0</status>" << true << 1
                                              << true << "0";
    // The same record with at_set_up false keeps its 0 and is not marked special.
    QTest::newRow("created special keeps its status") << "<bwid>a</bwid><special>1</special><status>0</status>"
                                                      << false << 0 << false << "0";
    // An expiry of eight digits is shown with hyphens, so 20261231 becomes 2026-12-31.
    QTest::newRow("no status") << "<bwid>a</bwid><expiry>20261231</expiry>" << true << -2 << false << "2026-12-31";
    // Text that is no number is shown as "0", and the status beside it is still read.
    QTest::newRow("expiry not a number") << "<bwid>a</bwid><expiry>soon</expiry><status>2</status>" << true << 2
                                         << false << "0";
}

void tst_page_user_groups::account_entries()
{
    QFETCH(QString, record);
    QFETCH(bool, at_set_up);
    QFETCH(int, status);
    QFETCH(bool, special);
    QFETCH(QString, expiry);
    const account_entry entry = account_entry::full(record, at_set_up);
    QCOMPARE(entry.status, status);
    QCOMPARE(entry.special, special);
    QCOMPARE(entry.expiry_shown(), expiry);
    // Says that an entry may match -2 only if its own status is -2. For the row without a status
    // either answer passes.
    QVERIFY(!entry.status_matches(-2) || status == -2);
    // The record is kept word for word, also where the entry's status was overridden.
    QCOMPARE(entry.record.data, record);
}

void tst_page_user_groups::light_account_order()
{
    const account_entry full = account_entry::full(
        QStringLiteral("<bwid>a</bwid><name>North Shore</name><id_number>AB-12</id_number><number_of_users>7</number_of_users>"),
        true);
    // Outer spaces are cut, inner runs shrink to one space and case is ignored, so the search text
    // becomes "north shore".
    QVERIFY(full.name_matches(QStringLiteral("  north   SHORE ")));
    // A part of the number is enough: ab-1 finds AB-12.
    QVERIFY(full.id_number_matches(QStringLiteral("ab-1")));
    QVERIFY(!full.name_matches(QStringLiteral("south")));
    // This search covers the raw record, tags included, which is why a tag name with its value can
    // be looked for.
    QVERIFY(full.any_text_matches(QStringLiteral(" <NUMBER_OF_USERS>7 ")));
    QCOMPARE(full.users_shown(), QStringLiteral("7"));
    // The record has no results field, and a missing count is shown as zero.
    QCOMPARE(full.results_shown(), QStringLiteral("0"));

    // Of the six records the one without an id is dropped. Zed leads because it is special,
    // although its name would put it last. Among the others "Case" comes before "beta", since
    // capitals sort before small letters, and the two Alphas fall in the order of their record
    // texts, a1 before a2.
    const QList<account_entry> list = account_entry::light_list(
        {QStringLiteral("<bwid>b</bwid><name>beta</name>"), QStringLiteral("<bwid>z</bwid><name>Zed</name><special>1</special>"),
         QStringLiteral("<bwid>a2</bwid><name>Alpha</name><x>2</x>"), QStringLiteral("<name>No id</name>"),
         QStringLiteral("<bwid>a1</bwid><name>Alpha</name><x>1</x>"), QStringLiteral("<bwid>c</bwid><name>Case</name>")});
    QStringList order;
    for (const account_entry& entry : list)
        order.append(entry.bwid);
    // Special first; then by name case-sensitively; equal names by their records.
    QCOMPARE(order, (QStringList{"z", "a1", "a2", "c", "b"}));
    // Light entries go without the record text and the lower-case name. Code that needs the record
    // has to make its entry with full().
    QVERIFY(list.first().record.data.isEmpty());
    QVERIFY(list.first().name_lower.isEmpty());
}

// create_current is the index chosen in the create menu: 0 is the user's own account, -1 means
// that nothing is chosen yet. Three groups are listed for a user of ac-1, namely ug-1, ug-2 and
// the any-account ug-3; from type 4 on it is all five.
void tst_page_user_groups::set_up_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("max_find");
    QTest::addColumn<bool>("create_enabled");
    QTest::addColumn<bool>("history_visible");
    QTest::addColumn<QStringList>("create_accounts");
    QTest::addColumn<int>("create_current");
    QTest::addColumn<int>("groups_listed");

    // The any-account entry comes first because it is special, not because of its name.
    const QStringList all{"Any organization", "Alpha", "Beta", "Gamma"};
    QTest::newRow("tutor") << 2 << "" << 1 << true << false << QStringList{"Alpha"} << 0 << 3;
    QTest::newRow("manager") << 3 << "" << 2 << true << false << QStringList{"Alpha"} << 0 << 3;
    // The global edit right lifts the highest find level from 2 to 3, for a manager as well as for
    // an administrator.
    QTest::newRow("manager with global edit") << 3 << "<global_edit>1</global_edit>" << 3 << true << false
                                              << QStringList{"Alpha"} << 0 << 3;
    // Type 4 sees the history button only with this right, while the type 5 rows expect it
    // without.
    QTest::newRow("administrator") << 4 << "<view_change_history>1</view_change_history>" << 2 << true << true << all
                                   << -1 << 5;
    // The two rights act separately: the bar closes create, import and save, and global edit still
    // gives level 3.
    QTest::newRow("administrator barred") << 4 << "<cannot_edit_user_groups>1</cannot_edit_user_groups><global_edit>1</global_edit>"
                                          << 3 << false << false << all << -1 << 5;
    // The bar does not close creating or saving for type 5. view_locks_data() has the other side
    // of it, where the view tab's fields are closed for the same user.
    QTest::newRow("owner barred creates anyway") << 5 << "<cannot_edit_user_groups>1</cannot_edit_user_groups>" << 3
                                                 << true << true << all << -1 << 5;
    // read_only closes the buttons even for type 5, but the lists and the history button stay as
    // they were.
    QTest::newRow("read-only") << 5 << "<read_only>1</read_only>" << 3 << false << true << all << -1 << 5;
    QTest::newRow("candidate") << 1 << "" << 1 << true << false << QStringList{"Alpha"} << 0 << 3;
}

void tst_page_user_groups::set_up()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(int, max_find);
    QFETCH(bool, create_enabled);
    QFETCH(bool, history_visible);
    QFETCH(QStringList, create_accounts);
    QFETCH(int, create_current);
    QFETCH(int, groups_listed);

    // The stored settings ask for level 3, so a lower result shows that the page cut the wish down
    // to what the user may have. A type 2 user ends at 1.
    bw_page_user_groups page(nullptr, page_text(), QStringLiteral("<user_groups_dl><find_advanced_detail>3</find_advanced_detail></user_groups_dl>"));
    // A lower user after an owner on the same page keeps none of the owner's choices.
    if (type < 5)
        log_on(page, 5);
    log_on(page, type, rights);
    QCOMPARE(page.max_find_detail, max_find);
    QCOMPARE(page.find_advanced_detail, max_find);
    QCOMPARE(page.create_button->isEnabled(), create_enabled);
    QCOMPARE(page.import_button->isEnabled(), create_enabled);
    QCOMPARE(page.save_button->isEnabled(), create_enabled);
    // Asked only as far up as the view tab, since no group is open yet and a disabled tab would
    // make isEnabled() false whatever the button's own state.
    QCOMPARE(page.individual_save_button->isEnabledTo(page.view_tab), create_enabled);
    // The page is not shown in this test, so isVisible() would be false for each button;
    // isHidden() tells whether this one was hidden itself.
    QCOMPARE(!page.history_button->isHidden(), history_visible);
    QCOMPARE(combo_entries(page.create_account_menu), create_accounts);
    QCOMPARE(page.create_account_menu.combo_box->currentIndex(), create_current);
    QCOMPARE(combo_entries(page.find_ug_accounts), create_accounts);
    // Below type 4 the list is expected empty, whether the combo has no entries or was not built.
    QCOMPARE(combo_entries(page.global_edit_account), type >= 4 ? create_accounts : QStringList());
    QCOMPARE(page.individual_accounts_box.list_table->rowCount(), create_accounts.size());
    QCOMPARE(page.group_list.size(), groups_listed);
    // The names of all four accounts are kept even for a user who can choose just one.
    QCOMPARE(page.account_names.size(), 4);
    QVERIFY(!page.filling);
    // Below type 4 the first find is of the own account: the any-account group waits for a find of its own.
    QCOMPARE(page.found_table->rowCount(), type < 4 ? groups_listed - 1 : groups_listed);
}

// The page must put the second title into the original specification text. If it worked on the
// text already filled in for the first server, "Tutor" would still be there at the end.
void tst_page_user_groups::titles_follow_each_server()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    QVERIFY(page.individual_linked_content_box.list_table);
    QVERIFY(page.page_spec.data.contains(QStringLiteral("Tutor")));
    // Clearing comes before the tables are replaced, so the page has let go of the groups table by
    // the time make() frees it.
    page.clear_page();
    make(accounts, QStringLiteral("accounts"), {});
    make(groups, QStringLiteral("groups"), {});
    make(content, QStringLiteral("content"), {});
    page.set_up_for_user(QStringLiteral("<tutor_title>Teacher</tutor_title>"), 5, QString(), accounts.get(),
                         groups.get(), content.get());
    QVERIFY(page.page_spec.data.contains(QStringLiteral("Teacher")));
    QVERIFY(!page.page_spec.data.contains(QStringLiteral("Tutor")));
}

void tst_page_user_groups::linkable_content()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    // The borrower is open through its lender; the closed item is not offered.
    QCOMPARE(combo_entries(page.find_ug_linked_content),
             (QStringList{"Any or no linked content", "Borrower", "Elsewhere", "Exam one"}));
    // The first entry carries empty data and means no filter, so a find that leaves this combo
    // alone is not narrowed by content.
    QVERIFY(page.find_ug_linked_content.combo_box->itemData(0).toString().isEmpty());
    // The global edit combo has no such first entry: a link can be added or removed only for a
    // definite item.
    QCOMPARE(combo_entries(page.global_edit_linked_content), (QStringList{"Borrower", "Elsewhere", "Exam one"}));
    QCOMPARE(page.individual_linked_content_box.list_table->rowCount(), 3);
    // For a user of ac-1 the item of ac-2 drops out. The borrower stays, because it belongs to
    // ac-1 and its lender is open.
    log_on(page, 2);
    QCOMPARE(combo_entries(page.global_edit_linked_content), (QStringList{"Borrower", "Exam one"}));
}

// The found column lists ids in sorted order to suit found_ids(). In the account column
// any_account means no filter by account.
void tst_page_user_groups::find_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("any_text");
    QTest::addColumn<QStringList>("found");

    const QStringList all{"ug-1", "ug-2", "ug-3", "ug-4", "ug-5"};
    QTest::newRow("nothing given") << "" << "any" << "any_account" << "" << "" << all;
    // The text is reduced to "group o", which is found in "Group one" but not in "Group two", "Any
    // group" or "Beta group".
    QTest::newRow("name, any case and spacing") << "  GROUP   o" << "any" << "any_account" << "" << ""
                                                << QStringList{"ug-1"};
    QTest::newRow("status data not a number filters nothing") << "" << "any" << "any_account" << "" << "" << all;
    // A status of -1 marks a deleted group, and a deleted group stays in the list and can be
    // found.
    QTest::newRow("deleted only") << "" << "-1" << "any_account" << "" << "" << QStringList{"ug-4"};
    // Three groups must stay out: ug-3, which is open to any account, ug-4, whose ac-12 merely
    // begins with ac-1, and ug-4 again for naming ac-1 in its description.
    QTest::newRow("account, any-account groups not included") << "" << "any" << "ac-1" << "" << ""
                                                              << QStringList{"ug-1", "ug-2"};
    QTest::newRow("account id that begins another") << "" << "any" << "ac-12" << "" << "" << QStringList{"ug-4"};
    QTest::newRow("linked content") << "" << "any" << "any_account" << "c-1" << "" << QStringList{"ug-1"};
    // Only the description of ug-4 holds this text. The search ignores case and outer spaces and
    // is not tied to one field.
    QTest::newRow("any text in the record") << "" << "any" << "any_account" << "" << " NOT AC-1 "
                                            << QStringList{"ug-4"};
    // Each filter narrows the result of the others: the name leaves ug-1, ug-2, ug-3 and ug-5,
    // status 1 takes out ug-2, and account ac-2 leaves ug-5 alone.
    QTest::newRow("filters together") << "group" << "1" << "ac-2" << "" << "" << QStringList{"ug-5"};
}

void tst_page_user_groups::find()
{
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(QString, account);
    QFETCH(QString, linked);
    QFETCH(QString, any_text);
    QFETCH(QStringList, found);

    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    set_find_level(page, 2);
    page.find_ug_name.line_edit->setText(name);
    page.find_ug_any_text.line_edit->setText(any_text);
    choose(page.find_ug_status, status);
    choose(page.find_ug_accounts, account);
    // With no item given the combo stays on its first entry, whose data is empty.
    if (!linked.isEmpty())
        choose(page.find_ug_linked_content, linked);
    page.find_button_slot(true);
    QCOMPARE(found_ids(page), found);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: ") + QString::number(found.size()));
}

void tst_page_user_groups::find_limit()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    QStringList many;
    for (int i = 0; i < 1001; ++i)
        many.append(group(QStringLiteral("m-%1").arg(i), QStringLiteral("Many %1").arg(i), 1, "<a>ac-1</a>"));
    // Connected before log_on(), because the first find is made inside it.
    QSignalSpy pulses(&page, &bw_page_user_groups::text_pulse);
    // The label gives the true number found while the table stops at 300 rows. The check is that
    // 301 groups cause no pulse although the list is cut short.
    log_on(page, 5, QString(), many.mid(0, 301));
    QCOMPARE(pulses.count(), 0);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 301"));
    QCOMPARE(page.found_table->rowCount(), 300);
    // The server's setting replaces the limit of 300 by 10. The spy counts over both finds, so the
    // single pulse belongs to this one with its 1001 groups.
    log_on(page, 5, QString(), many, QStringLiteral("<number_of_users_to_return_in_a_search>10</number_of_users_to_return_in_a_search>"));
    QCOMPARE(pulses.count(), 1);
    QCOMPARE(page.found_table->rowCount(), 10);
}

void tst_page_user_groups::row_locks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QStringList>("open_rows");

    // A tutor finds ug-1 and ug-2, and ug-2 is locked because it belongs to ac-2 as well.
    QTest::newRow("tutor: own account alone") << 2 << "" << QStringList{"ug-1"};
    QTest::newRow("administrator") << 4 << "" << QStringList{"ug-1", "ug-2", "ug-3", "ug-4", "ug-5"};
    QTest::newRow("administrator barred") << 4 << "<cannot_edit_user_groups>1</cannot_edit_user_groups>"
                                          << QStringList();
    // As with creating, the bar leaves the table rows open for type 5.
    QTest::newRow("owner barred types anyway") << 5 << "<cannot_edit_user_groups>1</cannot_edit_user_groups>"
                                               << QStringList{"ug-1", "ug-2", "ug-3", "ug-4", "ug-5"};
    QTest::newRow("read-only") << 5 << "<read_only>1</read_only>" << QStringList();
}

void tst_page_user_groups::row_locks()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QStringList, open_rows);

    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, type, rights);
    QStringList open;
    for (int row = 0; row < page.found_table->rowCount(); ++row)
    {
        const QString bwid = page.found_table->item(row, 0)->text();
        // A locked cell has no flags at all. The tick, name and description cells must be open or
        // locked together, so the tick cell speaks for the row.
        const bool tickable = page.found_table->item(row, 1)->flags() != Qt::NoItemFlags;
        QCOMPARE(page.found_table->item(row, 2)->flags() != Qt::NoItemFlags, tickable);
        QCOMPARE(page.found_table->item(row, 3)->flags() != Qt::NoItemFlags, tickable);
        if (tickable)
            open.append(bwid);
        // Several accounts never open the account combo.
        if (bwid == QLatin1String("ug-2"))
            QCOMPARE(page.found_table->item(row, 4)->flags(), Qt::NoItemFlags);
    }
    open.sort();
    QCOMPARE(open, open_rows);

    // Tick all leaves the locked rows unticked; a second click unticks.
    page.header_clicked(1);
    QStringList ticked;
    for (int row = 0; row < page.found_table->rowCount(); ++row)
    {
        if (page.found_table->item(row, 1)->checkState() == Qt::Checked)
            ticked.append(page.found_table->item(row, 0)->text());
    }
    ticked.sort();
    // The header click has to pass over locked rows, since a ticked row is one that a global edit
    // of the selected groups would take.
    QCOMPARE(ticked, open_rows);
    page.header_clicked(1);
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        QCOMPARE(page.found_table->item(row, 1)->checkState(), Qt::Unchecked);
}

// The accounts box has a column of its own, because a group's other fields can be open while its
// accounts are not.
void tst_page_user_groups::view_locks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("accounts_editable");

    // A tutor may change this group but not move it to another account.
    QTest::newRow("tutor, own group") << 2 << "" << "ug-1" << true << false;
    QTest::newRow("tutor, several accounts") << 2 << "" << "ug-2" << false << false;
    QTest::newRow("tutor, any account") << 2 << "" << "ug-3" << false << false;
    QTest::newRow("administrator") << 4 << "" << "ug-2" << true << true;
    // For type 5 the right closes the view tab, unlike the found table, whose rows stay open in
    // row_locks().
    QTest::newRow("owner with the right") << 5 << "<cannot_edit_user_groups>1</cannot_edit_user_groups>" << "ug-1"
                                          << false << false;
}

void tst_page_user_groups::view_locks()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QString, bwid);
    QFETCH(bool, editable);
    QFETCH(bool, accounts_editable);

    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, type, rights);
    // Opens the group in the second tab, which this call also enables. With nothing queued it must
    // not ask about saving, as the last check confirms.
    page.view_button_slot(bwid);
    QCOMPARE(page.tab_widget->currentIndex(), 1);
    QVERIFY(page.tab_widget->isTabEnabled(1));
    QVERIFY(!page.filling);
    QCOMPARE(page.individual_name.line_edit->isEnabled(), editable);
    QCOMPARE(page.individual_status.combo_box->isEnabled(), editable);
    QCOMPARE(page.individual_save_button->isEnabled(), editable);
    // The flags of the first tick cell stand for the whole box.
    QCOMPARE(page.individual_accounts_box.list_table->item(0, 1)->flags() != Qt::NoItemFlags, accounts_editable);
    QCOMPARE(page.title_label->text(), page.shown_record.get_tag(QStringLiteral("name")));
    QCOMPARE(page.individual_description.line_edit->text(), page.shown_record.get_tag(QStringLiteral("description")));
    QVERIFY(answers.questions.isEmpty());
}

// Follows one group's account ticks through the queue. The any-account entry excludes the others,
// and the box has to enforce that in both directions without leaving a false change behind.
void tst_page_user_groups::accounts_box_stands_alone()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ug-1"));
    QTableWidget* box = page.individual_accounts_box.list_table;
    // Rows: Any organization, Alpha, Beta, Gamma.
    QCOMPARE(box->item(0, 0)->text(), QStringLiteral("any_account"));
    QCOMPARE(box->item(1, 1)->checkState(), Qt::Checked);
    // Setting the state from code raises the same signal as a click, so the change is queued at
    // once, with the accounts in the order of the box.
    box->item(2, 1)->setCheckState(Qt::Checked);
    QCOMPARE(queued(page, "ug-1", "account_id"), QStringLiteral("<a>ac-1</a><a>ac-2</a>"));
    // Emptied so that the loop below judges only what the next tick sends.
    messages.clear();
    // Ticking the any-account row unticks the others without a warning.
    box->item(0, 1)->setCheckState(Qt::Checked);
    QCOMPARE(queued(page, "ug-1", "account_id"), QStringLiteral("<a>any_account</a>"));
    QCOMPARE(box->item(1, 1)->checkState(), Qt::Unchecked);
    QCOMPARE(box->item(2, 1)->checkState(), Qt::Unchecked);
    // An empty message is allowed, as it shows no text; any wording would count as a warning.
    for (const QList<QVariant>& message : messages)
        QVERIFY(message.first().toString().isEmpty());
    // Ticking another with it ticked warns, and the row goes back.
    box->item(3, 1)->setCheckState(Qt::Checked);
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("any_account_exclusive_warning")));
    QCOMPARE(box->item(3, 1)->checkState(), Qt::Unchecked);
    QCOMPARE(queued(page, "ug-1", "account_id"), QStringLiteral("<a>any_account</a>"));
    // Back to the stored account: nothing is left queued.
    box->item(0, 1)->setCheckState(Qt::Unchecked);
    // Alpha alone is what the stored record holds, so the queued change is withdrawn instead of
    // being sent as a change to the same value.
    box->item(1, 1)->setCheckState(Qt::Checked);
    QVERIFY(page.change_queue.isEmpty());

    // Linked content ticks queue in box order.
    page.individual_linked_content_box.list_table->item(0, 1)->setCheckState(Qt::Checked);
    // Row 0 is Borrower, c-2, and it comes before the stored c-1 because Borrower sorts before
    // Exam one.
    QCOMPARE(queued(page, "ug-1", "linked_content"), QStringLiteral("<c>c-2</c><c>c-1</c>"));
}

void tst_page_user_groups::table_edits()
{
    scripted_answers answers;
    // One No, used up when the view tab is opened with changes waiting.
    answers.answers = {false};
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    const int row = page.found_row_of(QStringLiteral("ug-1"));
    // The queued text is tidied: outer spaces go, inner runs shrink to one and the first letter is
    // made a capital.
    page.found_table->item(row, 2)->setText(QStringLiteral("  renamed   group "));
    QCOMPARE(queued(page, "ug-1", "name"), QStringLiteral("Renamed group"));
    // The cell keeps the text as typed.
    QCOMPARE(page.found_table->item(page.found_row_of("ug-1"), 2)->text(), QStringLiteral("  renamed   group "));
    // The row is looked up by id again, so the test does not depend on the row number staying the
    // same after an edit.
    page.found_table->item(page.found_row_of("ug-1"), 3)->setText(QStringLiteral("new words"));
    QCOMPARE(queued(page, "ug-1", "description"), QStringLiteral("New words"));
    // A text that would open an element is refused and the stored text comes back.
    page.found_table->item(page.found_row_of("ug-5"), 2)->setText(QStringLiteral("Bad <name>"));
    QCOMPARE(queued(page, "ug-5", "name"), QStringLiteral("(none)"));
    QCOMPARE(page.found_table->item(page.found_row_of("ug-5"), 2)->text(), QStringLiteral("Beta group"));
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("free_text_warning")));
    // The view tab refuses it too (the table's changes are dropped on the way).
    page.view_button_slot(QStringLiteral("ug-5"));
    // Both the name and the description of ug-1 were waiting, and one question covers them.
    QCOMPARE(answers.questions.size(), 1);
    page.ic_description_slot(QStringLiteral("<b>bold</b>"));
    QCOMPARE(queued(page, "ug-5", "description"), QStringLiteral("(none)"));
}

void tst_page_user_groups::account_combo()
{
    scripted_answers answers;
    answers.answers = {false};
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    int row = page.found_row_of(QStringLiteral("ug-1"));
    // Column 4 holds the account. The combo is placed in the cell by this click and is not there
    // beforehand.
    page.user_cell_clicked(row, 4);
    auto* combo = qobject_cast<QComboBox*>(page.found_table->cellWidget(row, 4));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(page.cell_editor.editor_row, row);
    // Choosing an entry queues the change immediately, without waiting for the combo to close, and
    // the cell text follows.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Beta")));
    QCOMPARE(queued(page, "ug-1", "account_id"), QStringLiteral("<a>ac-2</a>"));
    QCOMPARE(page.found_table->item(page.found_row_of("ug-1"), 4)->text(), QStringLiteral("Beta"));
    // The combo goes 250 ms later.
    QTRY_VERIFY(!page.found_table->cellWidget(page.found_row_of("ug-1"), 4));
    // The row goes back to -1 when the combo is gone; this value means that no account cell is
    // being edited.
    QCOMPARE(page.cell_editor.editor_row, -1);

    // Several accounts open no combo; nor does a learning manager.
    page.user_cell_clicked(page.found_row_of(QStringLiteral("ug-2")), 4);
    QCOMPARE(page.cell_editor.editor_row, -1);
    log_on(page, 3, QStringLiteral("<global_edit>1</global_edit>"));
    row = page.found_row_of(QStringLiteral("ug-1"));
    // The global edit right does not help here: below type 4 a group cannot be moved to another
    // account from the table.
    page.user_cell_clicked(row, 4);
    QVERIFY(!page.found_table->cellWidget(row, 4));
}

// groups and values run in parallel: the first value belongs to the first group, in the table's
// order by name and not in the order ticked. An empty message_key means that no message is
// checked.
void tst_page_user_groups::global_edit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message_key");

    const QStringList no_values;
    // ug-2 already has status 0, so a change is queued for ug-1 alone.
    QTest::newRow("status, one already so") << 5 << "set_status" << "0" << QStringList{"ug-1", "ug-2"}
                                            << QStringList{"ug-1"} << "status" << QStringList{"0"} << "";
    // Setting an account replaces the whole list, so the two accounts of ug-2 become one. ug-4 has
    // just that account already and is passed over.
    QTest::newRow("account of a group of two") << 5 << "set_account" << "ac-12" << QStringList{"ug-2", "ug-4"}
                                               << QStringList{"ug-2"} << "account_id" << QStringList{"<a>ac-12</a>"}
                                               << "";
    // Both copies of c-1 go from ug-5, which leaves c-2. ug-1 loses its only link, and the change
    // queued for it is an empty value.
    QTest::newRow("remove a doubled link")
        << 5 << "remove_linked_content" << "c-1" << QStringList{"ug-1", "ug-5"} << QStringList{"ug-5", "ug-1"}
        << "linked_content" << QStringList{"<c>c-2</c>", ""} << "";
    // c-4 belongs to ac-2, so ug-1 of ac-1 is passed over. The new link goes to the end of the
    // list in ug-5, and the doubled c-1 there is left as it is.
    QTest::newRow("add a link to groups of its accounts")
        << 5 << "add_linked_content" << "c-4" << QStringList{"ug-1", "ug-2", "ug-5"} << QStringList{"ug-5", "ug-2"}
        << "linked_content" << QStringList{"<c>c-1</c><c>c-2</c><c>c-1</c><c>c-4</c>", "<c>c-4</c>"} << "";
    // Groups were ticked but none would change, which has a different message from having ticked
    // none.
    QTest::newRow("nothing needed") << 5 << "set_status" << "1" << QStringList{"ug-1", "ug-3"} << QStringList()
                                    << "status" << no_values << "global_edit_groups_none_affected_warning";
    QTest::newRow("nothing ticked") << 5 << "set_status" << "0" << QStringList() << QStringList() << "status"
                                    << no_values << "global_edit_number_of_selected_groups_affected_warning";
    // Neither of the others gets a tick: ug-2 is locked as it has two accounts, and ug-3 is not in
    // a manager's first find.
    QTest::newRow("manager: own account alone") << 3 << "set_status" << "0" << QStringList{"ug-1", "ug-2", "ug-3"}
                                                << QStringList{"ug-1"} << "status" << QStringList{"0"} << "";
}

void tst_page_user_groups::global_edit()
{
    QFETCH(int, type);
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, groups);
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    QFETCH(QString, message_key);

    group_answers answers;
    // Used in order: Yes lets the edit fill the queue, No to the second question holds back the
    // sending, so the queue can be inspected.
    answers.answers = {true, false};
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_user_groups::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    QStringList records = default_groups();
    // ug-5 holds c-1 twice.
    records[4] = group("ug-5", "Beta group", 1, "<a>ac-2</a>", "<linked_content><c>c-1</c><c>c-2</c><c>c-1</c></linked_content>");
    log_on(page, type, QStringLiteral("<global_edit>1</global_edit>"), records);
    set_find_level(page, 3);
    QVERIFY(!page.found_table->isColumnHidden(1));
    choose(page.global_edit_what_to_change, action);
    choose(page.global_edit_range, QStringLiteral("selected"));
    // Each action takes its value from a combo of its own.
    if (action == QLatin1String("set_status"))
        choose(page.global_edit_status, value);
    else if (action == QLatin1String("set_account"))
        choose(page.global_edit_account, value);
    else
        choose(page.global_edit_linked_content, value);
    for (const QString& bwid : ticked)
    {
        // The row may be -1 for a group that was not found, so it is tested before an item is
        // taken from it. Locked rows are left alone, as a user could not tick them.
        const int row = page.found_row_of(bwid);
        if (row >= 0 && page.found_table->item(row, 1)->flags() != Qt::NoItemFlags)
            tick(page, bwid);
    }
    page.global_edit_button_slot(true);

    // Queued in the table's order, by name.
    QStringList changed;
    // Written as id=value, for example ug-1=0, so that one comparison covers the groups, their
    // order and the values.
    for (const change_queue_entry& entry : page.change_queue)
        changed.append(entry.bwid + QLatin1Char('=') + entry.change_data.get_tag(key));
    QStringList expected;
    for (int i = 0; i < groups.size(); ++i)
        expected.append(groups.at(i) + QLatin1Char('=') + values.at(i));
    QCOMPARE(changed, expected);
    if (!message_key.isEmpty())
        QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(message_key));
    if (!groups.isEmpty())
    {
        QCOMPARE(answers.questions.size(), 2);
        // The second question opens with the number of groups changed, not the number ticked.
        QVERIFY(answers.questions.last().startsWith(QString::number(groups.size()) + QLatin1Char(' ')));
    }
    // The second answer was No: the changes wait in the queue.
    QCOMPARE(sent.count(), 0);
}

// Level 3 can be reached while each row is locked. A global edit over all found groups then has to
// end in a message, with no question asked, nothing queued and nothing sent.
void tst_page_user_groups::global_edit_barred_rights()
{
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_user_groups::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 4, QStringLiteral("<global_edit>1</global_edit><cannot_edit_user_groups>1</cannot_edit_user_groups>"));
    set_find_level(page, 3);
    QCOMPARE(page.find_advanced_detail, 3);
    choose(page.global_edit_what_to_change, QStringLiteral("set_status"));
    choose(page.global_edit_range, QStringLiteral("all"));
    choose(page.global_edit_status, QStringLiteral("-1"));
    page.global_edit_button_slot(true);
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(answers.questions.isEmpty());
    QCOMPARE(sent.count(), 0);
    QCOMPARE(messages.last().first().toString(),
             page.page_spec.get_tag(QStringLiteral("global_edit_number_of_found_groups_affected_warning")));
}

void tst_page_user_groups::an_emptied_name_is_refused_in_a_whole_sentence_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // key, then what follows it
    QTest::newRow("one letter") << "B" << "name_length_warning B";
    QTest::newRow("emptied") << "" << "name_empty_warning";
}

// The view tab's name, retyped and saved with the tab's own button: a refused
// name is told in a sentence that ends, not a colon over nothing.
void tst_page_user_groups::an_emptied_name_is_refused_in_a_whole_sentence()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    page.resize(1130, 870);
    // The widgets need a visible window here, since the test uses real mouse and key events and
    // checks that the field is visible.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.view_button_slot(QStringLiteral("ug-1"));
    QLineEdit* name = page.individual_name.line_edit;
    QVERIFY(name && name->isVisible());
    QTest::mouseClick(name, Qt::LeftButton);
    // Select all and delete first, so that the typed text is the whole name. In the emptied row
    // keyClicks() then types nothing.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, typed);
    QTest::mouseClick(page.individual_save_button, Qt::LeftButton);
    const QString key = message.section(QLatin1Char(' '), 0, 0);
    // Without a space in the message this part is empty, and the bare sentence is expected. For
    // "name_length_warning B" the sentence is expected with a space and B after it.
    const QString after = message.section(QLatin1Char(' '), 1);
    QString expected = page.page_spec.get_tag(key);
    QVERIFY(!expected.isEmpty());
    if (!after.isEmpty())
        expected += QLatin1Char(' ') + after;
    QStringList shown;
    for (const QList<QVariant>& line : messages)
        shown << line.first().toString();
    // Searched among all messages, because the refusal need not be the last one shown.
    QVERIFY2(shown.contains(expected), qPrintable(shown.join(QLatin1Char('\n'))));
    QVERIFY(!expected.trimmed().endsWith(QLatin1Char(':')));
}

void tst_page_user_groups::check_for_save_withdrawals()
{
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_user_groups::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    // An empty queue returns false without a question, even when asking is requested. The argument
    // true asks before sending and false sends straight away, as the count of one question at the
    // end shows.
    QVERIFY(!page.check_for_save(true));
    QVERIFY(answers.questions.isEmpty());

    // A name typed and typed back leaves nothing.
    page.view_button_slot(QStringLiteral("ug-1"));
    page.ic_name_slot(QStringLiteral("Changed"));
    // The tidied text is "Group one", equal to the stored name, so the earlier change is taken out
    // again.
    page.ic_name_slot(QStringLiteral("group one"));
    QVERIFY(page.change_queue.isEmpty());

    // Two short names go; the other change is sent intact.
    page.add_change_to_queue(QStringLiteral("ug-1"), QStringLiteral("name"), QStringLiteral("A"));
    // Put into the queue directly, past the checks on typed text, so the names have to be caught
    // by the save. ug-2 also gets a status change, which must outlive the loss of its name.
    page.add_change_to_queue(QStringLiteral("ug-2"), QStringLiteral("name"), QStringLiteral("B"));
    page.add_change_to_queue(QStringLiteral("ug-5"), QStringLiteral("description"), QStringLiteral("Kept"));
    page.add_change_to_queue(QStringLiteral("ug-2"), QStringLiteral("status"), QStringLiteral("1"));
    QVERIFY(page.check_for_save(false));
    QCOMPARE(sent.count(), 1);
    // ug-1 had only its short name and disappears completely. The remaining groups are numbered
    // from 0 without a gap, in the order in which they entered the queue.
    QCOMPARE(sent.first().at(0).toString(),
             QStringLiteral("<cmd>editor_user_groups_change</cmd>"
                            "<group0><bwid>ug-2</bwid><change_list><tag>status</tag></change_list>"
                            "<change_data><status>1</status>\n</change_data></group0>"
                            "<group1><bwid>ug-5</bwid><change_list><tag>description</tag></change_list>"
                            "<change_data><description>Kept</description>\n</change_data></group1>"));
    QCOMPARE(sent.first().at(1).toInt(), 20000);
    QVERIFY(page.change_queue.isEmpty());
    // Saving stays closed until the server's echo of the change arrives.
    QVERIFY(!page.save_button->isEnabled());
    bool warned = false;
    for (const QList<QVariant>& message : messages)
        warned = warned || message.first().toString() == page.page_spec.get_tag(QStringLiteral("name_length_warning")) + QStringLiteral(" B");
    QVERIFY(warned);

    // The echo opens saving again; No drops the queue.
    page.update_data({QStringLiteral("usergroups")}, {pushed("ug-2", {"status"}, "<status>1</status>")});
    QVERIFY(page.save_button->isEnabled());
    answers.answers = {false};
    page.add_change_to_queue(QStringLiteral("ug-1"), QStringLiteral("status"), QStringLiteral("0"));
    QVERIFY(!page.check_for_save(true));
    QCOMPARE(answers.questions.size(), 1);
    QVERIFY(page.change_queue.isEmpty());
    QCOMPARE(sent.count(), 1);
}

void tst_page_user_groups::open_edit_survives_find()
{
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_user_groups::call_to_connection_signal);
    log_on(page, 5);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidgetItem* item = page.found_table->item(page.found_row_of(QStringLiteral("ug-3")), 2);
    page.found_table->setCurrentItem(item);
    // Opens a real editor in the cell, whose text is not yet in the item, so no change has been
    // queued at this point. That is the state the find has to cope with.
    page.found_table->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(page.found_table->indexWidget(page.found_table->model()->index(item->row(), 2)));
    QVERIFY(editor);
    // The cell's old text is selected when the editor opens, so typing replaces "Any group"
    // completely.
    QTest::keyClicks(editor, QStringLiteral("typed"));
    // A find is a save point: the open cell's text is offered, not lost.
    page.find_button_slot(true);
    // No answer is scripted, and the question then lets the change go out.
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(sent.count(), 1);
    QVERIFY(sent.first().at(0).toString().contains(QStringLiteral("<name>Typed</name>")));
}

// Sends server pushes to a page that has ug-1 open. The table row, the view tab and the stored
// list have to follow without the page taking its own refilling for edits by the user.
void tst_page_user_groups::update_groups()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ug-1"));
    // Table names and records are matched by position. The tag without a value in the first record
    // must do no harm, and the fourth record is ignored because its table is not one the page
    // follows.
    page.update_data({QStringLiteral("usergroups"), QStringLiteral("usergroups"), QStringLiteral("usergroups"),
                      QStringLiteral("other")},
                     {pushed("ug-1", {"name", "status", "account_id", "no such"},
                             "<name>Fresh</name><status>0</status><account_id><a>ac-1</a><a>ac-2</a></account_id>"),
                      pushed("ug-new", {"create"}, group("ug-new", "Created", 1, "<a>ac-2</a>")),
                      pushed("ug-5", {"create"}, group("ug-5", "Replaced", 1, "<a>ac-2</a>")),
                      pushed("ug-1", {"name"}, "<name>Ignored</name>")});
    QVERIFY(!page.filling);
    const int row = page.found_row_of(QStringLiteral("ug-1"));
    QCOMPARE(page.found_table->item(row, 2)->text(), QStringLiteral("Fresh"));
    // ug-1 now has two accounts, so its account cell shows the general label and is locked.
    QCOMPARE(page.found_table->item(row, 4)->text(), page.page_spec.get_tag(QStringLiteral("multiple_accounts_label")));
    QCOMPARE(page.found_table->item(row, 4)->flags(), Qt::NoItemFlags);
    QCOMPARE(page.title_label->text(), QStringLiteral("Fresh"));
    QCOMPARE(page.individual_name.line_edit->text(), QStringLiteral("Fresh"));
    QCOMPARE(page.individual_status.combo_box->currentData().toString(), QStringLiteral("0"));
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("status")), QStringLiteral("0"));
    // Refilling widgets raises the same signals as typing, and none of that may end up in the
    // queue.
    QVERIFY(page.change_queue.isEmpty());
    // The created group is listed, not shown until the next find; a create of a listed group replaces it.
    QCOMPARE(page.group_list.size(), 6);
    QCOMPARE(page.found_row_of(QStringLiteral("ug-new")), -1);
    // Replaced in its place, which is why the list grew from five to six and not to seven.
    QCOMPARE(page.group_list.at(page.group_index(QStringLiteral("ug-5"))).name, QStringLiteral("Replaced"));
    page.find_button_slot(true);
    QVERIFY(page.found_row_of(QStringLiteral("ug-new")) >= 0);

    // Inside a save's question a push keeps the filling flag as it found it.
    page.filling = true;
    // Had the update simply cleared the flag at its end, the save still running around it would
    // lose its protection.
    page.update_data({QStringLiteral("usergroups")}, {pushed("ug-1", {"description"}, "<description>D</description>")});
    QVERIFY(page.filling);
}

void tst_page_user_groups::update_accounts_and_content()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ug-1"));
    // One rename in each table. The new names have to reach the combos, the accounts box and the
    // found table without another find.
    page.update_data({QStringLiteral("accounts"), QStringLiteral("content_records")},
                     {pushed("ac-1", {"name"}, "<name>Alpha Renamed</name>"),
                      pushed("c-1", {"name"}, "<name>Exam renamed</name>")});
    QVERIFY(combo_entries(page.find_ug_accounts).contains(QStringLiteral("Alpha Renamed")));
    QVERIFY(combo_entries(page.global_edit_account).contains(QStringLiteral("Alpha Renamed")));
    QVERIFY(combo_entries(page.create_account_menu).contains(QStringLiteral("Alpha Renamed")));
    QCOMPARE(page.individual_accounts_box.list_table->item(1, 1)->text(), QStringLiteral("Alpha Renamed"));
    QCOMPARE(page.found_table->item(page.found_row_of(QStringLiteral("ug-1")), 4)->text(), QStringLiteral("Alpha Renamed"));
    // A group of several accounts keeps its text.
    QCOMPARE(page.found_table->item(page.found_row_of(QStringLiteral("ug-2")), 4)->text(),
             page.page_spec.get_tag(QStringLiteral("multiple_accounts_label")));
    QVERIFY(combo_entries(page.find_ug_linked_content).contains(QStringLiteral("Exam renamed")));
    QVERIFY(combo_entries(page.global_edit_linked_content).contains(QStringLiteral("Exam renamed")));
}

// An empty sent text means that no command may go out. The create button is all or nothing: one
// bad row holds back the good ones as well.
void tst_page_user_groups::create_checks_data()
{
    QTest::addColumn<QStringList>("cells");     // name, description pairs
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("message_key");
    QTest::addColumn<int>("questions");

    // The command's exact text for one group, including the line breaks and tabs. Account ac-2 is
    // the one the test chooses, and a new group starts with status 1.
    const auto block = [](const QString& name, const QString& description) {
        return QStringLiteral("<user_group>\n\t<name>%1</name>\n\t<description>%2</description>\n\t<account_id><a>ac-2</a>"
                              "</account_id>\n\t<status>1</status>\n</user_group>")
            .arg(name, description);
    };
    // The blank second row is passed over without a complaint.
    QTest::newRow("first letters upper-cased")
        << QStringList{"new  group", "its words", "", ""} << true
        << QStringLiteral("<cmd>editor_new_user_groups</cmd>") + block("New group", "Its words") << "" << 0;
    // The first row is fine, but it is not sent either.
    QTest::newRow("description without a name stops all")
        << QStringList{"Fine", "", "", "orphan"} << true << "" << "create_problems_warning" << 0;
    QTest::newRow("one character stops all") << QStringList{"x", ""} << true << "" << "create_problems_warning" << 0;
    QTest::newRow("element text stops all") << QStringList{"Fine", "a <b> c"} << true << ""
                                            << "create_problems_warning" << 0;
    // Differs from the stored "Group one" only in case, and that counts as the same name.
    QTest::newRow("duplicate asked, No") << QStringList{"GROUP ONE", ""} << false << "" << "" << 1;
    // Both rows are sent as "Twin", and the expected number of questions is 0.
    QTest::newRow("duplicates asked, Yes, both sent")
        << QStringList{"Twin", "", "twin", ""} << true
        << QStringLiteral("<cmd>editor_new_user_groups</cmd>") + block("Twin", "") + block("Twin", "") << "" << 0;
    QTest::newRow("empty table") << QStringList{"", ""} << true << "" << "create_no_user_groups_warning" << 0;
}

void tst_page_user_groups::create_checks()
{
    QFETCH(QStringList, cells);
    QFETCH(bool, answer);
    QFETCH(QString, sent);
    QFETCH(QString, message_key);
    QFETCH(int, questions);

    group_answers answers;
    answers.answers = {answer};
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy commands(&page, &bw_page_user_groups::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    // No account chosen yet for an owner.
    page.create_user_groups_slot();
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("create_select_account_warning")));
    choose(page.create_account_menu, QStringLiteral("ac-2"));
    page.create_table->setRowCount(cells.size() / 2);
    // Columns 2 and 3 are name and description. The fourth cell, i = 3, goes to row 3 / 2 = 1 and
    // column 2 + 1 = 3.
    for (int i = 0; i < cells.size(); ++i)
        page.create_table->setItem(i / 2, 2 + i % 2, new QTableWidgetItem(cells.at(i)));
    page.create_user_groups_slot();
    QCOMPARE(answers.questions.size(), questions);
    if (sent.isEmpty())
        QCOMPARE(commands.count(), 0);
    else
    {
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toString(), sent);
        QCOMPARE(commands.first().at(1).toInt(), 20000);
        // The button and the table stay closed until the server has answered, which
        // create_growth_and_feedback() takes further.
        QVERIFY(!page.create_button->isEnabled());
        QVERIFY(!page.create_table->isEnabled());
        // The tidied name is written back into the cell, so the user sees what was sent.
        QCOMPARE(page.create_table->item(0, 2)->text(), bw_tag_record(sent).get_tag(QStringLiteral("name")));
    }
    if (!message_key.isEmpty())
        QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(message_key));
    // Yellow marks a name that is already in use; a name that is refused gets a red mark instead.
    if (questions > 0)
        QCOMPARE(page.create_table->item(0, 2)->background().color(), QColor(Qt::yellow));
}

void tst_page_user_groups::create_growth_and_feedback()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 2);
    // Below type 4 the own account is chosen already.
    QCOMPARE(page.create_account_menu.combo_box->currentData().toString(), QStringLiteral("ac-1"));
    page.create_table->setRowCount(1);
    // A click in the last row adds a blank one below it. The second click is on row 0 again, which
    // is no longer the last, so nothing is added.
    page.create_cell_clicked(0, 2);
    QCOMPARE(page.create_table->rowCount(), 2);
    page.create_cell_clicked(0, 2);
    QCOMPARE(page.create_table->rowCount(), 2);
    page.create_table->setRowCount(1000);
    // Row 999 is the last of 1000, and the table does not grow beyond that.
    page.create_cell_clicked(999, 2);
    QCOMPARE(page.create_table->rowCount(), 1000);

    // A mended short name loses its mark.
    page.create_table->setRowCount(1);
    page.create_table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("x")));
    page.create_user_groups_slot();
    QCOMPARE(page.create_table->item(0, 2)->background().color(), QColor(QStringLiteral("#ff8888")));
    // Two characters are the shortest name accepted, so the same slot now clears the mark and
    // sends the group.
    page.create_table->item(0, 2)->setText(QStringLiteral("xy"));
    page.create_user_groups_slot();
    QCOMPARE(page.create_table->item(0, 2)->background().color(), QColor(Qt::transparent));
    QVERIFY(!page.create_button->isEnabled());

    // The feedback empties the table down to one blank row and opens the buttons again.
    page.data_available_slot(QStringLiteral("new_user_groups_feedback"), QStringLiteral("<group_counter>1</group_counter>"));
    QCOMPARE(page.create_table->rowCount(), 1);
    QVERIFY(!page.create_table->item(0, 2));
    QVERIFY(page.create_button->isEnabled());
    QVERIFY(page.import_button->isEnabled());
    // One group made is told in the singular.
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("create_one_user_group_created_message")));
    QVERIFY(!messages.last().first().toString().isEmpty());
}

void tst_page_user_groups::export_list()
{
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    set_find_level(page, 3);
    choose(page.global_edit_what_to_change, QStringLiteral("export_list_as_text"));
    choose(page.global_edit_range, QStringLiteral("selected"));
    // Nothing ticked: no dialog.
    page.global_edit_button_slot(true);
    QCOMPARE(answers.file_dialogs, 0);

    tick(page, QStringLiteral("ug-1"));
    // The file name the save dialog will return.
    answers.file_name = folder.path() + QStringLiteral("/export.txt");
    page.global_edit_button_slot(true);
    QCOMPARE(answers.file_dialogs, 1);
    QFile file(answers.file_name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A heading line, a blank line, then one line for each ticked group with tabs between the
    // fields. The account is given by its name, Alpha, and not by its id.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("Name\tDescription\tAccount\n\nGroup one\tAbout Group one\tAlpha\n"));
    // Exporting changes nothing, so there is no question and no queue entry.
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(page.change_queue.isEmpty());

    // A file that cannot be written says so.
    answers.file_name = folder.path() + QStringLiteral("/no/such/folder/export.txt");
    // ug-1 is still ticked, so the slot gets past the check for ticked groups and fails at the
    // file itself.
    page.global_edit_button_slot(true);
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("problem_opening_file")));
}

void tst_page_user_groups::import_file()
{
    group_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    // Two rows typed, the second blank, and a stale row after them.
    page.create_table->setRowCount(3);
    page.create_table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Typed")));
    // Spaces alone do not make a row count as filled, so the import may use it.
    page.create_table->setItem(2, 3, new QTableWidgetItem(QStringLiteral("  ")));

    QFile file(folder.path() + QStringLiteral("/groups.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A quoted comma stays inside the name, and a third field is dropped. The lines "ab" and "x"
    // do not arrive in the table. A tab separates like a comma, and the carriage return before the
    // line end is removed. A quote mark that is never closed is dropped, and the comma after it
    // still separates.
    file.write("\"Smith, Jones\",second word,ignored\n"
               "ab\n"
               "x\n"
               "Alone\n"
               "Tab\tseparated\r\n"
               "Open \"quote, kept\n");
    // Closed before the import, so that the text is on disk when the page reads it.
    file.close();
    answers.open_name = file.fileName();
    page.create_import_slot();
    // Kept with its closing slash and offered as the starting folder of the next import.
    QCOMPARE(page.last_import_directory, folder.path() + QLatin1Char('/'));
    QStringList rows;
    for (int row = 0; row < page.create_table->rowCount(); ++row)
    {
        const QTableWidgetItem* name = page.create_table->item(row, 2);
        const QTableWidgetItem* description = page.create_table->item(row, 3);
        rows.append((name ? name->text() : QString()) + QLatin1Char('|') + (description ? description->text() : QString()));
    }
    // The imported rows follow the last filled one: the typed row stays, the blank rows are used
    // up, and 1 + 4 rows remain. The space before "kept" is preserved.
    QCOMPARE(rows, (QStringList{"Typed|", "Smith, Jones|second word", "Alone|", "Tab|separated", "Open quote| kept"}));

    // A file that cannot be read says so and leaves the table.
    answers.open_name = folder.path() + QStringLiteral("/missing.csv");
    page.create_import_slot();
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("problem_opening_file")));
    QCOMPARE(page.create_table->rowCount(), 5);
    QCOMPARE(answers.open_folder, folder.path() + QLatin1Char('/'));
}

void tst_page_user_groups::clear_page_then_find()
{
    bw_page_user_groups page(nullptr, page_text(), QString());
    log_on(page, 5);
    // Set above the lowest level, so that the 1 at the end shows that clearing the page reset it.
    page.find_advanced_detail = 2;
    page.display_settings();
    // Clearing returns the page to a state without a user: read-only, find level 1, the view tab
    // closed and the create tab still open.
    page.clear_page();
    QVERIFY(page.group_list.isEmpty());
    QVERIFY(page.account_list.isEmpty());
    QVERIFY(page.account_names.isEmpty());
    // The page must drop its borrowed pointer, because the fixture is free to destroy the table
    // afterwards.
    QVERIFY(!page.groups_table);
    QCOMPARE(page.found_table->rowCount(), 0);
    QCOMPARE(page.create_table->rowCount(), 1);
    QCOMPARE(page.individual_accounts_box.list_table->rowCount(), 0);
    QVERIFY(page.read_only);
    QCOMPARE(page.max_find_detail, 1);
    QVERIFY(page.tab_widget->isTabEnabled(2));
    QVERIFY(!page.tab_widget->isTabEnabled(1));
    // A find with any text reads no forgotten table and finds nothing.
    page.find_ug_any_text.line_edit->setText(QStringLiteral("group"));
    page.find_button_slot(true);
    QCOMPARE(page.found_table->rowCount(), 0);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 0"));
    QVERIFY(page.display_settings().contains(QStringLiteral("<find_advanced_detail>1</find_advanced_detail>")));
}

void tst_page_user_groups::change_history()
{
    scripted_answers answers;
    bw_page_user_groups page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_user_groups::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_user_groups::msg_display);
    log_on(page, 5);
    // With no group open there is nothing to ask the server for, and a message says so.
    page.show_change_history_slot();
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("no_selected_user_group_warning")));
    page.view_button_slot(QStringLiteral("ug-1"));
    page.show_change_history_slot();
    QCOMPARE(sent.last().at(0).toString(),
             QStringLiteral("<cmd>send_change_history</cmd><type>usergroups</type><bwid>ug-1</bwid>"));
    QCOMPARE(sent.last().at(1).toInt(), 20000);
    // One row is in the table while the answer is awaited.
    QCOMPARE(page.individual_change_history.code_table->rowCount(), 1);
    // An answer about another group than the one open has to be ignored. It carries two changes,
    // so a table that took it would have two rows.
    page.data_available_slot(QStringLiteral("change_history_data"),
                             QStringLiteral("<bwid>ug-2</bwid><change><in_username>x</in_username></change>"
                                            "<change><in_username>y</in_username></change>"));
    QCOMPARE(page.individual_change_history.code_table->rowCount(), 1);
    page.data_available_slot(QStringLiteral("change_history_data"),
                             QStringLiteral("<bwid>ug-1</bwid><change><in_username>x</in_username></change>"
                                            "<change><in_username>y</in_username></change>"));
    // Now the id fits the open group, and each change gives one row.
    QCOMPARE(page.individual_change_history.code_table->rowCount(), 2);
    // A tab change hides it again.
    page.tab_widget->setCurrentIndex(0);
    QCOMPARE(page.individual_change_history.code_table->rowCount(), 0);
}

// Supplies main() with the application object that widgets need. The generated moc file has to be
// included below it, because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(tst_page_user_groups)
#include "tst_page_user_groups.moc"
