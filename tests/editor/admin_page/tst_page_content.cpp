/*
 * Drives one content page through its slots and public members and checks what becomes visible:
 * cells, labels, the change queue and the commands it emits as signals. A test usually builds a
 * fixture and a page with its stored display settings, logs a user on so that the lists and the
 * found table fill, acts, and then compares. Slots with a matching _data function run once per row
 * of that table. Each test makes its own page, so only the current folder and the time factor set
 * in initTestCase carry over. Where an action may open a question or a file dialog, a
 * scripted_answers object usually stands in and records what was asked; it has to exist before
 * that action.
 */
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "bw_found_item.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "content_page_fixture.h"
#include "scripted_answers.h"

// The content page over fixture tables: set-up by user type, finds, the
// grouped table, cell locks and in-cell editors, the name cell, the commands
// it sends, creating, exporting, display settings, clearing and pushed changes.
class tst_page_content : public QObject
{
    Q_OBJECT

private:
    // Selects a combo entry by its item data, not by its label, so the tests do not depend on the
    // wording in the page texts. Data that no entry carries makes findData return -1, and
    // setCurrentIndex(-1) then leaves the combo without a current entry; add such an entry first,
    // as find_filters does for development stages.
    static void choose(bw_form_control& control, const QString& data)
    {
        control.combo_box->setCurrentIndex(control.combo_box->findData(data));
    }

private slots:
    void initTestCase()
    {
        // The program's folder is the current one, as at start-up (resources/ are relative).
        QDir::setCurrent(bw_tag_record::program_folder());
        // Waits that go through the scale shrink to a hundredth: the 250 ms after which an in-cell
        // combo goes become about 2.5 ms. It is set here because Qt Test runs initTestCase once
        // before the other slots.
        bw_time_scale::set_factor(0.01);
    }

    // Values are streamed in the order of the addColumn calls and fetched by name with the same
    // type, so a new column needs a value at the same place in every row. The last five columns
    // are what the page should offer to that user.
    void set_up_by_user_type_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("max_find");
        QTest::addColumn<int>("max_individual");
        QTest::addColumn<QStringList>("find_accounts");
        QTest::addColumn<int>("global_accounts");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("tutor of ac-1")
            << 2 << "ac-1" << "" << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-msg1"} << 1 << 3
            << QStringList{"any_account", "ac-1"} << 0 << QStringList{"ug-1"};
        // The account ac-12 also starts with ac-1, and c-lesson1 belongs to it. A comparison by
        // prefix or by contained text would add c-lesson1 as a sixth item; whole ids have to be
        // compared.
        QTest::newRow("an account id that begins another's sees only its own")
            << 3 << "ac-1" << "" << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-msg1"} << 1 << 3
            << QStringList{"any_account", "ac-1"} << 0 << QStringList{"ug-1"};
        // With an empty account the one item left is c-msg1, which belongs to any_account. The
        // find list shrinks to that same entry and no user group remains.
        QTest::newRow("tutor without an account sees only any_account")
            << 2 << "" << "" << QStringList{"c-msg1"} << 1 << 3 << QStringList{"any_account"} << 0 << QStringList{};
        // From type 4 on, the account no longer limits the list: all seven fixture items, all four
        // accounts and both groups appear although the user belongs to ac-1. Without the global
        // edit right the find detail still stops at 2.
        QTest::newRow("database manager sees all")
            << 4 << "ac-1" << ""
            << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-lesson1", "c-msg1", "c-exam2"} << 2 << 4
            << QStringList{"any_account", "ac-3", "ac-1", "ac-2", "ac-12"} << 4 << QStringList{"ug-3", "ug-1"};
        // Same user as the row above except for the right; the single expected difference is the
        // find detail maximum, which goes from 2 to 3.
        QTest::newRow("database manager with global edit")
            << 4 << "ac-1" << "<global_edit>1</global_edit>"
            << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-lesson1", "c-msg1", "c-exam2"} << 3 << 4
            << QStringList{"any_account", "ac-3", "ac-1", "ac-2", "ac-12"} << 4 << QStringList{"ug-3", "ug-1"};
        // A super user reaches find detail 3 with no rights record and no account, so here the
        // level comes from the type and not from the global_edit tag.
        QTest::newRow("super user")
            << 5 << "" << ""
            << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-lesson1", "c-msg1", "c-exam2"} << 3 << 4
            << QStringList{"any_account", "ac-3", "ac-1", "ac-2", "ac-12"} << 4 << QStringList{"ug-3", "ug-1"};
    }

    // Logs one user on and compares the lists by id and in order, so a changed sort order fails
    // here as well as a missing or extra entry.
    void set_up_by_user_type()
    {
        QFETCH(int, user_type);
        QFETCH(QString, account);
        QFETCH(QString, rights);
        QFETCH(QStringList, listed);
        QFETCH(int, max_find);
        QFETCH(int, max_individual);
        QFETCH(QStringList, find_accounts);
        QFETCH(int, global_accounts);
        QFETCH(QStringList, groups);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, user_type, account, rights);
        QStringList ids;
        for (const content_entry& entry : page.content_list)
            ids.append(entry.bwid);
        QCOMPARE(ids, listed);
        QCOMPARE(page.max_find_detail, max_find);
        QCOMPARE(page.max_individual_display, max_individual);
        // Reads the ids from the item data. The first one, any_account, is not an account record,
        // which is why this list can be one longer than the accounts behind it: five entries for
        // four accounts.
        QStringList offered;
        for (int i = 0; i < page.find_account.combo_box->count(); ++i)
            offered.append(page.find_account.combo_box->itemData(i).toString());
        QCOMPARE(offered, find_accounts);
        QCOMPARE(page.global_edit_account.combo_box->count(), global_accounts);
        QStringList group_ids;
        for (const user_group_entry& group : page.user_group_list)
            group_ids.append(group.bwid);
        QCOMPARE(group_ids, groups);
        // Every account is named, offered or not, so the found table names them all.
        QCOMPARE(page.account_names.size(), 4);
        // The first account is ac-3 for a tutor of ac-1 too, so account_list, like account_names,
        // is not cut down to what the user is offered.
        QCOMPARE(page.account_list.first().bwid, QStringLiteral("ac-3"));
        // The set-up ends with a find of everything listed.
        QCOMPARE(page.found_table->rowCount(), listed.size());
        // The label is the page text, one blank and the number. The number equals the row count
        // here because the empty display settings leave grouping off; grouped, a record could take
        // several rows and a heading would add one.
        QCOMPARE(page.found_number_label->text(), page.page_spec.get_tag("found_number_label") + " "
                                                      + QString::number(listed.size()));
        // Both flags have to be down after log-on: the set-up must leave the filling state it
        // works in, and a user without a read_only right must be able to edit.
        QVERIFY(!page.filling);
        QVERIFY(!page.read_only);
    }

    // Pins the limit between two neighbouring sizes: 1000 rows fill without a pulse, one row more
    // gives exactly one.
    void set_up_pulses_for_large_tables_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pulses");
        QTest::newRow("1000 rows") << 1000 << 0;
        QTest::newRow("1001 rows") << 1001 << 1;
    }

    void set_up_pulses_for_large_tables()
    {
        QFETCH(int, rows);
        QFETCH(int, pulses);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        QStringList items;
        for (int i = 0; i < rows; ++i)
            items.append(content_page_fixture::item(QStringLiteral("c-%1").arg(i), QStringLiteral("Item %1").arg(i), 1,
                                                    "1", "<a>ac-1</a>"));
        // The spy must be connected before log_on, since the pulse is emitted while log-on fills
        // the table.
        QSignalSpy pulse(&page, &bw_admin_page::text_pulse);
        f.log_on(page, 5, "", "", items);
        QCOMPARE(pulse.count(), pulses);
        QCOMPARE(page.content_list.size(), rows);
    }

    // Four records cover borrowing: a lender that itself names another lender, that other lender,
    // a borrower, and one whose availability_borrow is 0. Borrowed values are written into the
    // borrower's own record at set-up, so later reads need no look-up of the lender.
    void borrowing_at_set_up()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        const QString lender_cats = "<bwcats><cat_list>k1,k2</cat_list><k1><name>One</name><s_list>9</s_list></k1>"
                                    "<k2><name>Two</name><s_list>8</s_list></k2></bwcats>";
        f.log_on(page, 5, "", "",
                 {content_page_fixture::item("c-lend", "Lender", 1, "1", "<a>ac-1</a>",
                                             "<lend_settings>1</lend_settings><availability>lent</availability>"
                                             "<availability_borrow>c-xlend</availability_borrow><pass_rules>rules</pass_rules>"
                                                 + lender_cats),
                  content_page_fixture::item("c-xlend", "Other lender", 2, "1", "<a>ac-1</a>",
                                             "<lend_settings>1</lend_settings><availability>other</availability>"),
                  content_page_fixture::item("c-borrow", "Borrower", 2, "1", "<a>ac-1</a>",
                                             "<availability_borrow>c-lend</availability_borrow>"
                                             "<pass_rules_borrow>c-lend</pass_rules_borrow><availability>own</availability>"
                                             "<bwcats><cat_list>k1</cat_list><k1><s_list>1,,2</s_list></k1></bwcats>"),
                  content_page_fixture::item("c-notlent", "Not lent", 2, "1", "<a>ac-1</a>",
                                             "<availability_borrow>0</availability_borrow><availability>kept</availability>")});
        // Returns a copy of the record, found by bwid because its position is not part of the
        // test. The bwid must be listed, since QList::at needs a valid index.
        const auto record = [&](const QString& bwid) { return page.content_list.at(page.content_index(bwid)).record; };
        QCOMPARE(record("c-lend").get_tag("availability"), QStringLiteral("lent"));   // lenders never borrow
        QCOMPARE(record("c-borrow").get_tag("availability"), QStringLiteral("lent"));
        QCOMPARE(record("c-borrow").get_tag("pass_rules"), QStringLiteral("rules"));
        // Categories are merged and not simply copied: the borrower keeps its own s_list for k1,
        // where the lender has 9, and the empty place in 1,,2 is dropped to give 1,2.
        QCOMPARE(record("c-borrow").get_tag("bwcats.k1.s_list"), QStringLiteral("1,2"));
        // For k2, which the borrower did not have, the name Two arrives from the lender but the
        // lender's s_list of 8 does not. Copying it would give the borrower questions or settings
        // that belong to the other record.
        QCOMPARE(record("c-borrow").get_tag("bwcats.k2.s_list"), QString());
        QCOMPARE(record("c-borrow").get_tag("bwcats.k2.name"), QStringLiteral("Two"));
        QCOMPARE(record("c-notlent").get_tag("availability"), QStringLiteral("kept"));
    }

    // Each row sets one control and leaves the others as log-on left them, so a row shows the
    // effect of a single filter. The expected ids stand in the order of content_list.
    void find_filters_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"c-course1", "c-course2", "c-exam1", "c-survey1", "c-lesson1", "c-msg1", "c-exam2"};
        QTest::newRow("nothing set") << "" << "" << all;
        QTest::newRow("name, simplified and lower-cased") << "find_name" << "  EXAM   " << QStringList{"c-exam1", "c-exam2"};
        // The fixture name is Exam  two with two blanks. The name filter reduces the typed text
        // but not the stored name, so exam two with one blank finds nothing.
        QTest::newRow("name with single blanks matches single blanks only") << "find_name" << "exam two" << QStringList{};
        // The same item is found through the free text, because trimming takes the outer blanks
        // and leaves the two inner ones, which then match the stored text exactly.
        QTest::newRow("any text is only trimmed") << "find_any_text" << " exam  two " << QStringList{"c-exam2"};
        // The search runs over the record as tagged text and not over its values alone, so a word
        // that is also a tag name matches every record holding that tag.
        QTest::newRow("any text searches tag names too") << "find_any_text" << "c_type" << all;
        QTest::newRow("any text in a description") << "find_any_text" << "FEEDBACK" << QStringList{"c-survey1"};
        QTest::newRow("kind exam") << "find_type" << "1" << QStringList{"c-exam1", "c-exam2"};
        QTest::newRow("kind course") << "find_type" << "0" << QStringList{"c-course1", "c-course2"};
        QTest::newRow("status deleted") << "find_status" << "-1" << QStringList{"c-lesson1"};
        // The value -2 is a choice of the filter and matches every status, while -1 is a real
        // status that one item has. Treating each negative value as no filter would break the row
        // above.
        QTest::newRow("status any") << "find_status" << "-2" << all;
        // In global_edit_rules c-exam2 counts as already standing at checking. That check finds it
        // here means the filter accepts a part of the stored value and does not need the whole.
        QTest::newRow("development stage") << "find_development_status" << "check" << QStringList{"c-exam2"};
        QTest::newRow("available to candidates") << "find_availability" << "1" << QStringList{"c-exam1"};
        QTest::newRow("tutors by user group") << "find_availability" << "5" << QStringList{"c-lesson1"};
        QTest::newRow("account ac-1") << "find_account" << "ac-1"
                                      << QStringList{"c-course1", "c-course2", "c-exam1", "c-survey1"};
        // The counterpart of the prefix case at set-up: c-lesson1 belongs to ac-12 and is missing
        // from the row for ac-1 above, so the filter compares whole account ids too.
        QTest::newRow("account ac-12 is not ac-1") << "find_account" << "ac-12" << QStringList{"c-lesson1"};
        QTest::newRow("any account") << "find_account" << "any_account" << all;
    }

    void find_filters()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "");
        // Grouping would put the found records in course order and could list one twice; the plain
        // order is needed for the comparison with the data rows.
        page.find_sort_by_course.check_box->setChecked(false);
        page.found_table->setSortingEnabled(false);
        QMap<QString, bw_form_control*> controls{{"find_name", &page.find_name},
                                                 {"find_any_text", &page.find_any_text},
                                                 {"find_type", &page.find_type},
                                                 {"find_status", &page.find_status},
                                                 {"find_development_status", &page.find_development_status},
                                                 {"find_availability", &page.find_availability},
                                                 {"find_account", &page.find_account}};
        // The value has to be offered before it can be chosen. Without this entry findData would
        // return -1, the filter would hold no stage, and the test would no longer check it.
        if (control == QLatin1String("find_development_status"))
            page.find_development_status.combo_box->addItem(value, value);
        // For the row with nothing set the name is empty, QMap::value returns a null pointer, and
        // the find runs with the controls untouched.
        if (bw_form_control* c = controls.value(control))
        {
            if (c->line_edit)
                c->line_edit->setText(value);
            else
                choose(*c, value);
        }
        page.find_content_slot();
        QCOMPARE(page.found_list.size(), found.size());
        QStringList ids;
        // found_list holds positions in content_list and no ids, so each one is translated before
        // the comparison.
        for (int position : page.found_list)
            ids.append(page.content_list.at(position).bwid);
        QCOMPARE(ids, found);
        QCOMPARE(page.found_number_label->text(),
                 page.page_spec.get_tag("found_number_label") + " " + QString::number(found.size()));
    }

    // Adds a third course that shares c-exam1 with Course A. Its status is 2 and it still heads a
    // group, so closed courses count as active for grouping. The inactive c-course2 gets no row,
    // and its lesson moves under the heading for items outside courses.
    void grouped_fill()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QStringLiteral("<content_dl><sort_by_course>1</sort_by_course></content_dl>"));
        QVERIFY(page.find_sort_by_course.check_box->isChecked());
        f.log_on(page, 5, "", "",
                 content_page_fixture::default_content()
                     << content_page_fixture::item("c-course3", "Another course", 0, "2", "<a>ac-1</a>",
                                                   "<linked_content><c>c-exam2</c><c>c-exam1</c></linked_content>"));
        // Active courses head their items by name; an item of two courses shows
        // under both; an inactive course's item falls under the heading.
        QCOMPARE(f.found_names(page),
                 (QStringList{"Another course", "Exam  two", "Exam one", "Course A", "Exam one", "survey One",
                              page.page_spec.get_tag("not_in_course_label"), "Lesson one", "Message"}));
        // Row 6 follows from the list above: Another course with two items takes rows 0 to 2,
        // Course A with two items rows 3 to 5. The heading is a row without a record, so it must
        // have an empty id, no tick box to use and no view button.
        const int heading = 6;
        QCOMPARE(page.found_table->item(heading, 0)->text(), QString());
        QCOMPARE(page.found_table->item(heading, 1)->flags(), Qt::NoItemFlags);
        QVERIFY(!page.view_button(heading));
        // 75 is QFont::Bold on the weight scale of Qt 5; course rows stand out from their items by
        // it.
        QCOMPARE(page.found_table->item(0, 2)->font().weight(), 75);
        // View buttons carry the course order's positions; previous and next follow it.
        bw_view_button* button = page.view_button(7);
        QVERIFY(button);
        QCOMPARE(button->id, QStringLiteral("6"));    // the heading row has no place in the order
        scripted_answers answers;
        // The order is course3, exam2, exam1, course1, exam1, survey1 and so on. Position 4 is the
        // second c-exam1, under Course A, so next leads to c-survey1 at 5, and two steps back end
        // at 3, c-course1. Starting from the first c-exam1 at 2, next would give c-course1
        // instead.
        page.view_button_slot(QStringLiteral("4"));
        QCOMPARE(page.content_list.at(page.current_index).bwid, QStringLiteral("c-exam1"));
        page.display_next_content(true);
        QCOMPARE(page.content_list.at(page.current_index).bwid, QStringLiteral("c-survey1"));
        page.display_previous_content(true);
        page.display_previous_content(true);
        QCOMPARE(page.content_list.at(page.current_index).bwid, QStringLiteral("c-course1"));
        // A course find lists courses plainly.
        choose(page.find_type, "0");
        page.find_content_slot();
        QVERIFY(!page.find_sort_by_course.check_box->isChecked());
        QCOMPARE(page.found_table->rowCount(), 3);
    }

    // A plain fill puts its rows in the order the table's own sort of the
    // found list would give under the header's indicator, ties in found order.
    void fill_in_the_tables_order_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        for (int column = 0; column <= 6; ++column)
        {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                QTest::newRow(qPrintable(QStringLiteral("column %1 %2").arg(column).arg(order == Qt::AscendingOrder ? "up" : "down")))
                    << column << int(order);
        }
    }

    // Compares the page's own way of ordering rows during a fill with what QTableWidget would do
    // itself. If a cell's comparison or the fill's sort changes, both have to stay in step, or
    // rows would jump at the next click on a header.
    void fill_in_the_tables_order()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        // Equal names, kinds, statuses and owners, so ties have to keep their places.
        QStringList items = content_page_fixture::default_content();
        // The ids run downwards while the list grows: i = 0 gives c-same5, i = 1 gives c-same4. A
        // tie broken by id instead of by place in the found list would therefore show. Names
        // differ just in their first letter's case, to test ties in the name column.
        for (int i = 0; i < 6; ++i)
            items << content_page_fixture::item(QStringLiteral("c-same%1").arg(5 - i), i % 2 ? "Exam one" : "exam one",
                                                1 + i % 2, QString::number(i % 3), i % 2 ? "<a>ac-1</a>" : "<a>ac-2</a>");
        f.log_on(page, 5, "", "", items);
        page.find_sort_by_course.check_box->setChecked(false);
        // Sorting first sets the header's column and direction; the find that follows has to read
        // them from the header and fill in that order.
        page.found_table->sortItems(column, Qt::SortOrder(order));
        page.find_content_slot();

        // The table sorts a copy of the same cells, written in found-list order.
        QTableWidget sorted(0, 7);
        for (int position : page.found_list)
        {
            const int row = content_page_fixture::row_of(page, page.content_list.at(position).bwid);
            QVERIFY(row >= 0);
            const int at = sorted.rowCount();
            sorted.insertRow(at);
            // A row keeps its view id in its id cell: the view column holds no cell.
            for (int c = 0; c < 7; ++c)
            {
                const QTableWidgetItem* cell = page.found_table->item(row, c);
                // The cells are cloned because a QTableWidgetItem can belong to one table at a
                // time. A null cell is passed on as null, so that an empty column compares the
                // same way in both tables.
                sorted.setItem(at, c, cell ? cell->clone() : nullptr);
            }
        }
        sorted.sortItems(column, Qt::SortOrder(order));
        QStringList expected;
        for (int row = 0; row < sorted.rowCount(); ++row)
            expected.append(sorted.item(row, 0)->text());
        QCOMPARE(content_page_fixture::found_ids(page), expected);
        // The fill must leave sorting on and the indicator as the user set it; otherwise the next
        // find would lose the chosen order.
        QVERIFY(page.found_table->isSortingEnabled());
        QCOMPARE(page.found_table->horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(int(page.found_table->horizontalHeader()->sortIndicatorOrder()), order);
        // Each row's view button opens that row's item.
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            bw_view_button* button = page.view_button(row);
            QVERIFY(button);
            // In a plain find the button carries the bwid itself, unlike the positions of a
            // grouped find. Comparing it with the id cell catches buttons that stayed behind when
            // the rows were ordered.
            QCOMPARE(button->id, page.found_table->item(row, 0)->text());
        }
    }

    // Columns 1 to 5 are the tick box, name, kind, status and accounts. Name cells marked d take
    // typed text, while e marks cells that are enabled but take no text; kind, status and accounts
    // are changed there through a combo opened by a click.
    void cell_locks_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("bwid");
        // Flags of columns 1 to 5: "d" default (editable), "e" enabled only, "0" none.
        QTest::addColumn<QString>("flags");
        // The two adjacent literals join to ddeee, the same flags the super user gets for this
        // item.
        QTest::newRow("tutor, own exam") << 2 << "" << "c-exam1" << "dde" "ee";
        QTest::newRow("tutor, own course: no kind change") << 2 << "" << "c-course1" << "dd0ee";
        // The survey belongs to several accounts. Having one of them is not enough for a tutor to
        // change it, since the change would reach the other accounts too; compare the manager's
        // row below, who loses just the accounts cell.
        QTest::newRow("tutor, shared survey is locked") << 2 << "" << "c-survey1" << "00000";
        QTest::newRow("tutor, any_account message is locked") << 2 << "" << "c-msg1" << "00000";
        QTest::newRow("manager, shared survey: accounts inert") << 4 << "" << "c-survey1" << "ddee0";
        QTest::newRow("manager, course kind inert") << 4 << "" << "c-course1" << "dd0ee";
        QTest::newRow("super user, course kind editable") << 5 << "" << "c-course1" << "ddeee";
        // The same right is set for types 4 and 5, but only the manager is locked out. A read-only
        // user is locked whatever the type, as the last row shows for type 5.
        QTest::newRow("manager who cannot edit content") << 4 << "<cannot_edit_content>1</cannot_edit_content>"
                                                         << "c-exam1" << "00000";
        QTest::newRow("super user who cannot edit content still can")
            << 5 << "<cannot_edit_content>1</cannot_edit_content>" << "c-exam1" << "ddeee";
        QTest::newRow("read-only user") << 5 << "<read_only>1</read_only>" << "c-exam1" << "00000";
    }

    void cell_locks()
    {
        QFETCH(int, user_type);
        QFETCH(QString, rights);
        QFETCH(QString, bwid);
        QFETCH(QString, flags);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, user_type, "ac-1", rights);
        const int row = f.row_of(page, bwid);
        QVERIFY(row >= 0);
        QString seen;
        for (int column = 1; column <= 5; ++column)
        {
            const Qt::ItemFlags cell = page.found_table->item(row, column)->flags();
            // Exact comparison: no flags at all gives 0, ItemIsEnabled alone gives e, and any
            // other combination counts as d. A flag added to the enabled-only cells would turn e
            // into d here.
            seen += cell == Qt::NoItemFlags ? QLatin1Char('0') : cell == Qt::ItemIsEnabled ? QLatin1Char('e') : QLatin1Char('d');
        }
        QCOMPARE(seen, flags);
        QCOMPARE(page.found_table->item(row, 0)->flags(), Qt::NoItemFlags);
        // Locked rows can still be opened; the lock concerns the table's cells and not the viewing
        // of the item.
        QVERIFY(page.view_button(row));
    }

    // Each row opens the combo in one cell, checks the entries offered, picks one and states the
    // change that should be queued, or none.
    void in_cell_combos_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("entries");   // item data values "s" or account bwids
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("queued");        // key=value, empty: nothing
        // The manager lacks the kinds 0 and 4 that the super user gets in the next row, in line
        // with the global edit rules, where a manager cannot turn an exam into a course.
        QTest::newRow("manager's kinds") << 4 << "c-exam1" << 3 << QStringList{"1", "2", "3"} << "2" << "c_type=2";
        QTest::newRow("super user's kinds") << 5 << "c-exam1" << 3 << QStringList{"0", "1", "2", "3", "4"} << "4"
                                            << "c_type=4";
        QTest::newRow("the shown kind again records nothing") << 5 << "c-exam1" << 3
                                                              << QStringList{"0", "1", "2", "3", "4"} << "1" << "";
        QTest::newRow("status") << 5 << "c-exam1" << 4 << QStringList{"1", "2", "0", "-1"} << "0" << "status=0";
        // The entry is offered but choosing it queues nothing, so the refusal happens on selection
        // and not while the combo is filled. A global edit treats the same item differently: there
        // status 2 for c-exam2 is queued.
        QTest::newRow("an unpublished exam cannot be closed") << 5 << "c-exam2" << 4 << QStringList{"1", "2", "0", "-1"}
                                                              << "2" << "";
        // The inactive course can go straight to status 1. The need to be published first, seen
        // for c-exam2, does not extend to courses.
        QTest::newRow("a course may be made active") << 5 << "c-course2" << 4 << QStringList{"1", "2", "0", "-1"}
                                                     << "1" << "status=1";
        QTest::newRow("accounts") << 5 << "c-exam1" << 5 << QStringList{"ac-3", "ac-1", "ac-2", "ac-12"} << "ac-2"
                                  << "account_id=<a>ac-2</a>";
        QTest::newRow("the account the cell shows") << 5 << "c-exam1" << 5 << QStringList{"ac-3", "ac-1", "ac-2", "ac-12"}
                                                    << "ac-1" << "";
        // cell_locks shows the accounts cell of a tutor's own exam as enabled, so the flags alone
        // do not keep the editor away. The click itself must look at the user type.
        QTest::newRow("no account editor below type 4") << 3 << "c-exam1" << 5 << QStringList{} << "" << "";
    }

    void in_cell_combos()
    {
        QFETCH(int, user_type);
        QFETCH(QString, bwid);
        QFETCH(int, column);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QString, queued);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, user_type);
        // The row is looked up by bwid for each data row, since its number depends on the sort
        // order and on what the user type may see.
        const int row = f.row_of(page, bwid);
        page.found_content_cell_clicked(row, column);
        auto* combo = qobject_cast<QComboBox*>(page.found_table->cellWidget(row, column));
        if (entries.isEmpty())
        {
            QVERIFY(!combo);
            return;
        }
        QVERIFY(combo);
        QStringList seen;
        for (int i = 0; i < combo->count(); ++i)
        {
            const bw_tag_record data(combo->itemData(i).toString());
            // The item's bwid is part of every entry's data. The selection can therefore name its
            // item without relying on a row number, which a sort or a push may have changed in the
            // meantime.
            QCOMPARE(data.get_tag("bwid"), bwid);
            seen.append(column == 5 ? data.get_tag("account_bwid") : data.get_tag("s"));
        }
        QCOMPARE(seen, entries);
        const int chosen = seen.indexOf(choice);
        // QComboBox emits no index change when the current entry is set again, so the signal a
        // user's pick would give is emitted by hand. This is the path on which the editor has to
        // close without recording anything.
        if (chosen == combo->currentIndex())
            emit combo->activated(chosen);      // the entry shown already: no index change
        else
            combo->setCurrentIndex(chosen);
        if (queued.isEmpty())
            QVERIFY(page.change_queue.isEmpty());
        else
        {
            QCOMPARE(page.change_queue.size(), 1);
            QCOMPARE(page.change_queue.first().bwid, bwid);
            // Splits at the first equals sign alone: account_id=<a>ac-2</a> gives the key
            // account_id and, with section('=', 1), everything behind it, even if the value held
            // further equals signs.
            const QString key = queued.section('=', 0, 0);
            QCOMPARE(page.change_queue.first().change_list, "<tag>" + key + "</tag>");
            QCOMPARE(page.change_queue.first().change_data.get_tag(key), queued.section('=', 1));
            // The cell shows the new value at once, before anything has been saved, and in the
            // same words as the combo entry.
            QCOMPARE(page.found_table->item(row, column)->text(), combo->currentText());
        }
        // The combo goes 250 ms (scaled) after the choice, whatever it was.
        QTRY_VERIFY(!page.found_table->cellWidget(row, column));
        QCOMPARE(page.status_editor.editor_row, -1);
    }

    // Calls the three edit slots while no combo is open, as can happen when a selection arrives
    // after its editor has gone. They must return without queuing a change.
    void a_late_selection_does_nothing()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.status_edit(0);
        page.type_edit(0);
        page.account_edit(0);
        QVERIFY(page.change_queue.isEmpty());
    }

    // Covers what is cleaned, what is refused and with which message. A non-empty queued value
    // means accepted, an empty one refused; message_key then names the page text expected.
    void name_cell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("queued");        // empty: refused
        QTest::addColumn<QString>("message_key");
        // Outer blanks go, inner runs become one blank and the first letter is raised. The other
        // letters are left alone, as the row with EXAM ONE shows.
        QTest::newRow("simplified with a capital") << "  new   name " << "New name" << "";
        // Names are compared without regard to case, and c-msg1 is called Message. The next row
        // differs in that the match is the item itself, which must not count as a duplicate.
        QTest::newRow("another item's name in other letters") << "MESSAGE" << "" << "name_not_unique_warning";
        QTest::newRow("its own name in other letters") << "EXAM ONE" << "EXAM ONE" << "";
        QTest::newRow("one character") << "x" << "" << "name_length_warning";
        QTest::newRow("empty, said without a colon over nothing") << "  " << "" << "name_empty_warning";
        // Names travel between tags in the change command, so text containing </name><status>1
        // would end the element early and add a second field. Such input is refused as a whole and
        // not escaped.
        QTest::newRow("markup that could close an element") << "Exam</name><status>1" << "" << "free_text_warning";
        // A single < with no tag behind it is accepted, so the check looks for markup and not for
        // the character alone.
        QTest::newRow("a comparison is plain text") << "Score < 50" << "Score < 50" << "";
        QTest::newRow("HTML is refused") << "<b>bold</b>" << "" << "free_text_warning";
    }

    void name_cell()
    {
        QFETCH(QString, typed);
        QFETCH(QString, queued);
        QFETCH(QString, message_key);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        QTableWidgetItem* cell = page.found_table->item(f.row_of(page, "c-exam1"), 2);
        // setText makes the table emit itemChanged just as a finished edit does, which is how the
        // page's name check is reached without opening an editor.
        cell->setText(typed);
        if (queued.isEmpty())
        {
            QVERIFY(page.change_queue.isEmpty());
            // A refused name must not stay visible: the cell goes back to the stored name,
            // otherwise table and record would disagree.
            QCOMPARE(cell->text(), QStringLiteral("Exam one"));
            // Guards the next comparison. startsWith is true for an empty string, so a missing
            // page text would let any message pass.
            QVERIFY(!page.page_spec.get_tag(message_key).isEmpty());
            QVERIFY(messages.last().at(0).toString().startsWith(page.page_spec.get_tag(message_key)));
            // Nothing is named after a colon that names nothing.
            QVERIFY2(!messages.last().at(0).toString().trimmed().endsWith(QLatin1Char(':')),
                     qPrintable(messages.last().at(0).toString()));
            if (message_key == QLatin1String("name_length_warning"))
                QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag(message_key) + " " + typed);
        }
        else
        {
            QCOMPARE(page.change_queue.size(), 1);
            QCOMPARE(page.change_queue.first().change_data.get_tag("name"), queued);
            // The cell keeps the text as typed while the queue holds the cleaned name: after
            // typing new name with extra blanks, the cell still has them and the queue has New
            // name.
            QCOMPARE(cell->text(), typed);
        }
    }

    // The new name exists just in the open editor when the find starts. The find has to take it
    // from there and save it before it fills the table again, because the refill replaces the cell
    // and the editor with it.
    void typed_name_survives_a_find()
    {
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.show();
        f.log_on(page, 5);
        const int row = f.row_of(page, "c-exam1");
        page.found_table->setCurrentCell(row, 2);
        page.found_table->editItem(page.found_table->item(row, 2));
        // While a cell is edited, the table's item delegate has a QLineEdit below the table, so
        // findChild reaches it without knowing the delegate.
        auto* editor = page.found_table->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Renamed exam"));
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.find_content_slot();
        // The spy was connected after the text was typed, so this one command was caused by the
        // find itself and not by the typing.
        QCOMPARE(commands.count(), 1);
        QVERIFY(commands.first().at(0).toString().contains("<name>Renamed exam</name>"));
    }

    // Fixes the exact text of the save command, including the line break after each value. Five
    // queued changes become three blocks, since checks at save time drop two of them.
    void change_command_golden()
    {
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.add_change_to_queue("c-exam1", "name", "Exam 1");
        page.add_change_to_queue("c-msg1", "status", "1");
        // This change joins the entry c-exam1 already has, because entries are kept per bwid. At
        // save time the status is found equal to the stored 1 and leaves, and the entry goes out
        // with its name alone.
        page.add_change_to_queue("c-exam1", "status", "1");          // equals the stored value: dropped
        page.add_change_to_queue("c-gone", "name", "Kept");          // not listed: sent as it is
        // Differs from Message just in case, so it is dropped as a duplicate. As it was the
        // entry's one change, no block is sent for c-survey1, and the blocks are numbered 0 to 2
        // by what is sent, not by place in the queue.
        page.add_change_to_queue("c-survey1", "name", "message");    // not unique: only the name goes
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QVERIFY(page.check_for_save(false));
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toString(),
                 QStringLiteral("<cmd>editor_content_change</cmd>"
                                "<content0><bwid>c-exam1</bwid><change_list><tag>name</tag></change_list>"
                                "<change_data><name>Exam 1</name>\n</change_data></content0>"
                                "<content1><bwid>c-msg1</bwid><change_list><tag>status</tag></change_list>"
                                "<change_data><status>1</status>\n</change_data></content1>"
                                "<content2><bwid>c-gone</bwid><change_list><tag>name</tag></change_list>"
                                "<change_data><name>Kept</name>\n</change_data></content2>"));
        QCOMPARE(commands.first().at(1).toInt(), 20000);
    }

    void save_buttons_after_sending_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server connection disables them") << true;
        QTest::newRow("personal database keeps them") << false;
    }

    // With a server the buttons stay off from sending until the next pushed update, which prevents
    // a second save meanwhile. With a personal database they remain usable.
    void save_buttons_after_sending()
    {
        QFETCH(bool, server);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = server;
        f.log_on(page, 5);
        page.add_change_to_queue("c-exam1", "name", "Exam 1");
        page.save_button_slot();
        QCOMPARE(page.save_button->isEnabled(), !server);
        // isEnabledTo ignores whether the view tab itself is enabled. isEnabled would also be
        // false if the tab were disabled, and could not tell the button's own state.
        QCOMPARE(page.individual_save_button->isEnabledTo(page.view_tab), !server);
        // An update without any changes is enough to switch the buttons on again; they do not
        // depend on what the update contains.
        page.update_data({}, {});
        QVERIFY(page.save_button->isEnabled());
    }

    void create_command_golden_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("record");       // without cuid and first screen
        QTest::addColumn<bool>("screens");
        // The default for exams is used as a basis, but its account gives way to the user's ac-1.
        // The course in the next row keeps ac-2 from its default although the user belongs to
        // ac-1.
        QTest::newRow("exam from its default, the user's account")
            << "exam" << "ac-1" << "<c_type>1</c_type><status>0</status><name>New exam</name>\n<account_id><a>ac-1</a></account_id>\n" << true;
        QTest::newRow("course keeps the default's account")
            << "course" << "ac-1" << "<c_type>0</c_type><account_id><a>ac-2</a></account_id><name>New course</name>\n" << false;
        // With neither a default nor an account the record holds just a name and first_account, so
        // the command still names an owner.
        QTest::newRow("message without default or account")
            << "message" << "" << "<name>New message</name>\n<account_id><a>first_account</a></account_id>\n" << false;
    }

    void create_command_golden()
    {
        QFETCH(QString, which);
        QFETCH(QString, account);
        QFETCH(QString, record);
        QFETCH(bool, screens);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QStringLiteral("<content_dl><sort_by_course>1</sort_by_course></content_dl>"));
        f.log_on(page, 5, account);
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.create_content(which, 0);
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(1).toInt(), 20000);
        const QString text = commands.first().at(0).toString();
        QVERIFY(text.startsWith("<cmd>editor_new_content</cmd><new_content>"));
        // Unpacks twice: the inner element of the command becomes a record of its own. take_tag
        // removes the screen and the cuid from it, which leaves the part that can be compared
        // literally.
        bw_tag_record sent(bw_tag_record(text).get_tag("new_content"));
        const QString screen = sent.take_tag("first_bw_screen");
        const QString cuid = sent.take_tag("cuid");
        // Removes empty lines, which may be left where tags were taken out. A line break followed
        // by another goes, as does one at the very start, so a, three breaks, b becomes a, one
        // break, b.
        QCOMPARE(sent.data.remove(QRegularExpression("\n(?=\n)|^\n")), record);
        // The exam alone is expected to bring a first screen and a cuid. For course and message
        // both must be missing, not just empty by chance of the default.
        QCOMPARE(!screen.isEmpty(), screens);
        QCOMPARE(!cuid.isEmpty(), screens);
        if (screens)
        {
            QCOMPARE(bw_tag_record(screen).get_tag("screen_id"), QStringLiteral("001"));
            QVERIFY(!screen.contains("template_screen_size"));
            // The cuid varies from run to run, so its form is checked in place of its value:
            // exactly six lower-case letters or digits.
            QVERIFY(QRegularExpression("^[a-z0-9]{6}$").match(cuid).hasMatch());
        }
        // Creating a course switches the grouping off, as a find for courses does in grouped_fill.
        // Creating an exam or a message leaves the stored choice alone.
        QCOMPARE(page.find_sort_by_course.check_box->isChecked(), which != QLatin1String("course"));
        // Both create buttons stay off until the answer arrives, so that a second click cannot
        // send the command again.
        QVERIFY(!page.find_create_button->isEnabled());
        QVERIFY(!page.view_create_button->isEnabled());
        // The answer enables them again and finds the new item by its name.
        page.data_available_slot("new_content_feedback", "<cmd>db_content_created</cmd><bwid>c-new</bwid><name>Exam one</name>");
        QVERIFY(page.find_create_button->isEnabled());
        QCOMPARE(page.found_list, QList<int>{page.content_index("c-exam1")});
        QVERIFY(page.find_name.line_edit->text().isEmpty());
    }

    // Fifty creations run far faster than the clock's seconds change, so an id built from the
    // second alone would repeat. The set keeps distinct values, and its size must equal the number
    // of commands.
    void cuids_differ_within_one_second()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QSet<QString> cuids;
        for (int i = 0; i < 50; ++i)
        {
            page.create_content("lesson", 0);
            cuids.insert(bw_tag_record(commands.last().at(0).toString()).get_tag("cuid"));
        }
        QCOMPARE(cuids.size(), 50);
    }

    void export_list_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("bytes");
        // The file starts with tab-separated titles and an empty line, then one line per row with
        // name, kind, status and accounts. The texts are those shown in the cells, such as Active
        // but closed, and not the stored codes.
        QTest::newRow("ticked rows")
            << true << QStringList{"c-exam1", "c-msg1"} << 1
            << "Name\tType\tStatus\tOrganization\n\nExam one\tExam\tActive\tAlpha\nMessage\tMessage\tActive but closed\tAny\n";
        // With nothing ticked the export must stop before it asks for a file name, and no file may
        // be created.
        QTest::newRow("nothing ticked: no dialog") << true << QStringList{} << 0 << "";
    }

    void export_list()
    {
        QFETCH(bool, selected);
        QFETCH(QStringList, ticked);
        QFETCH(int, dialogs);
        QFETCH(QString, bytes);
        scripted_answers answers;
        content_page_fixture f;
        answers.file_name = f.folder.path() + "/list.txt";
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.found_table->setSortingEnabled(false);
        // Without this entry there would be no name set by the test for c-msg1, which belongs to
        // any_account. It has to be in place before the find, because the find writes the names
        // into the accounts cells that the export then reads.
        page.account_names.insert("any_account", "Any");
        page.find_content_slot();
        // Switched off again after the find, since a fill can leave sorting on. Ticking a row
        // while the table sorts by itself could move it, and the file's line order is compared
        // exactly.
        page.found_table->setSortingEnabled(false);
        for (const QString& bwid : ticked)
            page.found_table->item(f.row_of(page, bwid), 1)->setCheckState(Qt::Checked);
        choose(page.global_edit_what_to_change, "export_list_as_text");
        choose(page.global_edit_range, selected ? "selected" : "all");
        page.global_edit_button_slot(true);
        QCOMPARE(answers.file_dialogs, dialogs);
        // An export changes no records and so asks no questions, whereas a global edit asks for
        // confirmation first.
        QVERIFY(answers.questions.isEmpty());
        QFile file(answers.file_name);
        if (bytes.isEmpty())
        {
            QVERIFY(!file.exists());
            return;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), bytes);
    }

    // The chosen path lies in a folder that does not exist, so the file cannot be opened for
    // writing. The user has to be told; the message begins with the page's own warning text.
    void export_failure_is_reported()
    {
        scripted_answers answers;
        content_page_fixture f;
        answers.file_name = f.folder.path() + "/missing/folder/list.txt";
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        choose(page.global_edit_what_to_change, "export_list_as_text");
        choose(page.global_edit_range, "all");
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        page.global_edit_button_slot(true);
        QVERIFY(!messages.isEmpty());
        QVERIFY(messages.last().at(0).toString().startsWith(page.page_spec.get_tag("export_list.write_failed_warning")));
    }

    // Columns are the user type, the action with its value, the bwids handed over, and the bwids
    // that should be in the queue afterwards. Skipped items raise no error; they are simply not
    // queued.
    void global_edit_rules_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("queued");
        // Of four items just c-course2 remains: c-exam1 is active already, and c-exam2 and
        // c-survey1 are a test and a survey not yet published. Courses need no publishing.
        QTest::newRow("activate skips unpublished tests and active items")
            << 5 << "set_status" << "1" << QStringList{"c-exam1", "c-exam2", "c-survey1", "c-course2"}
            << QStringList{"c-course2"};
        // The publishing rule applies to status 1 alone, so the same unpublished exam may be given
        // status 2.
        QTest::newRow("closing is no activation") << 5 << "set_status" << "2" << QStringList{"c-exam2"}
                                                  << QStringList{"c-exam2"};
        QTest::newRow("manager's kind change skips courses and messages")
            << 4 << "set_type" << "2" << QStringList{"c-course1", "c-exam1", "c-msg1"} << QStringList{"c-exam1"};
        QTest::newRow("manager cannot make a course") << 4 << "set_type" << "0" << QStringList{"c-exam1"} << QStringList{};
        QTest::newRow("super user changes every kind") << 5 << "set_type" << "2"
                                                       << QStringList{"c-course1", "c-exam1", "c-msg1"}
                                                       << QStringList{"c-course1", "c-exam1", "c-msg1"};
        // c-survey1 has several accounts, and its list is replaced by ac-1 and not extended.
        // c-exam1 has exactly ac-1 already, so nothing would change and it is left out.
        QTest::newRow("one account replaces several") << 5 << "set_account" << "ac-1"
                                                      << QStringList{"c-survey1", "c-exam1"} << QStringList{"c-survey1"};
        QTest::newRow("an unknown action changes nothing") << 5 << "rename" << "x" << QStringList{"c-exam1"}
                                                           << QStringList{};
        // The input names c-exam2 first, yet the queue follows content_list. The saved command
        // therefore does not depend on how the user sorted the table.
        QTest::newRow("queued in the order of the list, not of the rows")
            << 5 << "set_development_status" << "done" << QStringList{"c-exam2", "c-survey1", "c-exam1"}
            << QStringList{"c-exam1", "c-survey1", "c-exam2"};
        QTest::newRow("a record already at the value is left out")
            << 5 << "set_development_status" << "checking" << QStringList{"c-exam2", "c-exam1"}
            << QStringList{"c-exam1"};
        QTest::newRow("unlisted bwids are left out") << 5 << "set_status" << "2" << QStringList{"c-none", "c-exam1"}
                                                     << QStringList{"c-exam1"};
    }

    void global_edit_rules()
    {
        QFETCH(int, user_type);
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(QStringList, items);
        QFETCH(QStringList, queued);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, user_type, "ac-1", "<global_edit>1</global_edit>");
        struct probe : bw_page_content
        {
            using bw_page_content::global_edit_apply;
        };
        const int changed = static_cast<probe&>(page).global_edit_apply(action, value, items);
        // The return value equals the queue size here because no bwid is passed twice;
        // a_record_of_two_rows_is_queued_once shows the two numbers part.
        QCOMPARE(changed, queued.size());
        QStringList ids;
        for (const change_queue_entry& entry : page.change_queue)
            ids.append(entry.bwid);
        QCOMPARE(ids, queued);
    }

    // A global edit compares each record as it queues it; the save compares
    // again only what moved since: a pushed record, a queued value changed
    // afterwards, an entry that held other changes before.
    void global_edit_save_rechecks_what_moved_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("command");
        // Builds one block of the expected command. The number is filled in first, in both places
        // of %1, and the three texts together in one arg call, so a percent sign in one of them is
        // not taken for another place holder.
        const auto block = [](int i, const QString& bwid, const QString& tags, const QString& data) {
            return QStringLiteral("<content%1><bwid>%2</bwid><change_list>%3</change_list><change_data>%4</change_data></content%1>")
                .arg(i)
                .arg(bwid, tags, data);
        };
        const QString tag = QStringLiteral("<tag>development_status</tag>");
        const QString done = QStringLiteral("<development_status>done</development_status>\n");
        QTest::newRow("nothing moved") << "" << block(0, "c-exam1", tag, done) + block(1, "c-exam2", tag, done);
        // The push makes done the stored value of c-exam2, so its queued change has become
        // pointless and just c-exam1 is sent. The push of another record in the next row must not
        // affect either entry.
        QTest::newRow("a push stores the queued value") << "push" << block(0, "c-exam1", tag, done);
        QTest::newRow("a push of another record") << "other push"
                                                  << block(0, "c-exam1", tag, done) + block(1, "c-exam2", tag, done);
        // The stored stage of c-exam1 is writing. Queuing it again replaces done, the comparison
        // finds no difference, and c-exam2 moves up to block 0.
        QTest::newRow("the value is set back to the stored one") << "set back" << block(0, "c-exam2", tag, done);
        QTest::newRow("an entry queued before keeps its change")
            << "queued before"
            << block(0, "c-exam1", "<tag>name</tag>" + tag, "<name>Exam 1</name>\n" + done)
                   + block(1, "c-exam2", tag, done);
    }

    void global_edit_save_rechecks_what_moved()
    {
        QFETCH(QString, between);
        QFETCH(QString, command);
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        struct probe : bw_page_content
        {
            using bw_page_content::global_edit_apply;
        };
        // This change must be queued before the global edit, so that the edit meets an entry with
        // other contents. The pushes and the reset further down have to come after it, since they
        // are what moved in between.
        if (between == QLatin1String("queued before"))
            page.add_change_to_queue("c-exam1", "name", "Exam 1");
        QCOMPARE(static_cast<probe&>(page).global_edit_apply("set_development_status", "done", {"c-exam1", "c-exam2"}),
                 2);
        if (between == QLatin1String("push"))
            page.update_data({"content_records"},
                             {content_page_fixture::change("c-exam2", {"development_status"}, "<development_status>done</development_status>")});
        if (between == QLatin1String("other push"))
            page.update_data({"content_records"},
                             {content_page_fixture::change("c-survey1", {"name"}, "<name>Survey renamed</name>")});
        if (between == QLatin1String("set back"))
            page.add_change_to_queue("c-exam1", "development_status", "writing");
        // Connected after the pushes, so the count covers the save alone.
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        QVERIFY(page.check_for_save(false));
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toString(), QStringLiteral("<cmd>editor_content_change</cmd>") + command);
        // The queue is emptied by the save, including the entries that were dropped as unchanged;
        // otherwise the next save would look at them again.
        QVERIFY(page.change_queue.isEmpty());
    }

    // A row's id cell keeps where the list holds its record, and a global edit
    // over the table reads the record there; the place is checked first, so a
    // wrong one leads to the row's own record, never to the one it names.
    void global_edit_rows_find_their_records_data()
    {
        QTest::addColumn<QString>("row");      // whose id cell gets another place
        QTest::addColumn<QString>("pointing"); // the bwid standing there, or "past" the list
        QTest::newRow("places as the fill wrote them") << "" << "";
        QTest::newRow("a place of another record") << "c-exam1" << "c-survey1";
        QTest::newRow("a place past the list") << "c-exam1" << "past";
        // Both ticked rows now point at c-exam1. Trusting the place would queue that record once
        // and lose c-exam2.
        QTest::newRow("two rows naming one place") << "c-exam2" << "c-exam1";
    }

    void global_edit_rows_find_their_records()
    {
        QFETCH(QString, row);
        QFETCH(QString, pointing);
        scripted_answers answers;
        answers.answers = {true, false}; // the count, then No to saving: the queue stays
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.find_sort_by_course.check_box->setChecked(false);
        page.find_content_slot();
        // Ticked in the order exam2, exam1, while the expected queue has c-exam1 first, as in the
        // content list.
        for (const char* bwid : {"c-exam2", "c-exam1"})
            page.found_table->item(f.row_of(page, bwid), 1)->setCheckState(Qt::Checked);
        if (!row.isEmpty())
        {
            auto* id = static_cast<bw_found_item*>(page.found_table->item(f.row_of(page, row), 0));
            // Confirms that the id cell is a bw_found_item before the cast pointer is used to
            // change its list position.
            QCOMPARE(id->type(), int(bw_found_item::item_type));
            // For past, five is added to the list's size: seven items give position 12, well
            // outside, so using it unchecked would read beyond the list.
            id->set_list_position(pointing == QLatin1String("past") ? page.content_list.size() + 5
                                                                    : page.content_index(pointing));
        }
        choose(page.global_edit_what_to_change, "set_status");
        choose(page.global_edit_range, "selected");
        choose(page.global_edit_status, "2");
        page.global_edit_button_slot(true);
        QCOMPARE(answers.questions.size(), 2);
        // The second question begins with the number of queued records. Two is right even with the
        // changed places, because each row led to its own record.
        QVERIFY(answers.questions.last().startsWith("2 "));
        QStringList queued;
        for (const change_queue_entry& entry : page.change_queue)
            queued.append(entry.bwid + "=" + entry.change_data.get_tag("status"));
        QCOMPARE(queued, (QStringList{"c-exam1=2", "c-exam2=2"}));
    }

    // A grouped find lists a record under each course that holds it: the
    // record is counted per row, as the rows were, and queued once.
    void a_record_of_two_rows_is_queued_once()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        struct probe : bw_page_content
        {
            using bw_page_content::global_edit_apply;
        };
        // c-exam1 comes twice, as it would from two rows of a grouped table. The result is 3, one
        // per row, while the queue holds two entries and the status tag stands once in the first.
        QCOMPARE(static_cast<probe&>(page).global_edit_apply("set_status", "2", {"c-exam1", "c-survey1", "c-exam1"}),
                 3);
        QCOMPARE(page.change_queue.size(), 2);
        QCOMPARE(page.change_queue.at(0).bwid, QStringLiteral("c-exam1"));
        QCOMPARE(page.change_queue.at(0).change_list, QStringLiteral("<tag>status</tag>"));
    }

    // The development status a push brings is the one a find filters by and
    // a global edit compares with.
    void a_pushed_development_status_is_found_and_compared()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5, "");
        page.find_sort_by_course.check_box->setChecked(false);
        // The push comes after log-on, so a stage remembered from the set-up would now be out of
        // date. The find and the global edit below must both see checked.
        page.update_data({"content_records"},
                         {content_page_fixture::change("c-exam1", {"development_status"},
                                                       "<development_status>checked</development_status>")});
        page.find_development_status.combo_box->addItem("checked", "checked");
        choose(page.find_development_status, "checked");
        page.find_content_slot();
        QCOMPARE(page.found_list.size(), 1);
        QCOMPARE(page.content_list.at(page.found_list.first()).bwid, QStringLiteral("c-exam1"));
        struct probe : bw_page_content
        {
            using bw_page_content::global_edit_apply;
        };
        // c-exam1 already has the value through the push and is skipped; the count of 1 is c-exam2
        // alone.
        QCOMPARE(static_cast<probe&>(page).global_edit_apply("set_development_status", "checked",
                                                             {"c-exam1", "c-exam2"}),
                 1);
        QCOMPARE(page.change_queue.size(), 1);
        QCOMPARE(page.change_queue.first().bwid, QStringLiteral("c-exam2"));
    }

    // Checks three things about the stored settings: the defaults when there are none, the limits
    // applied on reading, and that writing them gives back what was read.
    void display_settings_round_trip()
    {
        content_page_fixture f;
        {
            bw_page_content page(nullptr, f.page_text(), QString());
            QCOMPARE(page.find_advanced_detail, 0);
            QCOMPARE(page.individual_display_level, 0);
            QCOMPARE(page.last_content_tab, 3);
            QVERIFY(!page.find_sort_by_course.check_box->isChecked());
        }
        // Values above the limits are brought down on reading: find detail 3 becomes 1, display
        // level 4 becomes 3, access level 2 becomes 1. The element before content_dl does not
        // belong to this page and has to be ignored.
        const QString stored = "<x>1</x><content_dl><find_advanced_detail>3</find_advanced_detail>"
                               "<individual_display_level>4</individual_display_level>"
                               "<individual_access_display_level>2</individual_access_display_level>"
                               "<last_content_tab>2</last_content_tab><sort_by_course>1</sort_by_course>"
                               "<kept>yes</kept></content_dl>";
        bw_page_content page(nullptr, f.page_text(), stored);
        QCOMPARE(page.find_advanced_detail, 1);
        QCOMPARE(page.individual_display_level, 3);
        QCOMPARE(page.individual_access_display_level, 1);
        f.log_on(page, 5);
        // Logging on as a super user raises the maximum to 3, but the level stays at the 1 it was
        // cut to. The stored 3 is not taken up again.
        QCOMPARE(page.find_advanced_detail, 1);
        const QString text = page.display_settings();
        QVERIFY(text.startsWith("<content_dl>"));
        QVERIFY(text.endsWith("</content_dl>\n"));
        const bw_tag_record back(bw_tag_record(text).get_tag("content_dl"));
        QCOMPARE(back.get_tag("find_advanced_detail"), QStringLiteral("1"));
        QCOMPARE(back.get_tag("last_content_tab"), QStringLiteral("2"));
        QCOMPARE(back.get_tag("sort_by_course"), QStringLiteral("1"));
        // A tag the page does not use itself comes back unchanged, so writing the settings must
        // start from the record that was read and not from a new one.
        QCOMPARE(back.get_tag("kept"), QStringLiteral("yes"));
        page.find_sort_by_course.check_box->setChecked(false);
        // An unchecked box is written as 0 and not left out, and the state is read from the box at
        // the time of the call.
        QCOMPARE(bw_tag_record(page.display_settings()).get_tag("content_dl.sort_by_course"), QStringLiteral("0"));
    }

    // Leaving for tab 0 asks about the queued change, but last_content_tab keeps its 3. Tab 2 is
    // remembered. So the find tab at 0 never becomes the tab to return to.
    void tab_changes_save_and_remember()
    {
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.add_change_to_queue("c-exam1", "name", "Exam 1");
        page.content_tab_changed(0);
        QCOMPARE(page.last_content_tab, 3);
        QCOMPARE(answers.questions.size(), 1);
        page.content_tab_changed(2);
        QCOMPARE(page.last_content_tab, 2);
    }

    void item_names_in_titles_are_plain_text()
    {
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        // A name from the server holding markup is shown as typed.
        page.update_data({QStringLiteral("content_records")},
                         {QStringLiteral("<bwid>c-exam1</bwid><tags_changed><tag>name</tag></tags_changed>"
                                         "<data_changed><name>Exam <b>one</b></name></data_changed>")});
        // Grouping is off here, so the slot takes a bwid; in a grouped find it takes a position in
        // the course order.
        page.view_button_slot(QStringLiteral("c-exam1"));
        for (QLabel* label : {page.title_label.data(), page.access_title_label.data(), page.results_title_label.data()})
        {
            QVERIFY(label);
            // With its default format a QLabel would recognise the b tags and show one in bold.
            // The format is checked along with the text, because text() returns the same string in
            // either case.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), QStringLiteral("Exam <b>one</b>"));
        }
    }

    // Prepares a page with a find, an opened item and an unsaved change, then clears it as at
    // log-off. Whatever belongs to the user's data must go, while the search choices stay.
    void clearing()
    {
        scripted_answers answers;
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        choose(page.find_type, "1");
        page.find_sort_by_course.check_box->setChecked(true);
        page.find_name.line_edit->setText("exam");
        page.find_content_slot();
        page.view_button_slot("c-exam1");
        page.add_change_to_queue("c-exam1", "name", "Exam 1");
        QSignalSpy commands(&page, &bw_admin_page::call_to_connection_signal);
        page.clear_page();
        // The queued change is discarded: clearing neither sends it nor asks about it. Whoever
        // wants it saved has to do so before the call.
        QCOMPARE(commands.count(), 0);
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(page.change_queue.isEmpty());
        QVERIFY(page.content_list.isEmpty());
        QVERIFY(page.account_list.isEmpty() && page.account_names.isEmpty() && page.user_group_list.isEmpty());
        QCOMPARE(page.found_table->rowCount(), 0);
        QCOMPARE(page.found_number_label->text(), page.page_spec.get_tag("found_number_label") + " 0");
        // Typed text is emptied, but the chosen kind and the grouping survive the clearing.
        QVERIFY(page.find_name.line_edit->text().isEmpty());
        QCOMPARE(page.find_type.combo_box->currentData().toString(), QStringLiteral("1"));
        QVERIFY(page.find_sort_by_course.check_box->isChecked());
        // No item is current any more, and the page is read-only until the next log-on. The first
        // tab is shown and tab 3 disabled, so nothing of the last item can be reached.
        QCOMPARE(page.current_index, -1);
        QVERIFY(page.read_only);
        QCOMPARE(page.tab_widget->currentIndex(), 0);
        QVERIFY(!page.tab_widget->isTabEnabled(3));
        QCOMPARE(page.max_find_detail, 1);
        // A find after log-off lists nothing of the last user's items.
        page.find_content_slot();
        QCOMPARE(page.found_table->rowCount(), 0);
    }

    // A push consists of two lists: types and changes belong together by position. The columns
    // after them say which record to look at, the value it should hold, the text its rows should
    // show and how many records are listed afterwards.
    void pushed_changes_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");       // the entry's record value afterwards
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");         // every found row's text in that column
        QTest::addColumn<int>("listed");
        using F = content_page_fixture;
        QTest::newRow("a rename renames every row")
            << 5 << QStringList{"content_records"} << QStringList{F::change("c-exam1", {"name"}, "<name>Exam A</name>")}
            << "c-exam1" << "name" << "Exam A" << 2 << "Exam A" << 7;
        QTest::newRow("a kind change") << 5 << QStringList{"content_records"}
                                       << QStringList{F::change("c-exam1", {"c_type"}, "<c_type>2</c_type>")}
                                       << "c-exam1" << "c_type" << "2" << 3 << "Survey" << 7;
        QTest::newRow("status 2") << 5 << QStringList{"content_records"}
                                  << QStringList{F::change("c-exam1", {"status"}, "<status>2</status>")}
                                  << "c-exam1" << "status" << "2" << 4 << "Active but closed" << 7;
        // The record takes status 3, but the cell keeps its old text Active. Record and table may
        // differ here, so code that needs the status must read the record.
        QTest::newRow("status 3 leaves the cell") << 5 << QStringList{"content_records"}
                                                  << QStringList{F::change("c-exam1", {"status"}, "<status>3</status>")}
                                                  << "c-exam1" << "status" << "3" << 4 << "Active" << 7;
        QTest::newRow("accounts") << 5 << QStringList{"content_records"}
                                  << QStringList{F::change("c-exam1", {"account_id"}, "<account_id><a>ac-1</a><a>ac-2</a></account_id>")}
                                  << "c-exam1" << "account_id" << "<a>ac-1</a><a>ac-2</a>" << 5 << "Several organizations" << 7;
        QTest::newRow("an account's new name") << 5 << QStringList{"accounts"}
                                               << QStringList{F::change("ac-1", {"name"}, "<name>Alef</name>")}
                                               << "c-exam1" << "name" << "Exam one" << 5 << "Alef" << 7;
        // The tag is stored and nothing else happens: the record stays in the list, its row stays
        // in the table and the count remains 7.
        QTest::newRow("a deletion is only written") << 5 << QStringList{"content_records"}
                                                    << QStringList{F::change("c-exam1", {"delete_record"}, "<delete_record>1</delete_record>")}
                                                    << "c-exam1" << "delete_record" << "1" << 2 << "Exam one" << 7;
        // The third type has no change to go with it, so the shorter list sets the limit. Both
        // changes reach the same record in order, and the later name Two wins.
        QTest::newRow("three types and two changes apply two")
            << 5 << QStringList{"content_records", "content_records", "content_records"}
            << QStringList{F::change("c-exam1", {"name"}, "<name>One</name>"), F::change("c-exam1", {"name"}, "<name>Two</name>")}
            << "c-exam1" << "name" << "Two" << 2 << "Two" << 7;
        QTest::newRow("unknown types are skipped") << 5 << QStringList{"users"}
                                                   << QStringList{F::change("c-exam1", {"name"}, "<name>X</name>")}
                                                   << "c-exam1" << "name" << "Exam one" << 2 << "Exam one" << 7;
        // The empty cell text says that no row is expected: the list grows to 8, while the table
        // waits for the next find.
        QTest::newRow("a creation is listed, not found yet")
            << 5 << QStringList{"content_records"}
            << QStringList{F::change("c-new", {"create", "name"}, F::item("c-new", "New", 1, "0", "<a>ac-1</a>", "<linked_content><c>x</c></linked_content>"))}
            << "c-new" << "name" << "New" << 2 << "" << 8;
        // The access rule of the set-up holds for pushes as well. The tutor keeps five items,
        // because the new one belongs to ac-2.
        QTest::newRow("a tutor does not list another account's creation")
            << 2 << QStringList{"content_records"}
            << QStringList{F::change("c-new", {"create"}, F::item("c-new", "New", 1, "0", "<a>ac-2</a>"))}
            << "c-exam1" << "name" << "Exam one" << 2 << "Exam one" << 5;
        // The list keeps its 7 entries with the record replaced, but the row still reads Exam one.
        // Like a new record, a replaced one shows in the table after the next find.
        QTest::newRow("a creation of a listed bwid replaces it")
            << 5 << QStringList{"content_records"}
            << QStringList{F::change("c-exam1", {"create"}, F::item("c-exam1", "Recreated", 1, "0", "<a>ac-1</a>"))}
            << "c-exam1" << "name" << "Recreated" << 2 << "Exam one" << 7;
        // Neither <name> nor na me can be an element name. They are passed over one by one, so the
        // valid key behind them is still applied.
        QTest::newRow("a hostile key is skipped, the next applied")
            << 5 << QStringList{"content_records"}
            << QStringList{F::change("c-exam1", {"<name>", "na me", "name"}, "<name>Safe</name>")}
            << "c-exam1" << "name" << "Safe" << 2 << "Safe" << 7;
        QTest::newRow("a change without bwid changes nothing")
            << 5 << QStringList{"content_records"} << QStringList{F::change("", {"name"}, "<name>X</name>")}
            << "c-exam1" << "name" << "Exam one" << 2 << "Exam one" << 7;
        // The escaped characters are stored and shown as they came. Decoding them would turn the
        // name into markup.
        QTest::newRow("HTML in a pushed name is shown as text")
            << 5 << QStringList{"content_records"}
            << QStringList{F::change("c-exam1", {"name"}, "<name>&lt;b&gt;x&lt;/b&gt;</name>")}
            << "c-exam1" << "name" << "&lt;b&gt;x&lt;/b&gt;" << 2 << "&lt;b&gt;x&lt;/b&gt;" << 7;
    }

    void pushed_changes()
    {
        QFETCH(int, user_type);
        QFETCH(QStringList, types);
        QFETCH(QStringList, changes);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, column);
        QFETCH(QString, cell);
        QFETCH(int, listed);
        content_page_fixture f;
        // Grouping is on because a record can then have several rows, and a change has to reach
        // each of them.
        bw_page_content page(nullptr, f.page_text(), QStringLiteral("<content_dl><sort_by_course>1</sort_by_course></content_dl>"));
        f.log_on(page, user_type);
        const int rows_before = page.found_table->rowCount();
        page.update_data(types, changes);
        QCOMPARE(page.content_list.size(), listed);
        // A push rewrites cells but adds and removes no rows, even where the list itself has
        // grown.
        QCOMPARE(page.found_table->rowCount(), rows_before);
        const int index = page.content_index(bwid);
        QVERIFY(index >= 0);
        QCOMPARE(page.content_list.at(index).record.get_tag(key), stored);
        int rows = 0;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            if (page.found_table->item(row, 0)->text() != bwid)
                continue;
            ++rows;
            QCOMPARE(page.found_table->item(row, column)->text(), cell);
        }
        // Having no row is accepted just where the expected cell text is empty. Without this check
        // the loop could pass without comparing anything.
        QVERIFY(rows > 0 || cell.isEmpty());
        QVERIFY(!page.filling);
    }

    // A renamed account shows its new name in the view tab's account list too.
    void renamed_account_in_the_view_list()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot(QStringLiteral("c-exam1"));
        const QTableWidget* list = page.individual_accounts_box.list_table;
        QVERIFY(list);
        // Looks an account up by the id in column 0 and returns the name beside it. The text for
        // not found lets the check before the push tell a missing row from a wrong name.
        auto name_of = [list](const QString& bwid) {
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->item(row, 0) && list->item(row, 0)->text() == bwid)
                    return list->item(row, 1)->text();
            return QStringLiteral("(none)");
        };
        QVERIFY(name_of(QStringLiteral("ac-1")) != QLatin1String("(none)"));
        page.update_data({QStringLiteral("accounts")},
                         {content_page_fixture::change("ac-1", {"name"}, "<name>Alef</name>")});
        QCOMPARE(name_of(QStringLiteral("ac-1")), QStringLiteral("Alef"));
        // The page writes to a list the user can also edit. The rename must not be taken for the
        // user's own change and end up in the queue.
        QVERIFY(page.change_queue.isEmpty());
    }

    // A push of several changes after the user sorted: each written cell is
    // the one in its item's row, the view hears of each, and the rows end in order.
    void pushes_after_a_sort_write_their_rows()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        // Runs once with the status and once with the name as the sort column. The push writes to
        // both, so each time it changes the very values the rows are ordered by, and rows may move
        // between two changes.
        for (int column : {4, 2})
        {
            page.found_table->sortItems(column, Qt::DescendingOrder);
            QSignalSpy written(page.found_table->model(), &QAbstractItemModel::dataChanged);
            page.update_data({"content_records", "content_records", "content_records"},
                             {content_page_fixture::change("c-exam1", {"name", "status"}, "<name>Zulu</name><status>0</status>"),
                              content_page_fixture::change("c-msg1", {"status"}, "<status>1</status>"),
                              content_page_fixture::change("c-survey1", {"name"}, "<name>Alpha" + QString::number(column) + "</name>")});
            QVERIFY(!written.isEmpty());
            QHash<QString, QString> status;
            for (int row = 0; row < page.found_table->rowCount(); ++row)
            {
                const QString id = page.found_table->item(row, 0)->text();
                // Id and name are read from the same row, so a write to a row number that was out
                // of date after a move shows up as a wrong pair.
                QCOMPARE(page.found_table->item(row, 2)->text(), page.content_list.at(page.content_index(id)).name);
                status.insert(id, page.found_table->item(row, 4)->text());
                // Still in the order of the sorted column, which the push wrote.
                if (row > 0)
                    QVERIFY(!(*page.found_table->item(row - 1, column) < *page.found_table->item(row, column)));
            }
            // Compares with items whose status the push did not touch: c-survey1 stands at 0 and
            // c-course1 at 1. That way the test needs no label texts of its own.
            QCOMPARE(status.value("c-exam1"), status.value("c-survey1"));
            QCOMPARE(status.value("c-msg1"), status.value("c-course1"));
        }
    }

    // One change may set 500 keys and no more. The keys k0 to k499 are the first 500, so k499 is
    // the last one stored and k500 the first one left out; the rest is dropped without refusing
    // the whole change.
    void six_hundred_keys_apply_five_hundred()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        QStringList tags;
        QString data;
        for (int i = 0; i < 600; ++i)
        {
            tags.append(QStringLiteral("k%1").arg(i));
            data += QStringLiteral("<k%1>v</k%1>").arg(i);
        }
        page.update_data({"content_records"}, {content_page_fixture::change("c-exam1", tags, data)});
        const bw_tag_record& record = page.content_list.at(page.content_index("c-exam1")).record;
        QCOMPARE(record.get_tag("k499"), QStringLiteral("v"));
        QCOMPARE(record.get_tag("k500"), QString());
    }

    void pushes_keep_the_filling_flag_they_found()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        // Sets the flag as if a fill were under way when the push arrives. update_data has to
        // restore what it found; simply clearing the flag would make the rest of that fill look
        // like user edits.
        page.filling = true;
        // The empty bwid is fine for settings, which are a single record, while a content change
        // without one is ignored.
        page.update_data({"settings"}, {content_page_fixture::change("", {"date_format_short"}, "<date_format_short>yyyy</date_format_short>")});
        QVERIFY(page.filling);
        QCOMPARE(page.database_settings.get_tag("date_format_short"), QStringLiteral("yyyy"));
        page.filling = false;
        page.update_data({"usergroups"}, {content_page_fixture::change("ug-1", {"name", "account_id"}, "<name>Renamed</name><account_id><a>ac-2</a></account_id>")});
        QVERIFY(!page.filling);
        QCOMPARE(page.user_group_list.last().name, QStringLiteral("Renamed"));
        // The group's stored value is the id ac-2; the shown text is looked up again from the
        // account names and must follow the change. The renamed ug-1 is still the last of the two
        // groups.
        QCOMPARE(page.user_group_list.last().account_shown, QStringLiteral("Beta"));
    }

    void picture_of_the_grouped_find_tab()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(),
                             QStringLiteral("<content_dl><find_advanced_detail>3</find_advanced_detail>"
                                            "<sort_by_course>1</sort_by_course></content_dl>"));
        page.resize(1100, 640);
        page.show();
        f.log_on(page, 5);
        // Set again after log-on, because reading the stored 3 cuts it to 1, as
        // display_settings_round_trip shows. Level 3 is what should bring up the separator line
        // and the tick column checked below.
        page.find_advanced_detail = 3;
        page.apply_find_detail_level();
        page.find_content_slot();
        page.found_table->item(1, 1)->setCheckState(Qt::Checked);
        QVERIFY(page.separator_line->isVisible());
        QVERIFY(!page.found_table->isColumnHidden(1));
        // Lets pending layout and paint events run first, so the picture shows the table after the
        // find and the tick.
        QApplication::processEvents();
        // The folder comes from a macro that the build has to define as a string. mkpath also
        // succeeds when the folder exists already.
        const QString folder = BW_SCREENSHOT_DIR;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(page.grab().save(folder + QStringLiteral("/content_page_find_grouped.png")));
    }

    // Sends amounts and forms of data that a push would not normally have and checks that the page
    // stays usable. The parts without an assertion at the end just have to return.
    void bad_server_input()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        const QString huge(1024 * 1024, QLatin1Char('n'));
        QStringList types;
        QStringList changes;
        for (int i = 0; i < 100000; ++i)
        {
            types.append("content_records");
            changes.append(content_page_fixture::change(QStringLiteral("c-m%1").arg(i), {"create"},
                                                        QStringLiteral("<bwid>c-m%1</bwid><name>M%1</name>").arg(i)));
        }
        // Four more types pair with the four changes below: a name of 1 MiB, a status key without
        // data, a creation without a bwid and plain text without tags.
        types << "content_records" << "content_records" << "content_records" << "content_records";
        changes << content_page_fixture::change("c-exam1", {"name"}, "<name>" + huge + "</name>")
                << content_page_fixture::change("c-exam1", {"status"}, "")
                << "<tags_changed><tag>create</tag></tags_changed><data_changed><name>no bwid</name></data_changed>"
                << "garbage without any element";
        page.update_data(types, changes);
        // The seven fixture items and the 100000 creations are there, so the last two changes
        // added no entry. The long name is taken in full and not shortened.
        QCOMPARE(page.content_list.size(), 7 + 100000);
        QCOMPARE(page.content_list.at(page.content_index("c-exam1")).name.size(), huge.size());
        // The page still answers the next find.
        page.find_name.line_edit->setText("m99999");
        page.find_content_slot();
        QCOMPARE(f.found_ids(page), QStringList{"c-m99999"});
        // Unusable replies are shown, not acted on.
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // An empty reply to a creation gives a warning and starts no find, so the table still
        // holds the result of the last one.
        page.data_available_slot("new_content_feedback", QString());
        QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag("create_content_unusable_reply_warning"));
        QCOMPARE(f.found_ids(page), QStringList{"c-m99999"});
        page.data_available_slot("change_history_data", "<bwid>c-other</bwid><change>x</change>");
        page.data_available_slot("unknown_reply", "<x>1</x>");
    }
};

// Supplies main with an application object, which the widgets need, and runs the slots in their
// declared order. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(tst_page_content)
#include "tst_page_content.moc"
