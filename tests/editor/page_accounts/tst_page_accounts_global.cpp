/*
 * Runs the global edit of the accounts page with signal spies in place of a connection. Each test
 * builds a page, logs a user on through the fixture and raises the find level to 2, where the tick
 * column shows; it then picks operations, and where an edit or export is run, a range, and calls
 * the button's slot directly. scripted_answers replies to the question boxes and the file dialog,
 * so it has to exist before the slot asks anything. Results are read from the change queue, the
 * signalled messages and commands, and the exported file.
 */
#include <QDateEdit>
#include <QFile>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "accounts_page_fixture.h"

// The global-edit row of the accounts page: each operation over the ticked or
// all found accounts, locked rows and equal values left alone, an operation the
// page does not know, the save that follows, and the export of the found list.
class tst_page_accounts_global : public QObject, public accounts_page_fixture
{
    Q_OBJECT

    static void set_find_level(bw_page_accounts& page, int level)
    {
        page.find_advanced_detail = level;
        page.apply_find_detail_level();
    }

    // Ticks a found account as far as a user could. setCheckState changes an item whatever its
    // flags say, so a locked row, whose item has no flags, must be passed over here. The bwid has
    // to be among the found rows, as the item is used without a test for null.
    static void tick(bw_page_accounts& page, const QString& bwid)
    {
        QTableWidgetItem* item = page.found_table->item(page.found_row_of(bwid), 1);
        if (item->flags() != Qt::NoItemFlags)
            item->setCheckState(Qt::Checked);
    }

private slots:
    void operations_data();
    void operations();
    void value_controls();
    void saving_after_the_edit();
    void export_list();
};

void tst_page_accounts_global::operations_data()
{
    // type and rights go to log_on; value is text for whichever control the action uses. With an
    // empty message_key and an empty queue the last message must be blank; with queued changes and
    // no key the message is not looked at.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("ticked");
    // "bwid key=value" of each queued change, in the found table's order (by name).
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("message_key");

    const QString all = QStringLiteral("all");
    const QString selected = QStringLiteral("selected");
    const QString manager = QStringLiteral("<global_edit>1</global_edit>");
    const QStringList none;
    // ac-1 already has a maximum of 10, so of the two ticked accounts ac-3 alone is queued. In the
    // next row ac-1 and ac-2 both have 10, nothing is left to change, and a warning follows.
    QTest::newRow("maximum users, one already so")
        << 5 << "" << "set_max_users" << "10" << selected << QStringList{"ac-1", "ac-3"} << QStringList{"ac-3 maximum_users=10"}
        << "";
    QTest::newRow("maximum users all equal") << 5 << "" << "set_max_users" << "10" << selected
                                             << QStringList{"ac-1", "ac-2"} << none
                                             << "global_edit_accounts_none_affected_warning";
    QTest::newRow("status of all found, the special account never")
        << 5 << "" << "set_status" << "0" << all << none << QStringList{"ac-1 status=0", "ac-3 status=0"} << "";
    QTest::newRow("result credits") << 4 << manager << "set_result_credits" << "50" << all << none
                                    << QStringList{"ac-2 result_credits=50", "ac-3 result_credits=50"} << "";
    QTest::newRow("logged-on users, an absent value counts")
        << 5 << "" << "set_max_logged_on_users" << "10" << all << none << QStringList{"ac-1 maximum_logged_on_users=10", "ac-2 maximum_logged_on_users=10"} << "";
    QTest::newRow("expiry") << 5 << "" << "set_expiry" << "20280506" << selected << QStringList{"ac-2", "ac-3"}
                            << QStringList{"ac-2 expiry=20280506", "ac-3 expiry=20280506"} << "";
    QTest::newRow("expiry without a date ends silently")
        << 5 << "" << "set_expiry" << "" << selected << QStringList{"ac-2"} << none << "";
    // tick() leaves the locked special account alone, so this ends like the row with nothing
    // ticked: no account is selected and the warning speaks of selected accounts. For the range
    // "all" a different text speaks of found accounts, as in the barred row.
    QTest::newRow("special account ticked") << 5 << "" << "set_max_users" << "1" << selected
                                            << QStringList{"any_account"} << none
                                            << "global_edit_number_of_selected_accounts_affected_warning";
    QTest::newRow("nothing ticked") << 5 << "" << "set_max_users" << "1" << selected << none << none
                                    << "global_edit_number_of_selected_accounts_affected_warning";
    QTest::newRow("barred from editing accounts") << 4 << manager + "<cannot_edit_accounts>1</cannot_edit_accounts>"
                                                  << "set_max_users" << "1" << all << none << none
                                                  << "global_edit_number_of_found_accounts_affected_warning";
    QTest::newRow("an operation the page does not know")
        << 5 << "" << "set_colour" << "" << all << none << none << "global_edit_accounts_none_affected_warning";
}

void tst_page_accounts_global::operations()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QString, range);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, queued);
    QFETCH(QString, message_key);

    scripted_answers answers;
    // Yes to the number of accounts, No to saving: the changes wait in the queue.
    answers.answers = {true, false};
    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    log_on(page, type, rights);
    set_find_level(page, 2);
    QCOMPARE(page.find_advanced_detail, 2);
    QVERIFY(!page.found_table->isColumnHidden(1));
    QCOMPARE(page.found_table->rowCount(), 4);
    QComboBox* what = page.global_edit_what_to_change.combo_box;
    // The made-up operation is missing from the page's list, so it is added with its name as both
    // text and data; choose() then has an entry to pick.
    if (what->findData(action) < 0)
        what->addItem(action, action);
    choose(page.global_edit_what_to_change, action);
    choose(page.global_edit_range, range);
    if (action == QLatin1String("set_status"))
        choose(page.global_edit_status, value);
    else if (action == QLatin1String("set_expiry") && value.isEmpty())
        page.global_edit_expiry_date.clear();
    else if (action == QLatin1String("set_expiry"))
        page.global_edit_expiry_date.date_edit->setDate(QDate::fromString(value, QStringLiteral("yyyyMMdd")));
    else if (!value.isEmpty())
        page.global_edit_numbers.spin_box->setValue(value.toInt());
    for (const QString& bwid : ticked)
        tick(page, bwid);
    page.global_edit_button_slot(true);

    // Each queue entry is turned back into the form of the expected list, such as "ac-3
    // maximum_users=10". This relies on an entry holding a single tag, which is checked first:
    // with two, one key would hide the other.
    QStringList changed;
    for (const change_queue_entry& entry : page.change_queue)
    {
        QCOMPARE(entry.change_list.count(QStringLiteral("<tag>")), 1);
        const QString key = bw_tag_record(entry.change_list).get_tag(QStringLiteral("tag"));
        changed.append(entry.bwid + QLatin1Char(' ') + key + QLatin1Char('=') + entry.change_data.get_tag(key));
    }
    QCOMPARE(changed, queued);
    if (!message_key.isEmpty())
        QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(message_key));
    else if (queued.isEmpty())
        QCOMPARE(messages.last().first().toString(), QString());
    // The last question has to open with the number of queued changes, not of ticked accounts. In
    // the first row two accounts are ticked and one is queued, so the question starts with "1 ".
    if (!queued.isEmpty())
    {
        QCOMPARE(answers.questions.size(), 2);
        QCOMPARE(answers.titles.first(), QStringLiteral("Editor: "));
        QVERIFY(answers.questions.last().startsWith(QString::number(queued.size()) + QLatin1Char(' ')));
        // Both questions name the value the change stores, as its control shows it.
        if (action == QLatin1String("set_expiry") || action == QLatin1String("set_status"))
        {
            // The wording is taken from the control and not from the test's value: a date given as
            // 20280506 is looked for in whatever format the date editor displays.
            const QString shown = action == QLatin1String("set_expiry") ? page.global_edit_expiry_date.date_edit->text()
                                                                        : page.global_edit_status.combo_box->currentText();
            QVERIFY(!shown.isEmpty());
            for (const QString& question : qAsConst(answers.questions))
                QVERIFY2(question.contains(QLatin1Char('"') + shown + QLatin1Char('"'))
                             && question.contains(page.global_edit_what_to_change.combo_box->currentText()),
                         qPrintable(question));
        }
    }
    QCOMPARE(sent.count(), 0);
}

void tst_page_accounts_global::value_controls()
{
    bw_page_accounts page(nullptr, page_text(), QString());
    log_on(page, 5);
    set_find_level(page, 2);
    // nullptr marks the export, which takes no value, so all three controls must be gone for it.
    // Using one page throughout also checks that the previous control goes away: from
    // set_max_logged_on_users to set_expiry the spin box hides as the date editor appears.
    const QList<QPair<QString, QWidget*>> shown{
        {QStringLiteral("set_status"), page.global_edit_status.combo_box},
        {QStringLiteral("set_result_credits"), page.global_edit_numbers.spin_box},
        {QStringLiteral("set_max_users"), page.global_edit_numbers.spin_box},
        {QStringLiteral("set_max_logged_on_users"), page.global_edit_numbers.spin_box},
        {QStringLiteral("set_expiry"), page.global_edit_expiry_date.date_edit},
        {QStringLiteral("export_list_as_text"), nullptr}};
    const QList<QWidget*> values{page.global_edit_status.combo_box, page.global_edit_numbers.spin_box,
                                 page.global_edit_expiry_date.date_edit};
    for (const auto& operation : shown)
    {
        QVERIFY2(page.global_edit_what_to_change.combo_box->findData(operation.first) >= 0, qPrintable(operation.first));
        choose(page.global_edit_what_to_change, operation.first);
        for (QWidget* widget : values)
        {
            // The page is never shown in this test, so isVisible() would be false for all three
            // widgets. isVisibleTo() tells whether a widget would appear if the page did.
            QCOMPARE(widget->isVisibleTo(&page), widget == operation.second);
            QCOMPARE(widget->isEnabled(), widget == operation.second);
        }
    }
}

void tst_page_accounts_global::saving_after_the_edit()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy sent(&page, &bw_page_accounts::call_to_connection_signal);
    log_on(page, 5);
    set_find_level(page, 2);
    choose(page.global_edit_what_to_change, QStringLiteral("set_max_users"));
    choose(page.global_edit_range, QStringLiteral("selected"));
    page.global_edit_numbers.spin_box->setValue(40);
    tick(page, QStringLiteral("ac-1"));
    tick(page, QStringLiteral("ac-3"));
    page.global_edit_button_slot(true);
    // Yes to both: one change command with a block per account, at once.
    QCOMPARE(sent.count(), 1);
    // The blocks are numbered from 0 in the order of the found table, ac-1 before ac-3. The line
    // break after the value is part of the compared text.
    QCOMPARE(sent.first().at(0).toString(),
             QStringLiteral("<cmd>editor_accounts_change</cmd>"
                            "<account0><bwid>ac-1</bwid><change_list><tag>maximum_users</tag></change_list>"
                            "<change_data><maximum_users>40</maximum_users>\n</change_data></account0>"
                            "<account1><bwid>ac-3</bwid><change_list><tag>maximum_users</tag></change_list>"
                            "<change_data><maximum_users>40</maximum_users>\n</change_data></account1>"));
    QCOMPARE(sent.first().at(1).toInt(), 20000);
    QVERIFY(page.change_queue.isEmpty());

    // No to the count: nothing queued.
    answers.answers = {false};
    // 41 differs from ac-1's first maximum of 10 and from the 40 just sent, so the rule about
    // equal values cannot be what keeps the queue empty.
    page.global_edit_numbers.spin_box->setValue(41);
    page.global_edit_button_slot(true);
    QVERIFY(page.change_queue.isEmpty());
    QCOMPARE(sent.count(), 1);
}

void tst_page_accounts_global::export_list()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), QString());
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    log_on(page, 5);
    set_find_level(page, 2);
    choose(page.global_edit_what_to_change, QStringLiteral("export_list_as_text"));
    choose(page.global_edit_range, QStringLiteral("selected"));
    // Nothing ticked: no dialog, nothing written.
    page.global_edit_button_slot(true);
    QCOMPARE(answers.file_dialogs, 0);

    tick(page, QStringLiteral("ac-1"));
    tick(page, QStringLiteral("ac-3"));
    answers.file_name = folder.path() + QStringLiteral("/export.txt");
    page.global_edit_button_slot(true);
    QCOMPARE(answers.file_dialogs, 1);
    QFile file(answers.file_name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A heading, an empty line, then one line for each ticked account with tabs between five
    // fields. Gamma has no ID number, which leaves two tabs side by side.
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Name\tUsers\tResults\tID Number\tExpiry\n\n"
                                                                "Alpha\t4\t7\tA-1\t2027-01-01\n"
                                                                "Gamma\t0\t0\t\t2030-06-15\n"));
    file.close();
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(page.change_queue.isEmpty());

    // Every found row, the locked special one included.
    choose(page.global_edit_range, QStringLiteral("all"));
    // The file name is the same as before, so the export has to replace the earlier text; appended
    // to it, the line count below would be higher.
    page.global_edit_button_slot(true);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // Two heading lines, four accounts, and the empty piece that split() gives after the last line
    // break: seven.
    QCOMPARE(lines.size(), 2 + 4 + 1);
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Any organization\t")));
    // An account without an expiry is written as the file always had it, 0,
    // not in the words the table shows.
    QVERIFY2(lines.at(3).endsWith(QStringLiteral("\t0")), qPrintable(lines.at(3)));
    for (int i = 2; i < 6; ++i)
        QCOMPARE(lines.at(i).count(QLatin1Char('\t')), 4);

    // A file that cannot be written says so; a cancelled dialog says nothing.
    answers.file_name = folder.path() + QStringLiteral("/no/such/folder/export.txt");
    page.global_edit_button_slot(true);
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag(QStringLiteral("problem_opening_file")));
    // Cleared so that the message about the unwritable file is not taken for one from the
    // cancelled dialog, which the empty file name stands for. Either no signal or an empty text is
    // accepted then.
    messages.clear();
    answers.file_name.clear();
    page.global_edit_button_slot(true);
    QVERIFY(messages.isEmpty() || messages.last().first().toString().isEmpty());
}

QTEST_MAIN(tst_page_accounts_global)
#include "tst_page_accounts_global.moc"
