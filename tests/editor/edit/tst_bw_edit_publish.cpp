// The content editor's publishing driven as the content page drives it, with
// a real connection to the test server over loopback: the menu and requests,
// the checks, the start request, the real bw4build and a stand-in that fails
// on cue as the build process, progress, cancel, failures, the browser and
// the export.
#include "../../bw4classes/bw_items/bomb_png.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "bw_ask_user.h"
#include "bw_build_request.h"
#include "bw_edit.h"
#include "bw_image_checker.h"
#include "bw_image_worker.h"
#include "bw_picture_fetch.h"
#include "bw_publish_files.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_window_work.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "bw_local_envelope.h"
#include "connection_handler.h"
#include "slow_pictures.h"
#include "editor_folder_files.h"
#include "bw_tree_item.h"
#include "version_entry.h"

namespace
{

const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");

// Answers the dialogs the editor would put to a person. The tests queue the replies beforehand and
// read back afterwards what was asked. One object serves the whole run, so init empties it before
// every row.
class scripted_user : public bw_ask_user
{
public:
    // Taken from the front, one per question. When the queue runs out the answer is No, so a
    // question a test did not expect starts nothing and still shows up in asked.
    QList<bool> answers;
    // Holds the texts of questions in the order they came, and also the filter of the program
    // chooser. The folder chooser leaves no trace here, so a test cannot tell from this list
    // whether a folder was asked for.
    QStringList asked;
    QString folder;
    QString program;
    bool question(QWidget*, QString title, QString message) override
    {
        // Noted before the answer is looked up, so that a question met by an empty queue is
        // recorded as well.
        asked << message;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        // Warnings share the queue and the list with plain questions; a test scripts both kinds in
        // the one order in which they come up.
        return question(parent, title, message);
    }
    QString folder_name(QWidget*, QString, QString) override
    {
        // Left empty by init, which the editor takes as a cancelled chooser. A test of the export
        // has to set folder first, or the publish ends without a build.
        return folder;
    }
    QString open_file_name(QWidget*, QString, QString, QString filter) override
    {
        asked << filter;
        return program;
    }
};

// The bwid is the key that the content's screen_list refers to, while name becomes the screen_id a
// person sees, such as 001. The extra text goes among the record's own tags and objects goes
// inside object_list, so screen_record("screen-1", "001") gives a screen with no objects.
QString screen_record(const QString& bwid, const QString& name, const QString& extra = QString(),
                      const QString& objects = QString())
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>") + extra
           + QStringLiteral("<screen_id>") + name + QStringLiteral("</screen_id><object_list>") + objects
           + QStringLiteral("</object_list>");
}

// Takes the id without its prefix: shape("o1", 10) makes the element bw_object-o1, 80 by 40, with
// its left edge at 10. The picture helpers below build or take the whole element name instead, so
// the two kinds of id are not interchangeable.
QString shape(const QString& id, int left)
{
    return QStringLiteral("<bw_object-") + id + QStringLiteral("><otype>2</otype><position><left>") + QString::number(left)
           + QStringLiteral("</left><top>20</top><width>80</width><height>40</height></position><layer>1</layer></bw_object-") + id
           + QStringLiteral(">");
}

const QString covering_rules =
    QStringLiteral("<pass_rules><rule_list>r1</rule_list><r1><comp>3</comp><num>0</num><level>1</level><cat>0</cat></r1></pass_rules>");

// The list holds the bwids of the screens, joined by commas. Whatever is passed as extra takes the
// place of covering_rules, so an empty extra gives a content without pass rules, which brings up
// the rule question. The option values matter: pause on, mark off, forward only and random order
// on are what a preview changes, so start_request can see each change. The typed results page
// keeps the missing page notice away from the other tests.
QString content_record(const QString& screen_list, const QString& extra = covering_rules)
{
    return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid><screen_size>640x480</screen_size>"
                          "<options_and_buttons><results_template>0</results_template>"
                          "<custom_results_template>Your result</custom_results_template><pause_button>1</pause_button>"
                          "<mark_button>0</mark_button><forward_only>1</forward_only></options_and_buttons>"
                          "<random_order>1</random_order><screen_list>")
           + screen_list + QStringLiteral("</screen_list>") + extra;
}

// Gives paths relative to the folder, which must come without a slash at its end because one
// character more than its length is cut off. Hidden files are listed too, so a leftover temporary
// file would show up in a comparison.
QStringList files_under(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(folder.size() + 1);
    // The iterator promises no order, and the results are compared with lists sorted the same way.
    names.sort();
    return names;
}

// As the user does: the dialog's own cancel button.
void press_cancel(QProgressDialog* dialog)
{
    // A failing check in this helper marks the test as failed but returns from the helper alone;
    // the caller carries on with its next line.
    QPushButton* button = dialog ? dialog->findChild<QPushButton*>() : nullptr;
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A file that is missing, unreadable or empty gives the same empty result, so callers for whom
// that matters check it apart.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PNG of noise, which compresses poorly: about 364 KB at 350 by 350. Made
// once; each n its own file of it, told apart by a note after its header.
QByteArray noted_noise(int n)
{
    static const QByteArray noise = [] {
        QImage image(350, 350, QImage::Format_RGB32);
        // A fixed seed gives the same picture in every run. The arithmetic is meant to wrap at 32
        // bits, which unsigned overflow does by definition.
        quint32 seed = 4321;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // The shift drops the lowest eight bits, which repeat with short periods in a
                // generator of this kind, and leaves 24 bits for red, green and blue.
                image.setPixel(x, y, seed >> 8);
            }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    // A tEXt chunk after the signature (8 bytes) and the header chunk (25).
    const QByteArray body = "tEXt" + QByteArray("Comment") + QByteArray(1, '\0') + QByteArray::number(n).rightJustified(8, '0');
    // The checksum a PNG chunk needs, CRC-32, worked out bit by bit. It covers the chunk's type
    // and data but not its length field, which is why body starts with tEXt. It starts from all
    // ones and is inverted at the end, as the format asks.
    quint32 crc = 0xffffffffu;
    for (const char c : body)
    {
        // Without the cast a char above 127 could be extended with its sign where char is signed,
        // and would flip the upper 24 bits of the checksum as well.
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray chunk;
    // The length field counts the data without the four letters of the type. Here that is 7 for
    // the keyword, 1 for the zero byte and 8 for the padded number, so 20 - 4 = 16 for every n,
    // and all the files come out equally long.
    const int length = body.size() - 4;
    // PNG stores its numbers with the highest byte first, so the shift runs down from 24 to 0. The
    // checksum is appended in the same order further down.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(static_cast<char>((length >> shift) & 0xff));
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(static_cast<char>((crc >> shift) & 0xff));
    // 33 is the 8 bytes of the signature plus the 25 of the header chunk: 4 length, 4 type, 13
    // data and 4 checksum. A text chunk may stand right behind the header, and it changes the
    // bytes of the file without touching its pixels.
    return noise.left(33) + chunk + noise.mid(33);
}

// The size alone tells any two numbers apart, since n can be worked back from it as 50 * (height -
// 20) + (width - 40). For n = 1007 the picture is 47 by 40 and its red is 1007 % 256 = 239.
QByteArray small_png(int n)
{
    QImage image(40 + n % 50, 20 + n / 50, QImage::Format_RGB32);
    image.fill(qRgb(n % 256, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Picture objects at their own size of the pictures of 0 to count - 1.
QString pictures_at_own_size(int count, const std::function<QByteArray(int)>& picture)
{
    QString objects;
    for (int i = 0; i < count; ++i)
    {
        // The whole element name, used for both the opening and the closing tag; the two must
        // match or the object would not close.
        const QString id = QStringLiteral("bw_object-p") + QString::number(i);
        objects += QStringLiteral("<") + id
                   + QStringLiteral("><otype>3</otype><position><left>10</left><top>10</top><width>100</width>"
                                    "<height>100</height></position><layer>1</layer><style>0</style><image>")
                   + QString::fromLatin1(picture(i).toBase64()) + QStringLiteral("</image></") + id
                   + QStringLiteral(">");
    }
    return objects;
}

} // namespace

class tst_bw_edit_publish : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once for the run, and init and cleanup around every row of every
    // test. A slot whose name ends in _data fills the table for the slot of the same name without
    // the ending.
    void initTestCase();
    void init();
    void cleanup();

    void build_program_name_data();
    void build_program_name();
    void menu_and_browser_list();
    void mapping_data();
    void mapping();
    void checks_data();
    void checks();
    void single_screen_checks();
    void warnings();
    void save_handshake();

    void start_request_data();
    void start_request();
    void start_request_bytes_data();
    void start_request_bytes();
    void cancel_while_the_request_is_made();
    void preview_of_200_pictures();
    void published_while_pictures_come();
    void checked_images_fetched_before_their_dialog();
    void style_measured_while_the_window_ticks();
    void start_request_velmoor_and_measurements();
    void style_images_measured_from_their_headers();
    void old_version_style_data();
    void old_version_style();
    void progress_and_cancel();
    void failures_data();
    void failures();
    void hostile_entries_preview();
    void missing_results_page_is_said_data();
    void missing_results_page_is_said();
    void hostile_entries_export();

    void real_previews_data();
    void real_previews();
    void real_cancel_and_kill();
    void real_export();
    void second_view_previews_and_exports();
    void results_page_names_what_was_built();

private:
    // Screens in local_only are written into the local table after the
    // log-on, as a synchronisation would have left them: a screen of a
    // hundred megabytes comes quicker so.
    void start(const QString& record, const QStringList& screens, const QStringList& local_only = {});
    // An empty target leaves no build program at all.
    void use_program(const QString& target);
    // Of the first view unless another is named.
    bool wait_idle(int ms = 30000, bw_edit* view = nullptr);
    // A negative child index selects the top item itself, a version, instead of one of its
    // screens.
    void select(int top_index, int child_index, bw_edit* view = nullptr);
    void set_style();
    QString last_message() const { return messages.isEmpty() ? QString() : messages.last(); }
    QString http_get(const QString& path, bw_edit* view = nullptr);
    // The reply to a request written whole to the view's port.
    QString http_request(const QByteArray& request, bw_edit* view = nullptr);

    QString spec;
    // The folder as it was before the run replaced it. The links in program_folder point into it,
    // and use_program takes its targets from here.
    QString real_program_folder;
    QTemporaryDir program_folder;
    scripted_user user;
    // Texts the first view's page displayed in this row, without the empty ones. A test with a
    // second view keeps a list of its own for that one.
    QStringList messages;
    // One entry per browser the first view would have opened, as program, a bar and the address.
    // With no program chosen the entry starts with the bar.
    QStringList browsers;
};

void tst_bw_edit_publish::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    // The installed pointer is to a member of the test object, which outlives every session.
    bw_ask_user::install(&user);
    bw_time_scale::set_factor(0.01);
    // The program folder is a copy of links to the real one, so a test can
    // choose what runs as the build utility.
    real_program_folder = bw_tag_record::program_folder();
    QVERIFY(program_folder.isValid());
    for (const QFileInfo& entry : QDir(real_program_folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(QFile::link(entry.absoluteFilePath(), program_folder.path() + QLatin1Char('/') + entry.fileName()));
    // Comes last, since from here on program_folder() names the temporary folder and the real one
    // can no longer be asked for.
    bw_tag_record::set_program_folder(program_folder.path());
}

void tst_bw_edit_publish::init()
{
    // These lists belong to the test object and outlive a row, so without this a row would see the
    // answers and messages of the one before.
    user.answers.clear();
    user.asked.clear();
    user.folder.clear();
    user.program.clear();
    messages.clear();
    browsers.clear();
    // The environment belongs to the process and passes to the build program it starts, so a cue
    // left behind would steer the next row's build. BW_TEST_BUILD_WIRE is not in this group; the
    // one test that sets it takes it away itself.
    qunsetenv("BW_TEST_BUILD_CUE");
    qunsetenv("BW_TEST_BUILD_RECORD");
    qunsetenv("BW_TEST_BUILD_FILES");
    use_program(QStringLiteral("bw_test_build_standin"));
}

void tst_bw_edit_publish::cleanup()
{
    // Qt Test calls cleanup after a failed row too, so a session a check has left half way is
    // closed before the next starts.
    close_session();
}

void tst_bw_edit_publish::use_program(const QString& target)
{
    // The link gets the name the editor itself works out from the running program's name. The name
    // comes from the same function the editor offers for it, so the rule is not written down
    // twice.
    const QString name = program_folder.path() + QLatin1Char('/')
                         + bw_edit::build_program_name(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // QFile::link does not replace an existing name, so the old link has to go first. Removing a
    // link leaves the program it points to alone.
    QFile::remove(name);
    if (!target.isEmpty())
        QVERIFY(QFile::link(real_program_folder + QLatin1Char('/') + target, name));
}

void tst_bw_edit_publish::start(const QString& record, const QStringList& screens, const QStringList& local_only)
{
    // A check that fails in here returns from this method only, and the test that called it goes
    // on. A test that would do long work afterwards asks currentTestFailed first.
    QVERIFY(start_server(record, screens));
    QVERIFY(log_on(spec));
    for (const QString& screen : local_only)
        QVERIFY(!connection->content_edit_table->write_record(screen).isEmpty());
    // Connected before the item is displayed, so what the page says while opening it is caught as
    // well. select takes the note about decoding pictures out again.
    connect(page.get(), &bw_test_content_page::msg_display, this, [this](QString text) {
        if (!text.isEmpty())
            messages << text;
    });
    show_page(QSize(1000, 700));
    // A port of the test's own, free now.
    editor()->spec.set_tag_int(QStringLiteral("local_preview_port"), free_port());
    // Takes the place of starting a real browser. The address is only noted, and a test that wants
    // the page fetches it with http_get.
    editor()->open_browser = [this](QString program, QString address) { browsers << program + QLatin1Char('|') + address; };
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    bw_sync_fixture::start_editor_log();
}

// Tests that look at the style, or that build with the real program, call this after start,
// because both the session's folder and the editor have to exist. The folder is made under the
// session's own.
void tst_bw_edit_publish::set_style()
{
    // A copy: a build writes its measurements into the style folder.
    const QString style = folder->path() + QStringLiteral("/style/");
    QDir().mkpath(style);
    const QDir source(QStringLiteral(BW_BUILD_TEST_DATA "/basic/style"));
    // QFile::copy does not overwrite, so a second call within the same session folder would fail
    // here.
    for (const QString& name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), style + name));
    // The path keeps its closing slash, since file names are added straight behind it here and in
    // the tests.
    editor()->visual_style_folder = style;
    editor()->visual_style_settings = bw_tag_record();
    editor()->visual_style_settings.read_text_file(style + QStringLiteral("style.txt"));
}

void tst_bw_edit_publish::select(int top_index, int child_index, bw_edit* view)
{
    // The first view stands in when none is named, here and in the other helpers with a view
    // parameter.
    bw_edit* e = view ? view : editor();
    QTreeWidgetItem* item = e->tree->topLevelItem(top_index);
    // In the tests the item at 0 is the next version and its children are the screens in the order
    // of screen_list, so select(0, 1) picks the second screen and select(0, -1) the version as a
    // whole.
    if (child_index >= 0)
        item = item->child(child_index);
    e->tree->setCurrentItem(item);
    // A screen shows once its pictures (the style's among them) have come,
    // as a person sees before publishing; the note said meanwhile is the
    // opening's, not the build's.
    QVERIFY(QTest::qWaitFor([e] { return !e->screen_pictures || !e->screen_pictures->on_its_way(); }, 20000));
    messages.removeAll(e->text(QStringLiteral("pictures_decoding")));
}

bool tst_bw_edit_publish::wait_idle(int ms, bw_edit* view)
{
    bw_edit* e = view ? view : editor();
    // All three have to be gone: the active flag, the process and the progress dialog. They need
    // not end together, and a process still running would get in the way of the next publish.
    // Running out of time is returned as false and not failed here, so a caller can first put back
    // what it changed for the whole process.
    const bool idle = QTest::qWaitFor(
        [e]() { return !e->build_link.build_active && !e->build_link.build_process && !e->build_link.build_progress_dialog; },
        ms);
    // Let deleteLater and queued calls run.
    QTest::qWait(20);
    return idle;
}

QString tst_bw_edit_publish::http_get(const QString& path, bw_edit* view)
{
    bw_edit* e = view ? view : editor();
    // Returns status line, headers and body as one text. Tests look at the start for the status
    // and at the end for the body.
    return http_request("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(e->build_link.preview_port)
                            + "\r\n\r\n",
                        e);
}

QString tst_bw_edit_publish::http_request(const QByteArray& request, bw_edit* view)
{
    bw_edit* e = view ? view : editor();
    // The preview server lives in this same process, so the reply can come only while the event
    // loop runs. That is why the reading below goes through qWaitFor and not through a blocking
    // wait on the socket.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, e->build_link.preview_port);
    // A refused connection gives an empty text, which fails whatever comparison the test makes
    // with it.
    if (!socket.waitForConnected(5000))
        return QString();
    socket.write(request);
    QByteArray reply;
    (void)QTest::qWaitFor(
        [&]() {
            reply += socket.readAll();
            // The blank line ends the headers. Until it has come the length cannot be relied on,
            // so nothing is judged before that.
            const int end = reply.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const int at = reply.indexOf("Content-Length: ");
            // The label is 16 characters long, so the number starts at at + 16 and runs to the end
            // of its line. For the body <p>again</p> it is 12, and the reply is whole once end + 4
            // + 12 bytes are there.
            const int length = reply.mid(at + 16, reply.indexOf("\r\n", at) - at - 16).toInt();
            return reply.size() >= end + 4 + length;
        },
        10000);
    // Turned into text only after everything has arrived: the length counts bytes, and a character
    // of several bytes could otherwise be cut between two reads. When the time runs out, what has
    // come so far is returned.
    return QString::fromUtf8(reply);
}

// use_program relies on this rule to place its link. The part before the first underscore becomes
// bw4build and the rest is kept as it is.
void tst_bw_edit_publish::build_program_name_data()
{
    QTest::addColumn<QString>("editor_name");
    QTest::addColumn<QString>("build_name");
    QTest::newRow("plain") << QStringLiteral("bw4editor") << QStringLiteral("bw4build");
    QTest::newRow("suffix") << QStringLiteral("bw4editor_test") << QStringLiteral("bw4build_test");
    QTest::newRow("from the first underscore") << QStringLiteral("bw4editor_a_b") << QStringLiteral("bw4build_a_b");
}

void tst_bw_edit_publish::build_program_name()
{
    QFETCH(QString, editor_name);
    QFETCH(QString, build_name);
    QCOMPARE(bw_edit::build_program_name(editor_name), build_name);
}

void tst_bw_edit_publish::menu_and_browser_list()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    QMenu* menu = editor()->publish_menu;
    QVERIFY(menu);
    // The menu as a flat list, with a dash for each separator, so that order and grouping can be
    // compared in one go.
    auto labels = [&]() {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    const QString web = QStringLiteral(" ") + editor()->text(QStringLiteral("publish.web_browser"));
    const QStringList plain{editor()->text(QStringLiteral("publish.preview_screen")) + web,
                            editor()->text(QStringLiteral("publish.preview_all_screens")) + web,
                            editor()->text(QStringLiteral("publish.preview_exam")) + web,
                            QStringLiteral("-"),
                            editor()->text(QStringLiteral("publish.publish_export")),
                            QStringLiteral("-"),
                            editor()->text(QStringLiteral("publish.publish_preview")),
                            editor()->text(QStringLiteral("publish.publish_new_version")),
                            QStringLiteral("-"),
                            editor()->text(QStringLiteral("publish.select_browser"))};
    QCOMPARE(labels(), plain);
    // The next version is selected: no single screen to preview.
    QVERIFY(!editor()->preview_screen_action->isEnabled());

    // A program is added with its name from the file name, removed when
    // chosen again, and added back at the end.
    QTemporaryDir programs;
    // The two names show how the label is made: viewer.exe loses its ending and gets a capital,
    // and other becomes Other.
    const QString viewer = programs.path() + QStringLiteral("/viewer.exe");
    const QString other = programs.path() + QStringLiteral("/other");
    for (const QString& path : {viewer, other})
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The files are never run, but they need the right to be. notes.txt below lacks it and is
        // turned down for that.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // The literal marks of the stored list: one stands between a program's name and its path, the
    // other between two programs. They are written out here because lists are kept in this form,
    // and a change to either would make stored ones unreadable.
    const QString sep = QStringLiteral("<bwspec_split_3562>");
    const QString join = QStringLiteral("<bwbrowser_5522>");
    // Code 10 is the menu's entry for choosing a browser; the path it gets is whatever
    // user.program holds.
    auto choose = [&](const QString& path) {
        user.program = path;
        editor()->publish_slot(QString(), 10);
    };
    choose(viewer);
    QCOMPARE(user.asked.last(), editor()->text(QStringLiteral("select_browser_types")) + QStringLiteral(" (*)"));
    choose(other);
    QCOMPARE(editor()->spec.get_tag(QStringLiteral("browser_list")),
             QStringLiteral("Viewer") + sep + viewer + join + QStringLiteral("Other") + sep + other);
    // With two programs listed the menu grows from 10 entries to 13. The programs themselves are
    // not among these, they are actions of a submenu, as the next lines check for the screen
    // preview.
    QCOMPARE(labels().size(), plain.size() + 3);
    QMenu* sub = editor()->preview_screen_menu;
    QVERIFY(sub);
    QCOMPARE(sub->actions().size(), 2);
    QCOMPARE(sub->actions().first()->text(), QStringLiteral("Viewer"));
    choose(viewer);
    QCOMPARE(editor()->spec.get_tag(QStringLiteral("browser_list")), QStringLiteral("Other") + sep + other);
    choose(viewer);
    QCOMPARE(editor()->spec.get_tag(QStringLiteral("browser_list")),
             QStringLiteral("Other") + sep + other + join + QStringLiteral("Viewer") + sep + viewer);

    // Something that is not a program is not listed.
    QFile plain_file(programs.path() + QStringLiteral("/notes.txt"));
    QVERIFY(plain_file.open(QIODevice::WriteOnly));
    plain_file.close();
    choose(plain_file.fileName());
    QCOMPARE(last_message(), editor()->text(QStringLiteral("select_browser_not_program")));
    QVERIFY(!editor()->spec.get_tag(QStringLiteral("browser_list")).contains(QLatin1String("notes")));
    // A cancelled chooser changes nothing.
    choose(QString());
    // Each program has one such mark between its name and its path, so two marks mean that both
    // are still there.
    QCOMPARE(editor()->spec.get_tag(QStringLiteral("browser_list")).count(sep), 2);
}

void tst_bw_edit_publish::mapping_data()
{
    // code is the number the menu entry hands to publish_slot, item_type the kind of the selected
    // tree item, and expected the publish type that results, with 0 for no publish at all.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("item_type");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("expected");

    const int next = e_tree_item_type::next_version;
    const int screen = e_tree_item_type::screen;
    const int old = e_tree_item_type::old_version;
    const int old_local = e_tree_item_type::old_version_local;
    const int old_screen = e_tree_item_type::old_version_screen;
    // For the three previews the type depends on where the item belongs: codes 1, 3 and 5 stay as
    // they are for the next version and go up by one for an old one. Code 1 also needs a screen to
    // be selected, so a version gives 0.
    QTest::newRow("1 next version") << 1 << next << QList<bool>() << 0;
    QTest::newRow("1 screen") << 1 << screen << QList<bool>() << 1;
    QTest::newRow("1 old version") << 1 << old << QList<bool>() << 0;
    QTest::newRow("1 old local version") << 1 << old_local << QList<bool>() << 0;
    QTest::newRow("1 old screen") << 1 << old_screen << QList<bool>() << 2;
    QTest::newRow("3 next version") << 3 << next << QList<bool>() << 3;
    QTest::newRow("3 screen") << 3 << screen << QList<bool>() << 3;
    QTest::newRow("3 old version") << 3 << old_local << QList<bool>() << 4;
    QTest::newRow("5 screen") << 5 << screen << QList<bool>() << 5;
    QTest::newRow("5 old screen") << 5 << old_screen << QList<bool>() << 6;
    QTest::newRow("7") << 7 << old_screen << QList<bool>() << 7;
    QTest::newRow("8") << 8 << next << QList<bool>() << 8;
    // Of the codes in this table 9 alone puts a question, and No ends it there.
    QTest::newRow("9 yes") << 9 << next << QList<bool>{true} << 9;
    QTest::newRow("9 no") << 9 << next << QList<bool>{false} << 0;
    // 4 is a publish type, reached by code 3 on an old version, but it is no code of the menu.
    QTest::newRow("unknown code") << 4 << screen << QList<bool>() << 0;
}

void tst_bw_edit_publish::mapping()
{
    QFETCH(int, code);
    QFETCH(int, item_type);
    QFETCH(QList<bool>, answers);
    QFETCH(int, expected);

    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    // Stop at the save handshake: the request as publish received it.
    disconnect(editor(), &bw_edit::check_for_content_save, nullptr, nullptr);
    // An item made by hand lets every kind be tried, old versions included, without loading one.
    // The tree owns it from addTopLevelItem on.
    auto* item = new bw_tree_item(QIcon(), QStringLiteral("x"), QString(), QStringLiteral("item-id"), -1, item_type);
    editor()->tree->addTopLevelItem(item);
    editor()->tree->setCurrentItem(item);
    user.answers = answers;
    editor()->publish_slot(QStringLiteral("/usr/bin/some-browser"), code);
    // The request stays pending because nobody answers the handshake any more, so its fields can
    // be read before any build starts.
    QCOMPARE(editor()->build_link.publish_pending, expected != 0);
    if (expected)
    {
        QCOMPARE(editor()->build_link.current_publish_type, expected);
        QCOMPARE(editor()->build_link.publish_item_id, QStringLiteral("item-id"));
        // The browser is kept for the previews, types 1 to 6. The other types drop it even when
        // the menu handed one over.
        QCOMPARE(editor()->build_link.browser_path, expected <= 6 ? QStringLiteral("/usr/bin/some-browser") : QString());
    }
    // A code that does not fit the selected item is passed over without a message; the case below,
    // with no item at all, is the one that speaks.
    QVERIFY(messages.isEmpty());

    // No current item: the user is told.
    editor()->tree->setCurrentItem(nullptr);
    editor()->publish_slot(QString(), 3);
    QVERIFY(last_message().startsWith(QLatin1String("Oops, it is not clear what to build")));
}

void tst_bw_edit_publish::checks_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("asked");      // keys with "__mark__"/"__cat_name__" filled, after "|"
    QTest::addColumn<QString>("message");        // a key, or empty

    // one is an ordinary screen, prep a preparation screen, and prep_start the same with an object
    // of type 11, the start button the last two rows turn on.
    const QString one = screen_record(QStringLiteral("screen-1"), QStringLiteral("001"));
    const QString prep = screen_record(QStringLiteral("screen-p"), QStringLiteral("000"), QStringLiteral("<screen_type>1</screen_type>"));
    const QString prep_start = screen_record(QStringLiteral("screen-p"), QStringLiteral("000"),
                                             QStringLiteral("<screen_type>1</screen_type>"),
                                             QStringLiteral("<bw_object-s1><otype>11</otype><position><left>10</left><top>10</top>"
                                                            "<width>80</width><height>30</height></position></bw_object-s1>"));
    // Alpha and Beta have no screens and Gamma has screen-1, so a rule for c1 or c2 points at an
    // empty category and one for c3 does not.
    const QString cats = QStringLiteral("<bwcats><c1><cat_name>Alpha</cat_name><s_list></s_list></c1>"
                                        "<c2><cat_name>Beta</cat_name><s_list></s_list></c2>"
                                        "<c3><cat_name>Gamma</cat_name><s_list>screen-1</s_list></c3></bwcats>");
    // The list names r1 and r2 whatever is passed, so in rows that give only r1 the second name
    // has no rule behind it.
    auto rules = [](const QString& list) {
        return QStringLiteral("<pass_rules><rule_list>r1,r2</rule_list>") + list + QStringLiteral("</pass_rules>");
    };

    // The number after the bar is the first mark that no rule covers. Without any rules that is 0.
    QTest::newRow("no rules") << QString() << QStringList{one} << QList<bool>{false}
                              << QStringList{QStringLiteral("publish.rule_warning|0")} << QString();
    QTest::newRow("comp 0 with 100 never counts")
        << rules(QStringLiteral("<r1><comp>0</comp><num>100</num><level>1</level></r1>")) << QStringList{one}
        << QList<bool>{false} << QStringList{QStringLiteral("publish.rule_warning|0")} << QString();
    // The first rule reaches up to and including 49 and the second begins at 60, so 50 is the
    // first mark left over and the one the question names.
    QTest::newRow("gap above 49")
        << rules(QStringLiteral("<r1><comp>1</comp><num>49</num><level>1</level></r1>"
                                "<r2><comp>3</comp><num>60</num><level>2</level></r2>"))
        << QStringList{one} << QList<bool>{false} << QStringList{QStringLiteral("publish.rule_warning|50")} << QString();
    QTest::newRow("level 0 covers nothing")
        << rules(QStringLiteral("<r1><comp>3</comp><num>0</num><level>0</level></r1>")) << QStringList{one}
        << QList<bool>{false} << QStringList{QStringLiteral("publish.rule_warning|0")} << QString();
    // Both rules point at an empty category, yet one question is expected although it is answered
    // Yes: the check names the first and goes no further.
    QTest::newRow("first empty category only")
        << rules(QStringLiteral("<r1><comp>3</comp><num>0</num><level>1</level><cat>c1</cat></r1>"
                                "<r2><comp>3</comp><num>0</num><level>1</level><cat>c2</cat></r2>"))
               + cats
        << QStringList{one} << QList<bool>{true} << QStringList{QStringLiteral("publish.category_rule_warning|Alpha")}
        << QString();
    // r1 covers up to 10, so the first question names 11. The Yes lets the second check run, which
    // passes Gamma and stops at Beta. Two answers are queued because a No to the first would end
    // the publish before the categories are looked at.
    QTest::newRow("rule question answered yes goes on to categories")
        << rules(QStringLiteral("<r1><comp>1</comp><num>10</num><level>1</level><cat>c3</cat></r1>"
                                "<r2><comp>3</comp><num>50</num><level>1</level><cat>c2</cat></r2>"))
               + cats
        << QStringList{one} << QList<bool>{true, true}
        << QStringList{QStringLiteral("publish.rule_warning|11"), QStringLiteral("publish.category_rule_warning|Beta")}
        << QString();
    QTest::newRow("category with screens") << covering_rules + cats << QStringList{one} << QList<bool>() << QStringList()
                                           << QString();
    QTest::newRow("preparation screen without start button")
        << covering_rules << QStringList{prep, one} << QList<bool>() << QStringList()
        << QStringLiteral("publish.no_start_button");
    QTest::newRow("preparation screen with start button")
        << covering_rules << QStringList{prep_start, one} << QList<bool>() << QStringList() << QString();
}

void tst_bw_edit_publish::checks()
{
    QFETCH(QString, extra);
    QFETCH(QStringList, screens);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, message);

    QStringList ids;
    // The screen list is read back out of the records, so a row has to name its screens in one
    // place only.
    for (const QString& s : screens)
        ids << bw_tag_record(s).get_tag(QStringLiteral("bwid"));
    start(content_record(ids.join(QLatin1Char(',')), extra), screens);
    select(0, -1);
    user.answers = answers;
    // The folder dialog is cancelled: whatever passes the checks starts nothing.
    editor()->publish_slot(QString(), 7);

    QStringList expected;
    // Both placeholders are filled with the same value, so a row need not say which of them its
    // text contains.
    for (const QString& a : asked)
    {
        const QStringList parts = a.split(QLatin1Char('|'));
        QString text = editor()->text(parts.at(0));
        text.replace(QStringLiteral("__mark__"), parts.at(1));
        text.replace(QStringLiteral("__cat_name__"), parts.at(1));
        expected << text;
    }
    // The whole list is compared, so a question too many, one missing or two in the wrong order
    // all fail.
    QCOMPARE(user.asked, expected);
    if (message.isEmpty())
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    else
        QCOMPARE(last_message(), editor()->text(message));
    // Neither a process, a dialog nor a server may be left, whether a check stopped the publish or
    // the cancelled folder dialog did.
    QVERIFY(!editor()->build_link.build_process);
    QVERIFY(!editor()->build_link.build_progress_dialog);
    QVERIFY(!editor()->build_link.preview_server);
}

void tst_bw_edit_publish::single_screen_checks()
{
    const QString prep = screen_record(QStringLiteral("screen-p"), QStringLiteral("000"), QStringLiteral("<screen_type>1</screen_type>"));
    // The content has no pass rules on purpose. Publishing all of it would bring up the rule
    // question, and a single screen must not.
    start(content_record(QStringLiteral("screen-p,screen-1"), QString()),
          {prep, screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, 0);
    editor()->publish_slot(QString(), 1);
    QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.single_prep_screen_warning")));
    QVERIFY(!editor()->build_link.build_active);
    // A single screen needs no pass rules and no start button.
    qputenv("BW_TEST_BUILD_CUE", "fail");
    select(0, 1);
    editor()->publish_slot(QString(), 1);
    QVERIFY(user.asked.isEmpty());
    QVERIFY(wait_idle());
    QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.build_error")) + QStringLiteral(" - Stand-in failure."));
}

void tst_bw_edit_publish::warnings()
{
    // A button alone on a screen: no title, no linked question, not in the results list.
    QStringList screens;
    for (int i = 1; i <= 3; ++i)
        screens << screen_record(QStringLiteral("screen-%1").arg(i), QStringLiteral("00%1").arg(i), QString(),
                                 QStringLiteral("<bw_object-b%1><otype>4</otype><position><left>10</left><top>10</top><width>80</width>"
                                                "<height>30</height></position><layer>1</layer></bw_object-b%1>")
                                     .arg(i));
    start(content_record(QStringLiteral("screen-1,screen-2,screen-3")), screens);
    // The text of the question is a heading, a blank line and the warnings, so what follows head
    // is the part whose length is limited.
    const QString head = editor()->text(QStringLiteral("publish.warning")) + QStringLiteral("\n\n");
    const QString more = editor()->text(QStringLiteral("publish.too_many_warnings"));

    // One screen: its own warnings only, whole.
    select(0, 1);
    user.answers = {false};
    editor()->publish_slot(QString(), 1);
    QCOMPARE(user.asked.size(), 1);
    QVERIFY(user.asked.first().startsWith(head));
    const QString one = user.asked.first().mid(head.size());
    QVERIFY2(one.startsWith(editor()->text(QStringLiteral("publish.screen_label")) + QStringLiteral(" 002\n")), qPrintable(one));
    QVERIFY(one.size() < 500 && !one.endsWith(more));
    QVERIFY(!editor()->build_link.build_active);

    // Every screen: cut at 500 characters; No starts nothing.
    user.asked.clear();
    select(0, -1);
    user.answers = {false};
    editor()->publish_slot(QString(), 3);
    QCOMPARE(user.asked.size(), 1);
    const QString all = user.asked.first().mid(head.size());
    // Guards the next check: if three screens' warnings did not exceed 500 characters, nothing
    // would have to be cut and the length would prove nothing.
    QVERIFY2(one.size() * 3 > 500, qPrintable(one));
    // The limit applies to the warnings, and the closing note comes on top of it.
    QCOMPARE(all.size(), 500 + more.size());
    QVERIFY(all.endsWith(more));
    QVERIFY(all.startsWith(editor()->text(QStringLiteral("publish.screen_label")) + QStringLiteral(" 001\n")));
    QVERIFY(!editor()->build_link.build_active);
    QVERIFY(!editor()->build_link.build_progress_dialog);
}

void tst_bw_edit_publish::save_handshake()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, 0);
    // Pending content changes: publish waits for the page to save them.
    page->add_change_to_queue(QStringLiteral("c-1"), QStringLiteral("name"), QStringLiteral("Renamed"));
    user.answers = {true};
    qputenv("BW_TEST_BUILD_CUE", "idle");
    editor()->publish_slot(QString(), 1);
    // Between the two calls the publish is only remembered: the change has gone to the server and
    // no build has begun. Building at once would take the content as it was before the change.
    QVERIFY(editor()->build_link.publish_pending);
    QVERIFY(!editor()->build_link.build_active);
    QVERIFY(page->sent.last().startsWith(QLatin1String("<cmd>editor_content_change</cmd>")));
    // The step that follows a finished save, called by hand here. It turns the pending request
    // into a running build.
    editor()->publish_after_save();
    QVERIFY(!editor()->build_link.publish_pending);
    QVERIFY(editor()->build_link.build_active);
    QVERIFY(editor()->build_link.build_progress_dialog);

    // A second request while building changes nothing.
    editor()->publish_slot(QString(), 1);
    QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.already_in_progress_1")));

    // Clearing the editor ends the build and frees the port.
    const quint16 port = editor()->build_link.preview_port;
    // The pointer clears itself when the process object is deleted. That can happen a little after
    // clear_editor returns, hence the check that keeps trying.
    QPointer<QProcess> process = editor()->build_link.build_process;
    editor()->clear_editor(false);
    QVERIFY(!editor()->build_link.build_active);
    QVERIFY(!editor()->build_link.build_progress_dialog);
    QTRY_VERIFY(!process);
    // Listening on the same port works only if the editor has really let go of it.
    QTcpServer bind;
    QVERIFY2(bind.listen(QHostAddress::LocalHost, port), qPrintable(bind.errorString()));
}

void tst_bw_edit_publish::start_request_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("type");
    // True for the rows whose options are replaced for previewing. The preview of the content and
    // the export keep the settings of the record.
    QTest::addColumn<bool>("overrides");
    QTest::addColumn<QString>("first");

    // child is the index for select, so 1 is the second screen, 002, and -1 the version as a
    // whole, where the first screen sent is 001.
    QTest::newRow("screen") << 1 << 1 << 1 << true << QStringLiteral("002");
    QTest::newRow("all screens") << 3 << -1 << 3 << true << QStringLiteral("001");
    QTest::newRow("content") << 5 << -1 << 5 << false << QStringLiteral("001");
    QTest::newRow("export") << 7 << -1 << 7 << false << QStringLiteral("001");
}

void tst_bw_edit_publish::start_request()
{
    QFETCH(int, code);
    QFETCH(int, child);
    QFETCH(int, type);
    QFETCH(bool, overrides);
    QFETCH(QString, first);

    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(), shape(QStringLiteral("o1"), 10)),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(), shape(QStringLiteral("o2"), 30))});
    set_style();
    select(0, child);
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
    // Needed by the export row; the previews ask for no folder.
    user.folder = folder->path() + QStringLiteral("/export");
    editor()->publish_slot(QString(), code);
    QVERIFY(wait_idle());
    const bw_tag_record request(QString::fromUtf8(file_bytes(record_path)));
    QVERIFY(!request.is_empty());
    QCOMPARE(request.get_tag(QStringLiteral("publish_type")), QString::number(type));

    // The mark follows every screen, the last one too, so the split leaves an empty part at the
    // end that must not be counted.
    const QStringList entries = request.get_tag(QStringLiteral("bw_all_files")).split(QStringLiteral("bwv66qk"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), type == 1 ? 1 : 2);
    QCOMPARE(bw_tag_record(entries.first()).get_tag(QStringLiteral("screen_id")), first);

    const bw_tag_record content(request.get_tag(QStringLiteral("bw_content_record")));
    QCOMPARE(content.get_tag(QStringLiteral("bwid")), QStringLiteral("c-1"));
    // The pause button follows a rule of its own: the preview of the content keeps it, while the
    // export drops it although it keeps the other settings.
    QCOMPARE(content.get_tag(QStringLiteral("options_and_buttons.pause_button")), QString::fromLatin1(type == 5 ? "1" : "0"));
    // The record has mark_button 0, forward_only 1 and random_order 1, so each value expected with
    // overrides is the opposite of what is stored and cannot be there by chance.
    QCOMPARE(content.get_tag(QStringLiteral("options_and_buttons.mark_button")), QString::fromLatin1(overrides ? "1" : "0"));
    QCOMPARE(content.get_tag(QStringLiteral("options_and_buttons.forward_only")), QString::fromLatin1(overrides ? "0" : "1"));
    QCOMPARE(content.get_tag(QStringLiteral("random_order")), QString::fromLatin1(overrides ? "0" : "1"));
    QCOMPARE(content.get_tag(QStringLiteral("options_and_buttons.cheat_button")), overrides ? QStringLiteral("1") : QString());
    // The editor's own record keeps its settings.
    QCOMPARE(editor()->content_record.get_tag(QStringLiteral("random_order")), QStringLiteral("1"));

    // The style folder, the specification and the settings have to arrive as the editor holds
    // them, to the character.
    QCOMPARE(request.get_tag(QStringLiteral("style_folder")), editor()->visual_style_folder);
    QCOMPARE(request.get_tag(QStringLiteral("specification")), editor()->spec.data);
    QCOMPARE(request.get_tag(QStringLiteral("database_settings")), editor()->database_settings.data);
    QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.build_error")) + QStringLiteral(" - Stand-in failure."));
    // The built screens left the scenes, the screen being edited came back.
    if (type == 1)
        for (const QPointer<bw_screen>& screen : editor()->version_list.first().screens)
            QCOMPARE(screen->shown, screen->screen_id == QLatin1String("screen-2"));
}

// A picture object shown resized, of one colour.
QString resized_picture(const QString& id, QRgb colour)
{
    // 90 by 60 shown at 60 by 40: the shape is kept but the picture has to be scaled, so what the
    // build carries must be a rendered picture and not the stored one. A single colour survives
    // the scaling and tells the pictures apart.
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<") + id
           + QStringLiteral("><otype>3</otype><position><left>10</left><top>10</top><width>60</width><height>40"
                            "</height></position><layer>1</layer><style>1</style><image>")
           + QString::fromLatin1(bytes.toBase64()) + QStringLiteral("</image></") + id + QStringLiteral(">");
}

// Screens are published while their pictures are still on their way, from
// a worker that sleeps on each: each screen is rendered once its own have
// come, and the build carries every picture as the screen shows it.
void tst_bw_edit_publish::published_while_pictures_come()
{
    // In the order in which the objects stand in the two screens; the last loop compares by
    // position.
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200)};
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                         resized_picture(QStringLiteral("bw_object-a"), colours[0])
                             + resized_picture(QStringLiteral("bw_object-b"), colours[1])),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(),
                         resized_picture(QStringLiteral("bw_object-c"), colours[2]))});
    set_style();
    select(0, -1);
    // Set after select has waited for the pictures, so it is the publishing that meets the slow
    // worker.
    bw_image_worker::set_test_fault(bw_image_worker::test_fault::slow);
    bw_image_worker::set_deadline_factor(0.2);
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
    editor()->publish_slot(QString(), 3);
    // The result is kept and checked after the two settings are put back. A failing check leaves
    // the function at once, and the fault would then stay on for every test that follows.
    const bool idle = wait_idle();
    bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
    bw_image_worker::set_deadline_factor(1);
    QVERIFY(idle);
    const bw_tag_record request(QString::fromUtf8(file_bytes(record_path)));
    const QStringList entries =
        request.get_tag(QStringLiteral("bw_all_files")).split(QStringLiteral("bwv66qk"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), 2);
    // Finds every element whose name ends in _pic_image. The closing tag must repeat the captured
    // name, and the second capture is the picture in base64.
    const QRegularExpression element(QStringLiteral("<([^<>/]*_pic_image)>([^<]*)</\\1>"));
    QList<QRgb> carried;
    for (const QString& entry : entries)
        for (auto found = element.globalMatch(entry); found.hasNext();)
        {
            const QImage rendered = QImage::fromData(QByteArray::fromBase64(found.next().captured(2).toLatin1()));
            QVERIFY(!rendered.isNull());
            // The pixel in the middle is far from any edge the scaling could blend. Setting the
            // upper byte makes it opaque, as the qRgb values it is compared with are.
            carried.append(rendered.pixel(rendered.width() / 2, rendered.height() / 2) | 0xff000000u);
        }
    // Two pictures of the first screen and one of the second; a picture left out because it had
    // not come yet would make the count smaller.
    QCOMPARE(carried.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(carried.at(i), colours[i]);
}

// What reaches the build utility is what the window's thread once made and
// enciphered itself, byte for byte: the screens' texts as they are now
// (an object moved since the load, pictures rendered at their shown size,
// text beyond ASCII), then the record, style and settings, enciphered with
// the editor's default keys in the envelope.
void tst_bw_edit_publish::start_request_bytes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("child");
    QTest::newRow("screen") << 1 << 1;
    QTest::newRow("all screens") << 3 << -1;
    QTest::newRow("export") << 7 << -1;
}

void tst_bw_edit_publish::start_request_bytes()
{
    QFETCH(int, code);
    QFETCH(int, child);
    // Holds letters from outside ASCII, so any step that passed the text through a narrower
    // encoding would show up in the comparison.
    const QString words = QStringLiteral("<bw_object-t><otype>1</otype><layer>1</layer><position><left>300</left>"
                                         "<top>20</top><width>200</width><height>60</height></position>"
                                         "<bwml>0<bws>0<bws>Grüße, Ωmega ✓</bwml></bw_object-t>");
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                         resized_picture(QStringLiteral("bw_object-a"), qRgb(200, 30, 30)) + words),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(),
                         resized_picture(QStringLiteral("bw_object-b"), qRgb(30, 30, 200)) + shape(QStringLiteral("o2"), 30))});
    set_style();
    select(0, child);
    // An object changed since the load: the build carries it as it is now.
    for (const QPointer<bw_screen>& screen : editor()->version_list.first().screens)
        if (screen)
            for (const QPointer<bw_object>& o : screen->objects)
                if (o && o->id == QLatin1String("bw_object-o2"))
                    o->data.set_tag(QStringLiteral("position.left"), QStringLiteral("77"));
    // Two records of the same request: the readable text, and the bytes exactly as they came over
    // the connection. The first is compared with the text reckoned here and the second with its
    // enciphered form.
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    const QString wire_path = folder->path() + QStringLiteral("/wire.bin");
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
    qputenv("BW_TEST_BUILD_WIRE", QFile::encodeName(wire_path));
    user.folder = folder->path() + QStringLiteral("/export");
    editor()->publish_slot(QString(), code);
    const bool idle = wait_idle();
    // Taken away before the first check that can fail, because init does not clear this variable.
    qunsetenv("BW_TEST_BUILD_WIRE");
    QVERIFY(idle);
    const QString sent = QString::fromUtf8(file_bytes(record_path));
    const QByteArray wire = file_bytes(wire_path);
    QVERIFY(!wire.isEmpty());

    // The screens text as the window's thread made it: each screen built,
    // its working copy with its objects as they are, its pictures, its drag
    // images and the separator. The row's own reckoning, after the build:
    // it decodes on the window's thread as the old request did.
    const bw_window_work::exempt reckoning("the old request reckoned by the row");
    // The screens are asked for their texts in the order of the content's list, since the order is
    // part of what is compared.
    QString screens_text;
    for (const QString& id : {QStringLiteral("screen-1"), QStringLiteral("screen-2")})
    {
        bw_screen* screen = nullptr;
        for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
            if (s && s->screen_id == id)
                screen = s;
        QVERIFY(screen);
        // The row for one screen has selected the second, so the first must not be in its text.
        if (code == 1 && id != QLatin1String("screen-2"))
            continue;
        const QString drags = screen->drag_image_data();
        screens_text += screen->live_data() + screen->picture_image_data() + drags + QStringLiteral("bwv66qk");
    }
    // Makes sure the comparison has something to compare. If neither text held the moved object or
    // a rendered picture, they could be equal and prove nothing.
    QVERIFY(screens_text.contains(QStringLiteral("<left>77</left>")));
    QVERIFY(screens_text.contains(QStringLiteral("_pic_image>")));
    // The rest: the record with its overrides, the style and the settings,
    // as the requests' own rows check them.
    const int rest = sent.indexOf(QStringLiteral("<bw_content_record>"));
    QVERIFY(rest > 0);
    // What comes before the content record is built here and what follows is taken from the sent
    // text itself. The comparison therefore judges the screens, and the rest is checked by its
    // tags below.
    const QString made =
        QStringLiteral("<cmd>start</cmd><bw_all_files>") + screens_text + QStringLiteral("</bw_all_files>") + sent.mid(rest);
    QCOMPARE(sent.size(), made.size());
    // Looks for the first character that differs, so a failure prints some 200 characters on
    // either side of it and not two whole requests.
    int differ = 0;
    while (differ < sent.size() && sent.at(differ) == made.at(differ))
        ++differ;
    QVERIFY2(sent == made, qPrintable(sent.mid(differ - 200, 400) + QStringLiteral("\n-----\n") + made.mid(differ - 200, 400)));
    const bw_tag_record request(sent);
    QCOMPARE(request.get_tag(QStringLiteral("style_folder")), editor()->visual_style_folder);
    QCOMPARE(request.get_tag(QStringLiteral("specification")), editor()->spec.data);
    QCOMPARE(request.get_tag(QStringLiteral("database_settings")), editor()->database_settings.data);
    QVERIFY(sent.endsWith(QStringLiteral("<publish_type>%1</publish_type>").arg(code)));
    // Enciphered with the editor's own cipher and keys, in the envelope.
    const QByteArray expected = bw_local_envelope::wrap(editor()->cipher, made);
    // The sizes are compared first because that failure prints two numbers; the plain comparison
    // after it keeps the bytes out of the output.
    QCOMPARE(wire.size(), expected.size());
    QVERIFY(wire == expected);
}

// Cancel pressed while the request is being made: the build ends, and the
// request is never sent, not even when it is ready later.
void tst_bw_edit_publish::cancel_while_the_request_is_made()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                         resized_picture(QStringLiteral("bw_object-a"), qRgb(200, 30, 30)))});
    set_style();
    select(0, 0);
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    // With this cue a request that did arrive would also lead to a failure message, so the empty
    // message list at the end is a second sign that nothing was sent.
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
    // Holds up the making of the request for 1500 ms, which gives the test time to press cancel in
    // the middle of it.
    bw_build_request::set_test_delay(1500);
    editor()->publish_slot(QString(), 1);
    const bool making = QTest::qWaitFor([] { return bw_build_request::in_making() > 0; }, 30000);
    QPointer<QProgressDialog> dialog = editor()->build_link.build_progress_dialog;
    if (making && dialog)
        press_cancel(dialog);
    // Waits until the making has ended, cancelled or not. Only then could a request that became
    // ready too late still be sent, and that is what the rest looks for.
    const bool made = QTest::qWaitFor([] { return bw_build_request::in_making() == 0; }, 30000);
    // Put back before the checks, as a failing one would leave the delay in place for later tests.
    bw_build_request::set_test_delay(0);
    QVERIFY(making);
    QVERIFY(made);
    QVERIFY(wait_idle());
    // A request sent would have been had and written by now.
    QTest::qWait(500);
    QVERIFY(!QFile::exists(record_path));
    QVERIFY(messages.isEmpty());
}

// Publish > Preview of a screen of 200 pictures of 364 KB: from the build's
// start, the request of about 100 MB is made and enciphered apart, and the
// window's thread spends on its longest event no more than with 200 small
// pictures (within twice, and 100 ms above at most). The wall gaps, and what
// the publish checks before the start cost, are reported beside.
void tst_bw_edit_publish::preview_of_200_pictures()
{
    // Numbers the attempts so that none reuses a picture: the first takes 1000 to 1199, the second
    // 2000 to 2199. Pictures seen before might already be at hand and make an attempt look cheaper
    // than it is.
    static int made = 0;
    // Start values larger than any real time. The smallest time of the attempts is kept for each
    // kind, since a busy machine can add to a time but not take from it.
    qint64 plain_cpu = 1 << 30;
    qint64 costly_cpu = 1 << 30;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int n = ++made;
        close_session();
        // The small pictures come with the server's screens. The screen with the large ones is
        // written into the local table, which spares sending some hundred megabytes at log-on.
        start(content_record(QStringLiteral("screen-1,screen-2")),
              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                             pictures_at_own_size(200, [n](int i) { return small_png(1000 * n + i); }))},
              {screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(),
                             pictures_at_own_size(200, [n](int i) { return noted_noise(1000 * n + i); }))});
        // start cannot stop this test by itself, and going on without a session would end in a
        // crash instead of a plain failure.
        if (QTest::currentTestFailed())
            return;
        set_style();
        qputenv("BW_TEST_BUILD_CUE", "fail");
        // The preview of a screen from the publish menu, as a person asks
        // for it; the watch lasts until the build has ended.
        QAction* preview = nullptr;
        // Found by its label, as in the menu test: the text for previewing a screen followed by
        // the one for the web browser.
        for (QAction* action : editor()->findChildren<QAction*>())
            if (action->text()
                == editor()->text(QStringLiteral("publish.preview_screen")) + QLatin1Char(' ')
                       + editor()->text(QStringLiteral("publish.web_browser")))
                preview = action;
        QVERIFY(preview);
        QString longest_event;
        qint64 checked[2] = {0, 0};
        // Previews one screen and returns the figures. Index 0 is the screen of small pictures and
        // 1 that of large ones. checked and bytes carry the side results out.
        const auto watched = [&](int index, qint64* bytes) {
            select(0, index);
            const QString record_path = folder->path() + QStringLiteral("/start%1.txt").arg(index);
            qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
            // The publish checks run in the menu's own event, before the
            // build starts; they are reported, not judged here.
            window_thread_time checks;
            preview->trigger();
            checked[index] = checks.stop();
            // Begins after the trigger has returned, so the time of the publish checks is not in
            // these figures.
            window_ticks watch(page.get());
            const bool idle = wait_idle(120000);
            const window_ticks::figures found = watch.finish();
            if (index == 1)
                longest_event = watch.longest_event();
            *bytes = QFileInfo(record_path).size();
            // A check macro cannot stand in a function that returns a value, so a build that did
            // not end is passed on as -1 and caught by the check after both runs.
            return idle ? found : window_ticks::figures{-1, -1, 0, -1};
        };
        // 200 pictures of 364 KB grow by a third in base64, to about 97 million characters. The
        // limit of 90 million below leaves some room and still shows that the pictures are in the
        // request.
        qint64 costly_bytes = 0;
        qint64 plain_bytes = 0;
        // The costly screen goes first, so whatever a first build in a session costs in addition
        // counts against it and not in its favour.
        const window_ticks::figures costly = watched(1, &costly_bytes);
        const window_ticks::figures plain = watched(0, &plain_bytes);
        QVERIFY(costly.cpu_ms >= 0 && plain.cpu_ms >= 0);
        // The costly request carries its 200 pictures.
        QVERIFY2(costly_bytes > 90000000, qPrintable(QString::number(costly_bytes)));
        costly_cpu = std::min(costly_cpu, costly.cpu_ms);
        plain_cpu = std::min(plain_cpu, plain.cpu_ms);
        std::printf("attempt %d: the window thread's longest event %lld ms with 200 pictures of 364 KB (a request of "
                    "%lld bytes), %lld ms with 200 small ones; longest wall gap %lld ms and %lld ms, key wait %lld ms "
                    "and %lld ms (longest: %s); the publish checks %lld ms and %lld ms\n",
                    attempt + 1, static_cast<long long>(costly.cpu_ms), static_cast<long long>(costly_bytes),
                    static_cast<long long>(plain.cpu_ms), static_cast<long long>(costly.gap_ms),
                    static_cast<long long>(plain.gap_ms), static_cast<long long>(costly.key_ms),
                    static_cast<long long>(plain.key_ms), qPrintable(longest_event), static_cast<long long>(checked[1]),
                    static_cast<long long>(checked[0]));
        // Ends the attempts as soon as the best times lie close enough together; the check behind
        // the loop fails only when no attempt brought them there.
        if (window_thread_time::near_plain(costly_cpu, plain_cpu))
            break;
    }
    QVERIFY2(window_thread_time::near_plain(costly_cpu, plain_cpu),
             "the window's thread made or enciphered the build request");
}

// The images an upload shows for checking are fetched before their dialog
// is built, from a worker that sleeps on each: the window keeps ticking as
// it does when the same upload runs again with the images at hand, and the
// dialog, answered Yes with a click, shows every one of them.
void tst_bw_edit_publish::checked_images_fetched_before_their_dialog()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                         resized_picture(QStringLiteral("bw_object-a"), qRgb(200, 30, 30))
                             + resized_picture(QStringLiteral("bw_object-b"), qRgb(30, 200, 30))
                             + resized_picture(QStringLiteral("bw_object-c"), qRgb(30, 30, 200)))});
    set_style();
    select(0, -1);
    editor()->check_published_images = true;
    qputenv("BW_TEST_BUILD_CUE", "fail");
    // -1 says that no dialog was seen, which is different from 0, a dialog without pictures.
    int pictures_shown = -1;
    // publish_slot may not return while the dialog waits for its answer, so a timer does the
    // clicking. It looks every 20 ms for a visible checker among the top windows.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* checker = qobject_cast<bw_image_checker*>(top); checker && checker->isVisible())
            {
                // Counted just before the click, when the dialog is as the user would see it.
                // Labels that only carry text have no pixmap and are left out.
                pictures_shown = 0;
                for (QLabel* label : checker->findChildren<QLabel*>())
                    if (!label->pixmap(Qt::ReturnByValue).isNull())
                        ++pictures_shown;
                QTest::mouseClick(checker->findChild<QPushButton*>(QStringLiteral("check_images_yes_button")),
                                  Qt::LeftButton);
                return;
            }
    });
    answer.start();
    // An upload without the check first, so that what a first build costs
    // anyway is not counted; then one with the check whose images come
    // slowly, and the same again with them at hand.
    qint64 gaps[3] = {0, 0, 0};
    for (int run = 0; run < 3; ++run)
    {
        // Run 0 uploads without the check, run 1 with it from the slow worker, and run 2 the same
        // with the pictures at hand.
        editor()->check_published_images = run > 0;
        pictures_shown = -1;
        // The upload, code 9, asks whether to go ahead, and the answer is used up each time.
        user.answers = {true};
        const std::unique_ptr<window_ticks> ticks = ticks_while(run == 1, 0.2);
        editor()->publish_slot(QString(), 9);
        const bool idle = wait_idle();
        gaps[run] = ticks->stop();
        QVERIFY(idle);
        // Three pictures in the runs with the check. In the first, -1 shows that no dialog came up
        // at all.
        QCOMPARE(pictures_shown, run > 0 ? 3 : -1);
    }
    answer.stop();
    std::printf("longest gap between the window's ticks while the images came: %lld ms (%lld ms with them at hand)\n",
                static_cast<long long>(gaps[1]), static_cast<long long>(gaps[2]));
    QVERIFY2(gaps[1] <= gaps[2] + 100, qPrintable(QString::number(gaps[1])));
}

// The style's pictures are measured from their headers away from the
// window's thread, from a worker that sleeps on each: the window keeps
// ticking as it does when the build runs again with the sizes at hand, and
// the measurements are those of the pictures.
void tst_bw_edit_publish::style_measured_while_the_window_ticks()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    set_style();
    const QString style = editor()->visual_style_folder;
    qputenv("BW_TEST_BUILD_CUE", "fail");
    // A first build, so that what it costs anyway is not counted; then one
    // with pictures changed since, read slowly, and the same again with
    // their sizes at hand. A loaded machine may hold the window in either
    // build of a pair: up to three pairs are tried, each with pictures
    // changed again, and one within the margin passes.
    qint64 gaps[3] = {0, 0, 0};
    int pair = 0;
    for (int run = 0; run < 3; ++run)
    {
        // Gives each pair new sizes: the first background is 300 wide, the first pair's 305, and a
        // second pair's 306. Run 2 has the same number as run 1, so its expected sizes are those
        // already measured.
        const int grown = run == 0 ? 0 : 5 + pair;
        // Run 2 leaves the files alone; writing them again would make them count as changed and
        // the sizes would not be at hand.
        if (run < 2)
        {
            QVERIFY(QImage(300 + grown, 200, QImage::Format_RGB32).save(style + QStringLiteral("background.png")));
            QVERIFY(QImage(37 + grown, 30, QImage::Format_RGB32).save(style + QStringLiteral("back0.png")));
            QVERIFY(QImage(41 + grown, 30, QImage::Format_RGB32).save(style + QStringLiteral("forward0.png")));
            QVERIFY(QImage(12 + grown, 14, QImage::Format_RGB32).save(style + QStringLiteral("slider.png")));
        }
        const std::unique_ptr<window_ticks> ticks = ticks_while(run == 1, 0.2);
        // A screen that does not exist leaves no screens to render, so the time measured is that
        // of the style. Calling publish and then publish_after_save goes past the menu and the
        // save handshake.
        editor()->publish(1, QStringLiteral("no-such-screen"), QString());
        editor()->publish_after_save();
        const bool idle = wait_idle();
        gaps[run] = ticks->stop();
        QVERIFY(idle);
        const bw_tag_record& measured = editor()->visual_style_settings;
        QCOMPARE(measured.get_tag_int(QStringLiteral("background.width")), 300 + grown);
        QCOMPARE(measured.get_tag_int(QStringLiteral("control_button.back_button_width")), 37 + grown);
        QCOMPARE(measured.get_tag_int(QStringLiteral("control_button.forward_button_width")), 41 + grown);
        QCOMPARE(measured.get_tag_int(QStringLiteral("slider_width")), 12 + grown);
        if (run == 2)
            std::printf("longest gap between the window's ticks while the style was measured: %lld ms (%lld ms with "
                        "the sizes at hand)\n",
                        static_cast<long long>(gaps[1]), static_cast<long long>(gaps[2]));
        // The counter goes up only when the margin was missed. Setting run to 0 makes the loop go
        // on with run 1, so a new pair is timed and the first build is not repeated. After the
        // third pair the loop ends and the check below decides.
        if (run == 2 && gaps[1] > gaps[2] + 100 && ++pair < 3)
            run = 0;
    }
    QVERIFY2(gaps[1] <= gaps[2] + 100, qPrintable(QString::number(gaps[1])));
}

void tst_bw_edit_publish::style_images_measured_from_their_headers()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001M"))});
    set_style();
    // A style a server pushed: its first background is a whole picture of 400
    // megapixels in 60 KB, which must not be decoded to be measured.
    const QString style = editor()->visual_style_folder;
    // The file is named .gif although its bytes are those of a PNG. It stands before
    // background.png in the search, so it has to be passed over for the sizes below to be found.
    QFile huge(style + QStringLiteral("background.gif"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(large_real_png());
    huge.close();
    QVERIFY(QImage(300, 200, QImage::Format_RGB32).save(style + QStringLiteral("background.png")));
    qputenv("BW_TEST_BUILD_CUE", "fail");
    editor()->publish(1, QStringLiteral("no-such-screen"), QString());
    editor()->publish_after_save();
    QVERIFY(wait_idle());
    QCOMPARE(editor()->visual_style_settings.get_tag_int(QStringLiteral("background.width")), 300);
    QCOMPARE(editor()->visual_style_settings.get_tag_int(QStringLiteral("background.height")), 200);
    // The suffix shows which file was measured, and so that the huge one was passed over and not
    // merely measured wrongly.
    QCOMPARE(editor()->visual_style_settings.get_tag(QStringLiteral("background.suffix")), QStringLiteral(".png"));
}

void tst_bw_edit_publish::start_request_velmoor_and_measurements()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001M"))});
    set_style();
    // Real pictures where the fixture's are stand-in bytes; a broken one changes nothing.
    QImage back(37, 30, QImage::Format_RGB32);
    // The colour does not matter, only the size of 37 by 30, which the checks below look for as
    // button width and height.
    back.fill(Qt::darkCyan);
    QVERIFY(back.save(editor()->visual_style_folder + QStringLiteral("back0.png")));
    QVERIFY(QImage(12, 14, QImage::Format_RGB32).save(editor()->visual_style_folder + QStringLiteral("slider.png")));
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));

    // An unknown screen: nothing to build, an empty screens text.
    editor()->publish(1, QStringLiteral("no-such-screen"), QString());
    editor()->publish_after_save();
    QVERIFY(wait_idle());
    bw_tag_record request(QString::fromUtf8(file_bytes(record_path)));
    QCOMPARE(request.get_tag(QStringLiteral("publish_type")), QStringLiteral("1"));
    // The element has to be there even when it is empty.
    QVERIFY(request.data.contains(QLatin1String("<bw_all_files></bw_all_files>")));
    // The first build sent the style as it was and measured it.
    const QString measured = QStringLiteral("control_button.back_button_width");
    QVERIFY(bw_tag_record(request.get_tag(QStringLiteral("style_settings"))).get_tag(measured).isEmpty());
    QCOMPARE(editor()->visual_style_settings.get_tag_int(measured), 37);
    QCOMPARE(editor()->visual_style_settings.get_tag_int(QStringLiteral("control_button.height")), 30);
    QCOMPARE(editor()->visual_style_settings.get_tag_int(QStringLiteral("slider_width")), 12);
    // The stand-in bytes of background.png load as nothing: the stored size stays.
    QCOMPARE(editor()->visual_style_settings.get_tag_int(QStringLiteral("background.width")), 200);
    // The measurements go to the style file on disk as well as into the editor's settings, so the
    // style keeps them when it is read again.
    QCOMPARE(bw_tag_record(QString::fromUtf8(file_bytes(editor()->visual_style_folder + QStringLiteral("style.txt"))))
                 .get_tag_int(measured),
             37);

    // A new version under a style path holding "Velmoor": ids ending in M lose it,
    // in the screens only; the second build carries the measurements.
    const QString velmoor = folder->path() + QStringLiteral("/Velmoor/");
    QVERIFY(QDir().rename(editor()->visual_style_folder, velmoor));
    editor()->visual_style_folder = velmoor;
    // Plants the same ending, an M before a closing screen_id tag, in the content record. If the M
    // were taken out of the whole request and not just out of the screens, this value would lose
    // it too.
    editor()->content_record.set_tag(QStringLiteral("cuid"), QStringLiteral("exM</screen_id>"));
    select(0, -1);
    user.answers = {true};
    editor()->publish_slot(QString(), 9);
    QVERIFY(wait_idle());
    request = bw_tag_record(QString::fromUtf8(file_bytes(record_path)));
    QCOMPARE(request.get_tag(QStringLiteral("publish_type")), QStringLiteral("9"));
    // The stored screen is 001M; the M is gone in what is sent.
    QCOMPARE(bw_tag_record(request.get_tag(QStringLiteral("bw_all_files"))).get_tag(QStringLiteral("screen_id")),
             QStringLiteral("001"));
    QVERIFY(request.get_tag(QStringLiteral("bw_content_record")).contains(QLatin1String("exM</screen_id>")));
    // The counterpart of the first build, whose request had no width yet: this one carries the 37
    // measured then.
    QCOMPARE(bw_tag_record(request.get_tag(QStringLiteral("style_settings"))).get_tag_int(measured), 37);
    QCOMPARE(user.asked.first(), editor()->text(QStringLiteral("publish_check")));
}

void tst_bw_edit_publish::old_version_style_data()
{
    // For the two style files a dash means that the file is not written, while an empty text means
    // that it is there without content. In settings a dash says that the build has to stop.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("style_txt");
    QTest::addColumn<QString>("style_q");
    QTest::addColumn<QString>("settings");     // "-": the build stops

    QTest::newRow("style.txt") << QStringLiteral("c_1_v1") << QStringLiteral("<a>txt</a>") << QStringLiteral("<a>q</a>")
                               << QStringLiteral("<a>txt</a>");
    // An empty style.txt counts as none, and style.q is read instead.
    QTest::newRow("empty style.txt, style.q") << QStringLiteral("c_1_v1") << QString() << QStringLiteral("<a>q</a>")
                                              << QStringLiteral("<a>q</a>");
    QTest::newRow("no style files") << QStringLiteral("c_1_v1") << QStringLiteral("-") << QStringLiteral("-") << QString();
    // From here on the names are not plain names of a folder: one climbs out, one holds a path,
    // one is hidden and one is empty. Each must end the build before anything is read or sent.
    QTest::newRow("parent folder") << QStringLiteral("../c_1_v1") << QString() << QString() << QStringLiteral("-");
    QTest::newRow("path") << QStringLiteral("a/b") << QString() << QString() << QStringLiteral("-");
    QTest::newRow("hidden") << QStringLiteral(".c_1_v1") << QString() << QString() << QStringLiteral("-");
    QTest::newRow("empty") << QString() << QString() << QString() << QStringLiteral("-");
}

void tst_bw_edit_publish::old_version_style()
{
    QFETCH(QString, file);
    QFETCH(QString, style_txt);
    QFETCH(QString, style_q);
    QFETCH(QString, settings);

    start(content_record(QStringLiteral("screen-1"), covering_rules + QStringLiteral("<version0><version_file>") + file
                                                        + QStringLiteral("</version_file></version0>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    const QString folder_path = editor()->data_folder + QStringLiteral("bwcontent/") + file + QStringLiteral("/");
    // The rows with an unusable name get no folder. The editor has to refuse the name itself, not
    // find that nothing is there.
    if (settings != QLatin1String("-"))
    {
        QVERIFY(QDir().mkpath(folder_path));
        if (style_txt != QLatin1String("-"))
            QVERIFY(bw_tag_record(style_txt).write_text_file(folder_path + QStringLiteral("style.txt")));
        if (style_q != QLatin1String("-"))
            QVERIFY(bw_tag_record(style_q).write_text_file(folder_path + QStringLiteral("style.q")));
    }
    // The old version as the tree holds it once its file is read: its stored
    // record, no screens here.
    version_entry old;
    old.version = 0;
    old.data = bw_tag_record(QStringLiteral("<bwid>c-1</bwid><name>Old</name><random_order>1</random_order>"));
    editor()->version_list.append(old);
    // Type 6 builds the version that is shown, so the entry added above has to be the one
    // selected.
    editor()->version_shown = 0;
    const QString record_path = folder->path() + QStringLiteral("/start.txt");
    qputenv("BW_TEST_BUILD_CUE", "fail");
    qputenv("BW_TEST_BUILD_RECORD", QFile::encodeName(record_path));
    editor()->publish(6, QStringLiteral("c-1"), QString());
    editor()->publish_after_save();
    QVERIFY(wait_idle());
    if (settings == QLatin1String("-"))
    {
        QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.bad_version_file")));
        QVERIFY(!QFileInfo::exists(record_path));
        return;
    }
    const bw_tag_record request(QString::fromUtf8(file_bytes(record_path)));
    QCOMPARE(request.get_tag(QStringLiteral("publish_type")), QStringLiteral("6"));
    // The old version brings its own style folder, with the closing slash, in place of the
    // editor's current one.
    QCOMPARE(request.get_tag(QStringLiteral("style_folder")), folder_path);
    QCOMPARE(request.get_tag(QStringLiteral("style_settings")), settings);
    // The old version's own record, as stored: no preview overrides for the whole content.
    QCOMPARE(request.get_tag(QStringLiteral("bw_content_record")), old.data.data);
}

void tst_bw_edit_publish::progress_and_cancel()
{
    QStringList screens;
    QStringList ids;
    for (int i = 1; i <= 12; ++i)
    {
        ids << QStringLiteral("screen-%1").arg(i);
        // Pads the number to three places with zeros, so 1 gives 001 and 12 gives 012.
        screens << screen_record(ids.last(), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    start(content_record(ids.join(QLatin1Char(','))), screens);
    select(0, -1);
    qputenv("BW_TEST_BUILD_CUE", "progress");
    editor()->publish_slot(QString(), 3);
    // The dialog has to be there when publish_slot returns, before the build program has said
    // anything. The pointer clears itself once the dialog is deleted.
    QPointer<QProgressDialog> dialog = editor()->build_link.build_progress_dialog;
    QVERIFY(dialog);
    // The stand-in must start first: on a loaded machine that takes seconds.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->build_link.build_feedback_key, QStringLiteral("publish.build_msg_2"), 30000);
    QCOMPARE(dialog->maximum(), 112);
    QCOMPARE(dialog->value(), 52);
    QCOMPARE(dialog->labelText(), editor()->text(QStringLiteral("publish.build_msg_2")));
    QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
    // The picture is for looking at; whether it could be saved is not checked.
    dialog->grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/publish_progress.png"));

    // Cancel: close_down at once, the stand-in ends, nothing is reported.
    QPointer<QProcess> process = editor()->build_link.build_process;
    press_cancel(dialog);
    QVERIFY(wait_idle());
    // wait_idle has seen the editor drop the process, and this adds that the process object is
    // deleted too.
    QVERIFY(!process);
    QVERIFY(messages.isEmpty());
}

void tst_bw_edit_publish::failures_data()
{
    // An empty cue means that there is no build program at all. A star as reason accepts any text
    // after the fixed beginning, for cases where the wording comes from the system.
    QTest::addColumn<QString>("cue");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("reason");     // after "publish.build_error - "; "-" for no message

    QTest::newRow("missing program") << QString() << false << QStringLiteral("*");
    QTest::newRow("crash") << QStringLiteral("crash") << false << QStringLiteral("*");
    QTest::newRow("exit before any message") << QStringLiteral("exit") << false << QStringLiteral("exit status 3");
    QTest::newRow("exit after the start") << QStringLiteral("early") << false << QStringLiteral("exit status 2");
    // Leaving with status 0 is a failure all the same when no usable result came before it.
    QTest::newRow("garbage") << QStringLiteral("garbage") << false << QStringLiteral("exit status 0");
    QTest::newRow("build failed") << QStringLiteral("fail") << false << QStringLiteral("Stand-in failure.");
    QTest::newRow("hang ended by cancel") << QStringLiteral("hang") << true << QStringLiteral("-");
    QTest::newRow("silence ended by cancel") << QStringLiteral("idle") << true << QStringLiteral("-");
}

void tst_bw_edit_publish::failures()
{
    QFETCH(QString, cue);
    QFETCH(bool, cancel);
    QFETCH(QString, reason);

    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, 0);
    if (cue.isEmpty())
        use_program(QString());
    else
        qputenv("BW_TEST_BUILD_CUE", cue.toUtf8());
    editor()->publish_slot(QString(), 1);
    // The pointer clears itself with the process, so the check after the wait holds as well when
    // no program could be started.
    QPointer<QProcess> process = editor()->build_link.build_process;
    if (cancel)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!cue.contains(QLatin1String("hang")) || editor()->build_link.build_socket, 30000);
        QVERIFY(editor()->build_link.build_progress_dialog);
        press_cancel(editor()->build_link.build_progress_dialog);
    }
    QVERIFY(wait_idle());
    QVERIFY(!process);
    if (reason == QLatin1String("-"))
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    else if (reason == QLatin1String("*"))
        QVERIFY2(last_message().startsWith(editor()->text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ")),
                 qPrintable(last_message()));
    else
        QCOMPARE(last_message(), editor()->text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ") + reason);
    // One message at most: a crash can be noticed through the process and through its connection,
    // and must still be said once.
    QCOMPARE(messages.size(), reason == QLatin1String("-") ? 0 : 1);
    QVERIFY(editor()->build_link.build_token.isEmpty());

    // The next publish starts at once and works.
    messages.clear();
    // The first row has taken the link away, so the program is put back before the second publish.
    use_program(QStringLiteral("bw_test_build_standin"));
    qputenv("BW_TEST_BUILD_CUE", "files");
    // The list for this cue is made of name=content pairs, the content in base64, with semicolons
    // between them.
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>again</p>").toBase64());
    editor()->publish_slot(QString(), 1);
    QVERIFY(wait_idle());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QTRY_COMPARE(browsers.size(), 1);
    QVERIFY(http_get(QStringLiteral("/index.html")).endsWith(QLatin1String("<p>again</p>")));

    const quint16 port = editor()->build_link.preview_port;
    // The preview is still being served up to here. Clearing the editor has to end it and free the
    // port, which the next lines try out.
    editor()->clear_editor(true);
    QTcpServer bind;
    QVERIFY2(bind.listen(QHostAddress::LocalHost, port), qPrintable(bind.errorString()));
}

void tst_bw_edit_publish::hostile_entries_preview()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, -1);
    qputenv("BW_TEST_BUILD_CUE", "files");
    const QByteArray good = QByteArray("<p>kept</p>").toBase64();
    // Each bad entry breaks one rule: a path that climbs out, one from the root, a backslash, a
    // colon, content that is not base64, and an empty part between two slashes. The first and the
    // last entry are good and have to survive.
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + good + ";../evil.html=" + good + ";/abs.html=" + good
                                       + ";a\\b.html=" + good + ";c:d.html=" + good + ";bad.html=!!not*base64"
                                       + ";buttons//x.png=" + good + ";buttons/y.png=" + good);
    editor()->publish_slot(QString(), 3);
    QVERIFY(wait_idle());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    // The names are served with a slash in front. The icon comes first and is the editor's own
    // addition, as the build sent none. A refused entry is left out and the rest of the preview
    // goes on.
    QCOMPARE(editor()->build_link.served_file_names,
             (QStringList{QStringLiteral("/favicon.ico"), QStringLiteral("/index.html"), QStringLiteral("/buttons/y.png")}));
    QCOMPARE(editor()->build_link.served_file_data.at(0), file_bytes(program_folder.path() + QStringLiteral("/resources/favicon.ico")));
    const QString log = bw_sync_fixture::editor_log();
    for (const char* name : {"../evil.html", "/abs.html", "bad.html", "c:d.html", "buttons//x.png"})
        QVERIFY2(log.contains(QStringLiteral("Build sent a file that was refused: ") + QLatin1String(name)), qPrintable(log));
    // Nothing stands before the bar because no browser was chosen.
    QTRY_COMPARE(browsers, QStringList{QStringLiteral("|http://localhost:") + QString::number(editor()->build_link.preview_port)
                                       + QStringLiteral("/")});
    QCOMPARE(editor()->preview_run.try_again_state, 0);
    QVERIFY(editor()->preview_run.start_time > 20000101000000);
    QVERIFY(http_get(QStringLiteral("/")).endsWith(QLatin1String("<p>kept</p>")));
    // The entry that climbed out is not offered under its bare name either.
    QVERIFY(http_get(QStringLiteral("/evil.html")).startsWith(QLatin1String("HTTP/1.1 404")));
}

// A build whose results page is empty is said to be so when it is built,
// before a candidate finishes and meets an empty page; one with a page is not.
void tst_bw_edit_publish::missing_results_page_is_said_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("said");
    // The settings hold a single page, t1. Option 1 finds it, option 2 does not, and option 0
    // means the page typed into the content itself. The tag's spelling is the one the settings
    // use.
    const QString page = QStringLiteral("<results_tempate><t1>Standard</t1><t1_data>Your result</t1_data></results_tempate>");
    QTest::newRow("own page, typed") << QStringLiteral("<results_template>0</results_template>"
                                                       "<custom_results_template>Your result</custom_results_template>")
                                     << QString() << false;
    QTest::newRow("own page, empty") << QStringLiteral("<results_template>0</results_template>") << page << true;
    QTest::newRow("the database's page") << QStringLiteral("<results_template>1</results_template>") << page << false;
    QTest::newRow("a page the database lacks") << QStringLiteral("<results_template>2</results_template>") << page << true;
    QTest::newRow("no pages in the settings") << QStringLiteral("<results_template>1</results_template>") << QString()
                                              << true;
}

void tst_bw_edit_publish::missing_results_page_is_said()
{
    QFETCH(QString, options);
    QFETCH(QString, settings);
    QFETCH(bool, said);
    QString record = content_record(QStringLiteral("screen-1"));
    // Cuts from the first results tag to the end of the typed page and puts the row's options
    // there. The other options come after that and stay as they are.
    record.replace(QRegularExpression(QStringLiteral("<results_template>.*</custom_results_template>")), options);
    start(record, {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    // Added once the session is up, because the settings are with the editor only after the
    // log-on.
    editor()->database_settings.data += settings;
    select(0, -1);
    qputenv("BW_TEST_BUILD_CUE", "files");
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>kept</p>").toBase64());
    editor()->publish_slot(QString(), 3);
    QVERIFY(wait_idle());
    const QStringList expected =
        said ? QStringList{editor()->text(QStringLiteral("publish.no_results_page"))} : QStringList();
    // Compared as a whole, so the rows that have a page must bring no message of any kind.
    QCOMPARE(messages, expected);
    QVERIFY(!editor()->text(QStringLiteral("publish.no_results_page")).isEmpty());
    // The browser opens in every row: the notice is given beside the preview and does not hold it
    // back.
    QTRY_COMPARE(browsers.size(), 1);
}

void tst_bw_edit_publish::hostile_entries_export()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, -1);
    const QString parent = folder->path() + QStringLiteral("/exports");
    QVERIFY(QDir().mkpath(parent));
    // The parent exists and the folder itself does not, so anything the failed export left behind
    // would be easy to see.
    user.folder = parent + QStringLiteral("/course");
    qputenv("BW_TEST_BUILD_CUE", "files");
    const QByteArray good = QByteArray("<p>x</p>").toBase64();
    // Seen from exports/course the second name leads to outside.html in the session's folder, the
    // place checked below. Unlike in a preview, one refused name makes the whole export fail, so
    // the good index.html must not be written either.
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + good + ";../../outside.html=" + good);
    editor()->publish_slot(QString(), 7);
    QVERIFY(wait_idle());
    QVERIFY(last_message().startsWith(editor()->text(QStringLiteral("publish.export_failed"))));
    QVERIFY(last_message().contains(QLatin1String("../../outside.html")));
    // Nothing anywhere: not the folder, not beside it, not above it.
    QVERIFY(!QFileInfo::exists(user.folder));
    // Hidden entries are included, so a folder for half-finished work would be found too.
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(folder->path() + QStringLiteral("/outside.html")));
    QVERIFY(browsers.isEmpty());
}

void tst_bw_edit_publish::real_previews_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("child");
    QTest::newRow("one screen") << 1 << 1;
    QTest::newRow("all screens") << 3 << -1;
    // The preview of the content is asked for with a screen selected, which must not narrow it
    // down to that screen.
    QTest::newRow("the content") << 5 << 0;
}

void tst_bw_edit_publish::real_previews()
{
    QFETCH(int, code);
    QFETCH(int, child);

    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(), shape(QStringLiteral("o1"), 10)),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(), shape(QStringLiteral("o2"), 30))});
    set_style();
    use_program(QStringLiteral("bw4build"));
    select(0, child);
    editor()->publish_slot(QString(), code);
    QPointer<QProgressDialog> dialog = editor()->build_link.build_progress_dialog;
    QVERIFY(dialog);
    QStringList labels;
    QTimer watch;
    // Runs whenever the event loop is free and notes a label only when it has changed, so labels
    // holds the steps in order. The dialog is deleted at the end of the build, hence the check of
    // the pointer.
    connect(&watch, &QTimer::timeout, this, [&]() {
        if (dialog && (labels.isEmpty() || labels.last() != dialog->labelText()))
            labels << dialog->labelText();
    });
    watch.start(0);
    QVERIFY(wait_idle(60000));
    watch.stop();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n')) + bw_sync_fixture::editor_log()));
    QVERIFY(labels.contains(editor()->text(QStringLiteral("publish.build_msg_0"))));
    // The key stays after the dialog has gone and tells how far the build came.
    QCOMPARE(editor()->build_link.build_feedback_key, QStringLiteral("publish.build_msg_3"));
    QTRY_COMPARE(browsers.size(), 1);
    QVERIFY(editor()->build_link.served_file_names.contains(QStringLiteral("/index.html")));
    QVERIFY(editor()->build_link.served_file_names.contains(QStringLiteral("/favicon.ico")));
    const QString index = http_get(QStringLiteral("/"));
    QVERIFY2(index.startsWith(QLatin1String("HTTP/1.1 200 OK")), qPrintable(index.left(200)));
    QVERIFY(http_get(QStringLiteral("/favicon.ico")).contains(QLatin1String("Content-type: image/x-icon")));
}

void tst_bw_edit_publish::real_cancel_and_kill()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    set_style();
    use_program(QStringLiteral("bw4build"));
    select(0, -1);

    // Cancelled at once: the build ends without a word.
    editor()->publish_slot(QString(), 3);
    QVERIFY(editor()->build_link.build_progress_dialog);
    press_cancel(editor()->build_link.build_progress_dialog);
    QVERIFY(wait_idle(60000));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY(browsers.isEmpty());

    // Killed from outside mid-build: reported once.
    editor()->publish_slot(QString(), 3);
    QPointer<QProcess> process = editor()->build_link.build_process;
    QVERIFY(process);
    // Without this the kill could come before the program runs, which would be a failed start and
    // not a death in the middle of a build.
    QVERIFY(process->waitForStarted(10000));
    process->kill();
    QVERIFY(wait_idle(60000));
    // One message in all: the cancelled build before it added none, and the death of this one is
    // reported once.
    QCOMPARE(messages.size(), 1);
    QVERIFY(last_message().startsWith(editor()->text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ")));
}

void tst_bw_edit_publish::real_export()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(), shape(QStringLiteral("o1"), 10)),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    set_style();
    use_program(QStringLiteral("bw4build"));
    select(0, -1);

    // A new folder, parents and all.
    user.folder = folder->path() + QStringLiteral("/out/new/course");
    editor()->publish_slot(QString(), 7);
    QVERIFY(wait_idle(60000));
    // The one word: where it went.
    QCOMPARE(messages, QStringList{editor()->text(QStringLiteral("publish.export_done"))
                                       .replace(QStringLiteral("__folder__"), QDir::toNativeSeparators(user.folder))});
    QVERIFY(messages.first().contains(user.folder));
    QVERIFY(browsers.isEmpty());
    // The list stays after the export and serves as the measure for the files on disk. Its names
    // begin with a slash, which is why they can be put straight behind the folder.
    const QStringList kept = editor()->build_link.served_file_names;
    QVERIFY(kept.contains(QStringLiteral("/favicon.ico")));
    QStringList expected;
    for (const QString& name : kept)
        expected << name.mid(1);
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(files_under(user.folder), expected);
    // Compares every file with what the build delivered, so a file cut short or mixed up with
    // another would be found.
    for (int i = 0; i < kept.size(); ++i)
        QCOMPARE(file_bytes(user.folder + kept.at(i)), editor()->build_link.served_file_data.at(i));
    QVERIFY(QFileInfo(user.folder + QStringLiteral("/buttons")).isDir());
    // Only the finished folder is there, nothing the export may have used beside it on the way.
    QCOMPARE(QDir(folder->path() + QStringLiteral("/out/new")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("course")});

    // Into the same folder again: other files stay, built files are replaced.
    QFile other(user.folder + QStringLiteral("/notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();
    // One built file is given other content, which the second export has to replace, while
    // notes.txt is none of its files and has to stay.
    QFile stale(user.folder + kept.last());
    QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("stale");
    stale.close();
    editor()->publish_slot(QString(), 7);
    QVERIFY(wait_idle(60000));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last(), messages.first());
    QCOMPARE(file_bytes(user.folder + QStringLiteral("/notes.txt")), QByteArray("mine"));
    QCOMPARE(file_bytes(user.folder + kept.last()), editor()->build_link.served_file_data.last());

    // A folder where a file must go: the export fails, naming it, and the
    // folder stays as it was.
    QFile::remove(user.folder + kept.last());
    // Makes a folder of the name the last file needs, so that writing it must fail after other
    // files could already have been written.
    QVERIFY(QDir().mkdir(user.folder + kept.last()));
    // A known content in the first file shows whether the failed export changed anything. A new
    // icon here would mean that it stopped half way.
    QFile first(user.folder + QStringLiteral("/favicon.ico"));
    QVERIFY(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
    first.write("old icon");
    first.close();
    const QStringList before = files_under(user.folder);
    editor()->publish_slot(QString(), 7);
    QVERIFY(wait_idle(60000));
    QVERIFY(last_message().startsWith(editor()->text(QStringLiteral("publish.export_failed"))));
    QVERIFY2(last_message().endsWith(user.folder + kept.last()), qPrintable(last_message()));
    QCOMPARE(files_under(user.folder), before);
    QCOMPARE(file_bytes(user.folder + QStringLiteral("/favicon.ico")), QByteArray("old icon"));
    // files_under lists files and no folders, so the folder in the way has to be checked by
    // itself.
    QVERIFY(QFileInfo(user.folder + kept.last()).isDir());
    QCOMPARE(QDir(folder->path() + QStringLiteral("/out/new")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("course")});
}

// A second view of the editor previews and exports while the first holds
// a preview on the port set: it takes a free port of its own, hands it to
// the build utility and names it. Only a port another program holds is
// told as such.
void tst_bw_edit_publish::second_view_previews_and_exports()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, 0);
    qputenv("BW_TEST_BUILD_CUE", "files");
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>first</p>").toBase64());
    editor()->publish_slot(QString(), 1);
    QVERIFY(wait_idle());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QTRY_COMPARE(browsers.size(), 1);
    // The first view gets the port that is set, as nobody else holds it yet.
    const quint16 port_set = quint16(editor()->spec.get_tag_int(QStringLiteral("local_preview_port")));
    QCOMPARE(editor()->build_link.preview_port, port_set);

    std::unique_ptr<bw_test_content_page> second = another_view(spec);
    QStringList said;
    connect(second.get(), &bw_test_content_page::msg_display, this, [&said](QString text) {
        if (!text.isEmpty())
            said << text;
    });
    // A plain pointer into the second page. It is no longer valid once second is reset further
    // down.
    bw_edit* there = second->editor;
    // Both views are set to the same port, which the first is holding, so the second cannot have
    // it.
    there->spec.set_tag_int(QStringLiteral("local_preview_port"), port_set);
    QStringList opened;
    there->open_browser = [&opened](QString, QString address) { opened << address; };
    second->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    select(0, 0, there);
    // select cleans the first view's list only, so the note about decoding pictures has to be
    // taken out of this one here.
    said.removeAll(there->text(QStringLiteral("pictures_decoding")));

    // The preview.
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>second</p>").toBase64());
    there->publish_slot(QString(), 1);
    QVERIFY(wait_idle(30000, there));
    const quint16 own = there->build_link.preview_port;
    QVERIFY(own != 0 && own != port_set);
    // The expected text names both ports, the one that was taken and the one used instead.
    const QString own_port = there->text(QStringLiteral("publish.own_preview_port"))
                                 .replace(QLatin1String("__other_port__"), QString::number(port_set))
                                 .replace(QLatin1String("__port__"), QString::number(own));
    QCOMPARE(said, QStringList{own_port});
    QVERIFY(said.first().contains(QString::number(own)));
    QTRY_COMPARE(opened, QStringList{QStringLiteral("http://localhost:%1/").arg(own)});
    QVERIFY(http_get(QStringLiteral("/index.html"), there).endsWith(QLatin1String("<p>second</p>")));
    // The first view's preview is still its own.
    QVERIFY(http_get(QStringLiteral("/index.html")).endsWith(QLatin1String("<p>first</p>")));

    // The export.
    said.clear();
    user.folder = folder->path() + QStringLiteral("/second");
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>exported</p>").toBase64());
    // The export needs a port for the build program as well, so the notice about the port comes
    // again, ahead of the word on where the files went.
    there->publish_slot(QString(), 7);
    QVERIFY(wait_idle(30000, there));
    QCOMPARE(said, QStringList({own_port, there->text(QStringLiteral("publish.export_done"))
                                              .replace(QStringLiteral("__folder__"), QDir::toNativeSeparators(user.folder))}));
    QCOMPARE(file_bytes(user.folder + QStringLiteral("/index.html")), QByteArray("<p>exported</p>"));

    // Another program on the port set, the first view cleared: its build is
    // refused, naming the port and the other program.
    second.reset();
    // Both views have to be gone from the port before the other server can listen on it; the next
    // check would fail otherwise.
    editor()->clear_editor(false);
    QTcpServer other_program;
    QVERIFY2(other_program.listen(QHostAddress::LocalHost, port_set), qPrintable(other_program.errorString()));
    // Clearing took the item out of the editor, so it is displayed again before anything can be
    // selected.
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    select(0, 0);
    messages.clear();
    editor()->publish_slot(QString(), 1);
    QVERIFY(wait_idle());
    QCOMPARE(messages, QStringList{editor()->text(QStringLiteral("publish.already_in_progress_2"))
                                       .replace(QLatin1String("__port__"), QString::number(port_set))});
    QVERIFY(messages.first().contains(QString::number(port_set)));
}

// A preview built, then another item opened in the same view: the page the
// candidate finishes on names the item that was built.
void tst_bw_edit_publish::results_page_names_what_was_built()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    select(0, 0);
    qputenv("BW_TEST_BUILD_CUE", "files");
    // Besides its first page this build delivers what the end of a run needs: the facts about the
    // screens and a last page with a placeholder for the title.
    qputenv("BW_TEST_BUILD_FILES", "index.html=" + QByteArray("<p>run</p>").toBase64() + ";screens_info="
                                       + QByteArray("<normal_screens>0</normal_screens>").toBase64() + ";end_exam.html="
                                       + QByteArray("<bw_main_page><h1>__title__</h1></bw_main_page>").toBase64());
    editor()->publish_slot(QString(), 1);
    QVERIFY(wait_idle());
    QTRY_COMPARE(browsers.size(), 1);
    QVERIFY(http_get(QStringLiteral("/")).endsWith(QLatin1String("<p>run</p>")));

    // A second content with another bwid and name. It is only displayed, not built, so nothing of
    // it may reach the running preview.
    bw_tag_record other(content_record(QString()));
    other.set_tag(QStringLiteral("bwid"), QStringLiteral("c-2"));
    other.set_tag(QStringLiteral("name"), QStringLiteral("Planet exam"));
    page->display_individual(other.data);
    QCOMPARE(editor()->content_record.get_tag(QStringLiteral("name")), QStringLiteral("Planet exam"));
    // Opening another item must not end the preview that is being served.
    QVERIFY(editor()->build_link.preview_server);

    // What a browser sends when the candidate finishes, in the encoding of a form. Decoded, bwdata
    // is <qalist>[1]</qalist>.
    const QByteArray body = "cmd=end_exam.html&bwdata=%3Cqalist%3E%5B1%5D%3C%2Fqalist%3E&bwend=bwend";
    // The length is taken from the body itself, since the server needs it to know where the
    // request ends.
    const QString reply = http_request("POST / HTTP/1.1\r\nHost: localhost:" + QByteArray::number(editor()->build_link.preview_port)
                                       + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The title is that of the content that was built and not Planet exam, which the editor now
    // shows. The bw_main_page element around the page is gone from the reply.
    QVERIFY2(reply.endsWith(QLatin1String("<h1>Exam one</h1>")), qPrintable(reply));
}

// Supplies main with an application object and runs the slots. The class is declared in this
// source file and not in a header, so the code moc makes for it has to be included below.
QTEST_MAIN(tst_bw_edit_publish)
#include "tst_bw_edit_publish.moc"
