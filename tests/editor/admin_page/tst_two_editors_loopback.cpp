// Two administrators on one record, each with a real connection and a real
// dock on one loopback test server that relays each saved change to the other
// logged-on editor, as a server serving two editors does. B types and does not
// save; A saves the same field; the server pushes A's change to B; B saves.
// B's field keeps what B typed, B is told the server's value, and B's save
// sends and stores what B's screen shows. A change of another field merges
// into B's view and B's save leaves it stored. The users, user groups,
// accounts and content pages alike; every value read back from the server.
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"
#include "bw_test_request.h"
#include "bw_test_server_accounts.h"
#include "bw_test_server_groups.h"
#include "bw_test_server_relay.h"
#include "bw_test_server_users.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "admin_view_clicks.h"
#include "scripted_answers.h"
#include "test_connect.h"

namespace
{
using namespace admin_view_clicks;

// The view tab's control of a record key: a line, or the content page's description box.
QWidget* control_of(bw_admin_page* page, const QString& key)
{
    bw_form_control* control = nullptr;
    if (auto* users = qobject_cast<bw_page_users*>(page))
        control = users->individual_control(key);
    else if (auto* groups = qobject_cast<bw_page_user_groups*>(page))
        control = key == QLatin1String("name") ? &groups->individual_name : &groups->individual_description;
    else if (auto* accounts = qobject_cast<bw_page_accounts*>(page))
        control = key == QLatin1String("name") ? &accounts->individual_name : &accounts->individual_id_number;
    else if (auto* content = qobject_cast<bw_page_content*>(page))
        control = key == QLatin1String("name") ? &content->individual_name : &content->individual_description;
    if (!control)
        return nullptr;
    if (control->line_edit)
        return control->line_edit;
    return control->text_edit;
}

// A record viewed, a field of it typed and saved from the view tab, as a person does.
void save_typed(bw_admin_page* page, const QString& bwid, const QString& key, const QString& text)
{
    view(page, bwid);
    retype(control_of(page, key), text);
    click(page->individual_save_button);
}

// The view tab's list of ticked rows for a key.
QTableWidget* list_of(bw_admin_page* page, const QString& key)
{
    bw_form_control* control = nullptr;
    if (auto* users = qobject_cast<bw_page_users*>(page))
        control = users->individual_control(key);
    else if (auto* groups = qobject_cast<bw_page_user_groups*>(page))
        control = key == QLatin1String("account_id") ? &groups->individual_accounts_box
                                                     : &groups->individual_linked_content_box;
    else if (auto* content = qobject_cast<bw_page_content*>(page))
        control = key == QLatin1String("account_id") ? &content->individual_accounts_box
                                                     : &content->individual_course_content_box;
    return control ? control->list_table.data() : nullptr;
}

bool ticked(QTableWidget* list, const QString& code)
{
    const int row = list_row(list, code);
    return row >= 0 && list->item(row, 1)->checkState() == Qt::Checked;
}

// A table cell typed into as a person does: a double click, all selected, the text, Return.
void type_into_table_cell(QTableWidget* table, int row, int column, const QString& text)
{
    QTableWidgetItem* cell = table->item(row, column);
    QVERIFY(cell);
    table->scrollToItem(cell);
    const QPoint at = table->visualItemRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// A row's tick box in a rules or categories table clicked as a person does.
void click_table_tick(QTableWidget* table, int row)
{
    table->scrollToItem(table->item(row, 1));
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 10, cell.center().y()));
}

// The first row of a rules or categories table not ticked, -1 when every one is.
int first_free_row(QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 1) && table->item(row, 1)->checkState() != Qt::Checked)
            return row;
    return -1;
}

// The server's own answer to a page's change command.
bw_test_reply page_answer(bw_test_server& server, const QString& page_name, const bw_test_request& request)
{
    if (page_name == QLatin1String("page_users"))
        return bw_test_server_users::of(server).answer(request);
    if (page_name == QLatin1String("page_user_groups"))
        return bw_test_server_groups::of(server).answer(request);
    if (page_name == QLatin1String("page_accounts"))
        return bw_test_server_accounts::of(server).answer(request);
    return *server.content_commands().answer(server, request);
}

// The server holds the first content change command of one session back,
// unanswered, in `waiting`, and answers every other.
void hold_first_content_save(bw_test_dock_session& s, const QString& session, bw_test_request& waiting)
{
    s.server.set_handler(QStringLiteral("editor_content_change"), [&s, session, &waiting](const bw_test_request& request) {
        if (request.session_id != session || !waiting.message.isEmpty())
            return *s.server.content_commands().answer(s.server, request);
        waiting = request;
        return bw_test_reply::none();
    });
}

// The server holds every change command of one session back, unanswered,
// in `waiting` while `holding`, and answers every other; let_through()
// answers the held ones in the order they were sent.
struct held_saves
{
    held_saves(bw_test_server& to, const QString& command, const QString& session, bw_test_handler answer_with,
               bool hold = true)
        : server(to), answer(std::move(answer_with)), holding(hold)
    {
        server.set_handler(command, [this, session](const bw_test_request& request) {
            if (request.session_id != session || !holding)
                return answer(request);
            waiting.append(request);
            return bw_test_reply::none();
        });
    }
    held_saves(const held_saves&) = delete;
    held_saves& operator=(const held_saves&) = delete;

    void let_through()
    {
        holding = false;
        for (const bw_test_request& request : qAsConst(waiting))
            server.push(answer(request), request.session_id);
    }

    bw_test_server& server;
    bw_test_handler answer;
    bool holding;
    QList<bw_test_request> waiting;
};

// A found cell typed into as a person does.
void type_into_cell(bw_admin_page* page, const QString& bwid, int column, const QString& text)
{
    const int row = page->found_row_of(bwid);
    QVERIFY(row >= 0);
    type_into_table_cell(page->found_table, row, column, text);
    QTRY_COMPARE(page->found_table->item(page->found_row_of(bwid), column)->text(), text);
}

// The results rules table of an item, opened as a person does: the item
// viewed, its screens tab, its first version in the tree, the settings tab.
QTableWidget* open_rules(bw_dock* dock, bw_page_content* page, const QString& bwid)
{
    bw_edit* editor = open_editor(dock, page, bwid, 0);
    return editor ? editor->results_rules_table.data() : nullptr;
}
} // namespace

class tst_two_editors_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    // How often each kind of step the simulation played.
    QMap<QString, int> played;
    static QList<quint32> fixed_seeds()
    {
        // 92446149 found a row both people ticked dropped from one screen unseen.
        // 423034814 found a later push dropping a row of this person's first of two saves, untold.
        // 63419774 found a row taken out by the middle one of three saves put back, untold.
        // 13 and 20 drop the line while a save is held.
        // 30755072 found a drop untold: the page's save question, asked as the line closed, opened another.
        // 252301096 found a drop untold: A's save of the value B's held save sent read to B's page as B's
        // stored, so only the connection knew B's request waited, and a save sent as the line closed opened another.
        // 982921066 found a colleague's later save taking out a row this person saved before the line
        // dropped, untold: the page forgot that save as it was cleared.
        // 2 and 5 found the content page showing nothing after Yes to its save question asked as
        // the idle line closed, its Save unusable. 23 and 30 close the users page's idle line
        // under a question; 42 answers No there.
        return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 23, 30, 42, 92446149, 423034814, 63419774, 30755072,
                252301096, 982921066};
    }

    // Editors A (the session's dock) and B (its second dock) logged on to one
    // server that relays changes, each showing the page.
    bool start_editors(bw_test_dock_session& s, const QString& folder, const QString& page_name)
    {
        bw_test_people::fill(s.server.database(), 10);
        // An exam with a version, whose screens tab shows its results rules.
        s.server.database().set_record(QStringLiteral("content_records"),
                                       QStringLiteral("<bwid>c-exam-r</bwid><name>Rules exam</name><c_type>1</c_type>"
                                                      "<status>1</status><version0>v</version0>"
                                                      "<account_id><a>ac-1</a></account_id>"));
        // An account as a server holds it, with its limits and expiry.
        s.server.database().set_record(QStringLiteral("accounts"),
                                       QStringLiteral("<bwid>ac-2</bwid><name>Brackwater Academy</name><status>1</status>"
                                                      "<maximum_users>500</maximum_users><expiry>20991231</expiry>"));
        bw_test_server_relay::of(s.server).on = true;
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                           "<account_id>ac-1</account_id>");
        if (!s.start(specification, folder) || !s.start_second_editor(specification, folder) || !s.wait_for_status()
            || !bw_sync_fixture::wait_for([&] { return !s.second_connection->status_information_text.isEmpty(); })
            || s.server.sessions().size() != 2 || !s.show_page(page_name, QSize(1200, 900)))
            return false;
        bw_dock* dock_b = s.second_dock.get();
        dock_b->combo_change(page_name);
        dock_b->resize(1200, 900);
        dock_b->move(40, 40);
        dock_b->show();
        return QTest::qWaitForWindowExposed(dock_b);
    }

    // The requests a click on a save button sends: the connection's
    // stay-alive round after it has reached the server, so nothing the click
    // sent is still on its way.
    static QList<bw_test_request> sent_by_click(bw_test_dock_session& s, test_connect* connection, QWidget* button)
    {
        const int before = s.server.requests().size();
        click(button);
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        connection->activity_timer_slot();
        if (!QTest::qWaitFor([&] { return s.server.count(QStringLiteral("stay_alive")) > alive; }, slow))
            return {bw_test_request()};
        return s.server.requests().mid(before);
    }

    // An exam with a version, two pass categories with result texts, two
    // results rules, the second without a text of its own, and a category.
    static QString graded_exam()
    {
        return QStringLiteral("<bwid>c-exam-g</bwid><name>Graded exam</name><c_type>1</c_type><status>1</status>"
                              "<version0>v</version0><account_id><a>ac-1</a></account_id><pass_category>"
                              "<level_1><pass>1</pass><result_description>Pass</result_description></level_1>"
                              "<level_2><pass>1</pass><result_description>Merit</result_description></level_2>"
                              "</pass_category><pass_rules><rule_list>rule-0001,rule-0002</rule_list><rule-0001>"
                              "<rule_type>0</rule_type><level>1</level><cat>0</cat><comp>3</comp><num>50</num>"
                              "<text>Well done</text></rule-0001><rule-0002><rule_type>0</rule_type><level>2</level>"
                              "<cat>0</cat><comp>3</comp><num>80</num><text></text></rule-0002></pass_rules><bwcats>"
                              "<cat_list>cat-0001</cat_list><cat-0001><cat_name>Part one</cat_name><cat_type>0</cat_type>"
                              "<force>0</force><s_list></s_list><text></text></cat-0001></bwcats>");
    }

    // An exam that lends its settings to others.
    static QString lending_exam()
    {
        return QStringLiteral("<bwid>c-lender-1</bwid><name>Lending exam</name><c_type>1</c_type><status>1</status>"
                              "<lend_settings>1</lend_settings><account_id><a>ac-1</a></account_id>");
    }

    // Editors A and B on the page of that name, each dock's page seen as page_type.
    template <class page_type>
    struct page_editors
    {
        scripted_answers answers;
        QTemporaryDir folder;
        bw_test_dock_session s;
        bw_dock* dock_a = nullptr;
        bw_dock* dock_b = nullptr;
        page_type* a = nullptr;
        page_type* b = nullptr;
        QString session_a;
        QString session_b;
    };

    template <class page_type>
    bool start_on_page(page_editors<page_type>& e, const QString& page_name)
    {
        if (!start_editors(e.s, e.folder.path(), page_name))
            return false;
        e.dock_a = e.s.dock.get();
        e.dock_b = e.s.second_dock.get();
        e.a = qobject_cast<page_type*>(page_of(e.dock_a, page_name));
        e.b = qobject_cast<page_type*>(page_of(e.dock_b, page_name));
        e.session_a = e.s.server.sessions().at(0).session_id;
        e.session_b = e.s.server.sessions().at(1).session_id;
        return e.a && e.b;
    }

    // Editors A and B on the content page, with its records (the graded exam
    // unless named) set on the server first, in the order given.
    struct content_editors : page_editors<bw_page_content>
    {
        const QString table = QStringLiteral("content_records");
        const QString exam = QStringLiteral("c-exam-g");
    };

    bool start_on_content(content_editors& e, const QStringList& records = {graded_exam()})
    {
        for (const QString& record : records)
            e.s.server.database().set_record(e.table, record);
        return start_on_page(e, QStringLiteral("page_content"));
    }

    // B makes the exam borrow a group of settings from the first lender, on
    // the view tab, and saves. False when the menu does not offer the lender.
    static bool b_borrows_and_saves(content_editors& e, const bw_form_control& menu)
    {
        return b_borrows_and_saves(e.dock_b, e.b, e.exam, menu);
    }

    static bool b_borrows_and_saves(bw_dock* dock_b, bw_page_content* b, const QString& exam, const bw_form_control& menu)
    {
        dock_b->activateWindow();
        if (!QTest::qWaitFor([&] { return dock_b->isActiveWindow(); }))
            return false;
        view(b, exam);
        QComboBox* borrow = menu.combo_box;
        if (!borrow || borrow->findData(QStringLiteral("c-lender-1")) < 0)
            return false;
        bring_into_view(b, borrow);
        choose(borrow, borrow->findData(QStringLiteral("c-lender-1")));
        click(b->individual_save_button);
        return true;
    }

    // What B's dock tells the person now.
    // Saves of one list by A and B, each made as a person makes it in that
    // person's window, each ending once both screens have it.
    struct list_saves
    {
        page_editors<bw_admin_page>& e;
        QString table, bwid, key;

        bool view_both()
        {
            for (bw_dock* dock : {e.dock_a, e.dock_b})
            {
                dock->activateWindow();
                if (!QTest::qWaitFor([dock] { return dock->isActiveWindow(); }))
                    return false;
                view(dock == e.dock_a ? e.a : e.b, bwid);
            }
            return !QTest::currentTestFailed();
        }

        // Ticks or unticks the rows and saves.
        bool save_ticks(bw_dock* dock, bw_admin_page* page, const QStringList& rows, bool on)
        {
            dock->activateWindow();
            if (!QTest::qWaitFor([dock] { return dock->isActiveWindow(); }))
                return false;
            for (const QString& row : rows)
                tick(page, list_of(page, key), row);
            click(page->individual_save_button);
            return QTest::qWaitFor(
                [&] {
                    for (const QString& row : rows)
                        if (held(e.s.server, table, bwid, key).contains(row) != on
                            || ticked(list_of(e.a, key), row) != on || ticked(list_of(e.b, key), row) != on)
                            return false;
                    return e.a->sent_unconfirmed.isEmpty() && e.b->sent_unconfirmed.isEmpty();
                },
                slow);
        }

        // The person was told, in words, that a colleague's save took out what they saved.
        bool told_a_colleague_took_it_out(bw_dock* dock, bw_admin_page* page, const QString& caption)
        {
            const QString colleague = bw_tag_record(page->page_spec.get_tag(QStringLiteral("pushed_over_saved_warning")))
                                          .data.section(QStringLiteral("__field__"), 0, 0);
            if (colleague.isEmpty() || !QTest::qWaitFor([&] { return told(dock).contains(colleague); }, slow))
                return false;
            const QString text = told(dock);
            if (!text.contains(caption) || text.contains(key) || text.contains(QLatin1Char('<')))
                qWarning("told: %s", qPrintable(text));
            return text.contains(caption) && !text.contains(key) && !text.contains(QLatin1Char('<'));
        }
    };

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        // Real time: the connections' own stay-alive rounds run as they do for a person.
        bw_time_scale::set_factor(1.0);
    }

    // What the simulation played; with the fixed seeds, each kind at least once.
    void cleanupTestCase()
    {
        if (played.isEmpty())
            return;
        QStringList lines;
        for (auto kind = played.constBegin(); kind != played.constEnd(); ++kind)
            lines << QStringLiteral("%1: %2").arg(kind.key()).arg(kind.value());
        qInfo().noquote() << "simulation played:" << lines.join(QStringLiteral(", "));
        if (!qEnvironmentVariableIsEmpty("BW_TWO_EDITORS_SEEDS") || played.value(QStringLiteral("seeds")) < fixed_seeds().size())
            return;
        for (const char* kind : {"field typed", "row added", "row removed", "exclusive choice ticked", "save",
                                 "save held in flight", "held saves let through", "a save landing while another is held",
                                 "line dropped with a save held",
                                 "save question open over a closed line, Yes", "save question open over a closed line, No"})
            QVERIFY2(played.value(QLatin1String(kind)) > 0, kind);
    }

    // B's edit kept over A's pushed value, then typed back to A's value in
    // the users page, in the found table or in the view tab: the edit is
    // withdrawn, B's save sends nothing of it, and the found row shows the
    // server's value.
    void users_edit_typed_back_to_the_pushed_value_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("in_view");   // B edits in the view tab, else in the found table
        QTest::addColumn<QString>("a_value");
        QTest::addColumn<QString>("b_value");
        QTest::newRow("first name cell") << "first_name" << 2 << false << "Ironvale-A" << "Ironvale-B";
        QTest::newRow("last name cell") << "last_name" << 3 << false << "Ironvale-A" << "Ironvale-B";
        QTest::newRow("username cell") << "username" << 4 << false << "ironvalea" << "ironvaleb";
        QTest::newRow("last name field") << "last_name" << 3 << true << "Ironvale-A" << "Ironvale-B";
    }

    void users_edit_typed_back_to_the_pushed_value()
    {
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(bool, in_view);
        QFETCH(QString, a_value);
        QFETCH(QString, b_value);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        const QString person = bw_test_people::user_bwid(7);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        if (in_view)
        {
            view(e.b, person);
            retype(control_of(e.b, key), b_value);
        }
        else
        {
            click_tab(e.b->tab_widget, e.b->tab_widget->indexOf(e.b->find_tab));
            click(e.b->find_button);
            type_into_cell(e.b, person, column, b_value);
        }
        QTRY_COMPARE(e.b->change_queue.size(), 1);

        e.s.dock->activateWindow();
        save_typed(e.a, person, key, a_value);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key), a_value, slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(a_value), slow);

        // B types A's value back: nothing is left to send.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        if (in_view)
            retype(control_of(e.b, key), a_value);
        else
            type_into_cell(e.b, person, column, a_value);
        QVERIFY(e.b->change_queue.isEmpty());
        QCOMPARE(e.b->found_table->item(e.b->found_row_of(person), column)->text(), a_value);
        for (const bw_test_request& request : sent_by_click(e.s, e.s.second_connection.get(),
                                                            in_view ? e.b->individual_save_button.data() : e.b->save_button.data()))
            QVERIFY2(!request.command.isEmpty() && !request.command.endsWith(QLatin1String("_change")),
                     qPrintable(request.message));
        QCOMPARE(held(e.s.server, QStringLiteral("users"), person, key), a_value);
    }

    void pushed_change_meets_an_unsent_edit_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("b_key");    // the field B types into and does not save
        QTest::addColumn<QString>("a_key");    // the field A saves meanwhile
        QTest::addColumn<QString>("caption");  // the field's label, when both are one
        const QString person = bw_test_people::user_bwid(7);
        const QString lesson = bw_test_people::content_bwid(3);
        QTest::newRow("users, same field") << "page_users" << "users" << person << "last_name" << "last_name" << "Last name";
        QTest::newRow("users, other field") << "page_users" << "users" << person << "first_name" << "last_name" << "";
        QTest::newRow("user groups, same field") << "page_user_groups" << "usergroups" << "ug-1" << "name" << "name" << "Name";
        QTest::newRow("user groups, other field")
            << "page_user_groups" << "usergroups" << "ug-1" << "description" << "name" << "";
        QTest::newRow("accounts, same field") << "page_accounts" << "accounts" << "ac-2" << "name" << "name" << "Name";
        QTest::newRow("accounts, other field") << "page_accounts" << "accounts" << "ac-2" << "id_number" << "name" << "";
        QTest::newRow("content, same field") << "page_content" << "content_records" << lesson << "name" << "name" << "Name";
        QTest::newRow("content, other field")
            << "page_content" << "content_records" << lesson << "description" << "name" << "";
    }

    void pushed_change_meets_an_unsent_edit()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, b_key);
        QFETCH(QString, a_key);
        QFETCH(QString, caption);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        QVERIFY(e.a && e.b && e.a != e.b);

        const QString a_value = QStringLiteral("Ironvale-A");
        const QString b_value = QStringLiteral("Ironvale-B");
        const QString before_a = held(e.s.server, table, bwid, a_key);
        const QString before_b = held(e.s.server, table, bwid, b_key);

        // 1. B types and does not save.
        e.dock_b->activateWindow();
        view(e.b, bwid);
        QWidget* b_field = control_of(e.b, b_key);
        QVERIFY(b_field);
        QCOMPARE(text_of(b_field), before_b);
        retype(b_field, b_value);
        QCOMPARE(e.b->change_queue.size(), 1);

        // 2. A saves the field.
        e.s.dock->activateWindow();
        save_typed(e.a, bwid, a_key, a_value);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, a_key), a_value, slow);

        // 3. The server pushes A's change to B.
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, a_key), a_value, slow);
        QCOMPARE(text_of(b_field), b_value);
        const QString told = admin_view_clicks::told(e.dock_b);
        if (a_key == b_key)
        {
            // B is told which field the server changed, and to what.
            QVERIFY2(told.contains(a_value), qPrintable(told));
            QVERIFY2(told.contains(caption), qPrintable(told));
            // The heading names the record as B's field shows it.
            const QString heading = e.b->title_label->text();
            QVERIFY2(heading.contains(b_value) && !heading.contains(a_value), qPrintable(heading));
        }
        else
        {
            // Another field merges into B's view, and nothing is said of it.
            QTRY_COMPARE(text_of(control_of(e.b, a_key)), a_value);
            QVERIFY2(!told.contains(a_value), qPrintable(told));
        }

        // 4. B saves: what B's screen shows is sent and stored.
        const int sent_before = e.s.server.requests().size();
        e.dock_b->activateWindow();
        click(e.b->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, b_key), b_value, slow);
        QString command;
        for (int i = sent_before; i < e.s.server.requests().size(); ++i)
            if (e.s.server.requests().at(i).command.endsWith(QLatin1String("_change")))
                command = e.s.server.requests().at(i).message;
        QVERIFY2(command.contains(QLatin1Char('>') + b_value + QLatin1Char('<')), qPrintable(command));
        if (a_key != b_key)
        {
            // B's save sent B's field alone: A's change stands.
            QVERIFY2(!command.contains(a_value), qPrintable(command));
            QCOMPARE(held(e.s.server, table, bwid, a_key), a_value);
            QVERIFY(before_a != a_value);
        }
        // A's screen follows the server.
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, b_key), b_value, slow);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.a, b_key)), b_value, slow);
        QVERIFY(e.b->change_queue.isEmpty());
    }

    // B saves a field; before the server gets to B's save it stores A's save
    // of the same field and pushes it. While B's save is in flight B's field
    // keeps what B saved, untold; B's save then lands last and both screens
    // and the server hold B's value.
    void own_save_in_flight_meets_a_pushed_value()
    {
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        const QString person = bw_test_people::user_bwid(7);
        const QString key = QStringLiteral("last_name");
        const QString a_value = QStringLiteral("Ironvale-A");
        const QString b_value = QStringLiteral("Ironvale-B");

        // The server holds the first change command back, unanswered, and answers the others.
        bool hold = true;
        bw_test_request waiting;
        e.s.server.set_handler(QStringLiteral("editor_users_change"), [&](const bw_test_request& request) {
            if (!hold)
                return bw_test_server_users::of(e.s.server).answer(request);
            hold = false;
            waiting = request;
            return bw_test_reply::none();
        });

        e.s.dock->activateWindow();
        view(e.a, person);
        retype(control_of(e.a, key), a_value);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, person);
        QWidget* b_field = control_of(e.b, key);
        retype(b_field, b_value);
        click(e.b->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!hold, slow);
        QVERIFY(e.b->change_queue.isEmpty());

        // A's save reaches the server first and is pushed to B.
        e.s.dock->activateWindow();
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key), a_value, slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, key), a_value, slow);
        QCOMPARE(text_of(b_field), b_value);
        QVERIFY2(!told(e.dock_b).contains(a_value), qPrintable(told(e.dock_b)));

        // B's save is taken now: the later save stands everywhere.
        e.s.server.push(bw_test_server_users::of(e.s.server).answer(waiting), waiting.session_id);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key), b_value, slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, key), b_value, slow);
        QCOMPARE(text_of(b_field), b_value);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.a, key)), b_value, slow);
        QVERIFY(e.b->change_queue.isEmpty());
    }

    // A changes a field and saves; the server holds the save. B's save of
    // another field frees A's Save. A types the field back to what the server
    // holds and saves again: the save on its way would store A's first value,
    // so the second one is sent too, and the server ends on what A's screen shows.
    void typed_back_while_the_save_is_on_its_way_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("other_key");   // the field B saves meanwhile
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "ac-2" << "name" << "id_number";
        QTest::newRow("content") << "page_content" << "content_records" << bw_test_people::content_bwid(3)
                                 << "name" << "description";
    }

    void typed_back_while_the_save_is_on_its_way()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, other_key);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const bool content = page_name == QLatin1String("page_content");
        bw_test_server& server = e.s.server;
        auto answer = [&server, content](const bw_test_request& request) {
            return content ? *server.content_commands().answer(server, request)
                           : bw_test_server_accounts::of(server).answer(request);
        };
        // The server holds A's first change command back, unanswered, and answers the others.
        bw_test_request waiting;
        server.set_handler(content ? QStringLiteral("editor_content_change") : QStringLiteral("editor_accounts_change"),
                           [&](const bw_test_request& request) {
                               if (request.session_id != e.session_a || !waiting.message.isEmpty())
                                   return answer(request);
                               waiting = request;
                               return bw_test_reply::none();
                           });
        const QString stored = held(server, table, bwid, key);
        const QString first = QStringLiteral("Ironvale-A");
        QVERIFY(!stored.isEmpty() && stored != first);

        e.dock_a->activateWindow();
        save_typed(e.a, bwid, key, first);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        save_typed(e.b, bwid, other_key, QStringLiteral("Ironvale-B"));
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, other_key), QStringLiteral("Ironvale-B"), slow);
        QTRY_VERIFY(e.a->individual_save_button->isEnabled());

        e.dock_a->activateWindow();
        QTRY_VERIFY(e.dock_a->isActiveWindow());
        retype(control_of(e.a, key), stored);
        click(e.a->individual_save_button);
        server.push(answer(waiting), waiting.session_id);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && server.idle(), slow);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && server.idle(), slow);
        QCOMPARE(text_of(control_of(e.a, key)), stored);
        QCOMPARE(held(server, table, bwid, key), stored);
        QCOMPARE(stored_value(e.a, key), stored);
    }

    // A list of rows edited by two people keeps both people's rows: B ticks a
    // row and does not save, A ticks another and saves; B's screen shows both,
    // and B's save stores both.
    void list_edits_keep_both_peoples_rows_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("a_row");
        QTest::addColumn<QString>("b_row");
        QTest::newRow("users, groups ticked") << "page_users" << "users" << bw_test_people::user_bwid(3)
                                              << "user_groups" << "ug-1" << "ug-4";
        QTest::newRow("content, organisations") << "page_content" << "content_records" << bw_test_people::content_bwid(3)
                                                << "account_id" << "ac-1" << "ac-3";
    }

    void list_edits_keep_both_peoples_rows()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, a_row);
        QFETCH(QString, b_row);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(a_row));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(b_row));

        // B ticks a row and does not save.
        e.dock_b->activateWindow();
        view(e.b, bwid);
        tick(e.b, list_of(e.b, key), b_row);
        QCOMPARE(e.b->change_queue.size(), 1);

        // A ticks another and saves; the server pushes it to B.
        e.s.dock->activateWindow();
        view(e.a, bwid);
        tick(e.a, list_of(e.a, key), a_row);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, table, bwid, key).contains(a_row), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.b, key).contains(a_row), slow);

        // B's screen shows both rows ticked before B saves.
        QTRY_VERIFY(ticked(list_of(e.b, key), a_row));
        QVERIFY(ticked(list_of(e.b, key), b_row));

        // B's save stores both people's rows, and both screens show them.
        e.dock_b->activateWindow();
        click(e.b->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, table, bwid, key).contains(b_row), slow);
        QVERIFY2(held(e.s.server, table, bwid, key).contains(a_row), qPrintable(held(e.s.server, table, bwid, key)));
        QTRY_VERIFY_WITH_TIMEOUT(ticked(list_of(e.a, key), b_row), slow);
        QVERIFY(ticked(list_of(e.a, key), a_row));
        QVERIFY(ticked(list_of(e.b, key), a_row) && ticked(list_of(e.b, key), b_row));
    }

    // Both people tick the same row; B also changes another row and does not
    // save. A saves: B's screen keeps B's rows. B then unticks the shared row,
    // and A saves another change of the list that still holds it: the row
    // B took out stays out on B's screen, and B's save leaves it out.
    void row_both_ticked_then_taken_out_stays_out_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shared");     // ticked by both
        QTest::addColumn<QString>("b_other");    // toggled by B alone, unsent
        QTest::addColumn<QString>("a_other");    // a stored row A unticks in a second save
        QTest::newRow("users, groups") << "page_users" << "users" << bw_test_people::user_bwid(0) << "user_groups"
                                       << "ug-4" << "ug-1" << "ug-1";
        QTest::newRow("user groups, organisations") << "page_user_groups" << "usergroups" << "ug-1" << "account_id"
                                                    << "ac-3" << "ac-2" << "ac-1";
    }

    void row_both_ticked_then_taken_out_stays_out()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, shared);
        QFETCH(QString, b_other);
        QFETCH(QString, a_other);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(shared));
        QVERIFY(held(e.s.server, table, bwid, key).contains(a_other));
        const bool b_other_stored = held(e.s.server, table, bwid, key).contains(b_other);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, bwid);
        tick(e.b, list_of(e.b, key), shared);
        tick(e.b, list_of(e.b, key), b_other);

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        view(e.a, bwid);
        tick(e.a, list_of(e.a, key), shared);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.b, key).contains(shared), slow);
        QVERIFY(ticked(list_of(e.b, key), shared));

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        tick(e.b, list_of(e.b, key), shared);
        QVERIFY(!ticked(list_of(e.b, key), shared));

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        tick(e.a, list_of(e.a, key), a_other);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!stored_value(e.b, key).contains(a_other), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.s.server.idle(), slow);
        QVERIFY2(!ticked(list_of(e.b, key), shared), qPrintable(e.b->unsent_value(bwid, key)));

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        click(e.b->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(e.s.server, table, bwid, key).contains(shared), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.b->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QCOMPARE(held(e.s.server, table, bwid, key).contains(b_other), !b_other_stored);
        QTRY_VERIFY_WITH_TIMEOUT(!ticked(list_of(e.a, key), shared), slow);
    }

    // A record deleted on the server while B edits it: B is told at once, B's
    // typed value stays readable, nothing is sent for it, and the save buttons
    // stay usable: B's next save of another record goes out and is stored.
    void record_deleted_while_edited_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("other");   // another record B then saves
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");    // how B knows the deleted record
        QTest::newRow("users") << "page_users" << "users" << bw_test_people::user_bwid(7)
                               << bw_test_people::user_bwid(8) << "last_name" << bw_test_people::username(7);
        QTest::newRow("user groups") << "page_user_groups" << "usergroups" << "ug-1" << "ug-2" << "name"
                                     << "Morning class";
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "ac-2" << "ac-3" << "name"
                                  << "Brackwater Academy";
        QTest::newRow("content") << "page_content" << "content_records" << bw_test_people::content_bwid(3)
                                 << bw_test_people::content_bwid(1) << "name" << "Map reading lesson";
    }

    void record_deleted_while_edited()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, other);
        QFETCH(QString, key);
        QFETCH(QString, name);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString typed = QStringLiteral("Ironvale-B");

        e.dock_b->activateWindow();
        view(e.b, bwid);
        QWidget* field = control_of(e.b, key);
        retype(field, typed);

        // The server deletes the record: B is told at once and by name.
        bw_test_server_relay::delete_record(e.s.server, table, bwid);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(name), slow);
        const QString deleted = bw_tag_record(e.b->page_spec.get_tag(QStringLiteral("deleted_on_server_warning")))
                                    .data.section(QStringLiteral("__name__"), 1);
        QVERIFY(!deleted.isEmpty());
        QVERIFY2(told(e.dock_b).contains(deleted), qPrintable(told(e.dock_b)));
        // What B typed stays readable; the save buttons stay usable.
        QCOMPARE(text_of(field), typed);
        QVERIFY(e.b->individual_save_button->isEnabled());
        click(e.b->individual_save_button);
        QVERIFY(e.b->individual_save_button->isEnabled());
        QVERIFY(e.b->change_queue.isEmpty());

        // B's next save goes out and is stored; nothing went for the deleted record.
        save_typed(e.b, other, key, typed);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, other, key), typed, slow);
        for (const bw_test_request& request : e.s.server.requests())
        {
            if (request.command.endsWith(QLatin1String("_change")))
                QVERIFY2(!request.message.contains(bwid), qPrintable(request.message));
        }
        QVERIFY(e.s.server.database().record(table, bwid).isEmpty());
    }

    // A record the server created with a name alone, shown by A and B: B's
    // save of a field is confirmed to B and shown on A's screen, and its
    // deletion on the server is told to both.
    void short_record_follows_the_server_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "<bwid>ac-9</bwid><name>Kent</name>" << "id_number"
                                  << "KX-17";
        QTest::newRow("user groups") << "page_user_groups" << "usergroups" << "<bwid>ug-9</bwid><name>Kent</name>"
                                     << "description" << "Kestrels";
    }

    void short_record_follows_the_server()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString bwid = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        bw_test_server_relay::create_record(e.s.server, table, record);
        for (bw_admin_page* page : {e.a, e.b})
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    find_all(page);
                    return page->found_row_of(bwid) >= 0;
                }(),
                slow);
        e.s.dock->activateWindow();
        view(e.a, bwid);
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        save_typed(e.b, bwid, key, typed);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, key), typed, slow);
        // Both screens show it; B's save is confirmed by its echo, not left to its wait.
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.a, key)), typed, slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.b->sent_unconfirmed.isEmpty(), slow);
        QCOMPARE(text_of(control_of(e.b, key)), typed);
        QVERIFY(told(e.dock_b).isEmpty());

        bw_test_server_relay::delete_record(e.s.server, table, bwid);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(QStringLiteral("Kent")), slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(QStringLiteral("Kent")), slow);
        QCOMPARE(e.a->found_row_of(bwid), -1);
    }

    // The notice names what the screen shows and never a password; it stays
    // through the next message and the question before leaving the record,
    // and goes once the person has left it.
    void notice_speaks_as_the_screen_does()
    {
        page_editors<bw_page_users> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        const QString person = bw_test_people::user_bwid(7);
        const QString password = QStringLiteral("secretb1");

        // B types a password and a type, and does not save.
        e.dock_b->activateWindow();
        view(e.b, person);
        QLineEdit* b_password = e.b->individual_control(QStringLiteral("password"))->line_edit;
        bring_into_view(e.b, b_password);
        retype(b_password, QStringLiteral("mine-b-77"));
        QComboBox* b_type = e.b->individual_control(QStringLiteral("user_type"))->combo_box;
        QVERIFY(b_type);
        bring_into_view(e.b, b_type);
        const int a_type_index = (b_type->currentIndex() + 1) % b_type->count();
        const int b_type_index = (b_type->currentIndex() + 2) % b_type->count();
        choose(b_type, b_type_index);
        const QString a_type_text = b_type->itemText(a_type_index);
        const QString a_type_code = b_type->itemData(a_type_index).toString();

        // A saves another password and type.
        e.s.dock->activateWindow();
        view(e.a, person);
        QLineEdit* a_password = e.a->individual_control(QStringLiteral("password"))->line_edit;
        bring_into_view(e.a, a_password);
        retype(a_password, password);
        QComboBox* a_type = e.a->individual_control(QStringLiteral("user_type"))->combo_box;
        bring_into_view(e.a, a_type);
        choose(a_type, a_type_index);
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("password")), password,
                                  slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(a_type_text), slow);
        const QString notice = told(e.dock_b);
        QVERIFY2(!notice.contains(password), qPrintable(notice));
        QVERIFY2(notice.contains(e.b->individual_control(QStringLiteral("password"))->label->text().simplified()),
                 qPrintable(notice));
        QVERIFY2(!notice.contains(QLatin1Char('"') + a_type_code + QLatin1Char('"')), qPrintable(notice));

        // The next message and the question before leaving the record keep it.
        QString during_question;
        e.answers.while_asking = [&] { during_question = told(e.dock_b); };
        e.answers.answers = {false};
        e.dock_b->display_message(QStringLiteral("Another message"));
        QVERIFY2(told(e.dock_b).contains(a_type_text) && told(e.dock_b).contains(QStringLiteral("Another message")),
                 qPrintable(told(e.dock_b)));
        view(e.b, bw_test_people::user_bwid(8));
        QCOMPARE(e.answers.questions.size(), 1);
        QVERIFY2(during_question.contains(a_type_text), qPrintable(during_question));
        // Left the record: the notice goes.
        QVERIFY2(!told(e.dock_b).contains(a_type_text), qPrintable(told(e.dock_b)));
    }

    // A pushed status of another content item refills the lists of content a
    // person may tick: B's unsent tick stays on screen, and B's save stores it.
    void pushed_status_keeps_unsent_ticks()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {}));
        const QString lesson = bw_test_people::content_bwid(3);
        const QString quiz = bw_test_people::content_bwid(1);
        const QString survey = bw_test_people::content_bwid(2);
        const QString key = QStringLiteral("candidate_access.dependent_content");

        // B ticks the quiz as content the lesson depends on, and does not save.
        e.dock_b->activateWindow();
        view(e.b, lesson);
        click_tab(e.b->tab_widget, e.b->tab_widget->indexOf(e.b->access_tab));
        QTableWidget* b_box = e.b->roles[0].content_box.list_table;
        tick(e.b, b_box, quiz);
        QVERIFY(ticked(b_box, quiz));

        // A changes the survey's status and saves; the server pushes it to B.
        e.s.dock->activateWindow();
        view(e.a, survey);
        QComboBox* status = e.a->individual_status.combo_box;
        QVERIFY(status);
        const int other = status->findData(QStringLiteral("0")) >= 0 ? status->findData(QStringLiteral("0"))
                                                                      : (status->currentIndex() + 1) % status->count();
        choose(status, other);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, survey, QStringLiteral("status")) != QLatin1String("1"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.b->content_list.at(e.b->content_index(survey)).status != 1, slow);

        // B's tick is still shown, and B's save stores it.
        QVERIFY(ticked(b_box, quiz));
        e.dock_b->activateWindow();
        click(e.b->access_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, lesson, key).contains(quiz), slow);
    }

    // A pushed account of the user B is editing: the groups offered follow
    // it, and a group of the old account B ticked and did not save is taken
    // off and told, never stored by B's save; while B's own account edit is
    // shown, the groups offered do not follow the pushed account.
    void pushed_account_meets_unsent_groups_data()
    {
        QTest::addColumn<bool>("b_moves_account");
        QTest::newRow("an unsent group tick") << false;
        QTest::newRow("an unsent account") << true;
    }

    void pushed_account_meets_unsent_groups()
    {
        QFETCH(bool, b_moves_account);
        page_editors<bw_page_users> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        // The user is in account ac-1 (groups ug-1 and ug-4) and in no group.
        const QString person = bw_test_people::user_bwid(3);
        QCOMPARE(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("account_id")), QStringLiteral("ac-1"));

        e.dock_b->activateWindow();
        view(e.b, person);
        QTableWidget* b_groups = list_of(e.b, QStringLiteral("user_groups"));
        QComboBox* b_account = e.b->individual_control(QStringLiteral("account_id"))->combo_box;
        bring_into_view(e.b, b_account);
        if (b_moves_account)
        {
            choose(b_account, b_account->findData(QStringLiteral("ac-3")));
        }
        else
            tick(e.b, b_groups, QStringLiteral("ug-1"));

        // A moves the user to account ac-2 and saves.
        e.s.dock->activateWindow();
        view(e.a, person);
        QComboBox* a_account = e.a->individual_control(QStringLiteral("account_id"))->combo_box;
        bring_into_view(e.a, a_account);
        choose(a_account, a_account->findData(QStringLiteral("ac-2")));
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("account_id")),
                                  QStringLiteral("ac-2"), slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, QStringLiteral("account_id")), QStringLiteral("ac-2"), slow);

        if (b_moves_account)
        {
            // B's account stays shown, and the groups offered do not follow the pushed one.
            QCOMPARE(b_account->currentData().toString(), QStringLiteral("ac-3"));
            QVERIFY(list_row(b_groups, QStringLiteral("ug-1")) >= 0);
            QVERIFY(list_row(b_groups, QStringLiteral("ug-2")) < 0);
            e.dock_b->activateWindow();
            click(e.b->individual_save_button);
            QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("account_id")),
                                      QStringLiteral("ac-3"), slow);
            return;
        }
        // The new account's groups are offered; B's unsent tick of the old
        // account's group is taken off, B is told by the group's name, and
        // B's save sends none of it.
        QTRY_VERIFY(list_row(b_groups, QStringLiteral("ug-2")) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(QStringLiteral("Morning class")), slow);
        const QString notice = told(e.dock_b);
        QVERIFY2(!notice.contains(QLatin1String("ug-1")) && !notice.contains(QLatin1String("user_groups")),
                 qPrintable(notice));
        QVERIFY(!ticked(b_groups, QStringLiteral("ug-1")));
        e.dock_b->activateWindow();
        for (const bw_test_request& request : sent_by_click(e.s, e.s.second_connection.get(), e.b->individual_save_button))
            QVERIFY2(!request.command.isEmpty() && !request.message.contains(QLatin1String("ug-1")), qPrintable(request.message));
        QVERIFY(!held(e.s.server, QStringLiteral("users"), person, QStringLiteral("user_groups")).contains(QStringLiteral("ug-1")));
    }

    // A user's stored linked content or group of the old account stays shown
    // ticked after the user moves to another account (by B's save, or by A's
    // own save that also ticked a group of the old account), though the new
    // account does not offer it; so does one A ticked and saved, still on its
    // way when B's move lands: a tick A adds then sends both, and the row is
    // never dropped unseen.
    void stored_link_stays_shown_when_the_account_moves_data()
    {
        QTest::addColumn<int>("person_number");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("old_row");    // the row of the old account the record holds, if any
        QTest::addColumn<QString>("moved_to");
        QTest::addColumn<QString>("added_by_the_move");   // ticked by A with the move, else ""
        QTest::addColumn<QString>("added_after");
        QTest::addColumn<bool>("on_its_way");   // A saved the tick before B's move, and the server holds A's saves
        QTest::newRow("linked content, moved by B") << 0 << "linked_content" << bw_test_people::content_bwid(1) << "ac-3"
                                                    << "" << bw_test_people::content_bwid(2) << false;
        QTest::newRow("user groups, moved by B") << 0 << "user_groups" << "ug-1" << "ac-3" << "" << "ug-3" << false;
        QTest::newRow("user groups, moved by A with a group of the old account ticked")
            << 0 << "user_groups" << "ug-1" << "ac-2" << "ug-4" << "ug-2" << false;
        QTest::newRow("linked content, moved by A with content of the old account ticked")
            << 3 << "linked_content" << "" << "ac-3" << bw_test_people::content_bwid(1) << bw_test_people::content_bwid(2)
            << false;
        QTest::newRow("user groups, A's tick of the old account on its way when B moves")
            << 0 << "user_groups" << "ug-1" << "ac-3" << "ug-4" << "ug-3" << true;
        QTest::newRow("linked content, A's tick of the old account on its way when B moves")
            << 3 << "linked_content" << "" << "ac-3" << bw_test_people::content_bwid(1) << bw_test_people::content_bwid(2)
            << true;
    }

    void stored_link_stays_shown_when_the_account_moves()
    {
        QFETCH(int, person_number);
        QFETCH(QString, key);
        QFETCH(QString, old_row);
        QFETCH(QString, moved_to);
        QFETCH(QString, added_by_the_move);
        QFETCH(QString, added_after);
        QFETCH(bool, on_its_way);
        page_editors<bw_page_users> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        // Where A's saves are on their way, the server holds them, unanswered, until let through.
        held_saves a_saves(
            e.s.server, QStringLiteral("editor_users_change"), e.session_a,
            [&](const bw_test_request& request) { return bw_test_server_users::of(e.s.server).answer(request); },
            on_its_way);
        const QList<bw_test_request>& waiting = a_saves.waiting;
        const QString person = bw_test_people::user_bwid(person_number);
        const QString tag = key == QLatin1String("user_groups") ? QStringLiteral("g") : QStringLiteral("c");
        QCOMPARE(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("account_id")), QStringLiteral("ac-1"));
        QCOMPARE(held(e.s.server, QStringLiteral("users"), person, key),
                 old_row.isEmpty() ? QString() : QStringLiteral("<%1>%2</%1>").arg(tag, old_row));

        e.s.dock->activateWindow();
        view(e.a, person);
        QTableWidget* a_list = list_of(e.a, key);
        QVERIFY(old_row.isEmpty() || ticked(a_list, old_row));
        if (on_its_way)
        {
            tick(e.a, a_list, added_by_the_move);
            click(e.a->individual_save_button);
            QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, slow);
        }

        // The move, with a row of the old account ticked where A moves the user.
        const bool a_moves = !added_by_the_move.isEmpty() && !on_its_way;
        bw_page_users* mover = a_moves ? e.a : e.b;
        bw_dock* dock = a_moves ? e.s.dock.get() : e.dock_b;
        dock->activateWindow();
        QTRY_VERIFY(dock->isActiveWindow());
        view(mover, person);
        QComboBox* account = mover->individual_control(QStringLiteral("account_id"))->combo_box;
        bring_into_view(mover, account);
        choose(account, account->findData(moved_to));
        if (a_moves)
            tick(e.a, a_list, added_by_the_move);
        click(mover->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("account_id")), moved_to, slow);
        if (!on_its_way)
            QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);

        QVERIFY(old_row.isEmpty() || ticked(a_list, old_row));
        if (!added_by_the_move.isEmpty())
            QVERIFY(ticked(a_list, added_by_the_move));
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        tick(e.a, a_list, added_after);
        QTRY_VERIFY(e.a->individual_save_button->isEnabled());
        click(e.a->individual_save_button);
        if (on_its_way)
        {
            // A's saves land, in the order sent.
            QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 2, slow);
            a_saves.let_through();
        }
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key).contains(added_after), slow);
        const QString stored = held(e.s.server, QStringLiteral("users"), person, key);
        QVERIFY2(stored.contains(old_row) && stored.contains(added_by_the_move), qPrintable(stored));
        QTRY_VERIFY((old_row.isEmpty() || ticked(a_list, old_row)) && ticked(a_list, added_after));
    }

    // Two people each add a results rule to one exam; B saves first, A is
    // shown both rules and A's save stores both.
    void two_people_add_rules()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {}));
        const QString exam = QStringLiteral("c-exam-r");
        const QString key = QStringLiteral("pass_rules.rule_list");

        // Each opens the exam's settings and ticks the first rule row.
        auto add_rule = [&](bw_dock* dock, bw_page_content* page) -> QString {
            QTableWidget* rules = open_rules(dock, page, exam);
            if (!rules)
                return QString();
            rules->scrollToItem(rules->item(0, 1));
            const QRect cell = rules->visualRect(rules->model()->index(0, 1));
            QTest::mouseClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(cell.left() + 10, cell.center().y()));
            if (!QTest::qWaitFor([&] { return rules->item(0, 1)->checkState() == Qt::Checked; }))
                return QString();
            return rules->item(0, 0)->text();
        };
        const QString b_rule = add_rule(e.dock_b, e.b);
        QVERIFY(!b_rule.isEmpty());
        const QString a_rule = add_rule(e.s.dock.get(), e.a);
        QVERIFY(!a_rule.isEmpty() && a_rule != b_rule);

        // B saves; the server pushes B's rule to A.
        e.dock_b->activateWindow();
        click(e.b->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, exam, key).contains(b_rule), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.a, key).contains(b_rule), slow);

        // A's table shows both rules before A saves; A's save stores both.
        auto shown_rules = [](bw_page_content* page) {
            QStringList ids;
            QTableWidget* rules = page->editor->results_rules_table;
            for (int row = 0; row < rules->rowCount(); ++row)
                if (rules->item(row, 1) && rules->item(row, 1)->checkState() == Qt::Checked)
                    ids.append(rules->item(row, 0)->text());
            return ids;
        };
        QTRY_VERIFY2(shown_rules(e.a).contains(b_rule) && shown_rules(e.a).contains(a_rule),
                     qPrintable(shown_rules(e.a).join(QLatin1Char(','))));
        e.s.dock->activateWindow();
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, exam, key).contains(a_rule), slow);
        QVERIFY2(held(e.s.server, e.table, exam, key).contains(b_rule), qPrintable(held(e.s.server, e.table, exam, key)));
        QVERIFY(!bw_tag_record(held(e.s.server, e.table, exam, QStringLiteral("pass_rules") + QLatin1Char('.') + b_rule))
                     .data.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(shown_rules(e.b).contains(a_rule) && shown_rules(e.b).contains(b_rule), slow);
    }

    // A colleague saves a results rule's or a pass category's cell that holds
    // A's unsent edit: A's notice names the rule or category as its table
    // shows it and the value as its cell reads, never by a key; A's save
    // then stores what A's table shows.
    void table_clash_told_as_the_table_shows_it_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a_value");  // the text typed or the menu entry chosen
        QTest::addColumn<QString>("b_value");
        QTest::addColumn<QString>("a_stored"); // what each save leaves on the server
        QTest::addColumn<QString>("b_stored");
        QTest::addColumn<QString>("named");    // how the notice knows the rule or category
        QTest::newRow("pass category result") << "pass_category.level_2.result_description" << 1 << 2 << "Merit A"
                                              << "Merit B" << "Merit A" << "Merit B" << "2";
        QTest::newRow("rule outcome") << "pass_rules.rule-0001.level" << 0 << 7 << "Merit" << "No pass level" << "2"
                                      << "0" << "Well done";
        QTest::newRow("rule text") << "pass_rules.rule-0002.text" << 1 << 9 << "Keep going A" << "Keep going B"
                                   << "Keep going A" << "Keep going B" << "80";
        QTest::newRow("category text") << "bwcats.cat-0001.text" << 0 << 5 << "First A" << "First B" << "First A"
                                       << "First B" << "Part one";
        QTest::newRow("category name") << "bwcats.cat-0001.cat_name" << 0 << 1 << "Part A" << "Part B" << "Part A"
                                       << "Part B" << "Part one";
    }

    void table_clash_told_as_the_table_shows_it()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, a_value);
        QFETCH(QString, b_value);
        QFETCH(QString, a_stored);
        QFETCH(QString, b_stored);
        QFETCH(QString, named);
        content_editors e;
        QVERIFY(start_on_content(e));
        // Rules and categories are in the settings tab, pass categories in the view tab.
        const bool rule = !key.startsWith(QLatin1String("pass_category."));

        // Enters a value into the cell as a person does, and returns the table.
        auto enter = [&](bw_dock* dock, bw_page_content* page, const QString& value) -> QTableWidget* {
            QTableWidget* cells = nullptr;
            if (rule)
            {
                cells = open_rules(dock, page, e.exam);
                if (key.startsWith(QLatin1String("bwcats.")))
                    cells = page->editor->categories_table;
            }
            else
            {
                dock->activateWindow();
                view(page, e.exam);
                cells = page->individual_pass_category.pass_category_table;
                bring_into_view(page, cells);
            }
            if (!cells)
                return nullptr;
            if (column == 7)
            {
                const QRect cell = cells->visualRect(cells->model()->index(row, column));
                QTest::mouseClick(cells->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                auto* menu = qobject_cast<QComboBox*>(cells->cellWidget(row, column));
                if (!menu || menu->findText(value) < 0)
                    return nullptr;
                choose(menu, menu->findText(value));
            }
            else
                type_into_table_cell(cells, row, column, value);
            return QTest::qWaitFor([&] { return cells->item(row, column)->text() == value; }) ? cells : nullptr;
        };
        auto save = [](bw_page_content* page, bool rules) {
            click(rules ? page->editor->save_button.data() : page->individual_save_button.data());
        };

        // A changes the cell and does not save.
        QTableWidget* a_cells = enter(e.s.dock.get(), e.a, a_value);
        QVERIFY(a_cells);
        QCOMPARE(e.a->change_queue.size(), 1);

        // B changes the same cell and saves; the server pushes it to A.
        QVERIFY(enter(e.dock_b, e.b, b_value));
        save(e.b, rule);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key), b_stored, slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, key), b_stored, slow);
        QTRY_VERIFY_WITH_TIMEOUT(!told(e.s.dock.get()).isEmpty(), slow);

        // A's notice speaks as A's table: the row's name, the column's title,
        // and B's value as the cell would read it; no stored key.
        const QString notice = told(e.s.dock.get());
        QVERIFY2(notice.contains(named), qPrintable(notice));
        QVERIFY2(notice.contains(a_cells->horizontalHeaderItem(column)->text().simplified()), qPrintable(notice));
        QVERIFY2(notice.contains(QLatin1Char('"') + b_value + QLatin1Char('"')), qPrintable(notice));
        for (const char* code : {"pass_category", "pass_rules", "level_", "rule-000", "bwcats", "cat-000"})
            QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
        QCOMPARE(a_cells->item(row, column)->text(), a_value);

        // A's save stores what A's table shows.
        e.s.dock->activateWindow();
        save(e.a, rule);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key), a_stored, slow);
    }

    // B types into the found table and does not save; A saves the same field
    // in its view tab; the push leaves B's cell as B typed it and tells B;
    // B's save from the find tab stores it.
    void found_cell_meets_a_pushed_change_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("caption");
        QTest::newRow("users") << "page_users" << "users" << bw_test_people::user_bwid(7) << "last_name" << 3
                               << "Last name";
        QTest::newRow("user groups") << "page_user_groups" << "usergroups" << "ug-1" << "name" << 2 << "Name";
        QTest::newRow("user groups, description")
            << "page_user_groups" << "usergroups" << "ug-1" << "description" << 3 << "";
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "ac-2" << "name" << 2 << "Name";
        QTest::newRow("content") << "page_content" << "content_records" << bw_test_people::content_bwid(3) << "name"
                                 << 2 << "Name";
    }

    void found_cell_meets_a_pushed_change()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(QString, caption);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString a_value = QStringLiteral("Ironvale-A");
        const QString b_value = QStringLiteral("Ironvale-B");

        // B types into the found cell: a double click, the text, Return.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        click_tab(e.b->tab_widget, e.b->tab_widget->indexOf(e.b->find_tab));
        click(e.b->find_button);
        type_into_cell(e.b, bwid, column, b_value);
        QTRY_COMPARE(e.b->change_queue.size(), 1);
        QTableWidgetItem* cell = e.b->found_table->item(e.b->found_row_of(bwid), column);
        QCOMPARE(cell->text(), b_value);

        // A saves the field in its view tab; the server pushes it to B.
        e.s.dock->activateWindow();
        save_typed(e.a, bwid, key, a_value);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, key), a_value, slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(a_value), slow);
        QVERIFY2(told(e.dock_b).contains(caption), qPrintable(told(e.dock_b)));
        QCOMPARE(e.b->found_table->item(e.b->found_row_of(bwid), column)->text(), b_value);

        // B saves from the find tab: what its table shows is stored.
        e.dock_b->activateWindow();
        click(e.b->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, key), b_value, slow);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.a, key)), b_value, slow);
    }
    // B chooses a user's type in the found table and does not save; A saves
    // another type in its view tab; the push leaves B's cell as B chose it
    // and tells B; B's save from the find tab stores it.
    void found_type_cell_meets_a_pushed_type()
    {
        page_editors<bw_page_users> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        const QString person = bw_test_people::user_bwid(7);
        const QString key = QStringLiteral("user_type");
        const int column = 6;

        // B clicks the type cell, and chooses another type from the combo it opens.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        click_tab(e.b->tab_widget, e.b->tab_widget->indexOf(e.b->find_tab));
        // The type column shows from the find tab's second level.
        click(e.b->find_plus_button);
        QTRY_VERIFY(!e.b->found_table->isColumnHidden(column));
        click(e.b->find_button);
        int row = e.b->found_row_of(person);
        QVERIFY(row >= 0);
        QTableWidgetItem* cell = e.b->found_table->item(row, column);
        const QString before = cell->text();
        e.b->found_table->scrollToItem(cell);
        QTest::mouseClick(e.b->found_table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          e.b->found_table->visualItemRect(cell).center());
        QTRY_VERIFY(qobject_cast<QComboBox*>(e.b->found_table->cellWidget(row, column)));
        auto* cell_combo = qobject_cast<QComboBox*>(e.b->found_table->cellWidget(row, column));
        const int b_index = (cell_combo->currentIndex() + 1) % cell_combo->count();
        const QString b_text = cell_combo->itemText(b_index);
        choose(cell_combo, b_index);
        QTRY_COMPARE(e.b->change_queue.size(), 1);
        QTRY_COMPARE(e.b->found_table->item(e.b->found_row_of(person), column)->text(), b_text);
        const QString b_code = e.b->change_queue.first().change_data.get_tag(key);

        // A saves a third type in its view tab; the server pushes it to B.
        e.s.dock->activateWindow();
        view(e.a, person);
        QComboBox* a_type = e.a->individual_control(key)->combo_box;
        bring_into_view(e.a, a_type);
        int a_index = -1;
        for (int i = 0; i < a_type->count() && a_index < 0; ++i)
        {
            if (a_type->itemText(i) != before && a_type->itemText(i) != b_text && !a_type->itemData(i).toString().isEmpty())
                a_index = i;
        }
        QVERIFY(a_index >= 0);
        const QString a_text = a_type->itemText(a_index);
        const QString a_code = a_type->itemData(a_index).toString();
        choose(a_type, a_index);
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key), a_code, slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(a_text), slow);
        row = e.b->found_row_of(person);
        QCOMPARE(e.b->found_table->item(row, column)->text(), b_text);

        // B saves from the find tab: what its table shows is stored.
        e.dock_b->activateWindow();
        click(e.b->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, key), b_code, slow);
    }
    // B chooses what an exam borrows its availability from and does not
    // save; A saves another lender; the push leaves B's combo as B chose it,
    // and B's save stores it.
    // Saves that cross in flight: the server holds A's save back while B's
    // save of the same list or field is stored and pushed, then stores A's,
    // made before B's. Each person whose change went is told, in words: B
    // that a colleague's save replaced what B saved, A that A's save replaced
    // a colleague's change pushed while it was on its way.
    void crossing_saves_are_told_to_both_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("a_row");    // a row ticked, or a value typed
        QTest::addColumn<QString>("b_row");
        QTest::addColumn<QString>("caption");  // the control's label in the notices
        QTest::addColumn<QString>("b_shown");  // B's row as A's notice shows it
        QTest::newRow("users, groups ticked") << "page_users" << "users" << bw_test_people::user_bwid(3)
                                              << "user_groups" << "ug-1" << "ug-4" << "User groups" << "";
        QTest::newRow("users, linked content") << "page_users" << "users" << bw_test_people::user_bwid(3)
                                               << "linked_content" << bw_test_people::content_bwid(1)
                                               << bw_test_people::content_bwid(2) << "Linked content" << "";
        QTest::newRow("content, organisations") << "page_content" << "content_records"
                                                << bw_test_people::content_bwid(3) << "account_id" << "ac-1"
                                                << "ac-3" << "Organizations" << "Fernhollow School";
        QTest::newRow("users, last name") << "page_users" << "users" << bw_test_people::user_bwid(7) << "last_name"
                                          << "Ironvale-A" << "Ironvale-B" << "Last name" << "Ironvale-B";
    }

    void crossing_saves_are_told_to_both()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, a_row);
        QFETCH(QString, b_row);
        QFETCH(QString, caption);
        QFETCH(QString, b_shown);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const bool field = list_of(e.a, key) == nullptr;
        QVERIFY(!held(e.s.server, table, bwid, key).contains(a_row));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(b_row));

        // The server holds A's save back, unanswered, and answers the others.
        const QString command = page_name == QLatin1String("page_users") ? QStringLiteral("editor_users_change")
                                                                         : QStringLiteral("editor_content_change");
        bw_test_request waiting;
        auto apply = [&](const bw_test_request& request) {
            if (command == QLatin1String("editor_users_change"))
                return bw_test_server_users::of(e.s.server).answer(request);
            return *e.s.server.content_commands().answer(e.s.server, request);
        };
        e.s.server.set_handler(command, [&](const bw_test_request& request) {
            if (request.session_id != e.session_a || !waiting.message.isEmpty())
                return apply(request);
            waiting = request;
            return bw_test_reply::none();
        });
        auto change = [&](bw_admin_page* page, const QString& row) {
            if (field)
                retype(control_of(page, key), row);
            else
                tick(page, list_of(page, key), row);
        };

        e.s.dock->activateWindow();
        view(e.a, bwid);
        change(e.a, a_row);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);

        // B's save lands first and is pushed to A while A's is on its way.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, bwid);
        change(e.b, b_row);
        click(e.b->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, table, bwid, key).contains(b_row), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.a, key).contains(b_row), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.b, key).contains(b_row), slow);
        QVERIFY2(told(e.s.dock.get()).isEmpty(), qPrintable(told(e.s.dock.get())));

        // A's save lands: B's change leaves the server's record.
        e.s.server.push(apply(waiting), waiting.session_id);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, table, bwid, key).contains(a_row), slow);
        QVERIFY(!held(e.s.server, table, bwid, key).contains(b_row));

        // Both are told, in words: no key, no stored code.
        const QString colleague = bw_tag_record(e.b->page_spec.get_tag(QStringLiteral("pushed_over_saved_warning")))
                                      .data.section(QStringLiteral("__field__"), 0, 0);
        const QString replaced = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("own_save_replaced_warning")))
                                     .data.section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!colleague.isEmpty() && !replaced.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(colleague), slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(replaced), slow);
        for (const QString& notice : {told(e.dock_b), told(e.s.dock.get())})
        {
            QVERIFY2(!notice.contains(key) && !notice.contains(QLatin1Char('<')), qPrintable(notice));
            if (!caption.isEmpty())
                QVERIFY2(notice.contains(caption), qPrintable(notice));
        }
        if (!b_shown.isEmpty())
            QVERIFY2(told(e.s.dock.get()).contains(b_shown), qPrintable(told(e.s.dock.get())));
        // Both screens follow the server.
        QTRY_VERIFY_WITH_TIMEOUT(!stored_value(e.b, key).contains(b_row), slow);
        if (!field)
        {
            QTRY_VERIFY_WITH_TIMEOUT(!ticked(list_of(e.b, key), b_row) && ticked(list_of(e.b, key), a_row), slow);
            QVERIFY(!ticked(list_of(e.a, key), b_row) && ticked(list_of(e.a, key), a_row));
        }
    }

    // B saves a row, A adds another, B saves again taking A's row out: B's
    // first row is still B's change, and A's later save dropping it is told.
    void saved_row_dropped_after_a_second_save_is_told_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("a_row");
        QTest::addColumn<QString>("b_row");
        QTest::addColumn<QString>("caption");
        QTest::newRow("users, groups ticked") << "page_users" << "users" << bw_test_people::user_bwid(3)
                                              << "user_groups" << "ug-1" << "ug-4" << "User groups";
        QTest::newRow("content, organisations") << "page_content" << "content_records" << bw_test_people::content_bwid(3)
                                                << "account_id" << "ac-1" << "ac-3" << "Organizations";
    }

    void saved_row_dropped_after_a_second_save_is_told()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, a_row);
        QFETCH(QString, b_row);
        QFETCH(QString, caption);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(a_row));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(b_row));
        list_saves saves{e, table, bwid, key};
        QVERIFY(saves.view_both());
        QVERIFY(saves.save_ticks(e.dock_b, e.b, {b_row}, true));
        QVERIFY(saves.save_ticks(e.dock_a, e.a, {a_row}, true));
        QVERIFY(saves.save_ticks(e.dock_b, e.b, {a_row}, false));
        QVERIFY2(told(e.dock_b).isEmpty(), qPrintable(told(e.dock_b)));

        // A takes B's first row out: B is told, in words.
        QVERIFY(saves.save_ticks(e.dock_a, e.a, {b_row}, false));
        QVERIFY(saves.told_a_colleague_took_it_out(e.dock_b, e.b, caption));
        QVERIFY(!ticked(list_of(e.b, key), b_row) && !ticked(list_of(e.b, key), a_row));
    }

    // A saves two rows, then takes one out and saves, then the other and
    // saves. B puts the row of A's middle save back and saves: A's taking it
    // out is still A's change, so A is told, in words.
    void row_of_a_middle_save_put_back_is_told_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("last_row");     // A takes it out in the last save
        QTest::addColumn<QString>("middle_row");   // A takes it out in the middle save; B puts it back
        QTest::addColumn<QString>("caption");
        QTest::newRow("users, linked content") << "page_users" << "users" << bw_test_people::user_bwid(3)
                                               << "linked_content" << bw_test_people::content_bwid(2)
                                               << bw_test_people::content_bwid(1) << "Linked content";
        QTest::newRow("content, organisations") << "page_content" << "content_records" << bw_test_people::content_bwid(3)
                                                << "account_id" << "ac-1" << "ac-3" << "Organizations";
    }

    void row_of_a_middle_save_put_back_is_told()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, last_row);
        QFETCH(QString, middle_row);
        QFETCH(QString, caption);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(last_row));
        QVERIFY(!held(e.s.server, table, bwid, key).contains(middle_row));
        list_saves saves{e, table, bwid, key};
        QVERIFY(saves.view_both());
        QVERIFY(saves.save_ticks(e.dock_a, e.a, {last_row, middle_row}, true));
        QVERIFY(saves.save_ticks(e.dock_a, e.a, {middle_row}, false));
        QVERIFY(saves.save_ticks(e.dock_a, e.a, {last_row}, false));
        QVERIFY2(told(e.dock_a).isEmpty(), qPrintable(told(e.dock_a)));

        QVERIFY(saves.save_ticks(e.dock_b, e.b, {middle_row}, true));
        QVERIFY(saves.told_a_colleague_took_it_out(e.dock_a, e.a, caption));
        QVERIFY(ticked(list_of(e.a, key), middle_row) && !ticked(list_of(e.a, key), last_row));
    }

    // The exam's results rules table, or its categories table, on that screen.
    static QTableWidget* rows_table(content_editors& e, bw_dock* dock, bw_page_content* page, const QString& element)
    {
        QTableWidget* rules = open_rules(dock, page, e.exam);
        return element == QLatin1String("bwcats") && rules ? page->editor->categories_table.data() : rules;
    }

    // B unticks the first row of the table and saves; true once the server holds the exam without it.
    static bool b_takes_out_first_row(content_editors& e, const QString& element, const QString& row_id)
    {
        QTableWidget* b_cells = rows_table(e, e.dock_b, e.b, element);
        if (!b_cells)
            return false;
        click_table_tick(b_cells, 0);
        if (!QTest::qWaitFor([&] { return b_cells->item(0, 1)->checkState() == Qt::Unchecked; }))
            return false;
        click(e.b->editor->save_button);
        return QTest::qWaitFor(
            [&] {
                return !held(e.s.server, e.table, e.exam, element).contains(QLatin1Char('<') + row_id + QLatin1Char('>'));
            },
            slow);
    }

    // A results rule or a category removed by a colleague's save while A has
    // an unsent edit in its row: A is told the row went with the change, and
    // A's save writes no element of it, so no orphan stays on the server.
    void row_removed_under_an_edit_data()
    {
        QTest::addColumn<QString>("element");  // the rows' element
        QTest::addColumn<QString>("row_id");
        QTest::addColumn<int>("column");       // the cell A types into
        QTest::addColumn<QString>("row_name"); // the row as A's screen names it
        QTest::newRow("rule text") << "pass_rules" << "rule-0001" << 9 << "Typed by A";
        QTest::newRow("category text, empty before") << "bwcats" << "cat-0001" << 5 << "Part one";
    }

    void row_removed_under_an_edit()
    {
        QFETCH(QString, element);
        QFETCH(QString, row_id);
        QFETCH(int, column);
        QFETCH(QString, row_name);
        content_editors e;
        QVERIFY(start_on_content(e));
        const QString typed = QStringLiteral("Typed by A");

        // A types into the row and does not save.
        QTableWidget* a_cells = rows_table(e, e.s.dock.get(), e.a, element);
        QVERIFY(a_cells);
        type_into_table_cell(a_cells, 0, column, typed);
        QTRY_COMPARE(e.a->change_queue.size(), 1);

        // B unticks the row and saves.
        QVERIFY(b_takes_out_first_row(e, element, row_id));

        // A is told the row went with the unsent change, named as A's screen showed it.
        const QString removed = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("row_removed_under_edit_warning")))
                                    .data.section(QStringLiteral("__field__"), 1);
        QVERIFY(!removed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(removed), slow);
        const QString notice = told(e.s.dock.get());
        QVERIFY2(notice.contains(QLatin1Char('"') + row_name + QLatin1Char('"')), qPrintable(notice));
        // A row no list holds any more has no place to be named by.
        for (const char* unnamed : {"pushed_rule_unnamed", "pushed_category_unnamed"})
            QVERIFY2(!notice.contains(e.a->page_spec.get_tag(QLatin1String(unnamed)).replace(QStringLiteral("__number__"), QStringLiteral("0"))),
                     qPrintable(notice));
        for (const char* code : {"pass_rules", "rule-000", "bwcats", "cat-000"})
            QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
        const QString kept_text =
            bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("pushed_over_unsent_warning"))).data.section(QStringLiteral("."), 1, 1);
        QVERIFY2(kept_text.isEmpty() || !notice.contains(kept_text.trimmed()), qPrintable(notice));

        // A's save writes nothing of the row: no orphan element on the server.
        e.s.dock->activateWindow();
        for (const bw_test_request& request : sent_by_click(e.s, e.s.connection.get(), e.a->editor->save_button))
            QVERIFY2(!request.command.isEmpty() && !request.message.contains(row_id), qPrintable(request.message));
        QVERIFY2(!held(e.s.server, e.table, e.exam, element).contains(QLatin1Char('<') + row_id + QLatin1Char('>')),
                 qPrintable(held(e.s.server, e.table, e.exam, element)));
    }

    // A saves a cell of a results rule or a category, then views another
    // exam whose rows have the same ids; B takes the row out and saves. A's
    // notice names the row as A's screen showed it on the exam saved, not by
    // the other exam's row of that id, nor as a row without a name.
    void removed_row_of_an_exam_not_shown_is_named_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("row_name");   // as A's screen named it; a rule by its condition
        QTest::addColumn<QString>("other_name"); // the other exam's row of that id
        QTest::newRow("rule text") << "pass_rules" << 9 << "" << "";
        QTest::newRow("category text") << "bwcats" << 5 << "Part one" << "Other part";
    }

    void removed_row_of_an_exam_not_shown_is_named()
    {
        QFETCH(QString, element);
        QFETCH(int, column);
        QFETCH(QString, row_name);
        QFETCH(QString, other_name);
        const QString other_exam = QString(graded_exam())
                                       .replace(QStringLiteral("c-exam-g"), QStringLiteral("c-exam-h"))
                                       .replace(QStringLiteral("Graded exam"), QStringLiteral("Second exam"))
                                       .replace(QStringLiteral("<num>50</num>"), QStringLiteral("<num>60</num>"))
                                       .replace(QStringLiteral("Part one"), QStringLiteral("Other part"));
        content_editors e;
        QVERIFY(start_on_content(e, {graded_exam(), other_exam}));
        const QString row_id = element == QLatin1String("bwcats") ? QStringLiteral("cat-0001") : QStringLiteral("rule-0001");
        const QString cell_key = element + QLatin1Char('.') + row_id + QStringLiteral(".text");
        // A notice about a rule's text names the rule by its condition.
        auto condition = [&](const QString& record) {
            bw_tag_record rule(record);
            rule.set_tag(cell_key, QString());
            return e.a->editor->rule_as_shown(rule, row_id);
        };

        // A saves the row's text, and goes on to the other exam.
        QTableWidget* a_cells = rows_table(e, e.s.dock.get(), e.a, element);
        QVERIFY(a_cells);
        if (row_name.isEmpty())
        {
            row_name = condition(graded_exam());
            other_name = condition(other_exam);
            QVERIFY(!row_name.isEmpty() && row_name != other_name);
        }
        type_into_table_cell(a_cells, 0, column, QStringLiteral("Saved by A"));
        QTRY_COMPARE(e.a->change_queue.size(), 1);
        click(e.a->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, cell_key), QStringLiteral("Saved by A"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        view(e.a, QStringLiteral("c-exam-h"));
        QTRY_COMPARE(shown_bwid(e.a), QStringLiteral("c-exam-h"));
        QVERIFY2(told(e.s.dock.get()).isEmpty(), qPrintable(told(e.s.dock.get())));

        // B takes the row out and saves.
        QVERIFY(b_takes_out_first_row(e, element, row_id));

        // A is told, with the row named as A saw it.
        const QString over = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("pushed_over_saved_warning")))
                                 .data.section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!over.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(over), slow);
        const QString notice = told(e.s.dock.get());
        QVERIFY2(notice.contains(QLatin1Char('"') + row_name + QLatin1Char('"')), qPrintable(notice));
        QVERIFY2(!notice.contains(other_name), qPrintable(notice));
        for (const char* unnamed : {"pushed_rule_removed", "pushed_category_removed"})
            QVERIFY2(!notice.contains(e.a->page_spec.get_tag(QLatin1String(unnamed))), qPrintable(notice));
        for (const char* code : {"pass_rules", "rule-000", "bwcats", "cat-000"})
            QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
    }

    // B unticks a results rule and saves, which sends every rule whole; the
    // server holds that save while A's save of another rule's text lands and
    // is pushed to B. B's rules then replace A's text: A is told a colleague's
    // save took out what A saved, B that B's save replaced a colleague's change.
    void rule_text_saved_under_a_colleagues_rules_in_flight()
    {
        const QString text_key = QStringLiteral("pass_rules.rule-0002.text");
        content_editors e;
        QVERIFY(start_on_content(e));
        bw_test_request waiting;
        hold_first_content_save(e.s, e.session_b, waiting);
        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(a_rules);

        // B takes out the first rule and saves; the server holds the save.
        QTableWidget* b_rules = open_rules(e.dock_b, e.b, e.exam);
        QVERIFY(b_rules);
        click_table_tick(b_rules, 0);
        QTRY_VERIFY(b_rules->item(0, 1)->checkState() == Qt::Unchecked);
        click(e.b->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);
        QVERIFY(waiting.message.contains(QLatin1String("<tag>pass_rules</tag>")));

        // A gives the second rule a text and saves; it is stored and reaches B.
        const QString typed = QStringLiteral("Typed by A");
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        type_into_table_cell(a_rules, 1, 9, typed);
        click(e.a->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, text_key), typed, slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty(), slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, text_key), typed, slow);

        // B's save lands: its rules hold the second rule without A's text.
        e.s.server.push(*e.s.server.content_commands().answer(e.s.server, waiting), waiting.session_id);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule_list")),
                                  QStringLiteral("rule-0002"), slow);
        QCOMPARE(held(e.s.server, e.table, e.exam, text_key), QString());
        const QString colleague = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("pushed_over_saved_warning")))
                                      .data.section(QStringLiteral("__field__"), 0, 0);
        const QString replaced = bw_tag_record(e.b->page_spec.get_tag(QStringLiteral("own_save_replaced_warning")))
                                     .data.section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!colleague.isEmpty() && !replaced.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(colleague), slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(replaced), slow);
        QVERIFY2(told(e.dock_b).contains(typed), qPrintable(told(e.dock_b)));
        for (const QString& notice : {told(e.s.dock.get()), told(e.dock_b)})
            for (const char* code : {"pass_rules", "rule-000", "<"})
                QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
    }

    // A takes out a results rule and saves; the server holds the save. B
    // makes the exam borrow its options and buttons and saves, which shows
    // the exam again on A's screen. A's rules table keeps what A saved, not
    // the stored rules the save has not reached yet, and A's save lands.
    void rules_in_flight_stay_shown_when_the_item_is_shown_again()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {graded_exam(), lending_exam()}));
        bw_test_request waiting;
        hold_first_content_save(e.s, e.session_a, waiting);
        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(a_rules && a_rules->item(1, 0));
        QCOMPARE(a_rules->item(1, 0)->text(), QStringLiteral("rule-0002"));
        click_table_tick(a_rules, 1);
        QTRY_VERIFY(a_rules->item(1, 1)->checkState() == Qt::Unchecked);
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);

        QVERIFY(b_borrows_and_saves(e, e.b->individual_options_and_buttons_borrow));
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("options_and_buttons_borrow")),
                                  QStringLiteral("c-lender-1"), slow);

        // The rules A's table shows ticked now.
        auto ticks = [&e] {
            QStringList shown;
            QTableWidget* rules = e.a->editor->results_rules_table;
            for (int row = 0; rules && row < rules->rowCount(); ++row)
                if (rules->item(row, 0) && rules->item(row, 1) && rules->item(row, 1)->checkState() == Qt::Checked)
                    shown << rules->item(row, 0)->text();
            return shown.join(QLatin1Char(','));
        };
        QCOMPARE(ticks(), QStringLiteral("rule-0001"));

        e.s.server.push(*e.s.server.content_commands().answer(e.s.server, waiting), waiting.session_id);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule_list")),
                                  QStringLiteral("rule-0001"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty(), slow);
        QCOMPARE(ticks(), QStringLiteral("rule-0001"));
        QVERIFY(e.a->change_queue.isEmpty());
    }

    // A's save is on its way, held by the server, when A's record is drawn
    // again: A views it again, or, on the content page, a colleague's borrow
    // choice redraws the item. A's screen still shows what the save sends; a
    // row A ticks after keeps it, and the server ends with both.
    void save_on_its_way_stays_shown_when_the_record_is_drawn_again_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("first");    // a row A ticks, or a text A types, and saves
        QTest::addColumn<QString>("second");   // a row A ticks after, "" for a field
        QTest::addColumn<bool>("by_a_borrow");
        QTest::newRow("content organizations, viewed again")
            << "page_content" << "c-exam-g" << "account_id" << "ac-2" << "ac-3" << false;
        QTest::newRow("content organizations, a colleague's borrow")
            << "page_content" << "c-exam-g" << "account_id" << "ac-2" << "ac-3" << true;
        QTest::newRow("content description, a colleague's borrow")
            << "page_content" << "c-exam-g" << "description" << "Ironvale-A" << "" << true;
        QTest::newRow("user group organizations, viewed again")
            << "page_user_groups" << "ug-1" << "account_id" << "ac-2" << "ac-3" << false;
        QTest::newRow("account name, viewed again") << "page_accounts" << "ac-2" << "name" << "Ironvale-A" << "" << false;
        QTest::newRow("user's linked content, viewed again")
            << "page_users" << bw_test_people::user_bwid(3) << "linked_content" << bw_test_people::content_bwid(1)
            << bw_test_people::content_bwid(2) << false;
    }

    void save_on_its_way_stays_shown_when_the_record_is_drawn_again()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, by_a_borrow);
        page_editors<bw_admin_page> e;
        const QString table = page_name == QLatin1String("page_content")       ? QStringLiteral("content_records")
                              : page_name == QLatin1String("page_user_groups") ? QStringLiteral("usergroups")
                              : page_name == QLatin1String("page_accounts")    ? QStringLiteral("accounts")
                                                                               : QStringLiteral("users");
        if (page_name == QLatin1String("page_content"))
            for (const QString& record : {graded_exam(), lending_exam()})
                e.s.server.database().set_record(table, record);
        QVERIFY(start_on_page(e, page_name));
        // The server holds A's saves, unanswered, until let through.
        const QString command = QStringLiteral("editor_%1_change").arg(page_name.mid(5));
        auto answer = [&](const bw_test_request& request) { return page_answer(e.s.server, page_name, request); };
        held_saves a_saves(e.s.server, command, e.session_a, answer);
        const QList<bw_test_request>& waiting = a_saves.waiting;
        const bool list = !second.isEmpty();
        QVERIFY(!held(e.s.server, table, bwid, key).contains(first));

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        view(e.a, bwid);
        if (list)
            tick(e.a, list_of(e.a, key), first);
        else
            retype(control_of(e.a, key), first);
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, slow);

        if (by_a_borrow)
        {
            auto* b = qobject_cast<bw_page_content*>(e.b);
            QVERIFY(b && b_borrows_and_saves(e.dock_b, b, bwid, b->individual_advanced_borrow));
            QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("advanced_borrow")), QStringLiteral("c-lender-1"), slow);
            e.s.dock->activateWindow();
            QTRY_VERIFY(e.s.dock->isActiveWindow());
        }
        else
            view(e.a, bwid);
        // What the save sends, still on A's screen.
        if (list)
            QTRY_VERIFY(ticked(list_of(e.a, key), first));
        else
            QTRY_COMPARE(text_of(control_of(e.a, key)), first);

        if (list)
        {
            tick(e.a, list_of(e.a, key), second);
            QTRY_VERIFY(e.a->individual_save_button->isEnabled());
            click(e.a->individual_save_button);
            QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 2, slow);
        }
        // A's saves land, in the order sent.
        a_saves.let_through();
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        const QString stored = held(e.s.server, table, bwid, key);
        QVERIFY2(stored.contains(first) && stored.contains(second), qPrintable(stored));
        if (list)
            QVERIFY(ticked(list_of(e.a, key), first) && ticked(list_of(e.a, key), second));
        else
            QCOMPARE(text_of(control_of(e.a, key)), first);
    }

    // A turns on proxy access and saves; the server holds the save. B makes
    // the exam borrow its advanced settings from the lender and saves. A's
    // save then lands on the exam's own settings: both screens still show
    // the lender's, which the exam takes while it borrows them.
    void own_setting_saved_under_a_borrow_shows_the_lenders()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {graded_exam(), lending_exam()}));
        bw_test_request waiting;
        hold_first_content_save(e.s, e.session_a, waiting);
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        view(e.a, e.exam);
        QCheckBox* a_proxy = e.a->individual_proxy.check_box;
        QVERIFY(a_proxy && !a_proxy->isChecked());
        bring_into_view(e.a, a_proxy);
        QTest::mouseClick(a_proxy, Qt::LeftButton, Qt::NoModifier, QPoint(8, a_proxy->height() / 2));
        QTRY_VERIFY(a_proxy->isChecked());
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);
        QVERIFY(waiting.message.contains(QLatin1String("<proxy>1</proxy>")));

        QVERIFY(b_borrows_and_saves(e, e.b->individual_advanced_borrow));
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("advanced_borrow")), QStringLiteral("c-lender-1"), slow);

        e.s.server.push(*e.s.server.content_commands().answer(e.s.server, waiting), waiting.session_id);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("proxy")), QStringLiteral("1"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QTest::qWait(200);
        QVERIFY(held(e.s.server, e.table, QStringLiteral("c-lender-1"), QStringLiteral("proxy")).isEmpty());
        for (bw_page_content* page : {e.a, e.b})
        {
            QVERIFY(!page->individual_proxy.check_box->isChecked());
            QVERIFY(page->change_queue.isEmpty());
        }
    }

    // A's save of the results rules is held by the server while B's save of
    // them lands: B takes out the rule whose text A typed, or adds a rule
    // that A's new order lacks. A's save then leaves a rule element outside
    // the rule list; A's editor takes it out at once, so the server holds no
    // such element, and A is told where A's own change went with it.
    void crossing_rule_saves_leave_no_row_outside_the_list_data()
    {
        QTest::addColumn<bool>("a_types_text");   // else A moves a rule to the top
        QTest::newRow("text of a rule taken out") << true;
        QTest::newRow("order lacking an added rule") << false;
    }

    void crossing_rule_saves_leave_no_row_outside_the_list()
    {
        QFETCH(bool, a_types_text);
        content_editors e;
        QVERIFY(start_on_content(e));
        bw_test_request waiting;
        hold_first_content_save(e.s, e.session_a, waiting);
        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QTableWidget* b_rules = open_rules(e.dock_b, e.b, e.exam);
        QVERIFY(a_rules && b_rules);

        // A's change, held by the server.
        const QString typed = QStringLiteral("Typed by A");
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        if (a_types_text)
            type_into_table_cell(a_rules, 0, 9, typed);
        else
            a_rules->verticalHeader()->moveSection(a_rules->verticalHeader()->visualIndex(1), 0);
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.message.isEmpty(), slow);

        // B's lands first: the first rule taken out, or a rule added.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        const int row = a_types_text ? 0 : 2;
        const QString b_row = b_rules->item(row, 0) ? b_rules->item(row, 0)->text() : QString();
        click_table_tick(b_rules, row);
        QTRY_VERIFY(b_rules->item(row, 1)->checkState() == (a_types_text ? Qt::Unchecked : Qt::Checked));
        const QString row_id = b_rules->item(row, 0)->text();
        QVERIFY(!row_id.isEmpty() && (b_row.isEmpty() || b_row == row_id));
        click(e.b->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule_list")).contains(row_id)
                                     != a_types_text,
                                 slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("pass_rules.rule_list")).contains(row_id) != a_types_text,
                                 slow);

        // A's lands, crossing: no element of the row stays outside the list.
        e.s.server.push(*e.s.server.content_commands().answer(e.s.server, waiting), waiting.session_id);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QTRY_VERIFY2_WITH_TIMEOUT(!held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules"))
                                       .contains(QLatin1Char('<') + row_id + QLatin1Char('>')),
                                  qPrintable(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules"))), slow);
        QVERIFY(!held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule_list")).contains(row_id));
        if (a_types_text)
        {
            const QString went = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("row_removed_under_save_warning")))
                                     .data.section(QStringLiteral("__field__"), 1);
            QVERIFY(!went.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(went), slow);
            for (const char* code : {"pass_rules", "rule-000", "<"})
                QVERIFY2(!told(e.s.dock.get()).contains(QLatin1String(code)), qPrintable(told(e.s.dock.get())));
        }
    }

    // A adds a results rule and saves (and, in one row, moves it to the top
    // and saves again); the server holds A's saves. A then takes the rule out
    // and does not save. When the saves land, A's screen still shows the rule
    // out, and A's save takes it out of the server's list.
    void rule_taken_out_while_its_save_is_on_its_way_data()
    {
        QTest::addColumn<bool>("moved_and_saved");
        QTest::newRow("added") << false;
        QTest::newRow("added, then moved to the top") << true;
    }

    void rule_taken_out_while_its_save_is_on_its_way()
    {
        QFETCH(bool, moved_and_saved);
        const QString key = QStringLiteral("pass_rules.rule_list");
        content_editors e;
        QVERIFY(start_on_content(e));
        // The server holds every change command of A's back, unanswered, until let through.
        held_saves a_saves(e.s.server, QStringLiteral("editor_content_change"), e.session_a,
                           [&](const bw_test_request& request) {
                               return *e.s.server.content_commands().answer(e.s.server, request);
                           });
        const QList<bw_test_request>& waiting = a_saves.waiting;
        const QString stored = held(e.s.server, e.table, e.exam, key);
        QTableWidget* rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(rules);
        const int free_row = first_free_row(rules);
        QVERIFY(free_row >= 0);
        click_table_tick(rules, free_row);
        QTRY_VERIFY(rules->item(free_row, 1)->checkState() == Qt::Checked);
        const QString added = rules->item(free_row, 0)->text();
        QVERIFY(!added.isEmpty() && !stored.contains(added));
        click(e.a->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, slow);
        int shown_row = free_row;
        if (moved_and_saved)
        {
            rules->verticalHeader()->moveSection(rules->verticalHeader()->visualIndex(free_row), 0);
            // B's save of another field frees A's Save.
            e.dock_b->activateWindow();
            QTRY_VERIFY(e.dock_b->isActiveWindow());
            save_typed(e.b, e.exam, QStringLiteral("description"), QStringLiteral("Ironvale-B"));
            QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, QStringLiteral("description")), QStringLiteral("Ironvale-B"), slow);
            e.s.dock->activateWindow();
            QTRY_VERIFY(e.s.dock->isActiveWindow());
            QTRY_VERIFY(e.a->editor->save_button->isEnabled());
            click(e.a->editor->save_button);
            QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 2, slow);
            QVERIFY(waiting.last().message.contains(added + QLatin1Char(',')));
        }
        QTRY_VERIFY(rules->item(shown_row, 0) && rules->item(shown_row, 0)->text() == added);

        // A takes the rule out again and does not save.
        click_table_tick(rules, shown_row);
        QTRY_VERIFY(rules->item(shown_row, 1)->checkState() == Qt::Unchecked);

        // A's saves land.
        a_saves.let_through();
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key).contains(added), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QTest::qWait(200);
        // Where A took it out, it stays out, and it is A's to send.
        rules = e.a->editor->results_rules_table;
        QVERIFY(rules);
        for (int row = 0; row < rules->rowCount(); ++row)
            if (rules->item(row, 0) && rules->item(row, 0)->text() == added)
                QCOMPARE(rules->item(row, 1)->checkState(), Qt::Unchecked);
        QVERIFY2(!e.a->unsent_value(e.exam, QStringLiteral("pass_rules")).contains(QLatin1Char('<') + added + QLatin1Char('>'))
                     && !e.a->change_queue.isEmpty(),
                 qPrintable(e.a->unsent_value(e.exam, QStringLiteral("pass_rules"))));
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(e.s.server, e.table, e.exam, key).contains(added), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QVERIFY2(!held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules")).contains(added),
                 qPrintable(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules"))));
        QCOMPARE(held(e.s.server, e.table, e.exam, key), stored);
    }

    // A takes a results rule out and does not save (after moving it to the
    // top and saving, or with another rule's text typed, in two rows); B
    // takes the same rule out and saves. A's removal is now stored: A's
    // screen shows the other rule still, and A's next save keeps it with its
    // text (A's own where A typed one).
    void both_take_out_the_same_rule_data()
    {
        QTest::addColumn<bool>("moved_and_saved_first");
        QTest::addColumn<bool>("other_text_typed");
        QTest::newRow("taken out") << false << false;
        QTest::newRow("moved to the top and saved, then taken out") << true << false;
        QTest::newRow("taken out, another rule's text typed") << false << true;
    }

    void both_take_out_the_same_rule()
    {
        QFETCH(bool, moved_and_saved_first);
        QFETCH(bool, other_text_typed);
        const QString key = QStringLiteral("pass_rules.rule_list");
        content_editors e;
        QVERIFY(start_on_content(e));
        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QTableWidget* b_rules = open_rules(e.dock_b, e.b, e.exam);
        QVERIFY(a_rules && b_rules && a_rules->item(1, 0));
        QCOMPARE(a_rules->item(1, 0)->text(), QStringLiteral("rule-0002"));
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        if (moved_and_saved_first)
        {
            a_rules->verticalHeader()->moveSection(a_rules->verticalHeader()->visualIndex(1), 0);
            click(e.a->editor->save_button);
            QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key), QStringLiteral("rule-0002,rule-0001"), slow);
            QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
            QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, key), QStringLiteral("rule-0002,rule-0001"), slow);
        }
        // Rows are found by the rule they show: a redisplay may have put them in another order.
        auto row_of = [](QTableWidget* rules, const QString& id) {
            for (int row = 0; row < rules->rowCount(); ++row)
                if (rules->item(row, 0) && rules->item(row, 0)->text() == id)
                    return row;
            return -1;
        };
        const QString typed = QStringLiteral("Typed by A");
        if (other_text_typed)
            type_into_table_cell(a_rules, row_of(a_rules, QStringLiteral("rule-0001")), 9, typed);
        const int a_row = row_of(a_rules, QStringLiteral("rule-0002"));
        QVERIFY(a_row >= 0);
        click_table_tick(a_rules, a_row);
        QTRY_VERIFY(a_rules->item(a_row, 1)->checkState() == Qt::Unchecked);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        const int b_row = row_of(b_rules, QStringLiteral("rule-0002"));
        QVERIFY(b_row >= 0);
        click_table_tick(b_rules, b_row);
        QTRY_VERIFY(b_rules->item(b_row, 1)->checkState() == Qt::Unchecked);
        click(e.b->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key), QStringLiteral("rule-0001"), slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.a, key), QStringLiteral("rule-0001"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.b->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QTest::qWait(200);

        // A's screen shows the rule A kept, and nothing A did not do is left to send.
        QStringList ticked;
        for (int row = 0; row < a_rules->rowCount(); ++row)
            if (a_rules->item(row, 0) && a_rules->item(row, 1) && a_rules->item(row, 1)->checkState() == Qt::Checked)
                ticked << a_rules->item(row, 0)->text();
        QCOMPARE(ticked, QStringList{QStringLiteral("rule-0001")});
        QCOMPARE(e.a->with_unsent_edits(e.exam, bw_tag_record(e.a->content_list.at(e.a->current_index).record))
                     .get_tag(key),
                 QStringLiteral("rule-0001"));
        const QString text = other_text_typed ? typed : held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule-0001.text"));
        QVERIFY(!text.isEmpty());
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        if (e.a->editor->save_button->isEnabled())
            click(e.a->editor->save_button);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.s.server.idle(), slow);
        QCOMPARE(held(e.s.server, e.table, e.exam, key), QStringLiteral("rule-0001"));
        QCOMPARE(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule-0001.text")), text);
    }

    // A saves a rule's text, then takes that rule out and saves again: A's
    // own later save is no colleague's, and nothing is told.
    void own_rules_after_own_rule_text_tell_nothing()
    {
        content_editors e;
        QVERIFY(start_on_content(e));
        QStringList notices;
        connect(e.a, &bw_admin_page::notice_display, this, [&](const QString& text) {
            if (!text.isEmpty())
                notices.append(text);
        });
        QTableWidget* rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(rules);
        type_into_table_cell(rules, 1, 9, QStringLiteral("Typed by A"));
        click(e.a->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule-0002.text")),
                                  QStringLiteral("Typed by A"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.a->editor->save_button->isEnabled(), slow);
        click_table_tick(rules, 1);
        QTRY_VERIFY(rules->item(1, 1)->checkState() == Qt::Unchecked);
        click(e.a->editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules.rule_list")),
                                  QStringLiteral("rule-0001"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty(), slow);
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join(QLatin1Char('\n'))));
    }

    // B sets the exam to borrow its pass categories while A has an unsent
    // level text: A is told the levels are now borrowed and what was not
    // sent, and A's save sends none of it.
    void borrow_set_under_an_unsent_level()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {graded_exam(), lending_exam()}));
        const QString typed = QStringLiteral("Merit A");

        e.s.dock->activateWindow();
        view(e.a, e.exam);
        QTableWidget* levels = e.a->individual_pass_category.pass_category_table;
        bring_into_view(e.a, levels);
        type_into_table_cell(levels, 1, 2, typed);
        QTRY_COMPARE(e.a->change_queue.size(), 1);

        QVERIFY(b_borrows_and_saves(e, e.b->individual_pass_categories_borrow));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, QStringLiteral("pass_categories_borrow")),
                                  QStringLiteral("c-lender-1"), slow);

        const QString borrowed = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("borrowed_under_edit_warning")))
                                     .data.section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!borrowed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(borrowed), slow);
        const QString notice = told(e.s.dock.get());
        for (const char* code : {"pass_category", "level_", "result_description"})
            QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
        QVERIFY(e.a->change_queue.isEmpty());

        e.s.dock->activateWindow();
        for (const bw_test_request& request : sent_by_click(e.s, e.s.connection.get(), e.a->individual_save_button))
            QVERIFY2(!request.command.isEmpty() && !request.message.contains(typed), qPrintable(request.message));
    }

    // A moves a results rule to the top and does not save; B adds a rule and
    // saves. A's order and B's rule both stand: A's save stores A's order
    // with B's rule after the rule it followed.
    void unsent_reorder_meets_an_added_rule()
    {
        const QString key = QStringLiteral("pass_rules.rule_list");
        content_editors e;
        QVERIFY(start_on_content(e));

        // A drags the second rule above the first.
        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(a_rules);
        QHeaderView* rows = a_rules->verticalHeader();
        rows->moveSection(rows->visualIndex(1), 0);
        QTRY_COMPARE(e.a->change_queue.size(), 1);
        QCOMPARE(e.a->unsent_value(e.exam, key).section(QLatin1Char(','), 0, 1), QStringLiteral("rule-0002,rule-0001"));

        // B ticks a free row and saves.
        QTableWidget* b_rules = open_rules(e.dock_b, e.b, e.exam);
        QVERIFY(b_rules);
        const int free_row = first_free_row(b_rules);
        QVERIFY(free_row >= 0);
        const QString b_rule = b_rules->item(free_row, 0)->text();
        click_table_tick(b_rules, free_row);
        QTRY_VERIFY(b_rules->item(free_row, 1)->checkState() == Qt::Checked);
        click(e.b->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key).contains(b_rule), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.a, key).contains(b_rule), slow);

        // A's order is still A's to send, with B's rule in it.
        const QString unsent = e.a->unsent_value(e.exam, key);
        QVERIFY2(unsent.startsWith(QLatin1String("rule-0002,rule-0001")) && unsent.contains(b_rule), qPrintable(unsent));
        e.s.dock->activateWindow();
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, e.exam, key).startsWith(QLatin1String("rule-0002,rule-0001")), slow);
        QVERIFY2(held(e.s.server, e.table, e.exam, key).contains(b_rule), qPrintable(held(e.s.server, e.table, e.exam, key)));
    }

    // "Every organization" stands alone. A ticks it and does not save while B
    // ticks an organization and saves, and the other way round: a merge never
    // makes a list the page would not let one person store; the person with
    // the unsent choice is told, and that person's save stores it as shown.
    void exclusive_choice_is_never_merged_data()
    {
        QTest::addColumn<QString>("a_row");
        QTest::addColumn<QString>("b_row");
        QTest::newRow("every organisation unsent") << "any_account" << "ac-3";
        QTest::newRow("an organisation unsent, every organisation saved") << "ac-3" << "any_account";
    }

    void exclusive_choice_is_never_merged()
    {
        QFETCH(QString, a_row);
        QFETCH(QString, b_row);
        content_editors e;
        QVERIFY(start_on_content(e, {}));
        const QString bwid = bw_test_people::content_bwid(3);
        const QString key = QStringLiteral("account_id");

        e.s.dock->activateWindow();
        view(e.a, bwid);
        tick(e.a, list_of(e.a, key), a_row);
        QCOMPARE(e.a->change_queue.size(), 1);
        const QString a_choice = e.a->unsent_value(bwid, key);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, bwid);
        tick(e.b, list_of(e.b, key), b_row);
        click(e.b->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(e.s.server, e.table, bwid, key).contains(b_row), slow);
        QTRY_VERIFY_WITH_TIMEOUT(stored_value(e.a, key).contains(b_row), slow);

        // A is told, and A's screen keeps A's choice alone.
        QTRY_VERIFY_WITH_TIMEOUT(!told(e.s.dock.get()).isEmpty(), slow);
        QVERIFY2(told(e.s.dock.get()).contains(QLatin1String("Organizations")), qPrintable(told(e.s.dock.get())));
        QCOMPARE(e.a->unsent_value(bwid, key), a_choice);
        QVERIFY(ticked(list_of(e.a, key), a_row));
        QVERIFY(!ticked(list_of(e.a, key), b_row));
        e.s.dock->activateWindow();
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(e.s.server, e.table, bwid, key).contains(b_row), slow);
        const QString stored = held(e.s.server, e.table, bwid, key);
        QVERIFY2(!stored.contains(QLatin1String("any_account")) || stored.count(QLatin1String("<a>")) == 1, qPrintable(stored));
        QCOMPARE(QString(stored).remove(QLatin1Char(0x0a)), a_choice);
    }

    // B saves a content setting of the editor's settings tab; A then saves
    // it back. B is told A's save dropped B's change, by the control's
    // caption and the menu's text, never the stored key or code.
    void content_setting_clash_named_as_shown()
    {
        const QString exam = QStringLiteral("c-exam-r");
        const QString key = QStringLiteral("options_and_buttons.show_confidence_menu");
        content_editors e;
        QVERIFY(start_on_content(e, {}));

        bw_edit* b_editor = open_editor(e.dock_b, e.b, exam, 0);
        QVERIFY(b_editor && b_editor->control_confidence_menu.combo_box);
        QComboBox* b_menu = b_editor->control_confidence_menu.combo_box;
        QVERIFY(b_menu->count() >= 2);
        const int other = 1;
        const int first = 0;
        choose(b_menu, other);
        click(b_editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, exam, key), b_menu->itemData(other).toString(), slow);

        bw_edit* a_editor = open_editor(e.s.dock.get(), e.a, exam, 0);
        QVERIFY(a_editor && a_editor->control_confidence_menu.combo_box);
        QComboBox* a_menu = a_editor->control_confidence_menu.combo_box;
        QTRY_COMPARE(a_menu->currentIndex(), other);
        choose(a_menu, first);
        const QString a_code = a_menu->itemData(first).toString();
        const QString a_text = a_menu->itemText(first);
        click(a_editor->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, exam, key), a_code, slow);

        const QString caption = b_editor->control_confidence_menu.label->text().simplified();
        QTRY_VERIFY_WITH_TIMEOUT(told(e.dock_b).contains(QLatin1Char('"') + a_text + QLatin1Char('"')), slow);
        const QString notice = told(e.dock_b);
        QVERIFY2(notice.contains(caption), qPrintable(notice));
        for (const QString& code : {QStringLiteral("options_and_buttons"), QStringLiteral("show_confidence_menu"),
                                    QLatin1Char('"') + a_code + QLatin1Char('"')})
            QVERIFY2(!notice.contains(code), qPrintable(notice));
    }

    // A's save is refused by the server (the username is taken there), so
    // no echo comes; B saves another username meanwhile. When A's wait ends
    // A's field shows what the server holds, and A is told.
    void save_without_echo_shows_the_server_value()
    {
        page_editors<bw_page_users> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_users")));
        const QString person = bw_test_people::user_bwid(7);
        // A user the editors have not heard of holds the name A chooses.
        bw_test_server_users::of(e.s.server).refuse_taken_usernames = true;
        e.s.server.database().set_record(QStringLiteral("users"),
                                       QStringLiteral("<bwid>p-99999</bwid><username>takenname</username><status>1</status>"
                                                      "<user_type>1</user_type><account_id>ac-1</account_id>"));
        // The save's wait, shortened: a tenth of its 20 seconds.
        struct scale_back
        {
            ~scale_back() { bw_time_scale::set_factor(1.0); }
        } restore;
        bw_time_scale::set_factor(0.1);

        e.s.dock->activateWindow();
        view(e.a, person);
        QLineEdit* a_name = e.a->individual_control(QStringLiteral("username"))->line_edit;
        bring_into_view(e.a, a_name);
        retype(a_name, QStringLiteral("takenname"));
        const int refused_before = bw_test_server_users::of(e.s.server).refused_blocks;
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(bw_test_server_users::of(e.s.server).refused_blocks > refused_before, slow);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, person);
        QLineEdit* b_name = e.b->individual_control(QStringLiteral("username"))->line_edit;
        bring_into_view(e.b, b_name);
        retype(b_name, QStringLiteral("bsaved77"));
        click(e.b->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("users"), person, QStringLiteral("username")),
                                  QStringLiteral("bsaved77"), slow);

        QTRY_COMPARE_WITH_TIMEOUT(a_name->text(), QStringLiteral("bsaved77"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(QStringLiteral("bsaved77")), slow);
        const QString notice = told(e.s.dock.get());
        QVERIFY2(notice.contains(e.a->individual_control(QStringLiteral("username"))->label->text().simplified()),
                 qPrintable(notice));
        QVERIFY(e.a->individual_save_button->isEnabled());
        // Nothing of A's refused name is left to send.
        e.s.dock->activateWindow();
        for (const bw_test_request& request : sent_by_click(e.s, e.s.connection.get(), e.a->individual_save_button))
            QVERIFY2(!request.command.isEmpty() && !request.message.contains(QLatin1String("takenname")),
                     qPrintable(request.message));
    }

    // A's save gets no answer from the server, and B saves the same field
    // meanwhile. When A's wait ends, A's found row shows what the server
    // holds, as A's record does: the field typed into the found cell or into
    // the view tab.
    void found_row_after_a_save_without_echo_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("in_view");
        for (bool in_view : {false, true})
        {
            const char* where = in_view ? "view tab" : "found cell";
            QTest::addRow("users, %s", where) << "page_users" << "users" << bw_test_people::user_bwid(7) << "last_name" << 3
                                              << in_view;
            QTest::addRow("user groups, %s", where) << "page_user_groups" << "usergroups" << "ug-1"
                                                    << (in_view ? "description" : "name") << (in_view ? 3 : 2) << in_view;
            QTest::addRow("accounts, %s", where) << "page_accounts" << "accounts" << "ac-2"
                                                 << (in_view ? "id_number" : "name") << (in_view ? 5 : 2) << in_view;
        }
    }

    void found_row_after_a_save_without_echo()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(bool, in_view);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString a_value = QStringLiteral("Ironvale-A");
        const QString b_value = QStringLiteral("Ironvale-B");
        // A's saves go unanswered; B's are stored and relayed.
        int dropped = 0;
        e.s.server.set_handler(e.a->frame.change_command, [&](const bw_test_request& request) {
            if (request.session_id == e.session_a)
            {
                ++dropped;
                return bw_test_reply::none();
            }
            if (table == QLatin1String("users"))
                return bw_test_server_users::of(e.s.server).answer(request);
            if (table == QLatin1String("usergroups"))
                return bw_test_server_groups::of(e.s.server).answer(request);
            return bw_test_server_accounts::of(e.s.server).answer(request);
        });
        // The save's wait, shortened: a tenth of its 20 seconds.
        struct scale_back
        {
            ~scale_back() { bw_time_scale::set_factor(1.0); }
        } restore;
        bw_time_scale::set_factor(0.1);

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        if (in_view)
        {
            save_typed(e.a, bwid, key, a_value);
        }
        else
        {
            click_tab(e.a->tab_widget, e.a->tab_widget->indexOf(e.a->find_tab));
            click(e.a->find_button);
            type_into_cell(e.a, bwid, column, a_value);
            click(e.a->save_button);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dropped, 1, slow);

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        save_typed(e.b, bwid, key, b_value);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, bwid, key), b_value, slow);

        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty(), slow);
        QTRY_VERIFY_WITH_TIMEOUT(!told(e.s.dock.get()).isEmpty(), slow);
        QCOMPARE(e.a->found_table->item(e.a->found_row_of(bwid), column)->text(), b_value);
        if (in_view)
            QCOMPARE(text_of(control_of(e.a, key)), b_value);
    }

    // A unticks the first results rule and does not save; B unticks the
    // second and saves. Their changes meet in no part of the rules: A is
    // told of no clash, and A's save leaves neither rule, with no element
    // left of either.
    void changes_to_other_parts_of_one_block_merge()
    {
        content_editors e;
        QVERIFY(start_on_content(e));
        auto untick = [](QTableWidget* rules, int row) {
            rules->scrollToItem(rules->item(row, 1));
            const QRect cell = rules->visualRect(rules->model()->index(row, 1));
            QTest::mouseClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 10, cell.center().y()));
            QTRY_VERIFY(rules->item(row, 1)->checkState() == Qt::Unchecked);
        };

        QTableWidget* a_rules = open_rules(e.s.dock.get(), e.a, e.exam);
        QVERIFY(a_rules);
        untick(a_rules, 0);
        QTRY_COMPARE(e.a->change_queue.size(), 1);

        QTableWidget* b_rules = open_rules(e.dock_b, e.b, e.exam);
        QVERIFY(b_rules);
        untick(b_rules, 1);
        click(e.b->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules")).contains(QLatin1String("<rule-0002>")),
                                 slow);
        QTRY_VERIFY_WITH_TIMEOUT(!stored_value(e.a, QStringLiteral("pass_rules.rule_list")).contains(QLatin1String("rule-0002")),
                                 slow);

        // No clash is told: each change stands.
        const QString clash = bw_tag_record(e.a->page_spec.get_tag(QStringLiteral("pushed_over_unsent_warning")))
                                  .data.section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!clash.isEmpty());
        QTest::qWait(300);
        QVERIFY2(!told(e.s.dock.get()).contains(clash), qPrintable(told(e.s.dock.get())));
        e.s.dock->activateWindow();
        click(e.a->editor->save_button);
        QTRY_VERIFY_WITH_TIMEOUT(!held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules")).contains(QLatin1String("<rule-0001>")),
                                 slow);
        const QString rules = held(e.s.server, e.table, e.exam, QStringLiteral("pass_rules"));
        QVERIFY2(!rules.contains(QLatin1String("<rule-0002>")), qPrintable(rules));
        QVERIFY2(bw_tag_record(rules).get_tag(QStringLiteral("rule_list")).isEmpty(), qPrintable(rules));
    }

    // The seeded two-editor simulation: A and B, each a real dock on its own
    // connection to one relaying server, edit one record's fields and lists of
    // ticks (rows added and removed, "Every organization"), save, and have
    // their saves held by the server so that they cross in flight. At the end
    // every save is let through and both save what is left. Then each screen
    // shows the server's record, the server holds no list the page would not
    // store, every notice speaks in words, and every change a person made that
    // the server does not hold was told to that person. A failure prints the
    // seed and its steps; BW_TWO_EDITORS_SEEDS="s1,s2" replays seeds.
    void simulation_data()
    {
        QTest::addColumn<quint32>("seed");
        QList<quint32> seeds;
        for (const QByteArray& seed : qgetenv("BW_TWO_EDITORS_SEEDS").split(','))
            if (!seed.trimmed().isEmpty())
                seeds.append(seed.trimmed().toUInt());
        if (seeds.isEmpty())
            seeds = fixed_seeds();
        for (quint32 seed : seeds)
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void simulation()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const bool users = random.bounded(2) == 0;
        const QString page_name = users ? QStringLiteral("page_users") : QStringLiteral("page_content");
        const QString table = users ? QStringLiteral("users") : QStringLiteral("content_records");
        const QString bwid = users ? bw_test_people::user_bwid(3) : bw_test_people::content_bwid(3);
        // Each key with the rows a person ticks; none for a field.
        const QList<QPair<QString, QStringList>> keys =
            users ? QList<QPair<QString, QStringList>>{{QStringLiteral("user_groups"), {QStringLiteral("ug-1"), QStringLiteral("ug-4")}},
                                                        {QStringLiteral("linked_content"),
                                                         {bw_test_people::content_bwid(1), bw_test_people::content_bwid(2)}},
                                                        {QStringLiteral("last_name"), {}}}
                  : QList<QPair<QString, QStringList>>{{QStringLiteral("account_id"),
                                                         {QStringLiteral("ac-1"), QStringLiteral("ac-3"), QStringLiteral("any_account")}},
                                                        {QStringLiteral("description"), {}}};
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        bw_dock* docks[2] = {e.dock_a, e.dock_b};
        bw_admin_page* pages[2] = {e.a, e.b};
        QString sessions[2] = {e.session_a, e.session_b};
        test_connect* connections[2] = {e.s.connection.get(), e.s.second_connection.get()};
        // Whether the line drops, in place of a release or a quiet moment,
        // while a save is held: drawn apart, so that the seeds play their
        // other steps as before.
        QRandomGenerator drops(seed ^ 0x5eedu);
        // Whether a quiet moment becomes the server closing an idle line
        // under an unsent edit, and the answer to the save question, drawn
        // apart as well; BW_TWO_EDITORS_CLOSED_LINE_QUESTIONS=0 leaves it out.
        QRandomGenerator closes(seed ^ 0xc105eu);
        const bool closed_line_questions = qgetenv("BW_TWO_EDITORS_CLOSED_LINE_QUESTIONS") != "0";
        const QString command = users ? QStringLiteral("editor_users_change") : QStringLiteral("editor_content_change");
        QStringList steps;
        auto fail = [&](const QString& what) {
            return QStringLiteral("seed %1 (replay: BW_TWO_EDITORS_SEEDS=%1): %2\nsteps:\n  %3")
                .arg(seed)
                .arg(what, steps.join(QStringLiteral("\n  ")))
                .toLocal8Bit();
        };

        // The server holds a session's saves while asked to, in order, and lets them through on release.
        bool hold[2] = {false, false};
        QList<bw_test_request> held_requests[2];
        auto apply = [&](const bw_test_request& request) {
            if (!held_requests[0].isEmpty() || !held_requests[1].isEmpty())
                ++played[QStringLiteral("a save landing while another is held")];
            if (users)
                return bw_test_server_users::of(e.s.server).answer(request);
            return *e.s.server.content_commands().answer(e.s.server, request);
        };
        e.s.server.set_handler(command, [&](const bw_test_request& request) {
            const int who = request.session_id == sessions[0] ? 0 : 1;
            if (!hold[who] && held_requests[who].isEmpty())
                return apply(request);
            held_requests[who].append(request);
            return bw_test_reply::none();
        });
        auto release = [&](int who) {
            hold[who] = false;
            while (!held_requests[who].isEmpty())
            {
                const bw_test_request request = held_requests[who].takeFirst();
                e.s.server.push(apply(request), request.session_id);
            }
        };
        // Nothing on the way: the server idle, no save waiting for its answer, for a while.
        auto quiet = [&]() {
            int calm = 0;
            return QTest::qWaitFor(
                [&] {
                    const bool still = e.s.server.idle() && pages[0]->sent_unconfirmed.isEmpty()
                                       && pages[1]->sent_unconfirmed.isEmpty();
                    calm = still ? calm + 1 : 0;
                    return calm >= 4;
                },
                slow);
        };

        // What each person changed, per key: rows wanted ticked or not, or the value typed.
        // A notice naming the key tells the person of it.
        QHash<QString, QString> intent[2];
        QStringList notices[2];
        for (int who = 0; who < 2; ++who)
        {
            connect(pages[who], &bw_admin_page::notice_display, this, [&, who](const QString& text) {
                if (text.isEmpty())
                    return;
                notices[who].append(text);
                for (const auto& key : keys)
                {
                    if (!text.contains(pages[who]->field_caption(key.first)))
                        continue;
                    for (const QString& name : intent[who].keys())
                        if (name.section(QLatin1Char('|'), 0, 0) == key.first)
                            intent[who].remove(name);
                }
            });
        }
        for (int who = 0; who < 2; ++who)
        {
            QVERIFY(QTest::qWaitFor([&] {
                docks[who]->activateWindow();
                return docks[who]->isActiveWindow();
            }));
            view(pages[who], bwid);
        }

        const int count = 6 + int(random.bounded(8));
        for (int step = 0; step < count; ++step)
        {
            const int who = int(random.bounded(2));
            bw_admin_page* page = pages[who];
            const int action = int(random.bounded(10));
            // The dock's message window may hold the focus: the person clicks back into the dock.
            QVERIFY2(QTest::qWaitFor([&] {
                         docks[who]->activateWindow();
                         return docks[who]->isActiveWindow();
                     }),
                     fail(QStringLiteral("%1's window does not come to the front; active: %2")
                              .arg(who ? 'B' : 'A')
                              .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                  + QLatin1Char(' ') + QApplication::activeWindow()->metaObject()->className()
                                                                : QStringLiteral("none")))
                         .constData());
            if (action < 5)
            {
                const auto& key = keys.at(int(random.bounded(keys.size())));
                if (key.second.isEmpty())
                {
                    const QString value = QStringLiteral("S%1-%2%3").arg(seed % 1000).arg(step).arg(who ? 'B' : 'A');
                    steps << QStringLiteral("%1 types %2 into %3").arg(who ? 'B' : 'A').arg(value, key.first);
                    retype(control_of(page, key.first), value);
                    intent[who].insert(key.first, value);
                    ++played[QStringLiteral("field typed")];
                }
                else
                {
                    const QString row = key.second.at(int(random.bounded(key.second.size())));
                    QTableWidget* list = list_of(page, key.first);
                    QHash<QString, bool> before;
                    for (const QString& r : key.second)
                        before.insert(r, ticked(list, r));
                    steps << QStringLiteral("%1 %2 %3 in %4")
                                 .arg(who ? 'B' : 'A')
                                 .arg(before.value(row) ? QStringLiteral("unticks") : QStringLiteral("ticks"), row, key.first);
                    // A click as a person makes it; "Every organization" ticked keeps the others off.
                    bring_into_view(page, list);
                    QTableWidgetItem* cell = list->item(list_row(list, row), 1);
                    list->scrollToItem(cell);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(cell).center());
                    QTest::keyClick(list->viewport(), Qt::Key_Space);
                    ++played[row == QLatin1String("any_account") ? QStringLiteral("exclusive choice ticked")
                             : before.value(row)               ? QStringLiteral("row removed")
                                                                : QStringLiteral("row added")];
                    // A row set back to what the person's screen had stored, or to
                    // what the person's save on its way sends, is no change.
                    const QHash<QString, QString> sent = page->sent_unconfirmed.value(bwid);
                    const QString stored_rows = sent.contains(key.first) ? sent.value(key.first) : stored_value(page, key.first);
                    for (const QString& r : key.second)
                    {
                        if (ticked(list, r) == before.value(r))
                            continue;
                        const QString name = key.first + QLatin1Char('|') + r;
                        if (ticked(list, r) == stored_rows.contains(QLatin1Char('>') + r + QLatin1Char('<')))
                            intent[who].remove(name);
                        else
                            intent[who].insert(name, ticked(list, r) ? QStringLiteral("1") : QStringLiteral("0"));
                    }
                }
            }
            else if (action < 8)
            {
                const bool held = action == 7;
                // The content page's Save waits for the answer to the last one.
                if (!page->individual_save_button->isEnabled())
                {
                    steps << QStringLiteral("%1 finds Save waiting for an answer").arg(who ? 'B' : 'A');
                    continue;
                }
                hold[who] = hold[who] || held;
                steps << QStringLiteral("%1 saves%2").arg(who ? 'B' : 'A').arg(held ? QStringLiteral(", held by the server") : QString());
                ++played[held ? QStringLiteral("save held in flight") : QStringLiteral("save")];
                click(page->individual_save_button);
                QTest::qWait(50);
            }
            else if (action >= 8 && !held_requests[who].isEmpty() && drops.bounded(2) == 0)
            {
                // The line drops with the save held: the server never stored it.
                steps << QStringLiteral("%1's line drops while a save is held; %1 connects again").arg(who ? 'B' : 'A');
                ++played[QStringLiteral("line dropped with a save held")];
                const int line = held_requests[who].first().connection;
                held_requests[who].clear();
                hold[who] = false;
                e.s.server.close_connection(line);
                // The line the session uses now: the editor may have opened another since.
                for (const bw_test_request& request : e.s.server.requests())
                    if (request.session_id == sessions[who])
                        e.s.server.close_connection(request.connection);
                QVERIFY2(QTest::qWaitFor([&] { return connections[who]->state == disconnected; }, 5000),
                         fail(QStringLiteral("%1 is not told the line dropped").arg(who ? 'B' : 'A')).constData());
                click(docks[who]->connect_button);
                QVERIFY2(QTest::qWaitFor(
                             [&] {
                                 return connections[who]->state == connected && !connections[who]->synchronising
                                        && !connections[who]->status_information_text.isEmpty();
                             },
                             slow),
                         fail(QStringLiteral("%1 does not connect again").arg(who ? 'B' : 'A')).constData());
                sessions[who] = e.s.server.sessions().last().session_id;
                docks[who]->combo_change(page_name);
                QVERIFY(QTest::qWaitFor([&] { return page->isVisible(); }));
                // The person views the record again: the page's save question sends what was kept.
                view(page, bwid);
            }
            else if (action == 8)
            {
                steps << QStringLiteral("the server lets %1's saves through").arg(who ? 'B' : 'A');
                ++played[QStringLiteral("held saves let through")];
                release(who);
                QTest::qWait(50);
            }
            else
            {
                steps << QStringLiteral("a quiet moment");
                if (held_requests[0].isEmpty() && held_requests[1].isEmpty())
                    QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
                const bool close_now = closes.bounded(2) == 0;
                const bool yes = closes.bounded(2) == 0;
                QStringList queued;
                for (const change_queue_entry& entry : qAsConst(page->change_queue))
                    if (entry.bwid == bwid)
                        queued = bw_admin_page::queued_keys(entry);
                if (closed_line_questions && close_now && !queued.isEmpty() && !hold[who] && held_requests[who].isEmpty() && e.s.server.idle())
                {
                    // The server closes the idle line under an unsent edit. A
                    // page that asks to save as the dock sets it up again keeps
                    // its question open while the connection's timers run
                    // shortened and its stay-alive opens another line; then
                    // the person answers.
                    steps << QStringLiteral("the server closes %1's idle line with an edit unsent; %2 to a save question left "
                                            "open while the line comes back")
                                 .arg(who ? 'B' : 'A')
                                 .arg(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
                    const int asked = e.answers.questions.size();
                    bool came_back = true;
                    e.answers.answers = {yes};
                    e.answers.while_asking = [&] {
                        const int alive = e.s.server.count(QStringLiteral("stay_alive"));
                        const int lines = e.s.server.connections_accepted();
                        connections[who]->scale = 0.01;
                        connections[who]->activity_timer_slot();
                        came_back = QTest::qWaitFor(
                            [&] {
                                return e.s.server.count(QStringLiteral("stay_alive")) > alive
                                       && e.s.server.connections_accepted() > lines && e.s.server.idle();
                            },
                            slow);
                        QTest::qWait(300);
                    };
                    for (const bw_test_request& request : e.s.server.requests())
                        if (request.session_id == sessions[who])
                            e.s.server.close_connection(request.connection);
                    const bool asked_now = QTest::qWaitFor([&] { return e.answers.questions.size() > asked; }, 1000);
                    Q_UNUSED(asked_now);
                    connections[who]->scale = 1.0;
                    e.answers.while_asking = nullptr;
                    e.answers.answers.clear();
                    QVERIFY2(came_back, fail(QStringLiteral("the line does not come back under the question")).constData());
                    QVERIFY2(connections[who]->state == connected,
                             fail(QStringLiteral("%1 is not connected after the idle line closed").arg(who ? 'B' : 'A'))
                                 .constData());
                    if (e.answers.questions.size() > asked)
                    {
                        ++played[yes ? QStringLiteral("save question open over a closed line, Yes")
                                     : QStringLiteral("save question open over a closed line, No")];
                        // What the person chose not to send is theirs to drop.
                        if (!yes)
                            for (const QString& name : intent[who].keys())
                                if (queued.contains(name.section(QLatin1Char('|'), 0, 0)))
                                    intent[who].remove(name);
                    }
                    else
                        ++played[QStringLiteral("idle line closed under an unsent edit, no question")];
                    QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
                    // The dock turned to My Connection: the person goes back
                    // to the page. The content page still shows the record;
                    // the users page, set up again, shows no user (showing one
                    // asks the server for the user's results), so the person
                    // views the user again.
                    docks[who]->combo_change(page_name);
                    QVERIFY(QTest::qWaitFor([&] { return page->isVisible(); }));
                    if (users)
                        view(page, bwid);
                    QVERIFY2(shown_bwid(page) == bwid,
                             fail(QStringLiteral("%1's page no longer shows the record").arg(who ? 'B' : 'A')).constData());
                }
            }
        }

        // The end: every save through, then each saves what is left.
        steps << QStringLiteral("the end: every save let through, A saves, B saves");
        release(0);
        release(1);
        QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
        for (int who = 0; who < 2; ++who)
        {
            QVERIFY(QTest::qWaitFor([&] {
                docks[who]->activateWindow();
                return docks[who]->isActiveWindow();
            }));
            QVERIFY2(pages[who]->individual_save_button->isEnabled(),
                     fail(QStringLiteral("%1's Save stays unusable").arg(who ? 'B' : 'A')).constData());
            click(pages[who]->individual_save_button);
            QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());
        }
        QVERIFY2(quiet(), fail(QStringLiteral("never quiet")).constData());

        const bw_tag_record stored(e.s.server.database().record(table, bwid));
        for (const auto& key : keys)
        {
            const QString value = QString(stored.get_tag(key.first)).remove(QLatin1Char('\n'));
            // No list the page would not store.
            QVERIFY2(!(value.contains(QLatin1String("any_account")) && value.count(QLatin1String("<a>")) > 1),
                     fail(QStringLiteral("the server holds ") + value).constData());
            for (int who = 0; who < 2; ++who)
            {
                const char name = who ? 'B' : 'A';
                bw_admin_page* page = pages[who];
                QVERIFY2(page->change_queue.isEmpty(), fail(QStringLiteral("%1 has edits left after saving").arg(name)).constData());
                // The screen shows the server's record.
                if (key.second.isEmpty())
                    QVERIFY2(text_of(control_of(page, key.first)) == value,
                             fail(QStringLiteral("%1's %2 shows %3, the server holds %4")
                                      .arg(name)
                                      .arg(key.first, text_of(control_of(page, key.first)), value)).constData());
                for (const QString& row : key.second)
                {
                    const bool on = value.contains(QLatin1Char('>') + row + QLatin1Char('<'));
                    QVERIFY2(ticked(list_of(page, key.first), row) == on,
                             fail(QStringLiteral("%1's %2 shows %3 %4, the server %5")
                                      .arg(name)
                                      .arg(key.first, row, ticked(list_of(page, key.first), row) ? "ticked" : "not ticked",
                                           value)).constData());
                }
                // Every change of this person the server does not hold was told.
                for (auto change = intent[who].constBegin(); change != intent[who].constEnd(); ++change)
                {
                    if (change.key().section(QLatin1Char('|'), 0, 0) != key.first)
                        continue;
                    const QString row = change.key().section(QLatin1Char('|'), 1);
                    const bool holds = row.isEmpty() ? value == change.value()
                                                     : value.contains(QLatin1Char('>') + row + QLatin1Char('<'))
                                                           == (change.value() == QLatin1String("1"));
                    QVERIFY2(holds, fail(QStringLiteral("%1's change of %2 %3 to %4 is not on the server (%5), and %1 was "
                                                        "not told; notices: %6")
                                             .arg(name)
                                             .arg(key.first, row, change.value(), value,
                                                  notices[who].join(QStringLiteral(" | ")))).constData());
                }
            }
        }
        // Notices speak in words: no keys, codes or markup.
        for (int who = 0; who < 2; ++who)
            for (const QString& notice : qAsConst(notices[who]))
            {
                bool coded = notice.contains(QLatin1Char('<')) || notice.contains(QLatin1String("any_account"))
                             || notice.contains(QLatin1String("ug-")) || notice.contains(QLatin1String("ac-"));
                for (const auto& key : keys)
                    coded = coded || notice.contains(key.first);
                QVERIFY2(!coded, fail(QStringLiteral("a notice in codes: ") + notice).constData());
            }
        ++played[QStringLiteral("seeds")];
        for (int who = 0; who < 2; ++who)
            played[QStringLiteral("notices")] += notices[who].size();
    }

    // A saves a field of a record (a user's last name, a group's or an
    // item's description, an organisation's id number); the server holds the
    // save, or says it received it and sends no echo, and the line drops. A
    // is told at once that the connection is lost and which field of which
    // record was not confirmed. A connects again: a
    // save the server stored is told as stored and nothing is sent; one it did
    // not store is kept as not saved and told with the server's value (B's,
    // where B saved meanwhile), and is sent only when A saves. A field typed
    // after the save and not saved is kept and told alike.
    void save_held_and_line_dropped_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");       // the field saved
        QTest::addColumn<QString>("other");     // the field typed since, in one case
        QTest::addColumn<QString>("name_key");  // the record's key that names it to the person
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("received");  // "command_received" came, the echo never does
        struct page
        {
            const char* title;
            const char* page_name;
            const char* table;
            QString record;
            const char* key;
            const char* other;
            const char* name_key;
        };
        const page pages[] = {
            {"users", "page_users", "users", bw_test_people::user_bwid(3), "last_name", "first_name", "username"},
            {"content", "page_content", "content_records", bw_test_people::content_bwid(3), "description", "name", "name"},
            {"accounts", "page_accounts", "accounts", QStringLiteral("ac-2"), "id_number", "name", "name"},
            {"user groups", "page_user_groups", "usergroups", QStringLiteral("ug-1"), "description", "name", "name"}};
        for (const page& one : pages)
        {
            for (const char* server : {"stored", "not stored", "colleague"})
            {
                const char* told = QByteArray(server) == "stored" ? "stored before the drop"
                                   : QByteArray(server) == "colleague" ? "a colleague saved meanwhile"
                                                                       : "not stored";
                for (const bool received : {false, true})
                    QTest::addRow("%s, %s%s", one.title, told, received ? ", received without an echo" : "")
                        << one.page_name << one.table << one.record << one.key << one.other << one.name_key << server
                        << received;
            }
        }
    }

    void save_held_and_line_dropped()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, other);
        QFETCH(QString, name_key);
        QFETCH(QString, server);
        QFETCH(bool, received);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString command = QStringLiteral("editor_%1_change").arg(page_name.mid(5));
        const QString before = held(e.s.server, table, record, key);
        QVERIFY2(!before.isEmpty() || key == QLatin1String("description") || key == QLatin1String("id_number"), qPrintable(before));
        auto answer = [&](const bw_test_request& request) { return page_answer(e.s.server, page_name, request); };
        // The server takes A's first change command and holds it unanswered
        // (or says it received it, then stores it or not, and echoes nothing);
        // where it is to be stored, the line drops first and the server then
        // stores it, so that no word of it reaches A.
        QList<bw_test_request> waiting;
        e.s.server.set_handler(command, [&](const bw_test_request& request) {
            if (request.session_id != e.session_a || !waiting.isEmpty())
                return answer(request);
            waiting.append(request);
            if (received)
                return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
            if (server == QLatin1String("stored"))
            {
                e.s.server.close_connection(request.connection);
                answer(request);
            }
            return bw_test_reply::none();
        });
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        save_typed(e.a, record, key, QStringLiteral("DropA"));
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), slow);
        if (received)
        {
            QTRY_COMPARE_WITH_TIMEOUT(e.s.connection->changes_unanswered, 0, slow);
            if (server == QLatin1String("stored"))
            {
                e.s.server.close_connection(waiting.first().connection);
                answer(waiting.first());
            }
        }
        QString server_value = server == QLatin1String("stored") ? QStringLiteral("DropA") : before;
        if (server == QLatin1String("colleague"))
        {
            e.dock_b->activateWindow();
            QTRY_VERIFY(e.dock_b->isActiveWindow());
            save_typed(e.b, record, key, QStringLiteral("ByB"));
            server_value = QStringLiteral("ByB");
            QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, record, key), server_value, slow);
        }
        QCOMPARE(held(e.s.server, table, record, key), server_value);
        // Where the save is not stored, A has also typed another field since, not saved.
        const bool typed_since = server == QLatin1String("not stored");
        if (typed_since)
        {
            e.s.dock->activateWindow();
            QTRY_VERIFY(e.s.dock->isActiveWindow());
            retype(control_of(e.a, other), QStringLiteral("KeptF"));
            QCOMPARE(e.a->unsent_value(record, other), QStringLiteral("KeptF"));
        }

        // The line drops with the save on its way: told well within the call's 20 s.
        const QString username = held(e.s.server, table, record, name_key);
        QVERIFY(!username.isEmpty());
        e.s.server.close_connection(waiting.first().connection);
        QTRY_COMPARE_WITH_TIMEOUT(int(e.s.connection->state), int(disconnected), 5000);
        const QString unconfirmed =
            e.a->page_spec.get_tag(QStringLiteral("save_unconfirmed_at_drop_warning")).section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!unconfirmed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(unconfirmed), 5000);
        QVERIFY2(told(e.s.dock.get()).contains(e.a->field_caption(key)) && told(e.s.dock.get()).contains(username),
                 qPrintable(told(e.s.dock.get())));
        if (typed_since)
            QVERIFY2(told(e.s.dock.get()).contains(e.a->page_spec.get_tag(QStringLiteral("unsent_kept_at_drop_warning"))
                                                       .section(QStringLiteral("__field__"), 0, 0)),
                     qPrintable(told(e.s.dock.get())));
        QVERIFY(!e.s.dock->status_label->text().contains(e.s.connection->string_for(QStringLiteral("connected_label"))));

        // A connects again, with the dock's button, and comes back to the page.
        const int sent_before = e.s.server.count(command);
        scripted_answers& answers = e.answers;
        int sent_at_question = -1;
        answers.while_asking = [&] {
            if (sent_at_question < 0)
                sent_at_question = e.s.server.count(command);
        };
        click(e.s.dock->connect_button);
        QVERIFY(e.s.wait_for_status());
        QTRY_VERIFY_WITH_TIMEOUT(e.s.connection->state == connected && !e.s.connection->synchronising, slow);
        e.s.dock->combo_change(page_name);
        QTRY_VERIFY(e.a->isVisible());
        const QString stored_text =
            e.a->page_spec.get_tag(QStringLiteral("save_stored_after_drop_warning")).section(QStringLiteral("__field__"), 0, 0);
        const QString unsent_text =
            e.a->page_spec.get_tag(QStringLiteral("save_lost_unsent_warning")).section(QStringLiteral("__field__"), 0, 0);
        const QString colleague_text =
            e.a->page_spec.get_tag(QStringLiteral("pushed_over_unsent_warning")).section(QStringLiteral("__field__"), 0, 0);
        const QString expected = server == QLatin1String("stored") ? stored_text
                                 : server == QLatin1String("colleague") ? colleague_text
                                                                         : unsent_text;
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(expected), slow);
        QVERIFY2(told(e.s.dock.get()).contains(e.a->field_caption(key)), qPrintable(told(e.s.dock.get())));
        if (server != QLatin1String("stored"))
            QVERIFY2(told(e.s.dock.get()).contains(server_value), qPrintable(told(e.s.dock.get())));
        // Nothing sent again on its own: the server's value stands until A saves.
        const int alive = e.s.server.count(QStringLiteral("stay_alive"));
        e.s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(e.s.server.count(QStringLiteral("stay_alive")) > alive, slow);
        if (sent_at_question < 0)
        {
            QCOMPARE(e.s.server.count(command), sent_before);
            QCOMPARE(held(e.s.server, table, record, key), server_value);
        }
        else
            QCOMPARE(sent_at_question, sent_before);
        if (server == QLatin1String("stored"))
        {
            QVERIFY(e.a->change_queue.isEmpty());
            QCOMPARE(e.s.server.count(command), sent_before);
            return;
        }
        // The page shows the record with A's change, not saved.
        QCOMPARE(shown_bwid(e.a), record);
        QCOMPARE(text_of(control_of(e.a, key)), QStringLiteral("DropA"));
        QCOMPARE(e.a->unsent_value(record, key), QStringLiteral("DropA"));
        if (typed_since)
        {
            QCOMPARE(text_of(control_of(e.a, other)), QStringLiteral("KeptF"));
            QCOMPARE(e.a->unsent_value(record, other), QStringLiteral("KeptF"));
        }
        // A views the record: the page's save question, answered Yes, sends A's change.
        view(e.a, record);
        QVERIFY2(answers.questions.contains(e.a->page_spec.get_tag(QStringLiteral("details_have_changed_warning"))),
                 qPrintable(answers.questions.join(QLatin1Char('|'))));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, record, key), QStringLiteral("DropA"), slow);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.a, key)), QStringLiteral("DropA"), slow);
        if (typed_since)
            QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, record, other), QStringLiteral("KeptF"), slow);
        if (server == QLatin1String("colleague"))
            QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.b, key)), QStringLiteral("DropA"), slow);
    }

    // A saves a field and the server confirms it; A saves it again and the
    // line drops before that save is confirmed, the server storing it. After
    // connecting again A is told the second save is stored, and never that a
    // colleague's save changed the field after A's first.
    void own_later_save_is_not_told_as_a_colleagues_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::newRow("users, last name") << "page_users" << "users" << bw_test_people::user_bwid(3) << "last_name";
        QTest::newRow("accounts, id number") << "page_accounts" << "accounts" << "ac-2" << "id_number";
    }

    void own_later_save_is_not_told_as_a_colleagues()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, record);
        QFETCH(QString, key);
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, page_name));
        const QString command = QStringLiteral("editor_%1_change").arg(page_name.mid(5));
        auto answer = [&](const bw_test_request& request) { return page_answer(e.s.server, page_name, request); };
        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        save_typed(e.a, record, key, QStringLiteral("FirstA"));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, record, key), QStringLiteral("FirstA"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty() && e.a->individual_save_button->isEnabled(), slow);

        // The second save: the line drops as it arrives, then the server stores it.
        bool dropped = false;
        e.s.server.set_handler(command, [&](const bw_test_request& request) {
            if (request.session_id != e.session_a || dropped)
                return answer(request);
            dropped = true;
            e.s.server.close_connection(request.connection);
            answer(request);
            return bw_test_reply::none();
        });
        retype(control_of(e.a, key), QStringLiteral("SecondA"));
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(dropped, slow);
        QCOMPARE(held(e.s.server, table, record, key), QStringLiteral("SecondA"));
        QTRY_COMPARE_WITH_TIMEOUT(int(e.s.connection->state), int(disconnected), 5000);

        click(e.s.dock->connect_button);
        QVERIFY(e.s.wait_for_status());
        QTRY_VERIFY_WITH_TIMEOUT(e.s.connection->state == connected && !e.s.connection->synchronising, slow);
        e.s.dock->combo_change(page_name);
        QTRY_VERIFY(e.a->isVisible());
        const QString stored_text =
            e.a->page_spec.get_tag(QStringLiteral("save_stored_after_drop_warning")).section(QStringLiteral("__field__"), 0, 0);
        const QString colleague_text =
            e.a->page_spec.get_tag(QStringLiteral("pushed_over_saved_warning")).section(QStringLiteral("__field__"), 0, 0);
        QVERIFY(!stored_text.isEmpty() && !colleague_text.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(stored_text), slow);
        QVERIFY2(!told(e.s.dock.get()).contains(colleague_text), qPrintable(told(e.s.dock.get())));

        // A colleague's later save is still told as one.
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        save_typed(e.b, record, key, QStringLiteral("ByB"));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, table, record, key), QStringLiteral("ByB"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(told(e.s.dock.get()).contains(colleague_text), slow);
    }

    // B's line is closed by the server while B waits for nothing, and stays
    // "Connected"; A saves twice. B's next request (its stay-alive) opens a
    // line, and A's changes come on it: B's copy holds A's last save, and
    // B's page shows it.
    void colleagues_saves_while_the_line_is_closed_reach_the_editor()
    {
        page_editors<bw_admin_page> e;
        QVERIFY(start_on_page(e, QStringLiteral("page_user_groups")));
        const QString group = QStringLiteral("ug-1");
        const QString key = QStringLiteral("description");
        int line_b = 0;
        for (const bw_test_session& session : e.s.server.sessions())
            if (session.session_id == e.session_b)
                line_b = session.connection;
        QVERIFY(line_b > 0);
        e.s.server.close_connection(line_b);
        QTest::qWait(200);
        QCOMPARE(int(e.s.second_connection->state), int(connected));

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        save_typed(e.a, group, key, QStringLiteral("One1"));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("usergroups"), group, key), QStringLiteral("One1"), slow);
        save_typed(e.a, group, key, QStringLiteral("Two2"));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, QStringLiteral("usergroups"), group, key), QStringLiteral("Two2"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(e.a->sent_unconfirmed.isEmpty(), slow);
        QVERIFY(bw_tag_record(e.s.second_connection->usergroups_table->get_record(group)).get_tag(key)
                != QStringLiteral("Two2"));

        e.s.second_connection->activity_timer_slot();
        QTRY_COMPARE_WITH_TIMEOUT(bw_tag_record(e.s.second_connection->usergroups_table->get_record(group)).get_tag(key),
                                  QStringLiteral("Two2"), slow);
        e.dock_b->combo_change(QStringLiteral("page_user_groups"));
        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow() && e.b->isVisible());
        view(e.b, group);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(control_of(e.b, key)), QStringLiteral("Two2"), slow);
        QCOMPARE(int(e.s.second_connection->state), int(connected));
    }

    // A deletion on the server arrives while A's save of the record is on its
    // way (the content page's Save waits for the answer): the Save buttons
    // are usable again at once, and A's next save of another item is stored.
    void deletion_during_a_save_leaves_save_usable()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {}));
        const QString item = bw_test_people::content_bwid(3);
        const QString other = bw_test_people::content_bwid(1);
        bool hold = true;
        bw_test_request waiting;
        e.s.server.set_handler(QStringLiteral("editor_content_change"), [&](const bw_test_request& request) {
            if (!hold)
                return *e.s.server.content_commands().answer(e.s.server, request);
            hold = false;
            waiting = request;
            return bw_test_reply::none();
        });
        e.s.dock->activateWindow();
        save_typed(e.a, item, QStringLiteral("name"), QStringLiteral("Renamed by A"));
        QTRY_VERIFY_WITH_TIMEOUT(!hold, slow);
        QVERIFY(!e.a->individual_save_button->isEnabled());

        bw_test_server_relay::delete_record(e.s.server, e.table, item);
        QTRY_VERIFY_WITH_TIMEOUT(!told(e.s.dock.get()).isEmpty(), slow);
        QVERIFY(e.a->individual_save_button->isEnabled());
        QVERIFY(e.a->save_button->isEnabled());

        save_typed(e.a, other, QStringLiteral("name"), QStringLiteral("Saved after"));
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, other, QStringLiteral("name")), QStringLiteral("Saved after"), slow);
    }

    void borrow_combo_meets_a_pushed_lender()
    {
        QStringList lenders;
        for (const QString& lender : {QStringLiteral("c-lender-1"), QStringLiteral("c-lender-2")})
            lenders << QStringLiteral("<bwid>") + lender + QStringLiteral("</bwid><name>") + lender
                           + QStringLiteral("</name><c_type>1</c_type><status>1</status><lend_settings>1</lend_settings>"
                                            "<account_id><a>ac-1</a></account_id>");
        content_editors e;
        QVERIFY(start_on_content(e, lenders));
        const QString exam = QStringLiteral("c-exam-r");
        const QString key = QStringLiteral("availability_borrow");

        e.dock_b->activateWindow();
        view(e.b, exam);
        QComboBox* b_combo = e.b->individual_availability_borrow.combo_box;
        QVERIFY(b_combo);
        bring_into_view(e.b, b_combo);
        QVERIFY(b_combo->findData(QStringLiteral("c-lender-1")) >= 0);
        choose(b_combo, b_combo->findData(QStringLiteral("c-lender-1")));

        e.s.dock->activateWindow();
        view(e.a, exam);
        QComboBox* a_combo = e.a->individual_availability_borrow.combo_box;
        bring_into_view(e.a, a_combo);
        choose(a_combo, a_combo->findData(QStringLiteral("c-lender-2")));
        click(e.a->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, exam, key), QStringLiteral("c-lender-2"), slow);
        QTRY_COMPARE_WITH_TIMEOUT(stored_value(e.b, key), QStringLiteral("c-lender-2"), slow);
        QTRY_VERIFY_WITH_TIMEOUT(!told(e.dock_b).isEmpty(), slow);
        QCOMPARE(b_combo->currentData().toString(), QStringLiteral("c-lender-1"));

        e.dock_b->activateWindow();
        click(e.b->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, exam, key), QStringLiteral("c-lender-1"), slow);
    }

    // B chooses a lender and does not save; A makes another exam lend and
    // saves, so B's borrow menus are filled again with the new lender: B's
    // menu still shows B's unsent choice, which B's save stores.
    void borrow_choice_stays_when_the_lenders_change()
    {
        content_editors e;
        QVERIFY(start_on_content(e, {lending_exam(), graded_exam()}));
        const QString exam = QStringLiteral("c-exam-r");
        const QString key = QStringLiteral("availability_borrow");

        e.dock_b->activateWindow();
        QTRY_VERIFY(e.dock_b->isActiveWindow());
        view(e.b, exam);
        QComboBox* b_combo = e.b->individual_availability_borrow.combo_box;
        QVERIFY(b_combo);
        bring_into_view(e.b, b_combo);
        choose(b_combo, b_combo->findData(QStringLiteral("c-lender-1")));
        QCOMPARE(e.b->unsent_value(exam, key), QStringLiteral("c-lender-1"));

        e.s.dock->activateWindow();
        QTRY_VERIFY(e.s.dock->isActiveWindow());
        view(e.a, QStringLiteral("c-exam-g"));
        QCheckBox* lend = e.a->individual_lend_settings.check_box;
        QVERIFY(lend);
        bring_into_view(e.a, lend);
        lend->setFocus(Qt::TabFocusReason);
        QTest::keyClick(lend, Qt::Key_Space);
        click(e.a->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(b_combo->findData(QStringLiteral("c-exam-g")) >= 0, slow);
        QCOMPARE(b_combo->currentData().toString(), QStringLiteral("c-lender-1"));

        e.dock_b->activateWindow();
        click(e.b->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(e.s.server, e.table, exam, key), QStringLiteral("c-lender-1"), slow);
    }
};

QTEST_MAIN(tst_two_editors_loopback)
#include "tst_two_editors_loopback.moc"
