// Publishing to the server: the upload's file name, version number and
// settings command worked out without a server; the content page's upload
// rows; and both uploads end to end with the real bw4build, a real dock and
// connection logged on to the test server over loopback, with their failures.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "bw_ask_user.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_encrypt.h"
#include "bw_image_checker.h"
#include "bw_page_content.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_server.h"
#include "bw_test_publish_session.h"
#include "bw_test_server_upload.h"
#include "bw_time_scale.h"
#include "test_connect.h"

namespace
{

// Stands in for the person at the keyboard: both kinds of question get yes at once, so a publish
// doesn't stop at a prompt. Each message text is kept in the order asked; the window and the title
// are dropped.
class yes_user : public bw_ask_user
{
public:
    QStringList asked;
    bool question(QWidget*, QString, QString message) override
    {
        asked << message;
        return true;
    }
    // Goes through question(), so a warning is recorded in the same list as a plain question.
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        return question(parent, title, message);
    }
};

// Holds the editor's clock still. A command that carries the date can then be compared as one
// whole string.
class fixed_time_edit : public bw_edit
{
public:
    using bw_edit::bw_edit;
    QDateTime fixed;

protected:
    QDateTime now() const override { return fixed; }
};

// Gives an empty string when the file can't be opened. initTestCase() checks for that once, before
// the tests build pages from this text.
QString installed_specification()
{
    QFile file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The content page's section, as the dock hands it to the page.
QString content_section()
{
    // The file is read again on each call. Only these two elements are taken from it, each wrapped
    // again in its own tag, because get_tag() gives the content without the tag.
    const bw_tag_record installed(installed_specification());
    return QStringLiteral("<content_spec>") + installed.get_tag(QStringLiteral("content_spec"))
           + QStringLiteral("</content_spec><application_title>") + installed.get_tag(QStringLiteral("application_title"))
           + QStringLiteral("</application_title>");
}

// Both ends are included: versions(3, 4) gives version3 holding f3 and version4 holding f4. It
// gives an empty string when from is greater than to.
QString versions(int from, int to)
{
    QString text;
    for (int n = from; n <= to; ++n)
        text += QStringLiteral("<version%1><version_file>f%1</version_file></version%1>").arg(n);
    return text;
}

// Set during static initialisation, before QTEST_MAIN creates the application, so content_id() has
// to work without one.
const QString content_id = bw_test_publish_session::content_id();

} // namespace

// Qt Test runs the private slots in the order declared, and runs a test once for each row of its
// _data slot. Tests build their own editor, page or session. What they share is the installed
// user, the cipher, the specification text and the folder of the build program.
class tst_edit_upload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void version_number_data();
    void version_number();
    void file_name_data();
    void file_name();
    void new_version_command_data();
    void new_version_command();
    void refused_at_the_start_data();
    void refused_at_the_start();
    void review_entries_data();
    void review_entries();

    void page_upload_update();
    void page_upload_complete_data();
    void page_upload_complete();
    void page_feedback_data();
    void page_feedback();

    void new_version_end_to_end();
    void preview_end_to_end();
    void image_review_data();
    void image_review();
    void failures_data();
    void failures();

private:
    using session = bw_test_publish_session;

    // Deleted with its contents when the test object goes, so the build program set up in it lasts
    // for the whole run.
    QTemporaryDir program_folder;
    QString specification;
    // Installed by address in initTestCase(). As a member it outlives the editors and sessions,
    // which are local to the tests.
    yes_user user;
    bw_encrypt cipher;
};

// Qt Test runs this once before the other slots and skips the tests if a check here fails. Without
// the specification text the pages would have no messages to compare, and without the build
// program the end to end tests could not publish.
void tst_edit_upload::initTestCase()
{
    bw_ask_user::install(&user);
    // Holds for the whole run, as no test here sets it back. The connection's own scale, which
    // failures() changes, is a separate value.
    bw_time_scale::set_factor(0.01);
    cipher.initialize();
    specification = installed_specification();
    QVERIFY(!specification.isEmpty());
    QVERIFY(bw_test_publish_session::use_real_build_program(program_folder.path()));
}

// Runs after each data row as well as after each plain test, so asked.first() in a test is the
// first question of that test and not one left from before.
void tst_edit_upload::cleanup()
{
    user.asked.clear();
}

// ---- without a server -------------------------------------------------------

void tst_edit_upload::version_number_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("expected");
    // The search starts at the current version and goes up past the numbers held: 3 and 4 are
    // taken, so 5 is the answer.
    QTest::newRow("3 and 4 held, current 3") << QStringLiteral("<current_version>3</current_version>") + versions(3, 4) << 5;
    // The current version itself is given when the record has no element for it, so the answer
    // isn't simply one more than current_version.
    QTest::newRow("current 6 not held") << QStringLiteral("<current_version>6</current_version>") + versions(0, 5) << 6;
    // With no current_version the search starts at 0.
    QTest::newRow("nothing published") << QStringLiteral("<name>x</name>") << 0;
    // It is the presence of the element that counts, not its content: version0 is empty here, yet
    // 0 is passed over.
    QTest::newRow("an empty element is held") << QStringLiteral("<version0></version0>") << 1;
    QTest::newRow("999 is the last") << QStringLiteral("<current_version>999</current_version>") << 999;
    // Numbers run from 0 to 999, and -1 says that none is free.
    QTest::newRow("every number held") << versions(0, 999) << -1;
    // The search doesn't wrap round: 0 to 999 are all free here, but a start at 1000 still gives
    // -1.
    QTest::newRow("current 1000") << QStringLiteral("<current_version>1000</current_version>") << -1;
}

void tst_edit_upload::version_number()
{
    QFETCH(QString, record);
    QFETCH(int, expected);
    QCOMPARE(bw_edit::next_version_number(bw_tag_record(record)), expected);
}

void tst_edit_upload::file_name_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("start");
    // Type 9 is a new version and type 8 a preview. The two differ in the middle of the name:
    // _v2__ against _preview_v12__.
    QTest::newRow("new version") << QStringLiteral("C9") << 9 << 2 << QStringLiteral("C9_v2__");
    QTest::newRow("preview") << QStringLiteral("C9") << 8 << 12 << QStringLiteral("C9_preview_v12__");
    // Dashes in the id become underscores, so the whole name is free of dashes, which file_name()
    // checks for each row.
    QTest::newRow("dashes of the id") << QStringLiteral("c-1-a") << 9 << 0 << QStringLiteral("c_1_a_v0__");
}

void tst_edit_upload::file_name()
{
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(int, version);
    QFETCH(QString, start);
    const QString name = bw_edit::upload_file_name(id, type, version);
    QVERIFY2(!name.contains(QLatin1Char('-')), qPrintable(name));
    // The tail has the shape of a lower-case UUID, 8-4-4-4-12 hex digits, with underscores for
    // dashes. The start is escaped so that it matches literally, and \A and \z tie the pattern to
    // the whole name, so that even a trailing newline would fail.
    const QRegularExpression form(QStringLiteral("\\A") + QRegularExpression::escape(start)
                                  + QStringLiteral("[0-9a-f]{8}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{12}\\z"));
    QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
    // The same arguments must give another name, so two uploads with the same version number don't
    // share one.
    QVERIFY(name != bw_edit::upload_file_name(id, type, version));
}

void tst_edit_upload::new_version_command_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // The commands are compared as whole strings, so the order of the elements is part of what is
    // checked. A preview changes a single field, preview_available; the version number and file
    // name passed in don't appear.
    QTest::newRow("preview") << 8
                             << QStringLiteral("<cmd>editor_c_edit_new_version_settings</cmd><content0><bwid>c-7</bwid>"
                                               "<change_list><tag>preview_available</tag></change_list><change_data>"
                                               "<preview_available>1</preview_available></change_data></content0>");
    // The change list names the three fields that the change data carries. A new version also sets
    // preview_available back to 0. The version name uses the short date format and version_date
    // the long one: 4 March 2026 at 05:06:07 gives 04/03/2026 and 2026-03-04 05:06:07.
    QTest::newRow("new version")
        << 9
        << QStringLiteral("<cmd>editor_c_edit_new_version_settings</cmd><content0><bwid>c-7</bwid>"
                          "<change_list><tag>current_version</tag><tag>version4</tag><tag>preview_available</tag></change_list>"
                          "<change_data><version4><version_file>c_7_v4__x</version_file>"
                          "<version_name>04/03/2026</version_name>"
                          "<version_instigator><in_id>u-me</in_id><in_first_name>Ann</in_first_name>"
                          "<in_last_name>Lee</in_last_name><in_username>ann</in_username></version_instigator>"
                          "<version_date>2026-03-04 05:06:07</version_date><xsize>800</xsize><ysize>600</ysize>"
                          "</version4><current_version>4</current_version><preview_available>0</preview_available>"
                          "</change_data></content0>");
}

void tst_edit_upload::new_version_command()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    fixed_time_edit editor(nullptr, content_section(), QString());
    editor.fixed = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    editor.content_id = QStringLiteral("c-7");
    // Supplies version_instigator: the user's bwid, first_name, last_name and username come out
    // under the same names with in_ in front, bwid as in_id.
    editor.user_record = bw_tag_record(QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name>"
                                                      "<last_name>Lee</last_name><username>ann</username>"));
    editor.database_settings = bw_tag_record(QStringLiteral("<date_format_short>dd/MM/yyyy</date_format_short>"
                                                            "<date_format_long_day>yyyy-MM-dd hh:mm:ss</date_format_long_day>"));
    // These two become xsize and ysize in the version's element.
    editor.screen_width = 800;
    editor.screen_height = 600;
    QCOMPARE(editor.make_new_version_command(type, 4, QStringLiteral("c_7_v4__x")), expected);
}

void tst_edit_upload::refused_at_the_start_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("refusal");   // empty: the publish goes on to the save
    const QString none;
    QTest::newRow("accepted") << 9 << true << QStringLiteral("c-1") << none << none;
    QTest::newRow("preview accepted") << 8 << true << QStringLiteral("c-1") << none << none;
    QTest::newRow("personal database") << 9 << false << QStringLiteral("c-1") << none
                                       << QStringLiteral("publish.upload_needs_server");
    QTest::newRow("preview, personal database") << 8 << false << QStringLiteral("c-1") << none
                                                << QStringLiteral("publish.upload_needs_server");
    // Type 7 goes on without a server, so the need for one is tied to the upload types 8 and 9 and
    // not to publishing as a whole.
    QTest::newRow("export on the personal database") << 7 << false << QStringLiteral("c-1") << none << none;
    // The id becomes part of a file name, so an empty id, path separators, a leading dot, two dots
    // in a row and control characters are refused. In the row name the newline and the zero
    // character are spelled out, because a C string would end at the zero.
    for (const QString& id : {QString(), QStringLiteral("../c"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                              QStringLiteral(".c"), QStringLiteral("a..b"), QStringLiteral("a\nb"),
                              QStringLiteral("a") + QChar(0) + QStringLiteral("b")})
        QTest::newRow(qPrintable(QStringLiteral("id '") + QString(id).replace(QChar(0), QStringLiteral("\\0")).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                 + QLatin1Char('\'')))
            << 9 << true << id << none << QStringLiteral("publish.upload_bad_content_id");
    QTest::newRow("no free version number") << 9 << true << QStringLiteral("c-1") << versions(0, 999)
                                            << QStringLiteral("publish.no_free_version");
    // A preview needs a free number too, as its file name carries one. Current version 1000 leaves
    // none, just as in version_number_data().
    QTest::newRow("preview, no free version number") << 8 << true << QStringLiteral("c-1")
                                                     << QStringLiteral("<current_version>1000</current_version>")
                                                     << QStringLiteral("publish.no_free_version");
}

// Uses a bare editor with no dock. An accepted publish shows itself by asking once for the content
// to be saved. A refused one shows exactly one message, asks for no save and leaves neither a
// progress dialog nor a build process behind.
void tst_edit_upload::refused_at_the_start()
{
    QFETCH(int, type);
    QFETCH(bool, server);
    QFETCH(QString, id);
    QFETCH(QString, record);
    QFETCH(QString, refusal);
    bw_edit editor(nullptr, content_section(), QString());
    editor.server_connection = server;
    editor.content_id = id;
    editor.content_record = bw_tag_record(QStringLiteral("<name>x</name>") + record);
    QSignalSpy shown(&editor, &bw_edit::msg_display);
    QSignalSpy save(&editor, &bw_edit::check_for_content_save);
    editor.publish(type, QString(), QString());
    if (refusal.isEmpty())
    {
        QCOMPARE(save.count(), 1);
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(save.count(), 0);
    QCOMPARE(shown.count(), 1);
    // Checked before the comparison, because a message missing from the specification would
    // otherwise match an empty display.
    QVERIFY(!editor.text(refusal).isEmpty());
    QCOMPARE(shown.first().first().toString(), editor.text(refusal));
    QVERIFY(!editor.build_link.build_progress_dialog && !editor.build_link.build_process);
}

void tst_edit_upload::review_entries_data()
{
    QTest::addColumn<QString>("images");
    QTest::addColumn<QStringList>("expected");   // "caption=data" per entry
    // Makes numbered elements of one kind: elements(2, "pic_image") gives bw1_pic_image holding d1
    // and bw2_pic_image holding d2.
    auto elements = [](int count, const QString& kind) {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += QStringLiteral("<bw%1_%2>d%1</bw%1_%2>").arg(i).arg(kind);
        return text;
    };
    QStringList first_200;
    for (int i = 1; i <= 200; ++i)
        first_200 << QStringLiteral("S: %1=d%1").arg(i);
    // The caption is the label, a colon and a number that runs on across both kinds: the drag is 1
    // and the picture 2.
    QTest::newRow("drags then pictures")
        << QStringLiteral("<bwa_drag_image>A</bwa_drag_image><bwb_pic_image>B</bwb_pic_image>")
        << QStringList{QStringLiteral("S: 1=A"), QStringLiteral("S: 2=B")};
    // An element of another kind uses up no number, so the picture after it is still 1.
    QTest::newRow("other elements are walked, not listed")
        << QStringLiteral("<bwx_other>X</bwx_other><bwb_pic_image>B</bwb_pic_image>") << QStringList{QStringLiteral("S: 1=B")};
    // The empty second element stops the reading, so B is left out although it has a value.
    QTest::newRow("an empty value ends the walk")
        << QStringLiteral("<bwa_pic_image>A</bwa_pic_image><bwe_pic_image></bwe_pic_image><bwb_pic_image>B</bwb_pic_image>")
        << QStringList{QStringLiteral("S: 1=A")};
    // The list is cut at 200 entries, so the last one is S: 200 with d200 and images 201 to 250
    // are dropped.
    QTest::newRow("250 images give the first 200") << elements(250, QStringLiteral("pic_image")) << first_200;
    QTest::newRow("none") << QString() << QStringList();
}

void tst_edit_upload::review_entries()
{
    QFETCH(QString, images);
    QFETCH(QStringList, expected);
    const bw_tag_record entries(bw_edit::image_review_entries(QStringLiteral("S"), images));
    QStringList found;
    int position = 0;
    // read_tag_at() moves position past the entry it returns, so the same call gives the next one.
    // An empty result ends the loop. Each entry holds its caption in n and its image data in d.
    for (QString entry = entries.read_tag_at(QStringLiteral("i"), position); !entry.isEmpty();
         entry = entries.read_tag_at(QStringLiteral("i"), position))
    {
        const bw_tag_record one(entry);
        found << one.get_tag(QStringLiteral("n")) + QLatin1Char('=') + one.get_tag(QStringLiteral("d"));
    }
    QCOMPARE(found, expected);
}

// ---- the content page's rows --------------------------------------------------

void tst_edit_upload::page_upload_update()
{
    bw_page_content page(nullptr, content_section(), QString());
    bw_edit* editor = page.editor;
    QVERIFY(editor);
    // Without a dialog nothing happens.
    page.upload_update(10);
    auto* dialog = new QProgressDialog(editor);
    dialog->setAutoReset(false);
    dialog->setRange(0, 100);
    dialog->setValue(50);
    editor->build_link.build_progress_dialog = dialog;
    editor->build_link.uploading = true;
    // A negative part is ignored and the bar stays at 50, while 0 counts as real progress and
    // moves it back to the start.
    page.upload_update(-1);
    QCOMPARE(dialog->value(), 50);
    page.upload_update(0);
    QCOMPARE(dialog->value(), 0);
    page.upload_update(37);
    QCOMPARE(dialog->value(), 37);
    // A build's own dialog is not moved by an upload's progress.
    editor->build_link.uploading = false;
    page.upload_update(90);
    QCOMPARE(dialog->value(), 37);
}

void tst_edit_upload::page_upload_complete_data()
{
    QTest::addColumn<bool>("with_dialog");
    QTest::addColumn<QString>("command");
    QTest::newRow("dialog open") << true << QStringLiteral("<cmd>editor_c_edit_new_version_settings</cmd>");
    QTest::newRow("no dialog") << false << QStringLiteral("<cmd>editor_c_edit_new_version_settings</cmd>");
    QTest::newRow("empty command") << true << QString();
}

// Plays the end of an upload without a connection. The state a build would leave is set by hand,
// then upload_complete is given straight to the page. The page must close the dialog, reset the
// uploading flag and pass on the waiting command, if there is one.
void tst_edit_upload::page_upload_complete()
{
    QFETCH(bool, with_dialog);
    QFETCH(QString, command);
    bw_page_content page(nullptr, content_section(), QString());
    bw_edit* editor = page.editor;
    // A QPointer turns null when its object is deleted. The test can therefore tell a dialog that
    // was really destroyed from one that build_link merely forgot.
    QPointer<QProgressDialog> dialog;
    if (with_dialog)
    {
        dialog = new QProgressDialog(editor);
        editor->build_link.build_progress_dialog = dialog;
        editor->build_link.uploading = true;
        dialog->show();
    }
    editor->build_link.new_version_command = command;
    QSignalSpy sent(&page, &bw_page_content::call_to_connection_signal);
    page.data_available_slot(QStringLiteral("upload_complete"), QString());
    QVERIFY(!editor->build_link.build_progress_dialog);
    QVERIFY(!editor->build_link.uploading);
    // The dialog may be deleted later from the event loop, so the test lets events run for up to
    // two seconds.
    if (with_dialog)
        QVERIFY(QTest::qWaitFor([&]() { return dialog.isNull(); }, 2000));
    QCOMPARE(sent.count(), command.isEmpty() ? 0 : 1);
    if (!command.isEmpty())
    {
        QCOMPARE(sent.first().at(0).toString(), command);
        QCOMPARE(sent.first().at(1).toInt(), 180000);
    }
    // The command must be emptied once it is handed on. If it stayed, the second completion below
    // would send the same settings again.
    QVERIFY(editor->build_link.new_version_command.isEmpty());
    // A second completion has nothing left to send.
    page.data_available_slot(QStringLiteral("upload_complete"), QString());
    QCOMPARE(sent.count(), command.isEmpty() ? 0 : 1);
}

void tst_edit_upload::page_feedback_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("status");    // -3: no item shown
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<int>("syncs");
    const QString confirm = QStringLiteral("publish.publish_confirm");
    // The warning about an inactive item belongs to a new version whose shown item has a status
    // other than 1, here 0 or 2. With no item shown there is no status to judge, so only the
    // confirmation appears. A new version also asks for one synchronisation.
    QTest::newRow("new version, active") << QStringLiteral("new_version_feedback") << 1 << confirm << false << 1;
    QTest::newRow("new version, inactive") << QStringLiteral("new_version_feedback") << 0 << confirm << true << 1;
    QTest::newRow("new version, closed") << QStringLiteral("new_version_feedback") << 2 << confirm << true << 1;
    QTest::newRow("new version, nothing shown") << QStringLiteral("new_version_feedback") << -3 << confirm << false << 1;
    // Status 0 would bring the warning for a new version. A preview gives neither the warning nor
    // a synchronisation.
    QTest::newRow("preview") << QStringLiteral("new_preview_feedback") << 0 << QStringLiteral("publish.preview_confirm")
                             << false << 0;
}

void tst_edit_upload::page_feedback()
{
    QFETCH(QString, type);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, warned);
    QFETCH(int, syncs);
    bw_page_content page(nullptr, content_section(), QString());
    // The page finds the item through its list and the current index, so both are set. The row
    // with -3 leaves them untouched.
    if (status != -3)
    {
        content_entry entry;
        entry.bwid = QStringLiteral("c-1");
        entry.c_type = 1;
        entry.status = status;
        page.content_list.append(entry);
        page.current_index = 0;
    }
    QSignalSpy shown(&page, &bw_page_content::msg_display);
    QSignalSpy sync(&page, &bw_page_content::call_to_sync_update);
    page.data_available_slot(type, QString());
    // Expected texts are taken from the specification itself, so a change of wording there doesn't
    // break the test.
    const bw_tag_record section(bw_tag_record(content_section()).get_tag(QStringLiteral("content_spec")));
    QString expected = section.get_tag(text);
    QVERIFY(!expected.isEmpty());
    if (warned)
        expected += QStringLiteral("\n\n") + section.get_tag(QStringLiteral("publish.publish_but_inactive_warning"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), expected);
    QCOMPARE(sync.count(), syncs);
}

// ---- end to end ----------------------------------------------------------------

void tst_edit_upload::new_version_end_to_end()
{
    session s;
    QVERIFY(s.start(specification) && s.open());
    bw_edit* editor = s.editor();
    const QString confirm = editor->text(QStringLiteral("publish.publish_confirm"));
    bw_test_server_upload& uploads = bw_test_server_upload::of(s.server);
    QSignalSpy progress(s.connection.get(), &bw_connect::upload_change);
    // The build's dialog shows the upload, moved by the connection's progress.
    QStringList shown_upload;
    // Samples the dialog once, at part 50. Expecting 50/100 relies on the page having moved the
    // bar before this slot runs; Qt calls directly connected slots in the order they were
    // connected.
    connect(s.connection.get(), &bw_connect::upload_change, this, [&](int part) {
        QProgressDialog* dialog = editor->build_link.build_progress_dialog;
        if (!dialog || part != 50)
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        shown_upload << dialog->labelText() << (cancel ? cancel->text() : QString())
                     << QStringLiteral("%1/%2").arg(dialog->value()).arg(dialog->maximum());
    });
    // publish() runs until the confirmation has been shown. If that doesn't come, the messages and
    // warnings collected so far are printed as the reason.
    QVERIFY2(s.publish(9, [&]() { return s.messages.contains(confirm); }),
             qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(user.asked.first(), editor->text(QStringLiteral("publish_check")));
    QCOMPARE(shown_upload, (QStringList{editor->text(QStringLiteral("publish.build_msg_4")), QStringLiteral(" - "),
                                        QStringLiteral("50/100")}));

    // 100 parts, enciphered with the session keys, joined into one upload.
    QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 100);
    QCOMPARE(progress.count(), 100);
    QCOMPARE(uploads.kept().size(), 1);
    const bw_test_server_upload::upload upload = uploads.kept().first();
    QCOMPARE(upload.upload_command, QStringLiteral("new_version"));
    // The fixture holds versions 0 and 1 with current version 2.
    const QRegularExpression form(QStringLiteral("\\AC9_v2__[0-9a-f]{8}(_[0-9a-f]{4}){3}_[0-9a-f]{12}\\z"));
    QVERIFY2(form.match(upload.file_name).hasMatch(), qPrintable(upload.file_name));

    QStringList names;
    QList<QByteArray> files;
    QVERIFY(upload.files(names, files));
    for (const QString& name : {QStringLiteral("index.html"), QStringLiteral("end_exam.html"), QStringLiteral("screens_info"),
                                QStringLiteral("control_data.bwc"), QStringLiteral("control_preview.html")})
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" missing from ") + names.join(QLatin1Char(' '))));
    // Exported pages named q or p followed by digits; the fixture must yield at least four.
    QStringList screen_pages = names.filter(QRegularExpression(QStringLiteral("\\A[qp][0-9]+\\.html\\z")));
    QVERIFY2(screen_pages.size() >= 4, qPrintable(names.join(QLatin1Char(' '))));
    for (const QString& name : qAsConst(names))
        QVERIFY2(name.size() >= 3, qPrintable(name));

    // The local version file holds the edit files, enciphered.
    QFile version_file(editor->data_folder + QStringLiteral("bwcontent/") + upload.file_name + QStringLiteral(".bwef"));
    QVERIFY(version_file.open(QIODevice::ReadOnly));
    bool ok = false;
    const QString kept = cipher.decrypt_text(version_file.readAll(), &ok);
    QVERIFY(ok);
    // Makes sure there is something to compare; two empty strings would pass the next check.
    QVERIFY(!upload.edit_files().isEmpty());
    QCOMPARE(kept, upload.edit_files());

    // The settings command after the upload, the server's record, and the
    // next synchronisation bringing the version to the editor.
    const QList<bw_test_request> settings = s.server.requests_for(QStringLiteral("editor_c_edit_new_version_settings"));
    QCOMPARE(settings.size(), 1);
    // The settings may only follow the last part. Sent earlier, they would name a file the server
    // doesn't yet have in full.
    QVERIFY(settings.first().sequence > s.server.requests_for(QStringLiteral("editor_c_edit_upload_part")).last().sequence);
    const bw_tag_record sent(settings.first().message);
    QCOMPARE(sent.get_tag(QStringLiteral("content0.change_data.current_version")), QStringLiteral("2"));
    QCOMPARE(sent.get_tag(QStringLiteral("content0.change_data.version2.version_file")), upload.file_name);
    const bw_tag_record held(s.server.database().record(QStringLiteral("content_records"), content_id));
    QCOMPARE(held.get_tag(QStringLiteral("current_version")), QStringLiteral("2"));
    QCOMPARE(held.get_tag(QStringLiteral("version2.version_file")), upload.file_name);
    // The record in the editor changes only when the synchronisation has run, some time after the
    // confirmation, so it is waited for and not read at once.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return editor->content_record.get_tag(QStringLiteral("version2.version_file")) == upload.file_name;
    }));
    QVERIFY(editor->build_link.new_version_command.isEmpty());
    QVERIFY(s.idle());
}

void tst_edit_upload::preview_end_to_end()
{
    session s;
    QVERIFY(s.start(specification) && s.open());
    bw_edit* editor = s.editor();
    const QString confirm = editor->text(QStringLiteral("publish.preview_confirm"));
    QVERIFY2(s.publish(8, [&]() { return s.messages.contains(confirm); }),
             qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
    const QList<bw_test_server_upload::upload> kept = bw_test_server_upload::of(s.server).kept();
    QCOMPARE(kept.size(), 1);
    // The preview's name takes the next free number, 2, but doesn't use it up: the record checked
    // below gets no version2, so a later new version can still be 2.
    QVERIFY2(kept.first().file_name.startsWith(QLatin1String("C9_preview_v2__")), qPrintable(kept.first().file_name));
    const bw_tag_record held(s.server.database().record(QStringLiteral("content_records"), content_id));
    QCOMPARE(held.get_tag(QStringLiteral("preview_available")), QStringLiteral("1"));
    QCOMPARE(held.get_tag(QStringLiteral("current_version")), QStringLiteral("2"));
    QVERIFY(held.get_tag(QStringLiteral("version2")).isEmpty());
    // A preview keeps no version file.
    QVERIFY(!QFile::exists(editor->data_folder + QStringLiteral("bwcontent/") + kept.first().file_name
                           + QStringLiteral(".bwef")));
}

void tst_edit_upload::image_review_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("declined") << false;
}

// Publishes a preview with image checking on. Accepting the review lets the upload go ahead.
// Declining it ends the publish with no part sent and no message shown.
void tst_edit_upload::image_review()
{
    QFETCH(bool, accept);
    session s;
    QVERIFY(s.start(specification, true) && s.open());
    bw_edit* editor = s.editor();
    QVERIFY(editor->check_published_images);
    // The author answers the review dialog once it is up.
    QStringList captions;
    QTimer answer;
    // publish() doesn't return while the review is open, so the answer has to come from a timer
    // that fires in the running event loop. It looks every 5 ms until the dialog is visible.
    connect(&answer, &QTimer::timeout, this, [&]() {
        auto* checker = editor->findChild<bw_image_checker*>();
        if (!checker || !checker->isVisible())
            return;
        // Stopped before the dialog is closed, so it is answered once. An inactive timer later
        // proves that the review did appear.
        answer.stop();
        for (QLabel* label : checker->findChildren<QLabel*>())
            captions << label->text();
        if (accept)
            checker->accept();
        else
            checker->reject();
    });
    answer.start(5);
    const QString confirm = editor->text(QStringLiteral("publish.preview_confirm"));
    if (accept)
    {
        QVERIFY2(s.publish(8, [&]() { return s.messages.contains(confirm); }),
                 qPrintable(s.messages.join(QLatin1Char('\n'))));
        QCOMPARE(bw_test_server_upload::of(s.server).kept().size(), 1);
    }
    else
    {
        // A declined review shows no message to wait for, so the stopped timer marks the end.
        QVERIFY(s.publish(8, [&]() { return !answer.isActive(); }));
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 0);
        QVERIFY(bw_test_server_upload::of(s.server).kept().isEmpty());
        QVERIFY(s.messages.isEmpty());
    }
    QVERIFY(!answer.isActive());
    // Every screen with a picture or a drag is captioned with its label.
    QVERIFY2(!captions.filter(QStringLiteral(": 1")).isEmpty(), qPrintable(captions.join(QLatin1Char('|'))));
}

void tst_edit_upload::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("settings command refused") << QStringLiteral("refused");
    QTest::newRow("server stops answering parts") << QStringLiteral("parts");
    QTest::newRow("part replies without a part number") << QStringLiteral("no part number");
    QTest::newRow("part replies naming an earlier part") << QStringLiteral("earlier part");
    QTest::newRow("version file cannot be written") << QStringLiteral("version file");
    QTest::newRow("no free version number at the build's end") << QStringLiteral("no version");
    QTest::newRow("no server connection") << QStringLiteral("no server");
    QTest::newRow("page cleared as the upload starts") << QStringLiteral("cleared");
}

// Each row sets up one fault and a condition, over, that tells when the publish has met it. A new
// version is then published until over holds, the traces are checked and the fault is undone.
// Last, a preview is published to show that the editor is not left stuck.
void tst_edit_upload::failures()
{
    QFETCH(QString, fault);
    session s;
    QVERIFY(s.start(specification) && s.open());
    bw_edit* editor = s.editor();
    bw_test_server_upload& uploads = bw_test_server_upload::of(s.server);
    const QString settings_command = QStringLiteral("editor_c_edit_new_version_settings");
    std::function<bool()> over;
    // Shortens the time-outs for the fault's unanswered part only: the next
    // publish runs on the real ones.
    QMetaObject::Connection shorten;
    if (fault == QLatin1String("refused"))
    {
        // This text is the server's reason; it must come back in the warning shown to the author.
        uploads.refuse = QStringLiteral("refused by the test");
        over = [&]() { return !s.warnings.isEmpty(); };
    }
    else if (fault == QLatin1String("parts"))
    {
        uploads.stop_after_part = 10;
        // The connection's time-outs end it and the dock clears the page;
        // shortened only for the part that is never answered.
        shorten = connect(s.connection.get(), &bw_connect::upload_change, this, [&s, &uploads](int part) {
            if (part > uploads.stop_after_part)
                s.connection->scale = 0.01;
        });
        over = [&]() { return s.connection->state == disconnected; };
    }
    else if (fault == QLatin1String("no part number") || fault == QLatin1String("earlier part"))
    {
        // The link stays alive; the unacknowledged part's wait is shortened.
        uploads.stop_after_part = 10;
        // Both kinds of reply keep the connection busy without acknowledging the part. The editor
        // must then give up with its own message and not by losing the connection.
        uploads.stall_reply = fault == QLatin1String("no part number") ? bw_test_server_upload::stall::no_part_number
                                                                       : bw_test_server_upload::stall::earlier_part;
        shorten = connect(s.connection.get(), &bw_connect::upload_change, this, [&s, &uploads](int part) {
            if (part > uploads.stop_after_part)
                s.connection->scale = 0.01;
        });
        const QString given_up = editor->text(QStringLiteral("publish.upload_not_acknowledged"));
        // given_up is copied into the condition because it ends with this block, while over is
        // called later, inside publish().
        over = [&s, given_up]() { return s.messages.contains(given_up); };
    }
    else if (fault == QLatin1String("version file"))
    {
        // Tests run as root: a file where the folder must be.
        QFile blocker(editor->data_folder + QStringLiteral("bwcontent"));
        // The folder must go first: a file can't be opened for writing where a folder of that name
        // stands. Opening and closing then leaves an empty file, which blocks the folder from
        // being made again.
        QDir(editor->data_folder + QStringLiteral("bwcontent")).removeRecursively();
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The confirmation is still expected: failing to keep the local copy doesn't stop the
        // upload.
        over = [&]() { return s.messages.contains(editor->text(QStringLiteral("publish.publish_confirm"))); };
    }
    else if (fault == QLatin1String("no version"))
    {
        // Every number taken once the build runs.
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [editor, watch]() {
            // Waits for the build to start. With the numbers gone any sooner, the publish would be
            // refused at the start, which refused_at_the_start() covers; here the check at the
            // build's end is wanted.
            if (!editor->build_link.build_active)
                return;
            // The fixture holds 0 and 1 with current version 2, so adding 2 to 999 leaves no
            // number free.
            editor->content_record = bw_tag_record(editor->content_record.data + versions(2, 999));
            // Deleted later and not at once, because the timer is still in the middle of its own
            // signal.
            watch->deleteLater();
        });
        watch->start(1);
        over = [&]() { return s.messages.contains(editor->text(QStringLiteral("publish.no_free_version"))); };
    }
    else if (fault == QLatin1String("cleared"))
    {
        // Cleared inside the events the editor lets run while the build's last
        // message is still being read from its socket.
        auto* watch = new QTimer(this);
        const QString uploading = editor->text(QStringLiteral("publish.build_msg_4"));
        connect(watch, &QTimer::timeout, this, [editor, watch, uploading]() {
            QProgressDialog* dialog = editor->build_link.build_progress_dialog;
            // This label appears when the build is done and the upload is about to begin, so it
            // marks the moment to clear the page.
            if (!dialog || dialog->labelText() != uploading)
                return;
            editor->clear_editor(true);
            watch->deleteLater();
        });
        watch->start(0);
        // The timer deletes itself after clearing the page, so a null pointer means that the
        // clearing has happened.
        over = [watch = QPointer<QTimer>(watch)]() { return watch.isNull(); };
    }
    else
    {
        editor->server_connection = false;
        over = [&]() { return s.messages.contains(editor->text(QStringLiteral("publish.upload_needs_server"))); };
    }
    QVERIFY2(s.publish(9, over), qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
    // Holds for every fault: a command left over could be sent by the completion of some later
    // upload.
    QVERIFY(editor->build_link.new_version_command.isEmpty());

    if (fault == QLatin1String("refused"))
    {
        QCOMPARE(uploads.refusals.size(), 1);
        QVERIFY2(s.warnings.last().contains(QLatin1String("refused by the test")), qPrintable(s.warnings.last()));
        QCOMPARE(uploads.settings_applied, 0);
        uploads.refuse.clear();
    }
    else if (fault == QLatin1String("parts"))
    {
        QCOMPARE(s.server.count(settings_command), 0);
        // Of the 100 parts only 12 were sent, so the upload stopped soon after the server fell
        // silent.
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 12);
        QVERIFY(uploads.kept().isEmpty());
        // Back on line, the item opened again.
        disconnect(shorten);
        uploads.stop_after_part = -1;
        // Set back before logging on, so that the log-on and the synchronisation have their full
        // time-outs.
        s.connection->scale = 1.0;
        QVERIFY(bw_sync_fixture::log_on_and_sync(*s.connection));
        QVERIFY(s.open());
    }
    else if (fault == QLatin1String("no part number") || fault == QLatin1String("earlier part"))
    {
        QVERIFY(!editor->build_link.build_progress_dialog);
        QVERIFY(!editor->build_link.uploading);
        QCOMPARE(s.server.count(settings_command), 0);
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 12);
        QVERIFY(uploads.kept().isEmpty());
        // Unlike the silent server, this fault leaves the connection up, so no new log-on is
        // needed and the item stays open.
        QVERIFY(s.connection->state != disconnected);
        disconnect(shorten);
        uploads.stop_after_part = -1;
        uploads.stall_reply = bw_test_server_upload::stall::silent;
        s.connection->scale = 1.0;
    }
    else if (fault == QLatin1String("version file"))
    {
        // value(0) gives an empty string when no message matches, so the next check fails with the
        // messages printed and not with an index out of range.
        const QString shown = s.messages.filter(editor->text(QStringLiteral("publish.version_file_not_written"))).value(0);
        QVERIFY2(shown.contains(QLatin1String("/bwcontent/C9_v2__")), qPrintable(s.messages.join(QLatin1Char('\n'))));
        QCOMPARE(uploads.kept().size(), 1);
        QCOMPARE(s.server.count(settings_command), 1);
    }
    else if (fault == QLatin1String("cleared"))
    {
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 0);
        QCOMPARE(s.server.count(settings_command), 0);
        // Clearing took the item off the page, so it has to be opened again for the publish below.
        QVERIFY(s.open());
    }
    else
    {
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 0);
        QCOMPARE(s.server.count(settings_command), 0);
        // Without a server the publish is refused before any build starts. In the other row the
        // build has run, so this is checked for one row only.
        if (fault == QLatin1String("no server"))
            QVERIFY(!editor->build_link.build_active);
        editor->server_connection = true;
        // Takes the record afresh from the connection's table, which drops the versions 2 to 999
        // added only to the editor's copy.
        editor->content_record = bw_tag_record(s.connection->content_records_table->get_record(content_id));
    }

    // A next publish starts and goes through.
    s.messages.clear();
    const QString confirm = editor->text(QStringLiteral("publish.preview_confirm"));
    QVERIFY2(s.publish(8, [&]() { return s.messages.contains(confirm); }),
             qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
}

// The class is declared in this source file, so the moc output has to be included here for its
// signals and slots to be linked in.
QTEST_MAIN(tst_edit_upload)
#include "tst_edit_upload.moc"
