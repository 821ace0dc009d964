/*
 * Runs the create tab of a bw_page_users object inside the test process with Qt Test and compares
 * its table, buttons and emitted signals with fixed expectations. A test builds its own page, logs
 * it on through the shared logon fixture, fills the table or scripts a file choice, and then calls
 * the page's slot directly. No server takes part: commands and messages are caught with
 * QSignalSpy, and a server's reply is passed in as a string. Functions ending in _data supply the
 * rows for the test of the same name. The table helpers turn cells into plain strings, so that a
 * whole table or a whole set of marks is compared at once.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_time_scale.h"
#include "users_page_logon.h"

// The users page's create tab over local tables: the create table's rows and
// type combo, the import of a text file, the checks before creating and the
// creation command, and the server's feedback.
class tst_page_users_create : public QObject
{
    Q_OBJECT

    using rows_t = QList<QStringList>;

    // The second user matters to create_checks: a new row with the username bcarver must be
    // refused with this user's full name, Bryn Carver, after the warning. Changing either name
    // here means changing that expectation too.
    static QStringList listed_users()
    {
        return {users_page_logon::user("u-1", 5, "Ada", "Logon", "admin"),
                users_page_logon::user("u-2", 1, "Bryn", "Carver", "bcarver")};
    }

    // The candidate and tutor templates are the ones the rows in this class need. The content of
    // the candidate template reappears word for word at the end of the user element that
    // create_command expects, so an edit here changes that string as well.
    static QString templates()
    {
        return QStringLiteral("<candidate_template><status>1</status><user_type>1</user_type></candidate_template>"
                              "<tutor_template><status>1</status><user_type>2</user_type></tutor_template>"
                              "<learning_manager_template><user_type>3</user_type></learning_manager_template>"
                              "<database_manager_template><user_type>4</user_type></database_manager_template>"
                              "<super_user_template><user_type>5</user_type></super_user_template>");
    }

    // Field 0 goes to column 2, so the six fields of a full row are first name, last name,
    // username, password, type and e-mail address in columns 2 to 7. A short row leaves its
    // remaining cells as they were: filling two fields of row 0 keeps the Candidate type cell made
    // at logon.
    static void fill_rows(bw_page_users& page, const rows_t& rows)
    {
        // Shrinking drops surplus rows with their items, while growing adds rows that have no
        // items at all, which row_text shows as dashes.
        page.create_table->setRowCount(rows.size());
        for (int row = 0; row < rows.size(); ++row)
        {
            for (int field = 0; field < rows.at(row).size(); ++field)
                page.create_table->setItem(row, field + 2, new QTableWidgetItem(rows.at(row).at(field)));
        }
    }

    // A cell without an item gives "-" and an item with empty text gives nothing between the bars,
    // so the expectations can tell an untouched cell from one that was written as empty.
    static QString row_text(const bw_page_users& page, int row)
    {
        QStringList cells;
        for (int column = 2; column <= 7; ++column)
        {
            const QTableWidgetItem* item = page.create_table->item(row, column);
            cells.append(item ? item->text() : QStringLiteral("-"));
        }
        return cells.join(QLatin1Char('|'));
    }

    static QStringList table_text(const bw_page_users& page)
    {
        QStringList rows;
        for (int row = 0; row < page.create_table->rowCount(); ++row)
            rows.append(row_text(page, row));
        return rows;
    }

    // Every marked cell as "row/column colour tooltip".
    static QStringList marks(const bw_page_users& page)
    {
        // Cells are visited row by row and then by column, so expected lists must be in the same
        // order for the comparison to hold.
        QStringList found;
        for (int row = 0; row < page.create_table->rowCount(); ++row)
        {
            for (int column = 2; column <= 7; ++column)
            {
                const QTableWidgetItem* item = page.create_table->item(row, column);
                // A brush with a fully transparent colour counts as unmarked, just as no brush
                // does, since neither shows on screen.
                if (!item || item->background().style() == Qt::NoBrush || item->background().color().alpha() == 0)
                    continue;
                found.append(QStringLiteral("%1/%2 %3 %4")
                                 .arg(row)
                                 .arg(column)
                                 .arg(item->background().color().name(), item->toolTip()));
            }
        }
        return found;
    }

    // "row/column key[ suffix]" into what marks() gives.
    static QStringList expected_marks(const bw_page_users& page, const QStringList& keys)
    {
        // For "1/4 username_not_unique_warning Bryn Carver" the place is "1/4", the key is the
        // second word, and the suffix is everything from the third word on, so the blank inside
        // the name survives.
        QStringList out;
        for (const QString& entry : keys)
        {
            const QString place = entry.section(QLatin1Char(' '), 0, 0);
            const QString key = entry.section(QLatin1Char(' '), 1, 1);
            const QString suffix = entry.section(QLatin1Char(' '), 2);
            // The prefix test also catches username_not_unique_warning_row, so both kinds of
            // duplicate username are expected in red, and the other warnings in yellow.
            const QString colour = key.startsWith(QLatin1String("username_not_unique")) ? QStringLiteral("#ff8888")
                                                                                        : QStringLiteral("#ffff00");
            // The wording comes from the page's own texts, which keeps the test rows free of
            // message text.
            QString text = page.page_spec.get_tag(key);
            if (!suffix.isEmpty())
                text += QLatin1Char(' ') + suffix;
            out.append(place + QLatin1Char(' ') + colour + QLatin1Char(' ') + text);
        }
        return out;
    }

    // An id that the combo lacks is added as a new entry and then selected. That is how
    // create_checks can choose ac-7, an account the page offers in the combo but cannot find in
    // its local table.
    static void choose_account(bw_page_users& page, const QString& bwid)
    {
        QComboBox* combo = page.create_account_menu.combo_box;
        int index = combo->findData(bwid);
        if (index < 0)
        {
            combo->addItem(bwid, bwid);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    }

    // The bytes are written without text translation, so byte-order marks, CRLF and invalid UTF-8
    // reach the import unchanged. The path is the same on each call and the file is truncated, so
    // one test's content does not leak into the next. Leaving the function destroys the QFile,
    // which flushes and closes it before the import reads it.
    QString write_file(const QByteArray& bytes)
    {
        const QString path = logon.folder.path() + QStringLiteral("/import/users.csv");
        QDir().mkpath(logon.folder.path() + QStringLiteral("/import"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(bytes);
        return path;
    }

    // Qt Test runs all test functions on one object, so this fixture and its folder are shared by
    // them, while the pages are local to each function.
    users_page_logon logon;

private slots:
    // Qt Test calls this once before the first test function, so the factor is set before any page
    // is constructed.
    void initTestCase() { bw_time_scale::set_factor(0.01); }

    void starts_with_one_row();
    void cell_move_data();
    void cell_move();
    void typed_rows_stop_at_limit();
    void type_choice();
    void import_rows_data();
    void import_rows();
    void import_failures_data();
    void import_failures();
    void create_checks_data();
    void create_checks();
    void create_command();
    void create_barred();
    void feedback_data();
    void feedback();
};

void tst_page_users_create::starts_with_one_row()
{
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users());
    QCOMPARE(page.create_table->rowCount(), 1);
    QCOMPARE(page.create_table->item(0, 6)->text(), QStringLiteral("Candidate"));
    // Enabled is the sole flag: the cell can be neither selected nor edited as text, and its value
    // is changed through the combo that opens on it.
    QCOMPARE(page.create_table->item(0, 6)->flags(), Qt::ItemIsEnabled);
    QVERIFY(page.create_table->isEnabled());
}

// The number is the type of the user who logs on, and the entries are the types offered to that
// user, highest first. Types 5, 4 and 3 may pick their own type and those below, but a tutor gets
// Candidate without Tutor, and a candidate gets an empty list.
void tst_page_users_create::cell_move_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("super user") << 5 << QStringList{"Owner", "Administrator", "Manager", "Tutor", "Candidate"};
    QTest::newRow("database manager") << 4 << QStringList{"Administrator", "Manager", "Tutor", "Candidate"};
    QTest::newRow("learning manager") << 3 << QStringList{"Manager", "Tutor", "Candidate"};
    QTest::newRow("tutor") << 2 << QStringList{"Candidate"};
    QTest::newRow("candidate") << 1 << QStringList{};
}

void tst_page_users_create::cell_move()
{
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, type, listed_users());
    QTableWidget* table = page.create_table;

    // Moving into the last row appends one row with a type cell.
    table->setCurrentCell(0, 2);
    // The table had one row, so row 0 was also the last one, and entering it has to add row 1.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("Candidate"));
    QCOMPARE(table->item(1, 6)->flags(), Qt::ItemIsEnabled);
    QCOMPARE(table->item(1, 6)->textAlignment(), int(Qt::AlignCenter));

    // The text is set before the cell is entered, because the combo picks its starting entry from
    // the cell when it opens.
    table->item(0, 6)->setText(QStringLiteral("Tutor"));
    table->setCurrentCell(0, 6);
    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(0, 6));
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown.append(combo->itemText(i));
    QCOMPARE(shown, entries);
    // Tutor is preselected where it is offered. A logged-on tutor is not offered it and falls back
    // to the first entry, Candidate, and a candidate's empty combo has no current text.
    QCOMPARE(combo->currentText(), entries.contains(QStringLiteral("Tutor")) ? QStringLiteral("Tutor")
                                                                               : (entries.isEmpty() ? QString() : entries.first()));
    QCOMPARE(page.cell_editor.editor_row, 0);
    QCOMPARE(page.cell_editor.editor_column, 6);

    // Another cell takes the combo away.
    table->setCurrentCell(0, 3);
    // The table's widget and the page's record of the open editor are checked separately, since
    // the two have to be cleared together.
    QVERIFY(!table->cellWidget(0, 6));
    QVERIFY(!page.cell_editor.is_open());
}

void tst_page_users_create::typed_rows_stop_at_limit()
{
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users());
    // The row count is set directly to just under the limit. Entering index 998, the last of 999
    // rows, adds the thousandth row, and entering index 999, now the last, must add none.
    page.create_table->setRowCount(999);
    page.create_table->setCurrentCell(998, 2);
    QCOMPARE(page.create_table->rowCount(), 1000);
    page.create_table->setCurrentCell(999, 2);
    QCOMPARE(page.create_table->rowCount(), 1000);
}

void tst_page_users_create::type_choice()
{
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 4, listed_users());
    // The added rows have no items, so row 1 starts without a type cell. It is not the last row
    // either, so entering it does not append another.
    page.create_table->setRowCount(3);
    page.create_table->setCurrentCell(1, 6);
    auto* combo = qobject_cast<QComboBox*>(page.create_table->cellWidget(1, 6));
    QVERIFY(combo);
    // Manager is not the first entry offered to type 4, so selecting it is a real change of index,
    // which the combo needs in order to signal a choice.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Manager")));
    // A missing cell is made as a type cell.
    QCOMPARE(page.create_table->item(1, 6)->text(), QStringLiteral("Manager"));
    QCOMPARE(page.create_table->item(1, 6)->flags(), Qt::ItemIsEnabled);
    // The text is compared at once, but the combo's removal is polled, which lets the event loop
    // run in case the widget is taken away later than the choice.
    QTRY_VERIFY(!page.create_table->cellWidget(1, 6));
    QVERIFY(!page.cell_editor.is_open());
}

void tst_page_users_create::import_rows_data()
{
    // An empty list for this column leaves the table as logon made it, with one unused row that
    // the first imported line overwrites.
    QTest::addColumn<rows_t>("before");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("after");

    const QString hundred(100, QLatin1Char('n'));
    QTest::newRow("six fields, type by its first letters")
        << rows_t{} << QByteArray("anna,smith,asmith,Pass Word,Tut,anna@example.org\n")
        << QStringList{"anna|smith|asmith|Pass Word|Tutor|anna@example.org"};
    // A fifth field that is present but empty gives an empty type, unlike a line that ends after
    // the fourth field, which gets Candidate as in the next test row.
    QTest::newRow("quoted comma, empty fifth field takes the empty title")
        << rows_t{} << QByteArray("\"Smith, Anna\",Lee,alee,pass,,\n") << QStringList{"Smith, Anna|Lee|alee|pass||"};
    // The prefix match respects case: Tut gives Tutor above, while tut falls back to Candidate
    // just as the unknown X does.
    QTest::newRow("no fifth field, unknown or lower-case prefix: title 1")
        << rows_t{} << QByteArray("Anna,Smith,asmith,pass\nBob,Jones,bjones,pass,X\nCai,Evans,cevans,pass,tut\n")
        << QStringList{"Anna|Smith|asmith|pass|Candidate|", "Bob|Jones|bjones|pass|Candidate|",
                       "Cai|Evans|cevans|pass|Candidate|"};
    // The literal is split after the third byte because A is a hexadecimal digit and would
    // otherwise be read as part of the last escape. The mark must not end up in the first name,
    // and the blank line at the end must not make a row.
    QTest::newRow("byte-order mark and CRLF")
        << rows_t{} << QByteArray("\xEF\xBB\xBF" "Anna,Smith,asmith,pass,Adm,a@example.org\r\n\r\n")
        << QStringList{"Anna|Smith|asmith|pass|Administrator|a@example.org"};
    QTest::newRow("150-character first name cut to 100")
        << rows_t{} << QByteArray(150, 'n') + ",Smith,asmith,pass\n"
        << QStringList{hundred + "|Smith|asmith|pass|Candidate|"};
    // The first line has three comma-separated fields and the second has no separator, and neither
    // makes a row. The third is separated by tabs and is imported with an empty password.
    QTest::newRow("short lines and lines without separators skipped")
        << rows_t{} << QByteArray("a,b,c\nAnna Smith asmith pass\nAnna\tSmith\tasmith\n")
        << QStringList{"Anna|Smith|asmith||Candidate|"};
    // Row 1 holds nothing but a password and still counts as used, so the import starts at row 2.
    // That row contains just a blank and is overwritten by Bob, and row 3, which has no cells, is
    // cut off.
    QTest::newRow("appended after the last used row, empty rows overwritten")
        << rows_t{{"Ann", "Used", "", "", "Tutor", ""}, {"", "", "", "kept", "", ""}, {"", " ", "", "", "", ""}, {}}
        << QByteArray("Bob,Jones,bjones,pass\n")
        << QStringList{"Ann|Used|||Tutor|", "|||kept||", "Bob|Jones|bjones|pass|Candidate|"};
    // Nothing is imported, yet the two empty rows are removed. Candidate is the type cell from
    // logon, which the two filled fields did not touch.
    QTest::newRow("empty file truncates empty rows")
        << rows_t{{"Ann", "Used"}, {}, {}} << QByteArray() << QStringList{"Ann|Used|-|-|Candidate|-"};
}

void tst_page_users_create::import_rows()
{
    QFETCH(rows_t, before);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, after);
    scripted_answers answers;
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users());
    if (!before.isEmpty())
        fill_rows(page, before);
    answers.open_name = write_file(file);
    // The folder is read before the slot runs, because a successful import replaces it with the
    // folder of the chosen file.
    const QString folder = page.last_import_directory;
    page.create_import_slot();
    QCOMPARE(answers.open_folders, QStringList{folder});
    QCOMPARE(table_text(page), after);
    QCOMPARE(page.last_import_directory, logon.folder.path() + QStringLiteral("/import/"));
    // Imported type cells are ordinary cells, centred.
    const int last = page.create_table->rowCount() - 1;
    // With an empty file the last row is still one the page made, whose type cell is not editable,
    // so the check is skipped there.
    if (!file.isEmpty() && page.create_table->item(last, 6))
    {
        QVERIFY(page.create_table->item(last, 6)->flags() & Qt::ItemIsEditable);
        QCOMPARE(page.create_table->item(last, 6)->textAlignment(), int(Qt::AlignCenter));
    }
}

void tst_page_users_create::import_failures_data()
{
    QTest::addColumn<QString>("choice");   // "cancel", "missing", "latin1", "huge" or "many_rows"
    QTest::addColumn<QString>("message_key");
    QTest::newRow("dialog cancelled") << "cancel" << "";
    QTest::newRow("file cannot be opened") << "missing" << "problem_opening_file";
    QTest::newRow("not UTF-8") << "latin1" << "import_not_utf8_warning";
    QTest::newRow("file over the size bound") << "huge" << "import_too_large_warning";
    QTest::newRow("more rows than the bound") << "many_rows" << "import_too_large_warning";
}

void tst_page_users_create::import_failures()
{
    QFETCH(QString, choice);
    QFETCH(QString, message_key);
    scripted_answers answers;
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users());
    // One used row stands in the table beforehand, so a failed import that cleared or extended the
    // table would show up in the comparison with the saved text.
    fill_rows(page, {{"Ann", "Used", "aused", "pass", "Tutor", ""}});
    const QStringList before = table_text(page);
    const QString folder = page.last_import_directory;
    // The choice "cancel" matches no branch and leaves open_name as constructed. In the latin1
    // file the byte E9 is followed by a comma, which is not valid UTF-8. The line for the huge
    // file is 20 bytes long, so 250000 copies make 5,000,000 bytes, and the last case exceeds the
    // row bound by a single row.
    if (choice == QLatin1String("missing"))
        answers.open_name = logon.folder.path() + QStringLiteral("/nowhere/users.csv");
    else if (choice == QLatin1String("latin1"))
        answers.open_name = write_file("Andr\xE9,Smith,asmith,pass\n");
    else if (choice == QLatin1String("huge"))
        answers.open_name = write_file(QByteArray("Ann,Used,aused,pass\n").repeated(250000));
    else if (choice == QLatin1String("many_rows"))
        answers.open_name = write_file(QByteArray("Ann,Used,aused,pass\n").repeated(bw_text_import::max_rows + 1));
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    page.create_import_slot();
    QCOMPARE(table_text(page), before);
    if (message_key.isEmpty())
    {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(page.last_import_directory, folder);
    }
    else
    {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), page.page_spec.get_tag(message_key));
        // Without this check a key missing from the page texts could pass, as an empty message
        // would equal an empty expectation.
        QVERIFY(!messages.at(0).at(0).toString().isEmpty());
    }
}

void tst_page_users_create::create_checks_data()
{
    QTest::addColumn<rows_t>("rows");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("expected");   // marked cells: "row/column key[ suffix]"
    QTest::addColumn<QString>("message");        // a page text key, or the fixed text
    QTest::addColumn<QStringList>("usernames");  // sent, in order; empty when nothing is sent

    const QStringList one_ok{"Anna", "Smith", "asmith", "pass", "Candidate", ""};
    const QStringList two_ok{"Bob", "Jones", "bjones", "pass", "Tutor", ""};

    QTest::newRow("one good row") << rows_t{one_ok} << "ac-1" << templates() << QStringList{} << "" << QStringList{"asmith"};
    // All four cells are marked in one pass although a single message is shown, so a failed check
    // does not stop the remaining checks of the row.
    QTest::newRow("names, username and password too short")
        << rows_t{{"A", "B", "abc", "pw", "Candidate", ""}} << "ac-1" << templates()
        << QStringList{"0/2 first_name_too_short_warning", "0/3 last_name_too_short_warning",
                       "0/4 username_too_short_warning", "0/5 password_too_short_warning"}
        << "create_problems_warning" << QStringList{};
    // The blanks inside the password go as well as those around it: " p w " becomes "pw", the same
    // two characters that are refused in the row above.
    QTest::newRow("password keeps too little once its blanks go")
        << rows_t{{"Anna", "Smith", "asmith", " p w ", "Candidate", ""}} << "ac-1" << templates()
        << QStringList{"0/5 password_too_short_warning"} << "create_problems_warning" << QStringList{};
    QTest::newRow("unrecognised type marked, later rows still checked")
        << rows_t{{"Anna", "Smith", "asmith", "pass", "", ""}, {"Bob", "Jones", "bcarver", "pass", "Tutor", ""}}
        << "ac-1" << templates()
        << QStringList{"0/6 user_type_unrecognized_warning", "1/4 username_not_unique_warning Bryn Carver"}
        << "create_problems_warning" << QStringList{};
    // "A Smith" is reduced to asmith before the comparison and so clashes with row 0. The later of
    // the two rows is the one marked.
    QTest::newRow("same username twice in the batch")
        << rows_t{one_ok, {"Anna", "Smyth", "A Smith", "pass", "Candidate", ""}} << "ac-1" << templates()
        << QStringList{"1/4 username_not_unique_warning_row"} << "create_problems_warning" << QStringList{};
    QTest::newRow("free text in a name and an address")
        << rows_t{{"<b>Anna", "Smith", "asmith", "pass", "Candidate", "a<b@example.org"}} << "ac-1" << templates()
        << QStringList{"0/2 free_text_warning", "0/7 free_text_warning"} << "create_problems_warning" << QStringList{};
    QTest::newRow("account of 9 users out of 10 takes one")
        << rows_t{one_ok} << "ac-9" << templates() << QStringList{} << "" << QStringList{"asmith"};
    // The limit counts the whole batch: 9 + 2 = 11 is over 10 and nothing is sent, whereas the
    // single user above reaches exactly 10 and is accepted. No cell is marked, because no one row
    // is at fault.
    QTest::newRow("account of 9 users out of 10 refuses two")
        << rows_t{one_ok, two_ok} << "ac-9" << templates() << QStringList{} << "too_many_users_warning" << QStringList{};
    // Here 4 existing users plus 2 new ones make 6, over the maximum of 5.
    QTest::newRow("database limit")
        << rows_t{one_ok, two_ok} << "ac-1"
        << templates() + "<maximum_users>5</maximum_users><number_of_users>4</number_of_users>" << QStringList{}
        << "too_many_db_users_warning" << QStringList{};
    QTest::newRow("database maximum 0 is no limit")
        << rows_t{one_ok, two_ok} << "ac-1"
        << templates() + "<maximum_users>0</maximum_users><number_of_users>4</number_of_users>" << QStringList{}
        << "" << QStringList{"asmith", "bjones"};
    // The tutor row has no template, and that holds back the valid candidate row too. The message
    // is fixed text, not a page text key.
    QTest::newRow("missing template")
        << rows_t{one_ok, two_ok} << "ac-1"
        << QStringLiteral("<candidate_template><status>1</status></candidate_template>") << QStringList{}
        << "User template missing from database" << QStringList{};
    QTest::newRow("no account chosen") << rows_t{one_ok} << "" << templates() << QStringList{}
                                       << "create_select_account_warning" << QStringList{};
    QTest::newRow("account not in the local table") << rows_t{one_ok} << "ac-7" << templates() << QStringList{}
                                                    << "create_select_account_sync_warning" << QStringList{};
    // A password and a type alone do not make a row used when creating, although a password alone
    // does for the import.
    QTest::newRow("no used row") << rows_t{{"", "", "", "pass", "Tutor", ""}} << "ac-1" << templates() << QStringList{}
                                 << "create_no_users_warning" << QStringList{};
}

void tst_page_users_create::create_checks()
{
    QFETCH(rows_t, rows);
    QFETCH(QString, account);
    QFETCH(QString, settings);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QFETCH(QStringList, usernames);
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    QStringList accounts = users_page_logon::default_accounts();
    // This account is added to the local table to give the limit checks one free place.
    accounts.append(QStringLiteral("<bwid>ac-9</bwid><name>Small</name><maximum_users>10</maximum_users>"
                                   "<number_of_users>9</number_of_users>"));
    logon.log_on(page, 5, listed_users(), settings, QString(), accounts);
    fill_rows(page, rows);
    if (!account.isEmpty())
        choose_account(page, account);
    // The spies are created after logon and filling, so anything emitted during that set-up is not
    // counted.
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    page.create_users_slot();

    QCOMPARE(marks(page), expected_marks(page, expected));
    if (message.isEmpty())
        QCOMPARE(messages.count(), 0);
    else
    {
        QCOMPARE(messages.count(), 1);
        // The column holds either a key or the message itself. A lookup that comes back empty
        // means the latter, and the text is then used as it stands.
        const QString text = page.page_spec.get_tag(message).isEmpty() ? message : page.page_spec.get_tag(message);
        QCOMPARE(messages.at(0).at(0).toString(), text);
    }
    if (usernames.isEmpty())
    {
        QCOMPARE(sent.count(), 0);
        // After a refusal the button stays usable, so that the rows can be corrected and sent
        // again.
        QVERIFY(page.create_button->isEnabled());
        return;
    }
    QCOMPARE(sent.count(), 1);
    const bw_tag_record command(sent.at(0).at(0).toString());
    QStringList names;
    qint64 position = 0;
    // Each read moves position past the block it returns, so the loop walks through the user
    // elements in the order sent and ends at the first empty result.
    for (QString block = command.read_tag_at(position, QStringLiteral("user")); !block.isEmpty();
         block = command.read_tag_at(position, QStringLiteral("user")))
        names.append(bw_tag_record(block).get_tag(QStringLiteral("username")));
    QCOMPARE(names, usernames);
    // Once a command is out, the controls stay locked until feedback arrives, which keeps the same
    // rows from being sent twice.
    QVERIFY(!page.create_button->isEnabled());
    QVERIFY(!page.import_button->isEnabled());
    QVERIFY(!page.create_table->isEnabled());
}

void tst_page_users_create::create_command()
{
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users(), templates());
    // The values differ from what is sent: names are trimmed, inner blanks are collapsed and the
    // first letter is raised, while username and password lose their blanks and capitals. The
    // second row has no cells and must add no user element.
    fill_rows(page, {{" anna ", "smith  jones", "A Smith", "Pass Word", "Candidate", " Anna@Example.org "}, {}});
    choose_account(page, QStringLiteral("ac-1"));
    page.create_email_users.check_box->setChecked(true);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.create_users_slot();
    QCOMPARE(sent.count(), 1);
    // The whole string is compared, tabs and line breaks included, so the order of elements and
    // the spacing are fixed by this test. The address is trimmed and in lower case here, but its
    // cell keeps the text as typed.
    QCOMPARE(sent.at(0).at(0).toString(),
             QStringLiteral("<cmd>editor_new_users</cmd><email_users>1</email_users><user>\n\t<username>asmith</username>\n"
                            "\t<password>password</password>\n\t<first_name>Anna</first_name>\n"
                            "\t<last_name>Smith jones</last_name>\n\t<account_id>ac-1</account_id>"
                            "\t<user_email_address>anna@example.org</user_email_address>"
                            "<status>1</status><user_type>1</user_type></user>"));
    QCOMPARE(sent.at(0).at(1).toInt(), 20000);
    // Written back as sent; the password cell keeps its value behind the mask.
    QCOMPARE(row_text(page, 0), QStringLiteral("Anna|Smith jones|asmith|password|Candidate| Anna@Example.org "));
    auto* mask = qobject_cast<QStyledItemDelegate*>(page.create_table->itemDelegateForColumn(5));
    QVERIFY(mask);
    QCOMPARE(mask->displayText(page.create_table->item(0, 5)->text(), QLocale()), QStringLiteral("********"));

    // Without the box the command has no e-mail element.
    page.show_new_users_feedback(QString());
    fill_rows(page, {{"Bob", "Jones", "bjones", "pass", "Tutor", ""}});
    page.create_email_users.check_box->setChecked(false);
    page.create_users_slot();
    QCOMPARE(sent.count(), 2);
    // The user element directly after the command name shows that nothing stands between them.
    QVERIFY(sent.at(1).at(0).toString().startsWith(QStringLiteral("<cmd>editor_new_users</cmd><user>\n")));
}

void tst_page_users_create::create_barred()
{
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 4, listed_users(), templates(), QStringLiteral("<cannot_create_users>1</cannot_create_users>"));
    QVERIFY(!page.create_button->isEnabled());
    QVERIFY(!page.import_button->isEnabled());

    bw_page_users read_only_page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(read_only_page, 5, listed_users(), templates(), QStringLiteral("<read_only>1</read_only>"));
    // The same row and account are accepted in create_checks, so the read-only setting is what
    // stops the command here. The slot is called directly, so the refusal must come from the slot
    // and not from a disabled button.
    fill_rows(read_only_page, {{"Anna", "Smith", "asmith", "pass", "Candidate", ""}});
    choose_account(read_only_page, QStringLiteral("ac-1"));
    QSignalSpy sent(&read_only_page, &bw_page_users::call_to_connection_signal);
    read_only_page.create_users_slot();
    QCOMPARE(sent.count(), 0);
}

void tst_page_users_create::feedback_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("marked");   // type cells marked as taken on the server
    QTest::addColumn<QString>("message_key");
    QTest::newRow("all created") << "<new_users_feedback></new_users_feedback>" << QStringList{"-|-|-|-|Candidate|-"}
                                 << QStringList{} << "create_all_users_created_message";
    // Type 2 becomes Tutor, and the unknown type 9 becomes Candidate. Bob has no address element,
    // which gives an empty cell and not a missing one. Only Anna carries the warning, so only row
    // 0 is marked.
    QTest::newRow("two not created, one name taken")
        << "<user><first_name>Anna</first_name><last_name>Smith</last_name><username>asmith</username>"
           "<password>pass</password><user_type>2</user_type><user_email_address>a@example.org</user_email_address>"
           "<warning>username_not_unique</warning></user>"
           "<user><first_name>Bob</first_name><last_name>Jones</last_name><username>bjones</username>"
           "<password>word</password><user_type>9</user_type></user>"
        << QStringList{"Anna|Smith|asmith|pass|Tutor|a@example.org", "Bob|Jones|bjones|word|Candidate|"}
        << QStringList{"0"} << "create_some_not_created_message";
}

void tst_page_users_create::feedback()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, marked);
    QFETCH(QString, message_key);
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    logon.log_on(page, 5, listed_users(), templates());
    // Cai is absent from the reply that lists two users, so that row must be gone afterwards: the
    // table is rebuilt from the reply instead of being merged with it.
    fill_rows(page, {{"Anna", "Smith", "asmith", "pass", "Tutor", ""}, {"Bob", "Jones", "bjones", "word", "Candidate", ""},
                     {"Cai", "Evans", "cevans", "pass", "Candidate", ""}});
    choose_account(page, QStringLiteral("ac-1"));
    page.create_users_slot();
    // This confirms that the controls are locked beforehand, without which the checks at the end
    // would not show that the feedback unlocks them.
    QVERIFY(!page.create_button->isEnabled());
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    page.show_new_users_feedback(reply);
    QCOMPARE(table_text(page), rows);
    QStringList found;
    for (int row = 0; row < page.create_table->rowCount(); ++row)
    {
        const QTableWidgetItem* type = page.create_table->item(row, 6);
        // The item is used without a null check because the table comparison above has already
        // returned on a missing type cell, which would read "-".
        QCOMPARE(type->flags(), Qt::ItemIsEnabled);
        if (type->background().style() != Qt::NoBrush)
        {
            // A name taken on the server is marked in the type cell, column 6, with a text of its
            // own, whereas the local check marks the username in column 4.
            QCOMPARE(type->background().color(), QColor(QStringLiteral("#ff8888")));
            QCOMPARE(type->toolTip(), page.page_spec.get_tag(QStringLiteral("username_not_unique_warning_server")));
            found.append(QString::number(row));
        }
    }
    QCOMPARE(found, marked);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), page.page_spec.get_tag(message_key));
    QVERIFY(page.create_button->isEnabled());
    QVERIFY(page.import_button->isEnabled());
    QVERIFY(page.create_table->isEnabled());
}

// The macro supplies a main function with a QApplication, which the widgets need. The class with
// Q_OBJECT is defined in this source file, so its generated meta-object code has to be included
// below it.
QTEST_MAIN(tst_page_users_create)
#include "tst_page_users_create.moc"
