// Records deleted on the server, met on the administration pages of an
// editor logged on over loopback: every menu, filter and tick list of every
// page that offered the record offers it no more at once; a save naming a
// record deleted after it was picked is refused with the record's name and
// stores nothing; a notice names a deleted record by the name it had.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "admin_dock_session.h"
#include "admin_view_clicks.h"
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_server_relay.h"
#include "bw_table.h"
#include "bw_time_scale.h"
#include "test_connect.h"

namespace
{
using namespace admin_view_clicks;

// A course holding the quiz, an exam whose candidates' access is given by
// group membership, and an exam that lends its settings.
const QStringList extra_content = {
    QStringLiteral("<bwid>c-course-1</bwid><name>Coast course</name><c_type>0</c_type><status>1</status>"
                   "<account_id><a>any_account</a></account_id><linked_content><c>%1</c></linked_content>")
        .arg(bw_test_people::content_bwid(1)),
    QStringLiteral("<bwid>c-group-q</bwid><name>Group quiz</name><c_type>1</c_type><status>1</status>"
                   "<account_id><a>any_account</a></account_id>"
                   "<candidate_access><available>see_usergroup_membership</available></candidate_access>"),
    QStringLiteral("<bwid>c-lender-1</bwid><name>Lending exam</name><c_type>1</c_type><status>1</status>"
                   "<lend_settings>1</lend_settings><account_id><a>any_account</a></account_id>")};

// A group of the first account whose members take the quiz.
const QString quiz_group = QStringLiteral("<bwid>ug-7</bwid><name>Quiz takers</name><status>1</status>"
                                          "<account_id><a>ac-1</a></account_id><linked_content><c>%1</c></linked_content>")
                               .arg(bw_test_people::content_bwid(1));

// The list a row names, on its page.
bw_form_control* list_named(bw_admin_page* page, const QString& name)
{
    // The page's real type decides which names are known, since qobject_cast gives null for the
    // other types. That lets one name, such as global_edit_account, stand for a different control
    // on each of the three pages.
    if (auto* users = qobject_cast<bw_page_users*>(page))
    {
        // The part after the colon is the key of a view-tab control: "individual:account_id" asks
        // individual_control for "account_id".
        if (name.startsWith(QLatin1String("individual:")))
            return users->individual_control(name.section(QLatin1Char(':'), 1));
        const QHash<QString, bw_form_control*> lists = {
            {QStringLiteral("find_accounts"), &users->find_accounts},
            {QStringLiteral("global_edit_account"), &users->global_edit_account},
            {QStringLiteral("create_account_menu"), &users->create_account_menu},
            {QStringLiteral("find_user_group"), &users->find_user_group},
            {QStringLiteral("global_edit_user_groups"), &users->global_edit_user_groups},
            {QStringLiteral("find_linked_content"), &users->find_linked_content},
            {QStringLiteral("global_edit_linked_content"), &users->global_edit_linked_content}};
        // An unknown name gives null, which offers() reads as not offered and pick() reports as a
        // failure.
        return lists.value(name);
    }
    if (auto* content = qobject_cast<bw_page_content*>(page))
    {
        // candidate_content_box is the one name here that is not a member of the page; it stands
        // for the content box of roles[0].
        const QHash<QString, bw_form_control*> lists = {
            {QStringLiteral("find_account"), &content->find_account},
            {QStringLiteral("global_edit_account"), &content->global_edit_account},
            {QStringLiteral("individual_accounts_box"), &content->individual_accounts_box},
            {QStringLiteral("individual_course_content_box"), &content->individual_course_content_box},
            {QStringLiteral("candidate_content_box"), &content->roles[0].content_box},
            {QStringLiteral("individual_access_borrow"), &content->individual_access_borrow}};
        return lists.value(name);
    }
    if (auto* groups = qobject_cast<bw_page_user_groups*>(page))
    {
        const QHash<QString, bw_form_control*> lists = {
            {QStringLiteral("find_ug_accounts"), &groups->find_ug_accounts},
            {QStringLiteral("global_edit_account"), &groups->global_edit_account},
            {QStringLiteral("individual_accounts_box"), &groups->individual_accounts_box},
            {QStringLiteral("create_account_menu"), &groups->create_account_menu},
            {QStringLiteral("find_ug_linked_content"), &groups->find_ug_linked_content},
            {QStringLiteral("global_edit_linked_content"), &groups->global_edit_linked_content},
            {QStringLiteral("individual_linked_content_box"), &groups->individual_linked_content_box}};
        return lists.value(name);
    }
    return nullptr;
}

// True when a menu has an entry for the record, or a tick list a row a person can see.
bool offers_in(QComboBox* combo, QTableWidget* list, const QString& bwid)
{
    // Either pointer may be null and its loop is then skipped, so a caller can pass both members
    // of a control without asking which one it has.
    for (int i = 0; combo && i < combo->count(); ++i)
    {
        // The data of an entry may be the bare id or markup holding it. With the brackets
        // included, "ac-3" is found in <a>ac-3</a> but not in <a>ac-31</a>.
        const QString data = combo->itemData(i).toString();
        if (data == bwid || data.contains(QLatin1Char('>') + bwid + QLatin1Char('<')))
            return true;
    }
    for (int row = 0; list && row < list->rowCount(); ++row)
    {
        // A hidden row counts as not offered, since a person cannot tick it. Column 0 holds the
        // id, and a row with no cell there is passed over.
        if (list->item(row, 0) && list->item(row, 0)->text() == bwid && !list->isRowHidden(row))
            return true;
    }
    return false;
}

// The found table's in-cell menu of a row's account cell, opened with a click as a person does.
QComboBox* open_cell_menu(bw_admin_page* page, const QString& row_bwid, int column)
{
    find_all(page);
    // The row number is taken only after find_all, because it holds only for the table as it
    // stands at that moment.
    const int row = page->found_row_of(row_bwid);
    if (row < 0)
        return nullptr;
    QTableWidgetItem* cell = page->found_table->item(row, column);
    if (!cell)
        return nullptr;
    // visualItemRect is in viewport coordinates, so for a cell scrolled out of sight the click
    // would land outside the viewport and open nothing.
    page->found_table->scrollToItem(cell);
    QTest::mouseClick(page->found_table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page->found_table->visualItemRect(cell).center());
    QComboBox* combo = nullptr;
    // The row is looked up again at each poll, so a table refilled or sorted after the click does
    // not leave the search on a stale row. If the wait runs out, combo is still null and
    // offers_in() answers false.
    const bool opened = QTest::qWaitFor([&] {
        combo = qobject_cast<QComboBox*>(page->found_table->cellWidget(page->found_row_of(row_bwid), column));
        return combo != nullptr;
    });
    // An open popup takes the mouse, so it is closed before the test clicks anywhere else. The
    // combo and its entries stay readable.
    if (opened)
        combo->hidePopup();
    return combo;
}

// Does the list offer the record now? A view-tab list with the record of
// `shown` viewed; "cell:N" the found table's in-cell menu of column N in
// the row of `shown`.
bool offers(bw_admin_page* page, const QString& list, const QString& shown, const QString& bwid)
{
    if (list == QLatin1String("window:groups"))
    {
        // The content page's window of the groups that link the item, opened with its button.
        auto* content = qobject_cast<bw_page_content*>(page);
        // This list exists only on the content page, so any other page answers that nothing is
        // offered.
        if (!content)
            return false;
        // The item has to be viewed first, because the window shows the groups of the item on the
        // view tab.
        view(page, shown);
        bring_into_view(page, content->show_user_groups_button);
        click(content->show_user_groups_button);
        // A window that was not made or does not appear in time counts as not offering the group.
        if (!content->linked_user_groups || !QTest::qWaitForWindowExposed(content->linked_user_groups))
            return false;
        // The window is searched by name, not by id, so it can answer for quiz_group alone. The id
        // comparison makes the answer false for anything but ug-7, even when "Quiz takers" is
        // listed.
        const QString name = bw_tag_record(quiz_group).get_tag(QStringLiteral("name"));
        const bool offered = !content->linked_user_groups->findItems(name, Qt::MatchExactly).isEmpty()
                             && bw_tag_record(quiz_group).get_tag(QStringLiteral("bwid")) == bwid;
        // Hidden again so that the next call has to bring it up with the button, instead of
        // reading a window left open from before.
        content->linked_user_groups->hide();
        return offered;
    }
    if (list.startsWith(QLatin1String("cell:")))
    {
        // mid(5) drops the five characters of "cell:", so "cell:4" gives column 4.
        QComboBox* combo = open_cell_menu(page, shown, list.mid(5).toInt());
        const bool offered = offers_in(combo, nullptr, bwid);
        // A combo left in the cell would be found by the next call's wait, which could then read
        // entries from before the change on the server.
        page->remove_all_cell_widgets();
        return offered;
    }
    // With no record named, the page is left as it stands. The find, create and global lists need
    // no record, and created_record_is_offered relies on this to read a view-tab list without
    // viewing the record again.
    if (!shown.isEmpty())
        view(page, shown);
    const bw_form_control* control = list_named(page, list);
    // A control has a menu or a tick list, and both members are handed on because offers_in()
    // skips a null one.
    return control && offers_in(control->combo_box, control->list_table, bwid);
}

// Picks the record in a view-tab list as a person does: the menu's entry chosen, or the row ticked.
void pick(bw_admin_page* page, bw_form_control* control, const QString& bwid)
{
    // QVERIFY in a helper leaves only the helper: the test is marked as failed, but the caller
    // runs on. A caller that needs the pick to have happened must check for it.
    QVERIFY(control);
    if (QComboBox* combo = control->combo_box)
    {
        bring_into_view(page, combo);
        // The entry is found by its bare id, not by its text. An id the menu does not hold gives
        // index -1.
        choose(combo, combo->findData(bwid));
        return;
    }
    tick(page, control->list_table, bwid);
}

// The editor's local copy of a table has the record no more.
bool gone_locally(test_connect* connection, const QString& table, const QString& bwid)
{
    // Any table name other than the first two means the content records. The reference is to a
    // QPointer, so a table object already destroyed reads as null.
    const QPointer<bw_table>& local = table == QLatin1String("accounts")     ? connection->accounts_table
                                      : table == QLatin1String("usergroups") ? connection->usergroups_table
                                                                             : connection->content_records_table;
    // With no local table the answer is false, so a wait for a deletion cannot be satisfied by a
    // table that is not there.
    return local && local->get_record(bwid).isEmpty();
}

// The id's prefix decides: "ac-3" is in accounts, "ug-7" in usergroups, and everything else, such
// as "c-group-q", in content_records. A person's id would fall into content_records too, so this
// must not be asked about users.
QString table_of_record(const QString& bwid)
{
    if (bwid.startsWith(QLatin1String("ac-")))
        return QStringLiteral("accounts");
    if (bwid.startsWith(QLatin1String("ug-")))
        return QStringLiteral("usergroups");
    return QStringLiteral("content_records");
}
} // namespace

// Each test starts its own session on one administration page, changes records on the server,
// waits until the editor's local tables show the change, and only then questions the lists or the
// notices. That wait is what separates a list that was not updated from news that has not arrived
// yet. The specification text is the only state the tests share.
class tst_deleted_records_loopback : public QObject
{
    Q_OBJECT

    QString specification;

    // An owner's editor on the page, over a server holding the people, their
    // accounts, groups and content.
    bool start(admin_dock_session& s, const QString& page_name, const QString& gone_before_log_on = QString())
    {
        bw_test_people::fill(s.server.database(), 10);
        // The removal must follow the fill, which would otherwise put the record back. It comes
        // before the extra content and the quiz group are added, so it cannot take away one of
        // those.
        if (!gone_before_log_on.isEmpty())
            s.server.database().remove(table_of_record(gone_before_log_on), gone_before_log_on);
        for (const QString& record : extra_content)
            s.server.database().set_record(QStringLiteral("content_records"), record);
        s.server.database().set_record(QStringLiteral("usergroups"), quiz_group);
        s.server.log_on().user_type = 5;
        // The owner belongs to ac-1, so the tests can delete ac-3 without touching the account of
        // the person logged on.
        s.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                           "<account_id>ac-1</account_id>");
        // Starting comes last, so that the log-on sees the finished database and user details.
        return s.start_on_page(specification, page_name);
    }

    // The callers check the result for null before using it.
    static bw_admin_page* page_of_session(admin_dock_session& s, const QString& page_name)
    {
        return page_of(s.dock.get(), page_name);
    }

private slots:
    void initTestCase()
    {
        // The installed specification is looked for after the move to the executable's folder, so
        // the result does not depend on where the test was launched.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        bw_time_scale::set_factor(1.0);
    }

    // Each list that offers records of another table (and the content
    // page's lists of its own items) offers the record before the server
    // deletes it and no more at once after.
    void deleted_record_leaves_the_list_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("shown");    // the record viewed, or the found row, for the list
        QTest::addColumn<QString>("gone");     // the record the server deletes
        // These ids come from the same helper that fills the database, so they name records the
        // server really holds.
        const QString person = bw_test_people::user_bwid(0);
        const QString quiz = bw_test_people::content_bwid(1);
        const QString survey = bw_test_people::content_bwid(2);
        // An empty third value means that the list belongs to no viewed record. The id in the last
        // column also tells which table to delete from, through table_of_record().
        QTest::newRow("users, find Organization") << "page_users" << "find_accounts" << "" << "ac-3";
        QTest::newRow("users, view Organization") << "page_users" << "individual:account_id" << person << "ac-3";
        QTest::newRow("users, global Organization") << "page_users" << "global_edit_account" << "" << "ac-3";
        QTest::newRow("users, create Organization") << "page_users" << "create_account_menu" << "" << "ac-3";
        QTest::newRow("users, find group") << "page_users" << "find_user_group" << "" << "ug-1";
        QTest::newRow("users, global group") << "page_users" << "global_edit_user_groups" << "" << "ug-1";
        QTest::newRow("users, view groups") << "page_users" << "individual:user_groups" << person << "ug-1";
        QTest::newRow("users, find linked content") << "page_users" << "find_linked_content" << "" << quiz;
        QTest::newRow("users, global linked content") << "page_users" << "global_edit_linked_content" << "" << quiz;
        QTest::newRow("users, view linked content") << "page_users" << "individual:linked_content" << person << survey;
        QTest::newRow("content, find Organization") << "page_content" << "find_account" << "" << "ac-3";
        QTest::newRow("content, global Organization") << "page_content" << "global_edit_account" << "" << "ac-3";
        QTest::newRow("content, view Organizations") << "page_content" << "individual_accounts_box" << quiz << "ac-3";
        // The account cell is in column 5 of the content page's found table and in column 4 of the
        // user groups page's.
        QTest::newRow("content, found Organization cell") << "page_content" << "cell:5" << quiz << "ac-3";
        QTest::newRow("content, course content") << "page_content" << "individual_course_content_box" << "c-course-1"
                                                 << quiz;
        QTest::newRow("content, candidates' content") << "page_content" << "candidate_content_box" << survey << quiz;
        QTest::newRow("content, lender") << "page_content" << "individual_access_borrow" << quiz << "c-lender-1";
        // Only ug-7 works in this row: the window check in offers() knows no other group, and ug-7
        // links the quiz that is viewed.
        QTest::newRow("content, View > User groups") << "page_content" << "window:groups" << quiz << "ug-7";
        QTest::newRow("groups, find Organization") << "page_user_groups" << "find_ug_accounts" << "" << "ac-3";
        QTest::newRow("groups, global Organization") << "page_user_groups" << "global_edit_account" << "" << "ac-3";
        QTest::newRow("groups, view Organizations") << "page_user_groups" << "individual_accounts_box" << "ug-1" << "ac-3";
        QTest::newRow("groups, create Organization") << "page_user_groups" << "create_account_menu" << "" << "ac-3";
        QTest::newRow("groups, found Organization cell") << "page_user_groups" << "cell:4" << "ug-1" << "ac-3";
        // The groups page is tested with c-group-q because its candidates' access is
        // see_usergroup_membership. Content given one by one is not offered in these lists, as the
        // rows for created records show.
        QTest::newRow("groups, find linked content") << "page_user_groups" << "find_ug_linked_content" << "" << "c-group-q";
        QTest::newRow("groups, global linked content") << "page_user_groups" << "global_edit_linked_content" << ""
                                                       << "c-group-q";
        QTest::newRow("groups, view linked content") << "page_user_groups" << "individual_linked_content_box" << "ug-1"
                                                     << "c-group-q";
    }

    void deleted_record_leaves_the_list()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, list);
        QFETCH(QString, shown);
        QFETCH(QString, gone);
        admin_dock_session s;
        QVERIFY(start(s, page_name));
        bw_admin_page* page = page_of_session(s, page_name);
        QVERIFY(page);
        // Without this check a list that never held the record, or a misspelt list name, would
        // pass the test after the deletion.
        QVERIFY2(offers(page, list, shown, gone), "offered before the deletion");

        bw_test_server_relay::delete_record(s.server, table_of_record(gone), gone);
        // The wait is on the local table, not on the list, so the list is not given extra time of
        // its own.
        QTRY_VERIFY_WITH_TIMEOUT(gone_locally(s.connection.get(), table_of_record(gone), gone), slow);
        // Asked once and without polling: as soon as the local table has lost the record, the list
        // must have lost it too.
        QVERIFY2(!offers(page, list, shown, gone), "still offered after the deletion");
    }

    // A record created on the server joins at once, by its name, each list
    // that offers records like it, as a deleted one leaves it: the person
    // sees it in the list on screen, the record viewed before it came, with
    // the page never opened again. A list whose rule leaves it out (another
    // account's group for the user viewed, content not given that way)
    // does not offer it.
    void created_record_is_offered_data()
    {
        // The record is given whole, with its table, because the server does not hold it yet. The
        // last column is false where the list's own rule must keep the record out.
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("offered");
        const QString quiz = bw_test_people::content_bwid(1);
        const QString person = bw_test_people::user_bwid(0);    // a candidate of ac-1
        const QString account = QStringLiteral("<bwid>ac-9</bwid><name>Saltmarsh Institute</name>");
        const QString own_group = QStringLiteral("<bwid>ug-9</bwid><name>Harbour class</name><status>1</status>"
                                                 "<account_id><a>ac-1</a></account_id>");
        // It has the same id and name as own_group and differs only in its account, so any
        // difference in the result comes from the account alone.
        const QString other_group = QStringLiteral("<bwid>ug-9</bwid><name>Harbour class</name><status>1</status>"
                                                   "<account_id><a>ac-2</a></account_id>");
        const QString one_by_one =
            QStringLiteral("<bwid>c-new-9</bwid><name>Buoyage quiz</name><c_type>1</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id>"
                           "<candidate_access><available>see_individual_membership</available></candidate_access>");
        // replace() changes the string it is called on, so it works on a copy of the constant.
        // Each variant differs from one_by_one in a single value: the account here, the kind of
        // access in the next one.
        const QString other_account = QString(one_by_one).replace(QStringLiteral("<a>ac-1</a>"), QStringLiteral("<a>ac-2</a>"));
        const QString by_group = QString(one_by_one).replace(QStringLiteral("see_individual_membership"),
                                                             QStringLiteral("see_usergroup_membership"));
        // No access of its own: it borrows the group quiz's.
        const QString borrowing =
            QStringLiteral("<bwid>c-new-9</bwid><name>Buoyage quiz</name><c_type>1</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id><access_borrow>c-group-q</access_borrow>");
        QTest::newRow("users, find Organization") << "page_users" << "find_accounts" << "" << "accounts" << account << true;
        QTest::newRow("users, view Organization") << "page_users" << "individual:account_id" << person << "accounts"
                                                  << account << true;
        QTest::newRow("users, global Organization") << "page_users" << "global_edit_account" << "" << "accounts" << account
                                                    << true;
        QTest::newRow("users, create Organization") << "page_users" << "create_account_menu" << "" << "accounts"
                                                    << account << true;
        // The find and global lists offer a group of ac-2 as well; only the view tab of a person
        // in ac-1 leaves it out, as the row for another account's group checks.
        QTest::newRow("users, find group") << "page_users" << "find_user_group" << "" << "usergroups" << other_group << true;
        QTest::newRow("users, global group") << "page_users" << "global_edit_user_groups" << "" << "usergroups"
                                             << other_group << true;
        QTest::newRow("users, view groups") << "page_users" << "individual:user_groups" << person << "usergroups"
                                            << own_group << true;
        QTest::newRow("users, view groups, another account's") << "page_users" << "individual:user_groups" << person
                                                               << "usergroups" << other_group << false;
        QTest::newRow("users, find linked content") << "page_users" << "find_linked_content" << "" << "content_records"
                                                    << one_by_one << true;
        QTest::newRow("users, global linked content") << "page_users" << "global_edit_linked_content" << ""
                                                      << "content_records" << one_by_one << true;
        QTest::newRow("users, view linked content") << "page_users" << "individual:linked_content" << person
                                                    << "content_records" << one_by_one << true;
        // The same record is expected on the groups page further down, so the two pages split
        // content by how its access is given.
        QTest::newRow("users, find linked content, given by group") << "page_users" << "find_linked_content" << ""
                                                                    << "content_records" << by_group << false;
        // Access is given one by one, as this list wants, but the content belongs to ac-2 and the
        // person to ac-1.
        QTest::newRow("users, view linked content, another account's") << "page_users" << "individual:linked_content"
                                                                       << person << "content_records" << other_account
                                                                       << false;
        QTest::newRow("content, find Organization") << "page_content" << "find_account" << "" << "accounts" << account
                                                    << true;
        QTest::newRow("content, global Organization") << "page_content" << "global_edit_account" << "" << "accounts"
                                                      << account << true;
        QTest::newRow("content, view Organizations") << "page_content" << "individual_accounts_box" << quiz << "accounts"
                                                     << account << true;
        QTest::newRow("content, found Organization cell") << "page_content" << "cell:5" << quiz << "accounts" << account
                                                          << true;
        QTest::newRow("groups, find Organization") << "page_user_groups" << "find_ug_accounts" << "" << "accounts"
                                                   << account << true;
        QTest::newRow("groups, global Organization") << "page_user_groups" << "global_edit_account" << "" << "accounts"
                                                     << account << true;
        QTest::newRow("groups, view Organizations") << "page_user_groups" << "individual_accounts_box" << "ug-1"
                                                    << "accounts" << account << true;
        QTest::newRow("groups, create Organization") << "page_user_groups" << "create_account_menu" << "" << "accounts"
                                                     << account << true;
        QTest::newRow("groups, found Organization cell") << "page_user_groups" << "cell:4" << "ug-1" << "accounts"
                                                         << account << true;
        QTest::newRow("groups, find linked content") << "page_user_groups" << "find_ug_linked_content" << ""
                                                     << "content_records" << by_group << true;
        QTest::newRow("groups, global linked content") << "page_user_groups" << "global_edit_linked_content" << ""
                                                       << "content_records" << by_group << true;
        QTest::newRow("groups, view linked content") << "page_user_groups" << "individual_linked_content_box" << "ug-1"
                                                     << "content_records" << by_group << true;
        // The record has no candidate_access of its own. The list has to follow access_borrow to
        // c-group-q, whose value see_usergroup_membership lets it in.
        QTest::newRow("groups, view linked content, access borrowed") << "page_user_groups"
                                                                      << "individual_linked_content_box" << "ug-1"
                                                                      << "content_records" << borrowing << true;
        // The counterpart of the users page row for content given by group: here
        // see_individual_membership keeps the record out.
        QTest::newRow("groups, find linked content, given one by one") << "page_user_groups" << "find_ug_linked_content"
                                                                       << "" << "content_records" << one_by_one << false;
    }

    void created_record_is_offered()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, list);
        QFETCH(QString, shown);
        QFETCH(QString, table);
        QFETCH(QString, record);
        QFETCH(bool, offered);
        admin_dock_session s;
        QVERIFY(start(s, page_name));
        bw_admin_page* page = page_of_session(s, page_name);
        QVERIFY(page);
        // The id and name are read from the record's own markup, so a data row cannot disagree
        // with itself.
        const bw_tag_record fresh(record);
        const QString bwid = fresh.get_tag(QStringLiteral("bwid"));
        // The record the list belongs to is viewed before the new one comes.
        QVERIFY(!offers(page, list, shown, bwid));
        bw_test_server_relay::create_record(s.server, table, record);
        // Waiting for the local copy matters for the rows expecting false too: a list checked
        // before the record arrived would lack it for the wrong reason.
        QTRY_VERIFY_WITH_TIMEOUT(!gone_locally(s.connection.get(), table, bwid), slow);
        // Seen where it is, not after viewing the record again (the found table's menu opens on a click).
        const bool cell = list.startsWith(QLatin1String("cell:"));
        // The empty string keeps offers() from viewing the record again, which would refill the
        // list and hide a missing live update. A cell menu still needs the id, because it is
        // opened from that row.
        QCOMPARE(offers(page, list, cell ? shown : QString(), bwid), offered);
        // Nothing is left to read in either case: the record is not in the list, or offers() has
        // already removed the cell's menu.
        if (!offered || cell)
            return;
        // The control cannot be null here, since offers() has just found the record in it.
        const bw_form_control* control = list_named(page, list);
        const QString name = fresh.get_tag(QStringLiteral("name"));
        if (QComboBox* combo = control->combo_box)
        {
            // The new entry must be the last one or be followed by a text that sorts after it.
            // Only the entry below it is compared, not the one above.
            const int index = combo->findData(bwid);
            QCOMPARE(combo->itemText(index), name);
            // Among the others by its name.
            QVERIFY2(index + 1 >= combo->count() || QString::compare(combo->itemText(index + 1), name) > 0,
                     qPrintable(combo->itemText(index + 1)));
            return;
        }
        bool named = false;
        // Id and name must stand in the same row, in columns 0 and 1; the id in one row and the
        // name in another does not count.
        for (int row = 0; row < control->list_table->rowCount(); ++row)
            named = named || (control->list_table->item(row, 0)->text() == bwid && control->list_table->item(row, 1)->text() == name);
        QVERIFY(named);
    }

    // A record picked and not saved yet, deleted on the server before the
    // save: the save stores nothing of it, sends no change naming it, and
    // the person is told by the record's name.
    void save_naming_a_gone_record_is_refused_data()
    {
        // The key is the tag of the viewed record that the pick would change, and the name is what
        // the notice must show in place of the id.
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("name");
        const QString person = bw_test_people::user_bwid(0);
        // The last value has to be the name the filled database gives the record: "Fernhollow
        // School" for ac-3.
        QTest::newRow("users, Organization") << "page_users" << person << "account_id" << "individual:account_id"
                                             << "ac-3" << "Fernhollow School";
        QTest::newRow("users, linked content") << "page_users" << person << "linked_content"
                                               << "individual:linked_content" << bw_test_people::content_bwid(2)
                                               << "Knot tying survey";
        QTest::newRow("content, Organizations") << "page_content" << bw_test_people::content_bwid(1) << "account_id"
                                                << "individual_accounts_box" << "ac-3" << "Fernhollow School";
        QTest::newRow("groups, Organizations") << "page_user_groups" << "ug-1" << "account_id"
                                               << "individual_accounts_box" << "ac-3" << "Fernhollow School";
    }

    void save_naming_a_gone_record_is_refused()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        QFETCH(QString, list);
        QFETCH(QString, gone);
        QFETCH(QString, name);
        admin_dock_session s;
        QVERIFY(start(s, page_name));
        bw_admin_page* page = page_of_session(s, page_name);
        QVERIFY(page);
        // The table comes from the page because the viewed record may be a person, whose id
        // table_of_record() would place in content_records.
        const QString table = page_name == QLatin1String("page_users")      ? QStringLiteral("users")
                              : page_name == QLatin1String("page_content") ? QStringLiteral("content_records")
                                                                           : QStringLiteral("usergroups");
        // This value is compared again after the save. It must not name the record already, or the
        // pick would not add it and its absence later could not be checked.
        const QString before = held(s.server, table, shown, key);
        QVERIFY(!before.contains(gone));

        view(page, shown);
        pick(page, list_named(page, list), gone);
        // Proves that the pick left a change waiting. It also stops the test if pick() failed,
        // since a failed check in there returns only from the helper.
        QVERIFY(!page->change_queue.isEmpty());
        bw_test_server_relay::delete_record(s.server, table_of_record(gone), gone);
        // The editor must know of the deletion before the save is clicked, as the refusal under
        // test rests on what it holds locally.
        QTRY_VERIFY_WITH_TIMEOUT(gone_locally(s.connection.get(), table_of_record(gone), gone), slow);

        // Requests up to this point belong to the log-on and the viewing; mid(sent) below looks
        // only at those that follow.
        const int sent = s.server.requests().size();
        click(page->individual_save_button);
        // The connection's stay-alive round: whatever the click sent has reached the server.
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        // The slot is called directly instead of waiting for its timer. Messages on one connection
        // arrive in order, so once the server has counted this stay_alive, a change sent by the
        // click would already be among its requests.
        s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(QStringLiteral("stay_alive")) > alive, slow);
        // No request may mention the id, whatever its command; the failure text shows the
        // offending message.
        for (const bw_test_request& request : s.server.requests().mid(sent))
            QVERIFY2(!request.message.contains(gone), qPrintable(request.message));
        // Checked on the server's side as well: the stored value is exactly the one read before
        // the pick.
        QCOMPARE(held(s.server, table, shown, key), before);
        // The notice may appear a little later, so it is polled for. The id is then looked for in
        // what the person has been told by that time.
        QTRY_VERIFY_WITH_TIMEOUT(told(s.dock.get()).contains(name), slow);
        QVERIFY2(!told(s.dock.get()).contains(gone), qPrintable(told(s.dock.get())));
    }

    // A colleague's value naming an account the server deleted, pushed
    // after the deletion over an edit not sent yet: the notice names the
    // account by the name it had, never by its id.
    void notice_names_a_deleted_record()
    {
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_users")));
        // The cast to the users page is needed for individual_control, which is called on it
        // below.
        auto* page = qobject_cast<bw_page_users*>(page_of_session(s, QStringLiteral("page_users")));
        QVERIFY(page);
        const QString person = bw_test_people::user_bwid(0);
        view(page, person);
        // Leaves an edit of account_id unsaved. The value pushed below is for the same tag of the
        // same person, and that clash is what brings up the notice.
        pick(page, page->individual_control(QStringLiteral("account_id")), QStringLiteral("ac-2"));

        // The deletion is waited for, so the editor's accounts table no longer has ac-3 when the
        // pushed value names it. The name in the notice must therefore come from somewhere other
        // than the current record.
        bw_test_server_relay::delete_record(s.server, QStringLiteral("accounts"), QStringLiteral("ac-3"));
        QTRY_VERIFY_WITH_TIMEOUT(gone_locally(s.connection.get(), QStringLiteral("accounts"), QStringLiteral("ac-3")), slow);
        // A colleague's save the server took before the deletion, pushed after it.
        bw_test_database& db = s.server.database();
        // The change is written straight into the server's database, and the returned number picks
        // it out for the update message. The editor learns of it only through the push.
        const qint64 logged = db.change(QStringLiteral("users"), person, {QStringLiteral("account_id")},
                                        QStringLiteral("<account_id>ac-3</account_id>"));
        // The message goes to the first session, which is this editor's, as the test logs on no
        // other.
        QVERIFY(s.server.push(bw_test_pack_builder::sync_update_message(db, QStringLiteral("users"), {logged}),
                              s.server.sessions().at(0).session_id));
        // Finding the name is not enough: a notice showing both the name and the id would still
        // fail the check that follows.
        QTRY_VERIFY_WITH_TIMEOUT(told(s.dock.get()).contains(QStringLiteral("Fernhollow School")), slow);
        QVERIFY2(!told(s.dock.get()).contains(QStringLiteral("ac-3")), qPrintable(told(s.dock.get())));
    }

    // A colleague's value naming a record deleted before this editor logged
    // on, so never held by it, pushed over an edit not sent yet: the notice
    // says the record was deleted, never shows its id.
    void notice_names_a_record_deleted_before_log_on()
    {
        admin_dock_session s;
        // The third argument removes ac-3 before the log-on, so this editor has never received its
        // name and cannot show it.
        QVERIFY(start(s, QStringLiteral("page_users"), QStringLiteral("ac-3")));
        auto* page = qobject_cast<bw_page_users*>(page_of_session(s, QStringLiteral("page_users")));
        QVERIFY(page);
        // Confirms the starting point: the editor really does not offer ac-3.
        QVERIFY(!offers(page, QStringLiteral("find_accounts"), QString(), QStringLiteral("ac-3")));
        const QString person = bw_test_people::user_bwid(0);
        view(page, person);
        // As in the test before, an unsaved pick of ac-2 gives the pushed value something to clash
        // with.
        pick(page, page->individual_control(QStringLiteral("account_id")), QStringLiteral("ac-2"));

        bw_test_database& db = s.server.database();
        // The stored value names ac-3 although the accounts table has no such record, so the
        // editor is sent an id it cannot look up.
        const qint64 logged = db.change(QStringLiteral("users"), person, {QStringLiteral("account_id")},
                                        QStringLiteral("<account_id>ac-3</account_id>"));
        QVERIFY(s.server.push(bw_test_pack_builder::sync_update_message(db, QStringLiteral("users"), {logged}),
                              s.server.sessions().at(0).session_id));
        // The expected wording is read from the specification, so the test follows a change of
        // text there. It must not be empty, because contains() is true for an empty string and the
        // wait below would then pass with no notice at all.
        const QString deleted = bw_tag_record(specification).get_tag(QStringLiteral("user_spec.users_page.deleted_record_value"));
        QVERIFY(!deleted.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(s.dock.get()).contains(deleted), slow);
        QVERIFY2(!told(s.dock.get()).contains(QStringLiteral("ac-3")), qPrintable(told(s.dock.get())));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// has to be included after it for the test to link.
QTEST_MAIN(tst_deleted_records_loopback)
#include "tst_deleted_records_loopback.moc"
