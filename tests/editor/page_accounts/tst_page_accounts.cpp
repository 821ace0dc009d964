// The accounts page's set-up, find, found-table editing, saving, pushed
// changes and clearing, over local tables of made-up accounts.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "accounts_tables.h"
#include "bw_view_button.h"

// Drives a bw_page_accounts through its slots, controls and pushed notices, with no connection
// behind it: each test builds a page of its own and gives it made-up records through log_on. What
// happened is then read back from the found table, account_list, change_queue and the page's
// signals, chiefly call_to_connection_signal for a command being sent and msg_display for a
// warning. Where a slot has a partner ending in _data, Qt Test runs it once for each row added
// there. The accounts table and the reference day today come from accounts_tables, so log_on has
// to run before any step that looks up an account.
class tst_page_accounts : public QObject, public accounts_tables
{
    Q_OBJECT

    static QStringList found_ids(const bw_page_accounts& page)
    {
        // Column 0 holds the account's id. The ids are sorted because the table itself is ordered
        // by name, so an expected list has to be written in id order, not in the order the rows
        // are shown.
        QStringList ids;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            ids.append(page.found_table->item(row, 0)->text());
        ids.sort();
        return ids;
    }

    // Types a text into a found cell as the table's editor delivers it.
    static void type_into(bw_page_accounts& page, const QString& bwid, int column, const QString& text)
    {
        // setText makes the table signal the change before it returns, so the page has already
        // queued, refused or put back the text by the next line of the test. The account must have
        // a row, since found_row_of gives -1 for one that is not shown and item would then return
        // null.
        page.found_table->item(page.found_row_of(bwid), column)->setText(text);
    }

    // With no signal recorded the result is an empty string, which is how a test row without a
    // message_key says that no warning is expected.
    static QString last_message(const QSignalSpy& spy)
    {
        return spy.isEmpty() ? QString() : spy.last().at(0).toString();
    }

private slots:
    void set_up_by_user_type_and_rights_data()
    {
        // QFETCH reads the columns back by these exact names and types, and each row must stream
        // its values in this order. The four flags after the rights are what set-up should make of
        // them.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("max_find");
        QTest::addColumn<bool>("rows_editable");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("history");

        // A manager alone gets a highest find level of 1. The next two rows show that global_edit
        // raises it to 2, and that it stays 2 when cannot_edit_accounts takes away editing and
        // saving, so the two rights act independently.
        QTest::newRow("manager") << 4 << QString() << 1 << true << true << false;
        QTest::newRow("manager with global edit") << 4 << QStringLiteral("<global_edit>1</global_edit>") << 2 << true
                                                  << true << false;
        QTest::newRow("manager barred from accounts")
            << 4 << QStringLiteral("<global_edit>1</global_edit><cannot_edit_accounts>1</cannot_edit_accounts>") << 2
            << false << false << false;
        // User type 5 needs no rights at all for level 2 and the change history.
        QTest::newRow("super user") << 5 << QString() << 2 << true << true << true;
        // The super user keeps an editable table (the view tab is locked instead).
        QTest::newRow("super user barred from accounts")
            << 5 << QStringLiteral("<cannot_edit_accounts>1</cannot_edit_accounts>") << 2 << true << true << true;
        // read_only does what cannot_edit_accounts does not do to this user type: it locks the
        // table's rows and the saving, while level 2 and the history button remain.
        QTest::newRow("read only super user") << 5 << QStringLiteral("<read_only>1</read_only>") << 2 << false << false
                                              << true;
        // For type 3 global_edit does not raise the level, which stays at 1, and the history
        // button comes from view_change_history instead of from the user type.
        QTest::newRow("tutor keeps the constructed maximum")
            << 3 << QStringLiteral("<global_edit>1</global_edit><view_change_history>1</view_change_history>") << 1
            << true << true << true;
    }

    void set_up_by_user_type_and_rights()
    {
        QFETCH(int, type);
        QFETCH(QString, rights);
        QFETCH(int, max_find);
        QFETCH(bool, rows_editable);
        QFETCH(bool, saving);
        QFETCH(bool, history);

        // The third argument is the stored display settings; an empty text starts the page at its
        // lowest detail level. display_settings_keep_the_levels passes a filled one.
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, type, rights);
        QCOMPARE(page.max_find_detail, max_find);
        // Set-up ends with a find, so the five default records, ac-1 to ac-4 and any_account, are
        // listed without a press of the find button.
        QCOMPARE(page.found_table->rowCount(), 5);
        const int row = page.found_row_of(QStringLiteral("ac-1"));
        // The tick, name and id number columns are the ones a user changes in the cell itself, so
        // they carry the row's editing right.
        for (int column : {1, 2, 5})
            QCOMPARE(page.found_table->item(row, column)->flags() != Qt::NoItemFlags, rows_editable);
        // The expiry cell is enabled but never editable as text: its date is changed through the
        // date editor that a click opens, so the flags must be exactly ItemIsEnabled.
        QCOMPARE(page.found_table->item(row, 6)->flags(), rows_editable ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        for (int column : {0, 3, 4})
            QCOMPARE(page.found_table->item(row, column)->flags(), Qt::NoItemFlags);
        // A special account is never editable.
        const int special = page.found_row_of(QStringLiteral("any_account"));
        for (int column : {1, 2, 5, 6})
            QCOMPARE(page.found_table->item(special, column)->flags(), Qt::NoItemFlags);
        QCOMPARE(page.save_button->isEnabled(), saving);
        // The button lies on the view tab, which can be disabled as a whole. isEnabledTo leaves
        // the state of view_tab itself out, so this checks only the button's own setting;
        // isEnabled would be false whenever the tab is locked.
        QCOMPARE(page.individual_save_button->isEnabledTo(page.view_tab), saving);
        // The page is not shown in this test, so isVisible would be false for every user. isHidden
        // tells only whether the button itself was hidden.
        QCOMPARE(!page.history_button->isHidden(), history);
        QVERIFY(!page.filling);
    }

    void set_up_makes_full_entries_and_the_end_date()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        // The end-date control offers no day before tomorrow on the system's clock.
        today = QDate::currentDate();
        QStringList records = dated_accounts();
        records.append(account(QStringLiteral("ac-gone"), QStringLiteral("Removed")));
        log_on(page, 5, QString(), records, QStringLiteral("<new_accounts_period>30</new_accounts_period>"));
        // A removed record's row stays, empty, and is never found.
        QVERIFY(accounts->remove_record(QStringLiteral("ac-gone")));
        // The page is set up a second time from the table as it now stands, without ac-gone. The
        // page gets a plain pointer and the test goes on owning the table, which therefore has to
        // outlive its use by the page.
        page.set_up_for_user(QStringLiteral("<new_accounts_period>30</new_accounts_period>"), 5, QString(), accounts.get());
        QCOMPARE(page.found_row_of(QStringLiteral("ac-gone")), -1);
        QCOMPARE(page.found_table->rowCount(), 5);
        // Five accounts and one blank entry for the removed record make 6, while the table above
        // has only 5 rows. Code that walks account_list must therefore expect an entry with an
        // empty bwid.
        QCOMPARE(page.account_list.size(), 6);
        QVERIFY(page.account_list.last().bwid.isEmpty());
        const account_entry& special = page.account_list.at(page.account_index(QStringLiteral("any_account")));
        QVERIFY(special.special);
        QCOMPARE(special.status, 1);
        QCOMPARE(page.account_list.at(page.account_index(QStringLiteral("ac-1"))).number_of_users, 12);
        // The date control can be missing, in which case its check is passed over. With a period
        // of 30 the control starts 30 days from today; further down, 4 is below 5 and gives 365
        // days.
        if (page.create_end_date.date_edit)
            QCOMPARE(page.create_end_date.date_edit->date(), today.addDays(30));
        // A period below 5 days gives a year.
        log_on(page, 5, QString(), records, QStringLiteral("<new_accounts_period>4</new_accounts_period>"));
        if (page.create_end_date.date_edit)
            QCOMPARE(page.create_end_date.date_edit->date(), today.addDays(365));
    }

    void many_accounts_pulse_before_the_list()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        // The spy has to exist before log_on, because the pulse comes while set-up is still
        // building the list. A spy made afterwards would record nothing.
        QSignalSpy pulses(&page, &bw_page_accounts::text_pulse);
        QStringList records;
        for (int i = 0; i < 1001; ++i)
            records.append(account(QStringLiteral("ac-%1").arg(i), QStringLiteral("Account %1").arg(i)));
        log_on(page, 5, QString(), records);
        // Exactly one pulse is expected for the whole list of 1001 accounts, not one for each
        // account or each block of them.
        QCOMPARE(pulses.size(), 1);
        QCOMPARE(pulses.first().at(0).toString(), page.page_spec.get_tag(QStringLiteral("preparing_accounts_table")));
        QCOMPARE(page.account_list.size(), 1001);
    }

    void expiry_colours_data()
    {
        // The expiry is given as a number of days from today, not as a date, so the rows stay
        // right on whatever day the test runs. An empty text means that the record has no expiry
        // element at all.
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("tool_tip_key");

        QTest::newRow("yesterday") << QStringLiteral("-1") << QStringLiteral("#ff8888") << QStringLiteral("expired_tooltip");
        QTest::newRow("today") << QStringLiteral("0") << QStringLiteral("#ffff00") << QStringLiteral("about_to_expire_tooltip");
        QTest::newRow("in 39 days") << QStringLiteral("39") << QStringLiteral("#ffff00")
                                    << QStringLiteral("about_to_expire_tooltip");
        // This is the first day without a colour. Yellow covers 0 to 39 days ahead, red covers any
        // day before today, and a missing date is red as well but with a tooltip of its own.
        QTest::newRow("in 40 days") << QStringLiteral("40") << QString() << QString();
        QTest::newRow("absent") << QString() << QStringLiteral("#ff8888") << QStringLiteral("no_expiry_tooltip");
    }

    void expiry_colours()
    {
        QFETCH(QString, expiry);
        QFETCH(QString, colour);
        QFETCH(QString, tool_tip_key);

        bw_page_accounts page(nullptr, page_text(), QString());
        // Turns the number into the record's element: "39" becomes the date 39 days after today
        // between expiry tags, and an empty text adds no element, so toInt is not reached for it.
        const QString element =
            expiry.isEmpty() ? QString() : QStringLiteral("<expiry>") + day(expiry.toInt()) + QStringLiteral("</expiry>");
        // The only record given is ac-9, so its cell is certain to be in row 0.
        log_on(page, 5, QString(), {account(QStringLiteral("ac-9"), QStringLiteral("Dated"), element)});
        const QTableWidgetItem* cell = page.found_table->item(0, 6);
        QCOMPARE(cell->text(), expiry.isEmpty() ? page.page_spec.get_tag(QStringLiteral("no_expiry_label"))
                                                : today.addDays(expiry.toInt()).toString("yyyy-MM-dd"));
        // Keeps the comparison above from passing merely because both sides are empty, as they
        // could be if the label's text were not found.
        QVERIFY(!cell->text().isEmpty());
        if (colour.isEmpty())
            QCOMPARE(cell->background().color().alpha(), 0);
        else
            QCOMPARE(cell->background().color().name(), colour);
        // An uncoloured cell has to have an empty tooltip too, so colour and tooltip are always
        // set or cleared together.
        QCOMPARE(cell->toolTip(), tool_tip_key.isEmpty() ? QString() : page.page_spec.get_tag(tool_tip_key));
    }

    void find_filters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id_number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("any_text");
        QTest::addColumn<QStringList>("found");

        // These lists are in id order to match found_ids; "any_account" follows the others because
        // "n" sorts after "c".
        const QStringList all{"ac-1", "ac-2", "ac-3", "ac-4", "any_account"};
        QTest::newRow("everything") << QString() << QString() << QStringLiteral("any") << QString() << all;
        // The typed name is trimmed, its inner blanks are collapsed and case is ignored, so "
        // LOWMERE   col " searches for "lowmere col", which is part of "Lowmere College".
        QTest::newRow("name in other case, blanks collapsed")
            << QStringLiteral("  LOWMERE   col ") << QString() << QStringLiteral("any") << QString() << QStringList{"ac-1"};
        QTest::newRow("id number") << QString() << QStringLiteral("ba-") << QStringLiteral("any") << QString()
                                   << QStringList{"ac-2"};
        // The special account counts as active whatever it stores.
        QTest::newRow("active") << QString() << QString() << QStringLiteral("1") << QString()
                                << QStringList{"ac-1", "ac-3", "any_account"};
        // The status filter compares with the stored number, here -1. ac-2 is in neither this list
        // nor the active one, so only "any" brings it up.
        QTest::newRow("closed") << QString() << QString() << QStringLiteral("-1") << QString() << QStringList{"ac-4"};
        // This filter looks in the record's tagged text, so a tag and the start of its value can
        // be searched for together. The blanks around the typed text are dropped first.
        QTest::newRow("any text in the record") << QString() << QString() << QStringLiteral("any")
                                                << QStringLiteral(" <maximum_users>20 ") << QStringList{"ac-2"};
        // All the filters must hold at once. ac-3, "Fernhollow School", and any_account, "Any
        // organization", are both active and have an "o" in the name; only the any-text filter
        // takes them out.
        QTest::newRow("filters together") << QStringLiteral("o") << QString() << QStringLiteral("1")
                                          << QStringLiteral("college") << QStringList{"ac-1"};
    }

    void find_filters()
    {
        QFETCH(QString, name);
        QFETCH(QString, id_number);
        QFETCH(QString, status);
        QFETCH(QString, any_text);
        QFETCH(QStringList, found);

        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        page.find_acn_name.line_edit->setText(name);
        page.find_acn_id_number.line_edit->setText(id_number);
        choose(page.find_acn_status, status);
        page.find_acn_any_text.line_edit->setText(any_text);
        // Set-up has already listed every account, so the table is not empty here. The find has to
        // replace those rows and not add to them, or the comparison below would see ids that do
        // not match.
        page.find_button_slot(true);
        QCOMPARE(found_ids(page), found);
        QCOMPARE(page.found_number_label->text(),
                 page.page_spec.get_tag(QStringLiteral("found_number_label")) + QLatin1Char(' ')
                     + QString::number(found.size()));
    }

    void find_shows_at_most_the_search_limit_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("shown");

        QTest::newRow("default limit") << QString() << 300;
        QTest::newRow("setting") << QStringLiteral("<number_of_users_to_return_in_a_search>20</number_of_users_to_return_in_a_search>")
                                 << 20;
    }

    void find_shows_at_most_the_search_limit()
    {
        QFETCH(QString, settings);
        QFETCH(int, shown);

        bw_page_accounts page(nullptr, page_text(), QString());
        QStringList records;
        // 450 lies above both limits tested, so the table is cut short while the number label
        // still tells the full count. The names are padded to three digits to make their text
        // order the number order, so "Account 000" must come first.
        for (int i = 0; i < 450; ++i)
            records.append(account(QStringLiteral("ac-%1").arg(i), QStringLiteral("Account %1").arg(i, 3, 10, QLatin1Char('0'))));
        log_on(page, 5, QString(), records, settings);
        QCOMPARE(page.found_table->rowCount(), shown);
        QCOMPARE(page.found_number_label->text(), page.page_spec.get_tag(QStringLiteral("found_number_label")) + " 450");
        // Sorted by name once filled.
        QCOMPARE(page.found_table->item(0, 2)->text(), QStringLiteral("Account 000"));
    }

    void in_cell_expiry_editor()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // A special row opens no editor, nor does another column.
        page.user_cell_clicked(page.found_row_of(QStringLiteral("any_account")), 6);
        QVERIFY(!page.expiry_editor());
        page.user_cell_clicked(page.found_row_of(QStringLiteral("ac-1")), 5);
        QVERIFY(!page.expiry_editor());

        const int row = page.found_row_of(QStringLiteral("ac-3"));
        // A QPointer turns null when its widget is deleted. The check of view after the editor has
        // been taken away therefore proves that the button survived, where a plain pointer would
        // dangle unnoticed.
        const QPointer<bw_view_button> view = page.view_button(row);
        QVERIFY(view);
        page.user_cell_clicked(row, 6);
        QDateEdit* editor = page.expiry_editor();
        QVERIFY(editor);
        QCOMPARE(page.found_table->cellWidget(row, 6), editor);
        // editor_row has to name the row of the open editor and go back to -1 when the editor is
        // removed, as the end of this test checks.
        QCOMPARE(page.cell_editor.editor_row, row);
        QCOMPARE(editor->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(editor->displayFormat(), page.page_spec.get_tag(QStringLiteral("expiry_display_format")));
        // Today is refused: the earliest day is tomorrow.
        editor->setDate(today);
        // QDateEdit lifts a date below its minimum to the minimum, so setting today gives
        // tomorrow, and it is tomorrow that reaches the queue and the cell.
        QCOMPARE(editor->date(), today.addDays(1));
        // The queue holds the date in its stored form without separators, such as 20300203, while
        // the cell shows the same day as 2030-02-03.
        QCOMPARE(queued(page, QStringLiteral("ac-3"), QStringLiteral("expiry")), day(1));
        QCOMPARE(cell(page, QStringLiteral("ac-3"), 6), today.addDays(1).toString("yyyy-MM-dd"));
        editor->setDate(QDate(2030, 2, 3));
        QCOMPARE(queued(page, QStringLiteral("ac-3"), QStringLiteral("expiry")), QStringLiteral("20300203"));
        // Two dates were set but one entry remains: a later change of the same account and key
        // replaces the queued value.
        QCOMPARE(page.change_queue.size(), 1);

        // Another click takes the editor away; the view buttons stay.
        page.user_cell_clicked(row, 2);
        QVERIFY(!page.expiry_editor());
        QVERIFY(!page.found_table->cellWidget(row, 6));
        QVERIFY(view);
        QCOMPARE(page.found_table->cellWidget(row, 7), view.data());
        QCOMPARE(page.cell_editor.editor_row, -1);
    }

    void in_cell_expiry_editor_of_a_locked_user()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 4, QStringLiteral("<cannot_edit_accounts>1</cannot_edit_accounts>"));
        // The slot is called directly, so the refusal tested is the page's own and does not depend
        // on the table holding back clicks on a locked cell.
        page.user_cell_clicked(page.found_row_of(QStringLiteral("ac-1")), 6);
        QVERIFY(!page.expiry_editor());
        QVERIFY(page.change_queue.isEmpty());
    }

    void names_typed_into_the_table_data()
    {
        // typed is the text put into the cell. "(none)" in queued is what the helper gives when
        // nothing waits for that account and key, and cell_after is the text the cell must end
        // with.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("message_key");
        QTest::addColumn<QString>("cell_after");

        // The queued name is trimmed, has its blanks collapsed and gets a capital: "  lowmere
        // sixth form " is queued as "Lowmere sixth form". The cell is not rewritten and keeps the
        // text as typed.
        QTest::newRow("new name, first letter raised") << QStringLiteral("  lowmere  sixth form ")
                                                       << QStringLiteral("Lowmere sixth form") << QString()
                                                       << QStringLiteral("  lowmere  sixth form ");
        // Names are compared without regard to case, so this clashes with ac-3, "Fernhollow
        // School". A refused name is not queued and the cell returns to the stored one.
        QTest::newRow("another account's name in other case")
            << QStringLiteral("FERNHOLLOW school") << QStringLiteral("(none)") << QStringLiteral("name_not_unique_warning")
            << QStringLiteral("Lowmere College");
        // The " x" after the key is not part of it. It says that the message ends with a blank and
        // the refused name, which names_typed_into_the_table puts together.
        QTest::newRow("one letter") << QStringLiteral("x") << QStringLiteral("(none)") << QStringLiteral("name_length_warning x")
                                    << QStringLiteral("Lowmere College");
        QTest::newRow("emptied, said without a colon over nothing")
            << QString() << QStringLiteral("(none)") << QStringLiteral("name_empty_warning")
            << QStringLiteral("Lowmere College");
        // The comparison must leave the account's own entry out; otherwise changing only the case
        // of a name would be refused as a duplicate of itself.
        QTest::newRow("its own name in other case") << QStringLiteral("LOWMERE COLLEGE") << QStringLiteral("LOWMERE COLLEGE")
                                                    << QString() << QStringLiteral("LOWMERE COLLEGE");
        // Values are sent between tags, so markup inside a name would upset the record's
        // structure. The whole text is refused; it is not stripped and queued.
        QTest::newRow("markup") << QStringLiteral("Low<b>mere") << QStringLiteral("(none)")
                                << QStringLiteral("free_text_warning") << QStringLiteral("Lowmere College");
    }

    void names_typed_into_the_table()
    {
        QFETCH(QString, typed);
        QFETCH(QString, queued);
        QFETCH(QString, message_key);
        QFETCH(QString, cell_after);

        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        QSignalSpy messages(&page, &bw_page_accounts::msg_display);
        type_into(page, QStringLiteral("ac-1"), 2, typed);
        // The fetched value queued hides the helper of the same name, so the helper has to be
        // reached through this.
        QCOMPARE(this->queued(page, QStringLiteral("ac-1"), QStringLiteral("name")), queued);
        QString expected;
        // "name_length_warning x" is cut by its last two characters to get the key, and " x" is
        // then added to that key's text. An empty key leaves expected empty, which matches no
        // message at all.
        if (message_key.endsWith(QLatin1String(" x")))
            expected = page.page_spec.get_tag(message_key.left(message_key.size() - 2)) + QStringLiteral(" x");
        else if (!message_key.isEmpty())
            expected = page.page_spec.get_tag(message_key);
        QCOMPARE(last_message(messages), expected);
        QCOMPARE(cell(page, QStringLiteral("ac-1"), 2), cell_after);
    }

    void id_numbers_typed_into_the_table()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // Only the outer blanks go: " FS - 4 " becomes "FS - 4", and no capital or uniqueness rule
        // is applied as it is for names.
        type_into(page, QStringLiteral("ac-3"), 5, QStringLiteral(" FS - 4 "));
        QCOMPARE(queued(page, QStringLiteral("ac-3"), QStringLiteral("id_number")), QStringLiteral("FS - 4"));
        // Put into the record as it stands, this text would close the id number and begin a
        // status. It is refused, the cell goes back to BA-7, and the queue still holds only the
        // change of ac-3.
        type_into(page, QStringLiteral("ac-2"), 5, QStringLiteral("</id_number><status>1"));
        QCOMPARE(queued(page, QStringLiteral("ac-2"), QStringLiteral("id_number")), QStringLiteral("(none)"));
        QCOMPARE(cell(page, QStringLiteral("ac-2"), 5), QStringLiteral("BA-7"));
        QCOMPARE(page.change_queue.size(), 1);
    }

    void nothing_is_queued_while_read_only()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5, QStringLiteral("<read_only>1</read_only>"));
        // Both ways in are tried, the queue itself and a changed cell, because the read-only state
        // has to stop a change whichever caller brings it.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("name"), QStringLiteral("Other"));
        page.user_cell_changed(page.found_row_of(QStringLiteral("ac-1")), 2);
        QVERIFY(page.change_queue.isEmpty());
        QVERIFY(!page.check_for_save(false));
    }

    void save_drops_what_is_back_to_its_stored_value()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // Answers the page's questions in place of a user and records their texts and titles. No
        // answers are set here, and the command sent below shows that this means agreeing.
        scripted_answers answers;
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        // ac-1: renamed and renamed back; ac-2: id number typed back; ac-3: a real change.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("name"), QStringLiteral("Other name"));
        page.add_change_to_queue(QStringLiteral("ac-2"), QStringLiteral("id_number"), QStringLiteral("BA-8"));
        page.add_change_to_queue(QStringLiteral("ac-3"), QStringLiteral("maximum_users"), QStringLiteral("5"));
        // ac-3 already has status 1, so this entry changes nothing and is dropped at the save,
        // while the maximum set just before it is kept.
        page.add_change_to_queue(QStringLiteral("ac-3"), QStringLiteral("status"), QStringLiteral("1"));
        // Each of these replaces the earlier value queued for the same account and key. The queue
        // then still has the entries, and it is the save that compares them with the stored record
        // and drops them.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("name"), QStringLiteral("Lowmere College"));
        page.add_change_to_queue(QStringLiteral("ac-2"), QStringLiteral("id_number"), QStringLiteral("BA-7"));
        // With true the user is asked first; with false, as in save_checks_names_again, the save
        // goes ahead unasked. The result is true only when something was sent.
        QVERIFY(page.check_for_save(true));
        QCOMPARE(answers.questions, QStringList{page.page_spec.get_tag(QStringLiteral("details_have_changed_warning"))});
        QCOMPARE(answers.titles.first(), QStringLiteral("Editor: "));
        QCOMPARE(sent.size(), 1);
        // The accounts in the command are numbered from 0 over those really sent, so ac-3 is
        // account0 although ac-1 and ac-2 were queued before it. change_list names the changed
        // keys, and change_data gives each value with a line break after it.
        QCOMPARE(sent.first().at(0).toString(),
                 QStringLiteral("<cmd>editor_accounts_change</cmd><account0><bwid>ac-3</bwid><change_list>"
                                "<tag>maximum_users</tag></change_list><change_data><maximum_users>5</maximum_users>\n"
                                "</change_data></account0>"));
        QCOMPARE(sent.first().at(1).toInt(), 20000);
        QVERIFY(page.change_queue.isEmpty());
        // Sending switches saving off until a pushed change of the accounts table arrives;
        // pushed_changes checks that update_data switches it on again.
        QVERIFY(!page.save_button->isEnabled());
        QVERIFY(!page.individual_save_button->isEnabled());

        // Everything changed back: nothing asked, nothing sent.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("name"), QStringLiteral("Lowmere College"));
        // Clears the question recorded by the first save, so that the empty list below shows that
        // this second call asked nothing.
        answers.questions.clear();
        QVERIFY(!page.check_for_save(true));
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(sent.size(), 1);
        QVERIFY(page.change_queue.isEmpty());
    }

    void save_checks_names_again()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_page_accounts::msg_display);
        // Queued when it was free; another account took it since.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("name"), QStringLiteral("Northgate"));
        // A second change of the same account, with nothing wrong in it, shows that a refused name
        // takes only itself out of the command and not the account's other changes.
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("id_number"), QStringLiteral("LC-101"));
        // This name is too short, and ac-2 has no other change waiting, so the account must be
        // missing from the command altogether instead of being sent with an empty list.
        page.add_change_to_queue(QStringLiteral("ac-2"), QStringLiteral("name"), QStringLiteral("A"));
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-4"), {QStringLiteral("name")}, QStringLiteral("<name>NORTHGATE</name>"))});
        // The notice has meanwhile named ac-4 "NORTHGATE", which equals the queued "Northgate"
        // apart from case. The save has to compare with the names as they are now, not as they
        // were when the change was queued.
        QVERIFY(page.check_for_save(false));
        const QString command = sent.first().at(0).toString();
        QVERIFY(!command.contains(QLatin1String("<name>")));
        QVERIFY(command.contains(QLatin1String("<id_number>LC-101</id_number>")));
        QVERIFY(!command.contains(QLatin1String("ac-2")));
        // Each of the two refused names has its own message. The bound is a lower one, so further
        // messages do not fail the test.
        QVERIFY(messages.size() >= 2);
    }

    void declined_save_empties_the_queue()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        scripted_answers answers;
        // Gives "no" as the answer to the one question expected.
        answers.answers = {false};
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("id_number"), QStringLiteral("X-1"));
        QVERIFY(!page.check_for_save(true));
        QVERIFY(sent.isEmpty());
        // Declining throws the changes away instead of keeping them for later, so the next save
        // point does not ask about them again.
        QVERIFY(page.change_queue.isEmpty());
    }

    void save_points_keep_a_cell_being_typed_data()
    {
        QTest::addColumn<QString>("save_point");
        QTest::newRow("find") << QStringLiteral("find");
        QTest::newRow("showing an account") << QStringLiteral("view");
        QTest::newRow("changing tab") << QStringLiteral("tab");
    }

    void save_points_keep_a_cell_being_typed()
    {
        QFETCH(QString, save_point);

        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // A real cell editor that takes key presses is needed here, so the page is shown and the
        // test waits until its window is on the screen. The other tests of the queue can work on a
        // page that is not shown.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        scripted_answers answers;
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        QTableWidgetItem* item = page.found_table->item(page.found_row_of(QStringLiteral("ac-3")), 5);
        page.found_table->setCurrentItem(item);
        page.found_table->editItem(item);
        // indexWidget also returns the editor the table has opened on a cell, which gives the test
        // the line edit to type into.
        auto* editor = qobject_cast<QLineEdit*>(page.found_table->indexWidget(page.found_table->currentIndex()));
        QVERIFY(editor);
        editor->selectAll();
        // Neither Enter nor a change of focus follows, so the text is still only in the editor and
        // not in the cell. The save point has to take it over before it looks at the queue, or it
        // would find nothing to save and the typing would be lost.
        QTest::keyClicks(editor, QStringLiteral("FS-99"));
        // The save point asks to save first, with the typed text queued.
        if (save_point == QLatin1String("find"))
            page.find_button_slot(true);
        else if (save_point == QLatin1String("view"))
            page.view_button_slot(QStringLiteral("ac-1"));
        else
            page.tab_widget->setCurrentIndex(2);
        // One question and one command are expected: the save point must not be run again by the
        // steps it sets off itself.
        QCOMPARE(answers.questions.size(), 1);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().at(0).toString().contains(QLatin1String("<id_number>FS-99</id_number>")));
        QVERIFY(!page.filling);
    }

    void pushed_changes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // -1 stands for a key that has no column in the found table; for those only the account's
        // entry is checked.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");

        QTest::newRow("name") << QStringLiteral("name") << QStringLiteral("Lowmere Sixth") << 2 << QStringLiteral("Lowmere Sixth");
        QTest::newRow("id number") << QStringLiteral("id_number") << QStringLiteral("LC-200") << 5 << QStringLiteral("LC-200");
        QTest::newRow("expiry") << QStringLiteral("expiry") << QStringLiteral("20301231") << 6 << QStringLiteral("2030-12-31");
        QTest::newRow("users") << QStringLiteral("number_of_users") << QStringLiteral("13") << 3 << QStringLiteral("13");
        QTest::newRow("results") << QStringLiteral("number_of_results") << QStringLiteral("31") << 4 << QStringLiteral("31");
        QTest::newRow("status") << QStringLiteral("status") << QStringLiteral("0") << -1 << QString();
        QTest::newRow("maximum users") << QStringLiteral("maximum_users") << QStringLiteral("70") << -1 << QString();
        QTest::newRow("credits") << QStringLiteral("result_credits") << QStringLiteral("150") << -1 << QString();
        QTest::newRow("logged on") << QStringLiteral("maximum_logged_on_users") << QStringLiteral("9") << -1 << QString();
        QTest::newRow("address") << QStringLiteral("address_2") << QStringLiteral("High Street") << -1 << QString();
    }

    void pushed_changes()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, column);
        QFETCH(QString, shown);

        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // Puts the button into the state it has after a save, so that finding it enabled at the
        // end proves that the pushed change did it.
        page.save_button->setEnabled(false);
        // The two lists are read side by side: the first notice belongs to "users" and the second
        // to "accounts". The first has the id of a listed account on purpose, and still has to be
        // passed over.
        page.update_data({QStringLiteral("users"), QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-1"), {QStringLiteral("name")}, QStringLiteral("<name>Not this</name>")),
                          notice(QStringLiteral("ac-1"), {key},
                                 QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key
                                     + QLatin1Char('>'))});
        // Looked up after the push, because a reference into the list may not survive a change to
        // it. The entry keeps some values twice, in its record and in fields of their own such as
        // expiry as a number, and a push must keep both in step.
        const account_entry& entry = page.account_list.at(page.account_index(QStringLiteral("ac-1")));
        QCOMPARE(entry.record.get_tag(key), value);
        if (column >= 0)
            QCOMPARE(cell(page, QStringLiteral("ac-1"), column), shown);
        if (key == QLatin1String("name"))
        {
            // The lower-case copy has to follow the name, or comparisons without regard to case
            // would go on using the old one.
            QCOMPARE(entry.name_lower, QStringLiteral("lowmere sixth"));
            QCOMPARE(cell(page, QStringLiteral("ac-1"), 2), shown);
        }
        else if (key == QLatin1String("expiry"))
            QCOMPARE(entry.expiry, 20301231);
        else if (key == QLatin1String("status"))
            QCOMPARE(entry.status, 0);
        else if (key == QLatin1String("maximum_users"))
            QCOMPARE(entry.maximum_users, 70);
        else if (key == QLatin1String("result_credits"))
            QCOMPARE(entry.result_credits, 150);
        else if (key == QLatin1String("maximum_logged_on_users"))
            QCOMPARE(entry.maximum_logged_on_users, 9);
        else if (key == QLatin1String("number_of_users"))
            QCOMPARE(entry.number_of_users, 13);
        QVERIFY(page.save_button->isEnabled());
        QVERIFY(!page.filling);
        // No other account changed.
        QCOMPARE(cell(page, QStringLiteral("ac-3"), 2), QStringLiteral("Fernhollow School"));
    }

    void pushed_changes_of_the_shown_account()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        page.view_button_slot(QStringLiteral("ac-1"));
        QCOMPARE(page.current_index, page.account_index(QStringLiteral("ac-1")));
        // The spy is made after the account is shown, so it records only what the push itself
        // causes.
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-1"),
                                 {QStringLiteral("name"), QStringLiteral("number_of_users"), QStringLiteral("address_2"),
                                  QStringLiteral("result_credits"), QStringLiteral("payment_method")},
                                 QStringLiteral("<name>Lowmere Sixth</name><number_of_users>13</number_of_users>"
                                                "<address_2>High Street</address_2><result_credits>150</result_credits>"
                                                "<payment_method></payment_method>"))});
        QCOMPARE(page.title_label->text(), QStringLiteral("Lowmere Sixth"));
        QCOMPARE(page.individual_name.line_edit->text(), QStringLiteral("Lowmere Sixth"));
        QCOMPARE(page.individual_address_2.line_edit->text(), QStringLiteral("High Street"));
        QCOMPARE(page.individual_results_credits.spin_box->value(), 150);
        // An emptied payment method is not left without a selection: the box goes to the entry
        // whose data is "0".
        QCOMPARE(page.individual_payment_method.combo_box->currentData().toString(), QStringLiteral("0"));
        // The count line takes the new number and the stored other one.
        QVERIFY(page.individual_number_of_users.text_label);
        QCOMPARE(page.individual_number_of_users.text_label->text(), QStringLiteral("13 users, 30 results"));
        QCOMPARE(cell(page, QStringLiteral("ac-1"), 2), QStringLiteral("Lowmere Sixth"));
        QCOMPARE(cell(page, QStringLiteral("ac-1"), 3), QStringLiteral("13"));
        // Filling the controls queued nothing.
        QVERIFY(page.change_queue.isEmpty());
        // Setting line edits and spin boxes from code raises the same change signals as typing
        // does. Nothing to save here means that the page did not mistake the pushed values for the
        // user's edits and send them back.
        QVERIFY(!page.check_for_save(false));
        QVERIFY(sent.isEmpty());

        // A special account shown takes the value into its shown record only.
        page.view_button_slot(QStringLiteral("any_account"));
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("any_account"), {QStringLiteral("address_1")},
                                 QStringLiteral("<address_1>Somewhere</address_1>"))});
        QCOMPARE(page.account_list.at(page.account_index(QStringLiteral("any_account"))).record.get_tag("address_1"),
                 QStringLiteral("Somewhere"));
        QVERIFY(page.individual_address_1.line_edit->text().isEmpty());
    }

    void pushed_expiry_recolours_the_cell()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // ac-2 starts out red, so the yellow checked after the push can only come from the new
        // date, 5 days ahead and therefore within the 0 to 39 days of the warning.
        QCOMPARE(page.found_table->item(page.found_row_of(QStringLiteral("ac-2")), 6)->background().color().name(),
                 QStringLiteral("#ff8888"));
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-2"), {QStringLiteral("expiry")},
                                 QStringLiteral("<expiry>") + day(5) + QStringLiteral("</expiry>"))});
        const QTableWidgetItem* cell = page.found_table->item(page.found_row_of(QStringLiteral("ac-2")), 6);
        QCOMPARE(cell->background().color().name(), QStringLiteral("#ffff00"));
        QCOMPARE(cell->toolTip(), page.page_spec.get_tag(QStringLiteral("about_to_expire_tooltip")));

        // A date set with the in-cell editor shows at once and is coloured by the echo.
        const int row = page.found_row_of(QStringLiteral("ac-2"));
        page.user_cell_clicked(row, 6);
        page.expiry_editor()->setDate(today.addDays(100));
        // 100 days is beyond the last warning day, 39, yet the cell keeps the yellow of the
        // earlier date, because the editor changes only the text. The pushed notice below then
        // clears both colour and tooltip.
        QCOMPARE(page.found_table->item(row, 6)->background().color().name(), QStringLiteral("#ffff00"));
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-2"), {QStringLiteral("expiry")},
                                 QStringLiteral("<expiry>") + day(100) + QStringLiteral("</expiry>"))});
        QCOMPARE(page.found_table->item(row, 6)->background().color().alpha(), 0);
        QCOMPARE(page.found_table->item(row, 6)->toolTip(), QString());
    }

    void pushed_changes_leave_special_accounts()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("any_account"), {QStringLiteral("name"), QStringLiteral("status")},
                                 QStringLiteral("<name>Renamed</name><status>-1</status>"))});
        // The fixed name and status of a special account are kept even when a notice brings
        // others, so the find and the status filter go on treating it as before.
        const account_entry& entry = page.account_list.at(page.account_index(QStringLiteral("any_account")));
        QCOMPARE(entry.name, QStringLiteral("Any organization"));
        QCOMPARE(entry.status, 1);
        QCOMPARE(cell(page, QStringLiteral("any_account"), 2), QStringLiteral("Any organization"));
    }

    void pushed_create_lists_at_the_next_find()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // The record says it is special, but an entry made from a pushed create is an ordinary
        // one, as the check of entry.special below requires.
        const QString record = account(QStringLiteral("ac-9"), QStringLiteral("Harbour Institute"),
                                       QStringLiteral("<special>1</special><expiry>20300101</expiry>"));
        // Keys after "create" are not read.
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-9"), {QStringLiteral("create"), QStringLiteral("name")}, record)});
        QCOMPARE(page.account_list.size(), 6);
        const account_entry& entry = page.account_list.last();
        QCOMPARE(entry.bwid, QStringLiteral("ac-9"));
        QVERIFY(!entry.special);
        QCOMPARE(entry.status, -2);
        // The push adds to account_list only. The table is left as the last find made it, so a new
        // account does not turn up among results it may not match.
        QCOMPARE(page.found_row_of(QStringLiteral("ac-9")), -1);
        page.find_button_slot(true);
        QVERIFY(page.found_row_of(QStringLiteral("ac-9")) >= 0);
    }

    void pushed_create_of_a_listed_account_data()
    {
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("list_size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("id_number");

        // The second push must replace the entry made by the first: the list grows from 5 to 6
        // once, and the name ends in 2, the number of the last push.
        QTest::newRow("new account pushed twice")
            << QStringLiteral("ac-9") << 2 << 6 << QStringLiteral("Harbour Institute 2") << false << QStringLiteral("HI-1");
        QTest::newRow("listed account") << QStringLiteral("ac-2") << 1 << 5 << QStringLiteral("Harbour Institute 1") << false
                                        << QStringLiteral("HI-1");
        // A create for a special account changes nothing, and neither does the id number pushed
        // after it, so the expected id number is empty.
        QTest::newRow("special account stays as it is")
            << QStringLiteral("any_account") << 1 << 5 << QStringLiteral("Any organization") << true << QString();
    }

    void pushed_create_of_a_listed_account()
    {
        QFETCH(QString, bwid);
        QFETCH(int, pushes);
        QFETCH(int, list_size);
        QFETCH(QString, name);
        QFETCH(bool, special);
        QFETCH(QString, id_number);

        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // The count starts at 1 and goes into the name, so the name tells which push the entry was
        // last filled from.
        for (int n = 1; n <= pushes; ++n)
            page.update_data({QStringLiteral("accounts")},
                             {notice(bwid, {QStringLiteral("create")},
                                     account(bwid, QStringLiteral("Harbour Institute ") + QString::number(n)))});
        QCOMPARE(page.account_list.size(), list_size);
        // Entries are counted by hand because account_index gives a single position and would not
        // show that the account is in the list twice. The rows of the table are counted in the
        // same way after the find.
        int entries = 0;
        for (const account_entry& entry : page.account_list)
            entries += entry.bwid == bwid ? 1 : 0;
        QCOMPARE(entries, 1);
        const account_entry& entry = page.account_list.at(page.account_index(bwid));
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.special, special);

        page.find_button_slot(true);
        int rows = 0;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            rows += page.found_table->item(row, 0)->text() == bwid ? 1 : 0;
        QCOMPARE(rows, 1);
        QCOMPARE(cell(page, bwid, 2), name);
        // A later change lands on the one entry and its row.
        page.update_data({QStringLiteral("accounts")},
                         {notice(bwid, {QStringLiteral("id_number")}, QStringLiteral("<id_number>HI-1</id_number>"))});
        QCOMPARE(page.account_list.at(page.account_index(bwid)).id_number, id_number);
        QCOMPARE(cell(page, bwid, 5), id_number);
    }

    void pushed_changes_keep_the_filling_flag()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // Stands for a push that arrives while other code is filling the controls. update_data has
        // to put the flag back as it found it; simply lowering it would end the outer filling too
        // early.
        page.filling = true;
        page.update_data({QStringLiteral("accounts")},
                         {notice(QStringLiteral("ac-1"), {QStringLiteral("name")}, QStringLiteral("<name>Zed</name>"))});
        QVERIFY(page.filling);
        page.filling = false;
        // A notice without any keys has to leave the flag lowered as well.
        page.update_data({QStringLiteral("accounts")}, {notice(QStringLiteral("ac-1"), {}, QString())});
        QVERIFY(!page.filling);
    }

    void refresh_found_cell_sets_only_a_shown_row()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // The filter leaves only ac-1 in the table, so the refresh for ac-2 has no row to write to
        // and must neither add one nor change the row of ac-1.
        page.find_acn_name.line_edit->setText(QStringLiteral("lowmere"));
        page.find_button_slot(true);
        page.refresh_found_cell(2, QStringLiteral("ac-2"), QStringLiteral("Elsewhere"));
        QCOMPARE(page.found_table->rowCount(), 1);
        // The date is passed in its stored form. The refresh turns it into the shown form and sets
        // the tooltip too, here the one for a day already past.
        page.refresh_found_cell(6, QStringLiteral("ac-1"), day(-3));
        QCOMPARE(cell(page, QStringLiteral("ac-1"), 6), today.addDays(-3).toString("yyyy-MM-dd"));
        QCOMPARE(page.found_table->item(0, 6)->toolTip(), page.page_spec.get_tag(QStringLiteral("expired_tooltip")));
        // Writing to a cell from code signals a change just as typing does, and it must not be
        // queued as one.
        QVERIFY(page.change_queue.isEmpty());
    }

    void tick_header_and_detail_levels()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        // The columns are spread over the table's width, so the page is given a fixed size before
        // any width is compared.
        page.resize(900, 600);
        page.show();
        QVERIFY(page.found_table->isColumnHidden(1));
        page.find_hide_show_plus_slot(true);
        QVERIFY(page.find_acn_any_text.line_edit->isVisibleTo(&page));
        // Name, users and results share what the set widths leave.
        const auto shared = [&page] {
            return page.found_table->columnWidth(2) + page.found_table->columnWidth(3) + page.found_table->columnWidth(4);
        };
        // Measured at level 1, with the tick column still hidden, to compare with level 2 after
        // the next press.
        const int shared_width = shared();
        page.find_hide_show_plus_slot(true);
        QCOMPARE(page.find_advanced_detail, 2);
        QVERIFY(!page.found_table->isColumnHidden(1));
        // The widths are spread again: the shared columns give up the tick
        // column's width. (The table itself is one pixel narrower after it,
        // and each share is rounded down.)
        QVERIFY2(qAbs(shared() - (shared_width - 30)) <= 3, qPrintable(QString::number(shared()) + " " + QString::number(shared_width)));
        QVERIFY(page.separator_line->isVisibleTo(&page));
        // Level 2 is the most a super user can reach, so there is nothing left for the plus button
        // to do.
        QVERIFY(!page.find_plus_button->isEnabled());
        // A click on the header of the tick column ticks every row at once, except the special
        // account, whose cells are locked.
        page.header_clicked(1);
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            const QTableWidgetItem* tick = page.found_table->item(row, 1);
            const bool special = page.found_table->item(row, 0)->text() == QLatin1String("any_account");
            QCOMPARE(tick->checkState(), special ? Qt::Unchecked : Qt::Checked);
        }
        // Two steps down from level 2 lead to level 0, where both the tick column and the any-text
        // field are hidden again.
        page.find_hide_show_minus_slot(true);
        page.find_hide_show_minus_slot(true);
        QVERIFY(page.found_table->isColumnHidden(1));
        QVERIFY(!page.find_acn_any_text.line_edit->isVisibleTo(&page));
    }

    void changing_tab_is_a_save_point()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        scripted_answers answers;
        QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("id_number"), QStringLiteral("LC-1"));
        page.tab_widget->setCurrentIndex(2);
        QCOMPARE(answers.questions.size(), 1);
        QCOMPARE(sent.size(), 1);
        // No account has been shown on this page, so the history table, where there is one, must
        // be empty and hidden instead of showing an empty grid.
        if (page.individual_change_history.code_table)
        {
            QCOMPARE(page.individual_change_history.code_table->rowCount(), 0);
            QVERIFY(page.individual_change_history.code_table->isHidden());
        }
    }

    void display_settings_keep_the_levels()
    {
        // The page's settings are wrapped in one account_dl element, and display_settings has to
        // give them back in the same wrapping.
        const QString stored = QStringLiteral("<account_dl><find_advanced_detail>2</find_advanced_detail>"
                                              "<individual_display_level>1</individual_display_level>"
                                              "<last_import_directory>/tmp/in/</last_import_directory></account_dl>");
        bw_page_accounts page(nullptr, page_text(), stored);
        // Not set up: what was stored goes back.
        QCOMPARE(page.display_settings(), bw_tag_record(stored).get_tag("account_dl").prepend("<account_dl>") + "</account_dl>\n");
        log_on(page, 5);
        QCOMPARE(page.find_advanced_detail, 2);
        QCOMPARE(page.last_import_directory, QStringLiteral("/tmp/in/"));
        // One step down from the stored 2 gives 1. The other two values were not touched and have
        // to be written back as they were read.
        page.find_hide_show_minus_slot(true);
        const bw_tag_record written(bw_tag_record(page.display_settings()).get_tag(QStringLiteral("account_dl")));
        QCOMPARE(written.get_tag(QStringLiteral("find_advanced_detail")), QStringLiteral("1"));
        QCOMPARE(written.get_tag(QStringLiteral("individual_display_level")), QStringLiteral("1"));
        QCOMPARE(written.get_tag(QStringLiteral("last_import_directory")), QStringLiteral("/tmp/in/"));

        // A log-off keeps the levels last chosen for the next set-up.
        page.find_hide_show_plus_slot(true);
        // Clearing resets the live level to 0, so display_settings cannot take it from there
        // afterwards: it must give the level kept from before the clear, or each log-off would
        // store 0.
        page.clear_page();
        QCOMPARE(page.find_advanced_detail, 0);
        const bw_tag_record kept(bw_tag_record(page.display_settings()).get_tag(QStringLiteral("account_dl")));
        QCOMPARE(kept.get_tag(QStringLiteral("find_advanced_detail")), QStringLiteral("2"));
        log_on(page, 5);
        QCOMPARE(page.find_advanced_detail, 2);
    }

    void clear_page_forgets_the_accounts()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        page.add_change_to_queue(QStringLiteral("ac-1"), QStringLiteral("id_number"), QStringLiteral("Z"));
        page.find_acn_name.line_edit->setText(QStringLiteral("low"));
        page.clear_page();
        // A cleared page is left closed: read only and with the filling flag raised, so that
        // nothing done to its controls counts as an edit until the next set-up.
        QVERIFY(page.read_only);
        QVERIFY(page.filling);
        QVERIFY(page.account_list.isEmpty());
        // The page must let go of the table, because it does not own it and the owner may destroy
        // it after a log-off.
        QVERIFY(!page.accounts_table);
        QVERIFY(page.change_queue.isEmpty());
        QCOMPARE(page.found_table->rowCount(), 0);
        QCOMPARE(page.max_find_detail, 1);
        QCOMPARE(page.current_index, -1);
        QVERIFY(page.find_acn_name.line_edit->text().isEmpty());
        QCOMPARE(page.tab_widget->currentIndex(), 0);
        QVERIFY(!page.tab_widget->isTabEnabled(1));
        // A find after the clear finds nothing.
        page.find_accounts_slot();
        QCOMPARE(page.found_table->rowCount(), 0);
    }

    void sparkle_takes_the_first_view_buttons()
    {
        bw_page_accounts page(nullptr, page_text(), QString());
        log_on(page, 5);
        page.sparkle_view_buttons();
        QVERIFY(page.sparkle);
        // QPointers again show whether a button was deleted, which comparing plain addresses could
        // not tell.
        QList<QPointer<bw_view_button>> buttons;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            buttons.append(page.view_button(row));
        page.remove_all_cell_widgets();
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            // Checked before the comparison because a deleted button and an empty cell are both
            // null, and two nulls would compare as equal.
            QVERIFY(buttons.at(row));
            QCOMPARE(page.found_table->cellWidget(row, 7), buttons.at(row).data());
        }
    }
};

// Makes the QApplication that widgets need and runs the private slots. The generated file has to
// be included at the end because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(tst_page_accounts)
#include "tst_page_accounts.moc"
