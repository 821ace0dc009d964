// The log writer, run in a program folder of the test's own.
#include "bw_tag_record.h"

#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace
{
// Returns just the permission bits, since the mask 0777 cuts off the file type and the special
// bits. A path that cannot be examined gives -1, which equals no mode, so a missing file fails a
// comparison with 0600 instead of passing by accident.
int mode_of(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}
}

// Qt Test runs init and cleanup around every test, and again around every row of a table. A slot
// ending in _data fills the table for the slot of the same name without that ending, so a renamed
// test needs its table renamed too.
class tst_log_writer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editor_log_written_only_when_it_exists();
    void editor_log_line_form_data();
    void editor_log_line_form();
    void dated_record_goes_to_critical_category_and_latest();
    void dated_record_not_written_when_folder_missing();
    void default_path_from_settings_used_unchanged();
    void webserver_daily_plain_log();
    void monitor_record_in_program_logs();
    void category_names_data();
    void category_names();
    void same_group_keeps_folder();
    void group_change_works_path_out_again();
    void markers_in_message_are_neutralised();
    void unwritable_program_folder_falls_back_to_data_folder();
    void logs_are_the_users_only_data();
    void logs_are_the_users_only();

private:
    QString read(const QString& path) const;
    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    QString separated(const QString& category, int level, const QString& message, const QString& suffix) const;

    // Held by pointer so that init can replace it: each test and each table row gets an empty
    // program folder, and no log or settings.txt is carried over from the one before.
    std::unique_ptr<QTemporaryDir> program;
    // Worked out in init and ending in "/", so the tests append file names to it directly.
    QString data_logs;
};

// Both places the writer can use are reset here. The program folder is new, and the logs' parent
// folder under folder_path(0) is deleted, because an editor.log left there by an earlier test
// would switch the editor log on.
void tst_log_writer::init()
{
    program = std::make_unique<QTemporaryDir>();
    QVERIFY(program->isValid());
    bw_tag_record::set_program_folder(program->path());
    data_logs = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/");
    QDir(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow")).removeRecursively();
}

// The override is taken back before the folder it names is deleted, so the static program folder
// does not point at a removed directory between tests.
void tst_log_writer::cleanup()
{
    bw_tag_record::set_program_folder(QString());
    program.reset();
}

// A file that cannot be opened reads as "<missing>". That text matches none of the expected
// records and shows up in the failure message, so an absent file can be told from an empty one.
// The file is opened without text mode, which leaves line ends as they were written.
QString tst_log_writer::read(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// The expected record, with its time as a pattern.
QString tst_log_writer::separated(const QString& category, int level, const QString& message, const QString& suffix) const
{
    // For category "monitor", level 3 and message "watch" this expects a line feed, "bwlogbrk", 14
    // digits, then "monitor", "__server_name__", "3" and "watch", each after a "bwlogsep". The
    // anchors at both ends make a second record in the same file a mismatch. Message and suffix
    // are escaped because the suffix contains parentheses, which would otherwise form a group.
    return QStringLiteral("^\\nbwlogbrk\\d{14}bwlogsep") + category + QStringLiteral("bwlogsep__server_name__bwlogsep") +
           QString::number(level) + QStringLiteral("bwlogsep") + QRegularExpression::escape(message + suffix) +
           QStringLiteral("$");
}

// The editor log is switched on by the presence of its file. Without it the writer still makes the
// folder and works out the path, but drops the record.
void tst_log_writer::editor_log_written_only_when_it_exists()
{
    bw_tag_record log;
    log.write_log(log_warning, QStringLiteral("not written"), log_editor);
    QVERIFY(QFileInfo(data_logs).isDir());
    QVERIFY(!QFileInfo::exists(data_logs + QStringLiteral("editor.log")));
    // For the editor log, log_path holds the full file name. For the dated logs it holds the
    // folder, as dated_record_goes_to_critical_category_and_latest checks.
    QCOMPARE(log.log_path, data_logs + QStringLiteral("editor.log"));
    QVERIFY(QDir(data_logs).entryList(QDir::Files).isEmpty());
}

void tst_log_writer::editor_log_line_form_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("word");
    QTest::newRow("information") << 0 << "";
    QTest::newRow("warning") << 1 << "Warning: ";
    QTest::newRow("critical") << 2 << "Critical: ";
    QTest::newRow("fatal") << 3 << "Fatal: ";
    // Level 7 stands for a value outside the known ones. It must produce a line without a level
    // word, exactly as level 0 does.
    QTest::newRow("unknown level as information") << 7 << "";
}

void tst_log_writer::editor_log_line_form()
{
    QFETCH(int, level);
    QFETCH(QString, word);
    QVERIFY(bw_tag_record::make_folder(data_logs));
    // Writing an empty record creates an empty editor.log, which is what makes the writer use it.
    // The folder has to be made first because write_text_file does not create missing folders.
    QVERIFY(bw_tag_record(QString()).write_text_file(data_logs + QStringLiteral("editor.log")));
    bw_tag_record().write_log(static_cast<e_log_level>(level), QStringLiteral("the message"), log_editor);
    // The entry begins with its line feed instead of ending with one, so a file that was empty
    // before starts with a blank line. The digits are checked by count alone, so the order of day
    // and month is not covered here.
    const QRegularExpression line(QStringLiteral("^\\n\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - ") +
                                  QRegularExpression::escape(word) + QStringLiteral("the message$"));
    const QString text = read(data_logs + QStringLiteral("editor.log"));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

void tst_log_writer::dated_record_goes_to_critical_category_and_latest()
{
    const QString folder = program->path() + QStringLiteral("/default_path/logs/");
    // The test makes this folder because the writer does not: with the program folder in place but
    // no default_path/logs, the record is dropped.
    QVERIFY(QDir().mkpath(folder));
    bw_tag_record log;
    log.write_log(log_critical, QStringLiteral("table broke"), log_shared_classes);
    // The dated logs add the name of the running program in parentheses to the message, here the
    // name of this test. The web server and monitor logs leave the suffix empty.
    const QString suffix = QStringLiteral(" (tst_log_writer)");
    QCOMPARE(log.log_suffix, suffix);
    QCOMPARE(log.log_path, folder);
    const QRegularExpression record(separated(QStringLiteral("shared_classes"), 2, QStringLiteral("table broke"), suffix));
    // One critical call writes the same record to three files: the day's critical file, the day's
    // file of the category, and latest.bwlog.
    for (const QString& name : {QStringLiteral("critical_") + today() + QStringLiteral(".bwlog"),
                                QStringLiteral("shared_classes_") + today() + QStringLiteral(".bwlog"),
                                QStringLiteral("latest.bwlog")})
    {
        const QString text = read(folder + name);
        QVERIFY2(record.match(text).hasMatch(), qPrintable(name + QLatin1Char(':') + text));
    }

    // A warning is not copied to the critical file.
    log.write_log(log_warning, QStringLiteral("second"), log_shared_classes);
    // Each record holds one "bwlogbrk", so counting that marker counts records. After one critical
    // and one warning the critical file has 1 and latest.bwlog has 2.
    QCOMPARE(read(folder + QStringLiteral("critical_") + today() + QStringLiteral(".bwlog")).count(QStringLiteral("bwlogbrk")), 1);
    QCOMPARE(read(folder + QStringLiteral("latest.bwlog")).count(QStringLiteral("bwlogbrk")), 2);
}

void tst_log_writer::dated_record_not_written_when_folder_missing()
{
    bw_tag_record log;
    log.write_log(log_critical, QStringLiteral("nowhere"), log_shared_classes);
    // The writer neither makes the folder nor moves the record to the data folder, because the
    // program folder itself exists and can be written. The move happens only in the case tested by
    // unwritable_program_folder_falls_back_to_data_folder.
    QVERIFY(!QFileInfo::exists(program->path() + QStringLiteral("/default_path")));
    QVERIFY(!QFileInfo::exists(data_logs));
}

void tst_log_writer::default_path_from_settings_used_unchanged()
{
    QTemporaryDir elsewhere;
    const QString with_slash = elsewhere.path() + QStringLiteral("/logs_a/");
    const QString without_slash = elsewhere.path() + QStringLiteral("/logs_b");
    // The log folder is the setting with "logs/" joined on as plain text. A value ending in
    // "/logs_a/" gives "/logs_a/logs/", while one ending in "/logs_b" gives "/logs_blogs/", which
    // is why the second folder is made under that joined name.
    QVERIFY(QDir().mkpath(with_slash + QStringLiteral("logs")));
    QVERIFY(QDir().mkpath(without_slash + QStringLiteral("logs")));

    bw_tag_record settings;
    settings.set_tag(QStringLiteral("default_path"), with_slash);
    QVERIFY(settings.write_text_file(program->path() + QStringLiteral("/settings.txt")));
    bw_tag_record().write_log(log_information, QStringLiteral("a"), log_user);
    QVERIFY(QFileInfo::exists(with_slash + QStringLiteral("logs/user_") + today() + QStringLiteral(".bwlog")));

    // Without its trailing "/" the value runs into "logs/".
    settings.set_tag(QStringLiteral("default_path"), without_slash);
    QVERIFY(settings.write_text_file(program->path() + QStringLiteral("/settings.txt")));
    // A new writer is used for the second setting. One that had already logged to a dated category
    // would keep the folder it worked out before, as same_group_keeps_folder shows.
    bw_tag_record().write_log(log_information, QStringLiteral("b"), log_user);
    QVERIFY(QFileInfo::exists(without_slash + QStringLiteral("logs/user_") + today() + QStringLiteral(".bwlog")));
}

// The web server log is plain text, one file a day, in the logs folder directly under the program
// folder. The test does not make that folder, so the writer has to. There is no suffix and no copy
// in latest.bwlog.
void tst_log_writer::webserver_daily_plain_log()
{
    bw_tag_record log;
    log.write_log(log_warning, QStringLiteral("GET /index.html"), log_webserver);
    const QString file = program->path() + QStringLiteral("/logs/webserver_") + today() + QStringLiteral(".log");
    const QRegularExpression line(QStringLiteral("^\\n\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - Warning: GET /index.html$"));
    const QString text = read(file);
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    QVERIFY(log.log_suffix.isEmpty());
    QVERIFY(!QFileInfo::exists(program->path() + QStringLiteral("/logs/latest.bwlog")));
}

// Monitor records have the separated form of the dated logs, but go to the program folder's own
// logs folder and carry no suffix. Level 3 is copied to the critical file just as level 2 is.
void tst_log_writer::monitor_record_in_program_logs()
{
    bw_tag_record log;
    log.write_log(log_fatal, QStringLiteral("watch"), log_monitor);
    const QString folder = program->path() + QStringLiteral("/logs/");
    const QRegularExpression record(separated(QStringLiteral("monitor"), 3, QStringLiteral("watch"), QString()));
    for (const QString& name : {QStringLiteral("monitor_") + today() + QStringLiteral(".bwlog"),
                                QStringLiteral("critical_") + today() + QStringLiteral(".bwlog"),
                                QStringLiteral("latest.bwlog")})
    {
        const QString text = read(folder + name);
        QVERIFY2(record.match(text).hasMatch(), qPrintable(name + QLatin1Char(':') + text));
    }
}

void tst_log_writer::category_names_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::newRow("1 controller") << 1 << "controller";
    QTest::newRow("4 user") << 4 << "user";
    QTest::newRow("8 shared_classes") << 8 << "shared_classes";
    QTest::newRow("11 first_messages") << 11 << "first_messages";
    QTest::newRow("17 other") << 17 << "other";
    // 42 and -1 lie outside the known categories and must both end up in the "default" file, which
    // is not the same as 17, the real category "other".
    QTest::newRow("42 default") << 42 << "default";
    QTest::newRow("-1 default") << -1 << "default";
}

void tst_log_writer::category_names()
{
    QFETCH(int, category);
    QFETCH(QString, name);
    const QString folder = program->path() + QStringLiteral("/default_path/logs/");
    QVERIFY(QDir().mkpath(folder));
    // Level 9 is unknown as well, and the record is expected to show 0. An unknown number must not
    // reach the file as it stands.
    bw_tag_record().write_log(static_cast<e_log_level>(9), QStringLiteral("m"), static_cast<e_log_category>(category));
    const QString text = read(folder + name + QLatin1Char('_') + today() + QStringLiteral(".bwlog"));
    QVERIFY2(QRegularExpression(separated(name, 0, QStringLiteral("m"), QStringLiteral(" (tst_log_writer)"))).match(text).hasMatch(),
             qPrintable(text));
}

void tst_log_writer::same_group_keeps_folder()
{
    const QString folder = program->path() + QStringLiteral("/default_path/logs/");
    QVERIFY(QDir().mkpath(folder));
    bw_tag_record log;
    log.write_log(log_warning, QStringLiteral("first"), log_shared_classes);
    // Both categories belong to the dated logs, so the folder from the first call is used again.
    // Only the file name follows the category, which is why "second" must still arrive in the user
    // file.
    const QString path = log.log_path;
    log.write_log(log_warning, QStringLiteral("second"), log_user);
    QCOMPARE(log.log_path, path);
    QVERIFY(read(folder + QStringLiteral("shared_classes_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("first")));
    QVERIFY(read(folder + QStringLiteral("user_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("second")));
}

// One writer object goes through editor, dated, web and back to editor. Each step changes the kind
// of log, so a path kept from the step before would put the message in the wrong file, or take a
// folder for a file.
void tst_log_writer::group_change_works_path_out_again()
{
    QVERIFY(bw_tag_record::make_folder(data_logs));
    QVERIFY(bw_tag_record(QString()).write_text_file(data_logs + QStringLiteral("editor.log")));
    const QString dated = program->path() + QStringLiteral("/default_path/logs/");
    QVERIFY(QDir().mkpath(dated));

    bw_tag_record log;
    log.write_log(log_warning, QStringLiteral("to the editor log"), log_editor);
    log.write_log(log_warning, QStringLiteral("to the dated log"), log_shared_classes);
    log.write_log(log_warning, QStringLiteral("to the web log"), log_webserver);
    log.write_log(log_warning, QStringLiteral("editor again"), log_editor);

    const QString editor = read(data_logs + QStringLiteral("editor.log"));
    QVERIFY(editor.contains(QStringLiteral("to the editor log")));
    QVERIFY(editor.contains(QStringLiteral("editor again")));
    // "dated" occurs in the second message alone, so finding it here would mean that the editor
    // path had outlived the change of group.
    QVERIFY(!editor.contains(QStringLiteral("dated")));
    QVERIFY(read(dated + QStringLiteral("shared_classes_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("to the dated log")));
    QVERIFY(read(program->path() + QStringLiteral("/logs/webserver_") + today() + QStringLiteral(".log"))
                .contains(QStringLiteral("to the web log")));
}

void tst_log_writer::markers_in_message_are_neutralised()
{
    const QString folder = program->path() + QStringLiteral("/default_path/logs/");
    QVERIFY(QDir().mkpath(folder));
    // The message tries to end its record and start another of level 3. It holds one "bwlogbrk"
    // and four "bwlogsep", so written unchanged the file would have 2 and 8 of them. The counts 1
    // and 4 below are those of a single real record, and "forged" must survive as ordinary text.
    bw_tag_record().write_log(log_information,
                              QStringLiteral("x\nbwlogbrk20990101000000bwlogsepsecuritybwlogsepsrvbwlogsep3bwlogsepforged"),
                              log_user);
    const QString text = read(folder + QStringLiteral("user_") + today() + QStringLiteral(".bwlog"));
    QCOMPARE(text.count(QStringLiteral("bwlogbrk")), 1);
    QCOMPARE(text.count(QStringLiteral("bwlogsep")), 4);
    QVERIFY(text.contains(QStringLiteral("forged")));
}

void tst_log_writer::unwritable_program_folder_falls_back_to_data_folder()
{
    // A folder that is not there cannot be written either, whoever runs the test.
    bw_tag_record::set_program_folder(program->path() + QStringLiteral("/not_there"));
    // Three calls cover the three routes that lead to the program folder: web server, monitor and
    // dated. All of them must arrive in the same data folder, and the missing program folder must
    // not be created on the way.
    bw_tag_record().write_log(log_warning, QStringLiteral("web"), log_webserver);
    bw_tag_record().write_log(log_warning, QStringLiteral("monitor"), log_monitor);
    bw_tag_record().write_log(log_critical, QStringLiteral("dated"), log_security);
    QVERIFY(!QFileInfo::exists(program->path() + QStringLiteral("/not_there")));
    QVERIFY(read(data_logs + QStringLiteral("webserver_") + today() + QStringLiteral(".log")).contains(QStringLiteral("web")));
    QVERIFY(read(data_logs + QStringLiteral("monitor_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("monitor")));
    QVERIFY(read(data_logs + QStringLiteral("security_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("dated")));
    QVERIFY(read(data_logs + QStringLiteral("critical_") + today() + QStringLiteral(".bwlog")).contains(QStringLiteral("dated")));
}

void tst_log_writer::logs_are_the_users_only_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("where"); // which log folder the record goes to
    QTest::addColumn<bool>("folder_made"); // by the writer, so its mode is ours to set
    QTest::addColumn<QStringList>("files");

    const QString date = today();
    // The number is cast to a log category in the test, and the file names show which one it is.
    // Every row is logged at critical level, so each expects a critical file and latest.bwlog too,
    // except the web server log, which has neither.
    QTest::newRow("web server log, new logs folder in the program folder")
        << 13 << "program" << true << QStringList{"webserver_" + date + ".log"};
    QTest::newRow("monitor log, new logs folder in the program folder")
        << 9 << "program" << true
        << QStringList{"monitor_" + date + ".bwlog", "critical_" + date + ".bwlog", "latest.bwlog"};
    QTest::newRow("dated log in the existing default folder")
        << 8 << "default" << false
        << QStringList{"shared_classes_" + date + ".bwlog", "critical_" + date + ".bwlog", "latest.bwlog"};
    QTest::newRow("dated log in a folder the settings name, outside the data folder")
        << 4 << "settings" << false << QStringList{"user_" + date + ".bwlog", "critical_" + date + ".bwlog", "latest.bwlog"};
    QTest::newRow("logs moved to the data folder")
        << 16 << "data" << true << QStringList{"security_" + date + ".bwlog", "critical_" + date + ".bwlog", "latest.bwlog"};
}

// Logs tell what the user did and where: every file the writer creates is the
// user's only, and so is every folder it makes, wherever it lies.
void tst_log_writer::logs_are_the_users_only()
{
    QFETCH(int, category);
    QFETCH(QString, where);
    QFETCH(bool, folder_made);
    QFETCH(QStringList, files);
    // With this mask a file created in the ordinary way would be 0644 and a folder 0755. The modes
    // 0600 and 0700 found below must therefore come from the writer itself and not from a strict
    // mask of whoever runs the test.
    const mode_t saved_mask = ::umask(022);

    QTemporaryDir elsewhere;
    QString folder;
    if (where == QLatin1String("program"))
        folder = program->path() + QStringLiteral("/logs/");
    else if (where == QLatin1String("default"))
    {
        folder = program->path() + QStringLiteral("/default_path/logs/");
        QVERIFY(QDir().mkpath(folder));
    }
    else if (where == QLatin1String("settings"))
    {
        folder = elsewhere.path() + QStringLiteral("/shared/logs/");
        QVERIFY(QDir().mkpath(folder));
        bw_tag_record settings;
        settings.set_tag(QStringLiteral("default_path"), elsewhere.path() + QStringLiteral("/shared/"));
        QVERIFY(settings.write_text_file(program->path() + QStringLiteral("/settings.txt")));
    }
    else
    {
        folder = data_logs;
        // With no usable program folder the record moves to data_logs. init has deleted that
        // folder, so the writer makes it and its mode can be checked.
        bw_tag_record::set_program_folder(program->path() + QStringLiteral("/not_there"));
    }

    // The mask is put back right after this call, ahead of the comparisons below, because a
    // failing one returns from the function at once.
    bw_tag_record().write_log(log_critical, QStringLiteral("who did what"), static_cast<e_log_category>(category));
    ::umask(saved_mask);

    // In the other rows the test made the folder with mkpath, so its mode says nothing about the
    // writer. The files inside must be private in every row.
    if (folder_made)
        QCOMPARE(mode_of(folder), 0700);
    for (const QString& name : files)
    {
        QVERIFY2(read(folder + name).contains(QStringLiteral("who did what")), qPrintable(name));
        QCOMPARE(mode_of(folder + name), 0600);
    }
}

// This main creates a QCoreApplication without any GUI, so the test runs where there is no
// display. The moc output is included below because the class with Q_OBJECT is declared in a
// source file.
QTEST_GUILESS_MAIN(tst_log_writer)
#include "tst_log_writer.moc"
