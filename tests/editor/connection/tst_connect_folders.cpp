// A server connection's local folder, its database list, the changed-object
// list, the tables, the style update and the cache.

#include "test_connect.h"

#include "bw_encrypt.h"
#include "bw_table.h"
#include "bw_test_server.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// The result of read_text_file is dropped here, so a file that could not be read shows up only
// when the caller compares the text.
QString read_all(const QString& path)
{
    bw_tag_record r;
    r.read_text_file(path);
    return r.data;
}

// Makes the parent folders first, so a test can name a nested path such as
// styles/old_style/back.png in a folder that is still empty. The result is that of the write
// alone; a failed mkpath shows up as a failed write.
bool write_all(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return bw_tag_record(text).write_text_file(path);
}

// Files and folders under root whose modes are not the user's only (0600 and
// 0700), leaving out the names given (written by other units).
QStringList open_to_others(const QString& root, const QStringList& others)
{
    QStringList found;
    // Hidden and System are asked for so that dot files and special files are not passed over.
    // QDirIterator goes down into subfolders but yields only what lies under root, not root
    // itself.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        // Root has to end in a slash. The relative path then starts with a name, as in
        // "db-.../users", which is the form the entries in others must have too.
        const QString relative = path.mid(root.size());
        bool skipped = false;
        for (const QString& other : others)
            skipped = skipped || relative == other || relative.startsWith(other + QLatin1Char('/'));
        if (skipped)
            continue;
        const QFileInfo info(path);
        // QFileInfo::permissions() also reports what the current user may do, in bits of their
        // own. They are masked out, as the comparison below is for equality and would otherwise
        // never match.
        const auto mode = info.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        // A folder needs the execute bit to be entered, a file must not have it. As the match is
        // exact, a mode that is too tight is reported as well as one that is too open.
        const auto wanted = info.isDir() ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                                         : (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The number is Qt's flag value in hex, not the octal mode: a file with mode 0644 is
        // listed as 6044.
        if (mode != wanted)
            found << relative + QStringLiteral(" ") + QString::number(int(mode), 16);
    }
    return found;
}

// Builds one file entry of a style update. The bytes travel as base64, so they can hold anything
// without breaking the tags around them. Name and folder go in exactly as given, which lets the
// tests for unsafe updates pass "..", a slash or a nul character.
QString style_file(const QString& folder, const QString& name, const QByteArray& bytes)
{
    return QStringLiteral("<bwf><bw_nme>") + name + QStringLiteral("</bw_nme><bw_fldr>") + folder
           + QStringLiteral("</bw_fldr><bw_fdata>") + QString::fromLatin1(bytes.toBase64())
           + QStringLiteral("</bw_fdata></bwf>");
}
}

// Each test works in a folder from fresh_folder and builds its connections through make. Most
// checks need no server: constructing a connection already sets its local folder, and the tests
// then look at local_data and at the files on disk. Two connections made one after the other on
// the same folder stand for two sessions.
class tst_connect_folders : public QObject
{
    Q_OBJECT

    QString strings;
    // Deciphers what the connections wrote, so the tests can compare plain text. It is of no use
    // before initialize() has run in initTestCase.
    bw_encrypt cipher;

    // The port is fixed at 80, whose entry in the database list is the address alone. Tests that
    // need another port build their connection themselves.
    std::unique_ptr<test_connect> make(const QString& folder, const QString& address = QStringLiteral("10.1.2.3"))
    {
        return std::make_unique<test_connect>(server_record(80, QString(), address), folder, strings);
    }

    // A connection whose local folder holds an old style set and some cache files.
    std::unique_ptr<test_connect> with_old_styles()
    {
        auto c = make(fresh_folder(QStringLiteral("styles")));
        // The local folder is known as soon as the connection is constructed and ends in a slash,
        // so the names below are simply appended to it.
        const QString f = c->local_data.local_folder;
        write_all(f + QStringLiteral("styles/old_style/style.txt"), QStringLiteral("old"));
        write_all(f + QStringLiteral("styles/old_style/back.png"), QStringLiteral("png"));
        // This file lies in styles but in no style folder. Tests use it to see that an update
        // replaces the style folders and carries loose files over.
        write_all(f + QStringLiteral("styles/loose.txt"), QStringLiteral("loose"));
        return c;
    }

private slots:
    void initTestCase()
    {
        strings = installed_connection_strings();
        cipher.initialize();
    }

    void local_folder_from_the_database_list()
    {
        const QString folder = fresh_folder(QStringLiteral("list"));
        // The tag has nothing to do with the address, so any rewriting of the plain list would
        // show.
        write_all(folder + QStringLiteral("db_list.txt"), QStringLiteral("<untouched>1</untouched>"));
        // Kept outside the block below, so the name outlives the first connection and can be
        // compared with that of the second.
        QString first_folder;
        {
            auto c = make(folder);
            first_folder = c->local_data.local_folder;
            // The name is "db-" and 36 characters, the length of a uuid written with its four
            // hyphens and no braces.
            QVERIFY(QRegularExpression(QStringLiteral("db-[0-9a-f-]{36}/$")).match(first_folder).hasMatch());
            QVERIFY(first_folder.startsWith(folder));
            const bw_tag_record list(cipher.decrypt_text(read_all(folder + QStringLiteral("db_list.bwc")).toUtf8()));
            // The list holds the bare folder name, while local_folder has the data folder in front
            // and a slash behind. One slash is added and the front cut off to make the two
            // comparable.
            QCOMPARE(list.get_tag(QStringLiteral("10_1_2_3")) + QLatin1Char('/'), first_folder.mid(folder.size()));
            // A new address leaves the plain twin as it was.
            QCOMPARE(read_all(folder + QStringLiteral("db_list.txt")), QStringLiteral("<untouched>1</untouched>"));
        }
        // Known address: same folder; the plain twin now mirrors the list.
        auto again = make(folder);
        QCOMPARE(again->local_data.local_folder, first_folder);
        QVERIFY(read_all(folder + QStringLiteral("db_list.txt")).contains(QLatin1String("10_1_2_3")));
        // "." and "_" give the same key, so the same folder.
        auto twin = make(folder, QStringLiteral("10_1.2_3"));
        QCOMPARE(twin->local_data.local_folder, first_folder);
        auto other = make(folder, QStringLiteral("10.1.2.4"));
        QVERIFY(other->local_data.local_folder != first_folder);
    }

    // The rows differ in whether port 80 is given an existing folder or has to get a new one. The
    // other ports must stay apart from it in both cases.
    void two_ports_of_one_host_have_two_folders_data()
    {
        QTest::addColumn<bool>("known_before");
        QTest::newRow("a new list") << false;
        QTest::newRow("the address already in the list") << true;
    }

    // Two servers on one host are two databases: a port other than 80 has a
    // folder of its own; the entry under the address alone stays port 80's.
    void two_ports_of_one_host_have_two_folders()
    {
        QFETCH(bool, known_before);
        const QString folder = fresh_folder(QStringLiteral("ports"));
        const QString id = QStringLiteral("db-0a1b2c3d-0000-4000-8000-00000000abcd");
        if (known_before)
            write_all(folder + QStringLiteral("db_list.txt"), QStringLiteral("<10_1_2_3>") + id + QStringLiteral("</10_1_2_3>"));
        // Each connection made here is a temporary that is gone at the end of the statement using
        // it. The next one therefore cannot learn the folder from a living connection and has to
        // find it in the stored list.
        const auto on_port = [&](quint16 port) {
            return std::make_unique<test_connect>(server_record(port, QString(), QStringLiteral("10.1.2.3")), folder, strings);
        };
        const QString port_80 = on_port(80)->local_data.local_folder;
        const QString port_8080 = on_port(8080)->local_data.local_folder;
        const QString port_8081 = on_port(8081)->local_data.local_folder;
        QVERIFY(port_80 != port_8080);
        QVERIFY(port_8080 != port_8081);
        // Only this row can name the folder beforehand; with a new list the name is made up during
        // the test.
        if (known_before)
            QCOMPARE(port_80, folder + id + QLatin1Char('/'));
        // The same port finds its folder again.
        QCOMPARE(on_port(8080)->local_data.local_folder, port_8080);
        QCOMPARE(on_port(80)->local_data.local_folder, port_80);
        const bw_tag_record list(cipher.decrypt_text(read_all(folder + QStringLiteral("db_list.bwc")).toUtf8()));
        // Checked after the other two ports were added, so it also shows that their entries did
        // not take over the one under the bare address.
        QCOMPARE(list.get_tag(QStringLiteral("10_1_2_3")) + QLatin1Char('/'), port_80.mid(folder.size()));
    }

    // With only db_list.txt in the folder, its value must be taken over as it stands instead of a
    // new name being made.
    void plain_list_when_there_is_no_enciphered_one()
    {
        const QString folder = fresh_folder(QStringLiteral("plain"));
        const QString id = QStringLiteral("db-0a1b2c3d-0000-4000-8000-00000000abcd");
        write_all(folder + QStringLiteral("db_list.txt"), QStringLiteral("<10_1_2_3>") + id + QStringLiteral("</10_1_2_3>"));
        auto c = make(folder);
        QCOMPARE(c->local_data.local_folder, folder + id + QLatin1Char('/'));
    }

    // None of the values is "db-" and a uuid from start to end. The last one begins with a
    // well-formed name of 39 characters, so a check that looked only at the beginning would let it
    // through and the path would then leave that folder.
    void database_list_values_are_checked_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("climbs out") << "../../elsewhere";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("not a uuid") << "db-123";
        QTest::newRow("uuid with a tail") << "db-0a1b2c3d-0000-4000-8000-00000000abcd/../x";
    }

    void database_list_values_are_checked()
    {
        QFETCH(QString, value);
        const QString folder = fresh_folder(QStringLiteral("checked"));
        write_all(folder + QStringLiteral("db_list.txt"), QStringLiteral("<10_1_2_3>") + value + QStringLiteral("</10_1_2_3>"));
        auto c = make(folder);
        // A refused value is not an error for the caller: the connection gets a newly made folder
        // inside the data folder instead.
        QVERIFY(c->local_data.local_folder.startsWith(folder + QStringLiteral("db-")));
        QVERIFY(!c->local_data.local_folder.contains(QLatin1String("..")));
        // Anchored at both ends, unlike the pattern in the first test, so nothing may stand before
        // or after the name.
        QVERIFY(QRegularExpression(QStringLiteral("^db-[0-9a-f-]{36}/$"))
                    .match(c->local_data.local_folder.mid(folder.size()))
                    .hasMatch());
    }

    // Ending a connection writes the two lists of changed objects to id_list.bwc, and the next
    // connection on the same folder reads them back. The inner block makes sure the first
    // connection is gone before the second is made.
    void changed_objects_kept_between_sessions()
    {
        const QString folder = fresh_folder(QStringLiteral("ids"));
        QString local;
        {
            auto c = make(folder);
            local = c->local_data.local_folder;
            // Nothing changed: no file.
            c->end_connection();
            QVERIFY(!QFile::exists(local + QStringLiteral("id_list.bwc")));
            // The two lists run side by side: the id at a position belongs to the object at the
            // same position, here u-2 first and c-1 second.
            c->local_data.changed_object_bwid_list = QStringList{QStringLiteral("u-2"), QStringLiteral("c-1")};
            c->local_data.changed_object_list = QStringList{QStringLiteral("<bwid>u-2</bwid>"), QStringLiteral("<bwid>c-1</bwid>")};
            c->end_connection();
            // Once written, the lists are emptied in memory. The second end_connection further
            // down relies on this to test the case of empty lists.
            QVERIFY(c->local_data.changed_object_list.isEmpty());
            QVERIFY(c->local_data.changed_object_bwid_list.isEmpty());
            const bw_tag_record stored(cipher.decrypt_text(read_all(local + QStringLiteral("id_list.bwc")).toUtf8()));
            // Pins the stored format: ids are joined by commas, objects by a marker word that
            // stands between their tags. Changing either would make lists stored by earlier
            // sessions unreadable.
            QCOMPARE(stored.data, QStringLiteral("<changed_object_bwid_list>u-2,c-1</changed_object_bwid_list>\n"
                                                 "<changed_object_list><bwid>u-2</bwid>bw_5768object_splitter<bwid>c-1</bwid>"
                                                 "</changed_object_list>\n"));
            // Ending again with empty lists leaves the older file.
            c->end_connection();
            QVERIFY(QFile::exists(local + QStringLiteral("id_list.bwc")));
        }
        auto c = make(folder);
        // The comparison covers the order too, which has to survive if ids and objects are to stay
        // matched.
        QCOMPARE(c->local_data.changed_object_bwid_list, (QStringList{QStringLiteral("u-2"), QStringLiteral("c-1")}));
        QCOMPARE(c->local_data.changed_object_list.size(), 2);
    }

    void tables_open_and_close()
    {
        auto c = make(fresh_folder(QStringLiteral("tables")));
        // Closing when nothing is open has to be harmless and leave the pointers null.
        c->close_table(QStringLiteral("all"));
        QVERIFY(!c->users_table);
        c->open_table(QStringLiteral("users"));
        // A QPointer becomes null when its object is deleted, so it can show later both that the
        // table is still there and that it has gone.
        QPointer<bw_table> first = c->users_table;
        QVERIFY(first);
        // Opening a table that is already open must keep the same object, as others may hold a
        // pointer to it.
        c->open_table(QStringLiteral("users"));
        QCOMPARE(c->users_table, first);
        QCOMPARE(first->parent(), c.get());
        QVERIFY(first->table_folder().startsWith(c->local_data.local_folder + QStringLiteral("users")));
        // An unknown name comes between two valid calls to show that it does not disturb the
        // tables.
        c->open_table(QStringLiteral("nonsense"));
        c->open_table(QStringLiteral("all"));
        QVERIFY(c->accounts_table && c->content_records_table && c->content_edit_table && c->usergroups_table);
        // The record has no bwid, so the table makes one, beginning with its own prefix, and
        // returns it.
        QVERIFY(c->accounts_table->write_record(QStringLiteral("<name>A</name>")).startsWith(QLatin1String("ac-")));
        c->close_table(QStringLiteral("all"));
        QVERIFY(!c->users_table && !c->accounts_table);
        // Closed at once (no more writes), deleted once control returns.
        QVERIFY(first && first->is_closed());
        // Deferred deletes are normally carried out by the event loop, which does not run inside a
        // test function, so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }

    void style_update_replaces_the_set()
    {
        auto c = with_old_styles();
        const QString f = c->local_data.local_folder;
        // The folder names are separated by a tag that stands twice in a row here, giving an empty
        // name between new_a and new_b that must be passed over. The 3000 bytes of 0x89 are not
        // valid UTF-8, so they would not survive being treated as text. The third file belongs to
        // a folder the list does not name and must not be written.
        const QString update = QStringLiteral("<bw_folders>new_a<bwfolder><bwfolder>new_b</bw_folders>")
                               + style_file(QStringLiteral("new_a"), QStringLiteral("style.txt"), "A")
                               + style_file(QStringLiteral("new_b"), QStringLiteral("tick.png"), QByteArray(3000, '\x89'))
                               + style_file(QStringLiteral("unannounced"), QStringLiteral("x.txt"), "X");
        // The update stands between two ordinary settings, so cutting it out wrongly would damage
        // one of them.
        c->store_db_settings(QStringLiteral("<db_name>remote</db_name><bw_update_style>") + update
                             + QStringLiteral("</bw_update_style><service_name>svc</service_name>"));
        QVERIFY(!QFile::exists(f + QStringLiteral("styles/old_style/style.txt")));
        QVERIFY(!QDir(f + QStringLiteral("styles/old_style")).exists());
        QCOMPARE(read_all(f + QStringLiteral("styles/new_a/style.txt")), QStringLiteral("A"));
        QCOMPARE(QFileInfo(f + QStringLiteral("styles/new_b/tick.png")).size(), 3000);
        QVERIFY(!QFile::exists(f + QStringLiteral("styles/unannounced/x.txt")));
        QCOMPARE(read_all(f + QStringLiteral("styles/loose.txt")), QStringLiteral("loose"));
        // Neither working folder may remain: the new set is built in one, and the old set waits in
        // the other during the swap.
        QVERIFY(!QDir(f + QStringLiteral("styles_update")).exists());
        QVERIFY(!QDir(f + QStringLiteral("styles_old")).exists());
        QVERIFY(!c->local_data.db_settings.data.contains(QLatin1String("bw_update_style")));
        QCOMPARE(c->local_data.db_name, QStringLiteral("remote"));
        QCOMPARE(c->local_data.service_name, QStringLiteral("svc"));
        const QString stored = cipher.decrypt_text(read_all(f + QStringLiteral("db.bweset")).toUtf8());
        // File and memory must hold the same text, both without the update, or the next start
        // would work with other settings than this session.
        QCOMPARE(stored, c->local_data.db_settings.data);
        QVERIFY(!stored.contains(QLatin1String("bw_update_style")));
    }

    // Downloaded settings replace the stored ones but keep the server version
    // the log-on reply gave, in memory and in the file alike.
    void stored_settings_keep_the_server_version()
    {
        auto c = with_old_styles();
        c->local_data.db_settings.set_tag(QStringLiteral("server_version_number"), QStringLiteral("4.2.1"));
        c->store_db_settings(QStringLiteral("<db_name>remote</db_name>"));
        // The downloaded settings name no server version, so the value can only have been carried
        // over from the settings they replaced.
        QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("server_version_number")), QStringLiteral("4.2.1"));
        QCOMPARE(c->local_data.db_name, QStringLiteral("remote"));
        const QString stored =
            cipher.decrypt_text(read_all(c->local_data.local_folder + QStringLiteral("db.bweset")).toUtf8());
        QCOMPARE(stored, c->local_data.db_settings.data);
    }

    // Killed between moving the old set aside and moving the new one in: the
    // old set is put back at start, and before an update deletes it.
    void cut_style_swap_is_put_back_data()
    {
        QTest::addColumn<bool>("at_start");
        QTest::newRow("at start") << true;
        QTest::newRow("before an update") << false;
    }

    void cut_style_swap_is_put_back()
    {
        QFETCH(bool, at_start);
        auto c = with_old_styles();
        const QString f = c->local_data.local_folder;
        // Moving the whole folder away gives the state after the first of the two moves: no
        // styles, and the old set in styles_old.
        QVERIFY(QDir().rename(f + QStringLiteral("styles"), f + QStringLiteral("styles_old")));
        if (at_start)
        {
            const QString connection_folder = c->local_data.connection_folder;
            // The old connection is destroyed first. Assigning straight away would construct the
            // new one while the old one was still alive on the same folder.
            c.reset();
            c = make(connection_folder);
            QCOMPARE(c->local_data.local_folder, f);
            QCOMPARE(read_all(f + QStringLiteral("styles/old_style/style.txt")), QStringLiteral("old"));
        }
        else
        {
            // No new connection is made in this case, so putting the old set back has to be part
            // of the update itself.
            c->store_db_settings(QStringLiteral("<db_name>remote</db_name><bw_update_style><bw_folders>new_a</bw_folders>")
                                 + style_file(QStringLiteral("new_a"), QStringLiteral("style.txt"), "A")
                                 + QStringLiteral("</bw_update_style>"));
            QCOMPARE(read_all(f + QStringLiteral("styles/new_a/style.txt")), QStringLiteral("A"));
        }
        // After the move this file existed only in styles_old. Finding it in styles shows in both
        // cases that the old set was put back and not just deleted; in the second it was then
        // carried through the update.
        QCOMPARE(read_all(f + QStringLiteral("styles/loose.txt")), QStringLiteral("loose"));
        QVERIFY(!QDir(f + QStringLiteral("styles_old")).exists());
    }

    // Settings that carry no update must not be taken for an update with an empty set of folders,
    // which would remove the styles.
    void settings_without_a_style_update_leave_the_styles()
    {
        auto c = with_old_styles();
        c->store_db_settings(QStringLiteral("<db_name>remote</db_name>"));
        QCOMPARE(read_all(c->local_data.local_folder + QStringLiteral("styles/old_style/style.txt")), QStringLiteral("old"));
    }

    // The first four rows have a bad folder name in the list. The next three announce a good
    // folder "a" and then give a file whose own folder or name is bad. From a folder two levels
    // down, "../../db.bweset" would land on the stored settings.
    void unsafe_style_updates_keep_the_old_set_data()
    {
        QTest::addColumn<QString>("update");
        QTest::newRow("folder climbs out") << QStringLiteral("<bw_folders>..</bw_folders>");
        QTest::newRow("folder path") << QStringLiteral("<bw_folders>a/b</bw_folders>");
        QTest::newRow("hidden folder") << QStringLiteral("<bw_folders>.git</bw_folders>");
        QTest::newRow("backslash") << QStringLiteral("<bw_folders>a\\b</bw_folders>");
        QTest::newRow("file climbs out") << QStringLiteral("<bw_folders>a</bw_folders>")
                                                + style_file(QStringLiteral("a"), QStringLiteral("../../db.bweset"), "x");
        QTest::newRow("file folder climbs out") << QStringLiteral("<bw_folders>a</bw_folders>")
                                                       + style_file(QStringLiteral(".."), QStringLiteral("evil.txt"), "x");
        // The system ends a path at a nul character, so the file written would have a shorter name
        // than the one that was checked.
        QTest::newRow("nul in a name") << QStringLiteral("<bw_folders>a</bw_folders>")
                                              + style_file(QStringLiteral("a"), QStringLiteral("x") + QChar(0) + QStringLiteral("y"), "x");
        QString many = QStringLiteral("<bw_folders>");
        // Runs from f0 to f1000, which is 1001 names, each one harmless by itself: only their
        // number is the reason to refuse.
        for (int i = 0; i < 1001; ++i)
            many += QStringLiteral("f%1<bwfolder>").arg(i);
        QTest::newRow("too many folders") << many + QStringLiteral("</bw_folders>");
    }

    void unsafe_style_updates_keep_the_old_set()
    {
        QFETCH(QString, update);
        auto c = with_old_styles();
        const QString f = c->local_data.local_folder;
        c->store_db_settings(QStringLiteral("<db_name>remote</db_name><bw_update_style>") + update
                             + QStringLiteral("</bw_update_style>"));
        // One bad entry refuses the whole update. The old files must still be there, and the good
        // folder "a" must not appear either.
        QCOMPARE(read_all(f + QStringLiteral("styles/old_style/style.txt")), QStringLiteral("old"));
        QCOMPARE(read_all(f + QStringLiteral("styles/old_style/back.png")), QStringLiteral("png"));
        QVERIFY(!QDir(f + QStringLiteral("styles_update")).exists());
        // This is where the file with the folder ".." would end up.
        QVERIFY(!QFile::exists(f + QStringLiteral("evil.txt")));
        QVERIFY(!QDir(f + QStringLiteral("styles/a")).exists());
        QVERIFY(!QDir(f + QStringLiteral("styles/f0")).exists());
        // The settings are still stored, without the update.
        QVERIFY(!c->local_data.db_settings.data.contains(QLatin1String("bw_update_style")));
        QCOMPARE(c->local_data.db_name, QStringLiteral("remote"));
    }

    // A database folder outside the data folder, as settings.txt may name:
    // what the connection writes there after a log-on, a download with a style
    // update and a content download is the user's only.
    void files_are_the_users_only()
    {
        bw_test_server server;
        QVERIFY(server.start());
        server.database().settings = QStringLiteral("<db_name>remote</db_name><bw_update_style><bw_folders>s1</bw_folders>")
                                     + style_file(QStringLiteral("s1"), QStringLiteral("style.txt"), "S")
                                     + QStringLiteral("</bw_update_style>");
        // The folder inner/ is left for the connection to create, so its mode is the connection's
        // doing and can be checked at the end.
        const QString root = fresh_folder(QStringLiteral("modes")) + QStringLiteral("inner/");
        test_connect c(server_record(server.port()), root, strings);
        c.local_data.changed_object_bwid_list = QStringList{QStringLiteral("u-1")};
        c.local_data.changed_object_list = QStringList{QStringLiteral("<bwid>u-1</bwid>")};
        c.change_state(8);
        // Being connected is not enough: the settings and their styles arrive during the
        // synchronising that follows, so the wait goes on until that has ended.
        BW_WAIT_FOR(c.state == connected && !c.synchronising && !c.status_information_text.isEmpty(), 10000);
        const QString f = c.local_data.local_folder;
        QVERIFY(QFile::exists(f + QStringLiteral("styles/s1/style.txt")));
        // The handler captures f by reference, which is fine while f lives to the end of the test.
        // The reply repeats the database path that the request names.
        server.set_handler(QStringLiteral("editor_content_download"), [&](const bw_test_request&) {
            return bw_test_reply::message(QStringLiteral("<cmd>ed_content_download</cmd><package>PKG</package><ctnt_file>v1</ctnt_file><client_db_path>")
                                          + f + QStringLiteral("</client_db_path>"));
        });
        QSignalSpy data(&c, &bw_connect::data_available_signal);
        c.send(QStringLiteral("<cmd>editor_content_download</cmd><version>1</version><client_db_path>") + f
                   + QStringLiteral("</client_db_path>"),
               20000);
        // The file takes its name from the ctnt_file tag of the reply: v1 becomes
        // bwcontent/v1.bwef.
        BW_WAIT_FOR(QFile::exists(f + QStringLiteral("bwcontent/v1.bwef")), 5000);
        // Without changed objects, ending the connection writes no id_list.bwc, and its mode could
        // not be checked.
        c.local_data.changed_object_bwid_list = QStringList{QStringLiteral("u-2")};
        c.local_data.changed_object_list = QStringList{QStringLiteral("<bwid>u-2</bwid>")};
        c.change_state(6);
        BW_WAIT_FOR(c.state == disconnected, 5000);
        QVERIFY(QFile::exists(f + QStringLiteral("id_list.bwc")));
        QVERIFY(QFile::exists(f + QStringLiteral("db.bweset")));
        QVERIFY(QFile::exists(root + QStringLiteral("db_list.bwc")));
        // The tables and the sync log are written by units of their own.
        const QString db = f.mid(root.size(), f.size() - root.size() - 1);
        QStringList others;
        for (const char* name : {"accounts", "content_edit", "content_records", "usergroups", "users", "cache.bwc"})
            others << db + QLatin1Char('/') + QString::fromLatin1(name);
        const QStringList open = open_to_others(root, others);
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
        // The walk covers what lies under root, so root itself is checked here.
        QCOMPARE(QFileInfo(root.left(root.size() - 1)).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
    }

    // Fills disk, memory and one table, clears, and checks three things: the stored files are
    // gone, the folders and tables the connection goes on using are there, and nothing old is left
    // in memory.
    void clear_cache()
    {
        auto c = with_old_styles();
        const QString f = c->local_data.local_folder;
        c->open_table(QStringLiteral("all"));
        // Without a record in the table, finding it empty afterwards would prove nothing.
        c->users_table->write_record(QStringLiteral("<bwid>u-1</bwid><name>x</name>"));
        QPointer<bw_table> old_users = c->users_table;
        // The names cover enciphered files with their plain twins, as well as files in subfolders,
        // one of them a level deeper, so clearing has to go down into folders.
        for (const QString& name : {QStringLiteral("cache.bwc"), QStringLiteral("cache.txt"), QStringLiteral("db.bweset"),
                                    QStringLiteral("db.bwset"), QStringLiteral("results/r1.txt"),
                                    QStringLiteral("bwcontent/v1.bwef"), QStringLiteral("bwcontent/old/a.txt")})
            QVERIFY(write_all(f + name, QStringLiteral("x")));
        c->local_data.db_settings.data = QStringLiteral("<db_name>x</db_name>");
        c->local_data.cache_record.data = QStringLiteral("<last_sync>1</last_sync>");
        c->local_data.changed_object_bwid_list = QStringList{QStringLiteral("u-1")};
        c->local_data.changed_object_list = QStringList{QStringLiteral("<bwid>u-1</bwid>")};

        c->clear_cache();

        for (const QString& name : {QStringLiteral("cache.bwc"), QStringLiteral("cache.txt"), QStringLiteral("db.bweset"),
                                    QStringLiteral("db.bwset"), QStringLiteral("results/r1.txt"),
                                    QStringLiteral("bwcontent/v1.bwef"), QStringLiteral("bwcontent/old/a.txt")})
            QVERIFY2(!QFile::exists(f + name), qPrintable(name));
        QVERIFY(!QDir(f + QStringLiteral("styles/old_style")).exists());
        QVERIFY(!QDir(f + QStringLiteral("bwcontent/old")).exists());
        // Subfolders such as styles/old_style go, but these folders must be there afterwards,
        // since the connection writes into them.
        for (const QString& name : {QStringLiteral("users"), QStringLiteral("accounts"), QStringLiteral("content_edit"),
                                    QStringLiteral("content_records"), QStringLiteral("usergroups"),
                                    QStringLiteral("styles"), QStringLiteral("bwcontent"), QStringLiteral("results")})
            QVERIFY2(QDir(f + name).exists(), qPrintable(name));
        QVERIFY(c->local_data.db_settings.data.isEmpty());
        QVERIFY(c->local_data.cache_record.data.isEmpty());
        QVERIFY(c->local_data.changed_object_bwid_list.isEmpty());
        // The open tables were closed before their files went, and are open again, empty.
        QVERIFY(c->users_table);
        // Compared before the deferred deletes are sent: while the old table still waits for its
        // delete, a new one cannot have been given the same address.
        QVERIFY(c->users_table != old_users);
        QVERIFY(c->users_table->get_record(QStringLiteral("u-1")).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old_users);
    }
};

// The class is declared in this source file, so its moc output has to be included below; without
// it the meta-object code is missing when linking.
QTEST_MAIN(tst_connect_folders)
#include "tst_connect_folders.moc"
