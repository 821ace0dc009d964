/*
 * Drives the create tab of a bw_page_accounts directly, with no server: a test fills the table,
 * calls the page's slots and reads the result from the cells and from two signal spies, one for
 * commands sent and one for messages shown. The table-driven test runs one batch per data row on a
 * fresh page and compares the exact command text, or the refusal and its red cells. The other two
 * tests each keep one page throughout, so their steps depend on the rows, items and command counts
 * left by the steps before.
 */
#include <QDateEdit>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "accounts_page_fixture.h"

namespace
{
// Marks a cell the test leaves without an item.
const QString no_item = QStringLiteral("(none)");

// Builds the exact text expected for one account, tabs and line breaks included, since the test
// compares whole strings. The argument order is name, id number, users, results, while a row of
// cells puts the id number last. The expiry must match the date that create_checks sets. No line
// break follows the closing tag, so several blocks join directly.
QString block(const QString& name, const QString& id_number, const QString& users, const QString& results)
{
    return QStringLiteral("<account>\t<name>") + name + QStringLiteral("</name>\n\t<id_number>") + id_number
           + QStringLiteral("</id_number>\n\t<expiry>20270301</expiry>\n\t<maximum_users>") + users
           + QStringLiteral("</maximum_users>\n\t<maximum_logged_on_users>10</maximum_logged_on_users>\n"
                            "\t<result_credits>")
           + results
           + QStringLiteral("</result_credits>\n\t<number_of_users>0</number_of_users>\n"
                            "\t<number_of_results>0</number_of_results>\n\t<status>1</status>\n</account>");
}
} // namespace

// The create tab of the accounts page: the checks of typed and imported rows,
// the create command, the table's growth, the server's feedback and the import.
class tst_page_accounts_create : public QObject, public accounts_page_fixture
{
    Q_OBJECT

    // Rows of four cells: name, users, results, id number.
    static void fill(bw_page_accounts& page, const QStringList& cells)
    {
        // At least one row remains even for an empty list, as in a new page's table.
        page.create_table->setRowCount(qMax(1, cells.size() / 4));
        for (int i = 0; i < cells.size(); ++i)
        {
            // Cell i lands in row i / 4 and column 2 + i % 4, so index 5 is row 1, column 3, the
            // users of the second account. Skipping setItem leaves a null item, which the page
            // treats differently from an item with empty text. The table takes ownership of the
            // new items.
            if (cells.at(i) != no_item)
                page.create_table->setItem(i / 4, 2 + i % 4, new QTableWidgetItem(cells.at(i)));
        }
    }

    // Gives name and users as "name|users". A missing item reads as "(none)" and an item with
    // empty text as nothing, so the two stay distinguishable.
    static QStringList table_rows(const bw_page_accounts& page)
    {
        QStringList rows;
        for (int row = 0; row < page.create_table->rowCount(); ++row)
            rows.append(cell(page.create_table, row, 2) + QLatin1Char('|') + cell(page.create_table, row, 3));
        return rows;
    }

    // Collects every red cell among the four input columns, row by row and left to right, as
    // "row,column tooltip". Because the whole list is compared, a mark too many fails a test just
    // as a missing one does, and expected marks must be listed in the same order.
    static QStringList red_cells(const bw_page_accounts& page)
    {
        QStringList marked;
        for (int row = 0; row < page.create_table->rowCount(); ++row)
        {
            for (int column = 2; column < 6; ++column)
            {
                const QTableWidgetItem* item = page.create_table->item(row, column);
                if (item && item->background().color() == QColor(QStringLiteral("#ff8888")))
                    marked.append(QStringLiteral("%1,%2 %3").arg(row).arg(column).arg(item->toolTip()));
            }
        }
        return marked;
    }

private slots:
    void create_checks_data();
    void create_checks();
    void growth_feedback_and_locks();
    void import_file();
};

void tst_page_accounts_create::create_checks_data()
{
    // An empty "sent" means the batch must be refused. An empty "message_key" means that no
    // message is checked.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("message_key");
    // "row,column key" of each red cell.
    QTest::addColumn<QStringList>("marks");

    const QString cmd = QStringLiteral("<cmd>editor_new_accounts</cmd>");
    // Cleaning is visible in the command: outer blanks go, inner runs shrink to one and the name
    // gets a capital, so "new  college " is sent as "New college" and "ID  7" as "ID 7". Both
    // accounts follow a single cmd element.
    QTest::newRow("two accounts with their fixed values")
        << QStringList{"new  college ", "25", " 100", "ID  7", "b school", "3", "0", ""} << cmd
               + block("New college", "ID 7", "25", "100") + block("B school", "", "3", "0")
        << "" << QStringList();
    // Only a missing item counts as 0; an item with empty text is refused, as a later case shows.
    QTest::newRow("cells without items count as 0")
        << QStringList{"lone", no_item, no_item, no_item} << cmd + block("Lone", "", "0", "0") << ""
        << QStringList();
    // The sign is kept as typed: "+5" is not rewritten to "5", and negative numbers pass.
    QTest::newRow("signed numbers") << QStringList{"Signed", "+5", "-3", ""} << cmd + block("Signed", "", "+5", "-3")
                                    << "" << QStringList();
    // The skip comes before the number checks, so "ten" and "x" in the first row neither raise a
    // mark nor block the second.
    QTest::newRow("a row with neither name nor id number is skipped")
        << QStringList{"", "ten", "x", "", "Fine", "1", "2", ""} << cmd + block("Fine", "", "1", "2") << ""
        << QStringList();
    // An id number alone makes the row count as filled in, so its empty name is an error, and the
    // valid second row is held back too.
    QTest::newRow("id number without a name")
        << QStringList{"", "1", "1", "X-1", "Fine", "1", "2", ""} << "" << "create_problems_warning"
        << QStringList{"0,2 name_too_short_warning"};
    QTest::newRow("one letter") << QStringList{"x", "1", "1", ""} << "" << "create_problems_warning"
                                << QStringList{"0,2 name_too_short_warning"};
    QTest::newRow("letters in users block a later valid row")
        << QStringList{"Delta", "ten", "1", "", "Valid", "1", "1", ""} << "" << "create_problems_warning"
        << QStringList{"0,3 create_number_of_users_warning"};
    // 2147483648 is one more than 2147483647, the largest signed 32-bit value.
    QTest::newRow("results beyond 32 bits") << QStringList{"Big", "1", "2147483648", ""} << ""
                                            << "create_problems_warning"
                                            << QStringList{"0,4 create_number_of_results_warning"};
    QTest::newRow("an empty users cell") << QStringList{"Empty", "", "1", ""} << "" << "create_problems_warning"
                                         << QStringList{"0,3 create_number_of_users_warning"};
    QTest::newRow("name of an account in other case")
        << QStringList{"ALPHA", "1", "1", ""} << "" << "create_problems_warning"
        << QStringList{"0,2 create_name_not_unique_warning"};
    // Only the later of the two rows is marked, and the comparison ignores letter case.
    QTest::newRow("the same name twice in the batch")
        << QStringList{"Delta", "1", "1", "", "delta", "2", "2", ""} << "" << "create_problems_warning"
        << QStringList{"1,2 create_name_not_unique_in_list_warning"};
    // The command is built from tags, so tag-like text in a cell would be read as part of its
    // structure.
    QTest::newRow("element text in a name") << QStringList{"a <b> c", "1", "1", ""} << ""
                                            << "create_problems_warning" << QStringList{"0,2 free_text_warning"};
    QTest::newRow("element text in an id number")
        << QStringList{"Okay", "1", "1", "</id_number>"} << "" << "create_problems_warning"
        << QStringList{"0,5 free_text_warning"};
    // Its one row is skipped as blank, so its empty number cells get no marks and the message
    // differs from that for faulty rows.
    QTest::newRow("an empty table") << QStringList{"", "", "", ""} << "" << "create_no_accounts_warning"
                                    << QStringList();
}

void tst_page_accounts_create::create_checks()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, sent);
    QFETCH(QString, message_key);
    QFETCH(QStringList, marks);

    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy commands(&page, &bw_page_accounts::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    log_on(page, 5);
    // QVERIFY returns from the test on failure, which keeps the next line from using a null
    // pointer.
    QVERIFY(page.create_end_date.date_edit);
    page.create_end_date.date_edit->setDate(QDate(2027, 3, 1));
    fill(page, cells);
    page.create_accounts_slot();

    QStringList expected_marks;
    for (const QString& mark : marks)
    {
        const int blank = mark.indexOf(QLatin1Char(' '));
        // Turns the key into the page's own text, as the tooltip shows it. For "0,2
        // free_text_warning" blank is 3, so left(4) keeps "0,2 " and mid(4) is the key.
        expected_marks.append(mark.left(blank + 1) + page.page_spec.get_tag(mark.mid(blank + 1)));
    }
    QCOMPARE(red_cells(page), expected_marks);
    if (sent.isEmpty())
    {
        // A refused batch sends nothing and leaves the tab open for corrections.
        QCOMPARE(commands.count(), 0);
        QVERIFY(page.create_button->isEnabled());
        QVERIFY(page.create_table->isEnabled());
    }
    else
    {
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toString(), sent);
        QCOMPARE(commands.first().at(1).toInt(), 20000);
        // Under way: nothing more can be typed, imported or sent.
        QVERIFY(!page.create_button->isEnabled());
        QVERIFY(!page.import_button->isEnabled());
        QVERIFY(!page.create_table->isEnabled());
        // The table shows what was sent.
        int row = 0;
        // Passes over skipped rows: in the case with a blank first row it stops at row 1, "Fine".
        // The name found must equal the first one in the command, so the cleaned text has been
        // written back to the table.
        while (cell(page.create_table, row, 2).isEmpty())
            ++row;
        QCOMPARE(cell(page.create_table, row, 2), bw_tag_record(sent).get_tag(QStringLiteral("name")));
    }
    if (!message_key.isEmpty())
        QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(message_key));
}

void tst_page_accounts_create::growth_feedback_and_locks()
{
    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy commands(&page, &bw_page_accounts::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    log_on(page, 5);

    // A click on the last row adds one and starts its numbers at 0.
    QCOMPARE(page.create_table->rowCount(), 1);
    // The slot is called directly, so no real mouse click or visible window is needed.
    page.create_cell_clicked(0, 2);
    QCOMPARE(page.create_table->rowCount(), 2);
    QCOMPARE(cell(page.create_table, 0, 3), QStringLiteral("0"));
    QCOMPARE(cell(page.create_table, 0, 4), QStringLiteral("0"));
    page.create_table->item(0, 3)->setText(QStringLiteral("12"));
    // Row 0 is no longer the last, so this click adds no row, and the 12 typed before must not be
    // reset to 0.
    page.create_cell_clicked(0, 3);
    QCOMPARE(page.create_table->rowCount(), 2);
    QCOMPARE(cell(page.create_table, 0, 3), QStringLiteral("12"));
    // Moving onto the last row adds one too; never beyond 1000 rows.
    page.create_table->setCurrentCell(1, 2);
    QCOMPARE(page.create_table->rowCount(), 3);
    page.create_table->setRowCount(1000);
    // Both ways of growing, the click and the move, are tried on row 999, the last of 1000.
    page.create_cell_clicked(999, 2);
    page.create_table_cell_move(999, 2, 998, 2);
    QCOMPARE(page.create_table->rowCount(), 1000);

    // A mended short name loses its mark and the row is sent.
    page.create_table->setRowCount(1);
    // Row 0 keeps its users "12" and results "0" from the steps above, so the name is its only
    // fault.
    page.create_table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("x")));
    page.create_accounts_slot();
    QCOMPARE(page.create_table->item(0, 2)->background().color(), QColor(QStringLiteral("#ff8888")));
    // Changes the text of the same item, so the red background and tooltip stay on it until the
    // next check clears them.
    page.create_table->item(0, 2)->setText(QStringLiteral("xy"));
    page.create_accounts_slot();
    QCOMPARE(page.create_table->item(0, 2)->background().color(), QColor(Qt::transparent));
    QCOMPARE(page.create_table->item(0, 2)->toolTip(), QString());
    // One command after two attempts: the refused first one sent nothing.
    QCOMPARE(commands.count(), 1);
    QVERIFY(!page.create_button->isEnabled());

    page.data_available_slot(QStringLiteral("new_accounts_feedback"), QStringLiteral("<account_counter>1</account_counter>"));
    QCOMPARE(page.create_table->rowCount(), 1);
    // The item itself is gone, not merely its text, so the row starts afresh.
    QVERIFY(!page.create_table->item(0, 2));
    QVERIFY(page.create_table->isEnabled());
    QVERIFY(page.create_button->isEnabled());
    QVERIFY(page.import_button->isEnabled());
    // One account made is told in the singular.
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("create_one_account_created_message")));
    // If the text were missing, both sides of the comparison above could be empty and still agree.
    QVERIFY(!messages.last().first().toString().isEmpty());

    // Users who may not create send nothing, whatever the table holds.
    for (const QString& rights : {QStringLiteral("<read_only>1</read_only>"),
                                  QStringLiteral("<cannot_edit_accounts>1</cannot_edit_accounts>")})
    {
        log_on(page, 4, rights);
        QVERIFY(!page.create_button->isEnabled());
        page.create_table->setRowCount(1);
        page.create_table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Barred")));
        page.create_accounts_slot();
        // The count is still the 1 from the successful create above, for both kinds of rights.
        QCOMPARE(commands.count(), 1);
        // A stray feedback does not open creating again.
        page.data_available_slot(QStringLiteral("new_accounts_feedback"), QStringLiteral("<account_counter>0</account_counter>"));
        QVERIFY(!page.create_button->isEnabled());
    }
}

void tst_page_accounts_create::import_file()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy commands(&page, &bw_page_accounts::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    log_on(page, 5);
    // Rows 0 to 3 hold names, rows 4 to 9 are empty (one holds blanks).
    page.create_table->setRowCount(10);
    // These rows get no users items, hence "(none)" in the expected rows below.
    for (int row = 0; row < 4; ++row)
        page.create_table->setItem(row, 2, new QTableWidgetItem(QStringLiteral("Typed %1").arg(row)));
    page.create_table->setItem(6, 3, new QTableWidgetItem(QStringLiteral("  ")));

    QFile file(folder.path() + QStringLiteral("/accounts.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("North college,12\n"
               "\"Smith, Jones and Co\",30,ignored,more\n"
               "ab\n"
               "Ely\n"
               "Tab school\t7\r\n"
               "Bad <x> name,4\n");
    // Closing flushes the buffered text to disk before the page opens the file.
    file.close();
    answers.open_name = file.fileName();
    page.create_import_slot();
    QCOMPARE(page.last_import_directory, folder.path() + QLatin1Char('/'));
    // The imported rows follow the last filled row, and the blank rows are dropped: 4 typed and 5
    // imported make 9. A comma inside quotes does not split, a tab separates like a comma, and
    // fields after the second are ignored. The line "ab" yields no row, while the three-letter
    // "Ely" does.
    QCOMPARE(table_rows(page), (QStringList{"Typed 0|(none)", "Typed 1|(none)", "Typed 2|(none)", "Typed 3|(none)",
                                            "North college|12", "Smith, Jones and Co|30", "Ely|", "Tab school|7",
                                            "Bad <x> name|4"}));
    // The results and id-number columns stay empty.
    QCOMPARE(cell(page.create_table, 4, 4), no_item);
    QCOMPARE(cell(page.create_table, 4, 5), no_item);
    // A cell that would go into the command as element text is marked at once.
    QCOMPARE(page.create_table->item(8, 2)->toolTip(), page.page_spec.get_tag(QStringLiteral("free_text_warning")));

    // The lone name's empty users cell blocks creating; its results cell becomes 0.
    page.create_accounts_slot();
    // Ely's users cell holds an item with empty text, which is refused, whereas the typed rows
    // without items would count as 0.
    QCOMPARE(commands.count(), 0);
    QCOMPARE(page.create_table->item(6, 3)->toolTip(),
             page.page_spec.get_tag(QStringLiteral("create_number_of_users_warning")));
    QCOMPARE(cell(page.create_table, 6, 4), QStringLiteral("0"));
    QCOMPARE(page.create_table->item(8, 2)->toolTip(), page.page_spec.get_tag(QStringLiteral("free_text_warning")));

    // A file that cannot be read says so and leaves the table as it was.
    answers.open_name = folder.path() + QStringLiteral("/missing.csv");
    page.create_import_slot();
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("problem_opening_file")));
    QCOMPARE(page.create_table->rowCount(), 9);
    // The dialog opens in the folder remembered from the first import.
    QCOMPARE(answers.open_folders.last(), folder.path() + QLatin1Char('/'));
    // A cancelled dialog changes nothing.
    answers.open_name.clear();
    page.create_import_slot();
    QCOMPARE(page.create_table->rowCount(), 9);
}

// Supplies a main function with the QApplication that widgets need. The .moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_page_accounts_create)
#include "tst_page_accounts_create.moc"
