// The personal database: seeded once from the program folder, never
// overwritten, and answering its four content commands from its own tables.

#include "test_connect.h"

#include "bw_table.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// Holds no address and no port. A connection made from it reports is_local and takes its folder
// from the user's data, not from the folder passed to it.
const QString local_record = QStringLiteral(
    "<connection_name>Personal database</connection_name><connection_id>local_id</connection_id>");

// This is also the folder that init deletes before each test, so changing the path changes what is
// removed.
QString personal_folder()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/personal_db/");
}

// Returns the bytes undecoded, so that copies can be compared exactly. A file that cannot be
// opened gives an empty array, so two missing files would compare as equal; that is why the
// seeding test first checks that the seed exists.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
}

// The tests need no server. Since init removes the personal folder, the first connection in each
// test seeds it anew, and a second one in the same test stands for a later start on the files left
// behind. Commands go in through send; their effects are read from the signals and from the
// tables.
class tst_connect_local : public QObject
{
    Q_OBJECT

    QString strings;

    std::unique_ptr<test_connect> make()
    {
        // The folder given here does not exist, so a connection that used it in place of the
        // personal folder would fail the tests.
        return std::make_unique<test_connect>(local_record, QStringLiteral("/nowhere/"), strings);
    }

private slots:
    void initTestCase()
    {
        strings = installed_connection_strings();
        // Qt Test runs none of the tests when initTestCase fails, so missing strings are reported
        // once here and not as a row of failures that are harder to read.
        QVERIFY(!strings.isEmpty());
    }

    // Called by Qt Test before each test function. It is what keeps records and ids such as c-1,
    // used in several tests, from meeting those of an earlier test.
    void init()
    {
        QDir(personal_folder()).removeRecursively();
    }

    void seeded_once_and_never_overwritten()
    {
        const QString seed = bw_tag_record::program_folder() + QStringLiteral("/resources/pdb/");
        QVERIFY(QFile::exists(seed + QStringLiteral("db.bweset")));
        {
            auto c = make();
            QCOMPARE(c->local_data.local_folder, personal_folder());
            QCOMPARE(file_bytes(personal_folder() + QStringLiteral("db.bweset")), file_bytes(seed + QStringLiteral("db.bweset")));
            QVERIFY(QFile::exists(personal_folder() + QStringLiteral("styles/default/style.txt")));
            QVERIFY(QFile::exists(personal_folder() + QStringLiteral("content_edit/content_edit0.bwdb")));
            QVERIFY(QFile::exists(personal_folder() + QStringLiteral("content_records/content_records0.bwdb")));
            QVERIFY(!QFile::exists(personal_folder() + QStringLiteral("db.bwset")));
            QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("db_name")), QStringLiteral("personal_db"));
            // Every copy of the seed, and every folder made for it, is the user's only.
            QDirIterator it(seed, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            // Counts the entries looked at: if the walk found nothing, its checks would pass
            // without having tested anything.
            int checked = 0;
            while (it.hasNext())
            {
                const QString relative = it.next().mid(seed.size());
                if (relative == QLatin1String("db.bwset"))
                    continue;   // the plain twin of the settings is not copied
                const QFileInfo copy(personal_folder() + relative);
                // Only the bits of group and others are looked at, so the owner's own rights may
                // differ between files and folders.
                const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
                QVERIFY2(copy.exists() && !(copy.permissions() & others), qPrintable(relative));
                // The seed itself is the program folder's, which every user
                // of the machine seeds from.
                const QFileInfo source(seed + relative);
                // A folder must be open for entering as well as reading, or the files in it could
                // not be reached by other users.
                QVERIFY2((source.permissions() & QFileDevice::ReadOther) &&
                             (!source.isDir() || (source.permissions() & QFileDevice::ExeOther)),
                         qPrintable(QStringLiteral("not readable by other users: ") + relative));
                ++checked;
            }
            QVERIFY(checked > 3);
            // The walk compares what lies inside the seed, so the personal folder itself has to be
            // checked apart.
            QCOMPARE(QFileInfo(personal_folder()).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
        }
        // A second start copies nothing over what the user has.
        bw_tag_record mine(QStringLiteral("mine"));
        QVERIFY(mine.write_text_file(personal_folder() + QStringLiteral("styles/default/style.txt")));
        // Together with the changed style file this gives the second start a folder that differs
        // from the seed in two ways, while its settings file is still in place.
        QFile::remove(personal_folder() + QStringLiteral("content_edit/content_edit0.bwdb"));
        const QByteArray settings = file_bytes(personal_folder() + QStringLiteral("db.bweset"));
        {
            auto c = make();
            QCOMPARE(file_bytes(personal_folder() + QStringLiteral("styles/default/style.txt")), QByteArray("mine"));
            QCOMPARE(file_bytes(personal_folder() + QStringLiteral("db.bweset")), settings);
        }
    }

    void connected_for_good()
    {
        auto c = make();
        QVERIFY(c->local_data.is_local);
        QCOMPARE(c->state, connected);
        QCOMPARE(c->user_type, 4);
        QCOMPARE(c->status_text, text_of(QStringLiteral("connected_label")));
        QCOMPARE(c->button_text, QStringLiteral("-"));
        QVERIFY(!c->button_enabled);
        // A connection to a server works through a socket and timers. None may exist here, as
        // nothing would answer and a timer could only change the state.
        QVERIFY(!c->socket);
        QVERIFY(!c->visible_timer && !c->activity_timer && !c->call_timer && !c->sleep_timer);
        QVERIFY(c->users_table && c->accounts_table && c->usergroups_table && c->content_records_table
                && c->content_edit_table);

        // Network and state operations only log.
        QSignalSpy changed(c.get(), &bw_connect::connection_changed);
        QSignalSpy update(c.get(), &bw_connect::connection_update);
        // With a server these two calls log on and log off. Here neither may move the state away
        // from connected.
        c->change_state(8);
        c->change_state(6);
        c->make_connection();
        c->end_connection();
        c->create_new_socket();
        c->start_visible_timer();
        c->activity_timer_slot();
        c->process_reply_chunk("<bw_msg>x</bw_msg><bw_ed_end>");
        QCOMPARE(c->state, connected);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(update.size(), 0);
        QVERIFY(!c->socket);
        // end_connection was among the calls above, and the tables must still be open after it, as
        // there is no new log-on that would open them again.
        QVERIFY(c->content_edit_table);
    }

    void new_content_with_a_first_screen()
    {
        auto c = make();
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The command is answered inside send, so the signals can be counted directly afterwards
        // without waiting. The first screen is sent without a status, which the checks at the end
        // of the test rely on.
        c->send(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>Exam one</name><status>1</status>"
                               "<first_bw_screen><screen_type>0</screen_type></first_bw_screen></new_content>"),
                20000);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(data.size(), 1);
        // The content record is announced before its screen, so a listener knows the content by
        // the time the screen refers to it. The first argument of the signal names the table, the
        // second holds the change records.
        QCOMPARE(changes.at(0).at(0).toStringList(), QStringList{QStringLiteral("content_records")});
        QCOMPARE(changes.at(1).at(0).toStringList(), QStringList{QStringLiteral("content_edit")});
        const bw_tag_record content_change(changes.at(0).at(1).toStringList().first());
        const bw_tag_record screen_change(changes.at(1).at(1).toStringList().first());
        const QString content_id = content_change.get_tag(QStringLiteral("bwid"));
        const QString screen_id = screen_change.get_tag(QStringLiteral("bwid"));
        QVERIFY(content_id.startsWith(QLatin1String("c-")));
        QVERIFY(screen_id.startsWith(QLatin1String("screen-")));
        // A new record is announced with the single tag "create" in place of a list of changed
        // tags.
        QCOMPARE(content_change.get_tag(QStringLiteral("tags_changed")), QStringLiteral("<tag>create</tag>"));
        // The link runs both ways: the content lists the id of its screen, and the screen names
        // the id of its content. Both ids are made up while handling the command, so the records
        // can only be complete once both are known.
        QCOMPARE(content_change.get_tag(QStringLiteral("data_changed.screen_list")), screen_id);
        QCOMPARE(content_change.get_tag(QStringLiteral("data_changed.bwid")), content_id);
        // The screen sent along becomes a record of its own and must not stay behind inside the
        // content.
        QVERIFY(!content_change.get_tag(QStringLiteral("data_changed")).contains(QLatin1String("first_bw_screen")));
        QCOMPARE(screen_change.get_tag(QStringLiteral("data_changed.content_id")), content_id);
        QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("new_content_feedback"));
        // The feedback carries the same text as the first change, so the sender of the command
        // learns the new id from it.
        QCOMPARE(data.at(0).at(1).toString(), changes.at(0).at(1).toStringList().first());

        const bw_tag_record stored(c->content_records_table->get_record(content_id));
        QCOMPARE(stored.get_tag(QStringLiteral("name")), QStringLiteral("Exam one"));
        QCOMPARE(stored.get_tag(QStringLiteral("screen_list")), screen_id);
        QCOMPARE(bw_tag_record(c->content_edit_table->get_record(screen_id)).get_tag(QStringLiteral("content_id")),
                 content_id);
        // Opening passes over screens without a status: the first screen has one.
        QCOMPARE(screen_change.get_tag(QStringLiteral("data_changed.status")), QStringLiteral("1"));
        QCOMPARE(bw_tag_record(c->content_edit_table->get_record(screen_id)).get_tag(QStringLiteral("status")),
                 QStringLiteral("1"));
    }

    // Without a first screen there is one change instead of two, but the feedback is still given.
    // The screen list stays empty and does not name a screen that was never made.
    void new_content_without_a_screen()
    {
        auto c = make();
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->send(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>Survey</name></new_content>"), 20000);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(data.size(), 1);
        const QString id = bw_tag_record(changes.at(0).at(1).toStringList().first()).get_tag(QStringLiteral("bwid"));
        QVERIFY(bw_tag_record(c->content_records_table->get_record(id)).get_tag(QStringLiteral("screen_list")).isEmpty());
    }

    void screen_changes()
    {
        auto c = make();
        // A record that brings its own bwid keeps it, and write_record returns it unchanged.
        const QString id = c->content_edit_table->write_record(
            QStringLiteral("<bwid>screen-1</bwid><status>1</status><position><left>5</left></position>"));
        QCOMPARE(id, QStringLiteral("screen-1"));
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        // The change list names what to take over from the change data. A dotted name reaches into
        // nested tags, so position.left turns the 5 written above into 9.
        const QString good = QStringLiteral("<bwid>screen-1</bwid><change_list><tag>status</tag><tag>position.left</tag>"
                                            "</change_list><change_data><status>2</status><position><left>9</left>"
                                            "</position></change_data>");
        // Aimed at the same screen, but with no tag named, so its status 7 must not be taken over.
        const QString no_tags = QStringLiteral("<bwid>screen-1</bwid><change_list></change_list>"
                                               "<change_data><status>7</status></change_data>");
        const QString short_id = QStringLiteral("<bwid>s1</bwid><change_list><tag>status</tag></change_list>"
                                                "<change_data><status>3</status></change_data>");
        // The two unusable changes come first, so the good one is reached only if they are skipped
        // and do not end the handling of the numbered entries.
        c->send(QStringLiteral("<cmd>editor_c_edit_change</cmd><c_edit0>") + short_id + QStringLiteral("</c_edit0><c_edit1>")
                    + no_tags + QStringLiteral("</c_edit1><c_edit2>") + good + QStringLiteral("</c_edit2>"),
                20000);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toStringList(), QStringList{QStringLiteral("content_edit")});
        const QString handed = changes.at(0).at(1).toStringList().first();
        // The change is handed on in another form: change_list becomes tags_changed and
        // change_data becomes data_changed, as in the record of a creation.
        QVERIFY(handed.contains(QLatin1String("<tags_changed><tag>status</tag>")));
        QVERIFY(handed.contains(QLatin1String("</data_changed>")));
        QVERIFY(!handed.contains(QLatin1String("change_list")));
        const bw_tag_record stored(c->content_edit_table->get_record(QStringLiteral("screen-1")));
        // The status went from 1 to 2. Neither 3, sent under the short id, nor 7, sent without a
        // tag, got through.
        QCOMPARE(stored.get_tag(QStringLiteral("status")), QStringLiteral("2"));
        QCOMPARE(stored.get_tag(QStringLiteral("position.left")), QStringLiteral("9"));
    }

    // The same form of change as for screens, but with entries numbered content0 onwards and kept
    // in content_records, so it must be announced under that table's name.
    void content_changes()
    {
        auto c = make();
        c->content_records_table->write_record(QStringLiteral("<bwid>c-12</bwid><name>Old</name>"));
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        c->send(QStringLiteral("<cmd>editor_content_change</cmd><content0><bwid>c-12</bwid><change_list><tag>name</tag>"
                               "</change_list><change_data><name>New name</name></change_data></content0>"),
                20000);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toStringList(), QStringList{QStringLiteral("content_records")});
        QCOMPARE(bw_tag_record(c->content_records_table->get_record(QStringLiteral("c-12"))).get_tag(QStringLiteral("name")),
                 QStringLiteral("New name"));
    }

    void new_screen()
    {
        auto c = make();
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        c->send(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><new_screen_data><content_id>c-1</content_id>"
                               "</new_screen_data>"),
                20000);
        // A screen without any data is not created. The count below stays at one for the two
        // commands.
        c->send(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><new_screen_data></new_screen_data>"), 20000);
        QCOMPARE(changes.size(), 1);
        const bw_tag_record creation(changes.at(0).at(1).toStringList().first());
        const QString id = creation.get_tag(QStringLiteral("bwid"));
        QVERIFY(id.startsWith(QLatin1String("screen-")));
        QCOMPARE(creation.get_tag(QStringLiteral("data_changed.content_id")), QStringLiteral("c-1"));
        QVERIFY(!c->content_edit_table->get_record(id).isEmpty());
        QCOMPARE(creation.get_tag(QStringLiteral("data_changed.status")), QStringLiteral("1"));
        QCOMPARE(bw_tag_record(c->content_edit_table->get_record(id)).get_tag(QStringLiteral("status")),
                 QStringLiteral("1"));
    }

    // Only a missing status is filled in. A 0 that was sent has to stay 0, so the code must tell
    // an absent tag from a zero value.
    void a_status_a_screen_was_given_is_kept()
    {
        auto c = make();
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        c->send(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><new_screen_data><content_id>c-1</content_id>"
                               "<status>0</status></new_screen_data>"),
                20000);
        QCOMPARE(changes.size(), 1);
        const QString id = bw_tag_record(changes.at(0).at(1).toStringList().first()).get_tag(QStringLiteral("bwid"));
        QCOMPARE(bw_tag_record(c->content_edit_table->get_record(id)).get_tag(QStringLiteral("status")),
                 QStringLiteral("0"));
    }

    // Screens stored here before screens were given a status open again.
    void screens_stored_without_a_status_get_one_at_start()
    {
        {
            // The records are written straight to the tables, past send, which would have given
            // the first one a status. The block ends this session, as the repair happens when the
            // next connection starts.
            auto c = make();
            c->content_edit_table->write_record(QStringLiteral("<bwid>screen-old</bwid><content_id>c-1</content_id>"
                                                               "<screen_id>001</screen_id>"));
            c->content_edit_table->write_record(QStringLiteral("<bwid>screen-kept</bwid><status>0</status>"));
            c->content_records_table->write_record(QStringLiteral("<bwid>c-1</bwid><screen_list>screen-old</screen_list>"));
        }
        auto c = make();
        const bw_tag_record old(c->content_edit_table->get_record(QStringLiteral("screen-old")));
        // Only the status is added. The two checks that follow make sure that the rest of the
        // record was not lost in the rewriting.
        QCOMPARE(old.get_tag(QStringLiteral("status")), QStringLiteral("1"));
        QCOMPARE(old.get_tag(QStringLiteral("screen_id")), QStringLiteral("001"));
        QCOMPARE(old.get_tag(QStringLiteral("content_id")), QStringLiteral("c-1"));
        QCOMPARE(bw_tag_record(c->content_edit_table->get_record(QStringLiteral("screen-kept"))).get_tag(QStringLiteral("status")),
                 QStringLiteral("0"));
        // Content records are not screens: none is given a status here.
        QVERIFY(bw_tag_record(c->content_records_table->get_record(QStringLiteral("c-1"))).get_tag(QStringLiteral("status")).isEmpty());
    }

    void nothing_without_its_table_or_for_other_commands()
    {
        auto c = make();
        QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->send(QStringLiteral("<cmd>editor_users_change</cmd>"), 20000);
        // Only content_edit is closed; content_records stays open. The new content below has no
        // screen, yet it is refused as well, so that command needs both tables.
        c->close_table(QStringLiteral("content_edit"));
        QVERIFY(!c->content_edit_table);
        // The screen data is not empty, so the closed table is the only reason for nothing to
        // happen here.
        c->send(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><new_screen_data><a>1</a></new_screen_data>"), 20000);
        c->send(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>x</name></new_content>"), 20000);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(data.size(), 0);
    }

    // A status of -1 marks a deleted record. Such records are removed from both tables when the
    // next connection starts, while c-keep shows that a record with another status stays.
    void deleted_content_is_dropped_at_start()
    {
        {
            auto c = make();
            c->content_records_table->write_record(QStringLiteral("<bwid>c-keep</bwid><status>1</status>"));
            c->content_records_table->write_record(QStringLiteral("<bwid>c-gone</bwid><status>-1</status>"));
            c->content_edit_table->write_record(QStringLiteral("<bwid>screen-gone</bwid><status>-1</status>"));
        }
        auto c = make();
        QVERIFY(!c->content_records_table->get_record(QStringLiteral("c-keep")).isEmpty());
        QVERIFY(c->content_records_table->get_record(QStringLiteral("c-gone")).isEmpty());
        QVERIFY(c->content_edit_table->get_record(QStringLiteral("screen-gone")).isEmpty());
    }
};

// As the class is declared in a source file, the moc output must be included after it for its
// signals and slots to link.
QTEST_MAIN(tst_connect_local)
#include "tst_connect_local.moc"
