/*
 * Drives the content page's view and access tabs in-process and checks what they show, lock and
 * send. The usual path is a fixture that supplies the page text and tables, a page built from that
 * text, a log-on that loads the items, then view_button_slot to open one. From there a test
 * changes controls or pushes records and compares widgets, signals and the change queue, which
 * queued() flattens into a map. Page flags such as server_connection go in before log_on, and
 * display levels before view_button_slot. Where a slot knows its control by keyboard focus,
 * show_active() and focus() have to come first.
 */
#include <QSignalSpy>
#include <QtTest>

#include "bw_time_scale.h"
#include "content_page_fixture.h"
#include "scripted_answers.h"

// The content page's view and access tabs over fixture tables: what showing an
// item fills in and locks, the access summaries, the change slots (with real
// keyboard focus where the slot finds its control by it), display levels by
// kind, pushed changes of the shown item, previous and next, the change
// history, bad input and pictures.
class tst_content_view : public QObject
{
    Q_OBJECT

private:
    using key_values = QMap<QString, QString>;

    // The shown item's queued keys and values.
    static key_values queued(const bw_page_content& page)
    {
        // A QMap sorts by key and keeps one value per key, so comparisons do not depend on the
        // order of the queue. If two entries carry the same key, the later one in the queue gives
        // the value.
        key_values values;
        // QList::value returns a default entry for an index outside the list, so calling this with
        // nothing shown does not read past the end.
        const QString bwid = page.content_list.value(page.current_index).bwid;
        for (const change_queue_entry& entry : page.change_queue)
        {
            // Changes queued for other items stay in the queue after the page moves on, so they
            // are left out here to keep a test's expected map to the shown item.
            if (entry.bwid != bwid)
                continue;
            const bw_tag_record list(entry.change_list);
            // Nothing in the loop itself moves position. The walk depends on read_tag_at advancing
            // it, so each pass reads the next tag of the change list.
            int position = 0;
            for (;;)
            {
                const QString key = list.read_tag_at(QStringLiteral("tag"), position);
                // An empty key marks the end of the list and is the only way out of the loop.
                if (key.isEmpty())
                    break;
                // The keys are dotted paths such as tutor_access.view, and get_tag looks the value
                // up under the same path. A key listed with an empty value still gets into the
                // map, which lets tests tell a cleared value from an unchanged one.
                values.insert(key, entry.change_data.get_tag(key));
            }
        }
        return values;
    }

    // Builds the default items plus c-exam9, an item of kind 1 with status 0 that belongs to
    // account ac-1. The extra text goes into its record as raw tags, so a test can give this one
    // item any access block, borrow value or broken markup while the other items stay as they
    // were.
    static QStringList items_with(const QString& extra_exam)
    {
        QStringList items = content_page_fixture::default_content();
        items.append(content_page_fixture::item("c-exam9", "Exam nine", 1, "0", "<a>ac-1</a>", extra_exam));
        return items;
    }

    // Asks for the focus and then polls, because the change may only take effect once events are
    // processed. A failed QTRY_COMPARE returns from this helper only; the test is marked as failed
    // but its next line still runs.
    static void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

    // Shows the page and waits until its window is active, since Qt gives keyboard focus only to
    // widgets of the active window. Tests that call focus() need this first, with the wanted tab
    // page in front.
    static void show_active(QWidget& page)
    {
        page.resize(1200, 900);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

    // With no entry selected, currentData is an invalid QVariant and this returns an empty string.
    // An expected value of "" therefore also covers an index of -1.
    static QString combo_data(const bw_form_control& control)
    {
        return control.combo_box->currentData().toString();
    }

private slots:
    void initTestCase()
    {
        // Relative paths used from here on resolve against the program folder, not the folder the
        // test was started from. Qt Test runs initTestCase once before the other tests.
        QDir::setCurrent(bw_tag_record::program_folder());
        // The factor is set through a static call and no later test changes it, so 0.01 holds for
        // the whole run.
        bw_time_scale::set_factor(0.01);
    }

    // With no extra tags on c-exam9, the values come from the page's own defaults, such as 50 for
    // the sort order and 2000-01-01 to 2020-01-01 for the dates. view_slots relies on some of the
    // same defaults when it sets controls back.
    void defaults_of_an_empty_record()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "ac-1", "", items_with(QString()));
        // Sorting by course is off here, so the argument is an item's id. With that box ticked the
        // slot takes a position in navigation_list instead, as view_button_positions shows.
        page.view_button_slot("c-exam9");
        QCOMPARE(page.content_list.at(page.current_index).bwid, QString("c-exam9"));
        QCOMPARE(page.individual_name.line_edit->text(), QString("Exam nine"));
        QCOMPARE(page.individual_sort_order.spin_box->value(), 50);
        QCOMPARE(combo_data(page.individual_valid_for_type), QString("0"));
        QCOMPARE(page.individual_valid_for.spin_box->value(), 0);
        QCOMPARE(page.individual_valid_from.date_edit->date(), QDate(2000, 1, 1));
        QCOMPARE(page.individual_valid_until.date_edit->date(), QDate(2020, 1, 1));
        QCOMPARE(combo_data(page.individual_status), QString("0"));
        QCOMPARE(combo_data(page.individual_type), QString("1"));
        QVERIFY(page.individual_notes.text_edit->toPlainText().isEmpty());
        // An empty record's access: labels with nothing after their colons.
        QCOMPARE(page.roles[0].external_access.line_edit->text(),
                 QString("Active:,Host:,External System Name:,Call:,Port:,Content ID:,Response Tag:,Yes Value:,"
                         "Feedback Tag:"));
        // The result summary ends in a comma after its last label, while the access summary above
        // does not. Both are compared as whole strings, so labels, order and commas all count.
        QCOMPARE(page.roles[2].external_result.line_edit->text(), QString("Active:,Call:,Accepted Value:,"));
        // An index of -1 means that no menu entry stands for two missing values. The menu stays
        // blank and does not fall back to its first entry.
        QCOMPARE(page.roles[1].verification_options.combo_box->currentIndex(), -1);
        // Filling the controls fires their change signals as well. An empty queue shows that none
        // of this was taken for an edit by the user.
        QVERIFY(page.change_queue.isEmpty());
    }

    // The first five columns set up who is logged on and how, and the last five say which groups
    // of controls must then be open. The groups lock separately, so one row can leave the name
    // editable and the description closed.
    void lock_matrix_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("sync_edit");
        QTest::addColumn<bool>("editable");      // name, and the save buttons
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<bool>("description");   // first of the server-held group
        QTest::addColumn<bool>("other_roles");
        QTest::addColumn<bool>("screens_tab");
        // ac-1 alone: c-exam1; two accounts: c-survey1.
        QTest::newRow("tutor, own account") << 2 << "" << "c-exam1" << true << true << true << false << true << true << true;
        // The same tutor as in the row above, but the item also belongs to a second account. That
        // alone closes the name, the save buttons and the description.
        QTest::newRow("tutor, two accounts") << 2 << "" << "c-survey1" << true << true << false << false << false << false << true;
        QTest::newRow("tutor, no edit right") << 2 << "<cannot_edit_content>1</cannot_edit_content>" << "c-exam1" << true
                                             << true << false << false << false << false << true;
        // The same right that closes the page to the tutor above has no effect for user type 5,
        // even on an item with two accounts.
        QTest::newRow("super user without the edit right still edits")
            << 5 << "<cannot_edit_content>1</cannot_edit_content>" << "c-survey1" << true << true << true << true << true
            << true << true;
        // This is the one row with sync_edit off and also the one where the screens tab is closed.
        // The user type differs too, so the row does not tell which of the two closes the tab.
        QTest::newRow("database manager") << 4 << "" << "c-survey1" << true << false << true << true << true << true << false;
        QTest::newRow("read-only") << 5 << "<read_only>1</read_only>" << "c-exam1" << true << true << false << false
                                   << false << false << true;
        // Without a server connection the name and the save buttons stay open, but the accounts,
        // the description and the other roles' tabs close even for user type 5.
        QTest::newRow("personal database") << 5 << "" << "c-exam1" << false << true << true << false << false << false << true;
    }

    void lock_matrix()
    {
        QFETCH(int, user_type);
        QFETCH(QString, rights);
        QFETCH(QString, item);
        QFETCH(bool, server);
        QFETCH(bool, sync_edit);
        QFETCH(bool, editable);
        QFETCH(bool, accounts);
        QFETCH(bool, description);
        QFETCH(bool, other_roles);
        QFETCH(bool, screens_tab);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        // Both flags are set before log_on and the opening of the item, so the locks are worked
        // out with them already in place.
        page.server_connection = server;
        page.local_content_edit = sync_edit;
        f.log_on(page, user_type, "ac-1", rights);
        page.view_button_slot(item);
        // A refused item would leave the controls in their starting state, and some of the checks
        // below could then pass by accident. This makes sure an item is really shown.
        QVERIFY(page.current_index >= 0);
        QCOMPARE(page.individual_name.is_enabled(), editable);
        QCOMPARE(page.individual_save_button->isEnabled(), editable);
        QCOMPARE(page.access_save_button->isEnabled(), editable);
        // The candidate's block is server-held like the description.
        QCOMPARE(page.roles[0].available.is_enabled(), description);
        // Two controls of the same candidate block follow different rules: the availability menu
        // goes with the server-held group, the results menu with the general edit right. In the
        // personal database row the first is closed and the second open.
        QCOMPARE(page.roles[0].view_result.is_enabled(), editable);
        // The accounts are locked through the flags of the tick cell in column 1, not by disabling
        // the table, so the test looks at the item's flags.
        QCOMPARE(page.individual_accounts_box.list_table->item(0, 1)->flags() != Qt::NoItemFlags, accounts);
        QCOMPARE(page.individual_description.is_enabled(), description);
        QCOMPARE(page.individual_access_tabs.tab_widget->isTabEnabled(1), other_roles);
        QCOMPARE(page.individual_access_tabs.tab_widget->isTabEnabled(2), other_roles);
        QCOMPARE(page.history_button->isEnabled(), other_roles);
        // This looks at the page inside tab 4 and the next line at tab 3 itself, so the two checks
        // ask different widgets.
        QCOMPARE(page.tab_widget->widget(4)->isEnabled(), other_roles);
        QCOMPARE(page.tab_widget->isTabEnabled(3), screens_tab);
        // The view and access tabs, and the role tabs as a whole, have to stay open in all rows. A
        // user without edit rights can still read them.
        QVERIFY(page.tab_widget->isTabEnabled(1));
        QVERIFY(page.tab_widget->isTabEnabled(2));
        QVERIFY(page.individual_access_tabs.tab_widget->isEnabled());
        // When the other two role tabs are closed, the first has to be in front, so that the user
        // is not left on a tab that is locked.
        if (!other_roles)
            QCOMPARE(page.individual_access_tabs.tab_widget->currentIndex(), 0);
    }

    // Each borrow tag names a lending item and must close just its own group. The four flags are
    // the expected state of the availability days, the pass category, the advanced settings and
    // the role blocks.
    void borrowed_groups_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("days");
        QTest::addColumn<bool>("pass_categories");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("roles");
        QTest::newRow("nothing borrowed") << "" << true << true << true << true;
        // The value abc has three characters and leaves the days open, while c-lender, with eight,
        // closes them in the next row. A borrow tag that is merely not empty is not enough to
        // lock.
        QTest::newRow("a borrow value of three characters does not lock")
            << "<availability_borrow>abc</availability_borrow>" << true << true << true << true;
        QTest::newRow("availability") << "<availability_borrow>c-lender</availability_borrow>" << false << true << true
                                      << true;
        QTest::newRow("pass categories") << "<pass_categories_borrow>c-lender</pass_categories_borrow>" << true << false
                                         << true << true;
        // The advanced group is sampled through two controls, the proxy box and the valid-for
        // type, so both close in this row.
        QTest::newRow("advanced") << "<advanced_borrow>c-lender</advanced_borrow>" << true << true << false << true;
        QTest::newRow("access") << "<access_borrow>c-lender</access_borrow>" << true << true << true << false;
    }

    void borrowed_groups()
    {
        QFETCH(QString, extra);
        QFETCH(bool, days);
        QFETCH(bool, pass_categories);
        QFETCH(bool, proxy);
        QFETCH(bool, roles);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        // With a server connection and user type 5, the rights leave these groups open. Any lock
        // seen below therefore comes from the borrow tag.
        page.server_connection = true;
        f.log_on(page, 5, "ac-1", "", items_with(extra));
        page.view_button_slot("c-exam9");
        // Day 3 and the end time of day 6 stand in for the whole block. Taking different days and
        // different kinds of control shows that the lock is not limited to one row.
        QCOMPARE(page.available_days.at(3).is_enabled(), days);
        QCOMPARE(page.available_ends.at(6).is_enabled(), days);
        QCOMPARE(page.individual_pass_category.is_enabled(), pass_categories);
        QCOMPARE(page.individual_proxy.is_enabled(), proxy);
        QCOMPARE(page.individual_valid_for_type.is_enabled(), proxy);
        QCOMPARE(page.roles[1].verification.is_enabled(), roles);
        QCOMPARE(page.roles[2].external_amend.is_enabled(), roles);
        // The name is not part of a borrowed group and stays open whatever the item borrows.
        QVERIFY(page.individual_name.is_enabled());
    }

    // last_tab is the tab remembered from before and shown_tab the one that must be in front after
    // opening. They differ for courses and messages, which go to tab 1 even when the remembered
    // tab 2 is one that stays open for them.
    void tabs_by_kind_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("last_tab");
        QTest::addColumn<int>("shown_tab");
        QTest::addColumn<bool>("screens");
        QTest::newRow("exam returns to the screens tab") << "c-exam1" << 3 << 3 << true;
        QTest::newRow("exam returns to the access tab") << "c-exam1" << 2 << 2 << true;
        QTest::newRow("course comes back on the view tab") << "c-course1" << 3 << 1 << false;
        QTest::newRow("message comes back on the view tab") << "c-msg1" << 2 << 1 << false;
    }

    void tabs_by_kind()
    {
        QFETCH(QString, item);
        QFETCH(int, last_tab);
        QFETCH(int, shown_tab);
        QFETCH(bool, screens);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        page.local_content_edit = true;
        f.log_on(page, 5);
        // The remembered tab is set after the log-on and right before the item opens, because
        // opening is the step that reads it.
        page.last_content_tab = last_tab;
        page.view_button_slot(item);
        QCOMPARE(page.tab_widget->currentIndex(), shown_tab);
        QCOMPARE(page.tab_widget->isTabEnabled(3), screens);
        QCOMPARE(page.tab_widget->isTabEnabled(4), screens);
        // The remembered value itself goes back to 1; the page does not just override it for this
        // one item.
        if (!screens)
            QCOMPARE(page.last_content_tab, 1);
        // Only a super user changes the kind of a course or a message.
        QVERIFY(page.individual_type.is_enabled());
    }

    // In course order the slot's argument is a position in navigation_list. The rows cover the
    // first valid position, one past the end, a negative number and an id, which is no number at
    // all.
    void view_button_positions_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first position") << "0" << "first";
        // The length of the list is known only once the search has run, so the word size is a
        // marker that the test swaps for the real number.
        QTest::newRow("the list's size") << "size" << "";
        QTest::newRow("negative") << "-1" << "";
        QTest::newRow("not a number") << "c-exam1" << "";
    }

    void view_button_positions()
    {
        QFETCH(QString, argument);
        QFETCH(QString, shown);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        // The box has to be ticked before the search, since it decides whether find_content_slot
        // fills navigation_list, which the rest of the test uses.
        page.find_sort_by_course.check_box->setChecked(true);
        page.find_content_slot();
        QVERIFY(!page.navigation_list.isEmpty());
        if (argument == QLatin1String("size"))
            argument = QString::number(page.navigation_list.size());
        if (shown == QLatin1String("first"))
            shown = page.navigation_list.first();
        page.view_button_slot(argument);
        // When the argument is refused no entry is current, and value() then gives a default entry
        // with an empty bwid. That is why the expected text is empty in those rows.
        QCOMPARE(page.content_list.value(page.current_index).bwid, shown);
        // The flag must be down on the refused paths too. If it stayed up, later edits by the user
        // could be taken for the page's own filling.
        QVERIFY(!page.filling);
    }

    void previous_and_next_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("found rows") << false;
        QTest::newRow("course order") << true;
    }

    void previous_and_next()
    {
        QFETCH(bool, grouped);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.find_sort_by_course.check_box->setChecked(grouped);
        page.find_content_slot();
        // The order to step through comes from navigation_list in course order and from the rows
        // of the found table otherwise, and both are read after the search.
        QStringList order = grouped ? page.navigation_list : content_page_fixture::found_ids(page);
        // At least three items are needed so that the first, the last and the last but one are
        // different. With fewer, a wrong step could still land on the expected id.
        QVERIFY(order.size() > 2);
        // The argument follows the mode: with five items in course order it is the position "4",
        // otherwise it is the last item's id.
        page.view_button_slot(grouped ? QString::number(order.size() - 1) : order.last());
        const QString first = page.content_list.value(page.current_index).bwid;
        QCOMPARE(first, order.last());
        page.tab_widget->setCurrentIndex(2);
        // A step forward from the last item wraps round to the first. The step back that follows
        // wraps the other way, and one more step back gives the last but one.
        page.display_next_content(true);
        QCOMPARE(page.content_list.value(page.current_index).bwid, order.first());
        QCOMPARE(page.tab_widget->currentIndex(), 2); // stepping keeps the tab
        page.display_previous_content(true);
        QCOMPARE(page.content_list.value(page.current_index).bwid, order.last());
        page.display_previous_content(true);
        QCOMPARE(page.content_list.value(page.current_index).bwid, order.at(order.size() - 2));
    }

    // An entry index past the list, as the first-run question sets it before
    // anything is shown, steps back to the found item before it; with nothing
    // found it shows nothing.
    void previous_from_past_the_list()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.find_content_slot();
        const QStringList order = content_page_fixture::found_ids(page);
        QVERIFY(order.size() > 2);
        // The size of the list is one past its last valid index, so the page starts from a
        // position that holds no item.
        page.current_index = page.content_list.size();
        page.display_previous_content(true);
        QCOMPARE(page.content_list.value(page.current_index).bwid, order.last());

        // The search by name is the way to get an empty result here: the items stay loaded, but
        // none of them is found.
        page.find_name.line_edit->setText(QStringLiteral("no item is named so"));
        page.find_content_slot();
        QCOMPARE(page.found_table->rowCount(), 0);
        page.current_index = page.content_list.size();
        page.display_previous_content(true);
        // With no row to step to, the index keeps the value it had and is not set to some other
        // item.
        QCOMPARE(page.current_index, page.content_list.size());
    }

    // Several stored tags are shown through one menu, so these rows pin down which tag wins and
    // how pairs are joined. The access text is wrapped in the tutor's block by the test.
    void access_composites_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("available");
        QTest::addColumn<bool>("course_box");
        QTest::addColumn<QString>("view_result");
        QTest::addColumn<QString>("verification_options");
        QTest::addColumn<QString>("override_options");
        // The stored available is yes, but a view of no decides the menu's entry and also clears
        // the tutor's box on the course line.
        QTest::newRow("view no shows unseen")
            << "<view>no</view><available>yes</available>" << "view_unseen" << false << "" << "" << "";
        QTest::newRow("available by group")
            << "<view>yes</view><available>see_usergroup_membership</available>" << "see_usergroup_membership" << true
            << "" << "" << "";
        // The step-through tag is looked at before view_result, so the menu shows yes_and_step
        // although view_result is no.
        QTest::newRow("step-through wins over view_result")
            << "<view_result>no</view_result><allow_results_step_through>yes</allow_results_step_through>" << ""
            << true << "yes_and_step" << "" << "";
        QTest::newRow("view_result alone") << "<view_result>yes</view_result>" << "" << true << "yes" << "" << "";
        // The two values are joined with an underscore. A password of 1 and a missing id line give
        // "1_", which no entry carries, so the menu has no selection and its data reads as empty.
        QTest::newRow("password without id line is 1_ and matches no entry")
            << "<verification_password>1</verification_password>" << "" << true << "" << "" << "";
        // Both pairs are complete here: 1 and 1 give "1_1", while 1 and 0 give "1_0". The second
        // pair comes from the two access_problem tags and has its own menu.
        QTest::newRow("options pairs")
            << "<verification_password>1</verification_password><verification_id_line>1</verification_id_line>"
               "<access_problem_demand_explanation>1</access_problem_demand_explanation>"
               "<access_problem_block_verification_password>0</access_problem_block_verification_password>"
            << "" << true << "" << "1_1" << "1_0";
    }

    void access_composites()
    {
        QFETCH(QString, access);
        QFETCH(QString, available);
        QFETCH(bool, course_box);
        QFETCH(QString, view_result);
        QFETCH(QString, verification_options);
        QFETCH(QString, override_options);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        // The tutor's block: the other two roles must stay as they are.
        f.log_on(page, 5, "ac-1", "",
                 items_with(QStringLiteral("<tutor_access>") + access
                            + QStringLiteral("<external_host>h.example</external_host></tutor_access>")));
        page.view_button_slot("c-exam9");
        const auto& r = page.roles[1];
        QCOMPARE(combo_data(r.available), available);
        QCOMPARE(page.individual_course_m_availability.check_box->isChecked(), course_box);
        // The candidate's block holds no tags in this record, so this box must stay ticked even in
        // the row where the tutor's view is no.
        QVERIFY(page.individual_course_c_availability.check_box->isChecked());
        QCOMPARE(combo_data(r.view_result), view_result);
        QCOMPARE(combo_data(r.verification_options), verification_options);
        QCOMPARE(combo_data(r.override_options), override_options);
        // The commas on both sides make sure that the host stands as a whole field under its
        // label, and not as part of another value.
        QVERIFY(r.external_access.line_edit->text().contains(QLatin1String(",Host:h.example,")));
        QVERIFY(!page.roles[0].external_access.line_edit->text().contains(QLatin1String("h.example")));
    }

    // A menu entry may stand for one or two stored keys, and the expected map lists all of them.
    // The role number selects the prefix: 0 for the candidate, 1 for the tutor and 2 for the
    // learning manager.
    void access_slot_dispatch_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("data");
        QTest::addColumn<key_values>("expected");
        const QString c = QStringLiteral("candidate_access.");
        const QString t = QStringLiteral("tutor_access.");
        const QString m = QStringLiteral("learning_manager_access.");
        // The entry view_unseen exists only in the menu. It is stored as a view of no, and
        // available is not touched.
        QTest::newRow("unseen queues only view no") << 0 << "availability" << "view_unseen" << key_values{{c + "view", "no"}};
        // Choosing a real availability also queues a view of yes, since a record left with view no
        // would go on showing as unseen.
        QTest::newRow("available queues both")
            << 0 << "availability" << "see_individual_membership"
            << key_values{{c + "available", "see_individual_membership"}, {c + "view", "yes"}};
        // One choice sets two keys, the mirror of how the page reads them back. The plain yes in
        // the next row has to queue an explicit no for the step-through, or an earlier yes would
        // still win.
        QTest::newRow("step-through") << 1 << "view_result" << "yes_and_step"
                                      << key_values{{t + "view_result", "yes"}, {t + "allow_results_step_through", "yes"}};
        QTest::newRow("results without steps") << 2 << "view_result" << "yes"
                                               << key_values{{m + "view_result", "yes"}, {m + "allow_results_step_through", "no"}};
        // The menu's data is split at the underscore, so "1_0" becomes a password of 1 and an id
        // line of 0.
        QTest::newRow("verification pair") << 1 << "verification_options" << "1_0"
                                           << key_values{{t + "verification_password", "1"}, {t + "verification_id_line", "0"}};
        QTest::newRow("override pair")
            << 0 << "ap_override_options" << "0_1"
            << key_values{{c + "access_problem_demand_explanation", "0"}, {c + "access_problem_block_verification_password", "1"}};
        // The control's object name is not the stored key here: pdf_results_text is recorded as
        // pdf_display_results_text. The next row has the same kind of difference, with
        // dep_time_period stored as dependent_time_period.
        QTest::newRow("pdf text key") << 2 << "pdf_results_text" << "1" << key_values{{m + "pdf_display_results_text", "1"}};
        QTest::newRow("period key") << 0 << "dep_time_period" << "3" << key_values{{c + "dependent_time_period", "3"}};
        QTest::newRow("verification by title") << 1 << "verification" << "4" << key_values{{t + "verification", "4"}};
        QTest::newRow("dependent spin box") << 1 << "dependent" << "3" << key_values{{t + "dependent", "3"}};
        QTest::newRow("time number spin box") << 0 << "dependent_time_number" << "12" << key_values{{c + "dependent_time_number", "12"}};
    }

    // Real keyboard focus on an offscreen view tells the slot which control changed.
    void access_slot_dispatch()
    {
        QFETCH(int, role);
        QFETCH(QString, control);
        QFETCH(QString, data);
        QFETCH(key_values, expected);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5, "ac-1", "", items_with(QString()));
        page.view_button_slot("c-exam9");
        // A widget on a hidden tab page cannot take the focus, so the access tab and then the
        // role's own tab are brought to the front before focus() is called.
        page.tab_widget->setCurrentIndex(2);
        show_active(page);
        page.individual_access_tabs.tab_widget->setCurrentIndex(role);
        auto& r = page.roles[role];
        QWidget* widget = nullptr;
        // Finds the control by its object name among the role's menus and spin boxes. A form
        // control here has either a combo box or a spin box, so the cast picks the one that is
        // set.
        for (bw_form_control* candidate :
             {&r.available, &r.view_result, &r.verification_options, &r.override_options, &r.pdf_display_results_text,
              &r.dependent_time_period, &r.verification, &r.dependent, &r.dependent_time_number})
        {
            QWidget* w = candidate->combo_box ? static_cast<QWidget*>(candidate->combo_box.data())
                                              : static_cast<QWidget*>(candidate->spin_box.data());
            if (w && w->objectName() == control)
                widget = w;
        }
        QVERIFY(widget);
        focus(widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
        {
            const int index = combo->findData(data);
            // The data must be one of the menu's own entries. Without this check an index of -1
            // would clear the menu and the failure would look like a wrong queue.
            QVERIFY(index >= 0);
            combo->setCurrentIndex(index);
        }
        else
            qobject_cast<QSpinBox*>(widget)->setValue(data.toInt());
        // The whole map is compared, so a missing key fails and so does an extra one, such as a
        // key for another role.
        QCOMPARE(queued(page), expected);

        // The same change while the focus is elsewhere records nothing more,
        // and nothing under the name of another menu that has the focus.
        QComboBox* other_menu = widget == r.verification.combo_box ? r.view_result.combo_box : r.verification.combo_box;
        // Two places take the focus in turn: a table, which is no menu, and another menu of the
        // same role. The second would show up a slot that records the new value under whichever
        // menu has the focus.
        for (QWidget* elsewhere : {static_cast<QWidget*>(page.roles[role].content_box.list_table.data()),
                                   static_cast<QWidget*>(other_menu)})
        {
            // The queue is emptied on each pass, so what the check finds can only come from the
            // change made in that pass.
            page.change_queue.clear();
            focus(elsewhere);
            // Setting the current index again would send no signal and prove nothing, so a
            // different one is chosen. In a menu of three entries, index 2 goes to 0, and 0 or 1
            // goes to 2.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                combo->setCurrentIndex(combo->count() - 1 == combo->currentIndex() ? 0 : combo->count() - 1);
            else
                qobject_cast<QSpinBox*>(widget)->setValue(qobject_cast<QSpinBox*>(widget)->value() + 1);
            // The name of the focused widget goes into the failure message, as the same line runs
            // for both places.
            QVERIFY2(page.change_queue.isEmpty(), qPrintable(elsewhere->objectName()));
        }
    }

    // The three summaries are edited as one line of comma-separated fields, and a field's place
    // decides which key it sets. The labels in front of the values are optional.
    void external_links_data()
    {
        QTest::addColumn<int>("which");      // 0 access, 1 result, 2 amend
        QTest::addColumn<QString>("text");
        QTest::addColumn<key_values>("expected");
        const QString c = QStringLiteral("candidate_access.");
        // Labels are cut off and blanks round the value are dropped, so "Host: h.example " is
        // stored as h.example and "Port: 8080" as 8080.
        QTest::newRow("labels and blanks")
            << 0 << "Active:1,Host: h.example ,External System Name:Sys,Call:go,Port: 8080,Content ID:42,Response Tag:r,Yes Value:y,Feedback Tag:f"
            << key_values{{c + "external_approval", "1"}, {c + "external_host", "h.example"},
                          {c + "external_system_name", "Sys"}, {c + "external_call", "go"}, {c + "external_port", "8080"},
                          {c + "external_id", "42"}, {c + "external_response_tag", "r"}, {c + "external_yes_tag", "y"},
                          {c + "external_feedback_tag", "f"}};
        QTest::newRow("bare values")
            << 0 << "1,h,s,c,80,i,r,y,f"
            << key_values{{c + "external_approval", "1"}, {c + "external_host", "h"}, {c + "external_system_name", "s"},
                          {c + "external_call", "c"}, {c + "external_port", "80"}, {c + "external_id", "i"},
                          {c + "external_response_tag", "r"}, {c + "external_yes_tag", "y"}, {c + "external_feedback_tag", "f"}};
        // The access line needs nine fields and this one has eight. A short line is dropped as a
        // whole, since with a field missing the values could land under the wrong keys.
        QTest::newRow("eight fields record nothing") << 0 << "Active:1,Host:h,a,b,c,d,e,f" << key_values{};
        // Only the text up to the label's colon is removed. The address that follows keeps its own
        // two colons, before the slashes and before the port 8443.
        QTest::newRow("web addresses keep their colons")
            << 1 << "Active:1,Call:https://h.example:8443/result,Accepted Value:ok,"
            << key_values{{c + "external_result", "1"}, {c + "external_result_call", "https://h.example:8443/result"},
                          {c + "external_result_yes_tag", "ok"}};
        QTest::newRow("amend with two parts records nothing") << 2 << "Active:1,Call:x" << key_values{};
        // The value a:b keeps its colon. The accepted value is empty, as it is in the record, so
        // it does not appear among the expected changes.
        QTest::newRow("amend") << 2 << "Active:0,Call:a:b,Accepted Value:,"
                               << key_values{{c + "external_amend", "0"}, {c + "external_amend_call", "a:b"}};
    }

    void external_links()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(key_values, expected);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "ac-1", "", items_with(QString()));
        page.view_button_slot("c-exam9");
        auto& r = page.roles[0];
        QLineEdit* edit = which == 0 ? r.external_access.line_edit : which == 1 ? r.external_result.line_edit
                                                                                : r.external_amend.line_edit;
        // The edit holds at most 1000 characters. bad_input_keeps_the_page_up relies on this limit
        // when it checks the length of a summary that is too long.
        QCOMPARE(edit->maxLength(), 1000);
        edit->setText(text);
        // QLineEdit sends textEdited only for typing, not for setText, so the test sends the
        // signal itself. No window is shown here, so this slot works without keyboard focus.
        emit edit->textEdited(text);
        QCOMPARE(queued(page), expected);
    }

    void course_availability_boxes()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot("c-course1");
        QVERIFY(page.individual_course_m_availability.check_box->isChecked());
        // The candidate's tab is in front while the other two roles' boxes are changed. The
        // changes must still go to the tutor and the learning manager, so the slot cannot go by
        // the current tab.
        page.individual_access_tabs.tab_widget->setCurrentIndex(0);
        page.individual_course_m_availability.check_box->setChecked(false);
        page.individual_course_s_availability.check_box->setChecked(false);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(queued(page), (key_values{{"tutor_access.view", "no"}, {"learning_manager_access.view", "no"}}));
        QCOMPARE(page.individual_course_c_availability.check_box->text(), QString("Open to Candidate"));
    }

    // Each row names one control, a value to put in and the single key it must queue. Where the
    // stored form differs from what is typed, the expected map shows the stored form.
    void view_slots_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<key_values>("expected");
        // Only the first letter changes, so "new name" is stored as "New name".
        QTest::newRow("name upper-cased") << "name" << "new name" << key_values{{"name", "New name"}};
        // A line break in the description becomes a blank. The notes in the next row keep theirs
        // as the marker bwreturn, so "a", a break and "b" are stored as abwreturnb.
        QTest::newRow("description over two lines") << "description" << "one\ntwo" << key_values{{"description", "one two"}};
        QTest::newRow("notes keep their lines") << "notes" << "a\nb" << key_values{{"notes", "abwreturnb"}};
        QTest::newRow("sort order") << "sort_order" << "7" << key_values{{"sort_order", "7"}};
        QTest::newRow("status") << "status" << "2" << key_values{{"status", "2"}};
        QTest::newRow("development") << "development_status" << "ready" << key_values{{"development_status", "ready"}};
        QTest::newRow("kind") << "c_type" << "2" << key_values{{"c_type", "2"}};
        QTest::newRow("proxy") << "proxy" << "1" << key_values{{"proxy", "1"}};
        QTest::newRow("valid for") << "valid_for" << "30" << key_values{{"valid_for", "30"}};
        QTest::newRow("valid from") << "valid_from" << "20240229" << key_values{{"valid_from", "20240229"}};
        // A list of ticked items is stored as one c element for each id, and a single tick gives
        // one element.
        QTest::newRow("course content") << "linked_content" << "c-survey1" << key_values{{"linked_content", "<c>c-survey1</c>"}};
    }

    void view_slots()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(key_values, expected);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        // Selects by the stored data and not by position, so the rows do not depend on the order
        // of the entries. Data that is not in the menu would clear the selection.
        auto choose = [&](bw_form_control& c, const QString& data) {
            c.combo_box->setCurrentIndex(c.combo_box->findData(data));
        };
        auto set = [&](const QString& v) {
            if (control == "name")
            {
                page.individual_name.line_edit->setText(v);
                emit page.individual_name.line_edit->textEdited(v);
            }
            else if (control == "description")
                page.individual_description.text_edit->setPlainText(v);
            else if (control == "notes")
                page.individual_notes.text_edit->setPlainText(v);
            else if (control == "sort_order")
                page.individual_sort_order.spin_box->setValue(v.toInt());
            else if (control == "status")
                choose(page.individual_status, v);
            else if (control == "development_status")
                choose(page.individual_development_status, v);
            else if (control == "c_type")
                choose(page.individual_type, v);
            else if (control == "proxy")
                page.individual_proxy.check_box->setChecked(v == "1");
            else if (control == "valid_for")
                page.individual_valid_for.spin_box->setValue(v.toInt());
            else if (control == "valid_from")
                page.individual_valid_from.date_edit->setDate(QDate::fromString(v, "yyyyMMdd"));
            else if (control == "linked_content")
            {
                // Ticks the row with the given id and unticks the others, so an empty argument
                // clears the table. The ids are in column 0 and the ticks in column 1.
                QTableWidget* table = page.individual_course_content_box.list_table;
                for (int row = 0; row < table->rowCount(); ++row)
                {
                    if (table->item(row, 0)->text() == v)
                        table->item(row, 1)->setCheckState(Qt::Checked);
                    else
                        table->item(row, 1)->setCheckState(Qt::Unchecked);
                }
            }
        };
        const QString key = expected.firstKey();
        // The stored value is read before the edit, because it is what the control is set back to
        // later on.
        const QString stored = page.content_list.at(page.current_index).record.get_tag(key);
        set(value);
        QCOMPARE(queued(page), expected);
        // Typed back to the stored value: the change is withdrawn.
        if (control == "linked_content")
            set(QString());
        else if (control == "valid_from")
            set("20000101");
        else if (control == "sort_order")
            set("50");
        else if (control == "proxy")
            set("0");
        else if (control == "valid_for")
            set("0");
        else
            set(stored);
        // These four controls are set back to the default they show, not to the text in the
        // record, so the empty queue is checked only for the others.
        if (control != "valid_from" && control != "sort_order" && control != "valid_for" && control != "proxy")
            QVERIFY2(page.change_queue.isEmpty(), qPrintable(control));
    }

    // The rows cover a plain text box, the notes, one field inside a summary line and the name, as
    // each of these takes its text through its own path.
    void typed_markup_is_refused_at_saving_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("description") << "description";
        QTest::newRow("notes") << "notes";
        QTest::newRow("external approval") << "external";
        QTest::newRow("name") << "name";
    }

    void typed_markup_is_refused_at_saving()
    {
        QFETCH(QString, control);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        // The spy is set up before the edit, because the message comes while the text is being
        // entered and not only at saving.
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // The text closes the description and adds a status element. If it were queued as typed,
        // the saved record would get a second tag from what should be plain text.
        const QString hostile = "x</description><status>1</status>";
        if (control == "description")
            page.individual_description.text_edit->setPlainText(hostile);
        else if (control == "notes")
            page.individual_notes.text_edit->setPlainText(hostile);
        else if (control == "name")
            emit page.individual_name.line_edit->textEdited(hostile);
        else
        {
            // The line has the full nine fields, so it is not dropped for its length. What is
            // refused is the markup in the host field.
            const QString text = "Active:1,Host:" + hostile + ",a,b,c,d,e,f,g";
            emit page.roles[0].external_access.line_edit->textEdited(text);
        }
        QCOMPARE(messages.size(), 1);
        // A plain change is queued as well, so that there is something to save and a command goes
        // out for the test to look at.
        page.individual_sort_order.spin_box->setValue(9);
        // The queue is copied before saving, so the later comparison shows what the edits left
        // there whatever saving does to it.
        const key_values queued_before = queued(page);
        QSignalSpy sent(&page, &bw_admin_page::call_to_connection_signal);
        page.check_for_save(false);
        QCOMPARE(sent.size(), 1);
        const QString command = sent.at(0).at(0).toString();
        QVERIFY(!command.contains("<status>"));
        // Only the sort order was waiting, which shows that the refused text was kept out when it
        // was entered and not filtered from the command.
        QCOMPARE(queued_before, key_values({{"sort_order", "9"}}));
        QVERIFY(command.contains("<tag>sort_order</tag>"));
    }

    // Made active with no published version: refused, and the menu shows the
    // status the record holds again (a closed or deleted exam stays so).
    void status_needs_a_published_version_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("queued");
        QTest::newRow("exam without version0") << "c-exam9" << "0" << false;
        QTest::newRow("closed exam without version0") << "c-exam8" << "2" << false;
        QTest::newRow("deleted exam without version0") << "c-exam8" << "-1" << false;
        // A course is made active without a published version, so the change is queued. The stored
        // column is empty because the test does not read it in that case.
        QTest::newRow("course") << "c-course2" << "" << true;
    }

    void status_needs_a_published_version()
    {
        QFETCH(QString, item);
        QFETCH(QString, stored);
        QFETCH(bool, queued);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        QStringList items = items_with(QString());
        // c-exam8 is added in all rows, but it takes the row's stored status only where it is the
        // item under test. In the other rows it has status 0 and is not opened.
        items.append(content_page_fixture::item("c-exam8", "Exam eight", 1, item == "c-exam8" ? stored : "0", "<a>ac-1</a>", ""));
        f.log_on(page, 5, "ac-1", "", items);
        page.view_button_slot(item);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // Choosing the entry by its data 1 acts as the user's choice. No focus is set, so this
        // slot does not depend on it.
        page.individual_status.combo_box->setCurrentIndex(page.individual_status.combo_box->findData("1"));
        QCOMPARE(!page.change_queue.isEmpty(), queued);
        if (!queued)
        {
            // The menu has to return to the stored value and not to a fixed one: a closed exam
            // shows 2 again and a deleted one -1.
            QCOMPARE(combo_data(page.individual_status), stored);
            QVERIFY(!messages.isEmpty());
        }
    }

    void description_and_notes_limits()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        page.individual_description.text_edit->setPlainText(QString(1500, 'd'));
        // The cut is made in the box as well as in the queue, so the user sees the text that will
        // be stored.
        QCOMPARE(page.individual_description.text_edit->toPlainText().size(), 1000);
        QCOMPARE(queued(page).value("description").size(), 1000);
        // 1995 characters then a line break: the cut would fall inside its marker.
        page.individual_notes.text_edit->setPlainText(QString(1995, 'n') + "\nmore");
        // The limit counts the stored form. 1995 characters and the eight of bwreturn make 2003,
        // over the 2000 allowed, so the marker is dropped whole together with the text after it.
        // Half a marker would come back as stray letters.
        QCOMPARE(queued(page).value("notes"), QString(1995, 'n'));
        QCOMPARE(page.individual_notes.text_edit->toPlainText(), QString(1995, 'n'));
        page.individual_notes.text_edit->setPlainText(QString(10, 'a') + "\n" + QString(2100, 'b'));
        // Ten characters, eight for the marker and 2100 more make 2118, which is cut to 2000. The
        // marker lies well before the cut and stays whole, so 1982 of the last letters are left.
        QCOMPARE(queued(page).value("notes").size(), 2000);
        QVERIFY(queued(page).value("notes").startsWith(QString(10, 'a') + "bwreturn"));
    }

    // position is an index in the valid-for type menu, and the flags say which detail controls it
    // brings up. recorded is separate, because a choice can be stored without any details being
    // shown.
    void valid_for_details_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("spin");
        QTest::addColumn<bool>("dates");
        QTest::addColumn<bool>("dates_enabled");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("type 1 shows the days") << "c-exam9" << "" << 2 << 1 << true << false << false << true;
        QTest::newRow("type 2 shows the dates") << "c-exam9" << "" << 2 << 2 << false << true << true << true;
        // A borrowed group shows its dates but keeps them closed. The test changes the menu from
        // code, which works on a disabled widget too, and that change is still recorded.
        QTest::newRow("borrowed advanced: dates shown disabled")
            << "c-exam9" << "<advanced_borrow>c-lender</advanced_borrow>" << 2 << 2 << false << true << false << true;
        // The only difference from the second row is the display level, 1 instead of 2. The dates
        // stay hidden and the changed type is not queued.
        QTest::newRow("below the level nothing shows nor records") << "c-exam9" << "" << 1 << 2 << false << false << false << false;
        // A course never brings up the details, even at level 3, but the type itself is still
        // queued.
        QTest::newRow("course shows nothing and records") << "c-course1" << "" << 3 << 2 << false << false << false << true;
    }

    void valid_for_details()
    {
        QFETCH(QString, item);
        QFETCH(QString, extra);
        QFETCH(int, level);
        QFETCH(int, position);
        QFETCH(bool, spin);
        QFETCH(bool, dates);
        QFETCH(bool, dates_enabled);
        QFETCH(bool, recorded);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "ac-1", "", items_with(extra));
        // The level is set before the item is opened, since opening works out which controls to
        // show from it.
        page.individual_display_level = level;
        page.view_button_slot(item);
        page.individual_valid_for_type.combo_box->setCurrentIndex(position);
        // The page is not shown in this test, so isVisible would be false for all its widgets.
        // isHidden tells whether the control itself was hidden, shown window or not.
        QCOMPARE(!page.individual_valid_for.spin_box->isHidden(), spin);
        QCOMPARE(!page.individual_valid_from.date_edit->isHidden(), dates);
        QCOMPARE(!page.individual_valid_until.date_edit->isHidden(), dates);
        QCOMPARE(page.individual_valid_from.date_edit->isEnabled(), dates_enabled);
        QCOMPARE(queued(page).contains("valid_for_type"), recorded);
    }

    void availability_times_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("times");
        QTest::newRow("exam") << "c-exam1" << true;
        QTest::newRow("message") << "c-msg1" << false;
    }

    void availability_times()
    {
        QFETCH(QString, item);
        QFETCH(bool, times);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        // At access level 1 the day menus may be on view, and the test needs one that can take the
        // focus.
        page.individual_access_display_level = 1;
        page.view_button_slot(item);
        page.tab_widget->setCurrentIndex(2);
        show_active(page);
        // No day has been set for c-exam1 yet, so the start time of day 2 must not be on show
        // before the menu is changed.
        QVERIFY(page.available_starts.at(2).time_edit->isHidden());
        if (!page.available_days.at(2).combo_box->isVisible())
            return; // the day controls belong to tests only
        focus(page.available_days.at(2).combo_box);
        // Day 2 is Tuesday, as the key shows. Its entry at index 2 is stored as 2 and brings up
        // that day's times, while the times of day 3 stay hidden.
        page.available_days.at(2).combo_box->setCurrentIndex(2);
        QCOMPARE(queued(page).value("availability.tue"), QString("2"));
        QCOMPARE(page.available_starts.at(2).time_edit->isVisible(), times);
        QVERIFY(page.available_starts.at(3).time_edit->isHidden());
        focus(page.available_starts.at(2).time_edit);
        page.available_starts.at(2).time_edit->setTime(QTime(9, 30));
        // Times are stored as four digits for hours and minutes, so 9:30 becomes 0930 with its
        // leading zero.
        QCOMPARE(queued(page).value("availability.tue_start"), QString("0930"));
        // The focus outside the block: nothing recorded.
        focus(page.roles[0].content_box.list_table);
        // The end time does change on screen, but the focus is in the candidate's list, so the
        // slot takes it for a change that the user did not make there.
        page.available_ends.at(2).time_edit->setTime(QTime(18, 0));
        QVERIFY(!queued(page).contains("availability.tue_end"));
    }

    // Only the rows of the shown item are ticked, whoever ticked the others.
    void choice_ticks_follow_the_shown_item()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5, "ac-1", "",
                 items_with("<candidate_access><dependent_content><c>c-exam1</c></dependent_content></candidate_access>"));
        // Collects the ids in column 0 of the rows whose cell in column 1 is ticked. The result is
        // in row order, so it can be compared with a list as it stands.
        auto ticked = [&](QTableWidget* table) {
            QStringList ids;
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 1)->checkState() == Qt::Checked)
                    ids.append(table->item(row, 0)->text());
            return ids;
        };
        QTableWidget* candidate = page.roles[0].content_box.list_table;
        page.view_button_slot("c-exam9");
        QCOMPARE(ticked(candidate), QStringList{"c-exam1"});
        QCOMPARE(candidate->item(0, 1)->flags() != Qt::NoItemFlags, true);
        // The user's untick and tick again, then another item: the row goes.
        page.individual_access_tabs.tab_widget->setCurrentIndex(0);
        // Row 0 is c-exam1, the only tick the record holds. Unticking it leaves an empty list,
        // which is a change in its own right.
        candidate->item(0, 1)->setCheckState(Qt::Unchecked);
        QCOMPARE(queued(page).value("candidate_access.dependent_content"), QString(""));
        // value() also gives an empty text for a key that is missing. Only this check shows that
        // the emptied list was queued.
        QVERIFY(queued(page).contains("candidate_access.dependent_content"));
        candidate->item(0, 1)->setCheckState(Qt::Checked);
        // With the tick back, the list equals the stored one and the change is taken out of the
        // queue, not queued a second time.
        QVERIFY(page.change_queue.isEmpty());
        page.view_button_slot("c-survey1");
        QVERIFY(ticked(candidate).isEmpty());
        page.view_button_slot("c-exam9");
        QCOMPARE(ticked(candidate), QStringList{"c-exam1"});
        // A push that refills the lists keeps the shown item's ticks.
        page.update_data({"content_records"}, {content_page_fixture::change("c-exam2", {"status"}, "<status>1</status>")});
        QCOMPARE(ticked(candidate), QStringList{"c-exam1"});
        QVERIFY(page.change_queue.isEmpty());
    }

    // A push that changes statuses refills the content lists in place: each
    // ends as a page set up afresh with the pushed records shows it.
    void refilled_lists_match_a_fresh_fill_data()
    {
        QTest::addColumn<QStringList>("changes");
        // A full record for an item that the page does not have yet. The rows that create it push
        // the whole record under the tag create.
        const QString exam = content_page_fixture::item("c-new", "Brand new", 1, "1", "<a>ac-1</a>");
        QTest::newRow("leaves the active lists") << QStringList{content_page_fixture::change("c-exam1", {"status"}, "<status>0</status>")};
        QTest::newRow("joins the active lists") << QStringList{content_page_fixture::change("c-exam9", {"status"}, "<status>1</status>")};
        QTest::newRow("renamed to the top")
            << QStringList{content_page_fixture::change("c-exam2", {"name", "status"}, "<name>Aardvark</name><status>1</status>")};
        // The name holds a less-than sign followed by a blank. It has to come through the record
        // and the sorting as plain text, not as the start of a tag.
        QTest::newRow("renamed with a less-than sign")
            << QStringList{content_page_fixture::change("c-exam9", {"name", "status"}, "<name>Score < 50</name><status>1</status>")};
        QTest::newRow("deleted") << QStringList{content_page_fixture::change("c-survey1", {"status"}, "<status>-1</status>")};
        // Two changes for the same id in one push, and their order matters: the item must exist
        // before its status can change.
        QTest::newRow("created") << QStringList{content_page_fixture::change("c-new", {"create"}, exam),
                                                content_page_fixture::change("c-new", {"status"}, "<status>1</status>")};
        QTest::newRow("many at once")
            << QStringList{content_page_fixture::change("c-exam1", {"status"}, "<status>0</status>"),
                           content_page_fixture::change("c-exam9", {"name", "status"}, "<name>Zebra</name><status>1</status>"),
                           content_page_fixture::change("c-survey1", {"status"}, "<status>1</status>"),
                           content_page_fixture::change("c-lesson1", {"status"}, "<status>2</status>"),
                           content_page_fixture::change("c-new", {"create"}, exam)};
        QTest::newRow("nothing moves") << QStringList{content_page_fixture::change("c-exam1", {"status"}, "<status>1</status>")};
    }

    void refilled_lists_match_a_fresh_fill()
    {
        QFETCH(QStringList, changes);
        // The record of the shown item ticks rows in the candidate's and the tutor's lists and in
        // the course content, so the refill has ticks to restore in more than one table.
        const QString ticks("<candidate_access><dependent_content><c>c-exam1</c><c>c-survey1</c></dependent_content>"
                            "</candidate_access><tutor_access><dependent_content><c>c-exam2</c></dependent_content>"
                            "</tutor_access><linked_content><c>c-exam1</c></linked_content>");
        // Flattens the four tables into one list with the id, name, tick state and flags of each
        // row. The dashes mark where a table starts, so a row that moved from one table to the
        // next cannot pass unnoticed.
        auto lists = [](bw_page_content& page) {
            QStringList rows;
            for (QTableWidget* table : {page.roles[0].content_box.list_table.data(), page.roles[1].content_box.list_table.data(),
                                        page.roles[2].content_box.list_table.data(),
                                        page.individual_course_content_box.list_table.data()})
            {
                rows.append(QStringLiteral("--"));
                for (int row = 0; row < table->rowCount(); ++row)
                    rows.append(table->item(row, 0)->text() + '|' + table->item(row, 1)->text() + '|'
                                + QString::number(table->item(row, 1)->checkState()) + '|'
                                + QString::number(int(table->item(row, 1)->flags())));
            }
            return rows;
        };
        // update_data takes the types and the changes as two lists side by side, so the types need
        // one entry for each change.
        auto content_types = [](int count) {
            QStringList types;
            for (int i = 0; i < count; ++i)
                types.append(QStringLiteral("content_records"));
            return types;
        };
        // Runs the same changes for two user types, so the lists are also compared for a user
        // other than type 5.
        for (int user_type : {5, 3})
        {
            content_page_fixture pushed_fixture;
            bw_page_content pushed(nullptr, pushed_fixture.page_text(), QString());
            pushed_fixture.log_on(pushed, user_type, "ac-1", "", items_with(ticks));
            pushed.view_button_slot("c-exam9");
            // A tick of the user's on another row goes with the refill.
            QTableWidget* tutor = pushed.roles[1].content_box.list_table;
            // The last row of the tutor's list is ticked as a user would do it. With a single row
            // this step is left out.
            if (tutor->rowCount() > 1)
                tutor->item(tutor->rowCount() - 1, 1)->setCheckState(Qt::Checked);
            // The queued change is dropped, so the extra tick is on screen only and nothing but
            // the stored record can decide the ticks after the refill.
            pushed.change_queue.clear();
            pushed.update_data(content_types(changes.size()), changes);

            // The records are taken from the pushed page after the update, so both pages hold the
            // same data. A difference between the lists can then only come from the way they were
            // filled.
            QStringList records;
            for (const content_entry& entry : pushed.content_list)
                records.append(entry.record.data);
            content_page_fixture fresh_fixture;
            bw_page_content fresh(nullptr, fresh_fixture.page_text(), QString());
            fresh_fixture.log_on(fresh, user_type, "ac-1", "", records);
            fresh.view_button_slot("c-exam9");
            QCOMPARE(lists(pushed), lists(fresh));
            // A later rename finds each item's row where the refill put it.
            QStringList renames;
            // Each new name is made from the item's id, so the check below can work out a row's
            // name from its own column 0. A rename written to the wrong row shows at once.
            for (const content_entry& entry : pushed.content_list)
                renames.append(content_page_fixture::change(entry.bwid, {"name"}, "<name>R " + entry.bwid + "</name>"));
            pushed.update_data(content_types(renames.size()), renames);
            for (int role = 0; role < 3; ++role)
            {
                QTableWidget* table = pushed.roles[role].content_box.list_table;
                for (int row = 0; row < table->rowCount(); ++row)
                    QCOMPARE(table->item(row, 1)->text(), "R " + table->item(row, 0)->text());
            }
        }
    }

    void any_account_is_exclusive()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot("c-msg1");
        QTableWidget* table = page.individual_accounts_box.list_table;
        // Row 0 is the special entry that stands for all accounts. The message item has it ticked
        // from its record.
        QCOMPARE(table->item(0, 0)->text(), QString("any_account"));
        QVERIFY(table->item(0, 1)->checkState() == Qt::Checked);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // While any_account is ticked, another tick is undone at once with one message, and
        // nothing is queued.
        table->item(2, 1)->setCheckState(Qt::Checked);
        QVERIFY(table->item(2, 1)->checkState() == Qt::Unchecked);
        QCOMPARE(messages.size(), 1);
        QVERIFY(page.change_queue.isEmpty());
        table->item(0, 1)->setCheckState(Qt::Unchecked);
        table->item(2, 1)->setCheckState(Qt::Checked);
        // With any_account unticked first, the single account is accepted and stored as one a
        // element. The id is read from the table, so the test does not depend on which account
        // stands in row 2.
        QCOMPARE(queued(page).value("account_id"), QString("<a>") + table->item(2, 0)->text() + "</a>");
        messages.clear();
        table->item(3, 1)->setCheckState(Qt::Checked);
        // The other way round needs no message: ticking any_account clears the single accounts by
        // itself. The list is then the stored one again, so the queue is empty.
        table->item(0, 1)->setCheckState(Qt::Checked);
        QCOMPARE(messages.size(), 0);
        QVERIFY(page.change_queue.isEmpty()); // back to the stored any_account
        QVERIFY(table->item(3, 1)->checkState() == Qt::Unchecked);
    }

    void display_levels_by_kind_data()
    {
        // name: tagged 1 level 0; development: tagged 0 level 1; sort order:
        // tagged 2 level 3; course content: tagged 3 level 0.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("shown");
        // The four flags stand for the name, the development status, the sort order and the course
        // content, in the order in which the test collects them.
        QTest::newRow("exam 0") << "c-exam1" << 0 << QList<bool>{true, false, false, false};
        QTest::newRow("exam 3") << "c-exam1" << 3 << QList<bool>{true, true, false, false};
        QTest::newRow("course 0") << "c-course1" << 0 << QList<bool>{true, false, false, true};
        // The course gets its sort order at level 4, but its development status stays hidden at
        // the highest level as well, because that control is meant for another kind of item.
        QTest::newRow("course 4") << "c-course1" << 4 << QList<bool>{true, false, true, true};
        QTest::newRow("message 3") << "c-msg1" << 3 << QList<bool>{true, false, true, false};
        QTest::newRow("stored 9 is clamped to 4") << "c-survey1" << 9 << QList<bool>{true, true, false, false};
        QTest::newRow("stored -3 is clamped to 0") << "c-lesson1" << -3 << QList<bool>{true, false, false, false};
    }

    void display_levels_by_kind()
    {
        QFETCH(QString, item);
        QFETCH(int, level);
        QFETCH(QList<bool>, shown);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        // The level is written straight into the page, as a stored setting out of range would be.
        // Opening the item brings 9 down to 4 and -3 up to 0.
        page.individual_display_level = level;
        page.view_button_slot(item);
        const QList<bool> seen = {!page.individual_name.line_edit->isHidden(),
                                  !page.individual_development_status.combo_box->isHidden(),
                                  !page.individual_sort_order.spin_box->isHidden(),
                                  !page.individual_course_content_box.list_table->isHidden()};
        QCOMPARE(seen, shown);
        QVERIFY(page.individual_display_level >= 0 && page.individual_display_level <= 4);
        // Each button closes at its own end of the range, so minus is off at level 0 and plus at
        // level 4.
        QCOMPARE(page.individual_minus_button->isEnabled(), page.individual_display_level > 0);
        QCOMPARE(page.individual_plus_button->isEnabled(), page.individual_display_level < 4);
    }

    void borrow_combos_by_lending_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shown");
        // The borrow menus appear at level 4 only; the next row has the same item at level 3 and
        // hides them.
        QTest::newRow("exam at 4") << "c-exam9" << "" << 4 << true;
        QTest::newRow("exam at 3") << "c-exam9" << "" << 3 << false;
        // An item that lends its settings is not offered the menus even at the highest level, so
        // lending and borrowing do not mix in one item.
        QTest::newRow("a lender borrows nothing") << "c-exam9" << "<lend_settings>1</lend_settings>" << 4 << false;
        QTest::newRow("course") << "c-course1" << "" << 4 << false;
    }

    void borrow_combos_by_lending()
    {
        QFETCH(QString, item);
        QFETCH(QString, extra);
        QFETCH(int, level);
        QFETCH(bool, shown);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "ac-1", "", items_with(extra));
        page.individual_display_level = level;
        page.view_button_slot(item);
        // Two of the borrow menus are checked, and both have to follow the same rule.
        QCOMPARE(!page.individual_access_borrow.combo_box->isHidden(), shown);
        QCOMPARE(!page.individual_options_and_buttons_borrow.combo_box->isHidden(), shown);
    }

    void access_levels()
    {
        content_page_fixture f;
        bw_page_content tutor_page(nullptr, f.page_text(), QString());
        // A tutor can raise the access level no further than 1: the second call changes nothing
        // and the plus button is closed.
        f.log_on(tutor_page, 2);
        tutor_page.view_button_slot("c-exam1");
        tutor_page.individual_access_show_button_slot(true);
        tutor_page.individual_access_show_button_slot(true);
        QCOMPARE(tutor_page.individual_access_display_level, 1);
        QVERIFY(!tutor_page.access_plus_button->isEnabled());

        content_page_fixture g;
        // The third constructor argument carries stored display levels. The -3 given here must
        // come out as 0 once an item is shown, with the minus button closed.
        bw_page_content page(nullptr, g.page_text(), QStringLiteral("<content_dl><individual_access_display_level>-3"
                                                                     "</individual_access_display_level></content_dl>"));
        g.log_on(page, 5);
        page.view_button_slot("c-exam1");
        QCOMPARE(page.individual_access_display_level, 0);
        QVERIFY(!page.access_minus_button->isEnabled());
        QVERIFY(page.roles[0].external_access.line_edit->isHidden());
        page.individual_access_show_button_slot(true);
        page.individual_access_show_button_slot(true);
        // User type 5 gets one level more than the tutor, and the external summaries show at that
        // level.
        QCOMPARE(page.individual_access_display_level, 2);
        QVERIFY(!page.roles[0].external_access.line_edit->isHidden());
        // No item shown: the level moves, the filling flag stays as it was.
        page.find_content_slot();
        // A search leaves no item shown. The flag is put down by hand first, so the check below
        // shows that changing levels without an item does not leave it up.
        page.filling = false;
        page.individual_show_button_slot(true);
        page.individual_access_hide_button_slot(true);
        QVERIFY(!page.filling);
        // The access level goes from 2 to 1 although nothing is shown. The call before it moves
        // the other level, that of the view tab.
        QCOMPARE(page.individual_access_display_level, 1);
    }

    void pushes_to_the_shown_item_data()
    {
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("data");
        // The texts in this column are names of checks, and the test picks the code for each of
        // them. A name that fits no branch there checks nothing, so a new name needs its own
        // branch.
        QTest::addColumn<QStringList>("expected"); // checks by name
        QTest::newRow("external port rebuilds one role")
            << "c-exam9" << QStringList{"candidate_access.external_port"}
            << "<candidate_access><external_port>9090</external_port></candidate_access>"
            << QStringList{"candidate port", "tutor untouched"};
        // The pushed item is not the one on show. Its name changes in the lists of all three
        // roles, but the name on the view tab belongs to c-exam9 and stays.
        QTest::newRow("another item's name renames lists only")
            << "c-exam1" << QStringList{"name"} << "<name>Exam renamed</name>"
            << QStringList{"list renamed", "view untouched"};
        QTest::newRow("shown item's name") << "c-exam9" << QStringList{"name"} << "<name>Nine again</name>"
                                           << QStringList{"title"};
        // Both tags meet in the same role: the no for view decides the availability menu, while
        // the step-through sets the results menu on its own.
        QTest::newRow("view and step-through")
            << "c-exam9" << QStringList{"tutor_access.view", "tutor_access.allow_results_step_through"}
            << "<tutor_access><view>no</view><allow_results_step_through>yes</allow_results_step_through></tutor_access>"
            << QStringList{"tutor unseen"};
        QTest::newRow("a day and its start")
            << "c-exam9" << QStringList{"availability.mon", "availability.mon_start"}
            << "<availability><mon>2</mon><mon_start>0715</mon_start></availability>" << QStringList{"monday"};
        QTest::newRow("notes") << "c-exam9" << QStringList{"notes"} << "<notes>xbwreturny</notes>" << QStringList{"notes"};
        QTest::newRow("status refills the lists once")
            << "c-exam2" << QStringList{"status"} << "<status>1</status>" << QStringList{"exam2 offered"};
    }

    void pushes_to_the_shown_item()
    {
        QFETCH(QString, bwid);
        QFETCH(QStringList, tags);
        QFETCH(QString, data);
        QFETCH(QStringList, expected);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        // The tutor's block starts with values of its own, so the check that it is untouched
        // compares a summary that really holds something.
        f.log_on(page, 5, "ac-1", "",
                 items_with("<candidate_access><dependent_content><c>c-exam1</c></dependent_content></candidate_access>"
                            "<tutor_access><external_port>1</external_port><available>yes</available></tutor_access>"));
        page.individual_access_display_level = 2;
        page.view_button_slot("c-exam9");
        // Taken before the push, since the comparison is with the text as the page showed it, not
        // with a fixed string.
        const QString tutor_before = page.roles[1].external_access.line_edit->text();
        page.update_data({"content_records"}, {content_page_fixture::change(bwid, tags, data)});
        QVERIFY(!page.filling);
        // A push fills controls through the same widgets the user edits. If it were queued, the
        // page would send the change back as its own.
        QVERIFY(page.change_queue.isEmpty());
        // Looks an item up by id and gives its name, or an empty text if the list does not offer
        // it. The check for exam2 uses the empty text as a sign that the row is missing.
        auto row_name = [&](QTableWidget* table, const QString& id) {
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 0)->text() == id)
                    return table->item(row, 1)->text();
            return QString();
        };
        for (const QString& check : expected)
        {
            if (check == "candidate port")
                QVERIFY(page.roles[0].external_access.line_edit->text().contains(",Port:9090,"));
            else if (check == "tutor untouched")
                QCOMPARE(page.roles[1].external_access.line_edit->text(), tutor_before);
            else if (check == "list renamed")
            {
                for (int role = 0; role < 3; ++role)
                    QCOMPARE(row_name(page.roles[role].content_box.list_table, "c-exam1"), QString("Exam renamed"));
            }
            else if (check == "view untouched")
                QCOMPARE(page.individual_name.line_edit->text(), QString("Exam nine"));
            else if (check == "title")
            {
                QCOMPARE(page.individual_name.line_edit->text(), QString("Nine again"));
                QCOMPARE(page.access_title_label->text(), QString("Nine again"));
            }
            else if (check == "tutor unseen")
            {
                QCOMPARE(combo_data(page.roles[1].available), QString("view_unseen"));
                QVERIFY(!page.individual_course_m_availability.check_box->isChecked());
                // The results menu keeps showing the stored step-through although the role cannot
                // see the item, so the two settings do not overwrite each other.
                QCOMPARE(combo_data(page.roles[1].view_result), QString("yes_and_step"));
            }
            else if (check == "monday")
            {
                // Day 1 is Monday. The value 2 selects the third entry, 0715 is read as 7:15, and
                // the start time comes into view without the day menu being touched.
                QCOMPARE(page.available_days.at(1).combo_box->currentIndex(), 2);
                QCOMPARE(page.available_starts.at(1).time_edit->time(), QTime(7, 15));
                QVERIFY(!page.available_starts.at(1).time_edit->isHidden());
            }
            else if (check == "notes")
                QCOMPARE(page.individual_notes.text_edit->toPlainText(), QString("x\ny"));
            else if (check == "exam2 offered")
            {
                QVERIFY(!row_name(page.roles[2].content_box.list_table, "c-exam2").isEmpty());
                // The shown item's own ticks survive the refill.
                QTableWidget* table = page.roles[0].content_box.list_table;
                // The refill was caused by another item's status, so the tick on c-exam1 from the
                // shown item's record has to be set again.
                for (int row = 0; row < table->rowCount(); ++row)
                    if (table->item(row, 0)->text() == "c-exam1")
                        QVERIFY(table->item(row, 1)->checkState() == Qt::Checked);
            }
        }
    }

    void change_history()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        QSignalSpy sent(&page, &bw_admin_page::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // With no item shown there is no id to ask for. The page gives a message and sends
        // nothing.
        page.show_change_history_slot();
        QCOMPARE(sent.size(), 0);
        QCOMPARE(messages.size(), 1);
        page.view_button_slot("c-exam1");
        page.show_change_history_slot();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toString(),
                 QString("<cmd>send_change_history</cmd><type>content</type><bwid>c-exam1</bwid>"));
        QCOMPARE(sent.at(0).at(1).toInt(), 40000);
        QTableWidget* table = page.individual_change_history.code_table;
        // Directly after the request, before any answer, the table holds one row. A reply for
        // another item leaves it as it is, so a late answer cannot fill the wrong history.
        QCOMPARE(table->rowCount(), 1);
        page.data_available_slot("change_history_data", "<bwid>c-other</bwid><change><in_username>x</in_username></change>");
        QCOMPARE(table->rowCount(), 1);
        page.data_available_slot("change_history_data",
                                 "<bwid>c-exam1</bwid><change><in_first_name>Ann</in_first_name><in_last_name>Lee</in_last_name>"
                                 "<in_username>ann</in_username><in_id>u-7</in_id><change_date>20260102030405</change_date>"
                                 "<tag>name</tag></change><change><in_username>bob</in_username><in_id>u-8</in_id>"
                                 "<tag>status</tag></change>");
        QCOMPARE(table->rowCount(), 2);
        // The reply's first change ends up in row 1 of two, so the table runs in the opposite
        // order to the reply. The first and last names come before the user name in brackets.
        QCOMPARE(table->item(1, 0)->text(), QString("Ann Lee (ann)"));
        QCOMPARE(table->item(1, 0)->toolTip(), QString("u-7")); // a super user sees who
    }

    void bad_input_keeps_the_page_up()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        // Holds unclosed tags, a count that is no number, an empty and an unknown id, a day value
        // and time that do not fit, and a date that is none. The page has to open the item with
        // usable values in the controls.
        const QString hostile = "<candidate_access><view>no<available>yes</candidate_access><tutor_access>"
                                "<external_host>" + QString(1000, 'h') + "</external_host><dependent>x</dependent>"
                                "<dependent_content><c></c><c>c-missing</c></dependent_content></tutor_access>"
                                "<availability><sun>9</sun><sun_start>99xx</sun_start></availability>"
                                "<valid_from>notadate</valid_from><pass_category><level_1><colour>"
                                "</level_1></pass_category>";
        f.log_on(page, 5, "ac-1", "", items_with(hostile));
        page.individual_access_display_level = 2;
        page.view_button_slot("c-exam9");
        QVERIFY(page.current_index >= 0);
        // The stored text x does not convert to a number, so the spin box shows 0.
        QCOMPARE(page.roles[1].dependent.spin_box->value(), 0);
        QCOMPARE(page.roles[1].external_access.line_edit->text().size(), 1000); // cut to the edit's length
        QLineEdit* edit = page.roles[1].external_access.line_edit;
        // 999 commas split into 1000 empty fields, far more than the nine a summary line has. The
        // slot must get through this without reading past what it expects.
        const QString long_text = QString(999, ',');
        page.individual_access_tabs.tab_widget->setCurrentIndex(1);
        emit edit->textEdited(long_text);

        QString history = "<bwid>c-exam9</bwid>";
        // Reserving about four million characters up front saves the string from being copied
        // again and again while the loop appends 100000 entries.
        history.reserve(100000 * 40);
        for (int i = 0; i < 100000; ++i)
            history += "<change><in_username>u</in_username><tag>name</tag></change>";
        page.data_available_slot("change_history_data", history);
        QCOMPARE(page.individual_change_history.code_table->rowCount(), 100000);
        page.update_data({"content_records"}, {content_page_fixture::change("c-exam9", {"tutor_access.external_host"},
                                                                           "<tutor_access><external_host>" + QString(5000, 'z')
                                                                               + "</external_host></tutor_access>")});
        // After a push with a host of 5000 characters the page must have finished filling, or it
        // would go on ignoring the user's edits.
        QVERIFY(!page.filling);
    }

    void pictures()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        // The record is filled with sample values so that the pictures show controls in use. The
        // marker in the notes puts the text on two lines in the box.
        f.log_on(page, 5, "ac-1", "",
                 items_with("<description>Yearly safety exam</description><notes>Checked in Maybwreturnby the team</notes>"
                            "<valid_for_type>1</valid_for_type><valid_for>365</valid_for><proxy>1</proxy>"
                            "<availability><mon>2</mon><mon_start>0800</mon_start><mon_end>1600</mon_end><tue>1</tue></availability>"
                            "<candidate_access><available>yes</available><view>yes</view><view_result>yes</view_result>"
                            "<verification>2</verification><external_host>h.example</external_host></candidate_access>"));
        // Both tabs are set to their highest level before the item opens, so that the pictures
        // include the controls that lower levels hide.
        page.individual_display_level = 4;
        page.individual_access_display_level = 2;
        page.view_button_slot("c-exam9");
        page.resize(1280, 900);
        // The folder comes from a macro that the build has to define. mkpath creates missing
        // parent folders and does no harm if the folder is already there.
        const QString folder = BW_SCREENSHOT_DIR;
        QDir().mkpath(folder);
        page.tab_widget->setCurrentIndex(1);
        page.show();
        // The window has to be exposed before the first picture is taken. save returns false if
        // the file cannot be written, which makes the test fail.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.grab().save(folder + "/content_view_exam_level4.png"));
        page.tab_widget->setCurrentIndex(2);
        QVERIFY(page.grab().save(folder + "/content_access_level2.png"));
    }
};

// Supplies main, with the application object that widgets need, and runs the private slots as
// tests. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_content_view)
#include "tst_content_view.moc"
