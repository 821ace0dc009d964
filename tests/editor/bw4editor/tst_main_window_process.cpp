// The editor as a program: started from a program folder of its own (the
// binary, the generated cipher table, the specification and a ports file on
// free ports) with a user data folder of its own. Headless starts use the
// offscreen platform; cases that must close a window, as a person would, run
// the editor on a private Xvfb display.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bw_tag_record.h"
#include "main_window_fixture.h"
#include "x_session.h"

namespace
{
// The window title that windows_of is given to find the editor's windows on the private display.
const QString title = QStringLiteral("Brenlow Editor");

// Missing parent folders are made first, and a file already there is emptied before writing. The
// file object closes on return, so the bytes are on disk before a case goes on to start an editor.
// The default content is one byte; cases that need an empty file pass an empty array.
bool make_file(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return true;
}

// A file that cannot be opened gives the same empty string as an empty file. Callers therefore
// look for expected text, and a missing file simply fails that match or is read again on the next
// try.
QString read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Makes a real connection and drops it on return. A refused connection answers at once; the 500 ms
// limit matters only when nothing answers. It tells that somebody listens on the port, not who.
bool port_accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(500);
}

// A socket bound to the port but not listening: connections are refused,
// and nobody else can listen there.
class port_blocker
{
public:
    // Binds only the loopback address, with port and address in network byte order. The result is
    // kept in bound because a constructor cannot return it; a case must check it before relying on
    // the port being taken.
    explicit port_blocker(quint16 port)
    {
        descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    // Closing the descriptor gives the port back, so the object has to live as long as the port
    // must stay taken.
    ~port_blocker() { ::close(descriptor); }
    int descriptor = -1;
    bool bound = false;
};

// One user of the machine: a home with its data folders.
struct user_home
{
    // The folder is deleted together with this object, so an editor using it must have ended
    // before the object goes.
    QTemporaryDir dir;
    // Starts from the environment of the test itself, so library paths and the like carry over,
    // and then replaces what would lead the editor to the real user's folders.
    QProcessEnvironment environment(const QString& platform, const QString& display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.path();
        env.insert(QStringLiteral("HOME"), home);
        // The XDG variables take precedence over the places derived from HOME. Setting HOME alone
        // would let values inherited from the developer's session send the editor to real data.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // An inherited DISPLAY is removed for headless starts, so the editor cannot reach the
        // screen of whoever runs the tests.
        if (display.isEmpty())
            env.remove(QStringLiteral("DISPLAY"));
        else
            env.insert(QStringLiteral("DISPLAY"), display);
        return env;
    }
    // Must run before an editor is started with this home, since environment() only names these
    // folders and does not make them.
    void prepare() const
    {
        for (const char* folder : {"/.local/share", "/.config", "/.cache"})
            QDir().mkpath(dir.path() + QLatin1String(folder));
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        // The XDG rules ask for a runtime folder that only its owner can enter, and Qt complains
        // about one with wider permissions.
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Ends with a slash, so callers append file names directly.
    QString data_folder() const { return dir.path() + QStringLiteral("/.local/share/Brenlow/"); }
};

QString quiet(const QString& more = QString())
{
    return QStringLiteral("<not_first_run>1</not_first_run><do_not_check_for_updates>1</do_not_check_for_updates>") +
           more;
}

// The order of the tags is part of the test: quit_writes_the_configuration compares saved records
// with this text character for character. The id is built from the name, so the name keeps gives
// cnid-keeps, which the dock layout there refers to.
QString connection_record(const QString& name, const QString& user, const QString& remember)
{
    return QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name><connection_id>cnid-") +
           name + QStringLiteral("</connection_id><address>127.0.0.1</address><port>9</port><username>") + user +
           QStringLiteral("</username><password>secret</password><remember_password>") + remember +
           QStringLiteral("</remember_password><auto_log_on>1</auto_log_on>");
}
}

// Each case, and each row of failed_starts, gets a fresh program folder and home from init() and
// loses them in cleanup(). The cases know the editor only from outside: whether its port accepts,
// how it exits, which files it leaves, and which windows it shows. A case writes the configuration
// first, then calls start_editor, then waits with wait_listening or wait_finished; files put in
// place after wait_listening stand for things that appear while an editor runs.
class tst_main_window_process : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<main_window_fixture> fixture;
    std::unique_ptr<user_home> home;
    // Every process made by start_editor, including ones that have already ended; cleanup() stops
    // and deletes them.
    QList<QProcess*> editors;

    // Returns the process even when it could not be started. Such a process is not running, so
    // wait_listening reports false straight away.
    QProcess* start_editor(const user_home& user, const QString& platform = QStringLiteral("offscreen"),
                           const QString& display = QString())
    {
        auto* editor = new QProcess(this);
        editor->setProcessEnvironment(user.environment(platform, display));
        // The editor's error output goes straight to that of the test, so its messages show up in
        // the test log.
        editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The working directory is the user's home and not the program folder, as when a program
        // is started from elsewhere.
        editor->setWorkingDirectory(user.dir.path());
        editor->start(fixture->program_folder() + QStringLiteral("/bw4editor"), QStringList());
        editor->waitForStarted(10000);
        editors.append(editor);
        return editor;
    }

    // The user data folder of the fixture's own home.
    void use_home(const user_home& user) { fixture->home = user.dir.path(); }

    // The process is looked at before the port, so an editor that ends early stops the wait at
    // once instead of using up the whole time. Because the port does not tell who holds it, this
    // is used only for the first editor on it.
    bool wait_listening(QProcess* editor, int milliseconds = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            if (editor->state() != QProcess::Running)
                return false;
            if (port_accepts(fixture->server_port))
                return true;
            // qWait keeps the event loop running, which lets QProcess notice that the editor has
            // ended; a plain sleep would leave state() stale.
            QTest::qWait(50);
        }
        return false;
    }

    // The state is read once more after the loop, so an editor that ends during the last pause
    // still counts as finished.
    static bool wait_finished(QProcess* editor, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (editor->state() != QProcess::NotRunning && clock.elapsed() < milliseconds)
            QTest::qWait(20);
        return editor->state() == QProcess::NotRunning;
    }

    // BW_SCREENSHOT_DIR has to be a string literal set by the build, since it is joined to the
    // file name at compile time.
    QString screenshot_path() const { return QStringLiteral(BW_SCREENSHOT_DIR "/main_window.png"); }

private slots:
    void init()
    {
        fixture.reset(new main_window_fixture);
        QVERIFY(fixture->make_program_folder(true));
        home.reset(new user_home);
        home->prepare();
        // The fixture and the editor must agree on the home, or the configuration a case writes
        // would not be the one its editor reads.
        use_home(*home);
    }

    // Editors go before the folders they use: one still running could write into a home that is
    // being removed. A case that failed halfway leaves its editors to be killed here.
    void cleanup()
    {
        for (QProcess* editor : editors) {
            if (editor->state() != QProcess::NotRunning) {
                editor->kill();
                editor->waitForFinished(5000);
            }
            delete editor;
        }
        // Without this the next case would delete the same pointers again.
        editors.clear();
        home.reset();
        fixture.reset();
    }

    void starts_listens_and_sets_up_its_folders()
    {
        // The configuration written below lists no connections, so this folder belongs to none and
        // has to be tidied away.
        const QString orphan = fixture->database_folder() + QStringLiteral("db-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/');
        QVERIFY(make_file(orphan + QStringLiteral("cache.bwc")));
        QVERIFY(make_file(orphan + QStringLiteral("users/0.bwdb")));
        // Holds the same kind of file as the orphan but lacks the db- name, so it must survive:
        // the content of a folder alone is no reason to delete it.
        const QString foreign = fixture->database_folder() + QStringLiteral("holiday photos/");
        QVERIFY(make_file(foreign + QStringLiteral("cache.bwc")));
        fixture->write_configuration(quiet());

        QProcess* editor = start_editor(*home);
        QVERIFY2(wait_listening(editor), "the editor's local server never accepted");

        const QString id = read_file(home->data_folder() + QStringLiteral("installation_id.bwc"));
        // A UUID with underscores in place of hyphens, then one more group of digits:
        // in_0123abcd_4567_89ab_cdef_0123456789ab_42 matches, the same text with hyphens does not.
        static const QRegularExpression form(
            QStringLiteral("^in_[0-9a-f]{8}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{12}_[0-9]+$"));
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));

        const QString personal = home->data_folder() + QStringLiteral("personal_db/");
        QVERIFY(QFileInfo(personal).isDir());
        // The copy is demanded only when the program folder has a database to copy from.
        if (QFileInfo::exists(fixture->program_folder() + QStringLiteral("/resources/pdb/db.bweset")))
            QVERIFY(QFileInfo::exists(personal + QStringLiteral("db.bweset")));
        QVERIFY(QFileInfo(fixture->database_folder() + QStringLiteral("logs")).isDir());

        // The kernel accepts once the editor listens; it tidies the folders
        // right after, so a loaded machine may answer before they are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(orphan), 10000);
        // Checked only after the orphan has gone, when tidying has demonstrably run; earlier, the
        // folder's survival would prove nothing.
        QVERIFY(QFileInfo::exists(foreign + QStringLiteral("cache.bwc")));
        QCOMPARE(editor->state(), QProcess::Running);

#ifdef BW_EDITOR_JEMALLOC
        // The allocator the editor was linked with is the one it runs on (a
        // linker dropping unreferenced libraries would leave glibc's).
        QFile maps(QStringLiteral("/proc/%1/maps").arg(editor->processId()));
        // The entry under /proc exists only while the process does, so it is read with the editor
        // still running.
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(maps.readAll().contains("libjemalloc"), "the editor runs without jemalloc");
#endif
    }

    void second_start_yields_to_the_first()
    {
        fixture->write_configuration(quiet());
        // The first editor tidies the folders of unknown connections just
        // after it listens: once this one is gone, its tidying is over.
        const QString tidied = fixture->database_folder() + QStringLiteral("db-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/cache.bwc");
        QVERIFY(make_file(tidied));
        QProcess* first = start_editor(*home);
        QVERIFY(wait_listening(first));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(tidied), 10000);

        // Left by the running editor: a second one must not tidy them away.
        const QString orphan = fixture->database_folder() + QStringLiteral("db-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/cache.bwc");
        QVERIFY(make_file(orphan));
        const QString paste = home->data_folder() + QStringLiteral("bw_editor_paste_file");
        QVERIFY(make_file(paste));

        QProcess* second = start_editor(*home);
        QVERIFY(wait_finished(second, 20000));
        // The order of events, not their speed: a second editor ends with
        // status 0 only on the first one's "shut_down" answer. Had its own
        // start-up run first, it would have tried the port the first holds
        // and ended with status 1 (and tidied the orphan folder below).
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // The first editor must come through the question unharmed, still running and still
        // accepting.
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(port_accepts(fixture->server_port));
        // The first editor's tidying was over before this folder was made, so only the second
        // could have removed it.
        QVERIFY(QFileInfo::exists(orphan));
        QVERIFY(QFileInfo::exists(paste));
    }

    // Both editors start from the same program folder and so share one port, but each has its own
    // home.
    void another_user_is_neither_sent_away_nor_sends_away()
    {
        fixture->write_configuration(quiet());
        QVERIFY(make_file(home->data_folder() + QStringLiteral("logs/editor.log"), QByteArray()));
        QProcess* first = start_editor(*home);
        QVERIFY(wait_listening(first));

        user_home other;
        other.prepare();
        // Pointed at the other home so that the next configuration is written there and not over
        // the first user's.
        use_home(other);
        fixture->write_configuration(quiet());
        QProcess* second = start_editor(other);

        // The running editor turns the question down instead of answering it:
        // the other user's editor does not know this user's secret.
        QTRY_VERIFY_WITH_TIMEOUT(read_file(home->data_folder() + QStringLiteral("logs/editor.log"))
                                     .contains(QStringLiteral("a local message with a wrong secret was refused")),
                                 20000);
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(first->state(), QProcess::Running);
        // Stopped here and not left to cleanup(), because the other home is a local object whose
        // folder is deleted when this case returns.
        second->kill();
        second->waitForFinished(5000);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(port_accepts(fixture->server_port));
        use_home(*home);
    }

    // The first column picks what is broken, the second says whether the editor shows a box that
    // somebody must close. Rows with a box need a real display; the others run offscreen and have
    // to end unaided.
    void failed_starts_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("box_to_close");
        QTest::newRow("no ports file") << QStringLiteral("ports") << false;
        QTest::newRow("no cipher table") << QStringLiteral("table") << false;
        QTest::newRow("no specification") << QStringLiteral("specification") << true;
        QTest::newRow("local server port taken") << QStringLiteral("port") << true;
    }

    void failed_starts()
    {
        QFETCH(QString, missing);
        QFETCH(bool, box_to_close);
        const QString program = fixture->program_folder() + QLatin1Char('/');
        if (missing == QLatin1String("ports"))
            QVERIFY(QFile::remove(program + QStringLiteral("ports.txt")));
        else if (missing == QLatin1String("table"))
            QVERIFY(QFile::remove(program + QStringLiteral("bw_enabled.bweset")));
        else if (missing == QLatin1String("specification"))
            QVERIFY(QFile::remove(program + QStringLiteral("specification.txt")));
        QVERIFY(make_file(home->data_folder() + QStringLiteral("logs/editor.log"), QByteArray()));
        const QString paste = home->data_folder() + QStringLiteral("bw_editor_paste_file");
        QVERIFY(make_file(paste));
        // Declared at this level so that the port stays taken until the case returns, through the
        // editor's whole life.
        std::unique_ptr<port_blocker> blocker;
        if (missing == QLatin1String("port")) {
            blocker.reset(new port_blocker(fixture->server_port));
            // If the bind failed, the editor might find the port free and the row would test
            // nothing.
            QVERIFY(blocker->bound);
        }

        // Made for every row but started only for those with a box, so the headless rows also run
        // where no X server can be started.
        x_session x;
        QProcess* editor = nullptr;
        if (box_to_close) {
            QString reason;
            if (!x.start(&reason))
                QSKIP(qPrintable(reason));
            editor = start_editor(*home, QStringLiteral("xcb"), x.display_name());
        } else {
            editor = start_editor(*home);
        }

        // A person reads the box and closes it; the editor then ends by itself.
        QElapsedTimer clock;
        clock.start();
        // Windows already asked to close. Each is asked successfully once; when close_window
        // fails, the window stays out of the set and is tried again on the next pass.
        QSet<qulonglong> closed;
        while (editor->state() != QProcess::NotRunning && clock.elapsed() < 30000) {
            if (box_to_close)
                // The port case's box stands over the main window, which must not be closed early.
                for (qulonglong window : x.windows_of(editor->processId(), title, missing == QLatin1String("port")))
                    if (!closed.contains(window) && x.close_window(window))
                        closed.insert(window);
            QTest::qWait(50);
        }
        // Reached after 30 seconds at the latest; an editor that still hangs fails here, and
        // cleanup() kills it.
        QCOMPARE(editor->state(), QProcess::NotRunning);
        // A crash also ends the process, so a normal exit is required before the exit code means
        // anything.
        QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
        QVERIFY2(editor->exitCode() != 0, "a failed start reported success");
        // This case writes no configuration, so one found here would have been saved by the failed
        // start.
        QVERIFY(!QFileInfo::exists(home->data_folder() + QStringLiteral("configuration.bwc")));
        QVERIFY2(QFileInfo::exists(paste), "a failed start deleted the paste file");
        if (missing == QLatin1String("port"))
            QVERIFY(read_file(home->data_folder() + QStringLiteral("logs/editor.log"))
                        .contains(QStringLiteral("Editor internal server failed to listen on localhost, port ") +
                                  QString::number(fixture->server_port)));
    }

    void picture_of_the_main_window()
    {
        x_session x;
        QString reason;
        if (!x.start(&reason))
            QSKIP(qPrintable(reason));
        fixture->write_configuration(quiet());
        QProcess* editor = start_editor(*home, QStringLiteral("xcb"), x.display_name());
        QVERIFY(wait_listening(editor));
        QList<qulonglong> windows;
        // The assignment sits inside the condition because the macro evaluates it again on every
        // try; the list keeps the result of the last one.
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = x.windows_of(editor->processId(), title)).isEmpty(), 20000);
        QCOMPARE(windows.size(), 1);

        // The picture a person would see, kept with the build for looking at:
        // taken once two grabs in a row agree, so the window has finished painting.
        QImage picture;
        QImage previous;
        // Each try moves the last grab to previous and takes a new one, so the first try cannot
        // succeed. A blank window would also give two equal grabs, hence the demand for more than
        // 8 colours. Every seventh pixel is enough for that: at 1130 by 870 this reads 162 columns
        // and 125 rows, 20250 pixels.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                previous = picture;
                picture = x.grab(windows.first());
                QSet<QRgb> colours;
                for (int y = 0; y < picture.height(); y += 7)
                    for (int x_pos = 0; x_pos < picture.width(); x_pos += 7)
                        colours.insert(picture.pixel(x_pos, y));
                return colours.size() > 8 && picture == previous;
            }(),
            20000);
        QDir().mkpath(QFileInfo(screenshot_path()).absolutePath());
        // Saved before the size is compared, so the picture is there to look at even when the
        // comparison fails.
        QVERIFY(picture.save(screenshot_path()));
        // quiet() names no window size, so this is the size the editor takes without one.
        QCOMPARE(picture.size(), QSize(1130, 870));

        QVERIFY(x.close_window(windows.first()));
        QVERIFY(wait_finished(editor, 40000));
        QCOMPARE(editor->exitCode(), 0);
    }

    // Feeds in a full configuration, quits through the windows and compares what is written back:
    // connections exactly, dock layout by pattern, and a few single tags.
    void quit_writes_the_configuration()
    {
        x_session x;
        QString reason;
        if (!x.start(&reason))
            QSKIP(qPrintable(reason));

        // The two records differ in remember_password. As the comparison below shows, the record
        // with 1 comes back with an empty password and the record with 0 keeps its own.
        const QString keeps = connection_record(QStringLiteral("keeps"), QStringLiteral("anne"), QStringLiteral("0"));
        const QString forgets =
            connection_record(QStringLiteral("forgets"), QStringLiteral("bob"), QStringLiteral("1"));
        // Two docks besides the base dock: one docked and tied to cnid-keeps, one floating with
        // its own size and place and tied to local_id.
        fixture->write_configuration(quiet(
            QStringLiteral("<db_connections>\n<connection>") + keeps + QStringLiteral("</connection>\n<connection>") +
            forgets +
            QStringLiteral("</connection>\n</db_connections><all_docks><base_dock_last_connection>local_id"
                           "</base_dock_last_connection>\n<bw_dock><docked>1</docked>\n<last_connection>cnid-keeps"
                           "</last_connection>\n<dock_display>\n\n</dock_display>\n</bw_dock>\n<bw_dock><docked>0"
                           "</docked><height>300</height><width>420</width><x>700</x><y>80</y>\n<last_connection>"
                           "local_id</last_connection>\n<dock_display>\n\n</dock_display>\n</bw_dock></all_docks>"
                           "<window_width>1130</window_width><window_height>870</window_height>"
                           "<window_left>20</window_left><window_top>10</window_top>")));
        const QString paste = home->data_folder() + QStringLiteral("bw_editor_paste_file");

        QProcess* editor = start_editor(*home, QStringLiteral("xcb"), x.display_name());
        QVERIFY(wait_listening(editor));
        QList<qulonglong> windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = x.windows_of(editor->processId(), title)).isEmpty(), 20000);

        // Made only once the editor is up, so its absence afterwards is the work of quitting and
        // not of starting.
        QVERIFY(make_file(paste));
        // The floating dock may be a window of its own with the same title, so every window found
        // is closed, not just the first.
        for (qulonglong window : windows)
            QVERIFY(x.close_window(window));
        QVERIFY(wait_finished(editor, 40000));
        QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor->exitCode(), 0);
        // The opposite of failed_starts, where the paste file has to stay: only an orderly quit
        // removes it.
        QVERIFY(!QFileInfo::exists(paste));

        bool ok = false;
        const bw_tag_record saved(fixture->read_configuration(&ok));
        QVERIFY(ok);
        // Besides the emptied password, the order is checked: keeps went in first, but forgets is
        // expected first in the saved text.
        QCOMPARE(saved.get_tag(QStringLiteral("db_connections")),
                 QStringLiteral("\n<connection>") +
                     QString(forgets).replace(QStringLiteral("<password>secret</password>"),
                                              QStringLiteral("<password></password>")) +
                     QStringLiteral("</connection>\n<connection>") + keeps + QStringLiteral("</connection>\n"));
        // The docks refer to local_id, yet it must not turn up as a saved connection.
        QVERIFY(!saved.get_tag(QStringLiteral("db_connections")).contains(QStringLiteral("local_id")));

        const QString docks = saved.get_tag(QStringLiteral("all_docks"));
        // The dot also matches line breaks, because a dock display may span several lines, and the
        // inverted greediness makes each .* take as little as it can. Sizes and places are matched
        // only as numbers, with a minus sign allowed for x and y, so a floating dock that was
        // moved or resized on the display still passes. The anchors leave no room for extra docks
        // outside the displays.
        static const QRegularExpression layout(QStringLiteral(
            "^<base_dock_last_connection>local_id</base_dock_last_connection>\n<base_dock_display>\n.*\n"
            "</base_dock_display>\n<bw_dock><docked>1</docked>\n<last_connection>cnid-keeps</last_connection>\n"
            "<dock_display>\n.*\n</dock_display>\n</bw_dock>\n<bw_dock><docked>0</docked><height>[0-9]+</height>"
            "<width>[0-9]+</width><x>-?[0-9]+</x><y>-?[0-9]+</y>\n<last_connection>local_id</last_connection>\n"
            "<dock_display>\n.*\n</dock_display>\n</bw_dock>$"),
            QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption);
        QVERIFY2(layout.match(docks).hasMatch(), qPrintable(docks));
        // This tag was not in the configuration fed in, so the editor must have added it.
        QCOMPARE(saved.get_tag(QStringLiteral("window_maximized")), QStringLiteral("0"));
        // The same width that was fed in, so a start and a quit leave it unchanged.
        QCOMPARE(saved.get_tag(QStringLiteral("window_width")), QStringLiteral("1130"));
        QCOMPARE(saved.get_tag(QStringLiteral("not_first_run")), QStringLiteral("1"));
    }
};

// The test itself runs without a GUI application and needs no display; only the editors it starts
// do.
QTEST_GUILESS_MAIN(tst_main_window_process)
#include "tst_main_window_process.moc"
