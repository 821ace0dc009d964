// The settings tabs of the content editor driven as the content page drives
// it, logged on to the test server over loopback: every control's change, the
// display rules, the results rules table, the categories table and its tick
// boxes, records with more rows than the tables, round trips and pictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "bw_ask_user.h"
#include "bw_exam_calc.h"
#include "bw_check_box.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_table_widget.h"
#include "bw_test_content_page.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"

namespace
{

// Table names in the test server's database: the first holds the content item c-1, the second its
// three screens.
const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");
// The text the editor is expected to send for a freshly ticked rule. rule_tick_and_untick compares
// it as one string, so the order of the tags counts as well as their values. There is no try_again
// tag until the author chooses one.
const QString new_rule = QStringLiteral("<rule_type>0</rule_type><level>0</level><cat>0</cat><comp>0</comp><num>0</num>"
                                        "<text></text>");

// The content_id c-1 ties the screen to the item made by record_with. The name goes into the
// screen_id tag, while the bwid is the id that screen lists and category lists refer to.
QString screen_record(const QString& bwid, const QString& name)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>"
                                                            "<screen_id>")
           + name + QStringLiteral("</screen_id><object_list></object_list>");
}

// The screen_list names the same s-1, s-2 and s-3 that start() stores, so the two have to change
// together. The extra text is appended beside the fixed tags and must therefore be complete
// elements of its own.
QString record_with(const QString& extra)
{
    return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid>"
                          "<screen_list>s-1,s-2,s-3</screen_list>")
           + extra;
}

// Wraps the fields in an element named after the id: "r1" gives an r1 element. many_categories
// uses it in the same way for its category elements.
QString rule(const QString& id, const QString& fields)
{
    return QStringLiteral("<") + id + QStringLiteral(">") + fields + QStringLiteral("</") + id + QStringLiteral(">");
}

// pass_rules with n rules r1 .. rn, each a percentage rule on the whole test.
QString many_rules(int n)
{
    QStringList ids;
    QString body;
    for (int i = 1; i <= n; ++i)
    {
        ids << QStringLiteral("r%1").arg(i);
        // The number is kept within 0 to 99 by the remainder: rule 50 gets 50, rule 100 gets 0 and
        // rule 101 gets 1.
        body += rule(ids.last(), QStringLiteral("<rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>%1</num>"
                                                "<level>0</level>")
                                     .arg(i % 100));
    }
    // The rule_list gives the order of the rules and the elements after it their fields, so an id
    // belongs in both. For n = 2 the list is "r1,r2", followed by the elements r1 and r2.
    return QStringLiteral("<pass_rules><rule_list>") + ids.join(QLatin1Char(',')) + QStringLiteral("</rule_list>")
           + body + QStringLiteral("</pass_rules>");
}

// Builds a bwcats element with the categories k1 to kn in the same two-part form as many_rules:
// the list of ids first, then one element for each. They are of type 0 and hold no screens, so
// their number is what matters to a test.
QString many_categories(int n)
{
    QStringList ids;
    QString body;
    for (int i = 1; i <= n; ++i)
    {
        ids << QStringLiteral("k%1").arg(i);
        body += rule(ids.last(), QStringLiteral("<cat_name>Cat %1</cat_name><cat_type>0</cat_type><force>0</force>"
                                                "<s_list></s_list><text></text>")
                                     .arg(i));
    }
    return QStringLiteral("<bwcats><cat_list>") + ids.join(QLatin1Char(',')) + QStringLiteral("</cat_list>") + body
           + QStringLiteral("</bwcats>");
}

// The three differ on purpose in what the tests look at: k1 holds two screens, k2 holds one and
// has type 2, which the rules' category box leaves out, and k3 is empty. Many expected lists and
// counts below are worked out from these s_list values, so a change here reaches far.
const QString three_categories = QStringLiteral(
    "<bwcats><cat_list>k1,k2,k3</cat_list>"
    "<k1><cat_name>Reading</cat_name><cat_type>0</cat_type><force>1</force><s_list>s-1,s-2</s_list><text>Read</text></k1>"
    "<k2><cat_name>Selection</cat_name><cat_type>2</cat_type><force>2</force><s_list>s-3</s_list><text></text></k2>"
    "<k3><cat_name>Empty</cat_name><cat_type>1</cat_type><force>0</force><s_list></s_list><text></text></k3>"
    "</bwcats>");

// Two elements side by side, the rules and the pass levels they name. r1 applies to the whole test
// through cat 0, r2 to k1, and r3 to k2, the category of type 2. Level 2 has a description, level
// 3 an empty one, and level 4 is used by no rule, which gives the level box an entry to change to.
const QString three_rules = QStringLiteral(
    "<pass_rules><rule_list>r1,r2,r3</rule_list>"
    "<r1><rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>50</num><level>2</level><text>Passed</text></r1>"
    "<r2><rule_type>1</rule_type><cat>k1</cat><comp>0</comp><num>10</num><level>0</level><try_again>1</try_again>"
    "<text>Read again</text></r2>"
    "<r3><rule_type>0</rule_type><cat>k2</cat><comp>4</comp><num>100</num><level>3</level></r3>"
    "</pass_rules>"
    "<pass_category><level_2><result_description>Pass</result_description><colour>3</colour></level_2>"
    "<level_3><result_description></result_description><colour>4</colour></level_3>"
    "<level_4><result_description>Merit</result_description><colour>9</colour></level_4></pass_category>");

// Answers every question with no.
class silent_user : public bw_ask_user
{
public:
    // The no matters for unsaved work: choosing another screen asks whether to save, and with this
    // answer the pending change is dropped. Tests that need to keep a change call check_for_save
    // first.
    bool question(QWidget*, QString, QString) override { return false; }
};

} // namespace

// Each test builds its own server, connection and page through start() and then acts on the
// widgets. What the editor wants stored is read from its signal
// add_change_to_content_record_queue; tests that go as far as the server save with check_for_save
// and wait for the record there, then for its echo in the editor's copy. Qt Test runs cleanup()
// after each test row, and a test that needs a second record in one row calls it by hand before
// the next start().
class tst_edit_settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void slots_send_data();
    void slots_send();
    void display_rules_data();
    void display_rules();
    void selection_types_data();
    void selection_types();
    void user_types_data();
    void user_types();

    void rule_tick_and_untick();
    void rule_drag();
    void rule_cells();
    void rule_editors_data();
    void rule_editors();
    void rule_text();
    void rule_number_typed_after_one_click();
    void rules_locked();
    void rules_full_table();

    void category_tick_and_untick();
    void category_text_data();
    void category_text();
    void category_types_data();
    void category_types();
    void category_tick_boxes();
    void category_tick_boxes_drawn_unticked();
    void category_screens_counted();
    void category_highlight();
    void categories_locked();

    void beyond_the_table_data();
    void beyond_the_table();
    void round_trip();
    void unsaved_changes_kept_data();
    void unsaved_changes_kept();
    void agreement();
    void pictures();

private:
    // User type 5 is the super user of user_types_data. The user_details are further elements for
    // the user's record, such as the edit_rs element that makes a read-only user in slots_send.
    void start(const QString& record, int user_type = 5, const QString& user_details = QString());
    bw_edit* editor() const { return page->editor; }
    QTableWidget* rules() const { return editor()->results_rules_table; }
    QTableWidget* cats() const { return editor()->categories_table; }
    // Reads the record as the server holds it at this moment, which can be ahead of
    // editor()->content_record until the echo has come back. A key with dots goes down through
    // nested elements, as in pass_rules.r1.comp.
    QString server_content(const QString& key) const
    {
        return bw_tag_record(server->database().record(content_records, QStringLiteral("c-1"))).get_tag(key);
    }
    // The changes sent since the spy started, as "key=value".
    static QStringList sent(const QSignalSpy& spy)
    {
        // The signal's arguments are the content id, the key and the value, in that order; the id
        // is left out here. A changed number reads "pass_rules.r1.num=75". The spy has to watch
        // add_change_to_content_record_queue for the positions to fit.
        QStringList list;
        for (const QList<QVariant>& call : spy)
            list << call.at(1).toString() + QLatin1Char('=') + call.at(2).toString();
        return list;
    }
    // Column 1 holds the tick box in both tables. A person's click changes the box and also
    // reports the cell; setCheckState does only the first, so cellClicked is emitted by hand
    // afterwards, when the new state can already be read from the item.
    void tick(QTableWidget* table, int row, bool on)
    {
        table->item(row, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        emit table->cellClicked(row, 1);
    }
    // The first top-level item of the tree holds the screens in the order of screen_list, so 0 is
    // s-1 and 2 is s-3. The result is null if the child is of another type, and callers use it
    // unchecked.
    bw_tree_item* screen_item(int i) const
    {
        return dynamic_cast<bw_tree_item*>(editor()->tree->topLevelItem(0)->child(i));
    }

    // Fetched once in initTestCase and handed to each page that start() makes.
    QString spec;
    // Members are destroyed in reverse order, so the page goes before the connection and the
    // connection before the server, as in cleanup().
    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> connection;
    std::unique_ptr<bw_test_content_page> page;
    // Installed by its address in initTestCase, so it has to live as long as the test object and
    // cannot be a local there.
    silent_user user;
};

void tst_edit_settings::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    bw_ask_user::install(&user);
    bw_time_scale::set_factor(0.01);
    // Made here because saving a picture does not create its folder. mkpath also succeeds when the
    // folder exists.
    QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
}

// The order is the reverse of use: the page works with tables of the connection, and the
// connection talks to the server and keeps its files in the folder. Resetting an empty pointer
// does nothing, so the call by Qt Test after a test that has already cleaned up is harmless.
void tst_edit_settings::cleanup()
{
    page.reset();
    connection.reset();
    server.reset();
    folder.reset();
}

// Sets up in the order the data flows: the server with its user and records, the connection that
// logs on and syncs them, then the page that shows c-1. The user and the records have to be in
// place before log_on_and_sync, because that call brings them to the client.
void tst_edit_settings::start(const QString& record, int user_type, const QString& user_details)
{
    server = std::make_unique<bw_test_server>();
    QVERIFY(server->start());
    server->log_on().user_type = user_type;
    server->log_on().user_details =
        QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name><last_name>Lee</last_name><username>ann</username>")
        + user_details;
    bw_test_database& db = server->database();
    db.set_record(content_records, record);
    // Makes s-1 to s-3 with the names 001 to 003, the ids that record_with lists.
    for (int i = 1; i <= 3; ++i)
        db.set_record(content_edit, screen_record(QStringLiteral("s-%1").arg(i), QStringLiteral("00%1").arg(i)));
    server->sync().packs = 1;
    folder = std::make_unique<QTemporaryDir>();
    // The temporary folder gives each start() an empty local store, so nothing synced by an
    // earlier test can be found. It is removed from disk when the QTemporaryDir is reset.
    connection = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*connection));

    page = std::make_unique<bw_test_content_page>(spec, QString(), QStringLiteral("Content"));
    page->editable = true;
    // These three connections close the loop that the saving tests depend on: changes go from the
    // page to the connection, and answers and pushed changes come back to the page. They are made
    // before the record is shown.
    connect(page.get(), &bw_test_content_page::call_to_connection_signal, connection.get(), &bw_connect::send);
    connect(connection.get(), &bw_connect::data_available_signal, page.get(), &bw_test_content_page::data_available_slot);
    connect(connection.get(), &bw_connect::data_change_signal, page.get(), &bw_test_content_page::update_data);
    editor()->data_folder = connection->local_data.local_folder;
    page->set_up_for_user(connection->local_data.db_settings.data, connection->user_type,
                          connection->user_details.data, connection->content_records_table,
                          connection->content_edit_table);
    // The colour table of the pass levels.
    editor()->database_settings.set_tag(QStringLiteral("colour_3"), QStringLiteral("<value>aaffaa</value>"));
    // The numbers match the colour tags in three_rules: level 2 has colour 3 and level 3 has
    // colour 4. rule_cells expects exactly these two values as cell backgrounds, so they are set
    // before display_individual draws the table.
    editor()->database_settings.set_tag(QStringLiteral("colour_4"), QStringLiteral("<value>ffff00</value>"));
    page->resize(1100, 800);
    page->show();
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    // Confirms that the record reached the editor, since the tests read and change whatever item
    // is open there.
    QCOMPARE(editor()->content_id, QStringLiteral("c-1"));
}

// One row a control: what the author does, and the one change it sends.
void tst_edit_settings::slots_send_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // The action names in these rows are looked up in the map inside slots_send, so a new row
    // needs an entry there too. Each value is what that one action sends when it starts from the
    // record slots_send builds.
    const QString ob = QStringLiteral("options_and_buttons.");
    QTest::newRow("mark") << "mark" << ob + "mark_button" << "1";
    QTest::newRow("cheat") << "cheat" << ob + "cheat_button" << "1";
    QTest::newRow("pause") << "pause" << ob + "pause_button" << "1";
    QTest::newRow("finish") << "finish" << ob + "finish_button" << "1";
    // slots_send stores a 1 for this setting, so the click takes the tick away and sends 0.
    QTest::newRow("unfinished menu") << "unfinished" << ob + "show_unfinished_menu" << "0";
    QTest::newRow("raise issue") << "raise" << ob + "raise_issue_option" << "1";
    QTest::newRow("confidence") << "confidence" << ob + "show_confidence_menu" << "1";
    // Nothing is stored for this setting or the two below it, and they show as ticked by default,
    // so one click sends 0 rather than 1.
    QTest::newRow("overall score") << "overall" << ob + "show_overall_score" << "0";
    QTest::newRow("feedback rules") << "rules" << ob + "show_feedback_rules" << "0";
    QTest::newRow("ticks") << "ticks" << ob + "show_ticks" << "0";
    QTest::newRow("percent or score") << "percent" << ob + "show_percent_or_score" << "1";
    QTest::newRow("time limit") << "time_limit" << ob + "time_limit" << "1";
    QTest::newRow("time limit number") << "time_number" << ob + "time_limit_number" << "30";
    QTest::newRow("countdown") << "countdown" << ob + "time_limit_show_countdown" << "1";
    QTest::newRow("warning") << "warning" << ob + "time_limit_warning" << "10";
    QTest::newRow("keep result") << "keep" << ob + "try_again_keep_result" << "1";
    QTest::newRow("wipe") << "wipe" << ob + "try_again_wipe" << "1";
    QTest::newRow("extra time") << "extra" << ob + "try_again_extra" << "15";
    QTest::newRow("random selection") << "random" << "screen_selection_type" << "1";
    QTest::newRow("show all") << "show_all" << "screen_selection_type" << "0";
    QTest::newRow("random number") << "random_number" << "random_select_number" << "7";
    QTest::newRow("forward only") << "forward" << ob + "forward_only" << "1";
    QTest::newRow("random order") << "order" << ob + "random_order" << "1";
    QTest::newRow("screen size") << "size" << ob + "screen_size" << "800x600";
    QTest::newRow("results template") << "template" << ob + "results_template" << "0";
    QTest::newRow("custom template") << "custom" << ob + "custom_results_template" << "<p>Mine</p>";
    // The value is left empty because slots_send compares this row with the full list r1,r2,r3
    // instead.
    QTest::newRow("rule tick") << "rule_tick" << "pass_rules.rule_list" << "";
    QTest::newRow("rule comparison") << "rule_comp" << "pass_rules.r1.comp" << "2";
    QTest::newRow("rule number") << "rule_num" << "pass_rules.r1.num" << "75";
    // The action types the words with spare spaces before, between and after them; the change is
    // expected without them.
    QTest::newRow("rule text") << "rule_text" << "pass_rules.r1.text" << "Well done";
    QTest::newRow("category name") << "cat_name" << "bwcats.k1.cat_name" << "Listening";
    QTest::newRow("category type") << "cat_type" << "bwcats.k1.cat_type" << "3";
    QTest::newRow("category force") << "cat_force" << "bwcats.k1.force" << "4";
    // k1 holds s-1 and s-2 already, and the action ticks its box with s-3 chosen, so the third id
    // is added at the end.
    QTest::newRow("category tick box") << "cat_box" << "bwcats.k1.s_list" << "s-1,s-2,s-3";
}

void tst_edit_settings::slots_send()
{
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QString record = record_with(QStringLiteral("<options_and_buttons><show_unfinished_menu>1</show_unfinished_menu>"
                                                      "</options_and_buttons>")
                                       + three_categories + three_rules);
    // The author's action; the screen size has no installed entries of its own here.
    const std::function<void()> act = [&]() {
        // The editor is fetched on each call, not once outside, because every mode below starts a
        // new page and the earlier editor is gone by then. For the same reason the map is built
        // anew each time.
        bw_edit* e = editor();
        const QMap<QString, std::function<void()>> actions{
            {"mark", [e] { e->control_mark_button.check_box->click(); }},
            {"cheat", [e] { e->control_cheat_button.check_box->click(); }},
            {"pause", [e] { e->control_pause_button.check_box->click(); }},
            {"finish", [e] { e->control_finish_button.check_box->click(); }},
            {"unfinished", [e] { e->control_unfinished_menu.check_box->click(); }},
            {"raise", [e] { e->control_raise_issue_option.check_box->click(); }},
            {"confidence", [e] { e->control_confidence_menu.combo_box->setCurrentIndex(1); }},
            {"overall", [e] { e->feedback_show_overall_score_button.check_box->click(); }},
            {"rules", [e] { e->feedback_show_feedback_rules_button.check_box->click(); }},
            {"ticks", [e] { e->feedback_show_ticks_button.check_box->click(); }},
            {"percent", [e] { e->feedback_percent_or_score.combo_box->setCurrentIndex(1); }},
            {"time_limit",
             [e] {
                 // setChecked on a group box emits toggled but not clicked, so the clicked signal
                 // of a real click is added by hand.
                 e->time_limit_group_box.group_box->setChecked(true);
                 emit e->time_limit_group_box.group_box->clicked(true);
             }},
            {"time_number", [e] { e->time_limit_number.spin_box->setValue(30); }},
            {"countdown",
             [e] {
                 // The countdown box lies in the time limit group, whose contents are disabled
                 // while the group is unticked, and click() on a disabled box does nothing. The
                 // group is therefore ticked first.
                 e->time_limit_group_box.group_box->setChecked(true);
                 e->time_limit_countdown.check_box->click();
             }},
            {"warning", [e] { e->time_limit_warning.spin_box->setValue(10); }},
            {"keep", [e] { e->try_again_keep_result.check_box->click(); }},
            {"wipe", [e] { e->try_again_wipe_answers.check_box->click(); }},
            {"extra", [e] { e->try_again_extra_time.spin_box->setValue(15); }},
            {"random", [e] { e->randomly_select_screens.radio_button->click(); }},
            {"show_all",
             [e] {
                 {
                     // Showing every screen is the state the record starts in, and clicking a
                     // radio button that is already chosen changes nothing. The other button is
                     // chosen first, with its signals blocked so that this step sends no change;
                     // the inner scope lifts the block before the click.
                     const QSignalBlocker blocker(e->randomly_select_screens.radio_button);
                     e->randomly_select_screens.radio_button->setChecked(true);
                 }
                 e->show_all_screens.radio_button->click();
             }},
            {"random_number", [e] { e->random_select_number.spin_box->setValue(7); }},
            {"forward", [e] { e->forward_only.check_box->click(); }},
            {"order", [e] { e->random_screen_order.check_box->click(); }},
            {"size", [e] { e->screen_size.combo_box->setCurrentIndex(e->screen_size.combo_box->findData("800x600")); }},
            {"template", [e] { e->results_template.combo_box->setCurrentIndex(0); }},
            {"custom", [e] { e->custom_results_template->setPlainText(QStringLiteral("<p>Mine</p>")); }},
            {"rule_tick", [this] { emit rules()->cellClicked(0, 1); }},
            {"rule_comp",
             [this] {
                 // The click opens the cell's editor. In the modes where the table may not be
                 // changed no combo box is there, the cast gives null and the action does nothing,
                 // which is what those modes expect.
                 emit rules()->cellClicked(0, 5);
                 if (auto* box = qobject_cast<QComboBox*>(editor()->rule_comparison_editor.combo_editor.data()))
                     box->setCurrentIndex(2);
             }},
            {"rule_num",
             [this] {
                 // The number cell opens a spin box instead of a combo box, again only where the
                 // rule may be changed.
                 emit rules()->cellClicked(0, 6);
                 if (QSpinBox* box = editor()->rule_number_editor.spin_editor)
                     box->setValue(75);
             }},
            {"rule_text", [this] { rules()->item(0, 9)->setText(QStringLiteral(" Well   done ")); }},
            {"cat_name", [this] { cats()->item(0, 1)->setText(QStringLiteral("Listening")); }},
            {"cat_type",
             [this] {
                 emit cats()->cellClicked(0, 2);
                 if (auto* box = qobject_cast<QComboBox*>(editor()->cat_type_editor.combo_editor.data()))
                     box->setCurrentIndex(3);
             }},
            {"cat_force",
             [this] {
                 emit cats()->cellClicked(0, 4);
                 if (QSpinBox* box = editor()->cat_force_editor.spin_editor)
                     box->setValue(4);
             }},
            {"cat_box",
             [this] {
                 // A category box acts on the screens selected in the tree, so s-3 is chosen
                 // first. The box is then found by its category id and not by its place in the
                 // list.
                 editor()->tree->setCurrentItem(screen_item(2));
                 for (const QPointer<bw_check_box>& box : editor()->category_tick_boxes)
                     if (box && box->key == QLatin1String("k1"))
                         box->click();
             }},
        };
        // Catches a data row whose name has no entry in the map. The failure leaves only this
        // lambda, so the caller asks currentTestFailed afterwards.
        QVERIFY2(actions.contains(action), qPrintable(action));
        actions.value(action)();
    };

    // The same action is run in several situations. The name appears in failure messages and also
    // decides which result is expected, so it has to match the comparisons in the loop.
    struct mode
    {
        const char* name;
        QString user_details;
        bool old_version;
        bool updating;
    };
    // An ordinary author's action must send its change. While the editor is updating, or an old
    // version is shown, it must send none. For the read-only user the queue of the page is what
    // has to stay empty, whatever the editor signals.
    for (const mode& m : {mode{"author", QString(), false, false}, mode{"updating", QString(), false, true},
                          mode{"read-only user", QStringLiteral("<edit_rs><read_only>1</read_only></edit_rs>"), false, false},
                          mode{"old version shown", QString(), true, false}})
    {
        start(record, 5, m.user_details);
        {
            // The blocker keeps this preparation from counting as a change. The index is set to -1
            // because a first entry added to an empty combo box becomes the current one, and
            // choosing it again in the action would then signal nothing.
            const QSignalBlocker blocker(editor()->screen_size.combo_box);
            editor()->screen_size.combo_box->addItem(QStringLiteral("800 x 600"), QStringLiteral("800x600"));
            editor()->screen_size.combo_box->setCurrentIndex(-1);
        }
        if (m.old_version)
        {
            // The flag alone does not redraw, so the settings are displayed again to let the
            // controls take on the read-only state.
            editor()->read_only = true;
            editor()->display_test_settings(editor()->content_record.data);
        }
        if (m.updating)
            editor()->updating = true;
        // Created after the page is complete, so signals from setting it up are not in the list.
        QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
        act();
        if (QTest::currentTestFailed())
            return;
        // The page drops what a read-only user changes.
        if (QLatin1String(m.name) == QLatin1String("read-only user"))
        {
            QVERIFY2(page->queue.isEmpty(), m.name);
            // Qt Test calls cleanup only once the whole row is done, so each mode clears up after
            // itself before the next start().
            cleanup();
            continue;
        }
        if (QLatin1String(m.name) != QLatin1String("author"))
        {
            QVERIFY2(spy.isEmpty(), qPrintable(QLatin1String(m.name) + QStringLiteral(": ") + sent(spy).join(" | ")));
            cleanup();
            continue;
        }
        // The last signal is the one compared, which leaves room for an action that sends another
        // change on its way to the final one.
        QVERIFY2(!spy.isEmpty(), m.name);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("c-1"));
        QCOMPARE(spy.last().at(1).toString(), key);
        // The tick row emits a click without changing the box, so the whole unchanged list is
        // sent.
        if (action != QLatin1String("rule_tick"))
            QCOMPARE(spy.last().at(2).toString(), value);
        else
            QCOMPARE(spy.last().at(2).toString(), QStringLiteral("r1,r2,r3"));
        // The page queued it under the open item.
        QVERIFY(!page->queue.isEmpty());
        // The queued change stores its value under the same dotted key, so the key read from the
        // signal finds it again.
        QCOMPARE(page->queue.last().change_data.get_tag(key), spy.last().at(2).toString());
        cleanup();
    }
}

void tst_edit_settings::display_rules_data()
{
    QTest::addColumn<QString>("settings");
    // The names in both lists are the keys of the widgets map in display_rules. A widget not
    // listed as disabled must be enabled, and a check box not listed as checked must be unticked,
    // so a row states the full picture and not just its exceptions.
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("disabled");
    // The 5 and 2 in most rows are what these two controls show when the record stores nothing for
    // them. One row stores 0 and 1 instead, which shows that a stored 0 is not mistaken for a
    // missing value.
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("percent_or_score");
    QTest::addColumn<bool>("custom_box");

    // Both menus are stored as 1 and yet expected unticked and disabled, because forward_only
    // overrules them on screen.
    QTest::newRow("forward only hides both menus")
        << "<options_and_buttons><forward_only>1</forward_only><show_unfinished_menu>1</show_unfinished_menu>"
           "<raise_issue_option>1</raise_issue_option></options_and_buttons>"
        << QStringList{"forward"} << QStringList{"unfinished", "raise"} << 5 << 2 << true;
    QTest::newRow("unfinished menu allows raise issue")
        << "<options_and_buttons><show_unfinished_menu>1</show_unfinished_menu><raise_issue_option>1</raise_issue_option>"
           "<mark_button>1</mark_button></options_and_buttons>"
        << QStringList{"unfinished", "raise", "mark"} << QStringList{} << 5 << 2 << true;
    QTest::newRow("no unfinished menu, no raise issue")
        << "<options_and_buttons><raise_issue_option>1</raise_issue_option></options_and_buttons>" << QStringList{}
        << QStringList{"raise"} << 5 << 2 << true;
    // A warning of 0 and template 2 are stored here; with that template the box for a custom
    // template is hidden. Raise issue is disabled because the record has no unfinished menu.
    QTest::newRow("feedback off and shown percentage, warning kept")
        << "<options_and_buttons><show_ticks>0</show_ticks><show_overall_score>0</show_overall_score>"
           "<show_feedback_rules>0</show_feedback_rules><show_percent_or_score>1</show_percent_or_score>"
           "<time_limit>1</time_limit><time_limit_warning>0</time_limit_warning>"
           "<results_template>2</results_template></options_and_buttons>"
        << QStringList{"time_limit"} << QStringList{"raise"} << 0 << 1 << false;
    // The named check boxes are disabled through their group boxes, since isEnabled is false for a
    // widget inside a disabled parent. The selection group is not in the list, so it has to stay
    // open.
    QTest::newRow("borrowed settings lock their groups")
        << "<options_and_buttons_borrow>c-lender</options_and_buttons_borrow>" << QStringList{}
        << QStringList{"controls", "feedback", "appearance", "screen_options", "time", "try_again", "time_limit", "mark",
                       "unfinished", "raise", "forward"}
        << 5 << 2 << true;
    QTest::newRow("a borrow id of three characters borrows nothing")
        << "<options_and_buttons_borrow>c-1</options_and_buttons_borrow>" << QStringList{} << QStringList{"raise"} << 5 << 2
        << true;
}

void tst_edit_settings::display_rules()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, disabled);
    QFETCH(int, warning);
    QFETCH(int, percent_or_score);
    QFETCH(bool, custom_box);

    start(record_with(settings));
    bw_edit* e = editor();
    // Two names share the time limit group: "time_limit" stands in the rows' checked lists and
    // "time" for the locking of the group. A row that expects the group disabled therefore has to
    // name both.
    const QMap<QString, QWidget*> widgets{
        {"mark", e->control_mark_button.check_box},
        {"unfinished", e->control_unfinished_menu.check_box},
        {"raise", e->control_raise_issue_option.check_box},
        {"forward", e->forward_only.check_box},
        {"time_limit", e->time_limit_group_box.group_box},
        {"controls", e->controls_group_box.group_box},
        {"feedback", e->feedback_group_box.group_box},
        {"appearance", e->visual_appearance_group_box.group_box},
        {"screen_options", e->screen_options_group_box.group_box},
        {"time", e->time_limit_group_box.group_box},
        {"try_again", e->try_again_group_box.group_box},
        {"selection", e->screen_selection_group_box.group_box}};
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it)
    {
        QVERIFY(it.value());
        // Tests both directions at once: a listed widget that is enabled fails, and so does an
        // unlisted one that is disabled. A widget added to the map is checked in all rows from
        // then on.
        QVERIFY2(it.value()->isEnabled() == !disabled.contains(it.key()), qPrintable(it.key()));
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            QCOMPARE(box->isChecked(), checked.contains(it.key()));
    }
    // A group box is no QCheckBox, so the loop above passes over its tick and it is compared here.
    QCOMPARE(e->time_limit_group_box.group_box->isChecked(), checked.contains("time_limit"));
    QCOMPARE(e->time_limit_warning.spin_box->value(), warning);
    // The stored code is kept as the entry's data, so the comparison does not depend on where the
    // entry stands in the list.
    QCOMPARE(e->feedback_percent_or_score.combo_box->currentData().toString(), QString::number(percent_or_score));
    // The test run takes its copy.
    QCOMPARE(e->percent_or_score, percent_or_score);
    // Only one row stores show_ticks as 0, and that row turns off the overall score as well, so
    // one flag serves for the checks on both.
    const bool feedback_off = settings.contains(QLatin1String("<show_ticks>0"));
    QCOMPARE(e->show_ticks, !feedback_off);
    QCOMPARE(e->show_overall_score, !feedback_off);
    QCOMPARE(e->feedback_show_ticks_button.check_box->isChecked(), !feedback_off);
    // isHidden reports an explicit hide, so the answer does not depend on which tab is open at the
    // time.
    QCOMPARE(!e->custom_results_template->isHidden(), custom_box);

    // Showing sends nothing; the stored values stay.
    QSignalSpy spy(e, &bw_edit::add_change_to_content_record_queue);
    e->display_test_settings();
    QVERIFY(spy.isEmpty());
    // A raise issue option that is shown unticked because another setting overrules it must keep
    // its stored 1; otherwise displaying the record would quietly lose the author's choice.
    QCOMPARE(e->content_record.get_tag(QStringLiteral("options_and_buttons.raise_issue_option")),
             settings.contains(QLatin1String("<raise_issue_option>1")) ? QStringLiteral("1") : QString());
}

void tst_edit_settings::selection_types_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("random");
    // Each record stores the number 12, but only the random type shows it; for the others the box
    // is expected at 0 and disabled.
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("number_enabled");
    QTest::addColumn<bool>("options_enabled");

    QTest::newRow("0 every screen") << "0" << false << 0 << false << true;
    QTest::newRow("1 random") << "1" << true << 12 << true << true;
    // The adaptive type shows as the "show all" button, since there are only two, and closes the
    // two order options as well.
    QTest::newRow("2 adaptive") << "2" << false << 0 << false << false;
    // The element is present but empty in this row, and counts as type 0.
    QTest::newRow("absent") << "" << false << 0 << false << true;
}

void tst_edit_settings::selection_types()
{
    QFETCH(QString, type);
    QFETCH(bool, random);
    QFETCH(int, number);
    QFETCH(bool, number_enabled);
    QFETCH(bool, options_enabled);

    start(record_with(QStringLiteral("<screen_selection_type>") + type
                      + QStringLiteral("</screen_selection_type><random_select_number>12</random_select_number>")));
    bw_edit* e = editor();
    QCOMPARE(e->randomly_select_screens.radio_button->isChecked(), random);
    QCOMPARE(e->show_all_screens.radio_button->isChecked(), !random);
    QCOMPARE(e->random_select_number.spin_box->value(), number);
    QCOMPARE(e->random_select_number.spin_box->isEnabled(), number_enabled);
    QCOMPARE(e->forward_only.check_box->isEnabled(), options_enabled);
    QCOMPARE(e->random_screen_order.check_box->isEnabled(), options_enabled);

    // Choosing the other button sends its type and sets the enabling.
    QSignalSpy spy(e, &bw_edit::add_change_to_content_record_queue);
    (random ? e->show_all_screens : e->randomly_select_screens).radio_button->click();
    QCOMPARE(sent(spy), QStringList{QStringLiteral("screen_selection_type=") + (random ? "0" : "1")});
    QCOMPARE(e->random_select_number.spin_box->isEnabled(), !random);
    // Checked for the adaptive row above all, where both options were disabled until the button
    // was clicked.
    QVERIFY(e->forward_only.check_box->isEnabled() && e->random_screen_order.check_box->isEnabled());
}

void tst_edit_settings::user_types_data()
{
    QTest::addColumn<int>("user_type");
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("appearance_shown");
    QTest::addColumn<bool>("size_enabled");

    QTest::newRow("learning manager") << 3 << false << false << false;
    QTest::newRow("database manager") << 4 << false << true << false;
    QTest::newRow("super user") << 5 << false << true << true;
    // A version0 element with a version_file stands for a published item; from then on even the
    // super user cannot change the screen size.
    QTest::newRow("super user, published") << 5 << true << true << false;
}

void tst_edit_settings::user_types()
{
    QFETCH(int, user_type);
    QFETCH(bool, published);
    QFETCH(bool, appearance_shown);
    QFETCH(bool, size_enabled);

    start(record_with(published ? QStringLiteral("<version0><version_file>v0.bwef</version_file></version0>")
                                : QString()),
          user_type);
    // isVisibleTo counts hidden parents between the widget and the editor, and the pages of other
    // tabs are hidden. The tab that holds the group has to be opened first, or the result would be
    // false for every user type.
    editor()->tabs->setCurrentIndex(1);
    QCOMPARE(editor()->visual_appearance_group_box.group_box->isVisibleTo(editor()), appearance_shown);
    QCOMPARE(editor()->screen_size.combo_box->isEnabled(), size_enabled);
}

void tst_edit_settings::rule_tick_and_untick()
{
    start(record_with(three_categories));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);

    // Ticking row 5 of an empty table makes a rule there.
    tick(rules(), 4, true);
    // Column 0 carries the id of the row's rule. It is generated on ticking, so the test reads it
    // back and checks just its prefix.
    const QString id = rules()->item(4, 0)->text();
    QVERIFY(id.startsWith(QLatin1String("rule-")));
    // Two changes are expected in this order: the rule's own element, then the list that names it.
    // The new rule is the only one, so the list is its id alone although it stands in the fifth
    // row.
    QCOMPARE(sent(spy), (QStringList{QStringLiteral("pass_rules.") + id + QLatin1Char('=') + new_rule,
                                     QStringLiteral("pass_rules.rule_list=") + id}));
    // The cells show words for the stored codes of new_rule. Option texts are comma-separated, and
    // section(',', 0, 0) takes the entry for code 0.
    const QStringList shown{rules()->item(4, 2)->text(), rules()->item(4, 4)->text(), rules()->item(4, 5)->text(),
                            rules()->item(4, 6)->text(), rules()->item(4, 7)->text(), rules()->item(4, 8)->text()};
    QCOMPARE(shown, (QStringList{editor()->text("rule_percentage"), editor()->text("rule_all_categories"),
                                 editor()->text("rule_comp_symbols").section(',', 0, 0), "0",
                                 editor()->text("rule_level_none_label"),
                                 editor()->text("rule_try_again_options").section(',', 0, 0)}));
    QVERIFY(rules()->item(4, 9)->flags().testFlag(Qt::ItemIsEditable));

    // A click on the tick column without a change sends the list again.
    spy.clear();
    emit rules()->cellClicked(4, 1);
    QCOMPARE(sent(spy), QStringList{QStringLiteral("pass_rules.rule_list=") + id});

    // Unticking a stored rule sends the rules without it, then the shorter list.
    cleanup();
    start(record_with(three_categories + three_rules));
    QSignalSpy spy2(editor(), &bw_edit::add_change_to_content_record_queue);
    tick(rules(), 1, false);
    // Removing a rule sends the whole pass_rules element without r2 and then the list without its
    // id, so neither part refers to a rule that the other lacks.
    QCOMPARE(spy2.size(), 2);
    QCOMPARE(spy2.at(0).at(1).toString(), QStringLiteral("pass_rules"));
    const bw_tag_record remaining(spy2.at(0).at(2).toString());
    QVERIFY(remaining.get_tag(QStringLiteral("r2")).isEmpty());
    QVERIFY(!remaining.get_tag(QStringLiteral("r1")).isEmpty() && !remaining.get_tag(QStringLiteral("r3")).isEmpty());
    QCOMPARE(sent(spy2).at(1), QStringLiteral("pass_rules.rule_list=r1,r3"));
    // The row is locked at once but keeps its text, since the table is not redrawn until the
    // confirmed record arrives.
    QVERIFY(!rules()->item(1, 2)->flags().testFlag(Qt::ItemIsEnabled));
    QCOMPARE(rules()->item(1, 9)->text(), QStringLiteral("Read again"));
}

void tst_edit_settings::rule_drag()
{
    start(record_with(three_categories + three_rules));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    // Row 3 dragged above row 1.
    rules()->verticalHeader()->moveSection(2, 0);
    QCOMPARE(sent(spy), QStringList{QStringLiteral("pass_rules.rule_list=r3,r1,r2")});

    // The confirmed record puts the rows back in their logical order.
    editor()->display_results_rules(editor()->content_record.data, false);
    QCOMPARE(rules()->verticalHeader()->visualIndex(2), 2);
    spy.clear();
    // Clicking the tick cell without a change sends the list as it now stands, which shows that
    // the order used for sending was put back as well as the header.
    emit rules()->cellClicked(0, 1);
    QCOMPARE(sent(spy), QStringList{QStringLiteral("pass_rules.rule_list=r1,r2,r3")});
}

void tst_edit_settings::rule_cells()
{
    start(record_with(three_categories + three_rules));
    // The rule on a category left out of the results is marked.
    QCOMPARE(rules()->item(2, 4)->text(), QStringLiteral("Selection"));
    // r3 is on k2, which has type 2, so its category cell is coloured. The rule in row 1 is on k1
    // of type 0 and has no background.
    QCOMPARE(rules()->item(2, 4)->background().color(), QColor(QStringLiteral("#ffaaaa")));
    QCOMPARE(rules()->item(1, 4)->background().style(), Qt::NoBrush);
    QCOMPARE(rules()->item(0, 4)->text(), editor()->text("rule_all_categories"));
    // Levels: description on its colour; a level without description shows no text.
    QCOMPARE(rules()->item(0, 7)->text(), QStringLiteral("Pass"));
    // Level 2 has colour 3, which start() set to aaffaa; r3 at level 3 takes colour 4, ffff00, and
    // shows an empty text because that level's description is empty.
    QCOMPARE(rules()->item(0, 7)->background().color(), QColor(QStringLiteral("#aaffaa")));
    QCOMPARE(rules()->item(2, 7)->text(), QString());
    QCOMPARE(rules()->item(2, 7)->background().color(), QColor(QStringLiteral("#ffff00")));
    QCOMPARE(rules()->item(1, 7)->text(), editor()->text("rule_level_none_label"));
    QCOMPARE(rules()->item(1, 2)->text(), editor()->text("rule_score"));
    // The stored code is the place in the comma-separated text, counted from 0: try_again 1 takes
    // the second entry, and comp 3 in the next line the fourth.
    QCOMPARE(rules()->item(1, 8)->text(), editor()->text("rule_try_again_options").section(',', 1, 1));
    QCOMPARE(rules()->item(0, 5)->text(), editor()->text("rule_comp_symbols").section(',', 3, 3));
    QCOMPARE(rules()->item(0, 5)->toolTip(), editor()->text("rule_comp_tooltips").section(',', 3, 3));
    QCOMPARE(rules()->item(0, 9)->text(), QStringLiteral("Passed"));

    // The category box leaves out type 2; the level box lists levels with a description.
    emit rules()->cellClicked(0, 4);
    // The combo box exists only while its cell is open, so it is fetched after the click and may
    // be null.
    auto* box = qobject_cast<QComboBox*>(editor()->rule_category_editor.combo_editor.data());
    QVERIFY(box);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // Selection is missing although r3 uses it. The entry for all categories comes first, and r1
    // has cat 0, so index 0 is current.
    QCOMPARE(entries, (QStringList{editor()->text("rule_all_categories"), "Reading", "Empty"}));
    QCOMPARE(box->currentIndex(), 0);
    emit rules()->cellClicked(0, 7);
    // Opening an editor in another cell closes the one that was open.
    QVERIFY(!editor()->rule_category_editor.combo_editor);
    box = qobject_cast<QComboBox*>(editor()->rule_level_editor.combo_editor.data());
    QVERIFY(box);
    entries.clear();
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // Level 3 has no description and is left out, so a place in this list is not a level number:
    // Merit stands at index 2 but is level 4.
    QCOMPARE(entries, (QStringList{editor()->text("rule_level_none_label"), "Pass", "Merit"}));
    QCOMPARE(box->currentText(), QStringLiteral("Pass"));

    // The number editor keeps to its range.
    emit rules()->cellClicked(0, 6);
    QSpinBox* spin = editor()->rule_number_editor.spin_editor;
    QVERIFY(spin);
    QCOMPARE(spin->value(), 50);
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    // The spin box cuts a value off at the ends of its range, so 20000 is sent as 10000 and -5000
    // as -2000. Each step is a change of its own and sends one.
    spin->setValue(20000);
    spin->setValue(-5000);
    QCOMPARE(sent(spy), (QStringList{"pass_rules.r1.num=10000", "pass_rules.r1.num=-2000"}));
    QCOMPARE(rules()->item(0, 6)->text(), QStringLiteral("-2000"));
}

void tst_edit_settings::rule_editors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("change");
    // When "shown" is empty the cell must show the text of the chosen entry; otherwise it names
    // the editor text expected there.
    QTest::addColumn<QString>("shown");

    QTest::newRow("type") << 2 << 1 << "pass_rules.r1.rule_type=1" << "rule_score";
    // Index 0 is the entry for all categories, so index 1 is k1.
    QTest::newRow("category") << 4 << 1 << "pass_rules.r1.cat=k1" << "";
    QTest::newRow("comparison") << 5 << 5 << "pass_rules.r1.comp=5" << "";
    // Index 2 sends level 4 and not 2 or 3, because level 3 has an empty description and is not
    // offered.
    QTest::newRow("level") << 7 << 2 << "pass_rules.r1.level=4" << "";
    QTest::newRow("try again") << 8 << 2 << "pass_rules.r1.try_again=2" << "";
}

void tst_edit_settings::rule_editors()
{
    QFETCH(int, column);
    QFETCH(int, index);
    QFETCH(QString, change);
    QFETCH(QString, shown);

    start(record_with(three_categories + three_rules));
    emit rules()->cellClicked(0, column);
    // Taken from the cell itself, which also proves that the editor opened in the column that was
    // clicked.
    QComboBox* box = qobject_cast<QComboBox*>(rules()->cellWidget(0, column));
    QVERIFY(box);
    // Created after the editor is open, so opening it cannot add to the list; the choice must send
    // exactly one change.
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    box->setCurrentIndex(index);
    QCOMPARE(sent(spy), QStringList{change});
    QCOMPARE(rules()->item(0, column)->text(), shown.isEmpty() ? box->itemText(index) : editor()->text(shown));
    if (column == 7)
    {
        // Index 0 means no level, and the cell has to lose the colour of the level chosen before
        // it.
        box->setCurrentIndex(0);
        QCOMPARE(rules()->item(0, 7)->background().color(), QColor(Qt::white));
    }
    // The editor closes shortly after the choice.
    QTRY_VERIFY(!rules()->cellWidget(0, column));
    // QTRY_VERIFY runs the event loop while it waits, so the delayed close can happen; the flags
    // of two editors are then checked to agree with the empty cell.
    QVERIFY(!editor()->rule_type_editor.is_open() && !editor()->rule_level_editor.is_open());
}

// One click on a rule's Number cell, then the number typed at once, as a
// person does: every digit reaches the rule, the first too.
void tst_edit_settings::rule_number_typed_after_one_click()
{
    start(record_with(three_categories + three_rules));
    QWidget* window = rules()->window();
    window->resize(1200, 800);
    window->show();
    // Keyboard focus needs an active window, so nothing is clicked before the window system has
    // made it one.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The cell must lie inside the visible part of the table for the click at its centre to reach
    // it.
    rules()->scrollToItem(rules()->item(0, 6));
    const QRect place = rules()->visualItemRect(rules()->item(0, 6));
    QTest::mouseClick(rules()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QVERIFY(rules()->cellWidget(0, 6));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    // The keys go to whatever widget has the focus, not straight to the spin box. If one click
    // opened the editor without giving it the focus, the digits would be lost and the test would
    // fail.
    QWidget* typed_into = QApplication::focusWidget();
    QVERIFY(typed_into);
    QTest::keyClicks(typed_into, QStringLiteral("42"));
    // r1 starts with 50. The typed digits must replace it and give 42, not be added to it or
    // arrive as just the 2.
    QCOMPARE(rules()->item(0, 6)->text(), QStringLiteral("42"));
    const QString id = rules()->item(0, 0)->text();
    QVERIFY2(sent(spy).contains(QStringLiteral("pass_rules.") + id + QStringLiteral(".num=42")), qPrintable(sent(spy).join(' ')));
    window->hide();
}

void tst_edit_settings::rule_text()
{
    start(record_with(three_rules));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    QSignalSpy messages(editor(), &bw_edit::msg_display);
    // A "<" followed by a space is a comparison and is accepted, while the spaces and the tab are
    // each run together into one space.
    rules()->item(0, 9)->setText(QStringLiteral("  Score  <  50\tis low "));
    // Puts a known text back, and it is the text each refused entry below must fall back to.
    rules()->item(0, 9)->setText(QStringLiteral("Passed"));
    QCOMPARE(sent(spy), (QStringList{"pass_rules.r1.text=Score < 50 is low", "pass_rules.r1.text=Passed"}));
    spy.clear();
    // Both contain a tag. The second would even close the rule's own r1 element early in the
    // stored record.
    for (const char* refused : {"<b>bold</b>", "end </r1>"})
    {
        rules()->item(0, 9)->setText(QLatin1String(refused));
        QVERIFY(spy.isEmpty());
        // A refusal tells the author why, sends no change and restores the earlier text in the
        // cell.
        QCOMPARE(messages.last().at(0).toString(), editor()->text("free_text_warning"));
        QCOMPARE(rules()->item(0, 9)->text(), QStringLiteral("Passed"));
    }
}

void tst_edit_settings::rules_locked()
{
    // The rules are still in the record and are still shown; the borrow id of another item only
    // takes away the ways to change them.
    start(record_with(three_categories + three_rules
                      + QStringLiteral("<pass_rules_borrow>c-lender</pass_rules_borrow>")));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    QCOMPARE(rules()->item(0, 9)->text(), QStringLiteral("Passed"));
    QVERIFY(!rules()->verticalHeader()->sectionsMovable());
    for (int column = 1; column <= 9; ++column)
    {
        // Clicks a row that holds a rule and one that is empty, in each column a user could open.
        emit rules()->cellClicked(0, column);
        emit rules()->cellClicked(5, column);
        QVERIFY(!rules()->cellWidget(0, column));
    }
    // An empty row offers no tick box either, so no rule can be added to a borrowed set.
    QCOMPARE(rules()->item(5, 1)->flags(), Qt::NoItemFlags);
    QVERIFY(spy.isEmpty());
}

void tst_edit_settings::rules_full_table()
{
    start(record_with(many_rules(100)));
    // Exactly as many rules as rows is the limit at which nothing overflows; beyond_the_table
    // takes the first case past it with 101.
    QCOMPARE(rules()->rowCount(), 100);
    QVERIFY(!editor()->rules_overflow_label->isVisibleTo(editor()));
    // Every row holds a rule, so none is left to tick.
    for (int row = 0; row < 100; ++row)
        QCOMPARE(rules()->item(row, 1)->checkState(), Qt::Checked);
    QCOMPARE(rules()->item(99, 0)->text(), QStringLiteral("r100"));
}

void tst_edit_settings::category_tick_and_untick()
{
    start(record_with(three_categories + three_rules));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    // A click on a name without a change sends nothing.
    emit cats()->cellClicked(0, 1);
    QVERIFY(spy.isEmpty());
    // Rows 0 to 2 are taken and the sixth row is ticked, which leaves empty rows between. The id
    // still follows k3 directly in the list, because empty rows add nothing to it.
    tick(cats(), 5, true);
    const QString id = cats()->item(5, 0)->text();
    QVERIFY(id.startsWith(QLatin1String("cat-")));
    // The new element is compared as one string, so the tags have to keep this order, with force
    // before cat_type.
    QCOMPARE(sent(spy), (QStringList{QStringLiteral("bwcats.") + id + "=<cat_name>" + editor()->text("category_default_name")
                                         + "</cat_name><force>0</force><cat_type>0</cat_type><s_list></s_list><text></text>",
                                     QStringLiteral("bwcats.cat_list=k1,k2,k3,") + id}));
    QCOMPARE(cats()->item(5, 1)->text(), editor()->text("category_default_name"));
    // A new category has type 0, which allows the force column; category_types lists the types
    // that do not.
    QVERIFY(cats()->item(5, 4)->flags().testFlag(Qt::ItemIsEnabled));

    // Unticking sends the categories without it, then the shorter list; rules on it stay.
    spy.clear();
    tick(cats(), 0, false);
    // As with rules, the whole element without k1 goes first and the list after it. The category
    // ticked a moment ago has not been confirmed by the server, yet its id must still be in the
    // shorter list.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("bwcats"));
    const bw_tag_record remaining(spy.at(0).at(2).toString());
    QVERIFY(remaining.get_tag(QStringLiteral("k1")).isEmpty() && !remaining.get_tag(QStringLiteral("k2")).isEmpty());
    QCOMPARE(sent(spy).at(1), QStringLiteral("bwcats.cat_list=k2,k3,") + id);
    QCOMPARE(cats()->item(0, 2)->flags(), Qt::NoItemFlags);
}

void tst_edit_settings::category_text_data()
{
    // Column 1 is the category's name and column 5 its text.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    // An empty change means that nothing may be sent, whether the entry was refused or came to the
    // same text as before.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");

    QTest::newRow("name simplified") << 1 << "  Word   reading " << "bwcats.k1.cat_name=Word reading" << false;
    // Once the outer spaces are gone the name equals the stored one, so there is nothing to send.
    QTest::newRow("name retyped unchanged") << 1 << " Reading " << "" << false;
    QTest::newRow("name with a tag") << 1 << "<b>Bold" << "" << true;
    QTest::newRow("name with a closing tag") << 1 << "Read</k1>" << "" << true;
    QTest::newRow("text with a comparison") << 5 << "score < 50" << "bwcats.k1.text=score < 50" << false;
    QTest::newRow("text retyped unchanged") << 5 << "Read" << "" << false;
    // A "<" with a letter straight after it counts as a tag even though nothing closes it, unlike
    // "< 50" above.
    QTest::newRow("text with a tag") << 5 << "a <b" << "" << true;
}

void tst_edit_settings::category_text()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, change);
    QFETCH(bool, refused);

    start(record_with(three_categories));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    QSignalSpy messages(editor(), &bw_edit::msg_display);
    // setText on the item makes the table report a changed item, just as finished typing does.
    cats()->item(0, column)->setText(typed);
    QCOMPARE(sent(spy), change.isEmpty() ? QStringList() : QStringList{change});
    // Other messages may have been shown as well, so the last one is compared with the warning
    // text instead of counting them.
    QCOMPARE(!messages.isEmpty() && messages.last().at(0).toString() == editor()->text("free_text_warning"), refused);
    // The page's queue has to agree with the signal: it is empty exactly when no change is
    // expected.
    QVERIFY(page->queue.isEmpty() == change.isEmpty());
    if (refused)
        QCOMPARE(cats()->item(0, column)->text(), column == 1 ? QStringLiteral("Reading") : QStringLiteral("Read"));
}

void tst_edit_settings::category_types_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("text");

    // Force is open for types 0 and 2 and the text for types 0 and 1, so the four types cover each
    // combination once.
    QTest::newRow("0") << 0 << true << true;
    QTest::newRow("1") << 1 << false << true;
    QTest::newRow("2") << 2 << true << false;
    QTest::newRow("3") << 3 << false << false;
}

void tst_edit_settings::category_types()
{
    QFETCH(int, type);
    QFETCH(bool, force);
    QFETCH(bool, text);

    // Shown from the record.
    const QString one = QStringLiteral("<bwcats><cat_list>k1,k9</cat_list><k1><cat_name>One</cat_name><cat_type>%1"
                                       "</cat_type><force>3</force><s_list>s-1,gone</s_list></k1>"
                                       "<k9><cat_name>Other</cat_name><cat_type>%2</cat_type></k9></bwcats>")
                            .arg(type)
                            .arg(3 - type);
    start(record_with(one));
    QCOMPARE(cats()->item(0, 2)->text(), editor()->text("category_types").section(',', type, type));
    // The list has two ids but only s-1 is in the version, so the count is 1.
    QCOMPARE(cats()->item(0, 3)->text(), QStringLiteral("1"));
    // The stored force is shown even for types that lock the cell.
    QCOMPARE(cats()->item(0, 4)->text(), QStringLiteral("3"));
    QCOMPARE(cats()->item(0, 4)->flags().testFlag(Qt::ItemIsEnabled), force);
    QCOMPARE(cats()->item(0, 5)->flags().testFlag(Qt::ItemIsEditable), text);

    // Chosen in the type box, starting from the other category's type.
    emit cats()->cellClicked(1, 2);
    auto* box = qobject_cast<QComboBox*>(editor()->cat_type_editor.combo_editor.data());
    QVERIFY(box);
    QCOMPARE(box->currentIndex(), 3 - type);
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    box->setCurrentIndex(type);
    QCOMPARE(sent(spy), QStringList{QStringLiteral("bwcats.k9.cat_type=%1").arg(type)});
    // The cells follow the newly chosen type at once, before anything is saved or confirmed.
    QCOMPARE(cats()->item(1, 4)->flags().testFlag(Qt::ItemIsEnabled), force);
    QCOMPARE(cats()->item(1, 5)->flags().testFlag(Qt::ItemIsEditable), text);
    QTRY_VERIFY(!cats()->cellWidget(1, 2));
}

void tst_edit_settings::category_tick_boxes()
{
    start(record_with(three_categories));
    QCOMPARE(editor()->category_tick_boxes.size(), 3);
    QCOMPARE(editor()->category_tick_boxes.at(0)->text(), QStringLiteral("Reading"));
    // A screen of the next version shows its categories.
    editor()->tree->setCurrentItem(screen_item(0));
    // The first screen, s-1, is in k1 but not in k2.
    QVERIFY(editor()->category_tick_boxes.at(0)->isChecked());
    QVERIFY(!editor()->category_tick_boxes.at(1)->isChecked());
    QVERIFY(editor()->category_tick_boxes.at(0)->isEnabled());

    // Two screens selected: each is added once; the stale id leaves the list.
    page->queue.clear();
    // Written straight into the editor's copy of the record, without a change being sent, to plant
    // an id that no screen has.
    editor()->content_record.set_tag(QStringLiteral("bwcats.k3.s_list"), QStringLiteral("gone,s-2"));
    // setSelected adds to the selection, so with the current screen all three are now selected.
    screen_item(1)->setSelected(true);
    screen_item(2)->setSelected(true);
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    editor()->category_tick_boxes.at(2)->click();
    // "gone" is dropped, s-2 keeps its place and is not added twice, and s-1 and s-3 follow in the
    // order of the tree.
    QCOMPARE(sent(spy), QStringList{QStringLiteral("bwcats.k3.s_list=s-2,s-1,s-3")});
    // Unticking removes every selected screen, repeated entries too.
    editor()->content_record.set_tag(QStringLiteral("bwcats.k1.s_list"), QStringLiteral("s-1,s-2,s-1,s-3"));
    spy.clear();
    // The flag keeps this tick from being sent. The box has to be ticked beforehand, so that the
    // click below takes the tick away and does not set it.
    editor()->updating = true;
    editor()->category_tick_boxes.at(0)->setChecked(true);
    editor()->updating = false;
    // Leaves s-1 and s-2 selected. Removing them from "s-1,s-2,s-1,s-3" takes out both entries of
    // s-1 and keeps s-3, whose screen is not selected.
    screen_item(2)->setSelected(false);
    editor()->category_tick_boxes.at(0)->click();
    QCOMPARE(sent(spy), QStringList{QStringLiteral("bwcats.k1.s_list=s-3")});

    // A category whose element is missing is logged and changes nothing.
    bw_sync_fixture::start_editor_log();
    editor()->content_record.set_tag(QStringLiteral("bwcats.k2"), QString());
    spy.clear();
    editor()->category_tick_boxes.at(1)->click();
    QVERIFY(spy.isEmpty());
    QVERIFY(bw_sync_fixture::editor_log().contains(QLatin1String("Category discovered to be empty: k2")));

    // The box follows the confirmed categories.
    editor()->display_categories(record_with(many_categories(2)), false);
    // Counts the boxes really present in the area, so leftovers of the earlier three would be
    // noticed; the wait allows for old widgets that go away a little later.
    QTRY_COMPARE(editor()->categories_area->widget()->findChildren<bw_check_box*>().size(), 2);
}

// An unticked box shows its tick square before any click, or a newcomer
// cannot tell that the categories can be ticked.
void tst_edit_settings::category_tick_boxes_drawn_unticked()
{
    start(record_with(three_categories));
    editor()->tree->setCurrentItem(screen_item(0));
    // The third box is k3, which holds no screen, so it is unticked whichever screen is chosen.
    bw_check_box* box = editor()->category_tick_boxes.at(2);
    QVERIFY(box && !box->isChecked());
    QStyleOptionButton option;
    option.initFrom(box);
    // Asks the style where it draws the tick square, so the test does not depend on the size or
    // place used by one platform.
    const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QVERIFY(!square.isEmpty());
    const QImage picture = box->grab().toImage();
    // The pixel at the right edge, halfway down, serves as the background colour to compare with.
    const QRgb ground = picture.pixel(picture.width() - 1, picture.height() / 2);
    int drawn = 0;
    for (int x = square.left(); x <= square.right(); ++x)
        for (int y = square.top(); y <= square.bottom(); ++y)
            drawn += picture.pixel(x, y) != ground ? 1 : 0;
    // Counts the pixels in the square that differ from the background. A plain outline one pixel
    // wide has about four times the width: a square of 13 has 48, against the 26 required. An
    // undrawn square gives a number near 0.
    QVERIFY2(drawn >= square.width() * 2, qPrintable(QString::number(drawn)));
}

// The Screens column counts the category's screens that the next version
// holds: when shown, and after ticks are saved and the server's echo redraws
// the table.
void tst_edit_settings::category_screens_counted()
{
    start(record_with(three_categories));
    // The counts follow from three_categories: k1 holds two screens, k2 one and k3 none.
    QCOMPARE(cats()->item(0, 3)->text(), QStringLiteral("2"));
    QCOMPARE(cats()->item(1, 3)->text(), QStringLiteral("1"));
    QCOMPARE(cats()->item(2, 3)->text(), QStringLiteral("0"));

    // The empty category ticked for two screens, then saved.
    editor()->tree->setCurrentItem(screen_item(0));
    screen_item(1)->setSelected(true);
    // A real mouse click near the box's upper left corner, so the path of a user's tick is tested
    // and not just click().
    QTest::mouseClick(editor()->category_tick_boxes.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    page->check_for_save(false);
    // Waits first for the server's record and then for the editor's copy. The count is meant to be
    // read after the echo has redrawn the table; looking earlier could find the state from before
    // it.
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return server_content("bwcats.k3.s_list") == "s-1,s-2"; }, 10000),
             qPrintable(server_content("bwcats")));
    QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag(QStringLiteral("bwcats.k3.s_list")),
                              QStringLiteral("s-1,s-2"), 10000);
    QCOMPARE(cats()->item(2, 3)->text(), QStringLiteral("2"));
    // The row of k1 was not touched and must keep its count through the redraw.
    QCOMPARE(cats()->item(0, 3)->text(), QStringLiteral("2"));
}

void tst_edit_settings::category_highlight()
{
    start(record_with(three_categories));
    const QColor marked(QStringLiteral("#ddddff"));
    emit cats()->cellClicked(0, 1);
    QCOMPARE(screen_item(0)->background(0).color(), marked);
    QCOMPARE(screen_item(1)->background(0).color(), marked);
    // s-3 is not in k1, so its item keeps no background at all rather than a white one.
    QCOMPARE(screen_item(2)->background(0).style(), Qt::NoBrush);
    // A category with an empty list leaves the highlighting as it was.
    emit cats()->cellClicked(2, 1);
    QCOMPARE(screen_item(0)->background(0).color(), marked);
    emit cats()->cellClicked(1, 1);
    // Choosing k2 clears the marks of the category before it and marks its own single screen.
    QCOMPARE(screen_item(0)->background(0).style(), Qt::NoBrush);
    QCOMPARE(screen_item(2)->background(0).color(), marked);
}

void tst_edit_settings::categories_locked()
{
    // The borrow id for the rules locks the categories too, as there is no separate one for them
    // in this record.
    start(record_with(three_categories + QStringLiteral("<pass_rules_borrow>c-lender</pass_rules_borrow>")));
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    QVERIFY(!cats()->verticalHeader()->sectionsMovable());
    // tick() changes the box directly, which a user could not do here, so the check is that the
    // editor itself ignores it.
    tick(cats(), 0, false);
    emit cats()->cellClicked(0, 2);
    emit cats()->cellClicked(0, 4);
    QVERIFY(!cats()->cellWidget(0, 2) && !cats()->cellWidget(0, 4));
    QVERIFY(spy.isEmpty());
    // Only the highlighting follows the click.
    QCOMPARE(screen_item(0)->background(0).color(), QColor(QStringLiteral("#ddddff")));
}

void tst_edit_settings::beyond_the_table_data()
{
    QTest::addColumn<bool>("rules_table");
    QTest::addColumn<int>("count");

    // One row too many is the smallest overflow, and 150 leaves a larger group of ids without a
    // row.
    QTest::newRow("101 rules") << true << 101;
    QTest::newRow("150 rules") << true << 150;
    QTest::newRow("101 categories") << false << 101;
    QTest::newRow("150 categories") << false << 150;
}

void tst_edit_settings::beyond_the_table()
{
    QFETCH(bool, rules_table);
    QFETCH(int, count);

    start(record_with(rules_table ? many_rules(count) : many_categories(count)));
    QTableWidget* table = rules_table ? rules() : cats();
    const QString list_key = rules_table ? QStringLiteral("pass_rules.rule_list") : QStringLiteral("bwcats.cat_list");
    // Taken from the editor's record, which holds every id, while the table shows the first 100.
    const QStringList all = editor()->content_record.get_tag(list_key).split(QLatin1Char(','));
    QCOMPARE(all.size(), count);
    QCOMPARE(table->rowCount(), 100);
    QLabel* note = rules_table ? editor()->rules_overflow_label : editor()->categories_overflow_label;
    // The note has to be visible and have a text, as it is what tells the author that the table
    // does not show everything.
    QVERIFY(note && note->isVisibleTo(editor()));
    QVERIFY(!note->text().isEmpty());

    // A drag of the last visible row to the top moves it and keeps every other id.
    QSignalSpy spy(editor(), &bw_edit::add_change_to_content_record_queue);
    // Visual row 99 is the hundredth id, r100 or k100. With 101 rules the list becomes r100, r1 to
    // r99, r101: the id without a row keeps its place at the end and must not be lost when the
    // list is rebuilt from the table.
    table->verticalHeader()->moveSection(99, 0);
    QStringList expected = all;
    expected.move(99, 0);
    // A drag is one change, even though it shifts the position of every row above.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.last().at(2).toString(), expected.join(QLatin1Char(',')));
}

void tst_edit_settings::round_trip()
{
    start(record_with(three_categories + three_rules));
    // A rule ticked, a category typed and a setting changed reach the server's record.
    tick(rules(), 3, true);
    const QString rule_id = rules()->item(3, 0)->text();
    cats()->item(0, 1)->setText(QStringLiteral("Listening"));
    editor()->control_mark_button.check_box->click();
    // The new rule is in logical row 3. Dragging it to the top makes the list start with its id,
    // followed by r1,r2,r3.
    rules()->verticalHeader()->moveSection(3, 0);
    page->check_for_save(false);
    // The condition is asked again until it holds or 10000 milliseconds have passed; on failure
    // the message shows the server's rules and what the page sent.
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return server_content("pass_rules.rule_list") == rule_id + ",r1,r2,r3"; },
                                       10000),
             qPrintable(server_content("pass_rules") + QStringLiteral(" | ") + page->sent.join(" | ")));
    // Of the new rule only the default fields exist, so comp is 0 as in new_rule.
    QCOMPARE(server_content(QStringLiteral("pass_rules.") + rule_id + QStringLiteral(".comp")), QStringLiteral("0"));
    QCOMPARE(server_content(QStringLiteral("bwcats.k1.cat_name")), QStringLiteral("Listening"));
    QCOMPARE(server_content(QStringLiteral("options_and_buttons.mark_button")), QStringLiteral("1"));

    // The push redraws the table in the confirmed order, the drag undone on screen.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag(QStringLiteral("pass_rules.rule_list")),
                              rule_id + ",r1,r2,r3", 10000);
    // After the echo the order is in the rows themselves: the new rule is in logical row 0 and r3
    // in row 3, and the header section is back in its own place.
    QCOMPARE(rules()->item(0, 0)->text(), rule_id);
    QCOMPARE(rules()->verticalHeader()->visualIndex(3), 3);
    QCOMPARE(rules()->item(3, 0)->text(), QStringLiteral("r3"));
    QTRY_COMPARE_WITH_TIMEOUT(cats()->item(0, 1)->text(), QStringLiteral("Listening"), 10000);
    QCOMPARE(editor()->category_tick_boxes.at(0)->text(), QStringLiteral("Listening"));
    QVERIFY(editor()->control_mark_button.check_box->isChecked());

    // Showing the confirmed values sent nothing back.
    QVERIFY(page->queue.isEmpty());
}

// A row added and changed, then another unticked before any confirmation
// comes back (in one save, or with the first save still unanswered): the
// server's record keeps the added row with its change and loses only the
// unticked one. Two ticks of one category's box likewise keep both screens.
void tst_edit_settings::unsaved_changes_kept_data()
{
    QTest::addColumn<QString>("table");
    // With a save in between, the second change is made while the server's answer to the first may
    // still be on its way, so the editor has to build on its own unconfirmed change and not on its
    // older record.
    QTest::addColumn<bool>("save_between");

    QTest::newRow("rules, one save") << "rules" << false;
    QTest::newRow("rules, first save unanswered") << "rules" << true;
    QTest::newRow("categories, one save") << "categories" << false;
    QTest::newRow("categories, first save unanswered") << "categories" << true;
    QTest::newRow("tick boxes, first save declined") << "boxes" << false;
    QTest::newRow("tick boxes, first save unanswered") << "boxes" << true;
}

void tst_edit_settings::unsaved_changes_kept()
{
    QFETCH(QString, table);
    QFETCH(bool, save_between);

    start(record_with(three_categories + three_rules));
    if (table == QLatin1String("boxes"))
    {
        // k3 holds no screen; the author ticks it for one screen, then for
        // another. Choosing the other screen asks to save, and this author
        // says no: without the save between, the first tick is gone.
        editor()->tree->setCurrentItem(screen_item(0));
        // Waits until the three boxes have been built before one is used by its index.
        QTRY_COMPARE(editor()->category_tick_boxes.size(), 3);
        editor()->category_tick_boxes.at(2)->click();
        // Without this save the change is still pending when the next screen is chosen, and the
        // answer no then drops it.
        if (save_between)
            page->check_for_save(false);
        editor()->tree->setCurrentItem(screen_item(2));
        // k3 does not hold s-3, so the box must not carry over its tick from the first screen.
        QVERIFY(!editor()->category_tick_boxes.at(2)->isChecked());
        editor()->category_tick_boxes.at(2)->click();
        page->check_for_save(false);
        // With the save the list has both screens, s-1,s-3; without it the declined change is gone
        // and s-3 is alone.
        const QString expected = save_between ? QStringLiteral("s-1,s-3") : QStringLiteral("s-3");
        QVERIFY2(bw_sync_fixture::wait_for([&]() { return server_content("bwcats.k3.s_list") == expected; }, 10000),
                 qPrintable(server_content("bwcats") + QStringLiteral(" | ") + page->sent.join(" | ")));
        // Back on the first screen the box shows what the server holds.
        editor()->tree->setCurrentItem(screen_item(0));
        QCOMPARE(editor()->category_tick_boxes.at(2)->isChecked(), save_between);
        return;
    }

    // Rules and categories go through the same steps, so the names that differ are chosen here
    // once.
    const bool rules_table = table == QLatin1String("rules");
    QTableWidget* widget = rules_table ? rules() : cats();
    const QString element = rules_table ? QStringLiteral("pass_rules") : QStringLiteral("bwcats");
    const QString list_key = element + (rules_table ? QStringLiteral(".rule_list") : QStringLiteral(".cat_list"));
    const QString first = rules_table ? QStringLiteral("r1") : QStringLiteral("k1");
    const QString second = rules_table ? QStringLiteral("r2") : QStringLiteral("k2");
    const QString third = rules_table ? QStringLiteral("r3") : QStringLiteral("k3");

    // Row 3 is the first empty row, after the three stored ones.
    tick(widget, 3, true);
    const QString added = widget->item(3, 0)->text();
    QString field;
    QString value;
    if (rules_table)
    {
        // The added rule gets another comparison, so the test can tell whether its own change
        // survives along with the row.
        emit widget->cellClicked(3, 5);
        auto* box = qobject_cast<QComboBox*>(widget->cellWidget(3, 5));
        QVERIFY(box);
        box->setCurrentIndex(2);
        field = QStringLiteral(".comp");
        value = QStringLiteral("2");
    }
    else
    {
        widget->item(3, 1)->setText(QStringLiteral("Listening"));
        field = QStringLiteral(".cat_name");
        value = QStringLiteral("Listening");
    }
    if (save_between)
        page->check_for_save(false);
    // Unticking sends the whole element without the removed row. That element has to include the
    // row added above together with its change, or the server would lose both.
    tick(widget, 1, false);
    page->check_for_save(false);

    // The unticked second id is gone and the added one stands last, for example r1,r3 and then the
    // new id.
    const QString expected = QStringList{first, third, added}.join(QLatin1Char(','));
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return server_content(list_key) == expected; }, 10000),
             qPrintable(server_content(element) + QStringLiteral(" | ") + page->sent.join(" | ")));
    QCOMPARE(server_content(element + QLatin1Char('.') + added + field), value);
    // The element of the unticked row must be gone as well as its id in the list.
    QVERIFY(server_content(element + QLatin1Char('.') + second).isEmpty());
    QVERIFY(!server_content(element + QLatin1Char('.') + first).isEmpty());
    // Once confirmed, the table shows the server's rows.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag(list_key), expected, 10000);
    // Rows close up when the table is redrawn, so the added row moves from row 3 to row 2.
    QCOMPARE(widget->item(2, 0)->text(), added);
    // Changes kept until their confirmation have to be cleared once it arrives, or they would go
    // on covering the server's values.
    QVERIFY(editor()->unconfirmed_settings.isEmpty());
}

// The rules and categories of a record made through the tables as an author
// makes them hold exactly what the result calculation reads, and the
// calculation gives for them what was worked out by hand.
void tst_edit_settings::agreement()
{
    const QString folder_path = QStringLiteral(BW_EDIT_DATA "/results/rules_and_categories/");
    // Reads one fixture file as a record. It is used for the stored content, the screens
    // information, the run data and the expected result.
    auto read = [&folder_path](const char* name) {
        bw_tag_record file;
        file.read_text_file(folder_path + QLatin1String(name));
        return file;
    };
    const bw_tag_record stored = read("content_record.txt");
    const bw_tag_record screens_info = read("screens_info.txt");
    const bw_tag_record expected = read("expected.txt");
    // Without this check an unread file would be an empty record, and comparing empty with empty
    // further down would pass.
    QVERIFY(!stored.is_empty() && !screens_info.is_empty() && !expected.is_empty());

    // Only the pass levels are given in the record. Rules name a level by number, and the level
    // box lists descriptions, so both are needed to choose one.
    start(record_with(QStringLiteral("<pass_category><level_1><pass>0</pass><result_description>Not yet</result_description>"
                                     "</level_1><level_2><pass>1</pass><result_description>Passed</result_description>"
                                     "</level_2><level_3><pass>1</pass><result_description>Merit</result_description>"
                                     "</level_3></pass_category>")));
    // Chooses an entry by its visible text, because the category and level boxes leave entries out
    // and a stored code is not a position in them. A failure inside leaves just the lambda.
    auto choose = [this](QTableWidget* table, int row, int column, const QString& entry) {
        emit table->cellClicked(row, column);
        auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, column));
        QVERIFY2(box, qPrintable(entry));
        const int index = box->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        box->setCurrentIndex(index);
    };
    // Sets a number through the spin box that the click opens in the cell; it serves the force of
    // a category and the number of a rule.
    auto number = [](QTableWidget* table, int row, int column, int value) {
        emit table->cellClicked(row, column);
        auto* box = qobject_cast<QSpinBox*>(table->cellWidget(row, column));
        QVERIFY(box);
        box->setValue(value);
    };
    // Saves and then waits until the editor's own copy lists the expected number of ids, which
    // happens when the server's echo has been taken in. Reading generated ids before that could
    // find too few.
    auto save_and_wait = [this](const QString& key, int count) {
        page->check_for_save(false);
        QVERIFY2(bw_sync_fixture::wait_for(
                     [&]() { return editor()->content_record.get_tag_list_skip_empty(key, QStringLiteral(",")).size() == count; },
                     10000),
                 qPrintable(key));
    };
    // Each text lists its options by code, so the stored number is the index of the word to
    // choose.
    const QStringList types = editor()->text(QStringLiteral("category_types")).split(QLatin1Char(','));
    const QStringList comps = editor()->text(QStringLiteral("rule_comp_symbols")).split(QLatin1Char(','));
    const QStringList retry = editor()->text(QStringLiteral("rule_try_again_options")).split(QLatin1Char(','));

    // Categories: ticked, named, described, typed and forced.
    const QStringList cat_ids = stored.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
    // Stored category i goes into row i. The later comparisons by position depend on this order.
    for (int row = 0; row < cat_ids.size(); ++row)
    {
        const bw_tag_record cat(stored.get_tag(QStringLiteral("bwcats.") + cat_ids.at(row)));
        tick(cats(), row, true);
        cats()->item(row, 1)->setText(cat.get_tag(QStringLiteral("cat_name")));
        // The text and the force are entered before the type. A newly ticked category has type 0,
        // which allows both, while types 1 and 3 lock the force and types 2 and 3 the text.
        cats()->item(row, 5)->setText(cat.get_tag(QStringLiteral("text")));
        number(cats(), row, 4, static_cast<int>(cat.get_tag_int(QStringLiteral("force"))));
        choose(cats(), row, 2, types.value(static_cast<int>(cat.get_tag_int(QStringLiteral("cat_type")))));
    }
    save_and_wait(QStringLiteral("bwcats.cat_list"), cat_ids.size());
    // The ids the editor generated, in the same order as cat_ids: entry i of one list is the
    // counterpart of entry i of the other.
    QStringList made_cats = editor()->content_record.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"),
                                                                             QStringLiteral(","));

    // The screens of each category ticked in the boxes beside the tree.
    const QStringList screens{QStringLiteral("s-1"), QStringLiteral("s-2"), QStringLiteral("s-3")};
    for (int c = 0; c < cat_ids.size(); ++c)
    {
        // Each category in the stored file needs at least one screen out of s-1 to s-3, because
        // first() is used on this list and each member is looked up in screens.
        const QStringList members = stored.get_tag_list_skip_empty(
            QStringLiteral("bwcats.") + cat_ids.at(c) + QStringLiteral(".s_list"), QStringLiteral(","));
        // Screens selected for the previous category would otherwise be ticked for this one as
        // well.
        editor()->tree->clearSelection();
        editor()->tree->setCurrentItem(screen_item(screens.indexOf(members.first())));
        for (const QString& member : members)
            screen_item(screens.indexOf(member))->setSelected(true);
        QTRY_COMPARE(editor()->category_tick_boxes.size(), cat_ids.size());
        // The boxes are searched by the generated id, since the stored id means nothing to this
        // editor.
        for (const QPointer<bw_check_box>& box : editor()->category_tick_boxes)
            if (box && box->key == made_cats.at(c))
                box->click();
        // Saved before the next screen is chosen: moving on asks, and this author answers no.
        page->check_for_save(false);
    }

    // Rules: ticked, then each cell chosen, typed or counted.
    const QStringList rule_ids = stored.get_tag_list_skip_empty(QStringLiteral("pass_rules.rule_list"), QStringLiteral(","));
    // All rules are ticked before any is filled in, so the cells of a row are open by the time
    // they are used.
    for (int row = 0; row < rule_ids.size(); ++row)
        tick(rules(), row, true);
    for (int row = 0; row < rule_ids.size(); ++row)
    {
        const bw_tag_record rule(stored.get_tag(QStringLiteral("pass_rules.") + rule_ids.at(row)));
        // A new rule has type 0 already; choosing the current entry again would send nothing, so
        // only type 1 needs a choice.
        if (rule.get_tag_int(QStringLiteral("rule_type")) == 1)
            choose(rules(), row, 2, editor()->text(QStringLiteral("rule_score")));
        const QString cat = rule.get_tag(QStringLiteral("cat"));
        // A cat of 0 means the whole test and is the default. Any other is found by its name,
        // which was typed into the made category above.
        if (cat != QLatin1String("0"))
            choose(rules(), row, 4,
                   stored.get_tag(QStringLiteral("bwcats.") + cat + QStringLiteral(".cat_name")));
        choose(rules(), row, 5, comps.value(static_cast<int>(rule.get_tag_int(QStringLiteral("comp")))));
        number(rules(), row, 6, static_cast<int>(rule.get_tag_int(QStringLiteral("num"))));
        const int level = static_cast<int>(rule.get_tag_int(QStringLiteral("level")));
        // Level 0 is the default. The description is taken from the open record, which has the
        // three levels given to start().
        if (level > 0)
            choose(rules(), row, 7,
                   editor()->content_record.get_tag(QStringLiteral("pass_category.level_") + QString::number(level)
                                                    + QStringLiteral(".result_description")));
        // A stored rule without the tag is left alone, so that the made rule lacks it too and the
        // comparison below finds both empty.
        if (!rule.get_tag(QStringLiteral("try_again")).isEmpty())
            choose(rules(), row, 8, retry.value(static_cast<int>(rule.get_tag_int(QStringLiteral("try_again")))));
        rules()->item(row, 9)->setText(rule.get_tag(QStringLiteral("text")));
    }
    save_and_wait(QStringLiteral("pass_rules.rule_list"), rule_ids.size());
    // The list of rules arrives before it is certain that the single fields have been sent, so the
    // queue has to run empty as well.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return page->queue.isEmpty(); }, 10000));
    QVERIFY2(bw_sync_fixture::wait_for(
        [&]() {
            // Waits for two late values on the server: the screens of the first category and the
            // try_again of the third rule, section 2 counted from 0. The third stored rule
            // therefore has to have that tag.
            return !server_content(QStringLiteral("bwcats.") + made_cats.first() + QStringLiteral(".s_list")).isEmpty()
                   && !server_content(QStringLiteral("pass_rules.")
                                      + server_content(QStringLiteral("pass_rules.rule_list")).section(',', 2, 2)
                                      + QStringLiteral(".try_again"))
                           .isEmpty();
        },
        10000),
             qPrintable(server_content(QStringLiteral("bwcats")) + QStringLiteral(" | ")
                        + server_content(QStringLiteral("pass_rules")) + QStringLiteral(" | ") + page->sent.join(" | ")));

    // The server's record, with its ids in the stored file's names, holds the stored fields and values.
    const bw_tag_record made(server->database().record(content_records, QStringLiteral("c-1")));
    const QStringList made_rules = made.get_tag_list_skip_empty(QStringLiteral("pass_rules.rule_list"), QStringLiteral(","));
    made_cats = made.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
    QCOMPARE(made_rules.size(), rule_ids.size());
    QCOMPARE(made_cats.size(), cat_ids.size());
    // Turns a generated category id into the stored one at the same position. An id that is not in
    // the list is returned as it is, which lets the 0 of a rule on the whole test pass through.
    auto stored_cat = [&](const QString& made_id) {
        const int i = made_cats.indexOf(made_id);
        return i < 0 ? made_id : cat_ids.at(i);
    };
    // Compares three sources field by field: the record made through the tables, the stored one,
    // and the rules in the screens information used by the calculation.
    for (int i = 0; i < rule_ids.size(); ++i)
        for (const char* field : {"rule_type", "cat", "comp", "num", "level", "text", "try_again"})
        {
            const QString key = QLatin1String(".") + QLatin1String(field);
            QString value = made.get_tag(QStringLiteral("pass_rules.") + made_rules.at(i) + key);
            if (QLatin1String(field) == QLatin1String("cat"))
                value = stored_cat(value);
            QCOMPARE(value, stored.get_tag(QStringLiteral("pass_rules.") + rule_ids.at(i) + key));
            // The hand-written screens information carries the same rule.
            QCOMPARE(screens_info.get_tag(QStringLiteral("pass_rules.") + rule_ids.at(i) + key), value);
        }
    // Carries the reading place from one cat element to the next. It must start at 0 and not be
    // reset in the loop, and the elements have to be in the order of cat_ids.
    qint64 position = 0;
    const bw_tag_record info_cats(screens_info.get_tag(QStringLiteral("screen_cats")));
    for (int i = 0; i < cat_ids.size(); ++i)
    {
        const QString made_key = QStringLiteral("bwcats.") + made_cats.at(i) + QLatin1Char('.');
        const QString stored_key = QStringLiteral("bwcats.") + cat_ids.at(i) + QLatin1Char('.');
        for (const char* field : {"cat_name", "cat_type", "s_list", "force", "text"})
            QCOMPARE(made.get_tag(made_key + QLatin1String(field)), stored.get_tag(stored_key + QLatin1String(field)));
        // The screens information uses other tag names for the same values, such as cat_text for
        // text and cat_force for force, so each pair is compared by itself.
        const bw_tag_record info(info_cats.read_tag_at(position, QStringLiteral("cat")));
        QCOMPARE(info.get_tag(QStringLiteral("cat_id")), cat_ids.at(i));
        QCOMPARE(info.get_tag(QStringLiteral("cat_name")), made.get_tag(made_key + QStringLiteral("cat_name")));
        QCOMPARE(info.get_tag(QStringLiteral("cat_text")), made.get_tag(made_key + QStringLiteral("text")));
        QCOMPARE(info.get_tag(QStringLiteral("cat_type")), made.get_tag(made_key + QStringLiteral("cat_type")));
        QCOMPARE(info.get_tag(QStringLiteral("cat_force")), made.get_tag(made_key + QStringLiteral("force")));
        // Screens are numbered by their question pages, from 0: the
        // preparation screen before them has a page of its own.
        QStringList numbers;
        // Ids become positions in the list of screens: s-1,s-3 turns into 0,2.
        for (const QString& id : made.get_tag_list_skip_empty(made_key + QStringLiteral("s_list"), QStringLiteral(",")))
            numbers << QString::number(screens.indexOf(id));
        QCOMPARE(info.get_tag(QStringLiteral("s_list")), numbers.join(QLatin1Char(',')));
    }

    // The calculation over the same test gives the hand-worked result.
    auto calculate = [&](const QString& info_text, preview_run_record& run) {
        run.screens_info.data = info_text;
        bw_exam_calc picker;
        picker.select_screens(run);
        run.content_record.data = QStringLiteral("<name>Exam one</name>");
        run.run_data = read("run_data.txt");
        run.user_display_name = QStringLiteral("Ann Lee");
        run.ruid = QStringLiteral("r-fixed");
        // The calculation may change this state, and the expected file gives the value it should
        // have at the end.
        run.try_again_state = 1;
        user_record user;
        user.bwid = QStringLiteral("u-1");
        bw_exam_calc calc;
        calc.calculate_result(false, run, user);
    };
    preview_run_record run;
    calculate(screens_info.data, run);
    for (const char* key : {"total", "max", "min", "percent_str", "percent_int", "pass_level", "pass",
                            "result_description", "custom_result_note"})
        QCOMPARE(run.result.get_tag(QLatin1String(key)), expected.get_tag(QLatin1String(key)));
    // The two lists are read side by side, each with its own place, because their texts may differ
    // in length.
    qint64 got_at = 0;
    qint64 expected_at = 0;
    const bw_tag_record got_cats(run.result.get_tag(QStringLiteral("categories")));
    const bw_tag_record expected_cats(expected.get_tag(QStringLiteral("categories")));
    // Three is the number of categories in the expected result; a category missing from the
    // calculated one shows up as an empty value that differs.
    for (int i = 0; i < 3; ++i)
    {
        const bw_tag_record got(got_cats.read_tag_at(got_at, QStringLiteral("category")));
        const bw_tag_record want(expected_cats.read_tag_at(expected_at, QStringLiteral("category")));
        for (const char* key : {"cat_id", "cat_score", "cat_max", "cat_min", "cat_percent", "cat_percent_int"})
            QCOMPARE(got.get_tag(QLatin1String(key)), want.get_tag(QLatin1String(key)));
    }
    QCOMPARE(QString::number(run.try_again_state), expected.get_tag(QStringLiteral("try_again_state")));

    // Only the id of the last rule is taken out of the list; its element stays in the record. The
    // calculation must go by the list, so a different try_again_state comes from that rule no
    // longer applying.
    bw_tag_record without_last(screens_info.data);
    QStringList shorter = rule_ids;
    shorter.removeLast();
    without_last.set_tag(QStringLiteral("c_record.pass_rules.rule_list"), shorter.join(QLatin1Char(',')));
    // A fresh record, so that nothing from the first calculation can influence the second.
    preview_run_record second;
    calculate(without_last.data, second);
    QCOMPARE(QString::number(second.try_again_state), expected.get_tag(QStringLiteral("try_again_state_without_last_rule")));
}

void tst_edit_settings::pictures()
{
    const QString folder_path = QStringLiteral(BW_BUILD_DIR "/screenshots/");
    start(record_with(three_categories + three_rules));
    editor()->tabs->setCurrentIndex(0);
    // Opens a comparison box before the picture is taken, so that the picture shows the table with
    // an editor in one cell.
    emit rules()->cellClicked(1, 5);
    QVERIFY(rules()->cellWidget(1, 5));
    // The pictures are not compared with anything; the test fails only if one cannot be saved.
    QVERIFY(page->grab().save(folder_path + QStringLiteral("edit_settings_tab.png")));
    editor()->tabs->setCurrentIndex(1);
    QVERIFY(page->grab().save(folder_path + QStringLiteral("edit_advanced_tab_super_user.png")));
    // The user type is set at log-on, so the second picture needs a new server, connection and
    // page.
    cleanup();
    // Type 3 is the learning manager, for whom user_types expects the appearance group to be
    // hidden, so the two pictures of this tab differ.
    start(record_with(three_categories), 3);
    editor()->tabs->setCurrentIndex(1);
    QVERIFY(page->grab().save(folder_path + QStringLiteral("edit_advanced_tab_learning_manager.png")));
}

QTEST_MAIN(tst_edit_settings)
#include "tst_edit_settings.moc"
