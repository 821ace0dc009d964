// What a control shows is what its record holds, and what it sends is what it
// shows: an administrator and an author on one loopback test server, through
// the real dock, every value read back from the server. A date picked or
// typed into an empty expiry, a time limit turned on over a record without
// its number, No to the save question, a record deleted on the server, a
// borrowed pass category set back to the item's own.
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table_widget.h"
#include "bw_test_dock_session.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_request.h"
#include "bw_test_server_relay.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "admin_dock_session.h"
#include "admin_view_clicks.h"
#include "control_driver.h"
#include "cut_texts.h"

namespace
{
using namespace admin_view_clicks;

// The view tab's name field of each page.
QWidget* name_field(bw_admin_page* page, const QString& key)
{
    bw_form_control* control = nullptr;
    if (auto* users = qobject_cast<bw_page_users*>(page))
        control = users->individual_control(key);
    else if (auto* groups = qobject_cast<bw_page_user_groups*>(page))
        control = &groups->individual_name;
    else if (auto* accounts = qobject_cast<bw_page_accounts*>(page))
        control = &accounts->individual_name;
    else if (auto* content = qobject_cast<bw_page_content*>(page))
        control = &content->individual_name;
    return control ? control->line_edit.data() : nullptr;
}

// Clicks the day of the month the calendar shows.
void click_day(QCalendarWidget* calendar, int day)
{
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    for (int row = 1; row < model->rowCount(); ++row)
    {
        for (int column = 0; column < model->columnCount(); ++column)
        {
            const QModelIndex index = model->index(row, column);
            // The first rows hold the end of the month before, the last the start of the next.
            if (model->data(index).toInt() != day || (day > 15 && row < 3) || (day < 15 && row > 3))
                continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
            return;
        }
    }
    QFAIL("no such day shown");
}

// Ticks a checkable group box's own box as a person does.
void tick_group(QGroupBox* box)
{
    QVERIFY(box && box->isCheckable() && box->isVisible() && box->isEnabled());
    const bool before = box->isChecked();
    control_driver::click_group_tick(box);
    QCOMPARE(box->isChecked(), !before);
}

// A change made on the server, pushed to every logged-on editor as a colleague's is.
void push_to_all(bw_test_server& server, const QString& update)
{
    for (const bw_test_session& session : server.sessions())
    {
        if (session.logged_on)
            server.push(update, session.session_id);
    }
}

int changes_sent(bw_test_server& server)
{
    int count = 0;
    for (const bw_test_request& request : server.requests())
    {
        if (request.command.endsWith(QLatin1String("_change")))
            ++count;
    }
    return count;
}
} // namespace

class tst_shown_is_stored_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;

    // An administrator logged on to a server holding the made-up people, an
    // account without an expiry date, a new exam without a time limit, and
    // an exam that lends its pass categories to another; the page shown.
    bool start(admin_dock_session& s, const QString& page_name)
    {
        bw_test_people::fill(s.server.database(), 10);
        s.server.database().set_record(QStringLiteral("accounts"),
                                       QStringLiteral("<bwid>ac-2</bwid><name>Brackwater Academy</name><status>1</status>"
                                                      "<maximum_users>500</maximum_users><expiry>0</expiry>"));
        s.server.database().set_record(QStringLiteral("content_records"),
                                       QStringLiteral("<bwid>c-exam-t</bwid><name>Timed exam</name><c_type>1</c_type>"
                                                      "<status>1</status><version0>v</version0>"
                                                      "<account_id><a>ac-1</a></account_id>"));
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-lend</bwid><name>Lending exam</name><c_type>1</c_type><status>1</status>"
                           "<version0>v</version0><account_id><a>ac-1</a></account_id><lend_settings>1</lend_settings>"
                           "<pass_category><level_1><pass>1</pass><result_description>Lender pass</result_description>"
                           "</level_1></pass_category>"));
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-borrow</bwid><name>Borrowing exam</name><c_type>1</c_type><status>1</status>"
                           "<version0>v</version0><account_id><a>ac-1</a></account_id>"
                           "<pass_categories_borrow>c-exam-lend</pass_categories_borrow>"));
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-rules</bwid><name>Ruled exam</name><c_type>1</c_type><status>1</status>"
                           "<version0>v</version0><account_id><a>ac-1</a></account_id>"
                           "<pass_category><level_1><pass>0</pass><result_description>No pass yet, try the next unit"
                           "</result_description></level_1></pass_category>"
                           "<pass_rules><rule_list>r1,r2</rule_list>"
                           "<r1><rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>40</num><level>1</level>"
                           "<try_again>0</try_again><text>the candidate has not yet reached the mark needed</text></r1>"
                           "<r2><rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>60</num><level>1</level>"
                           "<try_again>0</try_again><text>the candidate is close to the mark, one more try</text></r2>"
                           "</pass_rules>"));
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-exam-hours</bwid><name>Hours exam</name><c_type>1</c_type><status>1</status>"
                           "<version0>v</version0><account_id><a>ac-1</a></account_id>"
                           "<availability><mon>2</mon><mon_end>2561</mon_end></availability>"));
        bw_test_server_relay::of(s.server).on = true;
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                           "<account_id>ac-1</account_id>");
        return s.start_on_page(specification, page_name);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        bw_time_scale::set_factor(1.0);
    }

    // An account with "No date": its calendar opens at today, and the day
    // picked, or the date typed, is the date shown, sent and stored.
    void expiry_picked_or_typed_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("picked in the calendar") << false;
        QTest::newRow("typed") << true;
    }

    void expiry_picked_or_typed()
    {
        QFETCH(bool, typed);
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_accounts")));
        bw_page_accounts* page = s.dock->page_accounts;
        view(page, QStringLiteral("ac-2"));
        QDateEdit* edit = page->individual_expiry.date_edit;
        QVERIFY(edit);
        bring_into_view(page, edit);
        QCOMPARE(edit->text(), page->page_spec.get_tag(QStringLiteral("no_expiry_label")));

        const QDate today = QDate::currentDate();
        QDate wanted;
        if (typed)
        {
            wanted = QDate(today.year() + 1, 5, 1);
            click(edit);
            QTest::keyClicks(edit, wanted.toString(QStringLiteral("yyyyMMdd")));
        }
        else
        {
            wanted = QDate(today.year(), today.month(), 22);
            control_driver::open_calendar(edit);
            QCalendarWidget* calendar = edit->calendarWidget();
            QTRY_VERIFY(calendar->isVisible());
            QCOMPARE(calendar->yearShown(), today.year());
            QCOMPARE(calendar->monthShown(), today.month());
            click_day(calendar, 22);
            QTRY_VERIFY(!calendar->isVisible());
        }
        QCOMPARE(edit->date(), wanted);
        QCOMPARE(edit->text(), wanted.toString(QStringLiteral("yyyy-MM-dd")));

        click(page->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, QStringLiteral("accounts"), QStringLiteral("ac-2"),
                                       QStringLiteral("expiry")),
                                  wanted.toString(QStringLiteral("yyyyMMdd")), slow);
        // The echo leaves the field and the found row showing the date stored
        // (the queue empties when the save goes; the echo ends the wait for it).
        QTRY_VERIFY(page->change_queue.isEmpty() && page->sent_unconfirmed.isEmpty());
        QCOMPARE(edit->date(), wanted);
        find_all(page);
        const int row = page->found_row_of(QStringLiteral("ac-2"));
        QVERIFY(row >= 0);
        QCOMPARE(page->found_table->item(row, 6)->text(), wanted.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A new exam whose record holds no time limit number: the spin shows
    // none; the author ticks Time limit and the number it then shows is the
    // number stored.
    void time_limit_turned_on_sends_what_it_shows()
    {
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_content")));
        bw_edit* editor = open_editor(s.dock.get(), s.dock->page_content, QStringLiteral("c-exam-t"), 1);
        QVERIFY(editor);
        QSpinBox* spin = editor->time_limit_number.spin_box;
        QGroupBox* box = editor->time_limit_group_box.group_box;
        QVERIFY(spin && box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(!box->isChecked());
        // It holds none, and shows that, not "1 min".
        QVERIFY2(!spin->text().contains(QLatin1Char('1')), qPrintable(spin->text()));

        tick_group(box);
        QCOMPARE(spin->value(), 1);
        QVERIFY2(spin->text().contains(QStringLiteral("1 min")), qPrintable(spin->text()));
        click(editor->save_button);
        const QString table = QStringLiteral("content_records");
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, QStringLiteral("c-exam-t"),
                                       QStringLiteral("options_and_buttons.time_limit")),
                                  QStringLiteral("1"), slow);
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, QStringLiteral("c-exam-t"),
                                       QStringLiteral("options_and_buttons.time_limit_number")),
                                  QStringLiteral("1"), slow);
    }

    // A day of set hours whose record holds no opening time, and a closing
    // time that is none of the day's: both show that they hold none and Save
    // sends nothing; the time typed is the time sent, stored and shown.
    void availability_time_holds_none_until_set()
    {
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        const QString bwid = QStringLiteral("c-exam-hours");
        view(page, bwid);
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->access_tab));
        QTimeEdit* opens = page->available_starts.value(1).time_edit;
        QTimeEdit* closes = page->available_ends.value(1).time_edit;
        QVERIFY(opens && closes);
        for (int step = 0; step < 5 && !opens->isVisible(); ++step)
            click(page->access_plus_button);
        QVERIFY(opens->isVisible() && closes->isVisible());
        QVERIFY2(opens->text().trimmed().isEmpty(), qPrintable(QStringLiteral("no time shows ") + opens->text()));
        QVERIFY2(closes->text().trimmed().isEmpty(), qPrintable(QStringLiteral("\"2561\" shows ") + closes->text()));

        const int sent = changes_sent(s.server);
        click(page->access_save_button);
        QTest::qWait(200);
        QCOMPARE(changes_sent(s.server), sent);

        click(opens);
        QTest::keyClicks(opens, QStringLiteral("0930"));
        QCOMPARE(opens->text(), QStringLiteral("09:30"));
        click(page->access_save_button);
        const QString table = QStringLiteral("content_records");
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, bwid, QStringLiteral("availability.mon_start")),
                                  QStringLiteral("0930"), slow);
        QTRY_VERIFY(page->change_queue.isEmpty());
        QCOMPARE(held(s.server, table, bwid, QStringLiteral("availability.mon_end")), QStringLiteral("2561"));
        QCOMPARE(opens->text(), QStringLiteral("09:30"));
        QVERIFY(closes->text().trimmed().isEmpty());
    }

    // No to "…details have changed. Save?": the view tab shows the stored
    // value again, and Save then sends nothing.
    void no_to_the_save_question_shows_the_stored_value_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::newRow("users") << "page_users" << "users" << bw_test_people::user_bwid(7) << "last_name";
        QTest::newRow("user groups") << "page_user_groups" << "usergroups" << "ug-1" << "name";
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "ac-2" << "name";
        QTest::newRow("content") << "page_content" << "content_records" << bw_test_people::content_bwid(3) << "name";
    }

    void no_to_the_save_question_shows_the_stored_value()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        admin_dock_session s;
        QVERIFY(start(s, page_name));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        view(page, bwid);
        QWidget* field = name_field(page, key);
        QVERIFY(field);
        const QString stored = held(s.server, table, bwid, key);
        QCOMPARE(text_of(field), stored);
        retype(field, QStringLiteral("Dropped name"));

        // Leaving for the find tab asks; No drops the change.
        s.answers.answers = {false};
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab));
        QCOMPARE(s.answers.questions.size(), 1);
        QVERIFY(page->change_queue.isEmpty());
        // Back on the view tab the field shows what the server holds.
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->view_tab));
        QCOMPARE(shown_bwid(page), bwid);
        QCOMPARE(text_of(field), stored);
        const int sent = changes_sent(s.server);
        click(page->individual_save_button);
        QTest::qWait(200);
        QCOMPARE(changes_sent(s.server), sent);
        QCOMPARE(held(s.server, table, bwid, key), stored);
    }

    // The users page's found table edited, in a cell or through the view
    // tab: after No every cell of the record and its view tab field show the
    // stored value again, and Save then sends nothing.
    void no_to_the_save_question_shows_the_stored_cells_data()
    {
        QTest::addColumn<bool>("in_the_cell");
        QTest::newRow("typed in the found table") << true;
        QTest::newRow("typed in the view tab") << false;
    }

    void no_to_the_save_question_shows_the_stored_cells()
    {
        QFETCH(bool, in_the_cell);
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_users")));
        bw_page_users* page = s.dock->page_users;
        const QString bwid = bw_test_people::user_bwid(7);
        const QString key = QStringLiteral("last_name");
        const int column = 3;
        const QString stored = held(s.server, QStringLiteral("users"), bwid, key);
        QVERIFY(!stored.isEmpty());
        view(page, bwid);
        QWidget* field = name_field(page, key);
        QVERIFY(field);
        QTableWidget* found = page->found_table;
        auto cell_text = [&] {
            const int row = page->found_row_of(bwid);
            return row >= 0 && found->item(row, column) ? found->item(row, column)->text() : QStringLiteral("(no row)");
        };
        QCOMPARE(cell_text(), stored);

        const int leave_for = page->tab_widget->indexOf(in_the_cell ? page->view_tab : page->find_tab);
        if (in_the_cell)
        {
            click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab));
            QTableWidgetItem* cell = found->item(page->found_row_of(bwid), column);
            found->scrollToItem(cell);
            const QPoint at = found->visualItemRect(cell).center();
            QTest::mouseClick(found->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(found->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dropped"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(cell_text(), QStringLiteral("Dropped"));
        }
        else
        {
            retype(field, QStringLiteral("Dropped"));
        }
        QVERIFY(!page->change_queue.isEmpty());

        s.answers.answers = {false};
        click_tab(page->tab_widget, leave_for);
        QCOMPARE(s.answers.questions.size(), 1);
        QVERIFY(page->change_queue.isEmpty());
        QCOMPARE(cell_text(), stored);
        click_tab(page->tab_widget, page->tab_widget->indexOf(page->view_tab));
        QCOMPARE(shown_bwid(page), bwid);
        QCOMPARE(text_of(field), stored);
        QCOMPARE(cell_text(), stored);
        const int sent = changes_sent(s.server);
        click(page->individual_save_button);
        QTest::qWait(200);
        QCOMPARE(changes_sent(s.server), sent);
        QCOMPARE(held(s.server, QStringLiteral("users"), bwid, key), stored);
    }

    // No on the content page while the editor's rules are hidden: shown
    // again, the rules keep rows as high as their texts need.
    void no_to_the_save_question_keeps_the_rules_whole()
    {
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        bw_edit* editor = open_editor(s.dock.get(), page, QStringLiteral("c-exam-rules"), 0);
        QVERIFY(editor);
        bw_table_widget* rules = editor->results_rules_table;
        QVERIFY(rules);
        QTRY_VERIFY(rules->isVisible());
        QTRY_COMPARE(rules->item(0, 9)->text(), QStringLiteral("the candidate has not yet reached the mark needed"));
        const QStringList at_first = cut_cells(rules);
        QVERIFY2(at_first.isEmpty(), qPrintable(at_first.join(QLatin1Char('\n'))));

        // A change on the View tab, dropped at the question when leaving it.
        view(page, QStringLiteral("c-exam-rules"));
        retype(name_field(page, QStringLiteral("name")), QStringLiteral("Dropped name"));
        s.answers.answers = {false};
        click_tab(page->tab_widget, 3);
        QCOMPARE(s.answers.questions.size(), 1);
        QVERIFY(page->change_queue.isEmpty());
        click_tab(editor->tabs, 0);
        QTRY_VERIFY(rules->isVisible());
        QApplication::processEvents();
        const QStringList again = cut_cells(rules);
        QVERIFY2(again.isEmpty(), qPrintable(again.join(QLatin1Char('\n'))));
    }

    // A record deleted on the server leaves the found table at once, and
    // later finds; a deleted group leaves the users page's group choices.
    void deleted_record_leaves_finds_and_choices_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::newRow("users") << "page_users" << "users" << bw_test_people::user_bwid(7);
        QTest::newRow("user groups") << "page_user_groups" << "usergroups" << "ug-1";
        QTest::newRow("accounts") << "page_accounts" << "accounts" << "ac-3";
    }

    void deleted_record_leaves_finds_and_choices()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        admin_dock_session s;
        QVERIFY(start(s, page_name));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        find_all(page);
        const int before = page->found_table->rowCount();
        QVERIFY(page->found_row_of(bwid) >= 0);
        const QString name = held(s.server, table, bwid, QStringLiteral("name"));
        QComboBox* groups = s.dock->page_users->find_user_group.combo_box;
        QVERIFY(groups);
        const bool group = table == QLatin1String("usergroups");
        if (group)
            QVERIFY(groups->findData(bwid) >= 0);

        bw_test_server_relay::delete_record(s.server, table, bwid);
        QTRY_COMPARE_WITH_TIMEOUT(page->found_row_of(bwid), -1, slow);
        QCOMPARE(page->found_table->rowCount(), before - 1);
        QVERIFY2(page->found_number_label->text().endsWith(QLatin1Char(' ') + QString::number(before - 1)),
                 qPrintable(page->found_number_label->text()));
        // A later find leaves it out too.
        find_all(page);
        QCOMPARE(page->found_row_of(bwid), -1);
        QCOMPARE(page->found_table->rowCount(), before - 1);
        if (!group)
            return;
        QTRY_COMPARE(groups->findData(bwid), -1);

        // The deleted group's name is free: a new group takes it without the
        // question of a name in use.
        auto* group_page = qobject_cast<bw_page_user_groups*>(page);
        QVERIFY(group_page && group_page->create_table && group_page->create_button);
        click_tab(page->tab_widget, 2);
        QTableWidget* create = group_page->create_table;
        QTableWidgetItem* cell = create->item(0, 2);
        if (!cell)
        {
            create->setItem(0, 2, new QTableWidgetItem);
            cell = create->item(0, 2);
        }
        const QPoint at = create->visualItemRect(cell).center();
        QTest::mouseClick(create->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(create->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(create->item(0, 2)->text(), name);
        // The account the group is for (not what this row is about).
        QComboBox* account = group_page->create_account_menu.combo_box;
        QVERIFY(account);
        account->setCurrentIndex(account->findData(QStringLiteral("ac-1")));
        QVERIFY(account->currentIndex() >= 0);
        click(group_page->create_button);
        QTRY_COMPARE_WITH_TIMEOUT(s.server.count("editor_new_user_groups"), 1, slow);
        QCOMPARE(s.answers.warning_questions, 0);
    }

    // An item that borrowed its pass categories is set back to "(its own)" by
    // a colleague: it shows its own (none), editable, at the push and when
    // opened again.
    void borrowed_pass_categories_set_back_to_its_own()
    {
        admin_dock_session s;
        QVERIFY(start(s, QStringLiteral("page_content")));
        bw_page_content* page = s.dock->page_content;
        const QString borrower = QStringLiteral("c-exam-borrow");
        view(page, borrower);
        QTableWidget* levels = page->individual_pass_category.pass_category_table;
        QVERIFY(levels);
        QCOMPARE(levels->item(0, 2)->text(), QStringLiteral("Lender pass"));

        // The colleague's change, as the server pushes it.
        const qint64 logged = s.server.database().change(QStringLiteral("content_records"), borrower,
                                                         {QStringLiteral("pass_categories_borrow")},
                                                         QStringLiteral("<pass_categories_borrow>0</pass_categories_borrow>"));
        push_to_all(s.server, bw_test_pack_builder::sync_update_message(s.server.database(),
                                                                        QStringLiteral("content_records"), {logged}));
        QTRY_COMPARE_WITH_TIMEOUT(page->individual_pass_categories_borrow.combo_box->currentData().toString(),
                                  QStringLiteral("0"), slow);
        QTRY_COMPARE(levels->item(0, 2)->text(), QString());
        QVERIFY(levels->item(0, 0)->flags() & Qt::ItemIsUserCheckable);

        // Opened again: still its own.
        view(page, QStringLiteral("c-exam-lend"));
        view(page, borrower);
        QCOMPARE(levels->item(0, 2)->text(), QString());
        QCOMPARE(held(s.server, QStringLiteral("content_records"), borrower, QStringLiteral("pass_category")), QString());
    }
};

QTEST_MAIN(tst_shown_is_stored_loopback)
#include "tst_shown_is_stored_loopback.moc"
