// The content editor driven by the real content page (not the stand-in), with
// a real connection logged on to the test server over loopback: opening an
// item by its view button, items without screens, a pushed new version, and
// the editor's content-record changes saved through the page's queue.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_encrypt.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_server.h"
#include "bw_tree_item.h"

namespace
{
const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");

// The front answer is taken first, and a question beyond the scripted ones gets no. cleanup()
// empties the list, so an unused answer can't reach the next test.
class scripted_user : public bw_ask_user
{
public:
    QList<bool> answers;
    bool question(QWidget*, QString, QString) override { return answers.isEmpty() ? false : answers.takeFirst(); }
};

// Every screen belongs to item c-1, the one item these tests open, and has an empty object list.
// The extra argument replaces the status element rather than adding to it, so a caller passing its
// own must include a status if it needs one.
QString screen_record(const QString& bwid, const QString& name, const QString& extra = QStringLiteral("<status>1</status>"))
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id>") + extra
           + QStringLiteral("<screen_id>") + name + QStringLiteral("</screen_id><object_list></object_list>");
}

// The list is a comma-separated string of screen bwids in display order. It may leave out screens
// that exist, which the opening tests rely on.
QString content_record(int c_type, const QString& screen_list)
{
    return QStringLiteral("<bwid>c-1</bwid><name>Item one</name><c_type>") + QString::number(c_type)
           + QStringLiteral("</c_type><status>1</status><cuid>ex</cuid><account_id><a>any_account</a></account_id>"
                            "<screen_list>")
           + screen_list + QStringLiteral("</screen_list>");
}

// Flattens the tree into one string per row so that a whole tree compares in one QCOMPARE. A row
// reads item type, colon, caption, and a child row gets two leading spaces, for example "  2:002".
// Only two levels are walked, and an item that is not a bw_tree_item shows as "?".
QStringList tree_shape(bw_screen_tree* tree)
{
    QStringList shape;
    auto text = [](QTreeWidgetItem* item) {
        auto* b = dynamic_cast<bw_tree_item*>(item);
        return b ? QString::number(b->item_type) + QLatin1Char(':') + b->text(0) : QStringLiteral("?");
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        shape << text(top);
        for (int j = 0; j < top->childCount(); ++j)
            shape << QStringLiteral("  ") + text(top->child(j));
    }
    return shape;
}
} // namespace

class tst_edit_real_page : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opening_data();
    void opening();
    void pushed_version_reopens();
    void editor_changes_saved_through_the_page();

private:
    void start(const QString& record, const QStringList& screens);
    bw_edit* editor() const { return page->editor; }
    // Reads the server's own database, not the tables the page works on, so a value found here has
    // travelled over the connection.
    QString server_content(const QString& key) const
    {
        return bw_tag_record(server->database().record(content_records, QStringLiteral("c-1"))).get_tag(key);
    }

    // Built once in initTestCase() and handed to each new page.
    QString spec;
    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> connection;
    std::unique_ptr<bw_page_content> page;
    scripted_user user;
    bw_encrypt cipher;
};

void tst_edit_real_page::initTestCase()
{
    bw_tag_record installed;
    installed.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    // get_tag() gives the text inside an element, so the two parts are wrapped in their tags again
    // to form a record the page can read.
    spec = QStringLiteral("<content_spec>") + installed.get_tag(QStringLiteral("content_spec"))
           + QStringLiteral("</content_spec><application_title>")
           + installed.get_tag(QStringLiteral("application_title")) + QStringLiteral("</application_title>");
    cipher.initialize();
    // The installed pointer refers to a member, so the scripted user lives as long as the test
    // object and serves all its tests.
    bw_ask_user::install(&user);
}

void tst_edit_real_page::cleanup()
{
    // The page goes first because it was given the connection's tables and is wired to its
    // signals. The connection goes before the server it is logged on to, and the folder last,
    // after the objects that were given its path.
    page.reset();
    connection.reset();
    server.reset();
    folder.reset();
    user.answers.clear();
}

// Builds the whole chain in dependency order: server, records, logged-on connection, page, then
// the opened item. The records must be stored before the log on, because the sync that follows it
// brings them into the connection's tables.
void tst_edit_real_page::start(const QString& record, const QStringList& screens)
{
    server = std::make_unique<bw_test_server>();
    QVERIFY(server->start());
    // Set before the log on below, since these details come back as the connection's user_details
    // and are passed on to the page.
    server->log_on().user_details = QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name>"
                                                   "<last_name>Lee</last_name><username>ann</username>");
    bw_test_database& db = server->database();
    db.set_record(content_records, record);
    for (const QString& s : screens)
        db.set_record(content_edit, s);
    server->sync().packs = 1;
    folder = std::make_unique<QTemporaryDir>();
    connection = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*connection));

    page = std::make_unique<bw_page_content>(nullptr, spec, QString());
    page->server_connection = true;
    page->local_content_edit = true;
    // Three links make the loop: the page's requests go out through the connection, data that
    // arrives comes back to the page, and changes pushed by the server reach update_data().
    // Without the first, an edit would never leave the page.
    connect(page.get(), &bw_page_content::call_to_connection_signal, connection.get(), &bw_connect::send);
    connect(connection.get(), &bw_connect::data_available_signal, page.get(), &bw_page_content::data_available_slot);
    connect(connection.get(), &bw_connect::data_change_signal, page.get(), &bw_page_content::update_data);
    // The editor gets the connection's own local folder, so both work on the same files.
    editor()->data_folder = connection->local_data.local_folder;
    // The page receives the connection's tables as they stand after the sync, not fresh ones,
    // which is why this follows log_on_and_sync().
    page->set_up_for_user(connection->local_data.db_settings.data, 5, connection->user_details.data,
                          connection->content_records_table, connection->content_edit_table,
                          connection->usergroups_table, connection->accounts_table);
    page->resize(1100, 800);
    page->show();
    // Opened as a user does: the found row's view button.
    page->view_button_slot(QStringLiteral("c-1"));
}

void tst_edit_real_page::opening_data()
{
    QTest::addColumn<int>("c_type");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("shape");

    // The list names screen-2 first, so its caption 002 comes above 001 although its record was
    // stored second.
    const QStringList two{QStringLiteral("1:Next version"), QStringLiteral("  2:002"), QStringLiteral("  2:001")};
    QTest::newRow("exam, listed order") << 1 << QStringLiteral("screen-2,screen-1") << two;
    QTest::newRow("survey") << 2 << QStringLiteral("screen-2,screen-1") << two;
    // Only screen-1 is listed, yet screen-2 belongs to the same item and must still appear, after
    // the listed one.
    QTest::newRow("lesson, unlisted screen last")
        << 3 << QStringLiteral("screen-1")
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001"), QStringLiteral("  2:002")};
    // Courses and messages have no screens: the editor stays empty.
    QTest::newRow("course") << 0 << QStringLiteral("screen-1,screen-2") << QStringList{};
    QTest::newRow("message") << 4 << QStringLiteral("screen-1,screen-2") << QStringList{};
}

void tst_edit_real_page::opening()
{
    QFETCH(int, c_type);
    QFETCH(QString, list);
    QFETCH(QStringList, shape);

    // Both screens are stored for every row, so an empty tree comes from the content type and not
    // from missing screens.
    start(content_record(c_type, list), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                                         screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    // Holds for courses and messages too: the item is found and selected even though it has no
    // screens to show.
    QVERIFY(page->current_index >= 0);
    QCOMPARE(tree_shape(editor()->tree), shape);
    QCOMPARE(editor()->tree->headerItem()->text(0), QStringLiteral("Item one"));
    if (!shape.isEmpty())
    {
        QVERIFY(!editor()->updating);
        QCOMPARE(editor()->content_id, QStringLiteral("c-1"));
    }
}

void tst_edit_real_page::pushed_version_reopens()
{
    // screen-2 exists but is not listed, so it is added at the end: one heading and two screens
    // make the three rows checked next.
    start(content_record(1, QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
                                                          screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    QCOMPARE(tree_shape(editor()->tree).size(), 3);
    // A change of the screen list alone, or a version element without its instigator, keeps the open tree.
    page->update_data({content_records},
                      {QStringLiteral("<bwid>c-1</bwid><tags_changed><tag>screen_list</tag><tag>version0</tag>"
                                      "</tags_changed><data_changed><screen_list>screen-2</screen_list><version0>"
                                      "<version_name>v</version_name></version0></data_changed>")});
    // Row 1 is the first screen below the heading. It would read 002 if the new list had been
    // applied to the open tree.
    QCOMPARE(tree_shape(editor()->tree).value(1), QStringLiteral("  2:001"));
    // Another editor publishes: the version element names its instigator and the editor opens the item again.
    page->update_data({content_records},
                      {QStringLiteral("<bwid>c-1</bwid><tags_changed><tag>version0</tag></tags_changed>"
                                      "<data_changed><version0><version_name>v</version_name><version_instigator>u-2"
                                      "</version_instigator></version0></data_changed>")});
    // This push carries no screen list, so the order 002, 001 shows that the list from the earlier
    // push was kept in the record and used on reopening. Only the first three rows are compared.
    QCOMPARE(tree_shape(editor()->tree).mid(0, 3),
             (QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:002"), QStringLiteral("  2:001")}));
    QVERIFY(!editor()->updating);

    // A push for another item leaves the open one alone.
    page->update_data({content_records},
                      {QStringLiteral("<bwid>c-9</bwid><tags_changed><tag>version0</tag></tags_changed>"
                                      "<data_changed><version0><version_instigator>u-2</version_instigator></version0>"
                                      "</data_changed>")});
    QCOMPARE(editor()->content_id, QStringLiteral("c-1"));
}

void tst_edit_real_page::editor_changes_saved_through_the_page()
{
    start(content_record(1, QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    QLineEdit* cuid = editor()->cuid.line_edit;
    QVERIFY(cuid);
    cuid->setFocus();
    // Selecting everything makes the typed text replace the stored value "ex" instead of being
    // added to it.
    cuid->selectAll();
    // The spaces and capitals are deliberate: the server must end up with "myexam2", so the text
    // is lowered and stripped of its spaces on the way.
    QTest::keyClicks(cuid, QStringLiteral(" My Exam 2 "));
    page->check_for_save(false);
    // The save crosses the loopback connection, so the server's record is polled for up to ten
    // seconds rather than read once.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server_content(QStringLiteral("cuid")) == QLatin1String("myexam2"); },
                                      10000));
}

// Widgets need the application object this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_edit_real_page)
#include "tst_edit_real_page.moc"
