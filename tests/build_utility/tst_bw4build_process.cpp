// bw4build as the editor starts it: a child process on a loopback port.
#include "bw_test_build_host.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Apart from links_no_gui_library, the tests run the real program through a bw_test_build_host.
// Its fields, set before start(), choose what the editor's side answers and when. Exit code and
// commands are judged after wait_for_end().
class tst_bw4build_process : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void links_no_gui_library();
    void bad_port_ends_at_once_data();
    void bad_port_ends_at_once();
    void whole_life();
    void frames_split_byte_by_byte_and_merged();
    void close_down_mid_build_stops_it();
    void close_down_before_start_in_one_read();
    void nothing_listening();
    void inactivity_ends_the_process();
    void reply_reaches_the_editor_before_inactivity_end();

private:
    QString fixture() const { return QStringLiteral(BW_TEST_DATA "/basic"); }
    // A copy of the fixture's style folder with one large file beside.
    QString large_style(QTemporaryDir& dir, int megabytes);
};

// The largest buffer the kernel gives a loopback socket of one direction
// (the last of the three figures in /proc/sys/net/ipv4/<name>).
static int kernel_buffer_limit(const char* name)
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The figures are parted by white space, which simplified() reduces to single blanks. A line
    // such as "4096 131072 6291456" gives 6291456. An unreadable file counts as 0, and the caller
    // then falls back on its own least size.
    const QList<QByteArray> figures = file.readAll().simplified().split(' ');
    return figures.isEmpty() ? 0 : figures.last().toInt();
}

// Qt Test calls this before each test function and again for each data row, so
// bad_port_ends_at_once gets it four times.
void tst_bw4build_process::init()
{
    bw_test_build_host::start_editor_log();
}

// Returns the new folder with a closing slash, because file names are appended to it directly. The
// folder is removed together with dir, so the callers declare dir ahead of the host and it
// outlives the run that reads from it.
QString tst_bw4build_process::large_style(QTemporaryDir& dir, int megabytes)
{
    const QString style = dir.path() + QStringLiteral("/style/");
    QDir().mkpath(style);
    const QDir source(fixture() + QStringLiteral("/style"));
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), style + name);
    QFile big(style + QStringLiteral("large.bin"));
    big.open(QIODevice::WriteOnly);
    // One MiB of varied bytes, for instance 218 at index 7 (217 + 1), written once per megabyte
    // asked for.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + i / 7) & 0xff);
    // The file is closed when the function returns, which flushes the last bytes before the build
    // can read them.
    for (int i = 0; i < megabytes; ++i)
        big.write(block);
    return style;
}

void tst_bw4build_process::links_no_gui_library()
{
    bw_test_build_host host;
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {host.program()});
    // waitForFinished is also false when ldd could not be started, so a system without it skips
    // the test instead of failing it.
    if (!ldd.waitForFinished(20000) || ldd.exitCode() != 0)
        QSKIP("ldd is not available");
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // These two checks show that the listing is a real one. On an empty listing the two below
    // would pass and prove nothing.
    QVERIFY(libraries.contains(QLatin1String("libQt5Core")));
    QVERIFY(libraries.contains(QLatin1String("libQt5Network")));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Gui")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Widgets")), qPrintable(libraries));
}

void tst_bw4build_process::bad_port_ends_at_once_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("zero") << QStringList{QStringLiteral("0")};
    // 70000 does not fit the 16 bits of a port number. Cut down to them it would become 4464, a
    // port that looks valid.
    QTest::newRow("too large") << QStringList{QStringLiteral("70000")};
    QTest::newRow("not a number") << QStringList{QStringLiteral("abc")};
}

void tst_bw4build_process::bad_port_ends_at_once()
{
    QFETCH(QStringList, arguments);
    bw_test_build_host host;
    host.start(arguments);
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.process()->exitStatus(), QProcess::NormalExit);
    // Unix keeps the low eight bits of an exit status, so -1 would read as 255 here too.
    QCOMPARE(host.exit_code(), 255);
    QVERIFY(bw_test_build_host::editor_log().contains(QLatin1String("Fatal: Port not found. Build start failure.")));
    // The process has to give up before it tries to connect.
    QCOMPARE(host.connections, 0);
}

void tst_bw4build_process::whole_life()
{
    bw_test_build_host host;
    host.fixture_folder = fixture();
    // Type 5 is a preview, whose reply carries the files as a list rather than as a pack.
    host.publish_type = 5;
    host.start();
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    QCOMPARE(host.connections, 1);

    QCOMPARE(host.commands.first(), QStringLiteral("build_ready"));
    QCOMPARE(host.commands.last(), QStringLiteral("build_finished"));
    for (const QString& token : host.tokens)
        QCOMPARE(token, host.token());

    QList<int> percents;
    QStringList keys;
    for (const auto& entry : host.progress)
    {
        percents << entry.percent;
        keys << entry.feedback;
    }
    // One progress per screen of the two in the fixture's list.
    QCOMPARE(percents, (QList<int>{7, 8, 9, 10, 11, 52, 95}));
    // Entry by entry these belong to the percents above: msg_0 to 7 and 8, msg_1 to 9 and 10,
    // msg_2 to the two screens at 11 and 52, and msg_3 to 95.
    QCOMPARE(keys, (QStringList{QStringLiteral("publish.build_msg_0"), QStringLiteral("publish.build_msg_0"),
                                QStringLiteral("publish.build_msg_1"), QStringLiteral("publish.build_msg_1"),
                                QStringLiteral("publish.build_msg_2"), QStringLiteral("publish.build_msg_2"),
                                QStringLiteral("publish.build_msg_3")}));

    // The two fixed pages come first, then the style folder's files in name order, moved under
    // buttons/.
    QCOMPARE(host.file_names.mid(0, 5),
             (QStringList{QStringLiteral("blank.html"), QStringLiteral("screen_size.html"), QStringLiteral("buttons/back0.png"),
                          QStringLiteral("buttons/background.png"), QStringLiteral("buttons/extra.css")}));
    QFile background(fixture() + QStringLiteral("/style/background.png"));
    QVERIFY(background.open(QIODevice::ReadOnly));
    QCOMPARE(host.file_data.at(3), background.readAll());
    // The placeholders of the page must have been filled in: the message is there and no
    // __screen_size_ marker is left.
    const QString size_page = QString::fromUtf8(host.file_data.at(1));
    QVERIFY(size_page.contains(QLatin1String("Screen too small")));
    QVERIFY(!size_page.contains(QLatin1String("__screen_size_")));
    for (const QString& name : host.file_names)
        QVERIFY(!name.startsWith(QLatin1Char('/')));
}

// Single-byte writes make the process gather a text over many reads. The three texts follow each
// other directly, so it also has to find where one ends and the next begins.
void tst_bw4build_process::frames_split_byte_by_byte_and_merged()
{
    bw_test_build_host host;
    host.fixture_folder = fixture();
    host.chunk_size = 1;
    QString long_text = QStringLiteral("<cmd>no_such_command</cmd><filler>");
    // The opening takes 34 characters, so 156 letters a bring the text to 190. TAILMARK then fills
    // positions 190 to 197, and two letters z complete the first 200 characters.
    while (long_text.size() < 190)
        long_text += QLatin1Char('a');
    long_text += QStringLiteral("TAILMARK") + QString(300, QLatin1Char('z')) + QStringLiteral("</filler>");
    // An unknown command and two starts in one write, each byte on its own.
    host.answer_to_ready = QStringList{long_text, host.start_text(), host.start_text()};
    host.start();
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    // The second start must not lead to a second build: one reply, and the seven progress messages
    // of a single run.
    QCOMPARE(host.commands.count(QStringLiteral("build_finished")), 1);
    QCOMPARE(host.progress.size(), 7);

    const QString log = bw_test_build_host::editor_log();
    QVERIFY(log.contains(QLatin1String("Warning: Build called within the build process for a second time.")));
    // The logged text ends after the second z. The 201st character, a third z, must not be in the
    // log, which pins the cut at exactly 200.
    const QString logged = QStringLiteral("Unrecognized message: ") + long_text.left(200);
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(!log.contains(long_text.left(201)));
}

void tst_bw4build_process::close_down_mid_build_stops_it()
{
    QTemporaryDir dir;
    bw_test_build_host host;
    host.fixture_folder = fixture();
    // The 24 MiB file keeps the build busy long enough for close_down to be read before the reply
    // goes out.
    host.style_folder = large_style(dir, 24);
    // Sent before the build begins, read while it runs.
    host.close_down_behind_start = true;
    host.start();
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    // An exit code of 0 alone would not tell a stopped build from a completed one; the absent
    // reply does.
    QVERIFY(!host.finished);
    QCOMPARE(host.connections, 1);
}

void tst_bw4build_process::close_down_before_start_in_one_read()
{
    bw_test_build_host host;
    host.fixture_folder = fixture();
    // The start can already lie in the process's read buffer when close_down is handled. It must
    // not be acted on, so build_ready stays the sole command.
    host.answer_to_ready = QStringList{QStringLiteral("<cmd>close_down</cmd>"), host.start_text()};
    host.start();
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    QCOMPARE(host.commands, QStringList{QStringLiteral("build_ready")});
}

void tst_bw4build_process::nothing_listening()
{
    // Port 0 lets the system pick a free port. Closing the server leaves a number that nothing
    // listens on, so the connection is refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    bw_test_build_host host;
    // No editor is there to send close_down, so the process ends by its inactivity limit,
    // shortened to 300 ms for the test.
    host.environment.insert(QStringLiteral("BW4_TEST_INACTIVITY_MS"), QStringLiteral("300"));
    host.start({QString::number(port)});
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    QVERIFY(bw_test_build_host::editor_log().contains(QLatin1String("bw_client: ConnectionRefusedError")));
}

void tst_bw4build_process::inactivity_ends_the_process()
{
    bw_test_build_host host;
    host.fixture_folder = fixture();
    // The process connects and reports that it is ready, then gets no answer and has to end by
    // itself.
    host.answer_build_ready = false;
    host.environment.insert(QStringLiteral("BW4_TEST_INACTIVITY_MS"), QStringLiteral("300"));
    host.start();
    QVERIFY(host.wait_for_end());
    QCOMPARE(host.exit_code(), 0);
    QCOMPARE(host.commands, QStringList{QStringLiteral("build_ready")});
}

void tst_bw4build_process::reply_reaches_the_editor_before_inactivity_end()
{
    // The editor reads nothing for a while after progress 95 and never sends
    // close_down: the inactivity end comes while the reply is still queued.
    QTemporaryDir dir;
    bw_test_build_host host;
    host.fixture_folder = fixture();
    // More than the kernel's buffers on both ends can hold, or the whole reply
    // leaves the process at once and nothing is left queued in it.
    const int buffers = kernel_buffer_limit("tcp_rmem") + kernel_buffer_limit("tcp_wmem");
    // The size in MiB is the buffers plus 8 to spare, but at least 24. Buffers of 6 and 4 MiB give
    // 18, so 24 is used; two of 32 MiB give 72.
    host.style_folder = large_style(dir, qMax(24, buffers / (1024 * 1024) + 8));
    host.close_down_after_result = false;
    host.pause_reading_at_percent = 95;
    // This has to stay longer than the 1000 ms limit set below. Otherwise the editor reads again
    // before the limit runs out, and the case is no longer tested.
    host.resume_after_ms = 1500;
    host.environment.insert(QStringLiteral("BW4_TEST_INACTIVITY_MS"), QStringLiteral("1000"));
    host.start();
    QVERIFY(host.wait_for_end(60000));
    QCOMPARE(host.exit_code(), 0);
    // What the kernel still holds arrives once the editor reads again.
    QTRY_VERIFY_WITH_TIMEOUT(host.finished, 20000);
    const int large = host.file_names.indexOf(QStringLiteral("buttons/large.bin"));
    // A reply cut short would show here as a missing file or as one smaller than its source on
    // disk.
    QVERIFY(large >= 0);
    QCOMPARE(host.file_data.at(large).size(), QFileInfo(host.style_folder + QStringLiteral("large.bin")).size());
}

QTEST_GUILESS_MAIN(tst_bw4build_process)
#include "tst_bw4build_process.moc"
