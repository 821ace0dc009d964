/*
 * Runs the users page on canned records and checks what it shows, queues and sends. Apart from two
 * static text helpers that are called directly, each test builds its own bw_page_users, logs on
 * through a shared fixture, opens a user with view_button_slot and then works the widgets or calls
 * the slots. Edits are read back from page.change_queue, where a changed field waits until it is
 * withdrawn or the user moves on. Commands and messages leave the page as signals, so a QSignalSpy
 * catches them, usually attached after the logon so that logon traffic is not counted. Replies are
 * fed in by hand through update_data and data_available_slot.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_tag_record.h"
#include "users_page_logon.h"

// The users page's view tab over local tables: showing a user, locks, choice
// refills, field slots, templates, histories and e-mailing details.
class tst_page_users_individual : public QObject
{
    Q_OBJECT

    users_page_logon logon;

    static QString page_text() { return users_page_logon::page_text(); }

    // Derives the names from the bwid so that expected texts can be worked out: u-2 becomes first
    // name Fu-2, last name Lu-2 and username nameu-2. The extra text is appended as ready-made
    // tags after the account.
    static QString user(const QString& bwid, int type, const QString& account, const QString& extra = QString())
    {
        return users_page_logon::user(bwid, type, QStringLiteral("F") + bwid, QStringLiteral("L") + bwid,
                                      QStringLiteral("name") + bwid,
                                      QStringLiteral("<account_id>") + account + QStringLiteral("</account_id>") + extra);
    }

    // u-1 is the logged-on user; u-2, u-3 candidates of ac-1; u-4 a tutor of
    // ac-1; u-5 a candidate of ac-2; u-6 a database manager; u-7 a super user;
    // u-8 a candidate whose username is an address.
    void log_on(bw_page_users& page, int type, const QString& rights = QString())
    {
        // Set again on each call, because logon is one member shared by all the tests. ug-4
        // belongs to ac-12, whose id begins with ac-1, so a match on part of an account id would
        // wrongly list it for users of ac-1. ug-3 is open to any account.
        logon.group_records = QStringList{
            QStringLiteral("<bwid>ug-1</bwid><name>One</name><account_id><a>ac-1</a></account_id>"),
            QStringLiteral("<bwid>ug-2</bwid><name>Two</name><account_id><a>ac-2</a></account_id>"),
            QStringLiteral("<bwid>ug-3</bwid><name>Every</name><account_id><a>any_account</a></account_id>"),
            QStringLiteral("<bwid>ug-4</bwid><name>Near</name><account_id><a>ac-12</a></account_id>")};
        // Each type and account pair the tests use leads to a different id, so a wrong filter
        // shows at once: candidates of ac-1 get c-1, tutors of any account get c-2, and candidates
        // of ac-2 get c-3.
        logon.content_records = QStringList{
            QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
                           "<candidate_access><available>see_individual_membership</available></candidate_access>"),
            QStringLiteral("<bwid>c-2</bwid><name>Exam two</name><c_type>1</c_type><account_id><a>any_account</a></account_id>"
                           "<tutor_access><available>see_individual_membership</available></tutor_access>"),
            QStringLiteral("<bwid>c-3</bwid><name>Exam three</name><c_type>1</c_type><account_id><a>ac-2</a></account_id>"
                           "<candidate_access><available>see_individual_membership</available></candidate_access>")};
        // The first record takes the type being logged on, so u-1 always matches the session. u-8
        // is written out by hand because user() would give it a username that is not an address.
        logon.log_on(page, type,
                     {user("u-1", type, "ac-1"),
                      user("u-2", 1, "ac-1",
                           "<user_groups><g>ug-1</g></user_groups><extra_time>15</extra_time>"
                           "<edit_rs><can_verify>1</can_verify></edit_rs><email_results_to><e>t@x.org</e></email_results_to>"
                           "<user_email_address>bryn@example.org</user_email_address>"),
                      user("u-3", 1, "ac-1"), user("u-4", 2, "ac-1", "<linked_content><c>c-2</c></linked_content>"),
                      user("u-5", 1, "ac-2"), user("u-6", 4, "ac-1"), user("u-7", 5, "ac-1"),
                      QStringLiteral("<bwid>u-8</bwid><user_type>1</user_type><username>cai@example.org</username>"
                                     "<user_email_address>cai@example</user_email_address><account_id>ac-1</account_id>")},
                     QStringLiteral("<date_format_long_no_day>yyyy-MM-dd</date_format_long_no_day>"), rights);
    }

    // Column 0 holds the id, while column 1 carries the text and the tick. Hidden rows are
    // included and the row order is kept, so callers can use an index in this list as a row
    // number.
    static QStringList list_ids(bw_page_users& page, const QString& key)
    {
        QStringList ids;
        const QTableWidget* table = page.individual_control(key)->list_table;
        for (int row = 0; row < table->rowCount(); ++row)
            ids.append(table->item(row, 0)->text());
        return ids;
    }

    // The privileges table keeps its rows and hides those that do not suit the shown type, so
    // unlike list_ids this has to leave out hidden rows.
    static QStringList shown_privileges(bw_page_users& page)
    {
        QStringList codes;
        const QTableWidget* table = page.individual_control(QStringLiteral("edit_rs"))->list_table;
        for (int row = 0; row < table->rowCount(); ++row)
        {
            if (!table->isRowHidden(row))
                codes.append(table->item(row, 0)->text());
        }
        return codes;
    }

    // Looks the key up as a whole tag in the change list of the user's entries. The text (none)
    // keeps an absent change apart from a change to an empty value, which comes back as an empty
    // string.
    static QString queued(const bw_page_users& page, const QString& bwid, const QString& key)
    {
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid == bwid && entry.change_list.contains(QStringLiteral("<tag>") + key + QStringLiteral("</tag>")))
                return entry.change_data.get_tag(key);
        }
        return QStringLiteral("(none)");
    }

    // The first argument of each caught signal is the command text. The number in the second
    // argument is checked separately where it matters.
    static QStringList commands(const QSignalSpy& spy)
    {
        QStringList sent;
        for (const QList<QVariant>& call : spy)
            sent.append(call.at(0).toString());
        return sent;
    }

private slots:
    // Qt Test runs the private slots as tests in the order they are declared. A slot whose name
    // ends in _data is not a test itself but supplies the rows for the test whose name it extends,
    // so the two must be renamed together.
    void show_user();
    void locks_data();
    void locks();
    void refills();
    void pushed_account_and_type_refill();
    void unknown_bwid_asks_for_nothing();
    void previous_and_next();
    void field_slots_data();
    void field_slots();
    void choice_slots();
    void withdrawn_when_typed_back();
    void table_slots();
    void type_rule_data();
    void type_rule();
    void display_level();
    void template_text_data();
    void template_text();
    void template_not_stored();
    void histories();
    void activity_rows_data();
    void activity_rows();
    void addresses_data();
    void addresses();
    void email_details();
};

// Opening a user has to fill every kind of control from the record, ask for the live data and
// results, and leave no trace of the filling as an edit.
void tst_page_users_individual::show_user()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 4);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy live(&page, &bw_page_users::get_live_user_info);
    page.view_button_slot(QStringLiteral("u-2"));
    QCOMPARE(page.tab_widget->currentIndex(), 1);
    QVERIFY(page.tab_widget->isTabEnabled(1));
    QCOMPARE(page.title_label->text(), QStringLiteral("Fu-2 Lu-2 (nameu-2)"));
    const bw_form_control* password = page.individual_control(QStringLiteral("password"));
    // The edit holds a fixed mask of five stars instead of the stored password. Typing that mask
    // back therefore counts as no change, which field_slots checks.
    QCOMPARE(password->line_edit->text(), QStringLiteral("*****"));
    QCOMPARE(password->line_edit->echoMode(), QLineEdit::Password);
    QCOMPARE(page.individual_control(QStringLiteral("extra_time"))->spin_box->value(), 15);
    QCOMPARE(page.individual_control(QStringLiteral("account_id"))->combo_box->currentData().toString(),
             QStringLiteral("ac-1"));
    // One stored address still gives ten rows, which leaves empty ones to type further addresses
    // into.
    QCOMPARE(page.individual_control(QStringLiteral("email_results_to"))->entry_table->rowCount(), 10);
    QCOMPARE(page.individual_control(QStringLiteral("email_results_to"))->entry_table->item(0, 0)->text(),
             QStringLiteral("t@x.org"));
    const QTableWidget* groups_list = page.individual_control(QStringLiteral("user_groups"))->list_table;
    QCOMPARE(groups_list->item(list_ids(page, QStringLiteral("user_groups")).indexOf("ug-1"), 1)->checkState(),
             Qt::Checked);
    // Filling the widgets in code fires the same change signals as a user's typing. The queue must
    // still be empty afterwards, and the filling flag must be down again or later real edits would
    // be missed.
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(!page.filling);
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.at(0).at(0).toString(), QStringLiteral("u-2"));
    QCOMPARE(commands(sent), QStringList{QStringLiteral("<cmd>editor_get_user_results</cmd><bwid>u-2</bwid>")});
    QCOMPARE(sent.at(0).at(1).toInt(), 20000);
    QCOMPARE(page.live_panel.bwid, QStringLiteral("u-2"));
    QVERIFY(page.live_panel.title_label && page.live_panel.container);
    QVERIFY(page.live_panel.title_label->isHidden());

    // Database managers and super users have no results to ask for; the area is made afresh.
    QPointer<QWidget> old_container = page.live_panel.container;
    sent.clear();
    page.view_button_slot(QStringLiteral("u-6"));
    QVERIFY(sent.isEmpty());
    // A QPointer turns null when its widget is destroyed, so this shows that the old area is
    // really gone by the time view_button_slot returns, and not just covered by the new one.
    QVERIFY(!old_container);
    QCOMPARE(page.results_layout->indexOf(page.result_list_layout.data()) >= 0, true);
}

// Each row gives the logged-on type, the rights in its record, the user shown, and a string of
// seven digits where 1 means open and 0 means locked.
void tst_page_users_individual::locks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("shown");
    // Enabled state of username, first name, user type, status, user groups, password, save button.
    QTest::addColumn<QString>("enabled");

    QTest::newRow("manager, no rights") << 4 << QString() << "u-2" << "1111111";
    // Nobody edits their own record here, not even a super user: all fields and the save button
    // are locked although no right forbids it.
    QTest::newRow("own record") << 4 << QString() << "u-1" << "0000000";
    QTest::newRow("super user's own record") << 5 << QString() << "u-1" << "0000000";
    QTest::newRow("read only") << 4 << "<read_only>1</read_only>" << "u-2" << "0000000";
    // The same right acts differently by type. For a manager it clears the first digit only,
    // giving 0111111, while in the next row a super user keeps 1111111.
    QTest::newRow("manager without usernames") << 4 << "<username_r>1</username_r>" << "u-2" << "0111111";
    QTest::newRow("super user keeps usernames") << 5 << "<username_r>1</username_r>" << "u-2" << "1111111";
    // Of the controls checked here this right closes the first name alone, so only the second
    // digit falls.
    QTest::newRow("without details") << 3 << "<user_details_r>1</user_details_r>" << "u-2" << "1011111";
    // Four rights at once clear digits three to six. Username, first name and the save button stay
    // open, hence 1100001.
    QTest::newRow("without type, status, groups, password")
        << 4 << "<user_type_r>1</user_type_r><user_status_r>1</user_status_r><user_groups_r>1</user_groups_r>"
                "<user_password_r>1</user_password_r>"
        << "u-2" << "1100001";
}

void tst_page_users_individual::locks()
{
    QFETCH(int, type);
    QFETCH(QString, rights);
    QFETCH(QString, shown);
    QFETCH(QString, enabled);
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, type, rights);
    page.view_button_slot(shown);
    QString state;
    // The order of these keys fixes the position of each digit in the locks_data strings. A key
    // added or moved here needs the same change in every row there.
    for (const char* key : {"username", "first_name", "user_type", "status", "user_groups", "password"})
    {
        const bw_form_control* control = page.individual_control(QLatin1String(key));
        // A locked list stays scrollable; its ticks lock.
        const bool open = control->list_table ? bool(control->list_table->item(0, 1)->flags() & Qt::ItemIsUserCheckable)
                                              : control->is_enabled();
        state += open ? QLatin1Char('1') : QLatin1Char('0');
    }
    state += page.individual_save_button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(state, enabled);
    // The save-as button has no digit of its own, because it must follow the save button, which is
    // the last one.
    QCOMPARE(page.save_as_button->isEnabled(), enabled.endsWith(QLatin1Char('1')));
}

// The choice lists depend on the shown user's account and type. They should be rebuilt when one of
// those changes, and kept as they are when it does not.
void tst_page_users_individual::refills()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    // Account ac-1: its own groups and those of any account, not ac-12's or ac-2's, even for a super user.
    QCOMPARE(list_ids(page, QStringLiteral("user_groups")), (QStringList{"ug-3", "ug-1"}));
    // c-2 is open to tutors only and c-3 belongs to ac-2, so a candidate of ac-1 is left with c-1.
    QCOMPARE(list_ids(page, QStringLiteral("linked_content")), QStringList{"c-1"});
    QCOMPARE(shown_privileges(page), QStringList{"can_verify"});

    // Marks in the lists show whether they are filled again.
    auto mark = [&page](const char* key) {
        // A rebuilt list gets its texts from the records again, so this overwritten text survives
        // only if the list was left alone.
        page.individual_control(QLatin1String(key))->list_table->item(0, 1)->setText(QStringLiteral("marked"));
    };
    auto marked = [&page](const char* key) {
        return page.individual_control(QLatin1String(key))->list_table->item(0, 1)->text() == QLatin1String("marked");
    };
    mark("user_groups");
    mark("linked_content");
    // u-3 has the same account and type as u-2, so both lists would come out the same and must not
    // be filled again.
    page.view_button_slot(QStringLiteral("u-3"));
    QVERIFY(marked("user_groups"));
    QVERIFY(marked("linked_content"));

    // Only the type changes: linked content and privileges follow it, the groups stay.
    page.view_button_slot(QStringLiteral("u-4"));
    // Groups are chosen by account alone, and u-4 is still in ac-1, so the mark set before u-3 was
    // opened is still there.
    QVERIFY(marked("user_groups"));
    QCOMPARE(list_ids(page, QStringLiteral("linked_content")), QStringList{"c-2"});
    QVERIFY(shown_privileges(page).contains(QStringLiteral("can_amend_results")));
    QVERIFY(!shown_privileges(page).contains(QStringLiteral("can_verify")));
    // The stored linked content is ticked in the new list.
    QCOMPARE(page.individual_control(QStringLiteral("linked_content"))->list_table->item(0, 1)->checkState(), Qt::Checked);

    // Here both the account and the type differ from u-4, so both lists change: ug-2 replaces ug-1
    // beside the group for any account, and c-3 is the one exam for candidates of ac-2.
    page.view_button_slot(QStringLiteral("u-5"));
    QCOMPARE(list_ids(page, QStringLiteral("user_groups")), (QStringList{"ug-3", "ug-2"}));
    QCOMPARE(list_ids(page, QStringLiteral("linked_content")), QStringList{"c-3"});

    // A database manager gets no linked content to choose.
    page.view_button_slot(QStringLiteral("u-6"));
    QVERIFY(list_ids(page, QStringLiteral("linked_content")).isEmpty());
}

// A bwid with no record must leave an empty view that sends no request and queues no edit.
void tst_page_users_individual::unknown_bwid_asks_for_nothing()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 4);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.view_button_slot(QStringLiteral("u-99"));
    QVERIFY(sent.isEmpty());
    // The title is first name, last name and username in brackets. With all three empty only the
    // two blanks and the brackets remain.
    QCOMPARE(page.title_label->text(), QStringLiteral("  ()"));
    // Nothing typed is recorded for nobody.
    page.individual_control(QStringLiteral("first_name"))->line_edit->setText(QStringLiteral("Typed"));
    QVERIFY(page.change_queue.isEmpty());
}

// Stepping follows the row order of found_table and wraps at both ends: next from the last row
// shows the first, and previous from the first row shows the last.
void tst_page_users_individual::previous_and_next()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    // With fewer than three rows the first, second and last would not all be different users, and
    // a wrong step could pass unnoticed.
    QVERIFY(page.found_table->rowCount() >= 3);
    const QString first = page.found_table->item(0, 0)->text();
    const QString second = page.found_table->item(1, 0)->text();
    const QString last = page.found_table->item(page.found_table->rowCount() - 1, 0)->text();
    page.view_button_slot(last);
    page.display_next_user(true);
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("bwid")), first);
    page.display_next_user(true);
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("bwid")), second);
    // Two steps back from the second row: the first lands on row 0 and the next wraps round to the
    // last.
    page.display_previous_user(true);
    page.display_previous_user(true);
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("bwid")), last);
    // The buttons step once per click.
    page.next_button->click();
    // A button connected twice would move two rows on a single click, which the direct slot calls
    // above could not show.
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("bwid")), first);
    page.previous_button->click();
    QCOMPARE(page.shown_record.get_tag(QStringLiteral("bwid")), last);

    // A shown user outside the found rows stays shown.
    page.view_button_slot(QStringLiteral("u-99"));
    page.display_next_user(true);
    // u-99 is in no row, so there is no position to step from, and the empty record stays as it
    // was.
    QCOMPARE(page.shown_record.data, QString());
    QCOMPARE(page.title_label->text(), QStringLiteral("  ()"));
}

// Each row gives a field, the text typed, and the value expected in the queue. Here (none) means
// that nothing may be queued, either because the text is refused or because it counts as
// unchanged.
void tst_page_users_individual::field_slots_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first name upper-cased") << "first_name" << "ada" << "Ada";
    // Runs of blanks shrink to one and the blank at the end goes, so the value is stored in a
    // single form however it was typed.
    QTest::newRow("blanks made single") << "first_name" << "Ann   Lee " << "Ann Lee";
    // Clearing a field is a change of its own. It has to be queued as an empty value and not be
    // taken for nothing typed.
    QTest::newRow("empty first name") << "first_name" << "" << "";
    QTest::newRow("title") << "title" << "dr" << "Dr";
    QTest::newRow("middle name") << "middle_name" << "jo" << "Jo";
    QTest::newRow("last name") << "last_name" << "smith" << "Smith";
    // Usernames lose their blanks and capitals, so Big Name is queued as bigname. The password and
    // e-mail rows follow the same pattern.
    QTest::newRow("username") << "username" << "Big Name" << "bigname";
    QTest::newRow("password") << "password" << "Pass Word" << "password";
    QTest::newRow("password mask typed back") << "password" << "*****" << "(none)";
    QTest::newRow("e-mail") << "user_email_address" << "A @B.Com" << "a@b.com";
    // Only some fields are tidied. A student number is queued just as typed, with its capital and
    // its blank.
    QTest::newRow("student number unchanged") << "studentno" << "Ab 1" << "Ab 1";
    QTest::newRow("town") << "town" << "Upton" << "Upton";
    QTest::newRow("other line 3") << "other_line_3" << "x y" << "x y";
    // A less-than sign directly before a letter could be read as the start of a tag in the record
    // text, so it is refused. The next row has a blank after the sign and passes unchanged.
    QTest::newRow("markup refused") << "last_name" << "a<b" << "(none)";
    QTest::newRow("plain less-than kept") << "address" << "a < b" << "a < b";
}

void tst_page_users_individual::field_slots()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    QLineEdit* edit = page.individual_control(key)->line_edit;
    // QLineEdit reports a change only when the text differs, so typing x first makes sure the
    // second setText is noticed, even for the mask that is already shown. It also queues a change,
    // so the rows expecting (none) prove that the earlier entry is taken back.
    edit->setText(QStringLiteral("x"));
    edit->setText(typed);
    QCOMPARE(queued(page, QStringLiteral("u-2"), key), expected);
    // The control keeps what was typed.
    QCOMPARE(edit->text(), typed);
    if (typed.contains(QLatin1String("<b")))
        QVERIFY(!messages.isEmpty());
}

// Covers the controls that are picked from rather than typed into: two combo boxes, two dates and
// a spin box. Each change goes into the queue for u-2, and leaving the user then puts the whole
// queue to a question.
void tst_page_users_individual::choice_slots()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    QComboBox* status = page.individual_control(QStringLiteral("status"))->combo_box;
    // Entries are found by their stored code and not by their label, so the test does not depend
    // on the wording shown.
    status->setCurrentIndex(status->findData(QStringLiteral("0")));
    QCOMPARE(queued(page, "u-2", "status"), QStringLiteral("0"));
    QComboBox* account = page.individual_control(QStringLiteral("account_id"))->combo_box;
    account->setCurrentIndex(account->findData(QStringLiteral("ac-2")));
    QCOMPARE(queued(page, "u-2", "account_id"), QStringLiteral("ac-2"));
    // An entry without data queues nothing.
    account->addItem(QStringLiteral("no data"));
    // An item added without data gives an invalid currentData. The ac-2 queued before must stay,
    // instead of being overwritten by an empty account.
    account->setCurrentIndex(account->count() - 1);
    QCOMPARE(queued(page, "u-2", "account_id"), QStringLiteral("ac-2"));
    // Dates are queued as year, month and day with leading zeros and no separators, so 3 February
    // 2001 becomes 20010203.
    page.individual_control(QStringLiteral("dob"))->date_edit->setDate(QDate(2001, 2, 3));
    QCOMPARE(queued(page, "u-2", "dob"), QStringLiteral("20010203"));
    page.individual_control(QStringLiteral("regdate"))->date_edit->setDate(QDate(2026, 12, 1));
    QCOMPARE(queued(page, "u-2", "regdate"), QStringLiteral("20261201"));
    page.individual_control(QStringLiteral("extra_time"))->spin_box->setValue(45);
    QCOMPARE(queued(page, "u-2", "extra_time"), QStringLiteral("45"));

    // Moving on offers the changes; declined, they go.
    answers.answers = {false};
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.view_button_slot(QStringLiteral("u-1"));
    // Five fields are waiting by now, but they are offered together in one question.
    QCOMPARE(answers.questions.size(), 1);
    QVERIFY(page.change_queue.isEmpty());
    // Looks for the change command by name, so any other command sent on opening a user would not
    // upset the check.
    QVERIFY(!commands(sent).join(QString()).contains(QLatin1String("editor_users_change")));
}

// A queued change is compared with the stored value in its tidied form, and an edit that ends
// where it began leaves the queue again.
void tst_page_users_individual::withdrawn_when_typed_back()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    QLineEdit* first = page.individual_control(QStringLiteral("first_name"))->line_edit;
    first->setText(QStringLiteral("Other"));
    QCOMPARE(page.change_queue.size(), 1);
    // With the outer blanks removed this is the stored Fu-2, so the entry disappears altogether
    // and does not stay behind with an empty change list.
    first->setText(QStringLiteral("  Fu-2 "));
    QVERIFY(page.change_queue.isEmpty());

    // Other keys stay when one is withdrawn.
    first->setText(QStringLiteral("Other"));
    page.individual_control(QStringLiteral("extra_time"))->spin_box->setValue(30);
    first->setText(QStringLiteral("Fu-2"));
    QCOMPARE(page.change_queue.size(), 1);
    // The exact comparison shows that the first_name tag has left the entry without a trace, while
    // the other key of the same entry is untouched.
    QCOMPARE(page.change_queue.at(0).change_list, QStringLiteral("<tag>extra_time</tag>"));
    QCOMPARE(queued(page, QStringLiteral("u-2"), QStringLiteral("extra_time")), QStringLiteral("30"));
}

// A pushed account or type of the shown user rebuilds the lists that depend
// on it, ticked from the stored record, as opening the user would; a group
// the record holds stays listed and ticked though the new account lacks it.
void tst_page_users_individual::pushed_account_and_type_refill()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    // Hands update_data one changed tag of u-2 in the users table: tags_changed names the tag and
    // data_changed holds its new value. This changes the stored record, unlike an edit in a
    // control, which only goes to the queue.
    auto push = [&page](const QString& key, const QString& value) {
        page.update_data({QStringLiteral("users")},
                         {QStringLiteral("<bwid>u-2</bwid><tags_changed><tag>") + key
                          + QStringLiteral("</tag></tags_changed><data_changed><") + key + QLatin1Char('>') + value
                          + QStringLiteral("</") + key + QStringLiteral("></data_changed>")});
    };

    push(QStringLiteral("account_id"), QStringLiteral("ac-2"));
    QStringList groups = list_ids(page, QStringLiteral("user_groups"));
    // The three are ug-3 for any account, ug-2 for the new account ac-2, and ug-1, which is listed
    // only because the record still holds it.
    QCOMPARE(groups.size(), 3);
    // Only membership is checked, because the place of the group that was kept is not part of the
    // rule.
    for (const char* id : {"ug-3", "ug-2", "ug-1"})
        QVERIFY2(groups.contains(QLatin1String(id)), id);
    QCOMPARE(list_ids(page, QStringLiteral("linked_content")), QStringList{"c-3"});
    QTableWidget* groups_list = page.individual_control(QStringLiteral("user_groups"))->list_table;
    // Only ug-1 is in the stored record, so it alone may be ticked. Belonging to the new account
    // makes a group available but does not select it.
    for (int row = 0; row < groups_list->rowCount(); ++row)
        QCOMPARE(groups_list->item(row, 1)->checkState(), groups.at(row) == QLatin1String("ug-1") ? Qt::Checked : Qt::Unchecked);
    // The rebuild sets ticks in code, which fires the same signal as a click. Without the filling
    // guard the pushed change would be queued as an edit by this user.
    QVERIFY(page.change_queue.isEmpty());
    QVERIFY(!page.filling);
    // A tick of a group of the user's new account keeps the stored one.
    groups_list->item(groups.indexOf(QStringLiteral("ug-2")), 1)->setCheckState(Qt::Checked);
    // The queued value holds the full set of groups and not just the one added. If ug-1 had
    // dropped out of the list, this tick would have removed it from the user without a word.
    const QString queued_groups = queued(page, "u-2", "user_groups");
    QVERIFY2(queued_groups.contains(QLatin1String("<g>ug-2</g>")) && queued_groups.contains(QLatin1String("<g>ug-1</g>")),
             qPrintable(queued_groups));
    // Emptied by hand so that the check at the end sees only what the next two pushes leave
    // behind.
    page.change_queue.clear();

    // Back to the old account: the stored groups are ticked again.
    push(QStringLiteral("account_id"), QStringLiteral("ac-1"));
    // ug-2 is gone although it was ticked a moment ago, because that tick reached only the queue
    // and never the stored record.
    QCOMPARE(list_ids(page, QStringLiteral("user_groups")), (QStringList{"ug-3", "ug-1"}));
    // Row 1 is ug-1. The pointer taken earlier is still good, since a refill replaces the rows and
    // keeps the table widget.
    QCOMPARE(groups_list->item(1, 1)->checkState(), Qt::Checked);

    // The account is ac-1 again and the type is now tutor, so c-2 is offered and the privileges
    // switch to those of a tutor.
    push(QStringLiteral("user_type"), QStringLiteral("2"));
    QCOMPARE(list_ids(page, QStringLiteral("linked_content")), QStringList{"c-2"});
    QVERIFY(shown_privileges(page).contains(QStringLiteral("can_amend_results")));
    QVERIFY(!shown_privileges(page).contains(QStringLiteral("can_verify")));
    QVERIFY(page.change_queue.isEmpty());
}

// The three kinds of table turn their rows into tags by different rules: groups list the ticked
// ids, privileges write a 1 or 0 for each row, and addresses list the rows that are filled in.
void tst_page_users_individual::table_slots()
{
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    QTableWidget* groups_list = page.individual_control(QStringLiteral("user_groups"))->list_table;
    const int every = list_ids(page, QStringLiteral("user_groups")).indexOf(QStringLiteral("ug-3"));
    groups_list->item(every, 1)->setCheckState(Qt::PartiallyChecked);
    // Partly ticked counts as ticked, in row order.
    QCOMPARE(queued(page, "u-2", "user_groups"), QStringLiteral("<g>ug-3</g><g>ug-1</g>"));
    groups_list->item(every, 1)->setCheckState(Qt::Unchecked);
    // With ug-3 unticked the list is back to ug-1 alone, which is the stored value, so the change
    // is withdrawn as it is for a text field.
    QVERIFY(page.change_queue.isEmpty());

    QTableWidget* rights = page.individual_control(QStringLiteral("edit_rs"))->list_table;
    const int verify = list_ids(page, QStringLiteral("edit_rs")).indexOf(QStringLiteral("can_verify"));
    // The stored value is 1. A half tick turns it into 0, so this is a real change and gets
    // queued.
    rights->item(verify, 1)->setCheckState(Qt::PartiallyChecked);
    // A right counts only when fully ticked; every row is written.
    const QString value = queued(page, "u-2", "edit_rs");
    QVERIFY(value.contains(QLatin1String("<can_verify>0</can_verify>")));
    // read_only is not in the stored record of u-2, yet it is written as 0, which shows that the
    // value covers more than the rows touched.
    QVERIFY(value.contains(QLatin1String("<read_only>0</read_only>")));

    QTableWidget* mail = page.individual_control(QStringLiteral("email_results_to"))->entry_table;
    mail->item(3, 0)->setText(QStringLiteral("b@y.org"));
    // Rows 0 and 3 are filled and the empty ones between them are skipped, so two addresses come
    // out in row order with no gap.
    QCOMPARE(queued(page, "u-2", "email_results_to"), QStringLiteral("<e>t@x.org</e><e>b@y.org</e>"));
    // Markup in an address: the list keeps its stored value, nothing is queued for it.
    mail->item(4, 0)->setText(QStringLiteral("<x>"));
    QCOMPARE(queued(page, "u-2", "email_results_to"), QStringLiteral("(none)"));
}

// The rows show a boundary between the lower types and type 4. A manager may move a user from 1 to
// 2 but not across it in either direction, while a super user may cross.
void tst_page_users_individual::type_rule_data()
{
    QTest::addColumn<int>("logged_on");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("manager: candidate to tutor") << 4 << "u-2" << 2 << "2";
    QTest::newRow("manager: candidate to manager refused") << 4 << "u-2" << 4 << "(none)";
    QTest::newRow("manager: manager to candidate refused") << 4 << "u-6" << 1 << "(none)";
    QTest::newRow("super user crosses the band") << 5 << "u-2" << 4 << "4";
}

void tst_page_users_individual::type_rule()
{
    QFETCH(int, logged_on);
    QFETCH(QString, shown);
    QFETCH(int, chosen);
    QFETCH(QString, expected);
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, logged_on);
    page.view_button_slot(shown);
    QComboBox* combo = page.individual_control(QStringLiteral("user_type"))->combo_box;
    // Read before the choice is made, so that a refused choice can be checked against the type the
    // box has to return to.
    const QString stored = combo->currentData().toString();
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    combo->setCurrentIndex(combo->findData(QString::number(chosen)));
    QCOMPARE(queued(page, shown, QStringLiteral("user_type")), expected);
    if (expected == QLatin1String("(none)"))
    {
        QCOMPARE(combo->currentData().toString(), stored);
        // Putting the old type back fires the combo box's change signal once more. Exactly one
        // message shows that this second change is not treated as another refused choice.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), page.page_spec.get_tag(QStringLiteral("incompatible_user_type_warning")));
    }
}

// Covers how much of the view tab is shown. The level comes from the settings text given to the
// constructor and is then moved by the plus and minus buttons.
void tst_page_users_individual::display_level()
{
    struct row
    {
        int type;
        int level;
        bool button;
    };
    // The e-mail button needs a level of at least 1 and a logged-on user who is not a candidate: a
    // tutor sees it at level 1 but not at 0, and a candidate does not see it even at level 2.
    for (const row& r : {row{2, 0, false}, row{2, 1, true}, row{1, 2, false}, row{5, 1, true}})
    {
        bw_page_users page(nullptr, page_text(),
                           QStringLiteral("<users_dl><individual_display_level>%1</individual_display_level></users_dl>")
                               .arg(r.level));
        log_on(page, r.type);
        // isVisible is false for any child of a window that has not been shown, so without this
        // the two rows expecting the button would fail.
        page.show();
        page.view_button_slot(QStringLiteral("u-2"));
        QCOMPARE(page.email_button->isVisible(), r.button);
    }
    bw_page_users page(nullptr, page_text(), QStringLiteral("<users_dl><individual_display_level>5</individual_display_level></users_dl>"));
    log_on(page, 5);
    // A saved level of 5 is brought down to 2, the highest there is, and the plus button is off
    // because there is nothing further to open.
    QCOMPARE(page.individual_display_level, 2);
    QVERIFY(!page.individual_plus_button->isEnabled());
    // Each call takes one level away, so the two calls go from 2 through 1 to 0, where the minus
    // button is off in turn.
    page.individual_hide_button_slot(true);
    page.individual_hide_button_slot(true);
    QCOMPARE(page.individual_display_level, 0);
    QVERIFY(!page.individual_minus_button->isEnabled());
}

// The expected texts are exact down to tabs and line ends. They hold settings worth giving to
// other users, and no name, username or password.
void tst_page_users_individual::template_text_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("candidate") << "u-2" << "candidate_template"
                               << "\n\t<status>1</status>\n\t<user_type>1</user_type>\n\t<extra_time>15</extra_time>\n"
                                  "\t<user_groups><g>ug-1</g></user_groups>\n\t<linked_content></linked_content>\n"
                                  "\t<edit_rs><can_verify>1</can_verify></edit_rs>\n"
                                  "\t<email_results_to><e>t@x.org</e></email_results_to>\n";
    // Fields without a value are still written as empty tags, so a template for this type has the
    // same lines whatever the user has filled in.
    QTest::newRow("tutor") << "u-4" << "tutor_template"
                           << "\n\t<status>1</status>\n\t<user_type>2</user_type>\n\t<extra_time></extra_time>\n"
                              "\t<user_groups></user_groups>\n\t<linked_content><c>c-2</c></linked_content>\n"
                              "\t<edit_rs></edit_rs>\n\t<email_results_to></email_results_to>\n";
    // A database manager's template leaves out extra time, user groups and linked content
    // altogether, instead of writing them empty.
    QTest::newRow("database manager") << "u-6" << "database_manager_template"
                                      << "\n\t<status>1</status>\n\t<user_type>4</user_type>\n\t<edit_rs></edit_rs>\n"
                                         "\t<email_results_to></email_results_to>\n";
}

// The template goes out as a change to one database setting whose name depends on the shown user's
// type, and only after the question is answered yes.
void tst_page_users_individual::template_text()
{
    QFETCH(QString, shown);
    QFETCH(QString, name);
    QFETCH(QString, text);
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    page.view_button_slot(shown);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.save_as_template_slot();
    const int type = int(page.shown_record.get_tag_int(QStringLiteral("user_type")));
    // No answer has been scripted at this point, and the command below still goes out, so the
    // question counts as answered yes by default. Its text begins with the title of the shown
    // type.
    QCOMPARE(answers.questions.last(),
             page.type_titles.at(type) + page.page_spec.get_tag(QStringLiteral("creating_a_template_warning")));
    QCOMPARE(commands(sent), QStringList{QStringLiteral("<cmd>db_settings_change</cmd><change_list><tag>") + name
                                         + QStringLiteral("</tag></change_list><change_data><") + name + QLatin1Char('>')
                                         + text + QStringLiteral("</") + name + QStringLiteral("></change_data>")});
    QCOMPARE(sent.at(0).at(1).toInt(), 20000);

    // Answered No, nothing leaves.
    answers.answers = {false};
    sent.clear();
    page.save_as_template_slot();
    QVERIFY(sent.isEmpty());
}

void tst_page_users_individual::template_not_stored()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 5);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    // Called before any user has been opened, so there is no record to make a template from.
    page.save_as_template_slot();
    QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag(QStringLiteral("no_selected_user_warning")));
    page.view_button_slot(QStringLiteral("u-7"));
    sent.clear();
    page.save_as_template_slot();
    QVERIFY(sent.isEmpty());
    // The type is checked before the question, so nobody is asked to confirm something that would
    // then be turned down.
    QVERIFY(answers.questions.isEmpty());
    QCOMPARE(messages.last().at(0).toString(),
             page.page_spec.get_tag(QStringLiteral("template_type_not_stored_warning")));
    // If the text were missing from the page, both sides of the comparison above would be empty
    // and equal, so this checks that there is something to read.
    QVERIFY(!messages.last().at(0).toString().isEmpty());
}

// Change history and activity history share one table. Each request puts up a waiting row, and the
// reply then replaces it if it is about the user being shown.
void tst_page_users_individual::histories()
{
    for (int type : {4, 5})
    {
        bw_page_users page(nullptr, page_text(), QString());
        log_on(page, type);
        QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_page_users::msg_display);
        page.show_change_history_slot();
        page.show_activity_history_slot();
        QVERIFY(sent.isEmpty());
        // Both slots were called with no user open, and each must answer with one message and no
        // command.
        QCOMPARE(messages.size(), 2);

        page.view_button_slot(QStringLiteral("u-2"));
        sent.clear();
        QTableWidget* table = page.individual_change_history.code_table;
        const QString waiting = page.page_spec.get_tag(QStringLiteral("individual_change_waiting_message"));
        page.show_change_history_slot();
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(table->item(0, 0)->text().contains(waiting));
        page.show_activity_history_slot();
        // The second request replaces the waiting row of the first, so there is still one row and
        // not two.
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(table->item(0, 0)->text().contains(waiting));
        QCOMPARE(commands(sent), (QStringList{"<cmd>send_change_history</cmd><type>users</type><bwid>u-2</bwid>",
                                              "<cmd>send_user_activity</cmd><bwid>u-2</bwid>"}));
        QCOMPARE(sent.at(0).at(1).toInt(), 40000);
        QCOMPARE(sent.at(1).at(1).toInt(), 40000);

        const QString change = QStringLiteral("<change><in_first_name>Ann</in_first_name><in_last_name>Lee</in_last_name>"
                                              "<in_username>alee</in_username><in_id>u-9</in_id>"
                                              "<change_date>20260102030405</change_date><tag>first_name</tag></change>");
        // A reply about another user is dropped.
        page.data_available_slot(QStringLiteral("change_history_data"), QStringLiteral("<bwid>u-3</bwid>") + change);
        QVERIFY(table->item(0, 0)->text().contains(waiting));
        page.data_available_slot(QStringLiteral("change_history_data"),
                                 QStringLiteral("<bwid>u-2</bwid>") + change + change);
        // The reply holds the same change twice, and each change block becomes a row of its own in
        // place of the waiting row.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Ann Lee (alee)"));
        // Only super users see who changed by id.
        QCOMPARE(table->item(0, 0)->toolTip(), type == 5 ? QStringLiteral("u-9") : QString());

        // The bwid in front says which user the reply is about, and ua_data holds the entries. The
        // second entry has a version after bwv/ and a name after bwn/, in which bwdash stands for
        // a dash.
        page.data_available_slot(QStringLiteral("user_activity_data"),
                                 QStringLiteral("<bwid>u-2</bwid><ua_data><bwid>u-2</bwid><e>logon-20260102030405</e>"
                                                "<e>exam-20260103030405bwv/2bwn/Part bwdash one</e></ua_data>"));
        QCOMPARE(table->rowCount(), 2);
        // Activity is the user's own, so the name column shows one fixed text here where the
        // change history names the person who made the change.
        QCOMPARE(table->item(0, 0)->text(), page.page_spec.get_tag(QStringLiteral("individual_selected_user")));
        QCOMPARE(table->item(0, 2)->text().contains(QLatin1String("Part - one")), true);
    }

    // Below type 4 activity replies are ignored.
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 3);
    page.view_button_slot(QStringLiteral("u-2"));
    page.show_change_history_slot();
    QTableWidget* table = page.individual_change_history.code_table;
    // The change history was requested first so that the table has a row whose text can be
    // compared before and after the reply.
    const QString before = table->item(0, 0)->text();
    page.data_available_slot(QStringLiteral("user_activity_data"),
                             QStringLiteral("<bwid>u-2</bwid><ua_data><bwid>u-2</bwid><e>logon-20260102030405</e></ua_data>"));
    QCOMPARE(table->item(0, 0)->text(), before);
}

// An entry is a tag, a dash and a date, with an optional version and name behind. The helper
// rewrites this as the tags of a history row, and each row ends with the closing e tag.
void tst_page_users_individual::activity_rows_data()
{
    QTest::addColumn<QString>("ua_data");
    QTest::addColumn<QString>("rows");

    // The leading bwid belongs to the whole block and not to an entry, so it does not appear in
    // the result.
    QTest::newRow("tag and date") << "<bwid>u-2</bwid><e>logon-20260102030405</e>"
                                  << "<tag>logon</tag><change_date>20260102030405</change_date></e>";
    // Traced through: exam is the tag, the digits up to bwv/ are the date, 3 is the version, and A
    // bwdash B becomes A - B. A plain dash separates tag and date, so one inside a name has to
    // travel as bwdash.
    QTest::newRow("version and name")
        << "<bwid>u-2</bwid><e>exam-20260102030405bwv/3bwn/A bwdash B</e>"
        << "<tag>exam</tag><change_date>20260102030405</change_date><version>3</version><cname>A - B</cname></e>";
    QTest::newRow("dash inside the tag cuts it")
        << "<e>re-set-20260102</e>"
        << "<tag>re</tag><change_date>set</tag><change_date>20260102</change_date></e>";
    // The text is taken apart at the closing e tags. The first part has no opening e tag and
    // yields nothing, and the second gives an ordinary row.
    QTest::newRow("parts without an entry skipped") << "<bwid>x</bwid>junk</e><e>a-1</e>"
                                                   << "<tag>a</tag><change_date>1</change_date></e>";
    QTest::newRow("empty") << "" << "";
}

void tst_page_users_individual::activity_rows()
{
    QFETCH(QString, ua_data);
    QFETCH(QString, rows);
    QCOMPARE(bw_page_users::activity_rows(ua_data), rows);
}

// The rule is one bare address with a dot somewhere after its single at sign. The rejected rows
// each break that in one way.
void tst_page_users_individual::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "ann@example.org" << true;
    // This address does have a dot, but in front of the at sign, where it does not count.
    QTest::newRow("no dot after the at") << "ann.lee@example" << false;
    QTest::newRow("no at") << "ann.example.org" << false;
    QTest::newRow("two ats") << "ann@x.org@y.org" << false;
    QTest::newRow("comma") << "ann@x.org,bob@y.org" << false;
    QTest::newRow("semicolon") << "ann@x.org;bob@y.org" << false;
    QTest::newRow("angle brackets") << "Ann <ann@x.org>" << false;
    // In a mail a line break ends the header, so the rest of this text could become a Bcc line of
    // its own.
    QTest::newRow("line break") << "ann@x.org\r\nBcc: bob@y.org" << false;
    QTest::newRow("blank") << "ann @x.org" << false;
    QTest::newRow("quote") << "\"a\"@x.org" << false;
    QTest::newRow("colon") << "ann@x.org:25" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_page_users_individual::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // An accepted address comes back unchanged and a refused one as an empty string, so callers
    // need to test only for empty.
    QCOMPARE(bw_page_users::single_address(text), accepted ? text : QString());
}

// E-mailing a user's details needs a shown user, a usable address and a yes to the question,
// checked in that order.
void tst_page_users_individual::email_details()
{
    scripted_answers answers;
    bw_page_users page(nullptr, page_text(), QString());
    log_on(page, 4);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    page.email_details_slot();
    QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag(QStringLiteral("no_selected_user_warning")));

    page.view_button_slot(QStringLiteral("u-2"));
    sent.clear();
    page.email_details_slot();
    QCOMPARE(answers.questions.last(), page.page_spec.get_tag(QStringLiteral("individual_email_check")));
    // The values come from the user's record and not from the controls, so the password sent is
    // the stored one and not the mask in the view tab.
    QCOMPARE(commands(sent),
             QStringList{"<cmd>email_user_details</cmd><user><user_email_address>bryn@example.org</user_email_address>"
                         "<username>nameu-2</username><password>secretword</password><last_name>Lu-2</last_name>"
                         "<first_name>Fu-2</first_name><user_type>1</user_type></user>"});
    // No reply has been fed in, so this message tells only that the command was handed over.
    QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag(QStringLiteral("individual_email_success")));

    // No address: nothing asked, nothing sent.
    page.view_button_slot(QStringLiteral("u-3"));
    sent.clear();
    const int asked = answers.questions.size();
    // u-3 has no e-mail address, and its username nameu-3 is not one either, so there is nothing
    // to fall back on.
    page.email_details_slot();
    QVERIFY(sent.isEmpty());
    QCOMPARE(answers.questions.size(), asked);
    QCOMPARE(messages.last().at(0).toString(), page.page_spec.get_tag(QStringLiteral("individual_email_fail")));

    // An address without a dot gives way to a username that is one.
    page.view_button_slot(QStringLiteral("u-8"));
    sent.clear();
    page.email_details_slot();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.at(0).at(0).toString().contains(
        QLatin1String("<user_email_address>cai@example.org</user_email_address>")));

    // Answered No: nothing sent.
    page.view_button_slot(QStringLiteral("u-2"));
    sent.clear();
    answers.answers = {false};
    page.email_details_slot();
    QVERIFY(sent.isEmpty());
}

// QTEST_MAIN sets up the QApplication that the widgets need and runs the slots. The include after
// it is required because a Q_OBJECT class defined in a .cpp file has to pull in its own moc
// output.
QTEST_MAIN(tst_page_users_individual)
#include "tst_page_users_individual.moc"
