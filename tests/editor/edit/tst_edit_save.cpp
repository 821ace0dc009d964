// The content editor's saving, pushed content-edit updates, creating and
// deleting screens, the screen menu and templates, driven as the content page
// drives it: real connections logged on to the test server over loopback,
// and the personal database where it answers for itself.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <list>
#include <memory>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_graphics_text_item.h"
#include "bw_object.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_screens.h"
#include "bw_text_edit.h"
#include "bw_tree_item.h"
#include "test_connect.h"

namespace
{

// The two tables the tests seed and read back: content_records holds the item with its
// screen_list, and content_edit holds one record per screen or template. The same names go into
// the sync messages that a test builds by hand.
const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");

// Answers questions and text inputs from a script.
class scripted_user : public bw_ask_user
{
public:
    // Replies are taken from the front, one per question. When the list is empty the answer is no,
    // so a question that a test did not expect ends in a refusal instead of a dialog that waits.
    QList<bool> answers;
    QStringList texts;
    // Holds question messages and text input labels together in the order they came up. A test
    // checks that the user was left alone by finding this empty.
    QStringList asked;
    // The button Enter would press, per question.
    QStringList defaults;
    // Records the question before it answers, so asked and defaults grow even when no answer is
    // scripted.
    bool question(QWidget*, QString, QString message) override
    {
        defaults << QStringLiteral("Yes");
        asked << message;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        // question() runs first because it appends the Yes entry that the next line turns into No.
        // Without that entry last() would have nothing to refer to.
        const bool yes = question(parent, title, message);
        defaults.last() = QStringLiteral("No");
        return yes;
    }
    bool text(QWidget*, QString, QString label, QString, QString& result) override
    {
        asked << label;
        // No scripted text counts as a cancelled input: the method returns false and leaves result
        // as the caller set it.
        if (texts.isEmpty())
            return false;
        result = texts.takeFirst();
        return true;
    }
};

// Builds a screen's record as plain text. The extra tags go in before screen_id, and the empty
// object_list is a fixed piece of text that some tests replace with a list of real objects, so its
// spelling must stay as it is. The default content_id matches the item made by content_record().
QString screen_record(const QString& bwid, const QString& name, const QString& extra = QString(),
                      const QString& content_id = QStringLiteral("c-1"))
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>") + content_id
           + QStringLiteral("</content_id><status>1</status>") + extra + QStringLiteral("<screen_id>") + name
           + QStringLiteral("</screen_id><object_list></object_list>");
}

// Builds item c-1, the item each server test opens. screen_list is the comma-separated order of
// the screens, which the tree follows. The cuid "ex" reappears in screen labels such as "ex
// Intro", and the size 800x600 decides which templates the screen menu offers directly.
QString content_record(const QString& screen_list, const QString& extra = QString())
{
    return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid>"
                          "<screen_size>800x600</screen_size><screen_list>")
           + screen_list + QStringLiteral("</screen_list>") + extra;
}

// Makes screens screen-1, screen-2 and so on, with names padded to three digits: 1 gives "001" and
// 12 would give "012". The ids are appended to the caller's list, which is not cleared first.
QStringList numbered_screens(int count, QStringList* ids = nullptr)
{
    QStringList records;
    for (int i = 1; i <= count; ++i)
    {
        const QString id = QStringLiteral("screen-%1").arg(i);
        if (ids)
            *ids << id;
        records << screen_record(id, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    return records;
}

// One editor on one session of the test server.
struct editor_session
{
    // Members are destroyed in reverse order, so the page goes first, then the connection whose
    // tables it was given, and the folder on disk last. Changing the order of these three would
    // break that.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> connection;
    std::unique_ptr<bw_test_content_page> page;

    bw_edit* editor() const { return page->editor; }
    // Finds a live screen of the open item by id. It returns null when there is none, which is how
    // tests check that a screen has gone, so other callers must be sure that the screen exists
    // before using the result.
    bw_screen* screen(const QString& bwid) const
    {
        // Just the entries with version -1 are searched. The list holds guarded pointers, so a
        // screen that has already been destroyed reads as null and is skipped.
        for (const version_entry& v : editor()->version_list)
            if (v.version == -1)
                for (const QPointer<bw_screen>& s : v.screens)
                    if (s && s->screen_id == bwid)
                        return s;
        return nullptr;
    }
    bw_tree_item* child(int i) const
    {
        // The first top-level item is the parent of the screen items. An index outside its
        // children gives null, so callers use positions they know to be filled.
        return dynamic_cast<bw_tree_item*>(editor()->tree->topLevelItem(0)->child(i));
    }
    // Lists the screen ids from top to bottom, so a single comparison checks both which screens
    // are there and their order.
    QStringList tree_ids() const
    {
        QStringList ids;
        QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
        for (int i = 0; i < next->childCount(); ++i)
            ids << dynamic_cast<bw_tree_item*>(next->child(i))->id;
        return ids;
    }
    // Picks out the commands the page has sent so far, oldest first. It looks at the sending side,
    // so a test can check a command straight after a save, without waiting for the server. The
    // closing tag in the prefix keeps a name from matching a longer one.
    QStringList commands(const QString& name) const
    {
        QStringList found;
        for (const QString& c : page->sent)
            if (c.startsWith(QStringLiteral("<cmd>") + name + QStringLiteral("</cmd>")))
                found << c;
        return found;
    }
    // Takes the item's record from the connection's local table, so the sync must have filled that
    // table before this is called.
    void open()
    {
        page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    }
    // Makes a screen current, which is what shows it in the editor. An id that is not in the tree
    // leaves everything as it was.
    void select(const QString& bwid)
    {
        QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
        for (int i = 0; i < next->childCount(); ++i)
            if (dynamic_cast<bw_tree_item*>(next->child(i))->id == bwid)
            {
                // Being current and being selected are separate states in a Qt tree, and deleting
                // works on the selection, so both are set.
                editor()->tree->setCurrentItem(next->child(i));
                next->child(i)->setSelected(true);
            }
    }
};

} // namespace

// Each server test seeds a fresh test server with start(), which logs on one editor and opens item
// c-1; join() adds a second editor to the same server. Changes are then queued by hand or by
// calling the editor's methods, saved, and followed through the command sent, the server's record
// and the pushed echo that empties change_sets. Some tests hand a push straight to
// update_content_edit() instead. personal_database() works without a server.
class tst_edit_save : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void command_for_two_screens();
    void undone_change_sends_nothing();
    void question_data();
    void question();
    void more_than_500_tags();
    void text_typed_in_place_data();
    void text_typed_in_place();
    void silent_server_then_new_log_on();
    void connection_closed_mid_reply_data();
    void connection_closed_mid_reply();
    void resend_after_time_out();
    void same_tag_on_two_editors();
    void deleted_while_edited_elsewhere();

    void pushed_create();
    void pushed_tags();
    void pushed_screen_list();
    void pushed_names_checked_data();
    void pushed_names_checked();

    void create_screens();
    void delete_screens();
    void screen_menu();
    void templates();
    void renewed_ids_never_collide();

    void personal_database();

private:
    editor_session& start(const QString& record, const QStringList& screens, int user_type = 5);
    editor_session& join();
    // Reads one value from the server's own copy of a screen, so it shows what was really stored
    // and not what an editor believes. A dotted key such as "bw_object-t1.bwml" reaches into
    // nested elements, and a missing tag gives an empty string.
    QString server_screen(const QString& bwid, const QString& key) const
    {
        return bw_tag_record(server->database().record(content_edit, bwid)).get_tag(key);
    }

    // Read once in initTestCase() and used for each page that the tests build.
    QString spec;
    std::unique_ptr<bw_test_server> server;
    // A list, not a vector: start() and join() hand out references to elements, and a test with
    // two editors keeps the first reference while the second element is added. A list does not
    // move its elements when it grows.
    std::list<editor_session> sessions;
    // Installed by address in initTestCase(), so it has to live as long as the tests run, which it
    // does as a member of the test object.
    scripted_user user;
};

// Runs once before the first test. The scripted user takes the place of real dialogs from here on.
void tst_edit_save::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    bw_ask_user::install(&user);
}

// Runs before each test and each data row. Some tests leave a scripted answer unused, such as
// undone_change_sends_nothing(), and that answer would otherwise be given to the first question of
// the next test.
void tst_edit_save::init()
{
    user.answers.clear();
    user.texts.clear();
    user.asked.clear();
}

// Runs after each test, even one that left early on a failed check. The pages and connections go
// before the server they are connected to.
void tst_edit_save::cleanup()
{
    sessions.clear();
    server.reset();
}

// Starts a new server, fills it and logs on the first editor. The user type, user details and
// records are all set before join(), so they are in place for the first log-on and download.
editor_session& tst_edit_save::start(const QString& record, const QStringList& screens, int user_type)
{
    server = std::make_unique<bw_test_server>();
    server->start();
    // The default type 5 is high enough for saving templates, which the menu offers from type 4
    // upwards. screen_menu() passes 2 to see the menu without that entry.
    server->log_on().user_type = user_type;
    server->log_on().user_details = QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name>"
                                                   "<last_name>Lee</last_name><username>ann</username>");
    server->database().set_record(content_records, record);
    for (const QString& s : screens)
        server->database().set_record(content_edit, s);
    server->sync().packs = 1;
    return join();
}

// Adds one more editor to the running server. Order matters: log on and sync first, then build and
// connect the page, then hand it the filled tables, and open the item last.
editor_session& tst_edit_save::join()
{
    sessions.emplace_back();
    editor_session& s = sessions.back();
    s.folder = std::make_unique<QTemporaryDir>();
    // Each session has a folder of its own, so two editors on one server do not share local tables
    // and can learn of each other's changes just through the server.
    s.connection = std::make_unique<sync_test_connect>(server->port(), s.folder->path() + QLatin1Char('/'));
    bw_sync_fixture::log_on_and_sync(*s.connection);
    s.page = std::make_unique<bw_test_content_page>(spec, QString(), QStringLiteral("Content"));
    s.page->editable = true;
    // These two connections close the loop: commands go from the page to the connection, and
    // changes that arrive come back into the page. They are made after the first sync, so that
    // download does not run through the page as a series of updates.
    connect(s.page.get(), &bw_test_content_page::call_to_connection_signal, s.connection.get(), &bw_connect::send);
    connect(s.connection.get(), &bw_connect::data_change_signal, s.page.get(), &bw_test_content_page::update_data);
    s.editor()->data_folder = s.connection->local_data.local_folder;
    s.page->set_up_for_user(s.connection->local_data.db_settings.data, s.connection->user_type,
                            s.connection->user_details.data, s.connection->content_records_table,
                            s.connection->content_edit_table);
    s.page->resize(1000, 700);
    s.page->show();
    s.open();
    return s;
}

// Checks how queued changes are grouped into one command. Blocks follow the order in which the
// screens were first changed, so screen-2 becomes c_edit0 and screen-1 becomes c_edit1. The second
// value of max_selections replaces the first in its place: 3 is not sent, and 4 still comes before
// note.text.
void tst_edit_save::command_for_two_screens()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    bw_edit* e = a.editor();
    e->add_change_to_queue(QStringLiteral("screen-2"), QStringLiteral("ex 002"), QStringLiteral("max_selections"),
                           QStringLiteral("3"), QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("ex 001"), QStringLiteral("screen_type"),
                           QStringLiteral("2"), QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-2"), QStringLiteral("ex 002"), QStringLiteral("max_selections"),
                           QStringLiteral("4"), QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-2"), QStringLiteral("ex 002"), QStringLiteral("note.text"),
                           QStringLiteral("hi"), QString(), QString());

    QVERIFY(a.page->check_for_save(false));
    // The expected change data is built with the record class itself, so the nesting of the dotted
    // key note.text need not be spelled out. The tags are set in queue order because the
    // comparison below is on the exact text.
    bw_tag_record data0;
    data0.set_tag(QStringLiteral("max_selections"), QStringLiteral("4"));
    data0.set_tag(QStringLiteral("note.text"), QStringLiteral("hi"));
    bw_tag_record data1;
    data1.set_tag(QStringLiteral("screen_type"), QStringLiteral("2"));
    QCOMPARE(a.commands(QStringLiteral("editor_c_edit_change")),
             QStringList{QStringLiteral("<cmd>editor_c_edit_change</cmd>"
                                        "<c_edit0><bwid>screen-2</bwid><c_nme>Exam one</c_nme><s_name>ex 002</s_name>"
                                        "<change_list><tag>max_selections</tag><tag>note.text</tag></change_list>"
                                        "<change_data>")
                         + data0.data
                         + QStringLiteral("</change_data></c_edit0>"
                                          "<c_edit1><bwid>screen-1</bwid><c_nme>Exam one</c_nme><s_name>ex 001</s_name>"
                                          "<change_list><tag>screen_type</tag></change_list><change_data>")
                         + data1.data + QStringLiteral("</change_data></c_edit1>")});

    // The echo confirms every tag: the queue empties and the saved data holds them.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->change_sets.isEmpty(); }));
    // Reading the server at this point needs no further wait, since the echo that emptied the
    // queue comes after the server has stored the change.
    QCOMPARE(server_screen(QStringLiteral("screen-2"), QStringLiteral("max_selections")), QStringLiteral("4"));
    QCOMPARE(server_screen(QStringLiteral("screen-2"), QStringLiteral("note.text")), QStringLiteral("hi"));
    QCOMPARE(a.screen(QStringLiteral("screen-1"))->saved_data.get_tag(QStringLiteral("screen_type")),
             QStringLiteral("2"));
    // The updating flag is down again after the echo, so later changes by the user are not taken
    // for incoming ones.
    QVERIFY(!e->updating);

    // Nothing left: the next save sends nothing.
    QVERIFY(!e->check_for_screen_save(false));
}

// Each name is changed and then set back: screen-1 goes from "001" to "x" and back to "001". A
// queued value that equals the saved one is no change, so both entries cancel out. The two screens
// are interleaved so that each entry has to be found by its id, not by being the latest.
void tst_edit_save::undone_change_sends_nothing()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    bw_edit* e = a.editor();
    e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("screen_id"), QStringLiteral("x"),
                           QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-2"), QString(), QStringLiteral("screen_id"), QStringLiteral("y"),
                           QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("screen_id"), QStringLiteral("001"),
                           QString(), QString());
    e->add_change_to_queue(QStringLiteral("screen-2"), QString(), QStringLiteral("screen_id"), QStringLiteral("002"),
                           QString(), QString());
    // A yes stands ready on purpose: if the editor did ask, the answer would lead to a save and
    // the checks below would fail.
    user.answers << true;
    QVERIFY(!e->check_for_screen_save(true));
    QVERIFY(user.asked.isEmpty());
    QVERIFY(e->change_sets.isEmpty());
    QVERIFY(a.commands(QStringLiteral("editor_c_edit_change")).isEmpty());
}

// In the auto-save row the answer is not used, because no question comes up there. The row shows
// that the changes go out all the same.
void tst_edit_save::question_data()
{
    QTest::addColumn<bool>("auto_save");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("asked");
    QTest::newRow("yes") << false << true << true << true;
    QTest::newRow("no") << false << false << false << true;
    QTest::newRow("auto-save") << true << false << true << false;
}

// Follows one save check through its three outcomes. The return value says whether something was
// sent, and a no must undo the changes instead of leaving them queued for the next save.
void tst_edit_save::question()
{
    QFETCH(bool, auto_save);
    QFETCH(bool, answer);
    QFETCH(bool, sent);
    QFETCH(bool, asked);

    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    bw_edit* e = a.editor();
    // The action may not exist on this page, so the test makes one. The editor becomes its parent
    // and deletes it.
    if (!e->auto_save_action)
        e->auto_save_action = new QAction(e);
    // Only a checkable action can be checked, so this has to come before setChecked().
    e->auto_save_action->setCheckable(true);
    e->auto_save_action->setChecked(auto_save);
    a.select(QStringLiteral("screen-1"));
    // Changes of the shown screen and of one not shown.
    for (const QString& id : {QStringLiteral("screen-1"), QStringLiteral("screen-2")})
    {
        // The value goes into the screen's current data as well as into the queue, so that the
        // "no" row can show that both are put back.
        a.screen(id)->update_data(QStringLiteral("max_selections"), QStringLiteral("7"), false);
        e->add_change_to_queue(id, QString(), QStringLiteral("max_selections"), QStringLiteral("7"), QString(),
                               QString());
    }
    user.answers << answer;
    QCOMPARE(e->check_for_screen_save(true), sent);
    QCOMPARE(!user.asked.isEmpty(), asked);
    // Both screens travel in a single command, so the count is 1 and not 2.
    QCOMPARE(a.commands(QStringLiteral("editor_c_edit_change")).size(), sent ? 1 : 0);
    if (!sent)
    {
        // Every screen with new changes returns to its saved state.
        QVERIFY(e->change_sets.isEmpty());
        // max_selections was not in the saved records, so going back to the saved state means that
        // the tag is empty again, not that it holds some default.
        for (const QString& id : {QStringLiteral("screen-1"), QStringLiteral("screen-2")})
            QCOMPARE(a.screen(id)->current_data.get_tag(QStringLiteral("max_selections")), QString());
    }
    else
        QVERIFY(bw_sync_fixture::wait_for(
            [&]() { return server_screen(QStringLiteral("screen-2"), QStringLiteral("max_selections")) == "7"; }));
}

// One block takes a limited number of tags, so 600 changes of a single screen are spread over two
// blocks of the same command. Both carry the same bwid, and the empty c_edit2 shows that there is
// no third.
void tst_edit_save::more_than_500_tags()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_edit* e = a.editor();
    for (int i = 0; i < 600; ++i)
        e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("t%1").arg(i),
                               QString::number(i), QString(), QString());
    QVERIFY(e->check_for_screen_save(false));
    const bw_tag_record command(a.commands(QStringLiteral("editor_c_edit_change")).first());
    QCOMPARE(bw_tag_record(command.get_tag(QStringLiteral("c_edit0"))).get_tag(QStringLiteral("bwid")),
             QStringLiteral("screen-1"));
    QCOMPARE(bw_tag_record(command.get_tag(QStringLiteral("c_edit1"))).get_tag(QStringLiteral("bwid")),
             QStringLiteral("screen-1"));
    QVERIFY(command.get_tag(QStringLiteral("c_edit2")).isEmpty());
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->change_sets.isEmpty(); }));
    // The first and the last tag are both checked, to show that the second block adds to the first
    // and does not replace it.
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("t0")), QStringLiteral("0"));
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("t599")), QStringLiteral("599"));
}

// The two rows are the two ways out of typing in place: a save while the text is still being
// edited, and the choice of another screen.
void tst_edit_save::text_typed_in_place_data()
{
    QTest::addColumn<bool>("by_screen_change");
    QTest::newRow("saved") << false;
    QTest::newRow("another screen chosen") << true;
}

// Text typed in place is held by a temporary text editor and reaches the queue when that editor
// closes. Both a save and a change of screen must therefore close it first, or the words just
// typed would be missing from the command.
void tst_edit_save::text_typed_in_place()
{
    QFETCH(bool, by_screen_change);
    // One text object with the id bw_object-t1. Its element name is also the first part of the tag
    // that the change will carry, bw_object-t1.bwml.
    const QString text_object =
        QStringLiteral("<object_list><bw_object-t1><otype>1</otype><layer>1</layer><position><left>40</left>"
                       "<top>40</top><width>300</width><height>80</height></position>"
                       "<bwml>0<bws>0<bws>Old words</bwml></bw_object-t1></object_list>");
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))
                                   .replace(QStringLiteral("<object_list></object_list>"), text_object),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    bw_edit* e = a.editor();
    a.select(QStringLiteral("screen-1"));
    bw_screen* screen = a.screen(QStringLiteral("screen-1"));
    // The text item is looked up on the shown screen, so the test stops here if the selection did
    // not bring the screen up.
    QVERIFY(screen && screen->shown);
    bw_object* object = nullptr;
    for (const QPointer<bw_object>& o : qAsConst(screen->objects))
        if (o && o->id == QLatin1String("bw_object-t1"))
            object = o;
    QVERIFY(object && object->edit_text_item);

    // Typing in place queues nothing until the edit ends.
    object->edit_text_item->start_editing();
    QPointer<bw_text_edit> typing = object->edit_text_item->editor;
    QVERIFY(typing);
    QTest::keyClicks(typing, QStringLiteral("New words"));
    QVERIFY(e->change_sets.isEmpty());

    if (by_screen_change)
    {
        // With auto-save on, the change of screen would save without a question, and the check on
        // user.asked below would fail.
        if (e->auto_save_action)
            e->auto_save_action->setChecked(false);
        user.answers << true;
        // Choosing the other screen ends the edit, asks and, after the yes, saves screen-1. The
        // command is checked below to name the screen that was left, not the one just chosen.
        a.select(QStringLiteral("screen-2"));
        QVERIFY(!user.asked.isEmpty());
    }
    else
        QVERIFY(a.page->check_for_save(false));
    // Either the text item was rebuilt or it has closed its editor; both mean that the edit has
    // ended.
    QVERIFY(!object->edit_text_item || !object->edit_text_item->editor);
    const QStringList sent = a.commands(QStringLiteral("editor_c_edit_change"));
    // One command: ending the edit and saving must not each send the text.
    QCOMPARE(sent.size(), 1);
    const bw_tag_record block(bw_tag_record(sent.first()).get_tag(QStringLiteral("c_edit0")));
    QCOMPARE(block.get_tag(QStringLiteral("bwid")), QStringLiteral("screen-1"));
    QVERIFY(block.get_tag(QStringLiteral("change_list")).contains(QLatin1String("<tag>bw_object-t1.bwml</tag>")));
    const QString typed = bw_tag_record(block.get_tag(QStringLiteral("change_data")))
                              .get_tag(QStringLiteral("bw_object-t1.bwml"));
    // The typed words take the place of the old text, so the old words must be gone as well as the
    // new ones present.
    QVERIFY2(typed.contains(QLatin1String("New words")), qPrintable(typed));
    QVERIFY(!typed.contains(QLatin1String("Old words")));
    // The stored text is compared with the exact value that was sent, so a change to the markup on
    // the way would be noticed too.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return e->change_sets.isEmpty()
               && server_screen(QStringLiteral("screen-1"), QStringLiteral("bw_object-t1.bwml")) == typed;
    }));
}

// A change stays queued until its echo arrives. This test holds back the answer altogether and
// follows the entry through a second change and a new log-on, until a later save delivers both.
void tst_edit_save::silent_server_then_new_log_on()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_edit* e = a.editor();
    auto& screens = bw_test_server_screens::of(*server);
    // The server still receives and counts this command but does not act on it, so no echo can
    // confirm the change.
    screens.swallow.insert(QStringLiteral("editor_c_edit_change"));
    e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("a"), QStringLiteral("1"), QString(),
                           QString());
    QVERIFY(e->check_for_screen_save(false));
    // Waits until the command has reached the server, so that the entry is truly unanswered and
    // not still on its way.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->count(QStringLiteral("editor_c_edit_change")) == 1; }));
    // Nothing new, and the send is recent: the quit sequence's retry ends.
    QVERIFY(!e->check_for_screen_save(false));
    // The entry is still there: sending alone does not remove it.
    QCOMPARE(e->change_sets.size(), 1);

    // A second change goes with the unconfirmed one.
    e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("b"), QStringLiteral("2"), QString(),
                           QString());
    // Returns true because of the new tag b. The command then carries the whole entry of the
    // screen, so a goes out a second time.
    QVERIFY(e->check_for_screen_save(false));
    QVERIFY(a.commands(QStringLiteral("editor_c_edit_change")).last().contains(
        QLatin1String("<change_list><tag>a</tag><tag>b</tag></change_list>")));

    // A new log-on sets the editor up again; the next save sends what never
    // came back, though nothing is new.
    screens.swallow.clear();
    // The same connection is used again; just the editor is set up afresh. Its change_sets must
    // survive this call and the opening of the item that follows.
    a.page->set_up_for_user(a.connection->local_data.db_settings.data, a.connection->user_type,
                            a.connection->user_details.data, a.connection->content_records_table,
                            a.connection->content_edit_table);
    a.open();
    // Right after the earlier send this check would have returned false. The new set-up makes the
    // unconfirmed entry due again at once, without waiting for save_timeout.
    QVERIFY(a.page->check_for_save(false));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->change_sets.isEmpty(); }));
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("b")), QStringLiteral("2"));
}

// The rows combine two questions: whether the server stored the change before the connection
// broke, and whether the editor recovers through a new log-on or by sending again in the same
// session.
void tst_edit_save::connection_closed_mid_reply_data()
{
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("new_log_on");
    QTest::newRow("cut before applying, new log-on") << false << true;
    QTest::newRow("cut after applying, new log-on") << true << true;
    QTest::newRow("cut before applying, time-out") << false << false;
    QTest::newRow("cut after applying, time-out") << true << false;
}

// The editor cannot tell whether a save was stored when the connection breaks during the reply. It
// has to keep the change in both cases, and sending it twice must do no harm.
void tst_edit_save::connection_closed_mid_reply()
{
    QFETCH(bool, applied);
    QFETCH(bool, new_log_on);
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_edit* e = a.editor();
    auto& screens = bw_test_server_screens::of(*server);
    // There are two ways to cut the reply. The first lets the server apply the change and then
    // breaks off; the second puts a prepared reply in place of the real handling, so nothing is
    // stored.
    if (applied)
        screens.cut_after_applying.insert(QStringLiteral("editor_c_edit_change"));
    else
    {
        bw_test_reply cut = bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
        // Uses the same number of bytes as the other kind of cut, so the rows differ in what the
        // server stored and not in where the reply ends.
        cut.cut_after_bytes = screens.cut_after_bytes;
        server->queue_reply(QStringLiteral("editor_c_edit_change"), cut);
    }
    bw_screen* screen = a.screen(QStringLiteral("screen-1"));
    for (const auto& change : {std::make_pair("a", "1"), std::make_pair("b", "2")})
    {
        screen->update_data(QLatin1String(change.first), QLatin1String(change.second), false);
        e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QLatin1String(change.first),
                               QLatin1String(change.second), QString(), QString());
    }
    QVERIFY(a.page->check_for_save(false));
    // Waits for the client's socket as well as for the server's count, because the checks below
    // are about an editor whose connection is already gone.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("editor_c_edit_change")) == 1
               && a.connection->socket->state() == QAbstractSocket::UnconnectedState;
    }));
    // Confirms that the cut did what the row says before the recovery is tested.
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("a")), applied ? QStringLiteral("1") : QString());

    // Nothing is lost: the screen and the queue keep both values, and a save
    // straight after sends nothing new.
    QCOMPARE(e->change_sets.size(), 1);
    QCOMPARE(e->change_sets.first().values.value(QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(e->change_sets.first().values.value(QStringLiteral("b")), QStringLiteral("2"));
    QCOMPARE(screen->current_data.get_tag(QStringLiteral("b")), QStringLiteral("2"));
    // False, because the entry has been sent and its time is not up, even though the connection is
    // closed.
    QVERIFY(!e->check_for_screen_save(false));

    // The next attempt has to get through, so the cut is taken off before the recovery starts.
    screens.cut_after_applying.clear();
    if (new_log_on)
    {
        // A new log-on sets the editor up again. What the server applied comes
        // back with the download and confirms the queue; the rest the save sends.
        a.connection->change_state(6);
        // The new log-on starts once the old connection is fully down.
        QVERIFY(bw_sync_fixture::wait_for([&]() { return a.connection->state == disconnected; }));
        QVERIFY(bw_sync_fixture::log_on_and_sync(*a.connection));
        a.page->set_up_for_user(a.connection->local_data.db_settings.data, a.connection->user_type,
                                a.connection->user_details.data, a.connection->content_records_table,
                                a.connection->content_edit_table);
        a.open();
        // When the change was applied, the download has already confirmed it and there is nothing
        // left to send, so the check returns false. When it was not, the save sends the entry and
        // returns true.
        QCOMPARE(a.page->check_for_save(false), !applied);
    }
    else
    {
        // The same session: once the send has had its time, the save sends
        // both again on a new connection, and the echo confirms them.
        e->save_clock_offset += bw_edit::save_timeout + 1;
        QVERIFY(a.page->check_for_save(false));
        QVERIFY(bw_sync_fixture::wait_for(
            [&]() { return server->count(QStringLiteral("editor_c_edit_change")) == 2; }));
    }
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->change_sets.isEmpty(); }));
    const QString stored = server->database().record(content_edit, QStringLiteral("screen-1"));
    // Each element is counted, since in the row "cut after applying, time-out" the change arrives
    // twice. The second one must replace the value and not add another <a>.
    QCOMPARE(stored.count(QLatin1String("<a>")), 1);
    QCOMPARE(stored.count(QLatin1String("<b>")), 1);
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("b")), QStringLiteral("2"));
    QCOMPARE(a.screen(QStringLiteral("screen-1"))->saved_data.get_tag(QStringLiteral("b")), QStringLiteral("2"));
}

// The echoes are held back here, so the entry becomes overdue while the connection stays up. The
// calls expect true, false, true, false: sent, too recent, overdue and sent again, too recent
// again.
void tst_edit_save::resend_after_time_out()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_edit* e = a.editor();
    auto& screens = bw_test_server_screens::of(*server);
    screens.hold_pushes = true;
    e->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("a"), QStringLiteral("1"), QString(),
                           QString());
    QVERIFY(e->check_for_screen_save(false));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return screens.held() == 1; }));
    QVERIFY(!e->check_for_screen_save(false));
    // Moves the editor's own clock past the limit, so the test need not wait for save_timeout to
    // pass.
    e->save_clock_offset += bw_edit::save_timeout + 1;
    QVERIFY(e->check_for_screen_save(false));
    // The resend starts the waiting time anew; otherwise each check after the first time-out would
    // send the same change again.
    QVERIFY(!e->check_for_screen_save(false));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return screens.held() == 2; }));
    // Two echoes of the same change now arrive. The first can empty the queue, and the second must
    // do no harm to the value.
    screens.release_pushes();
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->change_sets.isEmpty(); }));
    QCOMPARE(a.screen(QStringLiteral("screen-1"))->current_data.get_tag(QStringLiteral("a")), QStringLiteral("1"));
}

// Two editors change one screen. Different tags are merged on both sides. For the same tag the
// later save wins, and a push from elsewhere must not overwrite a value that the user has set but
// not yet saved.
void tst_edit_save::same_tag_on_two_editors()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    editor_session& b = join();
    auto& screens = bw_test_server_screens::of(*server);

    // Different tags of one screen: both kept.
    a.editor()->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("x"), QStringLiteral("a"),
                                    QString(), QString());
    b.editor()->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("y"), QStringLiteral("b"),
                                    QString(), QString());
    QVERIFY(a.editor()->check_for_screen_save(false));
    QVERIFY(b.editor()->check_for_screen_save(false));
    // Each editor must end up with the other's tag, so the pushes are checked in both directions.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return a.editor()->change_sets.isEmpty() && b.editor()->change_sets.isEmpty()
               && a.screen(QStringLiteral("screen-1"))->current_data.get_tag(QStringLiteral("y")) == "b"
               && b.screen(QStringLiteral("screen-1"))->current_data.get_tag(QStringLiteral("x")) == "a";
    }));

    // The same tag: B holds an unsent value while A's push arrives.
    screens.hold_pushes = true;
    // B's value is in its queue and on its screen but not sent, which is the state the incoming
    // push must respect.
    b.editor()->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("x"), QStringLiteral("B"),
                                    QString(), QString());
    b.screen(QStringLiteral("screen-1"))->update_data(QStringLiteral("x"), QStringLiteral("B"), false);
    a.editor()->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("x"), QStringLiteral("A"),
                                    QString(), QString());
    QVERIFY(a.editor()->check_for_screen_save(false));
    // Waits until the push is in the server's hands; releasing earlier would let out nothing.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return screens.held() == 1; }));
    screens.release_pushes();
    // The push updates B's saved data to "A". The saved and the current value now differ on
    // purpose: one is what the server holds, the other is what B has on screen.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return b.screen(QStringLiteral("screen-1"))->saved_data.get_tag(QStringLiteral("x")) == "A";
    }));
    // B's screen keeps B's value, and B's save wins.
    QCOMPARE(b.screen(QStringLiteral("screen-1"))->current_data.get_tag(QStringLiteral("x")), QStringLiteral("B"));
    // B's save must reach A without another release.
    screens.hold_pushes = false;
    QVERIFY(b.editor()->check_for_screen_save(false));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return a.screen(QStringLiteral("screen-1"))->current_data.get_tag(QStringLiteral("x")) == "B"
               && b.editor()->change_sets.isEmpty();
    }));
    QCOMPARE(server_screen(QStringLiteral("screen-1"), QStringLiteral("x")), QStringLiteral("B"));
}

// Covers a change queued for a screen that someone else deletes. Such an entry can no longer be
// confirmed, so the editor has to give it up after a last attempt, or it would stay queued for
// good.
void tst_edit_save::deleted_while_edited_elsewhere()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    editor_session& b = join();
    // B did not send the new screen order, so the content record's echo has to go to B's session
    // as well.
    server->content_commands().echo_to_all = true;
    auto& screens = bw_test_server_screens::of(*server);
    // Swallows edit changes from both editors. B's entry stays unconfirmed, and A's status change
    // does not reach B either, so B learns of the deletion through the new screen_list alone.
    screens.swallow.insert(QStringLiteral("editor_c_edit_change"));
    b.editor()->add_change_to_queue(QStringLiteral("screen-2"), QString(), QStringLiteral("x"), QStringLiteral("1"),
                                    QString(), QString());

    a.select(QStringLiteral("screen-2"));
    user.answers << true;
    // Called by name. Both sides are in the same thread, so the method has finished when the next
    // line runs.
    QMetaObject::invokeMethod(a.editor(), "delete_screen");
    QCOMPARE(a.tree_ids(), QStringList{QStringLiteral("screen-1")});
    // B learns the new order from the pushed content record.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return b.tree_ids() == QStringList{QStringLiteral("screen-1")}; }));
    QVERIFY(!b.screen(QStringLiteral("screen-2")));

    // B's entry goes once more, then is dropped.
    bw_sync_fixture::start_editor_log();
    // The first check returns true because it sends the entry, which is still queued afterwards.
    // The second returns false and drops it, and the log then says why.
    QVERIFY(b.editor()->check_for_screen_save(false));
    QCOMPARE(b.editor()->change_sets.size(), 1);
    QVERIFY(!b.editor()->check_for_screen_save(false));
    QVERIFY(b.editor()->change_sets.isEmpty());
    QVERIFY(bw_sync_fixture::editor_log().contains(QLatin1String("no longer holds")));
}

// Hands pushes straight to the editor, with no server in between, so each result can be checked at
// once. Each create arrives twice, as it can when a change is sent again, and the second must add
// nothing.
void tst_edit_save::pushed_create()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_edit* e = a.editor();
    // Kept for the last check: handling a push may change this flag on the way, but must leave it
    // as it was found.
    const bool updating = e->updating;

    // Another item's screen: the hash grows once, nothing else.
    const QString other = QStringLiteral("<bwid>screen-o</bwid><tags_changed><tag>create</tag></tags_changed><data_changed>")
                          + screen_record(QStringLiteral("screen-o"), QStringLiteral("009"), QString(),
                                          QStringLiteral("c-other"))
                          + QStringLiteral("</data_changed>");
    e->update_content_edit(other);
    e->update_content_edit(other);
    // cidhash lists screen ids under their content_id. The list has one entry after two pushes, so
    // the id was not added again.
    QCOMPARE(e->cidhash.values(QStringLiteral("c-other")), QStringList{QStringLiteral("screen-o")});
    QCOMPARE(a.tree_ids(), QStringList{QStringLiteral("screen-1")});

    // A screen of the open item: made once, current, listed.
    const QString mine = QStringLiteral("<bwid>screen-n</bwid><tags_changed><tag>create</tag></tags_changed><data_changed>")
                         + screen_record(QStringLiteral("screen-n"), QStringLiteral("002"))
                         + QStringLiteral("</data_changed>");
    e->update_content_edit(mine);
    e->update_content_edit(mine);
    QCOMPARE(a.tree_ids(), QStringList({QStringLiteral("screen-1"), QStringLiteral("screen-n")}));
    QCOMPARE(e->version_list.first().screens.size(), 2);
    // A screen of the open item that comes in outside an import becomes the current one at once.
    QCOMPARE(dynamic_cast<bw_tree_item*>(e->tree->currentItem())->id, QStringLiteral("screen-n"));
    QVERIFY(e->screen_list.contains(QStringLiteral("screen-n")));

    // Counted imports: the progress moves, then closes; only the last becomes current.
    QSignalSpy progress(e, &bw_edit::move_progress);
    // An import is set up by hand: three screens are expected and none has arrived, so the loop
    // below ends exactly when the count is reached.
    e->importing = true;
    e->import_expected = 3;
    e->import_count = 0;
    for (int i = 0; i < 3; ++i)
        e->update_content_edit(QStringLiteral("<bwid>screen-i%1</bwid><tags_changed><tag>create</tag></tags_changed><data_changed>").arg(i)
                               + screen_record(QStringLiteral("screen-i%1").arg(i), QStringLiteral("i%1").arg(i))
                               + QStringLiteral("</data_changed>"));
    // Three creates give two signals, first 1 and then -1, the value that closes the display.
    QCOMPARE(progress.size(), 2);
    QCOMPARE(progress.at(0).at(0).toInt(), 1);
    QCOMPARE(progress.at(1).at(0).toInt(), -1);
    QCOMPARE(dynamic_cast<bw_tree_item*>(e->tree->currentItem())->id, QStringLiteral("screen-i2"));
    QCOMPARE(e->updating, updating);
}

// Works through tag changes from elsewhere: a name, a flag, too many tags, a screen that is gone
// and an object's value. None of them may end up in the editor's own queue, or it would send other
// people's changes back.
void tst_edit_save::pushed_tags()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                               screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    bw_edit* e = a.editor();
    a.select(QStringLiteral("screen-1"));
    const bool updating = e->updating;

    // A new name: the item and the label, nothing queued.
    e->update_content_edit(QStringLiteral("<bwid>screen-2</bwid><tags_changed><tag>screen_id</tag></tags_changed>"
                                          "<data_changed><screen_id>Intro</screen_id></data_changed>"));
    QCOMPARE(a.child(1)->text(0), QStringLiteral("Intro"));
    // The label is made from the item's cuid and the new name, so "ex" and "Intro" give "ex
    // Intro".
    QCOMPARE(a.screen(QStringLiteral("screen-2"))->label, QStringLiteral("ex Intro"));
    QVERIFY(e->change_sets.isEmpty());

    // Flagged on a screen not shown: its icon only.
    const Qt::CheckState box = e->flagged_box ? e->flagged_box->checkState() : Qt::Unchecked;
    e->update_content_edit(QStringLiteral("<bwid>screen-2</bwid><tags_changed><tag>flagged</tag></tags_changed>"
                                          "<data_changed><flagged>2</flagged></data_changed>"));
    // QIcon has no comparison operator. Copies of an icon share a cache key, so equal keys mean
    // the same icon.
    QCOMPARE(a.child(1)->icon(0).cacheKey(), e->icon_screen_flagged.cacheKey());
    // The box belongs to the shown screen, screen-1, so a flag on screen-2 must not move it.
    if (e->flagged_box)
        QCOMPARE(e->flagged_box->checkState(), box);

    // More than 500 tags: the first 500 apply.
    QString tags;
    QString values;
    // Makes 501 tags, k0 to k500. The 500th is k499, which is applied; k500 is the 501st and is
    // left out, as the two checks below show.
    for (int i = 0; i < 501; ++i)
    {
        tags += QStringLiteral("<tag>k%1</tag>").arg(i);
        values += QStringLiteral("<k%1>v</k%1>").arg(i);
    }
    e->update_content_edit(QStringLiteral("<bwid>screen-1</bwid><tags_changed>") + tags
                           + QStringLiteral("</tags_changed><data_changed>") + values
                           + QStringLiteral("</data_changed>"));
    QCOMPARE(a.screen(QStringLiteral("screen-1"))->saved_data.get_tag(QStringLiteral("k499")), QStringLiteral("v"));
    QCOMPARE(a.screen(QStringLiteral("screen-1"))->saved_data.get_tag(QStringLiteral("k500")), QString());

    // An item for a screen that has gone is abandoned; the flag stays.
    e->update_content_edit(QStringLiteral("<bwid>screen-x</bwid><tags_changed><tag>screen_id</tag></tags_changed>"
                                          "<data_changed><screen_id>x</screen_id></data_changed>"));
    // The handler leaves early when the screen is unknown, and it must put the flag back on that
    // way out too.
    QCOMPARE(e->updating, updating);

    // An object change from another editor reaches the local table and the screen.
    editor_session& b = join();
    b.editor()->add_change_to_queue(QStringLiteral("screen-1"), QString(), QStringLiteral("bw_object-1a2b.left"),
                                    QStringLiteral("40"), QString(), QString());
    QVERIFY(b.editor()->check_for_screen_save(false));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_tag_record(a.connection->content_edit_table->get_record(QStringLiteral("screen-1")))
                   .get_tag(QStringLiteral("bw_object-1a2b.left"))
               == QLatin1String("40");
    }));
}

// A pushed order rearranges, removes and keeps items in one go. The list goes from 1,2,3 to 3,2:
// screen-1 is dropped, the other two swap places, and the chosen screen stays chosen.
void tst_edit_save::pushed_screen_list()
{
    QStringList ids;
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2,screen-3")), numbered_screens(3, &ids));
    bw_edit* e = a.editor();
    a.select(QStringLiteral("screen-2"));
    // The editor's own content record gets the new order first, before the push that announces the
    // change is handed over.
    e->content_record.set_tag(QStringLiteral("screen_list"), QStringLiteral("screen-3,screen-2"));
    e->update_content_edit(QStringLiteral("<bwid>c-1</bwid><tags_changed><tag>screen_list</tag></tags_changed>"
                                          "<data_changed><screen_list>screen-3,screen-2</screen_list></data_changed>"));
    QCOMPARE(a.tree_ids(), QStringList({QStringLiteral("screen-3"), QStringLiteral("screen-2")}));
    QCOMPARE(e->screen_list, QStringList({QStringLiteral("screen-3"), QStringLiteral("screen-2")}));
    // The screen itself has to go, not just its tree item, or it would still be found in the
    // version list.
    QVERIFY(!a.screen(QStringLiteral("screen-1")));
    QCOMPARE(e->version_list.first().screens.size(), 2);
    // Moving items in a tree can change the current one, so the choice has to be restored after
    // the reordering.
    QCOMPARE(dynamic_cast<bw_tree_item*>(e->tree->currentItem())->id, QStringLiteral("screen-2"));
    QVERIFY(e->tree->currentItem()->isSelected());

    // The same order again, with an id whose screen has not come yet: the
    // items stay as they are.
    QTreeWidgetItem* first = e->tree->topLevelItem(0)->child(0);
    e->content_record.set_tag(QStringLiteral("screen_list"), QStringLiteral("screen-3,screen-2,screen-9"));
    // This push names the tag but carries no data; the new list stands just in the content record
    // set above. The unknown id screen-9 must not create an empty item.
    e->update_content_edit(QStringLiteral("<bwid>c-1</bwid><tags_changed><tag>screen_list</tag></tags_changed>"));
    QCOMPARE(a.tree_ids(), QStringList({QStringLiteral("screen-3"), QStringLiteral("screen-2")}));
    // Compares the item's address, not its id: an unchanged order must leave the items in place
    // instead of building new ones.
    QCOMPARE(e->tree->topLevelItem(0)->child(0), first);
    QCOMPARE(e->version_list.first().screens.size(), 2);
    QCOMPARE(dynamic_cast<bw_tree_item*>(e->tree->currentItem())->id, QStringLiteral("screen-2"));
}

void tst_edit_save::pushed_names_checked_data()
{
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<QString>("tag");
    // True when the name is acceptable and the change should arrive in the local table; false when
    // the change must be dropped.
    QTest::addColumn<bool>("reaches");
    // A tag: a change of screen-1. No tag: a new record of that id.
    QTest::newRow("object key") << "screen-1" << "bw_object-1a2b-77.position.left" << true;
    QTest::newRow("dash in a key") << "screen-1" << "note.a-b" << true;
    QTest::newRow("comma in a key") << "screen-1" << "x,y" << false;
    QTest::newRow("a bwid part") << "screen-1" << "meta.bwid" << false;
    QTest::newRow("blank in a key") << "screen-1" << "a b" << false;
    // QChar(1) puts a control character in place of %1, so the key looks like "ab" but is three
    // characters long.
    QTest::newRow("control character in a key") << "screen-1" << QStringLiteral("a%1b").arg(QChar(1)) << false;
    QTest::newRow("id of two words") << "Two words" << QString() << true;
    QTest::newRow("id with a dash") << "screen-a-b" << QString() << true;
    QTest::newRow("comma in an id") << "one,two" << QString() << false;
    QTest::newRow("slash in an id") << "one/two" << QString() << false;
    QTest::newRow("backslash in an id") << "one\\two" << QString() << false;
    QTest::newRow("control character in an id") << QStringLiteral("one%1two").arg(QChar(1)) << QString() << false;
}

// Sends one push with the name under test and then a plain one, and looks at what the client's
// local table holds afterwards.
void tst_edit_save::pushed_names_checked()
{
    QFETCH(QString, bwid);
    QFETCH(QString, tag);
    QFETCH(bool, reaches);
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_test_database& db = server->database();
    // Both pushes go to this one session, the editor that logged on last.
    const QString session = server->sessions().last().session_id;
    // The value nested in one element per part of the tag.
    QString value = QStringLiteral("7");
    const QStringList parts = tag.split(QLatin1Char('.'));
    // Wraps from the inside out. For "bw_object-1a2b-77.position.left" the 7 is first put into
    // left, then into position, then into the object. Rows without a tag also pass through here,
    // but their value is not used.
    for (int i = parts.size() - 1; i >= 0; --i)
        value = QStringLiteral("<") + parts.at(i) + QStringLiteral(">") + value + QStringLiteral("</") + parts.at(i)
                + QStringLiteral(">");
    // The new record belongs to bw_special_template and not to the open item, so the id rows are
    // about the local table and add no screen to the tree.
    const qint64 log = tag.isEmpty()
                           ? db.create(content_edit, screen_record(bwid, QStringLiteral("x"), QString(),
                                                                   QStringLiteral("bw_special_template")))
                           : db.log_raw(content_edit, bwid, {tag}, value);
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, content_edit, {log}), session));
    // A plain change after it: once it is in, the first has been dealt with.
    const qint64 after = db.change(content_edit, QStringLiteral("screen-1"), {QStringLiteral("after")},
                                   QStringLiteral("<after>1</after>"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, content_edit, {after}), session));
    bw_table* local = a.connection->content_edit_table;
    // A refused change leaves nothing to wait for, so the test waits for the later one. This
    // relies on the pushes of one session being handled in the order they were sent.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_tag_record(local->get_record(QStringLiteral("screen-1"))).get_tag(QStringLiteral("after")) == "1";
    }));
    // A new record is looked up by its id. For a change, the test searches for ">7<", which can
    // come just from the pushed value, as no other element of the seeded record holds a 7.
    if (tag.isEmpty())
        QCOMPARE(!local->get_record(bwid).isEmpty(), reaches);
    else
        QCOMPARE(local->get_record(QStringLiteral("screen-1")).contains(QStringLiteral(">7<")), reaches);
}

// Creates two screens before the first has come back. Names and order must count the one still on
// its way, or both would be called "008" and one could fall out of the saved list.
void tst_edit_save::create_screens()
{
    QStringList ids;
    QStringList records = numbered_screens(7, &ids);
    editor_session& a = start(content_record(ids.join(QLatin1Char(','))), records);
    bw_edit* e = a.editor();
    auto& screens = bw_test_server_screens::of(*server);
    // Keeps both new screens away from the editor until the pushes are released, so the second
    // create cannot rely on the first being in the tree.
    screens.hold_pushes = true;

    // Two quick creates: both keep their ids in the saved order.
    QMetaObject::invokeMethod(e, "create_screen", Q_ARG(QString, QString()), Q_ARG(int, 0));
    QMetaObject::invokeMethod(e, "create_screen", Q_ARG(QString, QString()), Q_ARG(int, 0));
    const QStringList creates = a.commands(QStringLiteral("editor_c_edit_create_screen"));
    QCOMPARE(creates.size(), 2);
    const QString first = bw_tag_record(creates.at(0)).get_tag(QStringLiteral("bwid"));
    const QString second = bw_tag_record(creates.at(1)).get_tag(QStringLiteral("bwid"));
    QVERIFY(first.startsWith(QLatin1String("screen-")) && first != second);
    // Seven screens exist, so the next name is "008", padded like the others.
    QCOMPARE(bw_tag_record(creates.at(0)).get_tag(QStringLiteral("new_screen_data.screen_id")), QStringLiteral("008"));
    QVERIFY(!creates.at(0).contains(QLatin1String("template_screen_size")));
    // The second is named past the first, whose screen has not come back yet.
    QCOMPARE(bw_tag_record(creates.at(1)).get_tag(QStringLiteral("new_screen_data.screen_id")), QStringLiteral("009"));
    // The new order is already on the server while the pushes for the screens are still held.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_tag_record(server->database().record(content_records, QStringLiteral("c-1")))
                   .get_tag(QStringLiteral("screen_list"))
               == ids.join(QLatin1Char(',')) + QLatin1Char(',') + first + QLatin1Char(',') + second;
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return screens.held() == 2; }));
    screens.release_pushes();
    // Seven old screens and two new ones make nine; the new ones start at index 7, in the order
    // they were made.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return a.tree_ids().size() == 9; }));
    QCOMPARE(a.tree_ids().mid(7), QStringList({first, second}));
}

// Goes through a refused, a declined and a confirmed deletion. A deletion is saved as status -1 on
// the screen together with a new screen_list on the item; the screen's record itself stays on the
// server.
void tst_edit_save::delete_screens()
{
    editor_session& a = start(content_record(QStringLiteral("screen-1,screen-2,screen-3")), numbered_screens(3));
    bw_edit* e = a.editor();
    // With all screens selected the item would be left empty, so the editor shows a message and
    // deletes nothing.
    e->tree->selectAll();
    QSignalSpy messages(e, &bw_edit::msg_display);
    QMetaObject::invokeMethod(e, "delete_screen");
    QCOMPARE(messages.last().at(0).toString(), e->text(QStringLiteral("cannot_delete_screen")));
    QCOMPARE(a.tree_ids().size(), 3);

    e->tree->clearSelection();
    a.select(QStringLiteral("screen-1"));
    // Adds the third screen to the selection, so the two to be deleted are not neighbours and the
    // middle one has to survive.
    a.child(2)->setSelected(true);
    user.answers << false;
    // init() does not clear this list, so it is emptied here to leave just the default of the next
    // question.
    user.defaults.clear();
    QMetaObject::invokeMethod(e, "delete_screen");
    QCOMPARE(a.tree_ids().size(), 3);
    // The question ends with the names of the screens in tree order, so the user can see what will
    // go.
    QVERIFY(user.asked.last().endsWith(QLatin1String("001, 003")));
    // A deletion asks through warning_question(), so pressing Enter by habit does not confirm it.
    QCOMPARE(user.defaults, QStringList{QStringLiteral("No")});

    user.answers << true;
    QMetaObject::invokeMethod(e, "delete_screen");
    QCOMPARE(a.tree_ids(), QStringList{QStringLiteral("screen-2")});
    // The screens have left the tree, but their changes must stay in the queue until the server
    // confirms them.
    const QList<change_queue_entry>& queue = e->pending_changes();
    QCOMPARE(queue.size(), 2);
    for (const change_queue_entry& entry : queue)
        QCOMPARE(entry.change_data.get_tag(QStringLiteral("status")), QStringLiteral("-1"));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_tag_record(server->database().record(content_records, QStringLiteral("c-1")))
                   .get_tag(QStringLiteral("screen_list"))
               == QLatin1String("screen-2");
    }));
    // The page's save check sent the deletions with the new order.
    QVERIFY(bw_sync_fixture::wait_for(
        [&]() { return server_screen(QStringLiteral("screen-3"), QStringLiteral("status")) == "-1"; }));
}

// Four templates are seeded. "Alpha" and "beta" fit the item's size of 800x600 and are listed
// directly, "alpha" has another size and goes into a submenu, and "gone" has status -1 and is left
// out. "Alpha" and "alpha" also show that names differing just in case stay separate.
void tst_edit_save::screen_menu()
{
    QStringList templates;
    for (const auto& t : {std::make_pair("beta", "800x600"), std::make_pair("Alpha", "800x600"),
                          std::make_pair("alpha", "1024x768"), std::make_pair("gone", "800x600")})
        templates << QStringLiteral("<bwid>%1</bwid><content_id>bw_special_template</content_id><status>%2</status>"
                                    "<template_screen_size>%3</template_screen_size><object_list></object_list>")
                         .arg(QLatin1String(t.first))
                         .arg(QLatin1String(t.first) == QLatin1String("gone") ? -1 : 1)
                         .arg(QLatin1String(t.second));
    // Types 5 and 2 lie on either side of the limit of 4 from which saving a template is offered.
    for (int user_type : {5, 2})
    {
        editor_session& a = start(content_record(QStringLiteral("screen-1")),
                                  QStringList{screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))}
                                      + templates,
                                  user_type);
        bw_edit* e = a.editor();
        QVERIFY2(e->screen_button, "the layout tab has no screen button");
        e->build_screen_menu();
        QMenu* menu = e->screen_button->menu();
        QVERIFY(menu);
        QStringList entries;
        // Flattens the menu into a list of texts: "-" stands for a separator and ">" for a submenu
        // with its first entry, so ">alpha" is the submenu that starts with alpha.
        for (QAction* action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-")
                        : action->menu()    ? QStringLiteral(">") + action->menu()->actions().first()->text()
                                            : action->text());
        QStringList expected{e->text(QStringLiteral("ob_screen.create_blank")),
                             e->text(QStringLiteral("ob_screen.duplicate")), QStringLiteral("-"),
                             QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral(">alpha")};
        if (user_type >= 4)
            expected << QStringLiteral("-") << e->text(QStringLiteral("ob_screen.save_template"));
        expected << QStringLiteral("-") << e->text(QStringLiteral("ob_screen.delete"));
        QCOMPARE(entries, expected);
        // The template of another size counts and the deleted one does not, which makes three of
        // the four.
        QCOMPARE(e->screen_templates.size(), 3);
        // cleanup() runs after the whole test and not between the two rounds, so the first round's
        // session and server are taken down here, in the same order.
        sessions.clear();
        server.reset();
    }
}

// Follows a template from refused names through saving, a taken name and a new screen made from
// it, to its deletion. Copies get new object ids, and the references between the objects must
// follow them.
void tst_edit_save::templates()
{
    // Object b links to object a, and both form a group, so the copy has references in two places
    // that must be renewed along with the ids.
    const QString linked = QStringLiteral("<object_list><bw_object-a><otype>2</otype></bw_object-a>"
                                          "<bw_object-b><otype>2</otype><link>bw_object-a</link></bw_object-b>"
                                          "</object_list><groups_list>bw_object-a;bw_object-b</groups_list>");
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"),
                                             QStringLiteral("<flagged>2</flagged>")).replace(
                                  QStringLiteral("<object_list></object_list>"), linked)});
    bw_edit* e = a.editor();
    a.select(QStringLiteral("screen-1"));

    // Refused names say why and send nothing.
    QSignalSpy messages(e, &bw_edit::msg_display);
    // The first name is blank once trimmed, and the second contains a tag that would break the
    // record's text. Each gives one message, so two are expected.
    user.texts << QStringLiteral("   ") << QStringLiteral("a <bwid>b");
    QMetaObject::invokeMethod(e, "save_as_template");
    QMetaObject::invokeMethod(e, "save_as_template");
    QCOMPARE(messages.size(), 2);
    QVERIFY(a.commands(QStringLiteral("editor_c_edit_create_screen")).isEmpty());

    user.texts << QStringLiteral("  My   template ");
    QMetaObject::invokeMethod(e, "save_as_template");
    const QStringList creates = a.commands(QStringLiteral("editor_c_edit_create_screen"));
    QCOMPARE(creates.size(), 1);
    const bw_tag_record record(bw_tag_record(creates.first()).get_tag(QStringLiteral("new_screen_data")));
    // The name serves as the template's id, with outer blanks removed and inner runs reduced to
    // one: "  My   template " becomes "My template".
    QCOMPARE(record.get_tag(QStringLiteral("bwid")), QStringLiteral("My template"));
    QCOMPARE(record.get_tag(QStringLiteral("content_id")), QStringLiteral("bw_special_template"));
    QCOMPARE(record.get_tag(QStringLiteral("template_screen_size")), QStringLiteral("800x600"));
    // The flag belongs to the screen being worked on and is not carried into the template.
    QVERIFY(record.get_tag(QStringLiteral("flagged")).isEmpty());
    // The "<" after the id matches an old id at the end of an element's text, as in the link or
    // the group list. It also avoids a false match with a new id that merely begins with the same
    // characters.
    QVERIFY(!record.data.contains(QLatin1String("bw_object-a<")) && !record.data.contains(QLatin1String("bw_object-b<")));
    // The group keeps its order, so the first entry is the new id of a and the second that of b.
    // The link of the second must therefore name the first.
    const QStringList group = record.get_tag(QStringLiteral("groups_list")).split(QLatin1Char(';'));
    QCOMPARE(group.size(), 2);
    QCOMPARE(bw_tag_record(record.get_tag(QStringLiteral("object_list")))
                 .get_tag(group.at(1) + QStringLiteral(".link")),
             group.at(0));

    // The push reaches the local table and the template list through the hash.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return e->screen_templates.size() == 1; }));
    // A template is not a screen of the open item, so it does not appear in the tree; it is found
    // by its special content_id.
    QVERIFY(e->cidhash.contains(QStringLiteral("bw_special_template"), QStringLiteral("My template")));
    QVERIFY(!a.connection->content_edit_table->get_record(QStringLiteral("My template")).isEmpty());

    // A second template of that name would overwrite the first.
    user.texts << QStringLiteral("My template");
    QMetaObject::invokeMethod(e, "save_as_template");
    QCOMPARE(messages.last().at(0).toString(), e->text(QStringLiteral("ob_screen.name_taken")));
    // Still one create command: the taken name was refused before anything was sent.
    QCOMPARE(a.commands(QStringLiteral("editor_c_edit_create_screen")).size(), 1);

    // A new screen from it renews the ids again and drops the size.
    QMetaObject::invokeMethod(e, "create_screen", Q_ARG(QString, QStringLiteral("My template")), Q_ARG(int, 0));
    const QString made = a.commands(QStringLiteral("editor_c_edit_create_screen")).last();
    // The new screen gets an id of its own. The template's name must not be used as its bwid, or
    // the create would hit the template.
    QVERIFY(!made.contains(QLatin1String("<bwid>My template</bwid>")));
    QVERIFY(!made.contains(QLatin1String("template_screen_size")));
    // Two screens made from one template must not share object ids with it or with each other, so
    // the template's own ids are renewed once more.
    QVERIFY(!made.contains(group.at(0)));

    // "delete delete" marks it deleted.
    user.texts << QStringLiteral("delete delete My template");
    // Deleting a template asks first; without this yes the scripted user would decline.
    user.answers << true;
    QMetaObject::invokeMethod(e, "save_as_template");
    QVERIFY(bw_sync_fixture::wait_for(
        [&]() { return server_screen(QStringLiteral("My template"), QStringLiteral("status")) == "-1"; }));
}

// Guards against replacing ids one by one in the text. If bw_object-1 became an id starting with
// bw_object-a, a later replacement of bw_object-a would damage it. Sixteen linked objects make
// such a clash very likely.
void tst_edit_save::renewed_ids_never_collide()
{
    // Old ids "bw_object-0" .. "bw_object-f": every new id begins with one.
    QString objects;
    QStringList old_ids;
    // Base 16 gives one digit per object, so 9 becomes "9" and 10 becomes "a".
    for (int i = 0; i < 16; ++i)
        old_ids << QStringLiteral("bw_object-%1").arg(i, 0, 16);
    // The links form a ring: each object points to the next, and the last, number 15, points back
    // to 0 because of the remainder.
    for (int i = 0; i < 16; ++i)
        objects += QStringLiteral("<%1><otype>2</otype><link>%2</link></%1>").arg(old_ids.at(i), old_ids.at((i + 1) % 16));
    editor_session& a = start(content_record(QStringLiteral("screen-1")),
                              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))
                                   .replace(QStringLiteral("<object_list></object_list>"),
                                            QStringLiteral("<object_list>") + objects + QStringLiteral("</object_list>"))});
    bw_edit* e = a.editor();
    a.select(QStringLiteral("screen-1"));
    user.texts << QStringLiteral("Ring");
    QMetaObject::invokeMethod(e, "save_as_template");
    const QStringList creates = a.commands(QStringLiteral("editor_c_edit_create_screen"));
    QCOMPARE(creates.size(), 1);
    const bw_tag_record list(
        bw_tag_record(bw_tag_record(creates.first()).get_tag(QStringLiteral("new_screen_data"))).get_tag(QStringLiteral("object_list")));
    QStringList new_ids;
    int position = 0;
    // next_element() moves position forward on each call and fills in the element's name. An empty
    // element or name marks the end of the list.
    for (;;)
    {
        QString name;
        if (list.next_element(QStringLiteral("bw_object"), position, name).isEmpty() || name.isEmpty())
            break;
        new_ids << name;
    }
    QCOMPARE(new_ids.size(), 16);
    // A set drops duplicates, so 16 entries here mean that no two objects received the same new
    // id.
    QCOMPARE(QSet<QString>(new_ids.begin(), new_ids.end()).size(), 16);
    for (int i = 0; i < 16; ++i)
    {
        QVERIFY(!old_ids.contains(new_ids.at(i)));
        // The objects keep their order, so new_ids.at(i) is the copy of old object i, and the ring
        // must hold with the same remainder: the copy of 15 links to the copy of 0.
        QCOMPARE(list.get_tag(new_ids.at(i) + QStringLiteral(".link")), new_ids.at((i + 1) % 16));
    }
}

// Runs the same editor on the personal database, where no server is involved. Commands are
// answered inside the call that sends them, so the checks follow directly, without waiting.
void tst_edit_save::personal_database()
{
    // This folder is not a temporary one and outlives a run. Records left by an earlier run would
    // upset the counts below.
    QDir(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/personal_db/")).removeRecursively();
    test_connect local(QStringLiteral("<connection_name>Personal database</connection_name>"
                                      "<connection_id>local_id</connection_id>"),
                       QStringLiteral("/nowhere/"), installed_connection_strings());
    // The rest of the test makes sense just for a local connection, so the test stops here if the
    // connection id was not taken as one.
    QVERIFY(local.local_data.is_local);
    bw_test_content_page page(spec, QString(), QStringLiteral("Content"));
    connect(&page, &bw_test_content_page::call_to_connection_signal, &local, &bw_connect::send);
    connect(&local, &bw_connect::data_change_signal, &page, &bw_test_content_page::update_data);
    page.editor->data_folder = local.local_data.local_folder;

    // A new item with its first screen, made as the page makes it.
    QSignalSpy made(&local, &bw_connect::data_change_signal);
    // The new item brings its first screen along in first_bw_screen, so one command creates both
    // records.
    local.send(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>Mine</name><c_type>1</c_type>"
                              "<status>1</status><cuid>me</cuid><first_bw_screen><status>1</status>"
                              "<screen_id>001</screen_id><screen_type>0</screen_type></first_bw_screen></new_content>"),
               20000);
    QVERIFY(made.size() >= 2);
    // The id is chosen by the database, not by the test. It is read from the first string of the
    // list that the first signal carries as its second argument.
    const QString content_id = bw_tag_record(made.at(0).at(1).toStringList().first()).get_tag(QStringLiteral("bwid"));
    page.set_up_for_user(local.local_data.db_settings.data, local.user_type, local.user_details.data,
                         local.content_records_table, local.content_edit_table);
    page.show();
    page.display_individual(local.content_records_table->get_record(content_id));
    bw_edit* e = page.editor;
    QCOMPARE(e->version_list.first().screens.size(), 1);
    const QString first = e->version_list.first().screens.first()->screen_id;

    // 600 tags of one screen land whole, and the echo empties the queue.
    for (int i = 0; i < 600; ++i)
        e->add_change_to_queue(first, QString(), QStringLiteral("t%1").arg(i), QString::number(i), QString(),
                               QString());
    // Sending, storing and the echo all happen within this call, so the queue is already empty on
    // the next line. The two blocks needed for 600 tags must both be stored, as t0 and t599 show.
    QVERIFY(e->check_for_screen_save(false));
    QVERIFY(e->change_sets.isEmpty());
    const bw_tag_record stored(local.content_edit_table->get_record(first));
    QCOMPARE(stored.get_tag(QStringLiteral("t0")), QStringLiteral("0"));
    QCOMPARE(stored.get_tag(QStringLiteral("t599")), QStringLiteral("599"));

    // A created screen comes back at once with its tree item.
    e->tree->setCurrentItem(e->tree->topLevelItem(0));
    QMetaObject::invokeMethod(e, "create_screen", Q_ARG(QString, QString()), Q_ARG(int, 0));
    // The version list, the tree and the stored screen_list must agree on two screens; each is
    // kept separately and could miss the new one.
    QCOMPARE(e->version_list.first().screens.size(), 2);
    QCOMPARE(e->tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(bw_tag_record(local.content_records_table->get_record(content_id)).get_tag(QStringLiteral("screen_list"))
                 .split(QLatin1Char(','))
                 .size(),
             2);
}

// The editor is made of widgets, so this main function sets up an application object before it
// runs the tests. The moc output is included below because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(tst_edit_save)
#include "tst_edit_save.moc"
