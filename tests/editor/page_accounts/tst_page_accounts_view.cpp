/*
 * Checks the tab of the accounts page where one account is shown and changed. A test builds the
 * page, log_on() fills a new table with four made-up accounts and hands it over, and
 * view_button_slot() puts an account in view; changes are then made by keys, control values or
 * direct slot calls. What comes of them is read from the page's change queue through queued(),
 * from its controls, and from its signalled messages and commands. Logo pictures are decoded in
 * the background, so tests that expect one wait with the event loop running until it has come.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "../../bw4classes/bw_items/picture_bytes.h"
#include "../admin_page/scripted_answers.h"
#include "bw_account_picture.h"
#include "bw_page_accounts.h"
#include "bw_picture_fetch.h"
#include "bw_table.h"
#include "bw_tag_record.h"
#include "../../support/slow_pictures.h"

namespace
{
// Builds one account record. Both places of %1 take the bwid, so ac-1 gets the ID number N-ac-1.
// The two-argument arg() fills everything in one pass, and extra is added afterwards, so a percent
// sign in the name or in extra is not taken for a placeholder.
QString account(const QString& bwid, const QString& name, const QString& extra = QString())
{
    return QStringLiteral("<bwid>%1</bwid><name>%2</name><id_number>N-%1</id_number><status>1</status>"
                          "<expiry>20991231</expiry><maximum_users>50</maximum_users>"
                          "<maximum_logged_on_users>10</maximum_logged_on_users><result_credits>100</result_credits>"
                          "<number_of_users>12</number_of_users><number_of_results>34</number_of_results>")
               .arg(bwid, name)
           + extra;
}

// The view tab at its higher display level, where every field shows.
const QString detailed = QStringLiteral("<account_dl><individual_display_level>1</individual_display_level></account_dl>");

// The accounts differ in what they lack, and tests choose them for that. ac-1 has texts and an
// icon but no logo, ac-2 has just the basic fields, ac-3 has a stored logo of 60 by 30, and
// any_account is the special one without numbers or dates.
QStringList default_accounts()
{
    return {account("ac-1", "Alpha",
                    "<service_display_name>Alpha tests</service_display_name><email_results_to>a@example.org"
                    "</email_results_to><payment_method>2</payment_method><address_1>1 Road</address_1>"
                    "<fav_icon_name>alpha.ico</fav_icon_name><fav_icon_data>AAAB</fav_icon_data>"),
            account("ac-2", "Beta"),
            account("ac-3", "Gamma",
                    "<logo_data>" + bw_account_picture::logo_element(picture_bytes(60, 30, "PNG"), "/tmp/g.png")
                        + "</logo_data>"),
            QStringLiteral("<bwid>any_account</bwid><name>Any organization</name><special>1</special>")};
}

} // namespace

// One account in the view tab of the accounts page built from the installed
// specification, logged on over a local table of made-up accounts.
class tst_page_accounts_view : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // The page is given a raw pointer to this table, so the table is owned here and outlives the
    // page, which is local to a test. The next log_on() replaces it, and by then the earlier page
    // is gone.
    std::unique_ptr<bw_table> accounts;
    int tables_made = 0;

    // Reads the installed specification from the program folder and keeps its accounts part.
    // Expected labels and warnings are mostly looked up in the page's own page_spec, so a change
    // of wording there does not break those checks.
    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("accounts_spec")) + QStringLiteral("<application_title>Editor</application_title>");
    }

    // Sets the page up for a user with the given type and rights. The default own account, ac-9,
    // is none of the accounts made here, so the rule about a user's own account stays out of play
    // unless a test passes another one. The counter gives each table a new folder, accounts1,
    // accounts2 and so on, so no table meets the records of an earlier one.
    void log_on(bw_page_accounts& page, int type, const QString& rights = QString(),
                const QString& own_account = QStringLiteral("ac-9"))
    {
        const QString path = folder.path() + QStringLiteral("/accounts") + QString::number(++tables_made);
        QDir().mkpath(path);
        accounts = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, QStringLiteral("ac"),
                                              encryption_plain, false);
        // The records are written before the page gets the table, as tests look for found rows and
        // open accounts straight after logging on.
        accounts->begin_batch();
        for (const QString& record : default_accounts())
            accounts->write_record(record);
        accounts->end_batch();
        page.set_up_for_user(QString(), type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>") + own_account
                                 + QStringLiteral("</account_id><edit_rs>") + rights + QStringLiteral("</edit_rs>"),
                             accounts.get());
    }

    // Gives the queued value of one key, or "(none)" when that key is not queued. The two must
    // stay apart because taking off a logo or icon queues an empty value. The search includes the
    // tag marks, so result_credits does not match an entry that holds result_credits_log_entry
    // alone.
    static QString queued(const bw_page_accounts& page, const QString& bwid, const QString& key)
    {
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid == bwid && entry.change_list.contains(QStringLiteral("<tag>") + key + QStringLiteral("</tag>")))
                return entry.change_data.get_tag(key);
        }
        return QStringLiteral("(none)");
    }

    static QString shown(const bw_page_accounts& page)
    {
        return page.current_index >= 0 ? page.account_list.at(page.current_index).bwid : QString();
    }

    // A label without a picture gives an invalid QSize(), not the 0 by 0 that a null pixmap
    // reports, so tests can compare with QSize() to mean that no logo shows.
    static QSize logo_size(const bw_page_accounts& page)
    {
        const QPixmap pixmap = page.logo_label->pixmap(Qt::ReturnByValue);
        return pixmap.isNull() ? QSize() : pixmap.size();
    }

    static QString combo_data(const bw_form_control& control)
    {
        return control.combo_box ? control.combo_box->currentData().toString() : QString();
    }

    // Logged on and shown on a window, the account without a logo in view.
    bool shown_on_ac_2(bw_page_accounts& page)
    {
        log_on(page, 5);
        page.view_button_slot(QStringLiteral("ac-2"));
        page.resize(1100, 800);
        page.show();
        // Waiting for the window matters to the tests that click and measure its ticks. The result
        // is false if the window does not appear in time, so callers have to check it.
        return QTest::qWaitForWindowExposed(&page);
    }

    // Writes a file for the scripted file dialog to choose. The file is closed as the function
    // returns, so its bytes are on disk before the page reads them. An empty path means that it
    // could not be created, and the page would see that as a cancelled dialog.
    QString file_with(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void view_locks_data();
    void view_locks();
    void shown_values();
    void field_changes_data();
    void field_changes();
    void refused_text_is_marked_and_not_queued();
    void special_account_records_nothing();
    void result_credits_and_log_entry();
    void previous_and_next_wrap();
    void display_levels();
    void logo_through_the_page();
    void logo_files_data();
    void logo_files();
    void logo_refused_files_data();
    void logo_refused_files();
    void logo_decoded_while_the_window_ticks();
    void logo_taken_off_while_its_picture_comes();
    void fav_icon_through_the_page();
    void change_history();
};

void tst_page_accounts_view::view_locks_data()
{
    // locked covers the ordinary fields, the save button and the picture buttons; status_locked is
    // kept apart because the status can be locked while the rest stays open.
    QTest::addColumn<int>("user_type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<QString>("own_account");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("status_locked");

    QTest::newRow("manager, an ordinary account") << 4 << "" << "ac-2" << "ac-9" << false << false;
    QTest::newRow("super user, an ordinary account") << 5 << "" << "ac-2" << "ac-9" << false << false;
    QTest::newRow("special account") << 5 << "" << "any_account" << "ac-9" << true << true;
    QTest::newRow("read only") << 4 << "<read_only>1</read_only>" << "ac-2" << "ac-9" << true << true;
    QTest::newRow("manager barred from accounts") << 4 << "<cannot_edit_accounts>1</cannot_edit_accounts>" << "ac-2"
                                                  << "ac-9" << true << true;
    QTest::newRow("super user barred from accounts") << 5 << "<cannot_edit_accounts>1</cannot_edit_accounts>"
                                                     << "ac-2" << "ac-9" << true << true;
    // The user's own account is the one in view here, ac-2 on both sides. It is the one row in
    // which the two locks differ.
    QTest::newRow("own account: all but the status") << 4 << "" << "ac-2" << "ac-2" << false << true;
}

void tst_page_accounts_view::view_locks()
{
    QFETCH(int, user_type);
    QFETCH(QString, rights);
    QFETCH(QString, bwid);
    QFETCH(QString, own_account);
    QFETCH(bool, locked);
    QFETCH(bool, status_locked);

    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, user_type, rights, own_account);
    page.view_button_slot(bwid);
    QCOMPARE(page.tab_widget->currentIndex(), 1);
    QVERIFY(page.tab_widget->isTabEnabled(1));
    QCOMPARE(page.individual_name.is_enabled(), !locked);
    QCOMPARE(page.individual_address_3.is_enabled(), !locked);
    QCOMPARE(page.individual_results_credits.is_enabled(), !locked);
    QCOMPARE(page.individual_status.is_enabled(), !status_locked);
    QCOMPARE(page.individual_save_button->isEnabled(), !locked);
    QCOMPARE(page.logo_button->isEnabled(), !locked);
    QCOMPARE(page.fav_icon_button->isEnabled(), !locked);
    // Moving between accounts changes nothing, so these two buttons stay usable whatever the
    // locks.
    QVERIFY(page.previous_button->isEnabled());
    QVERIFY(page.next_button->isEnabled());
    // Filling the controls goes through the same widgets a user changes, so merely opening an
    // account must not be recorded as a change.
    QVERIFY(page.change_queue.isEmpty());
}

void tst_page_accounts_view::shown_values()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-1"));
    QCOMPARE(page.title_label->text(), QStringLiteral("Alpha"));
    QCOMPARE(page.individual_name.line_edit->text(), QStringLiteral("Alpha"));
    QCOMPARE(page.individual_id_number.line_edit->text(), QStringLiteral("N-ac-1"));
    QCOMPARE(combo_data(page.individual_status), QStringLiteral("1"));
    QCOMPARE(page.individual_max_users.spin_box->value(), 50);
    QCOMPARE(page.individual_max_logged_on_users.spin_box->value(), 10);
    QCOMPARE(page.individual_results_credits.spin_box->value(), 100);
    QCOMPARE(page.individual_expiry.date_edit->date(), QDate(2099, 12, 31));
    // The label joins two stored numbers, 12 users and 34 results. Only its beginning is compared,
    // which leaves room for text after them.
    QVERIFY(page.individual_number_of_users.text_label->text().startsWith(QStringLiteral("12 users, 34 results")));
    QCOMPARE(page.individual_service_display_name.line_edit->text(), QStringLiteral("Alpha tests"));
    QCOMPARE(page.individual_email_results_list.line_edit->text(), QStringLiteral("a@example.org"));
    QCOMPARE(combo_data(page.individual_payment_method), QStringLiteral("2"));
    QCOMPARE(page.individual_address_1.line_edit->text(), QStringLiteral("1 Road"));
    QCOMPARE(page.fav_icon_label->text(), QStringLiteral("alpha.ico"));
    // The button texts follow what the account holds: ac-1 has an icon, so that button offers to
    // unload it, and no logo, so the other offers to load one.
    QCOMPARE(page.fav_icon_button->text(), page.page_spec.get_tag("individual_icon_button.label_unload"));
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_load"));

    // Another account empties what it lacks; an absent payment method shows as "0".
    page.view_button_slot(QStringLiteral("ac-2"));
    QCOMPARE(page.title_label->text(), QStringLiteral("Beta"));
    QVERIFY(page.individual_address_1.line_edit->text().isEmpty());
    QCOMPARE(combo_data(page.individual_payment_method), QStringLiteral("0"));
    QVERIFY(page.fav_icon_label->text().isEmpty());
    QCOMPARE(page.fav_icon_button->text(), page.page_spec.get_tag("individual_icon_button.label_load"));
    QVERIFY(page.change_queue.isEmpty());

    // An unknown bwid shows empty, and nothing is recorded through it.
    page.view_button_slot(QStringLiteral("ac-404"));
    // With no account in view the index is -1, so a slot that records changes must test for it
    // before it looks into account_list.
    QCOMPARE(page.current_index, -1);
    QVERIFY(page.individual_name.line_edit->text().isEmpty());
    page.ic_name_slot(QStringLiteral("Whoever"));
    QVERIFY(page.change_queue.isEmpty());
}

void tst_page_accounts_view::field_changes_data()
{
    // How the user changes a field, the key queued and its value ("(none)" when nothing is queued).
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("queued");

    // Stored text is tidied as well as capitalised: the double blank becomes one and the blank at
    // the end goes, so "acme  works " is queued as "Acme works". In the next row the first
    // character typed is a blank, and the name keeps its small letter although the blank itself is
    // dropped.
    QTest::newRow("name upper-cased first") << "name" << "acme  works " << "name" << "Acme works";
    QTest::newRow("name with a leading blank kept as typed") << "name" << " acme" << "name" << "acme";
    // On the way to "Beta" the field holds "B", "Be" and "Bet", which differ from the stored name.
    // The last key makes it equal again, and the change has to leave the queue.
    QTest::newRow("name typed back to the stored one") << "name" << "Beta" << "name" << "(none)";
    QTest::newRow("id number simplified") << "id_number" << "  X  7 " << "id_number" << "X 7";
    QTest::newRow("service display name") << "service" << "Beta online" << "service_display_name" << "Beta online";
    QTest::newRow("e-mail list") << "email" << "a@b.org, c@d.org" << "email_results_to" << "a@b.org, c@d.org";
    QTest::newRow("second address line") << "address_2" << "Hill Street" << "address_2" << "Hill Street";
    // A less-than sign followed by a blank is accepted, while one followed by a letter is refused
    // as the start of a tag; refused_text_is_marked_and_not_queued() covers that side.
    QTest::newRow("a plain less-than sign") << "address_3" << "floor < 3" << "address_3" << "floor < 3";
    QTest::newRow("status") << "status" << "0" << "status" << "0";
    QTest::newRow("payment method") << "payment" << "1" << "payment_method" << "1";
    QTest::newRow("maximum users") << "max_users" << "75" << "maximum_users" << "75";
    QTest::newRow("maximum users back to stored") << "max_users" << "50" << "maximum_users" << "(none)";
    QTest::newRow("maximum logged-on users") << "max_logged_on" << "3" << "maximum_logged_on_users" << "3";
    QTest::newRow("expiry") << "expiry" << "20991130" << "expiry" << "20991130";
}

// Changes one field of ac-2 through its own widget and compares what is queued. The three tables
// sort the field names by kind of control, since lines are typed, numbers set and combo boxes
// moved to the entry with the given data; the expiry has a branch of its own.
void tst_page_accounts_view::field_changes()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, key);
    QFETCH(QString, queued);

    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));
    const QHash<QString, bw_form_control*> lines = {{"name", &page.individual_name},
                                                    {"id_number", &page.individual_id_number},
                                                    {"service", &page.individual_service_display_name},
                                                    {"email", &page.individual_email_results_list},
                                                    {"address_2", &page.individual_address_2},
                                                    {"address_3", &page.individual_address_3}};
    const QHash<QString, bw_form_control*> spins = {{"max_users", &page.individual_max_users},
                                                    {"max_logged_on", &page.individual_max_logged_on_users}};
    const QHash<QString, bw_form_control*> combos = {{"status", &page.individual_status},
                                                     {"payment", &page.individual_payment_method}};
    if (lines.contains(field))
    {
        // The stored text is selected first so that the first key replaces it; otherwise "Beta"
        // would be typed onto the end of "Beta".
        QLineEdit* edit = lines.value(field)->line_edit;
        edit->selectAll();
        // Typed key by key: every step is recorded, the last one counts.
        QTest::keyClicks(edit, input);
    }
    else if (spins.contains(field))
        spins.value(field)->spin_box->setValue(input.toInt());
    else if (combos.contains(field))
    {
        QComboBox* box = combos.value(field)->combo_box;
        const int index = box->findData(input);
        // The entries come from the installed specification. A value missing there would give
        // index -1 and clear the box, so the test stops here with a plain message.
        QVERIFY2(index >= 0, "the installed definition offers the value");
        box->setCurrentIndex(index);
    }
    else if (field == QLatin1String("expiry"))
        page.individual_expiry.date_edit->setDate(QDate::fromString(input, QStringLiteral("yyyyMMdd")));

    // The fetched column has the same name as the helper and hides it, so the helper needs this->
    // in front.
    QCOMPARE(this->queued(page, QStringLiteral("ac-2"), key), queued);
    // Nothing else of the account was queued on the way.
    if (queued == QLatin1String("(none)"))
        QVERIFY(page.change_queue.isEmpty());
    else
    {
        // One entry with one tag, however many steps led to it: "Hill Street" takes eleven key
        // presses, and they must update a single change and not add eleven.
        QCOMPARE(page.change_queue.size(), 1);
        QCOMPARE(page.change_queue.first().change_list, QStringLiteral("<tag>") + key + QStringLiteral("</tag>"));
    }
}

void tst_page_accounts_view::refused_text_is_marked_and_not_queued()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    QLineEdit* edit = page.individual_service_display_name.line_edit;
    QTest::keyClicks(edit, QStringLiteral("Beta<b"));
    // "Beta<" alone was acceptable and queued; the tag that followed withdrew it.
    QCOMPARE(queued(page, QStringLiteral("ac-2"), QStringLiteral("service_display_name")), QStringLiteral("(none)"));
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(!messages.isEmpty());
    // The message is the specification's text for refused free text, and the field is coloured as
    // well, so the user can see which one is meant.
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag("free_text_warning"));
    QVERIFY(edit->styleSheet().contains(QStringLiteral("#ff8888")));
    // Mended, it is queued and no longer marked.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // The two backspaces took away "b" and then "<", which leaves "Beta"; the rest makes "Beta
    // two".
    QTest::keyClicks(edit, QStringLiteral(" two"));
    QCOMPARE(queued(page, QStringLiteral("ac-2"), QStringLiteral("service_display_name")), QStringLiteral("Beta two"));
    QVERIFY(!edit->styleSheet().contains(QStringLiteral("#ff8888")));
}

void tst_page_accounts_view::special_account_records_nothing()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("any_account"));
    QCOMPARE(page.title_label->text(), QStringLiteral("Any organization"));
    // Even reached directly, the slots leave a special account alone.
    page.ic_name_slot(QStringLiteral("Renamed"));
    // On an ordinary account 9 would differ from the stored maximum and be queued, as the new name
    // would be. The two calls after this one would load a picture file.
    page.ic_max_users_slot(9);
    page.change_fav_icon();
    page.change_logo();
    QVERIFY(page.change_queue.isEmpty());
}

// Credits and their reason are two keys that must stay in step. The steps run on one page without
// clearing the queue, so each also shows what becomes of the reason queued by the step before. The
// stored credits of ac-2 are 100.
void tst_page_accounts_view::result_credits_and_log_entry()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));
    QSpinBox* credits = page.individual_results_credits.spin_box;
    QLineEdit* log_entry = page.individual_log_entry.line_edit;
    const QString prompt = QStringLiteral("Enter something here if you change the results credits!");
    const QString log_key = QStringLiteral("result_credits_log_entry");

    // No reason: the prompt fills the field and only the credits are queued.
    credits->setValue(150);
    QCOMPARE(log_entry->text(), prompt);
    QCOMPARE(queued(page, "ac-2", "result_credits"), QStringLiteral("150"));
    QCOMPARE(queued(page, "ac-2", log_key), QStringLiteral("(none)"));
    // The prompt itself is no reason.
    credits->setValue(160);
    QCOMPARE(queued(page, "ac-2", log_key), QStringLiteral("(none)"));

    // A reason typed first travels with the next change.
    log_entry->setText(QStringLiteral("Paid  invoice 17"));
    // The reason is read when the credits change, so it has to be in the field before this line.
    // It is tidied to single blanks and the new total is added, which gives "Paid invoice 17 -
    // Adjusted to: 200".
    credits->setValue(200);
    QCOMPARE(queued(page, "ac-2", "result_credits"), QStringLiteral("200"));
    QCOMPARE(queued(page, "ac-2", log_key), QStringLiteral("Paid invoice 17 - Adjusted to: 200"));

    // A reason that opens a tag is refused: the credits stay queued, the reason does not.
    log_entry->setText(QStringLiteral("see <b>note</b>"));
    credits->setValue(210);
    QCOMPARE(queued(page, "ac-2", "result_credits"), QStringLiteral("210"));
    // The reason queued with 200 has to go as well. Left in the queue, it would explain a change
    // to 200 beside credits of 210.
    QCOMPARE(queued(page, "ac-2", log_key), QStringLiteral("(none)"));

    // Credits put back withdraw the reason with them.
    log_entry->setText(QStringLiteral("Paid invoice 17"));
    credits->setValue(220);
    QCOMPARE(queued(page, "ac-2", log_key), QStringLiteral("Paid invoice 17 - Adjusted to: 220"));
    // 100 is the stored value, so there is no change left to explain, and the queue must end up
    // empty, not holding a reason on its own.
    credits->setValue(100);
    QVERIFY(page.change_queue.isEmpty());
}

void tst_page_accounts_view::previous_and_next_wrap()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    // Two rows are the least that can show wrapping, and order.at(size - 2) below needs them too.
    QVERIFY(page.found_table->rowCount() >= 2);
    // The order is read from the found table, whose column 0 holds the bwid, so the test does not
    // depend on how the rows are sorted.
    QStringList order;
    for (int row = 0; row < page.found_table->rowCount(); ++row)
        order.append(page.found_table->item(row, 0)->text());
    page.view_button_slot(order.last());
    page.display_next_account(true);
    QCOMPARE(shown(page), order.first());
    page.display_previous_account(true);
    QCOMPARE(shown(page), order.last());
    // A plain step back from the last row, to show that the wrap before it left the position
    // right.
    page.display_previous_account(true);
    QCOMPARE(shown(page), order.at(order.size() - 2));
}

void tst_page_accounts_view::display_levels()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-1"));
    // The level is set and applied directly to start from the bottom, as the page was built at
    // level 1.
    page.individual_display_level = 0;
    page.apply_individual_display_level();
    // isHidden() reports a widget that was itself hidden, which works although this page is never
    // shown; isVisible() would be false at both levels.
    QVERIFY(page.logo_button->isHidden());
    QVERIFY(page.fav_icon_label->isHidden());
    QVERIFY(!page.individual_minus_button->isEnabled());
    QVERIFY(page.individual_plus_button->isEnabled());
    page.individual_show_button_slot(true);
    QCOMPARE(page.individual_display_level, 1);
    QVERIFY(!page.logo_button->isHidden());
    QVERIFY(!page.fav_icon_button->isHidden());
    QVERIFY(page.individual_minus_button->isEnabled());
    QVERIFY(!page.individual_plus_button->isEnabled());
    // Never beyond the top level.
    page.individual_show_button_slot(true);
    // The plus button is already disabled at level 1, but the slot can still be called, so it has
    // to keep the limit itself.
    QCOMPARE(page.individual_display_level, 1);
}

void tst_page_accounts_view::logo_through_the_page()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.individual_display_level = 1;
    page.view_button_slot(QStringLiteral("ac-2"));
    // 600 by 300 comes out as 180 by 90, a factor of 0.3 that keeps the shape. The height decides
    // here: at the width of 200 that a 400 by 100 picture gets in logo_files_data(), it would be
    // 100 high.
    answers.open_name = file_with(QStringLiteral("banner.png"), picture_bytes(600, 300, "PNG"));
    page.change_logo();
    QCOMPARE(answers.open_folders.size(), 1);
    QCOMPARE(answers.open_folders.first(), bw_tag_record::folder_path(1));
    // Queued once its picture has come.
    QTRY_VERIFY(queued(page, "ac-2", "logo_data") != QLatin1String("(none)"));
    const QString element = queued(page, "ac-2", "logo_data");
    // Just the beginning is compared, because the picture's own data is carried further on in the
    // element; the next check decodes it from there.
    QVERIFY(element.startsWith(
        QStringLiteral("<lhtml><img src=\"bw_account_logo.png\" width=\"180\" height=\"90\" border=\"0\"></lhtml>")));
    QCOMPARE(bw_account_picture::logo_image(element).size(), QSize(180, 90));
    QTRY_COMPARE(logo_size(page), QSize(180, 90));
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_unload"));

    // The button now removes it.
    page.change_logo();
    // Still one dialog: taking a logo off asks for no file. The queued value is now empty, which
    // is a change to be saved and not the same as "(none)".
    QCOMPARE(answers.open_folders.size(), 1);
    QCOMPARE(queued(page, "ac-2", "logo_data"), QString());
    QCOMPARE(logo_size(page), QSize());
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_load"));

    // A stored logo shows with its account; the button then offers removal.
    page.change_queue.clear();
    page.view_button_slot(QStringLiteral("ac-3"));
    QTRY_COMPARE(logo_size(page), QSize(60, 30));
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_unload"));
    page.view_button_slot(QStringLiteral("ac-2"));
    // No wait is needed here. ac-2 has neither a stored nor a queued logo, so the label must be
    // empty at once and not keep the picture of ac-3.
    QCOMPARE(logo_size(page), QSize());
}

void tst_page_accounts_view::logo_files_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QSize>("size");

    // Small enough already, so both its size and its format stay, and src ends in .jpg. The bitmap
    // further down changes to PNG but keeps its size.
    QTest::newRow("small jpeg kept") << "crest.jpg" << picture_bytes(120, 60, "JPG") << "bw_account_logo.jpg"
                                     << QSize(120, 60);
    QTest::newRow("wide picture scaled") << "wide.png" << picture_bytes(400, 100, "PNG") << "bw_account_logo.png"
                                         << QSize(200, 50);
    // The quote in this name would end the src attribute if the name were copied into the element.
    // The element carries a fixed name instead, and just the ending depends on the picture.
    QTest::newRow("hostile file name") << "a.png\" onerror=\"alert(1)" << picture_bytes(40, 40, "PNG")
                                       << "bw_account_logo.png" << QSize(40, 40);
    QTest::newRow("bitmap stored as png") << "crest.bmp" << picture_bytes(40, 20, "BMP") << "bw_account_logo.png"
                                          << QSize(40, 20);
}

void tst_page_accounts_view::logo_files()
{
    QFETCH(QString, file_name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, src);
    QFETCH(QSize, size);

    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));
    answers.open_name = file_with(file_name, bytes);
    QVERIFY(!answers.open_name.isEmpty());
    page.change_logo();
    // The change is queued after the picture has been decoded, not when change_logo() returns, so
    // reading the queue at once would be too early.
    QTRY_VERIFY(queued(page, "ac-2", "logo_data") != QLatin1String("(none)"));
    const QString element = queued(page, "ac-2", "logo_data");
    QVERIFY2(element.startsWith(QStringLiteral("<lhtml><img src=\"") + src + QStringLiteral("\" width=\"")
                                + QString::number(size.width()) + QStringLiteral("\" height=\"")
                                + QString::number(size.height()) + QStringLiteral("\" border=\"0\"></lhtml>")),
             qPrintable(element.left(100)));
    QTRY_COMPARE(logo_size(page), size);
}

void tst_page_accounts_view::logo_refused_files_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("message");

    // The message column tells the refusals apart: a file whose bytes are no picture is reported,
    // while a cancelled dialog, an empty file and a missing one pass without a word. None of them
    // may queue anything.
    QTest::newRow("cancelled") << "" << QByteArray() << false;
    QTest::newRow("not a picture") << "notes.png" << QByteArray("plain words") << true;
    QTest::newRow("empty file") << "empty.png" << QByteArray() << false;
    QTest::newRow("missing file") << "missing.png" << QByteArray() << false;
}

void tst_page_accounts_view::logo_refused_files()
{
    QFETCH(QString, file_name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, message);

    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));
    // This path leads into a folder that is never made, so there is nothing to open. For the
    // cancelled row neither branch runs and open_name stays empty.
    if (file_name == QLatin1String("missing.png"))
        answers.open_name = folder.path() + QStringLiteral("/nowhere/missing.png");
    else if (!file_name.isEmpty())
        answers.open_name = file_with(file_name, bytes);
    // Attached after logging on and opening the account, so that messages from those steps are not
    // counted as a refusal.
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    page.change_logo();
    // A refusal is told once the picture's checks have answered.
    if (message)
        QTRY_VERIFY(!messages.isEmpty());
    QVERIFY(page.change_queue.isEmpty());
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_load"));
    QCOMPARE(!messages.isEmpty(), message);
}

// A chosen logo and a stored one are decoded away from the window's thread,
// from a worker that sleeps on each: the window keeps ticking meanwhile, and
// each shows when it has come.
void tst_page_accounts_view::logo_decoded_while_the_window_ticks()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    QVERIFY(shown_on_ac_2(page));
    answers.open_name = file_with(QStringLiteral("wide.png"), picture_bytes(400, 100, "PNG"));
    // Made before the click, because the worker has to be slowed down by the time the first
    // picture is handed to it.
    slow_pictures ticks(0.2);
    QTest::mouseClick(page.logo_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(logo_size(page), QSize(200, 50), 20000);
    QVERIFY(queued(page, "ac-2", "logo_data").contains(QLatin1String("width=\"200\" height=\"50\"")));
    // Another account's stored logo, shown as the account opens.
    page.view_button_slot(QStringLiteral("ac-3"));
    QTRY_COMPARE_WITH_TIMEOUT(logo_size(page), QSize(60, 30), 20000);
    // Stopping gives the longest gap seen so far and ends the slowing, so the second measurement
    // below runs without it.
    const qint64 longest = ticks.stop();
    // Both shown again, decoded without the worker's sleep: what the window
    // costs anyway.
    window_ticks plain;
    // ac-2 has no stored logo; the one that shows again is the queued change, which has not been
    // saved.
    page.view_button_slot(QStringLiteral("ac-2"));
    QTRY_COMPARE_WITH_TIMEOUT(logo_size(page), QSize(200, 50), 20000);
    page.view_button_slot(QStringLiteral("ac-3"));
    QTRY_COMPARE_WITH_TIMEOUT(logo_size(page), QSize(60, 30), 20000);
    const qint64 at_hand = plain.stop();
    std::printf("longest gap between the window's ticks while the logos came: %lld ms (%lld ms at hand)\n",
                static_cast<long long>(longest), static_cast<long long>(at_hand));
    // The limit is relative to what the same views cost without the sleep: with 30 ms at hand, up
    // to 130 ms passes. A fixed limit would depend on the speed of the machine.
    QVERIFY2(longest <= at_hand + 100, qPrintable(QString::number(longest)));
}

// The stored logo's picture is still on its way when the person takes the
// logo off: the label stays empty once the picture comes, as the queued
// change holds no logo, and the button offers loading one.
void tst_page_accounts_view::logo_taken_off_while_its_picture_comes()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    QVERIFY(shown_on_ac_2(page));
    slow_pictures ticks(0.2);
    page.view_button_slot(QStringLiteral("ac-3"));
    // Without this check the test could pass for the wrong reason, with the picture already there
    // before the click.
    QVERIFY(page.logo_pictures->on_its_way());
    // The button follows the account's data and not the label, so it offers removal while the
    // picture is still to come.
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_unload"));
    QTest::mouseClick(page.logo_button, Qt::LeftButton);
    QCOMPARE(queued(page, "ac-3", "logo_data"), QString());
    // Waits until nothing is outstanding, so that a picture arriving late has had its chance to
    // fill the label before the label is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!page.logo_pictures->on_its_way(), 20000);
    QCOMPARE(logo_size(page), QSize());
    QCOMPARE(page.logo_button->text(), page.page_spec.get_tag("individual_logo_button.label_load"));
    // Shown again, the stored logo comes whole.
    page.change_queue.clear();
    // The removal was dropped from the queue, and going by way of ac-2 makes the page set up ac-3
    // afresh.
    page.view_button_slot(QStringLiteral("ac-2"));
    page.view_button_slot(QStringLiteral("ac-3"));
    QTRY_COMPARE_WITH_TIMEOUT(logo_size(page), QSize(60, 30), 20000);
}

void tst_page_accounts_view::fav_icon_through_the_page()
{
    scripted_answers answers;
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("ac-2"));

    // Cancelled: nothing.
    page.change_fav_icon();
    QVERIFY(page.change_queue.isEmpty());

    // The length is given because the bytes contain zeros; without it the array would end at the
    // first one and be empty.
    const QByteArray icon("\x00\x00\x01\x00\x01\x00icon", 10);
    answers.open_name = file_with(QStringLiteral("beta.site.ico"), icon);
    page.change_fav_icon();
    // The name is cut at its first dot and ends in .ico again: "beta.site.ico" becomes "beta.ico".
    // The bytes themselves are queued as base64, which is why they are decoded before they are
    // compared.
    QCOMPARE(queued(page, "ac-2", "fav_icon_name"), QStringLiteral("beta.ico"));
    QCOMPARE(QByteArray::fromBase64(queued(page, "ac-2", "fav_icon_data").toLatin1()), icon);
    QCOMPARE(page.fav_icon_label->text(), QStringLiteral("beta.ico"));
    QCOMPARE(page.fav_icon_button->text(), page.page_spec.get_tag("individual_icon_button.label_unload"));

    // Removing queues both values empty.
    page.change_fav_icon();
    QCOMPARE(queued(page, "ac-2", "fav_icon_name"), QString());
    QCOMPARE(queued(page, "ac-2", "fav_icon_data"), QString());
    QVERIFY(page.fav_icon_label->text().isEmpty());

    // A file name that would open a tag in the record is refused.
    page.change_queue.clear();
    answers.open_name = file_with(QStringLiteral("<b>x.ico"), icon);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    page.change_fav_icon();
    // The queue was cleared beforehand so that this check sees just the refused file. Name and
    // data go together: a refused name must not leave its data queued.
    QVERIFY(page.change_queue.isEmpty());
    QCOMPARE(messages.size(), 1);
}

void tst_page_accounts_view::change_history()
{
    bw_page_accounts page(nullptr, page_text(), detailed);
    log_on(page, 5);
    QSignalSpy commands(&page, &bw_page_accounts::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_accounts::msg_display);
    // No account has been opened yet, so there is no bwid to ask for: a warning appears and no
    // command goes out.
    page.show_change_history_slot();
    QVERIFY(commands.isEmpty());
    QCOMPARE(messages.last().first().toString(), page.page_spec.get_tag("no_selected_account_warning"));

    page.view_button_slot(QStringLiteral("ac-2"));
    page.show_change_history_slot();
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().at(0).toString(),
             QStringLiteral("<cmd>send_change_history</cmd><type>accounts</type><bwid>ac-2</bwid>"));
    QCOMPARE(commands.first().at(1).toInt(), 40000);
    QTableWidget* history = page.individual_change_history.code_table;
    QCOMPARE(history->rowCount(), 1);

    // Another account's history is ignored; the shown one's fills the table.
    const QString change = QStringLiteral("<change><in_username>Ann</in_username><in_userid>u-7</in_userid>"
                                          "<in_date>20260101120000</in_date></change>");
    // Three changes are sent for the wrong account, so that filling the table by mistake would
    // give three rows, which can be told from the one row there now.
    page.data_available_slot(QStringLiteral("change_history_data"),
                             QStringLiteral("<bwid>ac-3</bwid>") + change + change + change);
    QCOMPARE(history->rowCount(), 1);
    page.data_available_slot(QStringLiteral("change_history_data"), QStringLiteral("<bwid>ac-2</bwid>") + change + change);
    // Two rows for two changes: the row that stood there while the answer was awaited is replaced,
    // not added to.
    QCOMPARE(history->rowCount(), 2);
    QVERIFY(!history->isHidden());

    // Showing another account empties and hides it.
    page.view_button_slot(QStringLiteral("ac-3"));
    // Left in place, the rows would look like the history of ac-3.
    QCOMPARE(history->rowCount(), 0);
    QVERIFY(history->isHidden());
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_page_accounts_view)
#include "tst_page_accounts_view.moc"
