// The content editor's tree menu, opened on content from the test server over
// loopback: its entries by item type, user type, read-only right, lender and
// paste file, and the copy of the lender's results rules and categories.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_encrypt.h"
#include "bw_screen_file.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table_widget.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"
#include "bw_tree_item.h"

namespace
{

// Keeps each menu it is shown as "data" lines ("data (off)" when disabled),
// then picks the entry with the chosen data, enabled or not.
class menu_user : public bw_ask_user
{
public:
    // Data of the entry to pick. It stays set until the next right_click overwrites it or cleanup
    // resets the object.
    QString choose;
    QStringList entries;
    QStringList captions;
    // Counts the menus opened, because an empty entries list alone can't tell "no menu" from "a
    // menu without entries".
    int menus = 0;
    QStringList files_asked;   // the captions of file dialogs, each cancelled
    bool grab = false;
    bool saved = false;
    // Takes the place of a person at the menu: it reads the actions without showing them and
    // returns the one to trigger. Null, when no data matches choose, means the menu was dismissed.
    QAction* menu_at(QMenu* menu, QPoint) override
    {
        ++menus;
        // Only the latest menu is kept, while menus goes on counting; copy_and_paste opens four
        // menus and checks the entries in between.
        entries.clear();
        captions.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
        {
            // Entries are identified by their data, so rewording a caption doesn't disturb the
            // expected lists.
            const QString data = action->data().toString();
            entries << data + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            captions << action->text();
            if (data == choose)
                chosen = action;
        }
        if (grab)
        {
            // popup() returns at once, where exec() would block here until somebody closed the
            // menu.
            menu->popup(QPoint(0, 0));
            // The grab waits until the window is exposed. If that never happens, the && skips the
            // save and saved stays false, which fails picture().
            saved = QTest::qWaitForWindowExposed(menu)
                    && menu->grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/tree_menu_next_version.png"));
            menu->hide();
        }
        return chosen;
    }
    QString open_file_name(QWidget*, QString caption, QString, QString) override
    {
        // The prefix records which kind of dialog was asked for, so a test can tell an open dialog
        // from a save dialog with the same caption. The null string returned is what a cancelled
        // dialog gives.
        files_asked << QStringLiteral("open: ") + caption;
        return QString();
    }
    QString save_file_name(QWidget*, QString caption, QString, QString) override
    {
        files_asked << QStringLiteral("save: ") + caption;
        return QString();
    }
};

// Builds one screen of content c-1. Both arguments go into the markup unescaped, so they must be
// plain text, and bwid must be one of the ids in the screen_list of record.
QString screen(const QString& bwid, const QString& name)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>"
                                                            "<screen_id>")
           + name + QStringLiteral("</screen_id><object_list></object_list>");
}

// Three screens and one published version not on this computer.
const QString record = QStringLiteral(
    "<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid><screen_list>screen-0001,screen-0002,screen-0003</screen_list>"
    "<pass_rules><rule_list>r1</rule_list><r1><rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>50</num>"
    "<level>2</level><text>Own</text></r1></pass_rules>"
    "<bwcats><cat_list>k1</cat_list><k1><cat_name>Own</cat_name><cat_type>0</cat_type><force>0</force>"
    "<s_list>screen-0001</s_list></k1></bwcats>"
    "<version0><version_file>f0</version_file><version_date>2026-01-01</version_date><in_first_name>Ann</in_first_name>"
    "<in_last_name>Lee</in_last_name><version_name>Release 0</version_name></version0>");

// The ids q1 and q2 differ from r1 in record, so a test can tell replaced rules from added ones.
// The cat of q2 names m1 from lender_categories, so the two constants belong together.
const QString lender_rules = QStringLiteral(
    "<rule_list>q1,q2</rule_list><q1><rule_type>0</rule_type><cat>0</cat><comp>3</comp><num>60</num><level>2</level>"
    "<text>Lent one</text></q1><q2><rule_type>1</rule_type><cat>m1</cat><comp>0</comp><num>5</num><level>0</level>"
    "<text>Lent two</text></q2>");
const QString lender_categories = QStringLiteral(
    "<cat_list>m1,m2</cat_list><m1><cat_name>Lent A</cat_name><cat_type>1</cat_type><force>0</force><s_list></s_list>"
    "</m1><m2><cat_name>Lent B</cat_name><cat_type>0</cat_type><force>0</force><s_list></s_list></m2>");

} // namespace

// Each test opens a fresh session with open(), sends a right click to a tree item and then checks
// what menu_user recorded and what the editor, the page's queue or the server holds. QObject must
// stay the first base class, as moc requires.
class tst_edit_tree_menu : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after every test function and after every data row, so rows can't affect
    // each other.
    void cleanup();

    void entries_data();
    void entries();
    void lender_caption();
    void copy_pass_rules();
    void read_only_user_copies_nothing();
    void file_entries_data();
    void file_entries();
    void copy_with_nothing_selected();
    void copy_and_paste_data();
    void copy_and_paste();
    void picture();

private:
    void open(int user_type, bool read_only);
    void right_click(QTreeWidgetItem* item, const QString& choose = QString());
    // Item 0 is the next version, with the screens as its children, and item 1 is the published
    // version. A missing item, or one of another class, gives null.
    bw_tree_item* top(int i) const { return dynamic_cast<bw_tree_item*>(editor()->tree->topLevelItem(i)); }

    QString spec;
    // Installed once by address in initTestCase, so it is reset by assignment and never replaced
    // by another object.
    menu_user user;
};

void tst_edit_tree_menu::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    bw_ask_user::install(&user);
    // Made beforehand because saving a picture doesn't create missing directories.
    QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
}

void tst_edit_tree_menu::cleanup()
{
    close_session();
    // A paste file left behind would enable the paste entries in the next row, where "(off)" is
    // expected, and would break copy_with_nothing_selected, which checks that no file exists.
    QFile::remove(bw_edit::paste_file_path());
    user = menu_user();
}

// Starts the server with record and its three screens, logs on with the given rights and shows c-1
// in the editor. Anything set on the editor, such as the lender, has to come after this call.
void tst_edit_tree_menu::open(int user_type, bool read_only)
{
    const QString details =
        default_user() + (read_only ? QStringLiteral("<edit_rs><read_only>1</read_only></edit_rs>") : QString());
    QVERIFY(start_server(record, {screen(QStringLiteral("screen-0001"), QStringLiteral("One")),
                                  screen(QStringLiteral("screen-0002"), QStringLiteral("Two")),
                                  screen(QStringLiteral("screen-0003"), QStringLiteral("Three"))},
                         details));
    // Has to be set before open_page, so that the session starts with this user type.
    server->log_on().user_type = user_type;
    QVERIFY(open_page(spec));
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    // These checks prove that the content and the rights reached the editor, so a wrong menu later
    // isn't just a wrong setup.
    QCOMPARE(editor()->content_id, QStringLiteral("c-1"));
    QCOMPARE(editor()->user_type, user_type);
    QCOMPARE(editor()->user_read_only, read_only);
}

// Emits the tree's signal directly instead of simulating a mouse press, so the click itself
// doesn't change the selection. The point is in viewport coordinates, which is what this signal
// carries for a scroll area.
void tst_edit_tree_menu::right_click(QTreeWidgetItem* item, const QString& choose)
{
    user.choose = choose;
    const QPoint point = editor()->tree->visualItemRect(item).center();
    emit editor()->tree->customContextMenuRequested(point);
}

void tst_edit_tree_menu::entries_data()
{
    QTest::addColumn<int>("user_type");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("lender");
    QTest::addColumn<bool>("paste_file");
    QTest::addColumn<int>("item");   // -1 the next version, 1 its second screen, -2 the published version
    QTest::addColumn<QStringList>("expected");   // empty: no menu

    // With neither lender nor paste file, copy_pass_rules is left out altogether, while
    // paste_screens is present but disabled.
    const QStringList super_user = {"display_report", "export_screens", "import_screens", "copy_screens",
                                    "paste_screens (off)", "import_v3_screens"};
    QTest::newRow("super user, next version") << 5 << false << false << false << -1 << super_user;
    QTest::newRow("super user, paste file and lender")
        << 5 << false << true << true << -1
        << QStringList{"display_report", "export_screens", "import_screens", "copy_screens", "paste_screens",
                       "import_v3_screens", "copy_pass_rules"};
    QTest::newRow("database manager: no export or import")
        << 4 << false << true << false << -1
        << QStringList{"display_report", "copy_screens", "paste_screens (off)", "import_v3_screens", "copy_pass_rules"};
    QTest::newRow("tutor without lender")
        << 2 << false << false << true << -1
        << QStringList{"display_report", "copy_screens", "paste_screens", "import_v3_screens"};
    // The read-only right disables whatever would change the content, even with a paste file and a
    // lender at hand; the report, export and copy entries stay enabled.
    QTest::newRow("read-only super user: adding entries disabled")
        << 5 << true << true << true << -1
        << QStringList{"display_report", "export_screens", "import_screens (off)", "copy_screens",
                       "paste_screens (off)", "import_v3_screens (off)", "copy_pass_rules (off)"};
    QTest::newRow("screen without paste file")
        << 5 << false << false << false << 1 << QStringList{"copy_individual_screen", "paste_individual_screen (off)"};
    QTest::newRow("screen with paste file")
        << 3 << false << true << true << 1 << QStringList{"copy_individual_screen", "paste_individual_screen"};
    // The paste file exists here, so only the read-only right can be what disables pasting.
    QTest::newRow("screen of a read-only user")
        << 5 << true << false << true << 1 << QStringList{"copy_individual_screen", "paste_individual_screen (off)"};
    QTest::newRow("published version: no menu") << 5 << false << true << true << -2 << QStringList();
}

void tst_edit_tree_menu::entries()
{
    QFETCH(int, user_type);
    QFETCH(bool, read_only);
    QFETCH(bool, lender);
    QFETCH(bool, paste_file);
    QFETCH(int, item);
    QFETCH(QStringList, expected);

    open(user_type, read_only);
    if (lender)
    {
        // Set straight on the editor; a record with nothing but a bwid is enough for the entry to
        // appear, since no row chooses it.
        editor()->lender_name = QStringLiteral("Lender");
        editor()->lender_record = bw_tag_record(QStringLiteral("<bwid>c-9</bwid>"));
    }
    if (paste_file)
    {
        // The file is left empty: the entry's state is expected to follow from the file's
        // existence, not from its contents.
        QDir().mkpath(QFileInfo(bw_edit::paste_file_path()).path());
        QFile file(bw_edit::paste_file_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QTreeWidgetItem* target = item == -1 ? top(0) : item == -2 ? top(1) : top(0)->child(item);
    QVERIFY(target);
    // Makes sure the item really is a published version; otherwise the absence of a menu could be
    // due to some other kind of item.
    if (item == -2)
        QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version));
    right_click(target);
    QCOMPARE(user.menus, expected.isEmpty() ? 0 : 1);
    // The comparison covers the order of the entries as well as their names and enabled state.
    QCOMPARE(user.entries, expected);
    for (const QString& caption : qAsConst(user.captions))
        QVERIFY(!caption.isEmpty());
}

void tst_edit_tree_menu::lender_caption()
{
    open(4, false);
    // The angle brackets check that the lender's name reaches the caption unchanged, neither taken
    // for a tag nor escaped. The name alone, without a lender record, is enough for the entry.
    editor()->lender_name = QStringLiteral("Maths <base>");
    right_click(top(0));
    QCOMPARE(user.captions.last(), editor()->text(QStringLiteral("copy_pass_rules.menu")) + QStringLiteral("Maths <base>"));
    QCOMPARE(user.captions.first(), QStringLiteral("Content report"));
}

// Follows the copy through each place it must reach: the editor's record, the page's queue, the
// two tables and, after a save, the server's database.
void tst_edit_tree_menu::copy_pass_rules()
{
    open(5, false);
    editor()->lender_name = QStringLiteral("Lender");
    // The lender's own bwid is c-9, so the check for c-1 in the queue shows that the change is
    // filed under the open content and not under the lender.
    editor()->lender_record = bw_tag_record(QStringLiteral("<bwid>c-9</bwid><pass_rules>") + lender_rules
                                            + QStringLiteral("</pass_rules><bwcats>") + lender_categories
                                            + QStringLiteral("</bwcats>"));
    // Taken after open(), because opening the content may itself have sent requests.
    const int sent_before = page->sent.size();
    right_click(top(0), QStringLiteral("copy_pass_rules"));

    QCOMPARE(editor()->content_record.get_tag(QStringLiteral("pass_rules")), lender_rules);
    QCOMPARE(editor()->content_record.get_tag(QStringLiteral("bwcats")), lender_categories);
    // Rules and categories travel in one queued change, not in one change each.
    QCOMPARE(page->queue.size(), 1);
    QCOMPARE(page->queue.first().bwid, QStringLiteral("c-1"));
    const bw_tag_record queued_values = page->queue.first().change_data;
    QCOMPARE(queued_values.get_tag(QStringLiteral("pass_rules")), lender_rules);
    QCOMPARE(queued_values.get_tag(QStringLiteral("bwcats")), lender_categories);
    QCOMPARE(page->sent.size(), sent_before);   // queued, not sent

    // Both tables show the lender's rows.
    QTableWidget* rules = editor()->results_rules_table;
    QTableWidget* cats = editor()->categories_table;
    QStringList rule_ids;
    // item() returns null for a cell that was never filled, so each cell is tested before its text
    // is read. Rule ids are in column 0.
    for (int row = 0; row < rules->rowCount(); ++row)
        if (rules->item(row, 0) && !rules->item(row, 0)->text().isEmpty())
            rule_ids << rules->item(row, 0)->text();
    QVERIFY(rule_ids.contains(QStringLiteral("q1")));
    QVERIFY(rule_ids.contains(QStringLiteral("q2")));
    // The absence of r1 shows that the lender's rules replace the content's own instead of being
    // added to them.
    QVERIFY(!rule_ids.contains(QStringLiteral("r1")));
    QStringList cat_names;
    // Column 1 holds the category name, so names are compared here and not ids such as m1.
    for (int row = 0; row < cats->rowCount(); ++row)
        if (cats->item(row, 1))
            cat_names << cats->item(row, 1)->text();
    QVERIFY(cat_names.contains(QStringLiteral("Lent A")));
    QVERIFY(cat_names.contains(QStringLiteral("Lent B")));
    QVERIFY(!cat_names.contains(QStringLiteral("Own")));

    // The page's save sends the copied values to the server.
    page->save_button_slot();
    // Saving goes over the network, so the server's database is polled until the new categories
    // arrive.
    QVERIFY(bw_sync_fixture::wait_for([&] {
        return bw_tag_record(server->database().record(QStringLiteral("content_records"), QStringLiteral("c-1")))
                   .get_tag(QStringLiteral("bwcats"))
                   .contains(QLatin1String("Lent B"));
    }));
}

void tst_edit_tree_menu::read_only_user_copies_nothing()
{
    open(5, true);
    editor()->lender_name = QStringLiteral("Lender");
    editor()->lender_record = bw_tag_record(QStringLiteral("<pass_rules>") + lender_rules + QStringLiteral("</pass_rules>"));
    // Even a disabled entry handed back by the menu does nothing.
    right_click(top(0), QStringLiteral("copy_pass_rules"));
    // menu_user returns the entry although it is disabled, so the checks below depend on the
    // editor's own handling of the choice and not on the menu's greying.
    QVERIFY(user.entries.contains(QStringLiteral("copy_pass_rules (off)")));
    QVERIFY(page->queue.isEmpty());
    QVERIFY(!editor()->content_record.get_tag(QStringLiteral("pass_rules")).contains(QLatin1String("Lent one")));
}

void tst_edit_tree_menu::file_entries_data()
{
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("asked");
    QTest::newRow("export") << "export_screens" << "save: Export screens";
    QTest::newRow("import") << "import_screens" << "open: Import screens";
    QTest::newRow("older editor's file") << "import_v3_screens" << "open: Import screens of the older editor";
}

// Each file entry asks for its file; cancelled, nothing is sent or written.
void tst_edit_tree_menu::file_entries()
{
    QFETCH(QString, choose);
    QFETCH(QString, asked);
    open(5, false);
    const QStringList before = bw_sync_fixture::file_listing(folder->path());
    const int sent_before = page->sent.size();
    right_click(top(0), choose);
    // Comparing the whole list also proves that exactly one dialog was opened.
    QCOMPARE(user.files_asked, QStringList{asked});
    QCOMPARE(page->sent.size(), sent_before);
    QCOMPARE(bw_sync_fixture::file_listing(folder->path()), before);
}

// With no screen selected, copying the selection is no copy of every screen.
void tst_edit_tree_menu::copy_with_nothing_selected()
{
    open(5, false);
    // The right click below targets the second screen but doesn't select it, so the copy entry
    // runs with an empty selection.
    editor()->tree->clearSelection();
    right_click(top(0)->child(1), QStringLiteral("copy_individual_screen"));
    QVERIFY(!QFile::exists(bw_edit::paste_file_path()));
}

// What a copy entry writes into the paste file, and that its paste creates them.
void tst_edit_tree_menu::copy_and_paste_data()
{
    QTest::addColumn<int>("item");   // -1 the next version, else the screen right-clicked
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<QStringList>("copied");

    // Only the second screen is selected, yet all three are expected: copy_screens ignores the
    // selection.
    QTest::newRow("every screen from the next version")
        << -1 << QList<int>{1} << "copy_screens" << "paste_screens"
        << QStringList{"screen-0001", "screen-0002", "screen-0003"};
    // Selected in the order 2, 0 but expected as screen-0001, screen-0003, so the file follows the
    // order of the tree and not that of the selection.
    QTest::newRow("the selected screens, not only the one clicked")
        << 0 << QList<int>{2, 0} << "copy_individual_screen" << "paste_individual_screen"
        << QStringList{"screen-0001", "screen-0003"};
    QTest::newRow("the one selected screen")
        << 1 << QList<int>{1} << "copy_individual_screen" << "paste_individual_screen" << QStringList{"screen-0002"};
}

void tst_edit_tree_menu::copy_and_paste()
{
    QFETCH(int, item);
    QFETCH(QList<int>, selected);
    QFETCH(QString, copy);
    QFETCH(QString, paste);
    QFETCH(QStringList, copied);

    open(3, false);
    QTreeWidgetItem* target = item < 0 ? top(0) : top(0)->child(item);
    editor()->tree->clearSelection();
    for (int i : selected)
        top(0)->child(i)->setSelected(true);

    // Opens the menu without choosing, to show that paste is disabled before there is a file; the
    // same entry must be enabled once the copy has been made.
    right_click(target);
    QVERIFY(user.entries.contains(paste + QStringLiteral(" (off)")));
    right_click(target, copy);
    QFile file(bw_edit::paste_file_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    bw_encrypt cipher;
    cipher.initialize();
    QString reason;
    QStringList ids;
    // Decrypts the file and collects the bwid of each screen in file order. Inside the loop,
    // record hides the constant of the same name.
    for (const QString& record : bw_screen_file::read_export(file.readAll(), cipher, reason))
        ids << bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    // Checked before the ids, so a file that can't be read fails with its reason and not with a
    // mere difference in lists.
    QCOMPARE(reason, QString());
    QCOMPARE(ids, copied);

    right_click(target);
    QVERIFY(user.entries.contains(paste));
    right_click(target, paste);
    // Pasting sends one create request per copied screen, so the row with two selected screens
    // waits for a count of 2.
    QVERIFY(bw_sync_fixture::wait_for(
        [&] { return server->count(QStringLiteral("editor_c_edit_create_screen")) == copied.size(); }));
}

void tst_edit_tree_menu::picture()
{
    open(5, false);
    // With a lender set, the picture also includes the copy_pass_rules entry.
    editor()->lender_name = QStringLiteral("Biology basics");
    user.grab = true;
    right_click(top(0));
    QVERIFY(user.saved);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_edit_tree_menu)
#include "tst_edit_tree_menu.moc"
