// Screen export and import files, the older editor's files and the paste
// file, driven as the tree menu drives them: a real connection logged on to
// the test server over loopback and the stand-in content page.
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "bw_edit.h"
#include "bw_screen.h"
#include "bw_screen_file.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_test_content_page.h"
#include "bw_test_edit_session.h"
#include "bw_tree_item.h"
#include "old_format_writer.h"
#include "scripted_user.h"
#include "test_connect.h"

namespace
{

// Exercises the editor's export, import, copy and paste in a logged-on session and checks the
// results in three places: the commands the page records as sent, the content record the server
// stores, and the tree rows that come back by push. Each test calls start(), which builds the
// records, opens the page and empties the sent list, and gives the scripted user its file paths
// before calling the editor. One user object, one temporary folder and one cipher serve all tests.
// init() resets the user and removes the paste file, which lies outside the temporary folder, so
// that no test starts with another's clipboard.
const QString content_records = QStringLiteral("content_records");
// creates() compares this with the whole cmd element, so a longer command name that starts the
// same way is not counted.
const QString create_command = QStringLiteral("editor_c_edit_create_screen");

// Picks the given file to write too.
class file_user : public scripted_user
{
public:
    // Empty after init(), so a test that exports has to set it first. The path for opening a file
    // is the separate member file of the base class.
    QString save_file;
    QString save_file_name(QWidget*, QString, QString, QString) override
    {
        // Adds to the count that read_only_user compares with zero, so a save prompt shown to such
        // a user fails that test.
        ++asked;
        return save_file;
    }
};

// The id is itself the element name, so it stands in both the opening and the closing tag.
// Renaming an object therefore means changing both, besides the places that refer to it.
QString object(const QString& id, const QString& body)
{
    return QStringLiteral("<") + id + QStringLiteral(">") + body + QStringLiteral("</") + id + QStringLiteral(">");
}

// The identity of the screen is bwid, while screen_id holds the name shown in the tree. Checks on
// screen_id below are thus about naming and checks on bwid about identity.
QString screen_record(const QString& bwid, const QString& name, const QString& objects, const QString& content_id)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>") + content_id
           + QStringLiteral("</content_id><status>1</status><screen_id>") + name
           + QStringLiteral("</screen_id><object_list>") + objects + QStringLiteral("</object_list>");
}

// The screen list is a comma-separated text of bwids. Whatever is passed as extra follows as
// further elements of the record, which old_format_screens uses to add categories.
QString content_record(const QString& bwid, const QString& screen_list, const QString& extra = QString())
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>Exam</name><c_type>1</c_type><cuid>ex</cuid>"
                                                       "<screen_size>800x600</screen_size><screen_list>")
           + screen_list + QStringLiteral("</screen_list>") + extra;
}

// Three screens of content c-1; the first links to the second, the third's
// group names its own objects.
QStringList three_screens()
{
    // Two kinds of reference are covered. The link of screen-1 names another record of the file
    // and the group of screen-3 an object in its own record, so an import has to know the new ids
    // of all records before the first one is complete.
    return {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"),
                          object(QStringLiteral("bw_object-1a"), QStringLiteral("<link>screen-2</link>")),
                          QStringLiteral("c-1")),
            screen_record(QStringLiteral("screen-2"), QStringLiteral("002"),
                          object(QStringLiteral("bw_object-2a"), QStringLiteral("<otype>1</otype>")), QStringLiteral("c-1")),
            screen_record(QStringLiteral("screen-3"), QStringLiteral("003"),
                          object(QStringLiteral("bw_object-3a"), QStringLiteral("<otype>1</otype>"))
                              + object(QStringLiteral("bw_object-3b"), QStringLiteral("<group>bw_object-3a</group>")),
                          QStringLiteral("c-1"))};
}

// Has to name the objects three_screens() builds: an object added there but not here would not be
// checked for a leftover id.
const QStringList old_object_ids{QStringLiteral("bw_object-1a"), QStringLiteral("bw_object-2a"),
                                 QStringLiteral("bw_object-3a"), QStringLiteral("bw_object-3b")};

// Every file under a folder with its size and time, to see that nothing changed.
QStringList listing(const QString& folder)
{
    QStringList files;
    // Folders and hidden entries are listed as well, so a new empty folder or a leftover dot file
    // also shows up as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        it.next();
        // The time in milliseconds catches a file rewritten with the same number of bytes.
        files << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ')
                     + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, and the tests compare two listings as plain lists.
    files.sort();
    return files;
}

// Whether the text holds the id whole (a new random id may begin with an old one).
bool holds_id(const QString& text, const QString& id)
{
    // Replaces the id with nothing and sees whether the text changed, so it follows the editor's
    // own rule for where an id ends. A plain contains() would also find screen-1 inside
    // screen-1f3.
    return bw_screen_file::replace_ids(text, {{id, QString()}}) != text;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty one, so the paste test
    // also counts the records in what it read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// moc needs QObject as the first base class, so the session helper comes second.
class tst_edit_files : public QObject, public bw_test_edit_session
{
    Q_OBJECT

    QString spec;
    // Installed by address in initTestCase(), so it has to stay the same object for the whole run.
    file_user user;
    // Shared by the tests and removed with the test object. A file written in one test is still
    // there in the next unless the test deletes it.
    QTemporaryDir files;
    bw_encrypt cipher;

    void start(const QString& content_id, const QStringList& screens, const QString& user_details = QString(),
               const QString& extra = QString());
    bw_screen* screen(const QString& bwid) const;
    QStringList creates() const;
    QStringList tree_names() const;
    // Reads the server's database and not the client's copy, so it shows what was really stored.
    // The key may be a dotted path such as bwcats.cat-1.s_list. The server answers in its own
    // time, so checks made soon after a command go through wait_for().
    QString server_content(const QString& content_id, const QString& key) const
    {
        return bw_tag_record(server->database().record(content_records, content_id)).get_tag(key);
    }
    QString path(const QString& name) const { return files.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void export_and_import();
    void paste_twice_and_duplicate();
    void paste_into_another_content();
    void over_the_record_cap();
    void old_format_screens();
    void refused_files_data();
    void refused_files();
    void read_only_user();
};

void tst_edit_files::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    // Done before a session opens, so that the editor's file questions and warnings reach the
    // script.
    bw_ask_user::install(&user);
    cipher.initialize();
    // A failure here makes Qt Test skip the test functions, which could not write their files
    // anyway.
    QVERIFY(files.isValid());
}

void tst_edit_files::init()
{
    // Assigns fresh values into the installed object; the address handed to install() stays valid
    // and the earlier warnings, paths and counts are gone.
    user = file_user();
    // A missing file only makes remove() return false, which does not matter here.
    // paste_twice_and_duplicate() relies on the file being absent at its start.
    QFile::remove(bw_edit::paste_file_path());
}

void tst_edit_files::cleanup()
{
    // Qt Test calls this after a failed test too, so a check that returns early does not leave its
    // session open for the next test.
    close_session();
}

// Takes the screen list from the bwid of each given record, so list and records agree and the
// order of screens becomes the order of the tree rows.
void tst_edit_files::start(const QString& content_id, const QStringList& screens, const QString& user_details,
                           const QString& extra)
{
    QStringList ids;
    for (const QString& s : screens)
        ids << bw_tag_record(s).get_tag(QStringLiteral("bwid"));
    QVERIFY(start_server(content_record(content_id, ids.join(QLatin1Char(',')), extra), screens, user_details));
    QVERIFY(open_page(spec));
    page->display_individual(connection->content_records_table->get_record(content_id));
    // The first top-level row is the next version and has one child for each screen. Checked here
    // so that the tests can pick rows by index.
    QCOMPARE(editor()->tree->topLevelItem(0)->childCount(), screens.size());
    // Drops what opening the page sent. The counts in creates() and the checks for an empty list
    // then concern the test's own actions.
    page->sent.clear();
}

// Searches the entries numbered -1, the next version, so a screen of an older version with the
// same id is not returned. The screens are held by QPointer and one may be gone, hence the null
// test.
bw_screen* tst_edit_files::screen(const QString& bwid) const
{
    for (const version_entry& v : editor()->version_list)
        if (v.version == -1)
            for (const QPointer<bw_screen>& s : v.screens)
                if (s && s->screen_id == bwid)
                    return s;
    return nullptr;
}

// Returns the new_screen_data of each create command in the order sent. The list grows until
// page->sent is cleared: after two pastes of three screens it holds six.
QStringList tst_edit_files::creates() const
{
    QStringList found;
    for (const QString& c : page->sent)
        if (c.startsWith(QStringLiteral("<cmd>") + create_command + QStringLiteral("</cmd>")))
            found << bw_tag_record(c).get_tag(QStringLiteral("new_screen_data"));
    return found;
}

// Reads the rows as they are now. New screens arrive by push, so a caller waits for the count
// before trusting the names.
QStringList tst_edit_files::tree_names() const
{
    QStringList names;
    QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
    for (int i = 0; i < next->childCount(); ++i)
        names << next->child(i)->text(0);
    return names;
}

void tst_edit_files::export_and_import()
{
    start(QStringLiteral("c-1"), three_screens());
    bw_edit* e = editor();
    // An unsaved change goes into the file with the screen.
    screen(QStringLiteral("screen-2"))->update_data(QStringLiteral("background_colour"), QStringLiteral("ff0000"), false);
    user.save_file = path(QStringLiteral("three.bwsx"));
    e->export_screens();
    QVERIFY(QFile::exists(user.save_file));
    QVERIFY(user.warnings.isEmpty());

    user.file = user.save_file;
    // Connected before the import, since a spy records only signals emitted after it was made.
    QSignalSpy progress(e, &bw_edit::show_progress);
    e->import_screens();
    QVERIFY(user.warnings.isEmpty());
    // One signal is expected for the whole import, with the number of screens, not one signal for
    // each screen.
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 3);
    const QStringList made = creates();
    QCOMPARE(made.size(), 3);
    QStringList new_ids;
    for (int i = 0; i < 3; ++i)
    {
        const bw_tag_record record(made.at(i));
        new_ids << record.get_tag(QStringLiteral("bwid"));
        QVERIFY(new_ids.last().startsWith(QLatin1String("screen-")));
        // The names 001 to 003 are still held by the originals, so each imported screen is
        // numbered: for i = 0 the expected name is import 001.
        QCOMPARE(record.get_tag(QStringLiteral("screen_id")), QStringLiteral("import 00%1").arg(i + 1));
        QCOMPARE(record.get_tag(QStringLiteral("content_id")), QStringLiteral("c-1"));
        // Looks through the whole record text, so an old id left in a link or group is found as
        // well as one left in an element name.
        for (const QString& old : old_object_ids + QStringList{QStringLiteral("screen-1"), QStringLiteral("screen-2"),
                                                              QStringLiteral("screen-3")})
            QVERIFY2(!holds_id(made.at(i), old), qPrintable(old));
    }
    const bw_tag_record first(made.at(0));
    const QString first_object = bw_screen_file::object_names(first.data).value(0);
    // The link read screen-2 in the file and must now be the new id of the second record. The
    // object's own id is new too and has to be looked up first.
    QCOMPARE(first.get_tag(QStringLiteral("object_list.") + first_object + QStringLiteral(".link")), new_ids.at(1));
    QCOMPARE(bw_tag_record(made.at(1)).get_tag(QStringLiteral("background_colour")), QStringLiteral("ff0000"));
    const bw_tag_record third(made.at(2));
    const QStringList third_objects = bw_screen_file::object_names(third.data);
    // In the file bw_object-3b, the second object, named bw_object-3a, the first. The pair must
    // still point the same way under the new ids.
    QCOMPARE(third.get_tag(QStringLiteral("object_list.") + third_objects.value(1) + QStringLiteral(".group")),
             third_objects.value(0));

    // The screens come back by push, after the originals in the saved order.
    const QString expected = QStringLiteral("screen-1,screen-2,screen-3,") + new_ids.join(QLatin1Char(','));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server_content(QStringLiteral("c-1"), QStringLiteral("screen_list")) == expected; }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return tree_names().size() == 6; }));
    QCOMPARE(tree_names().mid(3), QStringList({QStringLiteral("import 001"), QStringLiteral("import 002"),
                                               QStringLiteral("import 003")}));

    // The same file into another content: only the clashing name is numbered.
    close_session();
    // Holds one screen called 001, so of the file's names 001, 002 and 003 only the first is taken
    // here. The script still points at the exported file, because init() runs between tests and
    // not between sessions.
    start(QStringLiteral("c-2"), {screen_record(QStringLiteral("screen-x1"), QStringLiteral("001"), QString(),
                                                QStringLiteral("c-2"))});
    editor()->import_screens();
    const QStringList other = creates();
    QCOMPARE(other.size(), 3);
    QStringList names;
    QStringList other_ids;
    for (const QString& record : other)
    {
        QCOMPARE(bw_tag_record(record).get_tag(QStringLiteral("content_id")), QStringLiteral("c-2"));
        names << bw_tag_record(record).get_tag(QStringLiteral("screen_id"));
        other_ids << bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    }
    QCOMPARE(names, QStringList({QStringLiteral("import 001"), QStringLiteral("002"), QStringLiteral("003")}));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server_content(QStringLiteral("c-2"), QStringLiteral("screen_list"))
               == QStringLiteral("screen-x1,") + other_ids.join(QLatin1Char(','));
    }));
}

void tst_edit_files::paste_twice_and_duplicate()
{
    start(QStringLiteral("c-1"), three_screens());
    bw_edit* e = editor();
    QVERIFY(!QFile::exists(bw_edit::paste_file_path()));
    // An empty id list copies all screens, as the three records read back below show.
    QVERIFY(e->copy_screens_to_paste_file({}));
    const QByteArray copied = file_bytes(bw_edit::paste_file_path());
    // Object ids are new in the paste file already.
    QString reason;
    // Object ids are replaced when copying, screen ids when pasting. That is why only object ids
    // are looked for in the file.
    const QStringList in_file = bw_screen_file::read_export(copied, cipher, reason);
    QCOMPARE(in_file.size(), 3);
    for (const QString& old : old_object_ids)
        QVERIFY(!holds_id(in_file.join(QLatin1Char('\n')), old));

    e->paste_screens_from_paste_file(true);
    e->paste_screens_from_paste_file(true);
    const QStringList made = creates();
    QCOMPARE(made.size(), 6);
    QSet<QString> ids;
    for (const QString& record : made)
    {
        // Gathers the screen's id and its object ids in one set across both pastes: six screens
        // and eight objects, fourteen different ids in all.
        QStringList own = bw_screen_file::object_names(record);
        own << bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        for (const QString& id : qAsConst(own))
        {
            QVERIFY2(!ids.contains(id) && !old_object_ids.contains(id), qPrintable(id));
            ids.insert(id);
        }
    }
    QCOMPARE(bw_tag_record(made.at(0)).get_tag(QStringLiteral("screen_id")), QStringLiteral("import 001"));
    // The second paste numbers past the first's names: no two screens share one.
    QCOMPARE(bw_tag_record(made.at(3)).get_tag(QStringLiteral("screen_id")), QStringLiteral("import 004"));
    QCOMPARE(file_bytes(bw_edit::paste_file_path()), copied);
    // Three originals and twice three pasted screens.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return tree_names().size() == 9; }));
    const QStringList pasted = tree_names();
    QCOMPARE(QSet<QString>(pasted.cbegin(), pasted.cend()).size(), 9);

    // Nothing to copy: the paste file stays.
    QVERIFY(!e->copy_screens_to_paste_file({QStringLiteral("screen-none")}));
    QCOMPARE(file_bytes(bw_edit::paste_file_path()), copied);

    // Duplicating the selected screen replaces the paste file with it.
    page->sent.clear();
    QTreeWidgetItem* next = e->tree->topLevelItem(0);
    // Clears the selection first, so that only the second row, screen-2, is selected when the
    // command runs.
    e->tree->clearSelection();
    e->tree->setCurrentItem(next->child(1));
    next->child(1)->setSelected(true);
    // The slot is found by name at run time, so the argument types written here have to match its
    // signature.
    QMetaObject::invokeMethod(e, "duplicate_screen", Q_ARG(QString, QString()), Q_ARG(int, 0));
    QCOMPARE(creates().size(), 1);
    // Past every "import" name the pastes gave.
    QCOMPARE(bw_tag_record(creates().at(0)).get_tag(QStringLiteral("screen_id")), QStringLiteral("import 007"));
    const QStringList now = bw_screen_file::read_export(file_bytes(bw_edit::paste_file_path()), cipher, reason);
    QCOMPARE(now.size(), 1);
    // The record in the paste file keeps the screen's own id; a new one is given to the screen
    // that is created from it.
    QCOMPARE(bw_tag_record(now.at(0)).get_tag(QStringLiteral("bwid")), QStringLiteral("screen-2"));
}

void tst_edit_files::paste_into_another_content()
{
    start(QStringLiteral("c-1"), three_screens());
    QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
    next->child(2)->setSelected(true);
    QVERIFY(editor()->copy_screens_to_paste_file({QStringLiteral("screen-3")}));
    // The paste file outlives the session, which is how screens get from one content to another.
    close_session();

    start(QStringLiteral("c-2"), {screen_record(QStringLiteral("screen-x1"), QStringLiteral("001"), QString(),
                                                QStringLiteral("c-2"))});
    editor()->paste_screens_from_paste_file(true);
    const QStringList made = creates();
    QCOMPARE(made.size(), 1);
    const bw_tag_record record(made.at(0));
    QCOMPARE(record.get_tag(QStringLiteral("content_id")), QStringLiteral("c-2"));
    // The name 003 is free in this content, so it is kept and not numbered.
    QCOMPARE(record.get_tag(QStringLiteral("screen_id")), QStringLiteral("003"));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server_content(QStringLiteral("c-2"), QStringLiteral("screen_list"))
               == QStringLiteral("screen-x1,") + record.get_tag(QStringLiteral("bwid"));
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return tree_names().size() == 2; }));
}

void tst_edit_files::over_the_record_cap()
{
    QStringList screens;
    // Runs to one past the limit, so the list holds the smallest number of screens that must be
    // refused.
    for (int i = 1; i <= bw_screen_file::max_records + 1; ++i)
        screens << screen_record(QStringLiteral("screen-%1").arg(i), QString::number(i), QString(), QStringLiteral("c-1"));
    start(QStringLiteral("c-1"), screens);
    // Taken after start(), so that whatever opening the session writes is not mistaken for a
    // result of the export.
    const QStringList before = listing(files.path()) + listing(bw_tag_record::folder_path(0));

    user.save_file = path(QStringLiteral("many.bwsx"));
    editor()->export_screens();
    QVERIFY(!editor()->copy_screens_to_paste_file({}));
    // One warning from the export and one from the copy. Both end with the same reason, and the
    // first also names the file.
    QCOMPARE(user.warnings.size(), 2);
    for (const QString& warning : qAsConst(user.warnings))
        QVERIFY(warning.endsWith(editor()->text(QStringLiteral("screen_file.too_many_records"))));
    QVERIFY(user.warnings.at(0).contains(QStringLiteral("many.bwsx")));
    // A refused export must leave nothing behind, not even an empty many.bwsx.
    QCOMPARE(listing(files.path()) + listing(bw_tag_record::folder_path(0)), before);
}

void tst_edit_files::old_format_screens()
{
    // Algebra exists already with screen-1 in it and force set to 1, so the import has one
    // category to find and, with Geometry, one to add.
    const QString cats = QStringLiteral("<bwcats><cat_list>cat-1</cat_list><cat-1><cat_name>Algebra</cat_name>"
                                        "<force>1</force><cat_type>0</cat_type><s_list>screen-1</s_list><text></text>"
                                        "</cat-1></bwcats>");
    start(QStringLiteral("c-1"), three_screens(), QString(), cats);
    // Read from the installed texts, so that the file is written with the offset belonging to this
    // installation.
    const int offset = editor()->text(QStringLiteral("import_v3_screens.scramble_offset")).toInt();
    // The category is written as Algebra (3), with a count behind the name. It has to be matched
    // to the existing Algebra, not added as a new category.
    const QString first = screen_record(QStringLiteral("screen-old1"), QStringLiteral("001"),
                                        object(QStringLiteral("bw_object-o1"),
                                               QStringLiteral("<bwml>A\tquestion  with\nbreaks</bwml>")),
                                        QStringLiteral("c-9"))
                          + QStringLiteral("<export_categories><cat>Algebra (3)</cat><cat>Geometry</cat></export_categories>");
    const QString second = screen_record(QStringLiteral("screen-old2"), QStringLiteral("Other"), QString(),
                                         QStringLiteral("c-9"))
                           + QStringLiteral("<export_categories><cat>Geometry</cat></export_categories>");
    user.file = path(QStringLiteral("old.bws"));
    {
        QFile file(user.file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The block around this closes the file before the editor opens it, so all bytes are
        // written out by then.
        file.write(old_format_file(first + bw_screen_file::separator + second, offset));
    }
    editor()->import_v3_screens();
    QVERIFY(user.warnings.isEmpty());
    const QStringList made = creates();
    QCOMPARE(made.size(), 2);
    const bw_tag_record one(made.at(0));
    const bw_tag_record two(made.at(1));
    // This import numbers with a capital Import, unlike the import of the newer files.
    QCOMPARE(one.get_tag(QStringLiteral("screen_id")), QStringLiteral("Import 001"));
    QCOMPARE(two.get_tag(QStringLiteral("screen_id")), QStringLiteral("Other"));
    // The element only says where to file the screen and must not be stored with it.
    QVERIFY(!made.at(0).contains(QLatin1String("export_categories")));
    // The tab and the line break are dropped without a space in their place, and the two spaces
    // become one: A, tab, question gives Aquestion, and with, break, breaks gives withbreaks.
    QCOMPARE(one.get_tag(QStringLiteral("object_list.") + bw_screen_file::object_names(one.data).value(0)
                         + QStringLiteral(".bwml")),
             QStringLiteral("Aquestion withbreaks"));
    const QString id1 = one.get_tag(QStringLiteral("bwid"));
    const QString id2 = two.get_tag(QStringLiteral("bwid"));

    // Filed under the existing category once and under one new category.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server_content(QStringLiteral("c-1"), QStringLiteral("bwcats.cat-1.s_list")) == QStringLiteral("screen-1,") + id1;
    }));
    QCOMPARE(server_content(QStringLiteral("c-1"), QStringLiteral("bwcats.cat-1.force")), QStringLiteral("1"));
    const QStringList cat_list =
        server_content(QStringLiteral("c-1"), QStringLiteral("bwcats.cat_list")).split(QLatin1Char(','));
    // Both records name Geometry, yet only one category may be added beside cat-1.
    QCOMPARE(cat_list.size(), 2);
    const bw_tag_record added(server_content(QStringLiteral("c-1"), QStringLiteral("bwcats.") + cat_list.at(1)));
    QCOMPARE(added.get_tag(QStringLiteral("cat_name")), QStringLiteral("Geometry"));
    QCOMPARE(added.get_tag(QStringLiteral("force")), QStringLiteral("0"));
    // The new category lists both screens in the order of the file.
    QCOMPARE(added.get_tag(QStringLiteral("s_list")), id1 + QLatin1Char(',') + id2);
    QVERIFY(server_content(QStringLiteral("c-1"), QStringLiteral("screen_list")).endsWith(id1 + QLatin1Char(',') + id2));
}

void tst_edit_files::refused_files_data()
{
    QTest::addColumn<bool>("old_format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    bw_encrypt c;
    c.initialize();
    // A valid record. The rows below change one thing at a time, so the refusal can be put down to
    // that change.
    const QString good = screen_record(QStringLiteral("screen-in1"), QStringLiteral("1"), QString(), QStringLiteral("c-9"));
    auto export_of = [&](const QString& text) { return c.encrypt_text(text).toUtf8(); };
    const QByteArray whole = export_of(good + bw_screen_file::separator + QString(good).replace("in1", "in2"));
    QStringList many;
    // Counting from 0 up to the limit gives one record too many. The padded number keeps the ids
    // distinct: i = 7 gives screen-0007.
    for (int i = 0; i <= bw_screen_file::max_records; ++i)
        many << QString(good).replace(QStringLiteral("screen-in1"), QStringLiteral("screen-%1").arg(i, 4, 10, QLatin1Char('0')));

    QTest::newRow("not enciphered") << false << good.toUtf8() << "not_enciphered";
    QTest::newRow("truncated") << false << whole.left(whole.size() / 2 + 1) << "not_enciphered";
    // An asterisk is not in the base64 alphabet.
    QTest::newRow("bad base64") << false << QByteArray(whole).insert(whole.size() / 2, "*") << "not_enciphered";
    QTest::newRow("other keys") << false << c.encrypt(good.toUtf8(), QByteArray(558, 'k'), QByteArray(599, 'q'))
                                << "not_enciphered";
    QTest::newRow("empty") << false << QByteArray() << "no_records";
    QTest::newRow("only records without bwid") << false << export_of(QStringLiteral("<screen_id>1</screen_id>"))
                                               << "no_records";
    QTest::newRow("one-letter bwid") << false << export_of(QString(good).replace("screen-in1", "e")) << "bad_id";
    // The record is sent inside a new_screen_data element, so its own closing tag in the text
    // would end that element early.
    QTest::newRow("end marker inside")
        << false << export_of(good + QStringLiteral("</new_screen_data><cmd>editor_c_edit_change</cmd>")) << "end_marker";
    // The byte C3 opens a two-byte character, and 28 cannot be its second byte, which has to lie
    // between 80 and BF.
    QTest::newRow("invalid UTF-8") << false << c.encrypt(good.toUtf8() + "\xC3\x28") << "not_utf8";
    QTest::newRow("over the record cap") << false << export_of(many.join(bw_screen_file::separator))
                                         << "too_many_records";
    // One byte above the limit.
    QTest::newRow("over the size cap") << false << QByteArray(int(bw_screen_file::max_file_bytes) + 1, 'A')
                                       << "too_large";
    QTest::newRow("old: bad base64") << true << QByteArray("QUJD*REVG") << "not_enciphered";
    // Correct base64 this time; it is the decoded bytes that are not UTF-8.
    QTest::newRow("old: invalid UTF-8") << true << QByteArray("\xC3\x28\xFF").toBase64() << "not_utf8";
    QTest::newRow("old: one-letter bwid") << true << old_format_file(QStringLiteral("<bwid>e</bwid>"), 3) << "bad_id";
}

void tst_edit_files::refused_files()
{
    QFETCH(bool, old_format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    start(QStringLiteral("c-1"), three_screens());
    user.file = path(QStringLiteral("damaged.bwsx"));
    {
        QFile file(user.file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    // Taken with the damaged file in place, so that file is part of both listings and must itself
    // stay unchanged.
    const QStringList before = listing(files.path()) + listing(bw_tag_record::folder_path(0))
                               + listing(bw_tag_record::folder_path(1));
    QSignalSpy progress(editor(), &bw_edit::show_progress);
    if (old_format)
        editor()->import_v3_screens();
    else
        editor()->import_screens();
    QCOMPARE(user.warnings.size(), 1);
    QVERIFY(user.warnings.at(0).contains(user.file));
    // The column holds the last part of a text key, so each row also checks that its reason has
    // its own message.
    QVERIFY(user.warnings.at(0).endsWith(editor()->text(QStringLiteral("screen_file.") + reason)));
    QVERIFY(page->sent.isEmpty());
    QVERIFY(page->queue.isEmpty());
    QVERIFY(editor()->pending_changes().isEmpty());
    QVERIFY(progress.isEmpty());
    // A refused file must not leave the editor marked as importing.
    QVERIFY(!editor()->importing);
    QCOMPARE(listing(files.path()) + listing(bw_tag_record::folder_path(0)) + listing(bw_tag_record::folder_path(1)),
             before);
    // Keeps the folder free of the damaged file for later tests. Should a check fail earlier, the
    // next row overwrites it.
    QFile::remove(user.file);
}

void tst_edit_files::read_only_user()
{
    start(QStringLiteral("c-1"), three_screens(), QStringLiteral("<edit_rs><read_only>1</read_only></edit_rs>"));
    // Copying changes nothing on the server and stays open to a user who may only read.
    QVERIFY(editor()->copy_screens_to_paste_file({}));
    // The paste file just written is a valid export, so the silence below comes from the user's
    // right and not from a bad file.
    user.file = bw_edit::paste_file_path();
    editor()->import_screens();
    editor()->paste_screens_from_paste_file(true);
    QMetaObject::invokeMethod(editor(), "duplicate_screen", Q_ARG(QString, QString()), Q_ARG(int, 0));
    // The import stops before it asks for a file, not after one was chosen.
    QCOMPARE(user.asked, 0);
    QVERIFY(page->sent.isEmpty());
    QVERIFY(page->queue.isEmpty());
}

QTEST_MAIN(tst_edit_files)
#include "tst_edit_files.moc"
