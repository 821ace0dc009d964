/*
 * Drives a whole publish from the editor against a test server in the same thread. start() fills
 * the server's database from the fixture files, connects a dock to it, logs on and syncs; open()
 * shows the content and lets prepare_build() give the editor its settings, style files and preview
 * port; publish() then starts a run and waits for its end. They must be called in that order, as
 * each uses what the one before set up. Messages and warnings are collected all along for the test
 * to check.
 */
#include "bw_test_publish_session.h"
#include "editor_folder_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_tag_record.h"

QString bw_test_publish_session::content_id()
{
    return QStringLiteral("C9");
}

// An unreadable file gives an empty string and no error, so a misnamed fixture shows up later as
// an empty record.
QString bw_test_publish_session::fixture_file(const QString& name)
{
    QFile file(QStringLiteral(BW_PUBLISH_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Fills `folder` with links to everything in the program folder, then puts "bw4build" under the
// name the editor looks for. The folder must exist and hold none of these names yet, since
// QFile::link() does not overwrite. The program folder is switched last, when all links are in
// place.
bool bw_test_publish_session::use_real_build_program(const QString& folder)
{
    const QString real = bw_tag_record::program_folder();
    for (const QFileInfo& entry : QDir(real).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
    {
        if (!QFile::link(entry.absoluteFilePath(), folder + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    // The name depends on the running test program, so each test executable needs its own link.
    const QString build = folder + QLatin1Char('/')
                          + bw_edit::build_program_name(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // Removes just the link made by the loop, if there is one; the file it points to stays.
    QFile::remove(build);
    if (!QFile::link(real + QStringLiteral("/bw4build"), build))
        return false;
    bw_tag_record::set_program_folder(folder);
    return true;
}

bool bw_test_publish_session::start(const QString& specification, bool check_images)
{
    // Details set by the test before start() are kept.
    if (server.log_on().user_details.isEmpty())
        server.log_on().user_details = QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name>"
                                                      "<last_name>Lee</last_name><username>ann</username>");
    server.database().set_record(QStringLiteral("content_records"), fixture_file(QStringLiteral("content_record.txt")));
    for (const QString& name : QDir(QStringLiteral(BW_PUBLISH_FIXTURES "/screens")).entryList(QDir::Files))
    {
        // One letter per screen before every object id: the editor refuses ids
        // repeated across screens, which the fixture's build alone allows.
        QString text = fixture_file(QStringLiteral("screens/") + name);
        // The fifth character of the bwid has to differ between the screens. With "X" there,
        // "bw_object-7" becomes "bw_object-X7". The whole text is changed before it is parsed, so
        // ids and the references to them stay in step.
        const QString bwid = bw_tag_record(text).get_tag(QStringLiteral("bwid"));
        text.replace(QStringLiteral("bw_object-"), QStringLiteral("bw_object-") + bwid.mid(4, 1));
        bw_tag_record screen(text);
        screen.set_tag(QStringLiteral("content_id"), content_id());
        screen.set_tag(QStringLiteral("status"), QStringLiteral("1"));
        server.database().set_record(QStringLiteral("content_edit"), screen.data);
    }
    server.sync().packs = 1;
    if (!server.start())
        return false;
    data = std::make_unique<QTemporaryDir>();
    // Made after server.start(), as the port is not known earlier.
    bw_tag_record record(bw_sync_fixture::connection_record(server.port()));
    record.set_tag(QStringLiteral("check_published_images"), check_images ? QStringLiteral("2") : QStringLiteral("1"));
    connection = std::make_unique<test_connect>(record.data, data->path() + QLatin1Char('/'),
                                                bw_sync_fixture::connection_strings());
    // The connection's time-outs as the product has them: its timers only ever
    // end calls, and scaled down a loaded machine overruns them while a build
    // runs beside the server in this thread; the connection then checks itself,
    // the dock sets its pages up again and the publish under way is ended.
    connection->scale = 1.0;
    dock = std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, specification,
                                     QList<bw_connect*>{connection.get()}, record.get_tag(QStringLiteral("connection_id")),
                                     QString());
    page = dock->page_content;
    if (!page || !page->editor)
        return false;
    // Both collectors are connected before the log-on, so that messages from the log-on and sync
    // are caught too.
    QObject::connect(page, &bw_page_content::msg_display, connection.get(), [this](QString text) {
        if (!text.isEmpty())
            messages << text;
    });
    QObject::connect(connection.get(), &bw_connect::warning_message, connection.get(),
                     [this](QString text) { warnings << text; });
    if (!bw_sync_fixture::log_on_and_sync(*connection))
        return false;
    bw_edit* e = editor();
    return bw_sync_fixture::wait_for([e]() { return e->content_edit_table && e->server_connection; });
}

bool bw_test_publish_session::open()
{
    bw_edit* e = editor();
    if (!bw_sync_fixture::wait_for([e]() { return e->content_edit_table && e->server_connection; }))
        return false;
    page->view_button_slot(content_id());
    return prepare_build();
}

// The content must already be shown: an empty tree ends this with false. The style files are
// copied into the temporary folder and the editor is pointed at the copy, so the fixtures are not
// what it works on.
bool bw_test_publish_session::prepare_build()
{
    bw_edit* e = editor();
    if (!e->tree || e->tree->topLevelItemCount() == 0)
        return false;
    e->database_settings = bw_tag_record(fixture_file(QStringLiteral("database_settings.txt")));
    const QString style = data->path() + QStringLiteral("/style/");
    QDir().mkpath(style);
    const QDir source(QStringLiteral(BW_PUBLISH_FIXTURES "/style"));
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), style + name);
    e->visual_style_folder = style;
    e->visual_style_settings = bw_tag_record();
    e->visual_style_settings.read_text_file(style + QStringLiteral("style.txt"));
    e->spec.set_tag_int(QStringLiteral("local_preview_port"), free_port());
    return true;
}

// No editor counts as not idle. The progress dialog and the upload are checked too, as either may
// outlast the build process.
bool bw_test_publish_session::idle() const
{
    const bw_edit* e = editor();
    return e && !e->build_link.build_active && !e->build_link.build_process && !e->build_link.build_progress_dialog
           && !e->build_link.uploading;
}

// Needs open() to have succeeded, as the editor and the first tree item are used unchecked. `done`
// is called again and again while events run, so it should only look and change nothing.
bool bw_test_publish_session::publish(int code, const std::function<bool()>& done)
{
    bw_edit* e = editor();
    e->tree->setCurrentItem(e->tree->topLevelItem(0));
    e->publish_slot(QString(), code);
    // Both are needed: idle() is just as true when nothing has been started, and done() may hold
    // while the build is still winding up. The limit is 60 seconds.
    const bool over = QTest::qWaitFor([&]() { return done() && idle(); }, 60000);
    // Prints each part of the condition, so a time-out in a log shows which one was holding it up.
    if (!over)
        qWarning("publish not over: done %d active %d process %d dialog %d uploading %d pending %d", int(done()),
                 int(e->build_link.build_active), int(!e->build_link.build_process.isNull()),
                 int(!e->build_link.build_progress_dialog.isNull()), int(e->build_link.uploading),
                 int(e->build_link.publish_pending));
    return over;
}

// Null until start() has made the dock and its page.
bw_edit* bw_test_publish_session::editor() const
{
    return page ? page->editor.data() : nullptr;
}
