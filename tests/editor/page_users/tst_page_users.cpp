/*
 * Takes a users page through log-on, finds, edits, saves and pushed changes, and compares its
 * members, table cells and signals with what is expected. Apart from the construction test, each
 * test calls log_on on its page first: that refills the four local tables, sets the page up from
 * them and leaves a first find in found_table. No server takes part. Commands going out are caught
 * with a QSignalSpy on call_to_connection_signal, and the server's side is played by texts from
 * pushed() handed to update_data. The tables belong to the test object and are replaced by the
 * next log_on, whichever page it is for.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../admin_page/scripted_answers.h"
#include "bw_found_item.h"
#include "bw_page_users.h"
#include "bw_table.h"
#include "bw_tag_record.h"

// The users page built from the installed specification, logged on over
// local tables of made-up users, accounts, groups and content.
class tst_page_users : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // This object owns the four tables and the page only gets raw pointers to them. A pointer
    // handed out by one log_on is dead after the next, so two pages in one test cannot both go on
    // using their tables.
    std::unique_ptr<bw_table> users;
    std::unique_ptr<bw_table> accounts;
    std::unique_ptr<bw_table> groups;
    std::unique_ptr<bw_table> content;

    // Cuts the user_spec part out of the specification in the program folder and adds the
    // application title behind it, so the tests run on the real labels. Expected messages such as
    // the one for a short username therefore depend on that file's wording.
    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("user_spec"))
               + QStringLiteral("<application_title>Editor</application_title>");
    }

    // The five titles stand for user types 1 to 5 in this order, Candidate being 1 and Owner 5.
    // The type combos, the type column and the expected texts in the data tables use them, so a
    // title changed here must change there too.
    static QString settings(const QString& extra = QString())
    {
        return QStringLiteral("<user_title>Candidate</user_title><tutor_title>Tutor</tutor_title>"
                              "<learning_manager_title>Manager</learning_manager_title>"
                              "<database_manager_title>Administrator</database_manager_title>"
                              "<super_user_title>Owner</super_user_title>")
               + extra;
    }

    // Builds an active user of account ac-1 with the password secretword, which the any-text test
    // searches for. The three names go into one arg call, so a percent sign with a digit in one of
    // them is not taken for the next place to fill. Further fields in extra follow the fixed ones.
    static QString user(const QString& bwid, int type, const QString& first, const QString& last,
                        const QString& username, const QString& extra = QString())
    {
        return QStringLiteral("<bwid>%1</bwid><user_type>%2</user_type><status>1</status><first_name>%3</first_name>"
                              "<last_name>%4</last_name><username>%5</username><password>secretword</password>"
                              "<account_id>ac-1</account_id>")
                   .arg(bwid)
                   .arg(type)
                   .arg(first, last, username)
               + extra;
    }

    // Tests rely on both the contents and the positions here. u-1 is the user log_on logs on as;
    // u-2 has a group and a student number; u-3 has linked content; u-2 and u-4 share a last name;
    // u-7 is inactive, in ac-2 and has no password. Types 1 to 5 each occur. u-2 must stay at
    // index 1 and u-5 at index 4, because tests read user_list at those places.
    static QStringList default_users()
    {
        return {user("u-1", 4, "Ada", "Logon", "admin"),
                user("u-2", 1, "Bryn", "Carver", "bcarver", "<user_groups><g>ug-1</g></user_groups><studentno>S100</studentno>"),
                user("u-3", 1, "Cato", "Dunmore", "cdunmore", "<linked_content><c>c-1</c></linked_content>"),
                user("u-4", 2, "Delia", "Carver", "dcarver"),
                user("u-5", 3, "Emrys", "Fallow", "efallow"),
                user("u-6", 5, "Fen", "Gale", "fgale"),
                QStringLiteral("<bwid>u-7</bwid><user_type>1</user_type><status>0</status><first_name>Gil</first_name>"
                               "<last_name>Hart</last_name><username>ghart</username><account_id>ac-2</account_id>")};
    }

    // Runs on across the test functions, which share this one object, so no folder name comes
    // twice: the first log_on makes users1, accounts2, groups3 and content4, the second starts at
    // users5.
    int tables_made = 0;

    // Each table in a folder of its own: a table reopened in an old folder keeps its rows.
    bw_table* make(std::unique_ptr<bw_table>& table, const QString& name, const QStringList& records)
    {
        const QString path = folder.path() + QLatin1Char('/') + name + QString::number(++tables_made);
        QDir().mkpath(path);
        // The new table is constructed before the assignment destroys the old one, so for a moment
        // both exist. Their differing paths keep them apart during that time.
        table = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100,
                                           name.left(2), encryption_plain, false);
        table->begin_batch();
        for (const QString& record : records)
            table->write_record(record);
        table->end_batch();
        return table.get();
    }

    // Fills fresh tables first, because set_up_for_user reads them at once. The user is u-1 of
    // ac-1 whatever type is passed: the type goes in separately and need not match the 4 in u-1's
    // record. The rights are wrapped into the user's edit_rs element, while extra joins the
    // database settings. Calling it twice on one page is allowed and several tests do so.
    void log_on(bw_page_users& page, int type, const QString& rights = QString(), const QString& extra = QString(),
                const QStringList& records = default_users())
    {
        make(users, QStringLiteral("users"), records);
        // ac-3 is marked special, and its name would put it last in the alphabet. That makes it
        // visible whether special accounts are really moved to the front.
        make(accounts, QStringLiteral("accounts"),
             {QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name>"), QStringLiteral("<bwid>ac-2</bwid><name>Beta</name>"),
              QStringLiteral("<bwid>ac-3</bwid><name>Zed</name><special>1</special>")});
        // The account of ug-2 is ac-12, which contains ac-1 as text. A filter that looked for the
        // bare id instead of the whole element would show this group to a manager of ac-1.
        make(groups, QStringLiteral("groups"),
             {QStringLiteral("<bwid>ug-1</bwid><name>Group one</name><account_id><a>ac-1</a></account_id>"),
              QStringLiteral("<bwid>ug-2</bwid><name>Other</name><account_id><a>ac-12</a></account_id>")});
        make(content, QStringLiteral("content"),
             {QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
                             "<candidate_access><available>see_individual_membership</available></candidate_access>")});
        page.set_up_for_user(settings(extra), type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             users.get(), accounts.get(), groups.get(), content.get());
    }

    // Sorts the ids so that a comparison ignores the table's current row order. The order is that
    // of text, so an expected list must be written the same way, with u-10 ahead of u-2.
    static QStringList found_ids(const bw_page_users& page)
    {
        QStringList ids;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            ids.append(page.found_table->item(row, 0)->text());
        ids.sort();
        return ids;
    }

    // Looks the row up by the id in column 0 each time, since the table sorts itself and a row
    // number may be stale after an edit or a find. Gives -1 for a user who is not among the rows
    // shown.
    static int row_of(const bw_page_users& page, const QString& bwid)
    {
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            if (page.found_table->item(row, 0)->text() == bwid)
                return row;
        }
        return -1;
    }

    // The user must be in the table. For an absent one row_of gives -1, for which the table has no
    // item to read.
    static QString cell(const bw_page_users& page, const QString& bwid, int column)
    {
        return page.found_table->item(row_of(page, bwid), column)->text();
    }

    // Searches for the whole tag element, so that asking for name does not hit an entry for
    // username. The text (none) keeps "nothing was queued" apart from a change that queues an
    // empty value.
    static QString queued(const bw_page_users& page, const QString& bwid, const QString& key)
    {
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid == bwid && entry.change_list.contains(QStringLiteral("<tag>") + key + QStringLiteral("</tag>")))
                return entry.change_data.get_tag(key);
        }
        return QStringLiteral("(none)");
    }

    // Writes a change in the form update_data takes: the record's id, the names of the changed
    // fields, then their new values. For a new record the single name is create and the data is
    // the whole record. Nothing is escaped, so a case can pass a malformed tag name through
    // exactly as written.
    static QString pushed(const QString& bwid, const QStringList& tags, const QString& data)
    {
        QString list;
        for (const QString& tag : tags)
            list += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><tags_changed>") + list
               + QStringLiteral("</tags_changed><data_changed>") + data + QStringLiteral("</data_changed>");
    }

    // Gives -1 for a control without a combo box, which differs from the 0 of an empty one. The
    // test of clear_page depends on this: its combos must still exist and hold nothing.
    static int combo_count(const bw_form_control& control)
    {
        return control.combo_box ? control.combo_box->count() : -1;
    }

private slots:
    // QtTest finds the tests through these slots and runs them in the order declared. A slot
    // ending in _data supplies the rows, and the slot with the rest of its name then runs once for
    // each row. A test defined below but left out here would not compile.
    void construction();
    void set_up_data();
    void set_up();
    void set_up_lists();
    void read_user_data();
    void read_user();
    void set_up_again_data();
    void set_up_again();
    void titles_follow_each_server();
    void find_data();
    void find();
    void any_text_leaves_out_the_password();
    void find_limit();
    void find_follows_header_sort_data();
    void find_follows_header_sort();
    void clear_page_empties_lists();
    void cell_edits_data();
    void cell_edits();
    void type_combo_data();
    void type_combo();
    void locked_row_opens_no_combo();
    void check_for_save_data();
    void check_for_save();
    void check_for_save_read_only_and_no();
    void open_edit_survives_find();
    void tab_change_offers_changes();
    void update_users_data();
    void update_users();
    void update_create_and_limits();
    void update_other_tables();
    void update_inside_a_question_keeps_filling();
    void tick_header();
};

// The page before anyone has logged on: three tabs, the middle one for a single user closed, the
// find details cut back and the page read-only.
void tst_page_users::construction()
{
    // The stored layout asks for detail level 3. The page has to lower that to what is permitted
    // at the moment instead of taking it as it stands, which the check of find_advanced_detail
    // below shows.
    bw_page_users page(nullptr, page_text(), QStringLiteral("<users_dl><find_advanced_detail>3</find_advanced_detail></users_dl>"));
    QCOMPARE(page.tab_widget->count(), 3);
    QVERIFY(!page.tab_widget->isTabEnabled(1));
    // Other tests address these controls by number, 6 being the user type and 8 the account.
    // Inserting a control ahead of them shifts those numbers.
    QCOMPARE(page.individual_controls.size(), 28);
    QCOMPARE(page.found_table->columnCount(), 9);
    // Before log-on the maximum is 1.
    QCOMPARE(page.find_advanced_detail, 1);
    // The level already stands at its maximum of 1, so there is nothing more to unfold.
    QVERIFY(!page.find_plus_button->isEnabled());
    QVERIFY(page.found_table->isColumnHidden(7));
    // Column 1 holds the ticks. It stays hidden until the detail level reaches 4, as the tests of
    // clear_page and of the tick header show.
    QVERIFY(page.found_table->isColumnHidden(1));
    QVERIFY2(page.find_first_name.line_edit->styleSheet().contains(QLatin1String("url(resources/search.png)")),
             qPrintable(page.find_first_name.line_edit->styleSheet()));
    // A page nobody is logged on to must count as read-only, because changes added to it would
    // have no user to be sent for.
    QVERIFY(page.read_only);
}

// type_choices counts the types the user may give to others: 0 for a candidate, 1 for a tutor, and
// from a manager upwards as many as the user's own number. max_find is the highest detail level: 1
// below manager, 3 for managers and administrators, 4 with the global edit right or for an owner.
void tst_page_users::set_up_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("type_choices");
    QTest::addColumn<int>("max_find");
    QTest::addColumn<bool>("can_cancel");
    QTest::addColumn<bool>("create_enabled");
    QTest::addColumn<bool>("history_visible");
    QTest::addColumn<bool>("previews");

    QTest::newRow("tutor") << 2 << "" << "" << 1 << 1 << false << true << false << false;
    QTest::newRow("manager") << 3 << "" << "" << 3 << 3 << false << true << false << false;
    // Only the can_cancel column differs from the plain manager. The setting gives the lowest type
    // that may cancel, so 3 lets managers in, while without it only administrators and owners may
    // in this table.
    QTest::newRow("manager may cancel") << 3 << "" << "<can_cancel>3</can_cancel>" << 3 << 3 << true << true << false
                                        << false;
    QTest::newRow("manager with global edit") << 3 << "<global_edit>1</global_edit>" << "" << 3 << 4 << false << true
                                              << false << false;
    QTest::newRow("administrator") << 4 << "<view_change_history>1</view_change_history><can_view_previews>1</can_view_previews>"
                                   << "" << 4 << 3 << true << true << true << true;
    // The bar on creating closes the create button and touches nothing else. History and previews
    // are false here because the row grants neither right, unlike the administrator row before it.
    QTest::newRow("administrator barred from creating") << 4 << "<cannot_create_users>1</cannot_create_users>" << ""
                                                        << 4 << 3 << true << false << false << false;
    // The same bar has no effect on an owner, who also has history and previews without being
    // granted them.
    QTest::newRow("owner creates anyway") << 5 << "<cannot_create_users>1</cannot_create_users>" << "" << 5 << 4
                                          << true << true << true << true;
    // Read-only outranks the owner's standing: creating and saving are closed, while viewing the
    // history and the previews stays open.
    QTest::newRow("read-only") << 5 << "<read_only>1</read_only>" << "" << 5 << 4 << true << false << true << true;
    QTest::newRow("candidate") << 1 << "" << "" << 0 << 1 << false << true << false << false;
}

void tst_page_users::set_up()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QString, extra);
    QFETCH(int, type_choices);
    QFETCH(int, max_find);
    QFETCH(bool, can_cancel);
    QFETCH(bool, create_enabled);
    QFETCH(bool, history_visible);
    QFETCH(bool, previews);

    bw_page_users page(nullptr, page_text(), QString());
    // A tutor after an administrator on the same page keeps none of the administrator's rights.
    if (type > 1)
        log_on(page, 5);
    // This is the second log-on for types above candidate, and the one whose results are checked.
    // Anything that set-up only switches on and does not switch off again would show as a wrong
    // value here.
    log_on(page, type, rights, extra);
    // The find filter has one entry more than the types, the one for any type: a tutor gets 1 + 1
    // = 2 and a candidate 0 + 1 = 1. The two combos that set a type have no such entry.
    QCOMPARE(combo_count(page.find_user_type), type_choices + 1);
    QCOMPARE(combo_count(page.individual_controls.at(6)), type_choices);
    QCOMPARE(combo_count(page.global_edit_user_type), type_choices);
    QCOMPARE(page.max_find_detail, max_find);
    QCOMPARE(page.logged_on.can_cancel, can_cancel);
    QCOMPARE(page.logged_on.can_view_previews, previews);
    QCOMPARE(page.create_button->isEnabled(), create_enabled);
    // Asks isHidden and not isVisible because the page itself is never shown in this test. Inside
    // an unshown window isVisible is false for the button in every row.
    QCOMPARE(!page.history_button->isHidden(), history_visible);
    QCOMPARE(page.save_button->isEnabled(), !rights.contains(QStringLiteral("read_only")));
    QVERIFY(!page.filling);
}

// Checks the lists that set-up builds, first for a manager over the default users, then for an
// owner over a large table.
void tst_page_users::set_up_lists()
{
    bw_page_users page(nullptr, page_text(), QString());
    // The pulse counts as progress of a long set-up: seven users must give none, and the 1001
    // users further down exactly one.
    QSignalSpy pulses(&page, &bw_page_users::text_pulse);
    log_on(page, 3);
    QCOMPARE(page.user_list.size(), 7);
    // The list keeps the order of the table's records, so u-5, written fifth, has index 4.
    QCOMPARE(page.user_index(QStringLiteral("u-5")), 4);
    // A manager sees the groups and accounts of their own account only; special accounts first.
    QCOMPARE(combo_count(page.find_user_group), 3);
    QCOMPARE(combo_count(page.find_accounts), 1);
    QCOMPARE(page.account_names.value(QStringLiteral("ac-1")), QStringLiteral("Alpha"));
    QCOMPARE(combo_count(page.find_linked_content), 2);
    QCOMPARE(pulses.count(), 0);

    // One record more than a thousand. Every user is a candidate with the same names, so only the
    // number matters here.
    QStringList many;
    for (int i = 0; i < 1001; ++i)
        many.append(user(QStringLiteral("m-%1").arg(i), 1, "A", "B", QStringLiteral("m%1").arg(i)));
    log_on(page, 5, QString(), QString(), many);
    QCOMPARE(pulses.count(), 1);
    // An owner finds across every account at first: with no any-account
    // record among them, an entry says so.
    QCOMPARE(combo_count(page.find_accounts), 4);
    // The entry for any account is put in by the page and stands first. Together with the three
    // accounts it makes the four entries counted above, and it is chosen from the start.
    QCOMPARE(page.find_accounts.combo_box->itemData(0).toString(), QStringLiteral("any_account"));
    QCOMPARE(page.find_accounts.combo_box->currentIndex(), 0);
    QVERIFY(!page.find_accounts.combo_box->currentText().isEmpty());
    // The special account carries a blank in front of its name in the combo, which sorts it ahead
    // of Alpha. The names kept in account_names are without that blank, as the next check shows.
    QCOMPARE(page.find_accounts.combo_box->itemText(1), QStringLiteral(" Zed"));
    QCOMPARE(page.account_names.value(QStringLiteral("ac-3")), QStringLiteral("Zed"));
}

// A list entry holds what get_tag reads from the record, however the record is laid out.
void tst_page_users::read_user_data()
{
    // A row holds only the record. The expected values are worked out with get_tag when the test
    // runs, so a new layout can be added without deciding here how it ought to be read.
    QTest::addColumn<QString>("record");
    QTest::newRow("plain") << user("u-1", 3, "Ada", "Logon", "admin", "<studentno>S-9x</studentno>");
    QTest::newRow("nested values") << user("u-2", 1, "Bryn", "Carver", "bc",
                                           "<user_groups><g>ug-1</g><g>ug-2</g></user_groups>"
                                           "<linked_content><c>c-1</c></linked_content>");
    QTest::newRow("first of a repeated key") << QStringLiteral(
        "<bwid>u-3</bwid><first_name>One</first_name><first_name>Two</first_name><status>0</status><status>1</status>");
    // The first last_name in the text lies inside notes. A reader that took the first match
    // without regard to nesting would have to agree with get_tag on this record as well.
    QTest::newRow("key inside another value") << QStringLiteral(
        "<notes><last_name>Inner</last_name></notes><bwid>u-4</bwid><last_name>Outer</last_name>");
    // username opens and is not closed, with a complete first_name behind it. The open element
    // must not upset the fields that follow more than it does for get_tag.
    QTest::newRow("opening without closing") << QStringLiteral(
        "<bwid>u-5</bwid><username>lost<first_name>Fen</first_name>");
    QTest::newRow("stray angles") << QStringLiteral(
        "<<bwid>u-6</bwid><first_name>a<b</first_name><last_name>x>y</last_name><user_type>2</user_type>");
    QTest::newRow("closing before opening") << QStringLiteral(
        "</studentno><bwid>u-7</bwid><studentno>AB12</studentno>");
    QTest::newRow("numbers toLongLong reads") << QStringLiteral(
        "<bwid>u-8</bwid><user_type> 4 </user_type><status>-1</status>");
    QTest::newRow("numbers it refuses") << QStringLiteral(
        "<bwid>u-9</bwid><user_type>4x</user_type><status></status>");
    QTest::newRow("large and signed") << QStringLiteral(
        "<bwid>u-10</bwid><user_type>+3</user_type><status>00012</status>");
    // The lowered copies must turn É into é and Ø into ø. Lowering that only knows the letters A
    // to Z would pass the other rows and fail this one.
    QTest::newRow("letters beyond ASCII") << QStringLiteral(
        "<bwid>u-11</bwid><first_name>ÉLODIE</first_name><last_name>Øster</last_name><studentno>ÄB-1</studentno>");
    QTest::newRow("a key nested in itself") << QStringLiteral(
        "<bwid>u-12</bwid><user_groups><user_groups><g>x</g></user_groups></user_groups><username>in</username>");
    QTest::newRow("empty and odd tag names") << QStringLiteral(
        "<>a</><bwid>u-13</bwid></bwid><first_name>b</first_name ><last_name >c</last_name>");
    QTest::newRow("empty values") << QStringLiteral(
        "<bwid></bwid><first_name></first_name><account_id></account_id>");
    QTest::newRow("nothing") << QString();
}

// Compares each field of the entry with the same field read by get_tag. A field added to
// user_record needs a line here, or its reading goes unchecked.
void tst_page_users::read_user()
{
    QFETCH(QString, record);
    bw_page_users page(nullptr, page_text(), QString());
    // The log-on has to come first although the record is not in any table: read_user fills
    // account_name from account_names, which set-up provides. A record without an account gives an
    // empty name on both sides.
    log_on(page, 5);
    const bw_tag_record tags(record);
    // From here on the name user means this entry and hides the helper that builds records.
    const user_record user = page.read_user(record);
    QCOMPARE(user.bwid, tags.get_tag("bwid"));
    QCOMPARE(user.user_type, int(tags.get_tag_int("user_type", 0)));
    QCOMPARE(user.status, int(tags.get_tag_int("status", -2)));
    QCOMPARE(user.first_name, tags.get_tag("first_name"));
    QCOMPARE(user.last_name, tags.get_tag("last_name"));
    QCOMPARE(user.username, tags.get_tag("username"));
    // The lowered copies are compared with toLower of the original value. The finds ignore case,
    // so a copy that went out of step with its field would make a user impossible to find.
    QCOMPARE(user.first_name_lower, tags.get_tag("first_name").toLower());
    QCOMPARE(user.last_name_lower, tags.get_tag("last_name").toLower());
    QCOMPARE(user.account_id, tags.get_tag("account_id"));
    QCOMPARE(user.account_name, page.account_names.value(tags.get_tag("account_id")));
    QCOMPARE(user.user_groups, tags.get_tag("user_groups"));
    QCOMPARE(user.linked_content, tags.get_tag("linked_content"));
    QCOMPARE(user.studentno, tags.get_tag("studentno"));
    QCOMPARE(user.studentno_lower, tags.get_tag("studentno").toLower());
}

// A second set-up over other tables leaves the list as a first one would.
void tst_page_users::set_up_again_data()
{
    // Each row is the content of the second set-up; the first is always default_users. The rows
    // cover the ways two tables can differ: changed fields, fewer or more records, another order,
    // a repeated id, emptied fields and nothing at all.
    QTest::addColumn<QStringList>("records");
    const QStringList first = default_users();
    QStringList renamed = first;
    // u-2 gets another type, name and student number and loses the group, while u-5 in the next
    // line gains one. Fields that vanish are tested together with fields that change.
    renamed[1] = user("u-2", 2, "Brynn", "Carver", "bcarver", "<studentno>s100</studentno>");
    renamed[4] = user("u-5", 3, "Emrys", "Fallow", "efallow", "<user_groups><g>ug-2</g></user_groups>");
    QTest::newRow("same tables") << first;
    QTest::newRow("fields changed") << renamed;
    QTest::newRow("fewer") << QStringList(first.mid(0, 3));
    QTest::newRow("more") << first + QStringList{user("u-8", 1, "Hal", "Ives", "hives")};
    QStringList moved = first;
    // Takes u-7 from the end to the front, which shifts the other six by one place. Entries reused
    // by position would then belong to the wrong user.
    moved.move(6, 0);
    QTest::newRow("order changed") << moved;
    QStringList twice = first;
    // u-3 takes the place of u-6, so one id is written twice and another is missing.
    twice[5] = first.at(2);
    QTest::newRow("a record written again") << twice;
    QStringList emptied = first;
    // Only the id and an empty first name are left of u-3. The type, username and linked content
    // of the first set-up must not linger in the entry.
    emptied[2] = QStringLiteral("<bwid>u-3</bwid><first_name></first_name>");
    QTest::newRow("fields gone") << emptied;
    QTest::newRow("none") << QStringList();
}

// Sets the page up twice and compares every list entry with a fresh reading of its record, so that
// anything carried over from the first set-up shows up as a difference.
void tst_page_users::set_up_again()
{
    QFETCH(QStringList, records);
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    log_on(page, 5, QString(), QString(), records);
    // Measured against the table's own count and not the number of records passed in, since one
    // row writes the same id twice and the table decides what becomes of that.
    QCOMPARE(qint64(page.user_list.size()), users->row_count);
    for (int i = 0; i < page.user_list.size(); ++i)
    {
        const user_record fresh = page.read_user(users->get_record_at(i));
        const user_record& kept = page.user_list.at(i);
        // Both entries are laid out as lists of texts in the same field order, so one comparison
        // covers all the fields and a failure names the position that differs. The two lists must
        // be extended together.
        const QStringList a = {kept.bwid, QString::number(kept.user_type), QString::number(kept.status), kept.first_name,
                               kept.last_name, kept.username, kept.first_name_lower, kept.last_name_lower, kept.account_id,
                               kept.account_name, kept.user_groups, kept.linked_content, kept.studentno, kept.studentno_lower};
        const QStringList b = {fresh.bwid, QString::number(fresh.user_type), QString::number(fresh.status), fresh.first_name,
                               fresh.last_name, fresh.username, fresh.first_name_lower, fresh.last_name_lower, fresh.account_id,
                               fresh.account_name, fresh.user_groups, fresh.linked_content, fresh.studentno, fresh.studentno_lower};
        QCOMPARE(a, b);
        // The index gives the first entry of a bwid.
        int first = i;
        for (int j = 0; j < i; ++j)
        {
            if (page.user_list.at(j).bwid == kept.bwid)
            {
                first = j;
                break;
            }
        }
        // Works out the expected index by looking for an earlier entry with the same id. An empty
        // id must give -1 even though an entry holds it, so that a record without an id cannot be
        // reached by searching for nothing.
        QCOMPARE(page.user_index(kept.bwid), kept.bwid.isEmpty() ? -1 : first);
    }
    QCOMPARE(page.user_index(QStringLiteral("u-404")), -1);
}

// Titles from the server's settings are put into the labels at each set-up, and the second set-up
// must not be spoilt by the first.
void tst_page_users::titles_follow_each_server()
{
    const QString text = QStringLiteral("<find_user_type_all_label>Any __user_title__</find_user_type_all_label>");
    // The extra label comes behind the one the specification already has, and the first of the two
    // counts. The combo therefore shows Any type and not the label added here.
    bw_page_users page(nullptr, page_text() + text, QString());
    log_on(page, 5);
    QCOMPARE(page.find_user_type.combo_box->itemText(0), QStringLiteral("Any type"));
    // With no specification in front, the added label is the only one, and its placeholder becomes
    // the user title: Any Candidate.
    bw_page_users bare(nullptr, text, QString());
    log_on(bare, 5);
    QCOMPARE(bare.page_spec.get_tag(QStringLiteral("find_user_type_all_label")), QStringLiteral("Any Candidate"));
    // Another server's title arrives on the same page. The label must be made from the original
    // text again: in Any Candidate there is no placeholder left to replace. The three null tables
    // also show that set-up copes without accounts, groups and content.
    bare.set_up_for_user(QStringLiteral("<user_title>Learner</user_title>"), 5, QString(), users.get(), nullptr,
                         nullptr, nullptr);
    QCOMPARE(bare.page_spec.get_tag(QStringLiteral("find_user_type_all_label")), QStringLiteral("Any Learner"));
}

void tst_page_users::find_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("everyone an owner may see") << 5 << "" << "" << QStringList{"u-1", "u-2", "u-3", "u-4", "u-5", "u-6", "u-7"};
    // A tutor finds only candidates, not even the tutor u-4. A manager in the next row does find
    // managers, so u-5 is listed there while types 4 and 5 are left out.
    QTest::newRow("a tutor sees candidates") << 2 << "" << "" << QStringList{"u-2", "u-3", "u-7"};
    QTest::newRow("a manager sees up to managers") << 3 << "" << "" << QStringList{"u-2", "u-3", "u-4", "u-5", "u-7"};
    QTest::newRow("last name any case") << 5 << "last" << "CARV" << QStringList{"u-2", "u-4"};
    // The blanks around the text are dropped and case is ignored, so del finds Delia.
    QTest::newRow("first name") << 5 << "first" << "  del " << QStringList{"u-4"};
    // Without a comma the text may stand anywhere in the username: carver finds both bcarver and
    // dcarver.
    QTest::newRow("username part") << 5 << "username" << "carver" << QStringList{"u-2", "u-4"};
    // A comma turns the text into a list of whole usernames. bcarver and fgale match, the empty
    // part between the two commas matches nobody, and carver is no complete username, so dcarver
    // stays out.
    QTest::newRow("comma usernames exact") << 5 << "username" << "bcarver,,fgale,carver" << QStringList{"u-2", "u-6"};
    QTest::newRow("student number") << 5 << "student" << "s1" << QStringList{"u-2"};
    QTest::newRow("any text") << 5 << "any" << "dunmore" << QStringList{"u-3"};
    QTest::newRow("group") << 5 << "group" << "ug-1" << QStringList{"u-2"};
    // This value stands for users without a group, so everyone but u-2 is expected.
    QTest::newRow("no group") << 5 << "group" << "bw_no_user_group" << QStringList{"u-1", "u-3", "u-4", "u-5", "u-6", "u-7"};
    QTest::newRow("account") << 5 << "account" << "ac-2" << QStringList{"u-7"};
    QTest::newRow("linked content") << 5 << "linked" << "c-1" << QStringList{"u-3"};
    QTest::newRow("status inactive") << 5 << "status" << "0" << QStringList{"u-7"};
    QTest::newRow("type tutor") << 5 << "type" << "2" << QStringList{"u-4"};
}

// Sets at most one filter, by its short name in the data table, runs the find and compares the ids
// without regard to order.
void tst_page_users::find()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, type);
    const QHash<QString, bw_form_control*> lines = {{"first", &page.find_first_name},
                                                     {"last", &page.find_last_name},
                                                     {"username", &page.find_username},
                                                     {"student", &page.find_student_number},
                                                     {"any", &page.find_any_text}};
    const QHash<QString, bw_form_control*> combos = {{"group", &page.find_user_group},
                                                      {"account", &page.find_accounts},
                                                      {"linked", &page.find_linked_content},
                                                      {"status", &page.find_status},
                                                      {"type", &page.find_user_type}};
    if (lines.contains(field))
        lines.value(field)->line_edit->setText(value);
    if (combos.contains(field))
    {
        QComboBox* combo = combos.value(field)->combo_box;
        // The value must be among the entries the page offers. A missing one fails here with its
        // name, where an index of -1 would quietly clear the filter and find too many.
        const int index = combo->findData(value);
        QVERIFY2(index >= 0, qPrintable(value));
        combo->setCurrentIndex(index);
    }
    // Takes the account filter away unless it is the one under test. Otherwise a manager, whose
    // combo holds only ac-1, would not find u-7 of ac-2, which the expected list contains.
    if (field != QLatin1String("account") && page.find_accounts.combo_box)
        page.find_accounts.combo_box->setCurrentIndex(-1);
    page.find_users_slot();
    QCOMPARE(found_ids(page), expected);
}

void tst_page_users::any_text_leaves_out_the_password()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // Six of the seven users have this password and no other field holds the word, so any row
    // found would mean that the search had read passwords.
    page.find_any_text.line_edit->setText(QStringLiteral("secretword"));
    page.find_users_slot();
    QCOMPARE(page.found_table->rowCount(), 0);
    page.find_any_text.line_edit->clear();
    page.find_users_slot();
    // With the filter cleared everyone is listed again. The mask has four stars whatever the
    // password, and u-7, who has none, shows the same, so the cell gives away neither length nor
    // absence.
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        QCOMPARE(page.found_table->item(row, 5)->text(), QStringLiteral("****"));
    // The logged-on user's own row is locked.
    for (int row = 0; row < page.found_table->rowCount(); ++row)
    {
        if (page.found_table->item(row, 0)->text() == QLatin1String("u-1"))
            QCOMPARE(page.found_table->item(row, 2)->flags(), Qt::NoItemFlags);
    }
}

// Of 450 users found the table shows 300, while the label goes on telling the full number. No find
// is called here: the one made by the log-on is what is checked.
void tst_page_users::find_limit()
{
    QStringList many;
    for (int i = 0; i < 450; ++i)
        many.append(user(QStringLiteral("m-%1").arg(i), 1, "A", "B", QStringLiteral("m%1").arg(i)));
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5, QString(), QString(), many);
    QCOMPARE(page.user_list.size(), 450);
    // Index 420 lies beyond the rows shown, which proves that the limit holds for the table alone
    // and not for the list behind it.
    QCOMPARE(page.user_list.at(420).bwid, QStringLiteral("m-420"));
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 450"));
    QCOMPARE(page.found_table->rowCount(), 300);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 450"));
}

// A find lays its rows out as the table's own sort by the header's indicator would.
void tst_page_users::find_follows_header_sort_data()
{
    // The twins rows have equal texts in the sorted column, so they check the order among equals
    // too, as do the ticks, which are all alike. Column -1 means no indicator, where the rows keep
    // the order in which they were found.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::newRow("id up") << 0 << int(Qt::AscendingOrder);
    QTest::newRow("id down") << 0 << int(Qt::DescendingOrder);
    QTest::newRow("ticks, all alike") << 1 << int(Qt::AscendingOrder);
    QTest::newRow("first name up") << 2 << int(Qt::AscendingOrder);
    QTest::newRow("last name with twins up") << 3 << int(Qt::AscendingOrder);
    QTest::newRow("last name with twins down") << 3 << int(Qt::DescendingOrder);
    QTest::newRow("type down") << 6 << int(Qt::DescendingOrder);
    QTest::newRow("no indicator") << -1 << int(Qt::AscendingOrder);
}

// Builds a second table with the rows in found order, lets Qt sort it and expects the page's table
// to look the same.
void tst_page_users::find_follows_header_sort()
{
    QFETCH(int, column);
    QFETCH(int, order);
    bw_page_users page(nullptr, page_text(), QString());
    QStringList records = default_users();
    // Out of id order, and a second Carver and Dunmore.
    records.prepend(user("u-9", 1, "Ivo", "Carver", "icarver"));
    records.append(user("u-8", 2, "Hana", "Dunmore", "hdunmore"));
    log_on(page, 5, QString(), QString(), records);
    QHeaderView* header = page.found_table->horizontalHeader();
    // Set before the find, since the point is that the find itself lays out its rows by the
    // indicator it meets.
    header->setSortIndicator(column, Qt::SortOrder(order));
    page.find_users_slot();

    // found_list holds indexes into user_list in the order found, so the reference starts from the
    // unsorted state.
    QTableWidget reference(page.found_list.size(), 9);
    for (int row = 0; row < page.found_list.size(); ++row)
    {
        const user_record& entry = page.user_list.at(page.found_list.at(row));
        // The texts stand for columns 0 to 6: blank for the ticks, the mask for the password and
        // the title for the type. They must equal what the page puts in its cells, or the sorted
        // orders would drift apart for that reason alone.
        const QStringList texts = {entry.bwid,     QString(),          entry.first_name, entry.last_name,
                                   entry.username, QStringLiteral("****"), page.type_titles.value(entry.user_type)};
        for (int c = 0; c < texts.size(); ++c)
            reference.setItem(row, c, new bw_found_item(texts.at(c)));
    }
    // Rows with equal texts keep the order they had, in both directions. The three Carvers
    // therefore come out in found order, and the page has to match that too.
    reference.sortItems(column, Qt::SortOrder(order));
    QStringList expected;
    QStringList shown;
    for (int row = 0; row < reference.rowCount(); ++row)
    {
        expected.append(reference.item(row, 0)->text());
        shown.append(page.found_table->item(row, 0)->text());
    }
    QCOMPARE(shown, expected);
    // The find may not move or turn the indicator, and sorting must be on again once the rows are
    // in.
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(int(header->sortIndicatorOrder()), order);
    QVERIFY(page.found_table->isSortingEnabled());

    // The header still sorts the table when its indicator moves.
    header->setSortIndicator(4, Qt::AscendingOrder);
    // Usernames here are all lower case, so a plain sort of the texts gives the same order as the
    // table.
    QStringList usernames;
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        usernames.append(page.found_table->item(row, 4)->text());
    QStringList sorted = usernames;
    sorted.sort();
    QCOMPARE(usernames, sorted);
}

// Clearing must leave nothing of the last user behind: no lists, rights, filters, rows or unsent
// changes.
void tst_page_users::clear_page_empties_lists()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // Raises the level to 4 so that the tick column is visible beforehand. Without that the later
    // check that it is hidden would prove nothing.
    page.find_advanced_detail = 4;
    page.apply_find_detail_level();
    QVERIFY(!page.found_table->isColumnHidden(1));
    page.clear_page();
    QVERIFY(page.user_list.isEmpty());
    QVERIFY(page.content_list.isEmpty());
    QVERIFY(page.type_titles.isEmpty());
    QCOMPARE(page.user_index(QStringLiteral("u-2")), -1);
    QCOMPARE(page.max_find_detail, 1);
    QCOMPARE(page.find_advanced_detail, 0);
    QVERIFY(page.read_only);
    QVERIFY(page.found_table->isColumnHidden(1));
    QVERIFY(page.tab_widget->isTabEnabled(2));
    // The create table is not emptied entirely but goes back to one row, ready for typing.
    QCOMPARE(page.create_table->rowCount(), 1);
    QCOMPARE(page.found_table->rowCount(), 0);
    QCOMPARE(page.found_number_label->text(), QStringLiteral("Found: 0"));
    // Zero and not -1: the combo boxes stay and only their entries go.
    QCOMPARE(combo_count(page.find_user_type), 0);
    QCOMPARE(combo_count(page.find_user_group), 0);
    QCOMPARE(combo_count(page.individual_controls.at(6)), 0);

    // Unsent changes go without a question, and nothing typed afterwards is recorded.
    scripted_answers answers;
    log_on(page, 5);
    // Queues a change on a page that is logged on again, to show that clearing throws it away
    // without asking or sending. The same call after clear_page must do nothing, as the page is
    // read-only by then.
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    QSignalSpy calls(&page, &bw_page_users::call_to_connection_signal);
    page.clear_page();
    QVERIFY(page.change_queue.isEmpty());
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(calls.isEmpty());
}

// cell_after is what the cell shows once the page has dealt with the edit, which is not always
// what is queued: a name keeps the typed text, a username shows the corrected one, a password
// shows the mask, and a refused edit gets the old text back.
void tst_page_users::cell_edits_data()
{
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("queued_value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cell_after");

    // The queued value has its outer blanks removed, the inner ones reduced to one and the first
    // letter made a capital. The cell keeps the text as typed.
    QTest::newRow("first name capitalised") << "u-2" << 2 << "  bryony  ann " << "first_name" << "Bryony ann" << ""
                                            << "  bryony  ann ";
    // Queued as it stands, this text would end the last_name element early and add a user type of
    // its own to the command. The page refuses it whole and does not try to repair it.
    QTest::newRow("last name with markup refused")
        << "u-2" << 3 << "x</last_name><user_type>5" << "last_name" << "(none)"
        << "A \"less than\" sign may not stand right before a letter, a digit, an underscore or a slash. The change "
           "was not kept."
        << "Carver";
    QTest::newRow("username lower-cased without blanks") << "u-2" << 4 << "New Name" << "username" << "newname" << ""
                                                         << "newname";
    // The length counts after lowering and removing blanks: AbC becomes abc, three characters
    // where four are needed, and the message quotes the corrected form.
    QTest::newRow("username of three letters") << "u-2" << 4 << "AbC" << "username" << "(none)"
                                               << "A username needs at least 4 letters or digits. Not kept: abc"
                                               << "bcarver";
    // DCarver is lowered before the comparison and so meets the dcarver of u-4, whose name the
    // message gives.
    QTest::newRow("username another user holds") << "u-2" << 4 << "DCarver" << "username" << "(none)"
                                                 << "That username already belongs to Delia Carver" << "bcarver";
    QTest::newRow("password masked and queued lower-case") << "u-2" << 5 << "Sec Ret" << "password" << "secret" << ""
                                                           << "****";
    QTest::newRow("password of two characters")
        << "u-2" << 5 << "ab" << "password" << "(none)"
        << "A password needs at least 4 characters. The password was not changed." << "****";
}

void tst_page_users::cell_edits()
{
    QFETCH(QString, bwid);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, queued_value);
    QFETCH(QString, message);
    QFETCH(QString, cell_after);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    // Setting the item's text raises the table's change signal just as a finished edit would, so
    // the page's own handler runs before the next line.
    page.found_table->item(row_of(page, bwid), column)->setText(typed);
    QCOMPARE(queued(page, bwid, key), queued_value);
    QCOMPARE(messages.isEmpty() ? QString() : messages.last().at(0).toString(), message);
    QCOMPARE(cell(page, bwid, column), cell_after);
    // Must hold for refused edits too, where the page writes the old text back into the cell
    // itself.
    QVERIFY(!page.filling);
}

// The user clicked is the tutor u-4. A manager is offered only the types below manager, while an
// administrator and an owner are offered their own type as well, from the highest down.
void tst_page_users::type_combo_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("queued_value");
    QTest::addColumn<bool>("band_warning");

    QTest::newRow("manager makes a tutor a candidate") << 3 << QStringList{"Tutor", "Candidate"} << "Candidate" << "1"
                                                       << false;
    // Administrator is on offer, yet an administrator may not turn a tutor into one: the choice
    // brings a warning and queues nothing. The owner in the next row may do the same and queues
    // type 4.
    QTest::newRow("administrator across the bands")
        << 4 << QStringList{"Administrator", "Manager", "Tutor", "Candidate"} << "Administrator" << "(none)" << true;
    QTest::newRow("owner across the bands")
        << 5 << QStringList{"Owner", "Administrator", "Manager", "Tutor", "Candidate"} << "Administrator" << "4"
        << false;
}

void tst_page_users::type_combo()
{
    QFETCH(int, type);
    QFETCH(QStringList, offered);
    QFETCH(QString, choice);
    QFETCH(QString, queued_value);
    QFETCH(bool, band_warning);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, type);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    const int row = row_of(page, QStringLiteral("u-4"));
    // Calls the slot a mouse click on the type column would reach. It puts a combo box into the
    // cell, standing at the user's present type.
    page.user_cell_clicked(row, 6);
    auto* combo = qobject_cast<QComboBox*>(page.found_table->cellWidget(row, 6));
    QVERIFY(combo);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    QCOMPARE(texts, offered);
    QCOMPARE(combo->currentText(), QStringLiteral("Tutor"));
    // The page reacts to the changed index during this call, so the queue and the messages can be
    // read straight afterwards.
    combo->setCurrentIndex(combo->findText(choice));
    QCOMPARE(queued(page, QStringLiteral("u-4"), QStringLiteral("user_type")), queued_value);
    QCOMPARE(messages.size(), band_warning ? 1 : 0);
    // A refused choice leaves the combo for another; an accepted one shows in the cell.
    QCOMPARE(page.cell_editor.editor_row, row);
    QCOMPARE(cell(page, QStringLiteral("u-4"), 6), band_warning ? QStringLiteral("Tutor") : choice);
    if (!band_warning)
        QTRY_COMPARE(page.cell_editor.editor_row, -1);
}

// A click on a locked row must open no editor. An editor_row of -1 is the sign that none is open.
void tst_page_users::locked_row_opens_no_combo()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // The logged-on user's own row.
    page.user_cell_clicked(row_of(page, QStringLiteral("u-1")), 6);
    QVERIFY(!page.cell_editor.combo_editor);
    QCOMPARE(page.cell_editor.editor_row, -1);
}

void tst_page_users::check_for_save_data()
{
    // The changes are a flat list of triples. The command is the exact text sent, so the order of
    // blocks, the tags and the line break behind each value all count.
    QTest::addColumn<QStringList>("changes");   // bwid, key, value, ...
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("messages");

    // Each user gets a block of their own, numbered from 0 in the order the changes were queued,
    // with the names of the changed fields ahead of their values.
    QTest::newRow("three users, three blocks")
        << QStringList{"u-2", "first_name", "Bo", "u-3", "status", "0", "u-4", "last_name", "Cole"} << true
        << "<cmd>editor_users_change</cmd>"
           "<user0><bwid>u-2</bwid><change_list><tag>first_name</tag></change_list><change_data><first_name>Bo</first_name>\n"
           "</change_data></user0>"
           "<user1><bwid>u-3</bwid><change_list><tag>status</tag></change_list><change_data><status>0</status>\n"
           "</change_data></user1>"
           "<user2><bwid>u-4</bwid><change_list><tag>last_name</tag></change_list><change_data><last_name>Cole</last_name>\n"
           "</change_data></user2>"
        << QStringList{};
    QTest::newRow("short username only") << QStringList{"u-2", "username", "abc"} << false << ""
                                         << QStringList{"A username needs at least 4 letters or digits. Not kept: abc"};
    // Both changes belong to one user and both are refused, each with its message. With nothing
    // left for the command, none is sent.
    QTest::newRow("short username and password")
        << QStringList{"u-2", "username", "abc", "u-2", "password", "xy"} << false << ""
        << QStringList{"A username needs at least 4 letters or digits. Not kept: abc",
                       "A password needs at least 4 characters. The password was not changed."};
    // u-2 may not take the name u-4 holds, but u-4 may send that same name as their own. BCARVER
    // passes beside bcarver because case counts in this check; in the table cells names are
    // lowered first. The blocks are numbered after the refusals, so u-4 becomes user0.
    QTest::newRow("taken username, the user's own passes, case counts")
        << QStringList{"u-2", "username", "dcarver", "u-4", "username", "dcarver", "u-3", "username", "BCARVER"} << true
        << "<cmd>editor_users_change</cmd>"
           "<user0><bwid>u-4</bwid><change_list><tag>username</tag></change_list><change_data><username>dcarver</username>\n"
           "</change_data></user0>"
           "<user1><bwid>u-3</bwid><change_list><tag>username</tag></change_list><change_data><username>BCARVER</username>\n"
           "</change_data></user1>"
        << QStringList{"That username already belongs to Delia Carver"};
}

// Queues the changes directly, past the checks made in the table cells, so that what
// check_for_save itself refuses comes to light.
void tst_page_users::check_for_save()
{
    QFETCH(QStringList, changes);
    QFETCH(bool, sent);
    QFETCH(QString, command);
    QFETCH(QStringList, messages);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    QSignalSpy calls(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy shown(&page, &bw_page_users::msg_display);
    for (int i = 0; i + 2 < changes.size(); i += 3)
        page.add_change_to_queue(changes.at(i), changes.at(i + 1), changes.at(i + 2));
    // With false no question is asked and saving starts at once. The result tells whether a
    // command went out.
    QCOMPARE(page.check_for_save(false), sent);
    // The queue is empty in either case: refused changes are dropped with their message and are
    // not offered again at the next save.
    QVERIFY(page.change_queue.isEmpty());
    QStringList texts;
    for (const QList<QVariant>& signal : shown)
        texts.append(signal.at(0).toString());
    QCOMPARE(texts, messages);
    QCOMPARE(calls.size(), sent ? 1 : 0);
    if (!sent)
        return;
    QCOMPARE(calls.first().at(0).toString(), command);
    QCOMPARE(calls.first().at(1).toInt(), 20000);
    // Saving waits for the server's echo.
    const QList<QPushButton*> buttons = {page.save_button.data(), page.individual_save_button.data(),
                                         page.save_as_button.data(), page.email_button.data()};
    // The view tab's own buttons sit in a disabled tab: their own flag is what counts.
    for (QPushButton* button : buttons)
        QVERIFY(button->testAttribute(Qt::WA_ForceDisabled));
    // The echo is for u-2 in every row, even in the one where the change of u-2 was refused and
    // only u-4 and u-3 were sent. The buttons open on a change to the users table and do not wait
    // for a particular id.
    page.update_data({QStringLiteral("users")},
                     {pushed(QStringLiteral("u-2"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Bo</first_name>"))});
    for (QPushButton* button : buttons)
        QVERIFY(!button->testAttribute(Qt::WA_ForceDisabled));
}

void tst_page_users::check_for_save_read_only_and_no()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5, QStringLiteral("<read_only>1</read_only>"));
    // The flag is taken off for a moment so that a change can enter the queue, then put back. This
    // creates the state under test: a read-only page with a change waiting.
    page.read_only = false;
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    page.read_only = true;
    QSignalSpy calls(&page, &bw_page_users::call_to_connection_signal);
    // A read-only page neither asks nor sends, and it keeps the change in the queue.
    QVERIFY(!page.check_for_save(true));
    QCOMPARE(page.change_queue.size(), 1);
    QVERIFY(answers.questions.isEmpty());

    // Drops the change still waiting, so that the second half starts from an empty queue.
    page.clear_page();
    log_on(page, 5);
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    // Answering no throws the change away. It is not held for later, nothing is sent, and saving
    // stays open because no echo is due.
    answers.answers = {false};
    QVERIFY(!page.check_for_save(true));
    QCOMPARE(answers.questions, QStringList{"Some user details have changed. Save the changes now?"});
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(calls.isEmpty());
    QVERIFY(page.save_button->isEnabled());
}

// An editor still open in a cell holds text the queue does not know about. The find must commit it
// before asking about changes, or refilling the table would lose it.
void tst_page_users::open_edit_survives_find()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // The window is really shown and awaited here, unlike in most tests, because an editor is
    // opened in a cell.
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy calls(&page, &bw_page_users::call_to_connection_signal);
    const int row = row_of(page, QStringLiteral("u-3"));
    QTableWidgetItem* item = page.found_table->item(row, 3);
    page.found_table->setCurrentItem(item);
    page.found_table->editItem(item);
    // The open editor is the line edit that the table placed in its viewport, so it can be fetched
    // without knowing its name.
    auto* editor = page.found_table->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("dunmore-hale"));
    // The find is a save point: the open edit is offered, not lost.
    page.find_button_slot(true);
    // No answer was prepared, so the scripted default applies, which is yes: the command goes out
    // and carries the name with its first letter made a capital.
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls.first().at(0).toString().contains(QStringLiteral("<last_name>Dunmore-hale</last_name>")));
}

void tst_page_users::tab_change_offers_changes()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    QSignalSpy calls(&page, &bw_page_users::call_to_connection_signal);
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    // Moving to the create tab is a save point like a find. The question and the command both come
    // within this call.
    page.tab_widget->setCurrentIndex(2);
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(calls.size(), 1);
    QVERIFY(page.individual_change_history.code_table->isHidden());
}

// A heading is expected only where a name or the username changes, because the label starts empty
// in this test and other fields do not rewrite it. An empty find_field skips the find.
void tst_page_users::update_users_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("cells");     // column 2, 3, 4, 6 of u-2's row
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("find_field");    // a find that must list u-2 afterwards
    QTest::addColumn<QString>("find_value");

    const QStringList before{"Bryn", "Carver", "bcarver", "Candidate"};
    QTest::newRow("first and last name") << QStringList{"first_name", "last_name"}
                                         << "<first_name>Bran</first_name><last_name>Cole</last_name>"
                                         << QStringList{"Bran", "Cole", "bcarver", "Candidate"}
                                         << "Bran Cole (bcarver)" << "last" << "cole";
    QTest::newRow("username") << QStringList{"username"} << "<username>bran</username>"
                              << QStringList{"Bryn", "Carver", "bran", "Candidate"} << "Bryn Carver (bran)"
                              << "username" << "bran";
    QTest::newRow("type within the titles") << QStringList{"user_type"} << "<user_type>2</user_type>"
                                            << QStringList{"Bryn", "Carver", "bcarver", "Tutor"} << ""
                                            << "type" << "2";
    // There is no title for type 7, so the cell keeps the old one, while the list entry still
    // takes the 7, as the test checks separately.
    QTest::newRow("type outside the titles") << QStringList{"user_type"} << "<user_type>7</user_type>" << before << ""
                                             << "" << "";
    // The student number has no column among those compared. Only a find by the new value, typed
    // in lower case, can show that the list and its lowered copy were both brought up to date.
    QTest::newRow("student number found by the saved value") << QStringList{"studentno"} << "<studentno>Z9</studentno>"
                                                             << before << "" << "student" << "z9";
    QTest::newRow("linked content found by the saved value") << QStringList{"linked_content"}
                                                             << "<linked_content><c>c-1</c></linked_content>" << before
                                                             << "" << "linked" << "c-1";
    // The tag is not a possible element name and must be passed over, so the first name in the
    // data does not reach the row either.
    QTest::newRow("a tag that is no element name") << QStringList{"first_name><x"} << "<first_name>Evil</first_name>"
                                                   << before << "" << "" << "";
}

void tst_page_users::update_users()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, data);
    QFETCH(QStringList, cells);
    QFETCH(QString, heading);
    QFETCH(QString, find_field);
    QFETCH(QString, find_value);

    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // Makes u-2 the user on view by hand, without opening them, so the title label stays empty
    // until the pushed change writes it.
    page.shown_record.data = users->get_record_at(1);
    page.current_index = 1;
    page.update_data({QStringLiteral("users")}, {pushed(QStringLiteral("u-2"), tags, data)});
    QStringList shown;
    for (int column : {2, 3, 4, 6})
        shown.append(cell(page, QStringLiteral("u-2"), column));
    QCOMPARE(shown, cells);
    QCOMPARE(page.title_label->text(), heading);
    // u-4 has the same last name as u-2, so a change applied by name and not by id would show
    // here.
    QCOMPARE(cell(page, QStringLiteral("u-4"), 3), QStringLiteral("Carver"));
    QVERIFY(!page.filling);
    // Checked against the data and not the cell, because for a type without a title the two differ
    // on purpose.
    if (tags.contains(QStringLiteral("user_type")))
        QCOMPARE(page.user_list.at(1).user_type, bw_tag_record(data).get_tag("user_type").toInt());
    if (find_field.isEmpty())
        return;
    if (find_field == QLatin1String("type") || find_field == QLatin1String("linked"))
    {
        bw_form_control& control = find_field == QLatin1String("type") ? page.find_user_type : page.find_linked_content;
        control.combo_box->setCurrentIndex(control.combo_box->findData(find_value));
    }
    else
    {
        const QHash<QString, bw_form_control*> lines = {
            {"last", &page.find_last_name}, {"username", &page.find_username}, {"student", &page.find_student_number}};
        lines.value(find_field)->line_edit->setText(find_value);
    }
    page.find_users_slot();
    // Asks only that u-2 is among those found, since a filter such as the type tutor also finds
    // u-4.
    QVERIFY(found_ids(page).contains(QStringLiteral("u-2")));
}

void tst_page_users::update_create_and_limits()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // The new user joins the list at once, making eight, but the table keeps its rows until the
    // next find. Rows therefore do not shift under someone who is working in them.
    const int rows = page.found_table->rowCount();
    page.update_data({QStringLiteral("users")},
                     {pushed(QStringLiteral("u-9"), {QStringLiteral("create")},
                             user("u-9", 1, "Ivo", "Jansen", "ijansen"))});
    QCOMPARE(page.user_list.size(), 8);
    QCOMPARE(page.found_table->rowCount(), rows);
    page.find_users_slot();
    QVERIFY(row_of(page, QStringLiteral("u-9")) >= 0);
    // A create of a listed user replaces its entry.
    page.update_data({QStringLiteral("users")},
                     {pushed(QStringLiteral("u-9"), {QStringLiteral("create")},
                             user("u-9", 1, "Ivo", "Jansen-Kay", "ijansen"))});
    QCOMPARE(page.user_list.size(), 8);
    QCOMPARE(page.user_list.at(page.user_index(QStringLiteral("u-9"))).last_name, QStringLiteral("Jansen-Kay"));

    // At most 500 tags of one change are read.
    QStringList tags;
    // With 599 fillers in front, first_name is the 600th tag and lies beyond the limit of 500, so
    // Bryn keeps his name although the data holds a new one.
    for (int i = 0; i < 599; ++i)
        tags.append(QStringLiteral("other_line_1"));
    tags.append(QStringLiteral("first_name"));
    page.update_data({QStringLiteral("users")},
                     {pushed(QStringLiteral("u-2"), tags, QStringLiteral("<first_name>Late</first_name>"))});
    QCOMPARE(page.user_list.at(1).first_name, QStringLiteral("Bryn"));
    // Pairs beyond the shorter list and unknown types are passed over.
    page.update_data({QStringLiteral("users"), QStringLiteral("users")},
                     {pushed(QStringLiteral("u-2"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>One</first_name>"))});
    page.update_data({QStringLiteral("nonsense")},
                     {pushed(QStringLiteral("u-2"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Two</first_name>"))});
    QCOMPARE(page.user_list.at(1).first_name, QStringLiteral("One"));
}

// Changes to five other tables arrive in a single call. Types and data are matched by position, so
// the two lists must stay in step.
void tst_page_users::update_other_tables()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 3);
    page.update_data({QStringLiteral("accounts"), QStringLiteral("accounts"), QStringLiteral("usergroups"),
                      QStringLiteral("usergroups"), QStringLiteral("settings"), QStringLiteral("content_records")},
                     {pushed(QStringLiteral("ac-1"), {QStringLiteral("name")}, QStringLiteral("<name>Alpha two</name>")),
                      pushed(QStringLiteral("ac-4"), {QStringLiteral("create")},
                             QStringLiteral("<bwid>ac-4</bwid><name>Delta</name>")),
                      pushed(QStringLiteral("ug-1"), {QStringLiteral("name")}, QStringLiteral("<name>Renamed group</name>")),
                      pushed(QStringLiteral("ug-9"), {QStringLiteral("create")},
                             QStringLiteral("<bwid>ug-9</bwid><name>New group</name>")),
                      pushed(QString(), {QStringLiteral("can_cancel")}, QStringLiteral("<can_cancel>1</can_cancel>")),
                      pushed(QStringLiteral("c-1"), {QStringLiteral("name")}, QStringLiteral("<name>Exam renamed</name>"))});
    // An account appears in four combos, and a rename or a new account has to reach each of them.
    // An id that was missing would give index -1 and an empty text, so the comparisons also prove
    // that the entry exists.
    for (bw_form_control* control : {&page.find_accounts, &page.global_edit_account, &page.create_account_menu,
                                     &page.individual_controls[8]})
    {
        QComboBox* combo = control->combo_box;
        QCOMPARE(combo->itemText(combo->findData(QStringLiteral("ac-1"))), QStringLiteral("Alpha two"));
        QCOMPARE(combo->itemText(combo->findData(QStringLiteral("ac-4"))), QStringLiteral("Delta"));
    }
    QCOMPARE(page.account_names.value(QStringLiteral("ac-1")), QStringLiteral("Alpha two"));
    QCOMPARE(page.account_names.value(QStringLiteral("ac-4")), QStringLiteral("Delta"));
    QComboBox* groups = page.find_user_group.combo_box;
    QCOMPARE(groups->itemText(groups->findData(QStringLiteral("ug-1"))), QStringLiteral("Renamed group"));
    // The new group names no account. A manager sees only the groups of their own account, so it
    // must not appear in the filter.
    QCOMPARE(groups->findData(QStringLiteral("ug-9")), -1);
    QCOMPARE(page.database_settings.get_tag(QStringLiteral("can_cancel")), QStringLiteral("1"));
    // Rights derived at set-up wait for the next one.
    QCOMPARE(page.logged_on.can_cancel, false);
    QComboBox* linked = page.find_linked_content.combo_box;
    QCOMPARE(linked->itemText(linked->findData(QStringLiteral("c-1"))), QStringLiteral("Exam renamed"));
    QCOMPARE(page.content_list.first().name, QStringLiteral("Exam renamed"));
}

// A change can arrive from the server while a question is open in the middle of a find.
// update_data must then put the filling flag back to the value it found and not simply clear it,
// or the rest of the find would run without it.
void tst_page_users::update_inside_a_question_keeps_filling()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    bool filling_after = false;
    // Runs while the question is open, so this update happens inside find_users_slot. The flag is
    // copied straight afterwards for the check below.
    answers.while_asking = [&] {
        page.update_data({QStringLiteral("users")},
                         {pushed(QStringLiteral("u-3"), {QStringLiteral("status")}, QStringLiteral("<status>0</status>"))});
        filling_after = page.filling;
    };
    // The waiting change is what makes the find ask. Without it there would be no question and the
    // callback would not run.
    page.add_change_to_queue(QStringLiteral("u-2"), QStringLiteral("first_name"), QStringLiteral("Bo"));
    page.find_users_slot();
    QCOMPARE(answers.questions.size(), 1);
    QVERIFY(filling_after);
    // The outer find clears the flag at its end, so the nested update has not left it standing
    // either.
    QVERIFY(!page.filling);
    QVERIFY(page.change_queue.isEmpty());
}

// A click on the header of the tick column ticks the rows, and a second click takes the ticks away
// again. It must not sort the table by that column.
void tst_page_users::tick_header()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // Level 4, the highest an owner may have, brings the tick column into view.
    page.find_advanced_detail = 4;
    page.apply_find_detail_level();
    auto ticked = [&page] {
        QStringList ids;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            if (page.found_table->item(row, 1)->checkState() == Qt::Checked)
                ids.append(page.found_table->item(row, 0)->text());
        }
        ids.sort();
        return ids;
    };
    page.header_clicked(1);
    // Every row but the logged-on user's own.
    QCOMPARE(ticked(), (QStringList{"u-2", "u-3", "u-4", "u-5", "u-6", "u-7"}));
    // The rows are still in order of last name after the click, as they were before it.
    QStringList last_names;
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        last_names.append(page.found_table->item(row, 3)->text());
    QStringList sorted = last_names;
    sorted.sort();
    QCOMPARE(last_names, sorted);
    page.header_clicked(1);
    QVERIFY(ticked().isEmpty());
}

// Supplies a main function with a QApplication, which the widgets need. The moc file is included
// below because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(tst_page_users)
#include "tst_page_users.moc"
