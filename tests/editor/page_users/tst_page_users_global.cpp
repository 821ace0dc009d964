/*
 * Drives the global edit of a bw_page_users without a server and reads the outcome from the page's
 * change queue, its signals and the questions it asked. Each test builds a fresh page, and
 * prepare() logs on with the same nine people, picks an action and a range and ticks rows. Except
 * where only the value controls are examined, the test then presses the change button through its
 * slot. The scripted answers must be set before that press, because they decide whether the
 * changes are dropped, queued or sent. Signal spies are attached after prepare(), so what the
 * log-on emits is not counted.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "users_page_logon.h"

// The users page's global edit over local tables: each action's rules, the
// questions, the e-mailing of log-on details and the export of the list.
class tst_page_users_global : public QObject
{
    Q_OBJECT

    users_page_logon logon;

    // u-1 is the logged-on super user; u-5 belongs to another account.
    static QStringList people()
    {
        using L = users_page_logon;
        // Many of the expected results below follow from the small differences here. u-2 and u-9
        // are already in ug-1, u-9 twice; u-3 already has c-1; u-7 already has 15 minutes' worth
        // of the extra time value and an address for a username; u-8 already has read_only set.
        // Changing one of these people can alter the expected outcome of several data rows.
        return {L::user("u-1", 5, "Ada", "Logon", "admin"),
                L::user("u-2", 1, "Bryn", "Carver", "bcarver",
                        "<user_groups><g>ug-1</g></user_groups><user_email_address>bryn@example.org</user_email_address>"),
                L::user("u-3", 1, "Cato", "Dunmore", "cdunmore",
                        "<linked_content><c>c-1</c></linked_content>"
                        "<user_email_address>cato@example.org\r\nBcc: x@example.org</user_email_address>"),
                L::user("u-4", 2, "Delia", "Carver", "dcarver", "<user_email_address>d@a@example.org</user_email_address>"),
                L::user("u-5", 1, "Emrys", "Fallow", "efallow",
                        "<account_id>ac-2</account_id><user_email_address>e@example.org,f@example.org</user_email_address>"),
                L::user("u-6", 4, "Fen", "Gale", "fgale", "<user_email_address><f@example.org></user_email_address>"),
                L::user("u-7", 1, "Gil", "Hart", "gil@example.org", "<extra_time>15</extra_time>"),
                L::user("u-8", 5, "Hal", "Ives", "hives", "<edit_rs><read_only>1</read_only></edit_rs>"),
                L::user("u-9", 1, "Ivy", "Jones", "ijones", "<user_groups><g>ug-3</g><g>ug-1</g><g>ug-1</g></user_groups>")};
    }

    // Every queued change as "bwid key=value", sorted.
    static QStringList queue(const bw_page_users& page)
    {
        // An entry lists its changed keys in change_list and holds their values in change_data, so
        // an entry with two keys gives two strings.
        QStringList out;
        for (const change_queue_entry& entry : page.change_queue)
        {
            // read_tag_at moves the position past each tag it returns. It must start at zero for
            // each entry, and an empty result ends the loop.
            qint64 position = 0;
            const bw_tag_record list(entry.change_list);
            for (QString key = list.read_tag_at(position, QStringLiteral("tag")); !key.isEmpty();
                 key = list.read_tag_at(position, QStringLiteral("tag")))
                out.append(entry.bwid + QLatin1Char(' ') + key + QLatin1Char('=') + entry.change_data.get_tag(key));
        }
        // Sorting makes the comparison independent of the order of the table's rows, so expected
        // lists must be written in sorted order.
        out.sort();
        return out;
    }

    // Selects by item data, not by the text shown. The check matters because an index of -1 would
    // silently clear the menu. When it fails it leaves only this helper: the test is marked as
    // failed, but its caller runs on.
    static void choose(const bw_form_control& control, const QString& data)
    {
        const int index = control.combo_box->findData(data);
        QVERIFY2(index >= 0, qPrintable(data));
        control.combo_box->setCurrentIndex(index);
    }

    // Brings the page to the point just before the button is pressed. The log-on has to come first
    // because it fills the table whose rows are ticked at the end. The 5 passed to it is the user
    // type that people() gives to u-1.
    void prepare(bw_page_users& page, const QString& action, const QString& range, const QStringList& ticked)
    {
        logon.log_on(page, 5, people());
        page.find_advanced_detail = 4;
        page.apply_find_detail_level();
        choose(page.global_edit_what_to_change, action);
        choose(page.global_edit_range, range);
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            // Column 0 holds the user's id and column 1 the tick. An id that is not in the table
            // is passed over without a failure.
            if (ticked.contains(page.found_table->item(row, 0)->text()))
                page.found_table->item(row, 1)->setCheckState(Qt::Checked);
        }
    }

private slots:
    // Qt Test runs these slots in the order declared and pairs each one with the slot of the same
    // name ending in _data, so both names must change together.
    void value_control_follows_action_data();
    void value_control_follows_action();
    void changes_data();
    void changes();
    void saving();
    void email_details_data();
    void email_details();
    void export_list_data();
    void export_list();
};

// Several actions share one control: adding to and removing from a group both use the group menu,
// and the rights all use the yes/no control. The number is the place in the list built by the test
// below.
void tst_page_users_global::value_control_follows_action_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("shown");   // index into the page's value controls; -1 none
    QTest::newRow("add group") << "add_to_usergroup" << 0;
    QTest::newRow("remove group") << "remove_from_usergroup" << 0;
    QTest::newRow("extra time") << "set_extra_time" << 1;
    QTest::newRow("a right") << "set_password_er" << 2;
    // This right still shows its control, although the changes test expects it to alter nobody.
    QTest::newRow("unsettled right") << "set_user_groups_edit_er" << 2;
    QTest::newRow("account") << "set_account" << 3;
    QTest::newRow("status") << "set_status" << 4;
    QTest::newRow("type") << "set_user_type" << 5;
    QTest::newRow("linked content") << "remove_linked_content" << 6;
    // No index equals -1, so for this action and the export all seven controls must be hidden and
    // disabled.
    QTest::newRow("e-mail") << "send_details_by_email" << -1;
    QTest::newRow("export") << "export_list_as_text" << -1;
}

void tst_page_users_global::value_control_follows_action()
{
    QFETCH(QString, action);
    QFETCH(int, shown);
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    prepare(page, action, QStringLiteral("all"), {});
    // The order here gives the numbers in the data table their meaning. A control put in the
    // middle would shift every number after it.
    const QList<bw_form_control*> values = {&page.global_edit_user_groups, &page.global_edit_extra_time,
                                            &page.global_edit_yes_no,      &page.global_edit_account,
                                            &page.global_edit_status,      &page.global_edit_user_type,
                                            &page.global_edit_linked_content};
    for (int i = 0; i < values.size(); ++i)
    {
        // A control holds a menu, a number box or a check box. The casts give the three branches
        // one common type, and if none is set the result is null, which the next check catches.
        QWidget* widget = values.at(i)->combo_box ? static_cast<QWidget*>(values.at(i)->combo_box.data())
                          : values.at(i)->spin_box ? static_cast<QWidget*>(values.at(i)->spin_box.data())
                                                   : static_cast<QWidget*>(values.at(i)->check_box.data());
        QVERIFY(widget);
        QCOMPARE(widget->isEnabled(), i == shown);
        // isHidden tells whether the widget itself was hidden. isVisible would also be false
        // whenever its parent is not on the screen, and so could not tell the controls apart.
        QCOMPARE(widget->isHidden(), i != shown);
    }
}

// The number of questions shows how far the action got: 0 when it stopped before asking, 1 when
// the first question was answered but no user needed a change, and 2 when it went on to ask about
// saving.
void tst_page_users_global::changes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");        // item data, spin value or "1"/"0" for the box
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("message");      // the last message: keys joined by "+"; "" none
    QTest::addColumn<int>("questions");

    const QString all = QStringLiteral("all");
    const QString selected = QStringLiteral("selected");
    QTest::newRow("selected with nothing ticked")
        << "set_status" << "0" << selected << QStringList{} << QStringList{}
        << "global_edit_number_of_selected_users_affected_warning" << 0;
    // The first question is asked before the page finds that no user would change, hence one
    // question and an empty queue.
    QTest::newRow("status every target already has")
        << "set_status" << "1" << all << QStringList{} << QStringList{} << "global_edit_users_none_affected_warning" << 1;
    QTest::newRow("status of ticked rows")
        << "set_status" << "0" << selected << QStringList{"u-2", "u-4"} << QStringList{"u-2 status=0", "u-4 status=0"}
        << "" << 2;
    // A refused user does not stop the others: u-3 of type 1 is left out, u-8 goes from 5 to 4,
    // and the warning appears although saving is still asked about.
    QTest::newRow("type 4 for a candidate and a super user: only the super user")
        << "set_user_type" << "4" << selected << QStringList{"u-3", "u-8"} << QStringList{"u-8 user_type=4"}
        << "incompatible_user_type_warning" << 2;
    // u-6 has type 4 and u-8 type 5, and neither may become 1. Both messages are expected, joined
    // in this order, and there is no question about saving.
    QTest::newRow("type 1 for administrators only: nobody")
        << "set_user_type" << "1" << selected << QStringList{"u-6", "u-8"} << QStringList{}
        << "incompatible_user_type_warning+global_edit_users_none_affected_warning" << 1;
    // Of nine people, u-1 is the logged-on user, u-2 and u-9 are already in the group and u-5
    // belongs to another account. That leaves the five listed.
    QTest::newRow("group of one account: its users not yet in it")
        << "add_to_usergroup" << "ug-1" << all << QStringList{}
        << QStringList{"u-3 user_groups=<g>ug-1</g>", "u-4 user_groups=<g>ug-1</g>", "u-6 user_groups=<g>ug-1</g>",
                       "u-7 user_groups=<g>ug-1</g>", "u-8 user_groups=<g>ug-1</g>"}
        << "" << 2;
    // The queued value is the complete new list, not just the addition: u-2 keeps ug-1 and gains
    // ug-2. u-5 can join although its account differs.
    QTest::newRow("group of every account")
        << "add_to_usergroup" << "ug-2" << selected << QStringList{"u-2", "u-5"}
        << QStringList{"u-2 user_groups=<g>ug-1</g><g>ug-2</g>", "u-5 user_groups=<g>ug-2</g>"} << "" << 2;
    // u-9 holds ug-3, ug-1 and ug-1, and both copies go, leaving ug-3. u-3 is in no group, so
    // nothing is queued for it.
    QTest::newRow("group held twice removed twice")
        << "remove_from_usergroup" << "ug-1" << selected << QStringList{"u-9", "u-3"}
        << QStringList{"u-9 user_groups=<g>ug-3</g>"} << "" << 2;
    // Only u-2, u-7 and u-9 are left: u-3 already has the content, u-5 is in another account, and
    // u-4, u-6 and u-8 are not of type 1.
    QTest::newRow("linked content: account and individual access")
        << "add_linked_content" << "c-1" << all << QStringList{}
        << QStringList{"u-2 linked_content=<c>c-1</c>", "u-7 linked_content=<c>c-1</c>", "u-9 linked_content=<c>c-1</c>"}
        << "" << 2;
    // The tutor u-4 and u-5 from the other account both get this content, while u-6 of type 4 does
    // not.
    QTest::newRow("linked content open to tutors and every account")
        << "add_linked_content" << "c-2" << selected << QStringList{"u-4", "u-5", "u-6"}
        << QStringList{"u-4 linked_content=<c>c-2</c>", "u-5 linked_content=<c>c-2</c>"} << "" << 2;
    // Taking away the only entry leaves an empty value, which must still be queued or the removal
    // would be lost.
    QTest::newRow("linked content removed")
        << "remove_linked_content" << "c-1" << all << QStringList{} << QStringList{"u-3 linked_content="} << "" << 2;
    // u-5 is already in ac-2, so only u-2 is queued. The next two rows work the same way, with one
    // ticked user already holding the value.
    QTest::newRow("account")
        << "set_account" << "ac-2" << selected << QStringList{"u-5", "u-2"} << QStringList{"u-2 account_id=ac-2"} << "" << 2;
    QTest::newRow("extra time")
        << "set_extra_time" << "15" << selected << QStringList{"u-7", "u-2"} << QStringList{"u-2 extra_time=15"} << "" << 2;
    QTest::newRow("a right set")
        << "set_read_only" << "1" << selected << QStringList{"u-8", "u-2"} << QStringList{"u-2 edit_rs.read_only=1"}
        << "" << 2;
    // The action's name and the stored key differ: set_create_users changes connect_create_users
    // inside edit_rs.
    QTest::newRow("a right cleared")
        << "set_create_users" << "0" << selected << QStringList{"u-2"} << QStringList{"u-2 edit_rs.connect_create_users=0"}
        << "" << 2;
    // The range holds users and a value is chosen, yet the queue stays empty and the page reports
    // that nobody was affected.
    QTest::newRow("unsettled right changes nobody")
        << "set_user_groups_edit_er" << "1" << all << QStringList{} << QStringList{}
        << "global_edit_users_none_affected_warning" << 1;
}

void tst_page_users_global::changes()
{
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QString, range);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, queued);
    QFETCH(QString, message);
    QFETCH(int, questions);
    scripted_answers answers;
    // Yes to the first question, No to saving: the changes stay queued.
    answers.answers = {true, false};
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    prepare(page, action, range, ticked);
    // An action without a value has no entry in this map, and looking it up regardless would yield
    // a default index and set an unrelated control.
    if (page.global_edit_value_of.contains(action))
    {
        bw_form_control& control = page.global_edit_values[page.global_edit_value_of.value(action)];
        if (control.combo_box)
            choose(control, value);
        else if (control.spin_box)
            control.spin_box->setValue(value.toInt());
        else if (control.check_box)
            control.check_box->setChecked(value == QLatin1String("1"));
    }
    // Attached only now, so the last message and the count of sent commands belong to the button
    // press alone.
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.global_edit_button_slot(true);

    // With saving declined, the changes must remain in the queue and no command may go out.
    QCOMPARE(queue(page), queued);
    QCOMPARE(answers.questions.size(), questions);
    QCOMPARE(sent.count(), 0);
    // Each question names the value the change stores, as its menu or number shows it, on a line of its own.
    QString named;
    // Builds the line expected at the end of each question by filling the action's menu text and
    // the shown value into the page's own wording. For extra time 15 the value is the text of the
    // number box. A check box has no such text, so the line stays empty and is not required.
    if (page.global_edit_value_of.contains(action))
    {
        const bw_form_control& control = page.global_edit_values.at(page.global_edit_value_of.value(action));
        const QString shown = control.combo_box ? control.combo_box->currentText()
                              : control.spin_box ? control.spin_box->text()
                                                 : QString();
        if (!shown.isEmpty())
            named = page.page_spec.get_tag(QStringLiteral("global_edit_value_named"))
                        .replace(QStringLiteral("__what__"), page.global_edit_what_to_change.combo_box->currentText())
                        .replace(QStringLiteral("__value__"), shown)
                        .prepend(QLatin1Char('\n'));
    }
    for (const QString& question : qAsConst(answers.questions))
        QVERIFY2(named.isEmpty() || (question.endsWith(named) && named.contains(QLatin1Char('"'))), qPrintable(question));
    // Cuts the line just checked off each question, so that the rest can be compared with the
    // page's texts. When no line was expected the length is zero and nothing is cut.
    for (QString& question : answers.questions)
        question.chop(named.size());
    // One user in range is spoken of in the singular too: "1 user will be changed".
    if (questions > 0 && answers.questions.at(0).startsWith(QLatin1String("1 ")))
        QCOMPARE(answers.questions.at(0),
                 page.page_spec.get_tag(QStringLiteral("global_edit_number_of_users_affected_warning_one")));
    else if (questions > 0)
        QVERIFY(answers.questions.at(0).endsWith(page.page_spec.get_tag(QStringLiteral("global_edit_number_of_users_affected_warning"))));
    // One user is spoken of in the singular.
    if (questions > 1)
        QCOMPARE(answers.questions.at(1),
                 queued.size() == 1 ? page.page_spec.get_tag(QStringLiteral("global_edit_users_save_warning_one"))
                                    : QString::number(queued.size()) + QLatin1Char(' ')
                                          + page.page_spec.get_tag(QStringLiteral("global_edit_users_save_warning")));
    // The comparison above takes whatever the page text contains, so the singular wording is also
    // checked against fixed words here.
    if (questions > 1 && queued.size() == 1)
        QVERIFY(answers.questions.at(1).startsWith(QLatin1String("1 user was")));
    // Builds the expected message from its keys. The warning about user types is followed by an
    // empty line even when it stands alone. With no keys the text is empty, so the last message
    // must be empty as well.
    QString text;
    for (const QString& key : message.split(QLatin1Char('+'), Qt::SkipEmptyParts))
        text += page.page_spec.get_tag(key) + (key == QLatin1String("incompatible_user_type_warning") ? QStringLiteral("\n\n") : QString());
    // last() must not be called on an empty list, so this check has to come first.
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().at(0).toString(), text);
}

// Unlike changes(), this test also answers Yes to saving and follows the changes out of the queue
// into a command. One page serves both presses, so the ticks and the chosen status must survive
// the refusal.
void tst_page_users_global::saving()
{
    scripted_answers answers;
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    prepare(page, QStringLiteral("set_status"), QStringLiteral("selected"), {"u-2", "u-3"});
    choose(page.global_edit_status, QStringLiteral("0"));
    // Watches both presses, so the count of one further down also proves that the refused press
    // sent nothing.
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);

    // No at the first question: nothing queued.
    answers.answers = {false};
    page.global_edit_button_slot(true);
    // A No to the first question drops the action before anything is queued, whereas a No to the
    // second, as in changes(), leaves the queue filled.
    QVERIFY(page.change_queue.isEmpty());

    // Yes twice: one change command for both users, the own row never among them.
    answers.answers = {true, true};
    page.global_edit_button_slot(true);
    // Two users are changed, but they share one command: both ids are looked for in the same text.
    QCOMPARE(sent.count(), 1);
    const QString command = sent.at(0).at(0).toString();
    QVERIFY(command.startsWith(QStringLiteral("<cmd>editor_users_change</cmd>")));
    QVERIFY(command.contains(QStringLiteral("<bwid>u-2</bwid>")));
    QVERIFY(command.contains(QStringLiteral("<bwid>u-3</bwid>")));
    // Once the command has been sent the queue must be empty, or a later save would send the same
    // changes again.
    QVERIFY(page.change_queue.isEmpty());

    // The logged-on user's own row cannot be ticked nor taken by "all".
    const int own = page.found_row_of(QStringLiteral("u-1"));
    // The own row is present in the table, only barred from ticking. The check also keeps a
    // negative row from giving a null item on the next line.
    QVERIFY(own >= 0);
    QCOMPARE(page.found_table->item(own, 1)->flags(), Qt::NoItemFlags);
    QVERIFY(!page.rows_in_range(false).contains(QStringLiteral("u-1")));
}

// An empty address list has two meanings, told apart by the answer column: with true no question
// is reached at all, and with false the question is asked and declined. A new row has to keep to
// this.
void tst_page_users_global::email_details_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("addresses");   // in the command, in row order of the bwids given
    QTest::addColumn<QString>("message");
    // u-3: CR/LF in the address; u-4: two "@"; u-5: a comma; u-6: angle brackets.
    QTest::newRow("bad addresses skipped, a username that is an address used")
        << QStringList{"u-2", "u-3", "u-4", "u-5", "u-6", "u-7"} << true
        << QStringList{"bryn@example.org", "gil@example.org"} << "";
    // The four addresses are each malformed in a different way, and none of these usernames is an
    // address, so no target remains and the scripted Yes is not used.
    QTest::newRow("no usable address") << QStringList{"u-3", "u-4", "u-5", "u-6"} << true << QStringList{}
                                       << "global_edit_users_none_affected_warning";
    QTest::newRow("declined") << QStringList{"u-2"} << false << QStringList{} << "";
    QTest::newRow("nothing ticked") << QStringList{} << true << QStringList{}
                                    << "global_edit_number_of_selected_users_affected_warning";
}

void tst_page_users_global::email_details()
{
    QFETCH(QStringList, ticked);
    QFETCH(bool, answer);
    QFETCH(QStringList, addresses);
    QFETCH(QString, message);
    scripted_answers answers;
    // One answer is enough, because e-mailing asks a single question and has no second step for
    // saving.
    answers.answers = {answer};
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    prepare(page, QStringLiteral("send_details_by_email"), QStringLiteral("selected"), ticked);
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    page.global_edit_button_slot(true);

    // E-mailing changes no user, so whatever the outcome nothing may be queued.
    QVERIFY(page.change_queue.isEmpty());
    QCOMPARE(messages.last().at(0).toString(), message.isEmpty() ? QString() : page.page_spec.get_tag(message));
    // Nobody can be addressed: the page must stop before asking, having sent nothing, and show
    // only the message.
    if (addresses.isEmpty() && answer)
    {
        QCOMPARE(sent.count(), 0);
        QVERIFY(answers.questions.isEmpty());
        return;
    }
    // No question before the targets are known: one question, with the count.
    QCOMPARE(answers.questions.size(), 1);
    // Declining comes after the question, so here one question was asked but no command follows.
    if (!answer)
    {
        QCOMPARE(sent.count(), 0);
        return;
    }
    // The count covers those who will be written to, not those ticked: in the first data row six
    // are ticked and the question begins with "2 ".
    QCOMPARE(answers.questions.at(0), QString::number(addresses.size()) + QLatin1Char(' ')
                                          + page.page_spec.get_tag(QStringLiteral("email_send_warning")));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(1).toInt(), 20000);
    const QString command = sent.at(0).at(0).toString();
    // The first user's block must follow the command's name directly, with no other tag in
    // between.
    QVERIFY(command.startsWith(QStringLiteral("<cmd>email_user_details</cmd><user><user_email_address>")));
    QStringList found;
    const bw_tag_record record(command);
    qint64 position = 0;
    // Takes the user blocks one after another, the position moving past each, until an empty
    // result shows that there are no more. Each address is collected in the order sent, so the
    // comparison below checks the order as well.
    for (QString user = record.read_tag_at(position, QStringLiteral("user")); !user.isEmpty();
         user = record.read_tag_at(position, QStringLiteral("user")))
    {
        const bw_tag_record block(user);
        found.append(block.get_tag(QStringLiteral("user_email_address")));
        QCOMPARE(block.get_tag(QStringLiteral("password")), QStringLiteral("secretword"));
    }
    QCOMPARE(found, addresses);
    // Compares one block as a whole, which fixes the set of tags and their order. It names u-2, so
    // a data row that gets this far must have u-2 ticked.
    QVERIFY(command.contains(QStringLiteral("<user><user_email_address>bryn@example.org</user_email_address>"
                                            "<username>bcarver</username><password>secretword</password>"
                                            "<last_name>Carver</last_name><first_name>Bryn</first_name>"
                                            "<user_type>1</user_type></user>")));
}

// Empty contents mean that no file may exist afterwards. In an exported file a heading line and an
// empty line come first, then one user per line with tabs between the fields.
void tst_page_users_global::export_list_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("target");   // "file", "cancel" or "unwritable"
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("message");
    // u-4 is listed before u-2, but the file has Bryn first: the order comes from the table, not
    // from the list of ticks. The types 1 and 2 are written out as Candidate and Tutor.
    QTest::newRow("ticked rows") << "selected" << QStringList{"u-4", "u-2"} << "file"
                                 << "First Name\tLast Name\tUsername\tType\n\nBryn\tCarver\tbcarver\tCandidate\n"
                                    "Delia\tCarver\tdcarver\tTutor\n"
                                 << "";
    // A file name is ready, but with nothing ticked the page must not even open the dialog.
    QTest::newRow("nothing ticked: no dialog") << "selected" << QStringList{} << "file" << QString()
                                               << "global_edit_number_of_selected_users_affected_warning";
    QTest::newRow("dialog cancelled") << "all" << QStringList{} << "cancel" << QString() << "";
    QTest::newRow("file cannot be written") << "all" << QStringList{} << "unwritable" << QString() << "problem_opening_file";
}

void tst_page_users_global::export_list()
{
    QFETCH(QString, range);
    QFETCH(QStringList, ticked);
    QFETCH(QString, target);
    QFETCH(QString, contents);
    QFETCH(QString, message);
    scripted_answers answers;
    const QString path = logon.folder.path() + QStringLiteral("/export.txt");
    // The folder is shared by all data rows, so the file written by an earlier row must go first,
    // or the check that no file exists would fail.
    QFile::remove(path);
    // For "cancel" neither branch applies, and the file name left unset stands for a dialog closed
    // without a choice. The unwritable name lies in a folder that does not exist, and opening a
    // file does not create folders.
    if (target == QLatin1String("file"))
        answers.file_name = path;
    else if (target == QLatin1String("unwritable"))
        answers.file_name = logon.folder.path() + QStringLiteral("/missing/folder/export.txt");
    bw_page_users page(nullptr, users_page_logon::page_text(), QString());
    prepare(page, QStringLiteral("export_list_as_text"), range, ticked);
    // Rows in the order of their first names, so the file's order is known.
    page.found_table->sortItems(2);
    // Attached after the sorting, so only messages caused by the export itself are looked at.
    QSignalSpy messages(&page, &bw_page_users::msg_display);
    page.global_edit_button_slot(true);

    QVERIFY(answers.questions.isEmpty());
    // The expected number of dialogs is worked out from the message key: only the warning about
    // nothing ticked begins with "global_edit" and stops before the dialog. A failure to open the
    // file comes after the dialog, so it still counts one.
    QCOMPARE(answers.file_dialogs, message.startsWith(QLatin1String("global_edit")) ? 0 : 1);
    QCOMPARE(messages.last().at(0).toString(), message.isEmpty() ? QString() : page.page_spec.get_tag(message));
    QFile file(path);
    if (contents.isEmpty())
    {
        // This holds for a cancelled dialog, a failed opening and a press with nothing ticked
        // alike.
        QVERIFY(!file.exists());
        return;
    }
    // Opened without text mode, so line ends are not converted on reading and the file must hold
    // plain "\n" on every platform.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), contents);
}

QTEST_MAIN(tst_page_users_global)
#include "tst_page_users_global.moc"
