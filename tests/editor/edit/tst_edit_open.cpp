// The content editor driven as the content page drives it, with a real
// connection logged on to the test server over loopback: opening an item,
// the tree's items, activation, old versions downloaded and read, ticks,
// renames, reordering and the cuid, the recording of screen changes and the
// visual style.
#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QGraphicsProxyWidget>
#include <QTabBar>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_encrypt.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_image_worker.h"
#include "bw_window_work.h"
#include "bw_object.h"
#include "bw_paste_box.h"
#include "bw_picture_fetch.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "scene_mouse.h"
#include "slow_pictures.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"
#include "bw_test_server_edit.h"
#include "bw_test_pack_builder.h"
#include "bw_tree_item.h"
#include "hostile_images.h"

namespace
{

const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");

// Answers questions from a script; false when the script is empty.
class scripted_user : public bw_ask_user
{
public:
    QList<bool> answers;
    QStringList asked;
    // The button Enter would press, per question.
    QStringList defaults;
    // The file a file dialog chooses.
    QString chosen_file;
    QString open_file_name(QWidget*, QString, QString, QString) override
    {
        return chosen_file;
    }
    bool question(QWidget*, QString title, QString message) override
    {
        defaults << QStringLiteral("Yes");
        return answer(title, message);
    }
    bool warning_question(QWidget*, QString title, QString message) override
    {
        defaults << QStringLiteral("No");
        return answer(title, message);
    }

private:
    bool answer(const QString& title, const QString& message)
    {
        asked << title + QStringLiteral(" | ") + message;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};

QString screen_record(const QString& bwid, const QString& name, const QString& extra = QStringLiteral("<status>1</status>"),
                      const QString& content_id = QStringLiteral("c-1"))
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>") + content_id
           + QStringLiteral("</content_id>") + extra + QStringLiteral("<screen_id>") + name
           + QStringLiteral("</screen_id><object_list></object_list>");
}

// A screen of content c-1 holding the given object elements.
QString with_objects(const QString& bwid, const QString& name, const QString& objects)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>"
                                                            "<screen_id>")
           + name + QStringLiteral("</screen_id><object_list>") + objects + QStringLiteral("</object_list>");
}

QString object(const QString& id, int left)
{
    return QStringLiteral("<") + id + QStringLiteral("><otype>2</otype><position><left>") + QString::number(left)
           + QStringLiteral("</left><top>20</top><width>80</width><height>40</height></position><layer>1</layer></")
           + id + QStringLiteral(">");
}

// A PNG of that size, its pixels its own.
QByteArray png_of(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(width % 256, height % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture object at its own size (size mode 0), or resized into side by
// side (1), or stretched to it (2).
QString picture_object(const QString& id, const QByteArray& bytes, int mode = 0, int side = 100)
{
    return QStringLiteral("<") + id
           + QStringLiteral("><otype>3</otype><position><left>10</left><top>10</top><width>%1</width><height>%1"
                            "</height></position><layer>1</layer><style>")
                 .arg(side)
           + QString::number(mode) + QStringLiteral("</style><image>")
           + QString::fromLatin1(bytes.toBase64()) + QStringLiteral("</image></") + id + QStringLiteral(">");
}

// A flat-colour JPEG of 6000 by 4000 (a small file of many pixels), made
// once; each n its own file of it, told apart by a comment.
QByteArray large_jpeg(int n)
{
    static const QByteArray flat = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        image.fill(qRgb(70, 130, 180));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 50);
        return bytes;
    }();
    const QByteArray mark = "picture " + QByteArray::number(n);
    return flat.left(2) + "\xff\xfe" + char(0) + char(mark.size() + 2) + mark + flat.mid(2);
}

// A JPEG of that size in stripes a pixel wide, where a quick scaling and a
// smooth one differ; made once a size, each n its own file of it, told
// apart by a comment.
QByteArray striped_jpeg(const QSize& size, int n)
{
    static QHash<quint64, QByteArray> made;
    const quint64 key = (static_cast<quint64>(size.width()) << 32) | static_cast<quint32>(size.height());
    if (!made.contains(key))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(240, 240, 220));
        QPainter painter(&image);
        painter.setPen(qRgb(20, 40, 120));
        for (int x = 0; x < size.width(); x += 2)
            painter.drawLine(x, 0, x, size.height() - 1);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        made.insert(key, bytes);
    }
    const QByteArray striped = made.value(key);
    const QByteArray mark = "stripes " + QByteArray::number(n);
    return striped.left(2) + "\xff\xfe" + char(0) + char(mark.size() + 2) + mark + striped.mid(2);
}

// A PNG photograph of 400 by 300 (its noise compresses poorly), made once;
// each n its own file of it, told apart by a note of fixed length after its
// header, as a camera writes one: the files are of one size and differ in a
// few bytes only.
QByteArray noted_photograph(int n)
{
    static const QByteArray photograph = [] {
        QImage image(400, 300, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 27);
                image.setPixel(x, y, qRgb((x * 255 / 400 + noise) % 256, (y * 255 / 300 + noise) % 256,
                                          (x + y + 3 * noise) % 256));
            }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    const QByteArray note = "Comment" + QByteArray(1, '\0') + QByteArray::number(n).rightJustified(8, '0');
    // After the signature (8 bytes) and the header chunk (25).
    return photograph.left(33) + png_chunk("tEXt", note) + photograph.mid(33);
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The style "house" of that editor, whose one button style has pictures of
// its own, of 40 by height; its folder, empty when it could not be written.
QString house_style(const bw_edit* editor, int height)
{
    const QString style = editor->data_folder + QStringLiteral("styles/house/");
    bool written = QDir().mkpath(style)
                   && write_file(style + QStringLiteral("style.txt"),
                                 "<button_styles><bs0><name>Plain</name><suffix>.png</suffix><select><file_name>sel"
                                 "</file_name></select></bs0></button_styles>");
    for (int i = 1; i <= 3; ++i)
        written = written && write_file(style + QStringLiteral("sel%1.png").arg(i), png_of(40, height));
    return written ? style : QString();
}

// Picture objects bw_object-p0, -p1, ... of the pictures of 0 to count - 1.
QString picture_objects(int count, const std::function<QByteArray(int)>& picture, int mode = 0)
{
    QString objects;
    for (int i = 0; i < count; ++i)
        objects += picture_object(QStringLiteral("bw_object-p") + QString::number(i), picture(i), mode);
    return objects;
}

QString version_element(int n, const QString& file)
{
    return QStringLiteral("<version%1><version_file>%2</version_file><version_date>2026-0%3-01</version_date>"
                          "<in_first_name>Ann</in_first_name><in_last_name>Lee</in_last_name>"
                          "<version_name>Release %1</version_name></version%1>")
        .arg(n)
        .arg(file)
        .arg(n + 1);
}

QString content_record(const QString& screen_list, const QString& extra = QString())
{
    return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid><screen_list>")
           + screen_list + QStringLiteral("</screen_list>") + extra;
}

// What a tree item shows, for comparing shapes: type, text, value, tick.
QString shape_of(QTreeWidgetItem* item)
{
    auto* b = dynamic_cast<bw_tree_item*>(item);
    if (!b)
        return QStringLiteral("?");
    QString text = QString::number(b->item_type) + QLatin1Char(':') + b->text(0);
    if (b->item_type == e_tree_item_type::old_version || b->item_type == e_tree_item_type::old_version_local)
        text += b->checkState(0) == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    return text;
}

QStringList tree_shape(bw_screen_tree* tree)
{
    QStringList shape;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        shape << shape_of(top);
        for (int j = 0; j < top->childCount(); ++j)
            shape << QStringLiteral("  ") + shape_of(top->child(j));
    }
    return shape;
}

} // namespace

class tst_edit_open : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opening_data();
    void opening();
    void icons();
    void versions_and_ticks_data();
    void versions_and_ticks();
    void opening_again_disposes_every_screen();

    void activation();
    void pictures_fetched_before_the_screen_is_built();
    void view_closed_while_its_pictures_come();
    void paste_fetches_its_pictures_first();
    void chosen_picture_and_undo_fetched_first();
    void picture_added_to_a_shown_screen_data();
    void picture_added_to_a_shown_screen();
    void undo_pressed_while_another_screen_comes();
    void style_chosen_while_pictures_come();
    void push_while_another_screen_comes_data();
    void push_while_another_screen_comes();
    void size_change_scaled_off_the_window_data();
    void size_change_scaled_off_the_window();
    void corner_drag_scaled_off_the_window_data();
    void corner_drag_scaled_off_the_window();
    void window_answers_while_pictures_come_data();
    void window_answers_while_pictures_come();
    void window_thread_spends_little_on_pictures_data();
    void window_thread_spends_little_on_pictures();
    void two_pastes_while_pictures_come();
    void pushes_to_a_screen_left_while_its_pictures_come();
    void two_views_decode_at_once();
    void window_work_check_stops_a_planted_path();
    void save_echo_never_runs_inside_a_screen_build_data();
    void save_echo_never_runs_inside_a_screen_build();
    void view_closed_with_objects_selected_data();
    void view_closed_with_objects_selected();
    void download_data();
    void download();
    void download_for_another_item_ignored();
    void download_under_any_version_name_data();
    void download_under_any_version_name();
    void refused_download_tells_the_user();
    void download_declined();
    void hostile_version_names_data();
    void hostile_version_names();
    void hostile_style_files();
    void unusable_version_file_data();
    void unusable_version_file();

    void tick_rules();
    void reorder_reaches_server();
    void rename_and_cuid();
    void remove_screen_and_unique_names();

    void recording_guards_data();
    void recording_guards();
    void recording_queue_and_undo();
    void check_duplicate_ids();
    void duplicate_ids_by_publish_type_data();
    void duplicate_ids_by_publish_type();
    void visual_style();
    void edit_command_data();
    void edit_command();
    void pictures();

private:
    void start(const QString& record, const QStringList& screens, const QString& user_details = QString());
    void open();
    // A person's click on the item in that editor's tree.
    static void click_in_tree(bw_edit* in, QTreeWidgetItem* item);
    // A person's click on the object in the edit view (of that editor, or
    // this one), until it is selected; with Shift, added to the selection.
    bool select(bw_object* o, bw_edit* in = nullptr, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // A click on a widget of a scene, through its view, once it shows.
    static bool click_widget(QGraphicsView* view, QWidget* widget);
    // The object of the shown screen with that id.
    bw_object* shown_object(const QString& id) const;
    bool shown_is(const QString& screen_id) const;
    // The action of that editor's menus with the text of that key.
    static QAction* action_of(bw_edit* in, const QString& key);
    bw_tree_item* top(int i) const { return dynamic_cast<bw_tree_item*>(editor()->tree->topLevelItem(i)); }
    bw_tree_item* child(int i) const { return dynamic_cast<bw_tree_item*>(editor()->tree->topLevelItem(0)->child(i)); }
    QString server_content(const QString& key) const
    {
        return bw_tag_record(server->database().record(content_records, QStringLiteral("c-1"))).get_tag(key);
    }
    bool wait_for_server(const QString& key, const QString& value)
    {
        return bw_sync_fixture::wait_for([&]() { return server_content(key) == value; }, 10000);
    }
    QString version_file_text(const QString& screen_list_separator = QStringLiteral("uld15ve"), const QString& style = QString());

    QString spec;
    scripted_user user;
    bw_encrypt cipher;
};

void tst_edit_open::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    cipher.initialize();
    bw_ask_user::install(&user);
}

void tst_edit_open::init()
{
    user.answers.clear();
    user.asked.clear();
    user.chosen_file.clear();
}

void tst_edit_open::cleanup()
{
    close_session();
}

void tst_edit_open::start(const QString& record, const QStringList& screens, const QString& user_details)
{
    QVERIFY(start_server(record, screens, user_details));
    QVERIFY(open_page(spec));
    bw_sync_fixture::start_editor_log();
}

void tst_edit_open::open()
{
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
}

QString tst_edit_open::version_file_text(const QString& separator, const QString& style)
{
    const QString old_screens = QStringLiteral("<bwid>screen-o1</bwid><screen_id>Old one</screen_id><screen_type>2</screen_type>")
                                + separator
                                + QStringLiteral("<bwid>screen-o2</bwid><screen_id>Old two</screen_id>") + separator
                                + QStringLiteral("<bwid>screen-o3</bwid><screen_id>Unlisted</screen_id>");
    const QString style_data =
        style.isEmpty() ? QStringLiteral("<bwf><bw_nme>style.txt</bw_nme><bw_fdata>")
                              + QString::fromLatin1(QByteArray("<editor_css>p { color: navy; }</editor_css>").toBase64())
                              + QStringLiteral("</bw_fdata></bwf>")
                        : style;
    return QStringLiteral("<content_record><bwid>c-1</bwid><cuid>old</cuid><screen_list>screen-o2,screen-gone,screen-o1"
                          "</screen_list></content_record><screen_list_data>")
           + old_screens + QStringLiteral("</screen_list_data><style_data>") + style_data + QStringLiteral("</style_data>");
}

void tst_edit_open::opening_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QStringList>("shape");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("stale");

    const QString one = screen_record(QStringLiteral("screen-1"), QStringLiteral("001"));
    const QString two = screen_record(QStringLiteral("screen-2"), QStringLiteral("002"));
    const QString three = screen_record(QStringLiteral("screen-3"), QStringLiteral("003"));
    QTest::newRow("listed order") << QStringLiteral("screen-3,screen-1,screen-2") << QStringList{one, two, three}
                                  << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:003"),
                                                 QStringLiteral("  2:001"), QStringLiteral("  2:002")}
                                  << QString() << false;
    QTest::newRow("removed screen neither shown nor counted")
        << QStringLiteral("screen-1,screen-3")
        << QStringList{one, screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QStringLiteral("<status>-1</status>")), three}
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001"), QStringLiteral("  2:003")}
        << QString() << false;
    QTest::newRow("missing status")
        << QStringLiteral("screen-1,screen-2,screen-3")
        << QStringList{one, screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString()), three}
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001"), QStringLiteral("  2:003")}
        << QStringLiteral("Screens listed: 3, Screens found: 2") << true;
    QTest::newRow("unlisted records last")
        << QStringLiteral("screen-1") << QStringList{one, two, three}
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001"), QStringLiteral("  2:003"),
                       QStringLiteral("  2:002")}
        << QStringLiteral("Screens listed: 1, Screens found: 3") << false;
    QTest::newRow("id listed twice") << QStringLiteral("screen-1,screen-2,screen-1") << QStringList{one, two}
                                     << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001"),
                                                    QStringLiteral("  2:002"), QStringLiteral("  2:001")}
                                     << QStringLiteral("Screens listed: 3, Screens found: 2") << false;
    QTest::newRow("no screens") << QString() << QStringList{} << QStringList{QStringLiteral("1:Next version")}
                                << QStringLiteral("Screens listed: 1, Screens found: 0") << false;
    QTest::newRow("screen of another item")
        << QStringLiteral("screen-1") << QStringList{one, screen_record(QStringLiteral("screen-9"), QStringLiteral("009"), QStringLiteral("<status>1</status>"), QStringLiteral("c-other"))}
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("  2:001")} << QString() << false;
}

void tst_edit_open::opening()
{
    QFETCH(QString, list);
    QFETCH(QStringList, screens);
    QFETCH(QStringList, shape);
    QFETCH(QString, warning);
    QFETCH(bool, stale);

    start(content_record(list) + QStringLiteral("<bwid_other>c-other</bwid_other>"), screens);
    open();
    QCOMPARE(tree_shape(editor()->tree), shape);
    QCOMPARE(editor()->version_shown, -1);
    QVERIFY(!editor()->updating);
    QVERIFY(!editor()->read_only);
    QCOMPARE(editor()->version_list.size(), 1);
    QCOMPARE(editor()->tree->currentItem(), editor()->tree->topLevelItem(0));
    QVERIFY(editor()->tree->topLevelItem(0)->isExpanded());
    QCOMPARE(editor()->tabs->currentIndex(), 0);
    QVERIFY(!editor()->tabs->isTabEnabled(2));
    // No screen is on the scenes until one is chosen.
    for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
        QVERIFY(s && !s->shown);
    QCOMPARE(editor()->cidhash_stale, stale);
    const QString log = bw_sync_fixture::editor_log();
    if (warning.isEmpty())
        QVERIFY2(!log.contains(QLatin1String("does not equal the number of screens")), qPrintable(log));
    else
        QVERIFY2(log.contains(warning), qPrintable(log));
    if (child(0))
    {
        QCOMPARE(child(0)->toolTip(0), editor()->text(QStringLiteral("screen_tooltip")));
        QCOMPARE(child(0)->value, -1);
    }
    QCOMPARE(top(0)->id, QStringLiteral("c-1"));
}

void tst_edit_open::icons()
{
    QStringList screens;
    const QList<QPair<int, int>> kinds{{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 2}, {3, 0}, {3, 2}, {7, 2}};
    QStringList ids;
    for (int i = 0; i < kinds.size(); ++i)
    {
        const QString id = QStringLiteral("screen-%1").arg(i);
        ids << id;
        screens << screen_record(id, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("<status>1</status><screen_type>%1</screen_type><flagged>%2</flagged>")
                                     .arg(kinds.at(i).first)
                                     .arg(kinds.at(i).second));
    }
    start(content_record(ids.join(QLatin1Char(','))), screens);
    open();
    const bw_edit& e = *editor();
    const QList<const QIcon*> expected{&e.icon_screen,       &e.icon_screen_flagged,       &e.icon_screen_prep,
                                       &e.icon_screen_prep_flagged, &e.icon_screen_first, &e.icon_screen_first_flagged,
                                       &e.icon_screen_last,  &e.icon_screen_last_flagged,  &e.icon_screen};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(child(i)->icon(0).cacheKey(), expected.at(i)->cacheKey());
    QCOMPARE(top(0)->icon(0).cacheKey(), e.icon_settings.cacheKey());
}

void tst_edit_open::versions_and_ticks_data()
{
    QTest::addColumn<QString>("versions");
    QTest::addColumn<QStringList>("shape");
    QTest::addColumn<QStringList>("tooltip_ends");

    QTest::newRow("three versions, current 1")
        << version_element(0, QStringLiteral("f0")) + version_element(1, QStringLiteral("f1"))
               + version_element(2, QStringLiteral("f2")) + QStringLiteral("<current_version>1</current_version>")
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("3:Release 2 [ ]"),
                       QStringLiteral("3:Release 1 [x]"), QStringLiteral("3:Release 0 [ ]")}
        << QStringList{QStringLiteral("Version 3"), QStringLiteral("Version 2"), QStringLiteral("Version 1")};
    QTest::newRow("a gap ends the versions")
        << version_element(0, QStringLiteral("f0")) + version_element(1, QStringLiteral("f1"))
               + version_element(3, QStringLiteral("f3"))
        << QStringList{QStringLiteral("1:Next version"), QStringLiteral("3:Release 1 [ ]"),
                       QStringLiteral("3:Release 0 [x]")}
        << QStringList{QStringLiteral("Version 2"), QStringLiteral("Version 1")};
}

void tst_edit_open::versions_and_ticks()
{
    QFETCH(QString, versions);
    QFETCH(QStringList, shape);
    QFETCH(QStringList, tooltip_ends);

    start(content_record(QString(), versions), {});
    open();
    QCOMPARE(tree_shape(editor()->tree), shape);
    for (int i = 0; i < tooltip_ends.size(); ++i)
    {
        QVERIFY2(top(i + 1)->toolTip(0).endsWith(tooltip_ends.at(i)), qPrintable(top(i + 1)->toolTip(0)));
        QVERIFY(top(i + 1)->toolTip(0).contains(QLatin1String("Ann Lee - 2026-0")));
    }
}

void tst_edit_open::opening_again_disposes_every_screen()
{
    start(content_record(QStringLiteral("screen-1"), version_element(0, QStringLiteral("f0"))),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    bw_test_server_edit::of(*server).version_files.insert(QStringLiteral("f0"), version_file_text().toUtf8());
    QDir().mkpath(editor()->data_folder + QStringLiteral("bwcontent"));
    QFile file(editor()->data_folder + QStringLiteral("bwcontent/f0.bwef"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(version_file_text().toUtf8());
    file.close();
    open();
    editor()->tree->setCurrentItem(top(1));
    QCOMPARE(editor()->version_list.size(), 2);
    QList<QPointer<bw_screen>> before;
    for (const version_entry& v : editor()->version_list)
        before += v.screens;
    QCOMPARE(before.size(), 4);
    open();
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        for (const QPointer<bw_screen>& s : before)
            if (s)
                return false;
        return true;
    }));
    QCOMPARE(editor()->version_list.size(), 1);
}

// A screen's pictures are asked for away from the window's thread; the
// screen is built at once when they have all come, its edit and preview
// items sharing one decoded picture; a newer screen asked for meanwhile
// replaces it; the window's timer ticks throughout.
void tst_edit_open::pictures_fetched_before_the_screen_is_built()
{
    QString pictures;
    for (int i = 0; i < 6; ++i)
        pictures += picture_object(QStringLiteral("bw_object-p") + QString::number(i), png_of(41 + i, 29));
    start(content_record(QStringLiteral("screen-1,screen-2,screen-3")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), pictures),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_object(QStringLiteral("bw_object-q"), png_of(47, 31))),
           screen_record(QStringLiteral("screen-3"), QStringLiteral("003"))});
    open();
    // A worker that sleeps on each picture before it decodes it.
    slow_pictures slow;
    window_ticks watch(page.get());
    editor()->tree->setCurrentItem(child(1));
    // Asked for again before it came: the newer screen replaces it.
    editor()->tree->setCurrentItem(child(0));
    QVERIFY(!editor()->shown_screen(-1));
    QTRY_VERIFY_WITH_TIMEOUT(editor()->shown_screen(-1), 20000);
    const qint64 longest = watch.finish().gap_ms;
    bw_screen* shown = editor()->shown_screen(-1);
    QCOMPARE(shown->screen_id, QStringLiteral("screen-1"));
    QCOMPARE(shown->objects.size(), 6);
    for (int i = 0; i < shown->objects.size(); ++i)
    {
        bw_object* o = shown->objects.at(i);
        QVERIFY(o->edit_picture_item && o->preview_picture_item);
        const QPixmap edit = o->edit_picture_item->pixmap();
        QCOMPARE(edit.height(), 29);
        // One decoded picture for both items.
        QCOMPARE(edit.cacheKey(), o->preview_picture_item->pixmap().cacheKey());
    }
    std::printf("longest gap between the window's ticks while the pictures came: %lld ms\n",
                static_cast<long long>(longest));
    QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
    // A screen without pictures is built at once.
    editor()->tree->setCurrentItem(child(2));
    QCOMPARE(editor()->shown_screen(-1)->screen_id, QStringLiteral("screen-3"));
}

// The view closes while its set is on its way: nothing is built, nothing
// is left running.
void tst_edit_open::view_closed_while_its_pictures_come()
{
    start(content_record(QStringLiteral("screen-1")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_object(QStringLiteral("bw_object-p"), png_of(53, 37)))});
    open();
    bw_image_worker::set_test_fault(bw_image_worker::test_fault::slow);
    bw_image_worker::set_deadline_factor(0.5);
    editor()->tree->setCurrentItem(child(0));
    QVERIFY(!editor()->shown_screen(-1));
    QTest::qWait(30);
    close_session();
    // The picture would have come by now.
    QTest::qWait(1500);
    bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
    bw_image_worker::set_deadline_factor(1);
    QVERIFY(!page);
}

// A paste of picture objects into another screen fetches their pictures
// first, the window ticking meanwhile, and pastes them once they have come.
void tst_edit_open::paste_fetches_its_pictures_first()
{
    QString pictures;
    for (int i = 0; i < 4; ++i)
        pictures += picture_object(QStringLiteral("bw_object-p") + QString::number(i), png_of(61 + i, 33));
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), pictures),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    editor()->tree->setCurrentItem(child(0));
    QTRY_VERIFY_WITH_TIMEOUT(editor()->shown_screen(-1), 20000);
    for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        o->selected = true;
    editor()->shown_screen(-1)->copy_object(false);
    editor()->tree->setCurrentItem(child(1));
    bw_screen* target = editor()->shown_screen(-1);
    QCOMPARE(target->screen_id, QStringLiteral("screen-2"));
    // The pictures are not in this screen's set: asked for again, slowly.
    slow_pictures slow;
    window_ticks watch(page.get());
    // The edit menu's Paste, as a person chooses it.
    QAction* paste = nullptr;
    for (QAction* action : editor()->findChildren<QAction*>())
        if (action->text() == editor()->text(QStringLiteral("ob_edit.paste")))
            paste = action;
    QVERIFY(paste);
    paste->trigger();
    QVERIFY(target->objects.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(target->objects.size(), 4, 20000);
    const qint64 longest = watch.finish().gap_ms;
    for (const QPointer<bw_object>& o : target->objects)
        QCOMPARE(o->edit_picture_item->pixmap().height(), 33);
    QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
}

// A picture file chosen by a double click on the picture, and undoing and
// redoing that change after the screen was left and opened again: each
// picture is fetched away from the window's thread, from a worker that
// sleeps on each, while the window keeps ticking; both items show it.
void tst_edit_open::chosen_picture_and_undo_fetched_first()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_object(QStringLiteral("bw_object-p"), png_of(71, 43))),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    editor()->tree->setCurrentItem(child(0));
    QTRY_VERIFY_WITH_TIMEOUT(editor()->shown_screen(-1), 20000);
    user.chosen_file = folder->path() + QStringLiteral("/chosen.png");
    QFile file(user.chosen_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png_of(83, 57));
    file.close();
    const auto shown_height = [this] {
        bw_screen* screen = editor()->shown_screen(-1);
        bw_object* o = screen && !screen->objects.isEmpty() ? screen->objects.first().data() : nullptr;
        if (!o || !o->edit_picture_item || !o->preview_picture_item)
            return -1;
        const QPixmap edit = o->edit_picture_item->pixmap();
        // One decoded picture for both items.
        return edit.cacheKey() == o->preview_picture_item->pixmap().cacheKey() ? edit.height() : -2;
    };
    QCOMPARE(shown_height(), 43);
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->screen_pictures->on_its_way(), 20000);

    slow_pictures ticks(0.3);
    bw_object* o = editor()->shown_screen(-1)->objects.first();
    QGraphicsView* view = editor()->edit_view;
    // Clicked, and again while the view still settles (as a person does
    // when the first click finds the picture moving), then double-clicked.
    QPoint at;
    for (int attempt = 0; attempt < 5 && !o->selected; ++attempt)
    {
        at = view_point(view, o->edit_picture_item->sceneBoundingRect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (QTest::qWaitFor([o] { return o->selected; }, 500))
            break;
    }
    QVERIFY(o->selected);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE_WITH_TIMEOUT(shown_height(), 57, 20000);

    // Left and opened again: the first picture is no longer at hand.
    const auto leave_undo_redo = [&] {
        editor()->tree->setCurrentItem(child(1));
        editor()->tree->setCurrentItem(child(0));
        QTRY_VERIFY_WITH_TIMEOUT(editor()->shown_screen(-1), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(editor()->undo_button->isEnabled(), 20000);
        QTest::mouseClick(editor()->undo_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown_height(), 43, 20000);
        QTest::mouseClick(editor()->redo_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown_height(), 57, 20000);
    };
    leave_undo_redo();
    const qint64 longest = ticks.stop();
    // The same again with both pictures at hand: what the window costs anyway.
    window_ticks plain;
    leave_undo_redo();
    const qint64 at_hand = plain.stop();
    std::printf("longest gap between the window's ticks while chosen and undone pictures came: %lld ms (%lld ms "
                "with them at hand)\n",
                static_cast<long long>(longest), static_cast<long long>(at_hand));
    QVERIFY2(longest <= at_hand + 100, qPrintable(QString::number(longest)));
}

// A picture that reaches a shown screen after it was built: a colleague's,
// pushed by the server; the tick and cross that Mark shows, put in the
// style's folder after the build; a drag object's chosen image; a button's
// custom image set picked from its style menu. Each comes from a worker that
// sleeps on it, away from the window's thread: the window's longest timer
// gap stays within 100 ms of the same steps with plain pictures.
void tst_edit_open::picture_added_to_a_shown_screen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a colleague's picture pushed") << QStringLiteral("push");
    QTest::newRow("tick and cross shown by Mark") << QStringLiteral("ticks");
    QTest::newRow("a drag object's chosen image") << QStringLiteral("drag");
    QTest::newRow("a button's custom image set") << QStringLiteral("button");
}

void tst_edit_open::picture_added_to_a_shown_screen()
{
    QFETCH(QString, how);
    const auto shape = [](const QString& id, int otype, int left, int top, const QString& extra) {
        return QStringLiteral("<%1><otype>%2</otype><layer>1</layer><position><left>%3</left><top>%4</top><width>100"
                              "</width><height>60</height></position>%5</%1>")
            .arg(id)
            .arg(otype)
            .arg(left)
            .arg(top)
            .arg(extra);
    };
    const QString objects =
        picture_object(QStringLiteral("bw_object-p"), png_of(71, 43))
        + shape(QStringLiteral("bw_object-h"), 5, 300, 10,
                QStringLiteral("<style>0</style><mark_if_selected>100</mark_if_selected>"))
        + shape(QStringLiteral("bw_object-d1"), 9, 10, 200, QStringLiteral("<bwml>0<bws>0<bws>One</bwml>"))
        + shape(QStringLiteral("bw_object-d2"), 9, 10, 330, QStringLiteral("<bwml>0<bws>0<bws>Two</bwml>"))
        + shape(QStringLiteral("bw_object-b1"), 4, 300, 200, QStringLiteral("<style>0</style>"))
        + shape(QStringLiteral("bw_object-b2"), 4, 300, 330, QStringLiteral("<style>0</style>"));
    start(content_record(QStringLiteral("screen-1")), {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), objects)});
    const QString style = house_style(editor(), 30);
    QVERIFY(!style.isEmpty());
    const auto write = &write_file;
    open();
    editor()->load_visual_style(QStringLiteral("house"));
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->screen_pictures->on_its_way(), 20000);
    const auto object_of = [this](const QString& id) { return shown_object(id); };
    QGraphicsView* edit_view = editor()->edit_view;
    const auto file_of = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder->path() + QLatin1Char('/') + name;
        return write(path, bytes) ? path : QString();
    };
    // The tick shown on the hotspot's preview item; 0 when none.
    const auto tick_height = [&]() {
        bw_object* h = object_of(QStringLiteral("bw_object-h"));
        if (!h || !h->preview_item())
            return 0;
        for (QGraphicsItem* child : h->preview_item()->self->childItems())
            if (auto* picture = dynamic_cast<QGraphicsPixmapItem*>(child);
                picture && picture->isVisible() && picture->zValue() == 31)
                return picture->pixmap().height();
        return 0;
    };
    bool answered = false;
    // The person's steps with the n-th picture; true once it shows.
    const auto act = [&](int n) -> bool {
        const int height = 20 + n;
        if (how == QLatin1String("push"))
        {
            // The plain steps push back the picture the screen was built with:
            // at hand, nothing to decode.
            const bool at_hand = n == 2;
            const int shown = at_hand ? 43 : height;
            bw_tag_record changed;
            changed.set_tag(QStringLiteral("bw_object-p.image"),
                            QString::fromLatin1((at_hand ? png_of(71, 43) : png_of(60, height)).toBase64()));
            const qint64 log = server->database().change(content_edit, QStringLiteral("screen-1"),
                                                         {QStringLiteral("bw_object-p.image")}, changed.data);
            server->push(bw_test_pack_builder::sync_update_message(server->database(), content_edit, {log}));
            bw_object* p = object_of(QStringLiteral("bw_object-p"));
            return QTest::qWaitFor([&] { return p->edit_picture_item->pixmap().height() == shown
                                                && p->preview_picture_item->pixmap().height() == shown; },
                                   20000);
        }
        if (how == QLatin1String("ticks"))
        {
            // Put in the style after the screen was built.
            if (!write(style + QStringLiteral("tick.png"), png_of(13, height))
                || !write(style + QStringLiteral("cross.png"), png_of(14, height)))
                return false;
            if (!answered)
            {
                QTabBar* bar = editor()->tabs->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(3).center());
                QGraphicsView* preview = editor()->preview_view;
                bw_object* h = object_of(QStringLiteral("bw_object-h"));
                QTest::mouseClick(preview->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  view_point(preview, h->preview_item()->self->sceneBoundingRect().center()));
                answered = h->answer_index == 1;
                if (!answered)
                    return false;
            }
            QTest::mouseClick(editor()->mark_button, Qt::LeftButton);
            return QTest::qWaitFor([&] { return tick_height() == height; }, 20000);
        }
        if (how == QLatin1String("drag"))
        {
            bw_object* d = object_of(n % 2 ? QStringLiteral("bw_object-d1") : QStringLiteral("bw_object-d2"));
            user.chosen_file = file_of(QStringLiteral("drag%1.png").arg(n), png_of(50, height));
            if (!select(d) || !click_widget(edit_view, d->edit_drag_item->select_button))
                return false;
            return QTest::qWaitFor([&] { return d->edit_drag_item->image.height() == height
                                                && d->preview_drag_item->image.height() == height; },
                                   20000);
        }
        bw_object* b = object_of(n % 2 ? QStringLiteral("bw_object-b1") : QStringLiteral("bw_object-b2"));
        for (int i = 1; i <= 3; ++i)
            user.chosen_file = file_of(QStringLiteral("set%1x%2.png").arg(n).arg(i), png_of(30 + i, height));
        QComboBox* menu = b->edit_button_item->style_menu;
        if (!select(b) || !click_widget(edit_view, menu)
            || !QTest::qWaitFor([menu] { return menu->view()->isVisible(); }, 5000))
            return false;
        // The custom entry, last in the list, with the keys.
        QTest::keyClick(menu->view(), Qt::Key_End);
        QTest::keyClick(menu->view(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return b->edit_button_item->pixmap().height() == height
                                            && b->preview_button_item->pixmap().height() == height; },
                               20000);
    };
    qint64 longest = 0;
    {
        slow_pictures slow(0.3);
        QVERIFY(act(1));
        longest = slow.stop();
    }
    window_ticks plain;
    QVERIFY(act(2));
    const qint64 at_hand = plain.stop();
    std::printf("longest gap between the window's ticks while the picture came: %lld ms (%lld ms with a plain one)\n",
                static_cast<long long>(longest), static_cast<long long>(at_hand));
    QVERIFY2(longest <= at_hand + 100, qPrintable(QString::number(longest)));
}

// A screen's change, then another screen clicked in the tree and Undo pressed
// while that screen's pictures come: the step is the screen left's, the one
// the button offered; it is applied, not lost, and the screen clicked shows.
void tst_edit_open::undo_pressed_while_another_screen_comes()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        object(QStringLiteral("bw_object-s1"), 10) + object(QStringLiteral("bw_object-s2"), 200)),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_objects(6, [](int i) { return png_of(51 + i, 37); }))});
    open();
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")), 20000);
    QPointer<bw_screen> left = editor()->shown_screen(-1);
    left->objects.first()->selected = true;
    QAction* remove = nullptr;
    for (QAction* a : editor()->findChildren<QAction*>())
        if (a->text() == editor()->text(QStringLiteral("ob_edit.delete")))
            remove = a;
    QVERIFY(remove);
    remove->trigger();
    QCOMPARE(left->objects.size(), 1);
    QTRY_VERIFY(editor()->undo_button->isEnabled());
    slow_pictures slow(0.3);
    click_in_tree(editor(), child(1));
    QVERIFY(editor()->screen_pictures->on_its_way());
    // The person presses it once the layout tab shows it.
    QTRY_VERIFY(editor()->undo_button->isVisible() && editor()->undo_button->height() > 0);
    QVERIFY(editor()->screen_pictures->on_its_way());
    QTest::mouseClick(editor()->undo_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-2")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(left->objects.size(), 2, 20000);
    QCOMPARE(editor()->shown_screen(-1)->objects.size(), 6);
    // Back on the screen left, the object is there, and can be deleted again.
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")), 20000);
    QCOMPARE(editor()->shown_screen(-1)->objects.size(), 2);
    QVERIFY(editor()->redo_button->isEnabled());
}

void tst_edit_open::click_in_tree(bw_edit* in, QTreeWidgetItem* item)
{
    in->tree->scrollToItem(item);
    QTest::mouseClick(in->tree->viewport(), Qt::LeftButton, Qt::NoModifier, in->tree->visualItemRect(item).center());
}

bool tst_edit_open::select(bw_object* o, bw_edit* in, Qt::KeyboardModifiers modifiers) const
{
    QGraphicsView* edit_view = (in ? in : editor())->edit_view;
    for (int attempt = 0; attempt < 5 && !o->selected; ++attempt)
    {
        QTest::mouseClick(edit_view->viewport(), Qt::LeftButton, modifiers,
                          view_point(edit_view, o->edit_item()->self->sceneBoundingRect().center()));
        static_cast<void>(QTest::qWaitFor([o] { return o->selected; }, 500));
    }
    return o->selected;
}

bool tst_edit_open::click_widget(QGraphicsView* view, QWidget* widget)
{
    if (!QTest::qWaitFor([widget] { return widget->isVisible() && widget->window()->graphicsProxyWidget()
                                            && widget->window()->graphicsProxyWidget()->isVisible(); },
                         5000))
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view_point(view, scene_centre(widget)));
    return true;
}

bw_object* tst_edit_open::shown_object(const QString& id) const
{
    if (bw_screen* screen = editor()->shown_screen(-1))
        for (const QPointer<bw_object>& o : screen->objects)
            if (o && o->id == id)
                return o;
    return nullptr;
}

// A colleague's update, pushed over loopback while a screen's pictures come,
// bringing a new picture to the screen left or to the one coming: the update
// is applied, and the screen clicked is built with every picture, the pushed
// one fetched with the others.
void tst_edit_open::push_while_another_screen_comes_data()
{
    QTest::addColumn<int>("pushed_to");
    QTest::newRow("to the screen left") << 0;
    QTest::newRow("to the screen coming") << 1;
}

void tst_edit_open::push_while_another_screen_comes()
{
    QFETCH(int, pushed_to);
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(2, [](int i) { return png_of(41 + i, 23); })),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_objects(6, [](int i) { return png_of(51 + i, 37); }))});
    open();
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(), 20000);
    const QString target = QStringLiteral("screen-%1").arg(pushed_to + 1);
    const QString pushed = QString::fromLatin1(png_of(77, 44).toBase64());
    {
        slow_pictures slow(0.3);
        click_in_tree(editor(), child(1));
        QVERIFY(editor()->screen_pictures->on_its_way());
        bw_tag_record changed;
        changed.set_tag(QStringLiteral("bw_object-p1.image"), pushed);
        const qint64 log = server->database().change(content_edit, target, {QStringLiteral("bw_object-p1.image")},
                                                     changed.data);
        server->push(bw_test_pack_builder::sync_update_message(server->database(), content_edit, {log}));
        QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-2")) && !editor()->screen_pictures->on_its_way(),
                                 20000);
    }
    // Every picture of the screen clicked shows.
    const auto heights = [this] {
        QStringList found;
        for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
            if (o && o->edit_picture_item && o->preview_picture_item)
                found << QStringLiteral("%1:%2x%3,%4x%5")
                             .arg(o->id)
                             .arg(o->edit_picture_item->pixmap().width())
                             .arg(o->edit_picture_item->pixmap().height())
                             .arg(o->preview_picture_item->pixmap().width())
                             .arg(o->preview_picture_item->pixmap().height());
        return found.join(QLatin1Char(' '));
    };
    const auto expected = [](int count, int first, int height, int changed) {
        QStringList found;
        for (int i = 0; i < count; ++i)
        {
            const QSize size = i == changed ? QSize(77, 44) : QSize(first + i, height);
            found << QStringLiteral("bw_object-p%1:%2x%3,%2x%3").arg(i).arg(size.width()).arg(size.height());
        }
        return found.join(QLatin1Char(' '));
    };
    // The update reached the screen's data.
    const auto applied = [&] {
        for (const version_entry& entry : qAsConst(editor()->version_list))
            for (const QPointer<bw_screen>& screen : entry.screens)
                if (screen && screen->screen_id == target)
                    for (const QPointer<bw_object>& o : screen->objects)
                        if (o && o->id == QLatin1String("bw_object-p1"))
                            return o->data.get_tag(QStringLiteral("image")) == pushed;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(applied(), 20000);
    QCOMPARE(heights(), expected(6, 51, 37, pushed_to == 1 ? 1 : -1));
    // The pushed picture came with the screen's, not decoded by the window.
    if (pushed_to == 1)
    {
        QPixmap fetched;
        QVERIFY(editor()->screen_pictures->find(pushed, fetched));
    }
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(), 20000);
    QCOMPARE(heights(), expected(2, 41, 23, pushed_to == 0 ? 1 : -1));
}

// A style chosen while a screen's pictures come shows on that screen once
// it is built, as it shows when the screen is opened again; its pictures
// come with the screen's.
void tst_edit_open::style_chosen_while_pictures_come()
{
    const QString button = QStringLiteral("<bw_object-b><otype>4</otype><layer>1</layer><position><left>300</left>"
                                          "<top>10</top><width>100</width><height>60</height></position><style>0"
                                          "</style></bw_object-b>");
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(3, [](int i) { return png_of(61 + i, 29); }) + button),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    const QString style = house_style(editor(), 33);
    QVERIFY(!style.isEmpty());
    open();
    // What the screen shows: its button, its style.
    const auto looks = [this]() -> QString {
        bw_object* b = shown_object(QStringLiteral("bw_object-b"));
        if (!b || !b->edit_button_item || !b->preview_button_item)
            return QStringLiteral("no button");
        const QImage edit = b->edit_button_item->pixmap().toImage();
        const QImage preview = b->preview_button_item->pixmap().toImage();
        return QStringLiteral("%1 %2x%3 %4x%5 %6 %7")
            .arg(editor()->shown_screen(-1)->style_folder)
            .arg(edit.width())
            .arg(edit.height())
            .arg(preview.width())
            .arg(preview.height())
            .arg(qHashBits(edit.constBits(), static_cast<size_t>(edit.sizeInBytes())))
            .arg(qHashBits(preview.constBits(), static_cast<size_t>(preview.sizeInBytes())));
    };
    const auto opened = [&](int index) {
        click_in_tree(editor(), child(index));
        return QTest::qWaitFor([&] { return shown_is(QStringLiteral("screen-%1").arg(index + 1))
                                            && !editor()->screen_pictures->on_its_way(); },
                               20000);
    };
    QVERIFY(opened(0));
    const QString plain = looks();
    QVERIFY(opened(1));
    {
        slow_pictures slow(0.3);
        click_in_tree(editor(), child(0));
        QVERIFY(editor()->screen_pictures->on_its_way());
        editor()->load_visual_style(QStringLiteral("house"));
        QVERIFY(editor()->screen_pictures->on_its_way());
        QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(),
                                 20000);
    }
    const QString built = looks();
    QCOMPARE(shown_object(QStringLiteral("bw_object-p0"))->edit_picture_item->pixmap().size(), QSize(61, 29));
    // The style's pictures came with the screen's, not decoded by the window.
    QPixmap fetched;
    QVERIFY(editor()->screen_pictures->find(bw_picture_fetch::file_key(style + QStringLiteral("sel1.png")), fetched));
    QCOMPARE(fetched.size(), QSize(40, 33));
    QVERIFY(opened(1));
    QVERIFY(opened(0));
    const QString again = looks();
    QVERIFY2(again != plain, qPrintable(again));
    QCOMPARE(built, again);
}

// A picture's size mode chosen from its menu, and that change undone, with
// a large picture (6000 by 4000) and a small one of the same proportions:
// the window's timer ticks as it does with the small one, within 100 ms,
// while the large one is scaled; both items end showing it smoothly scaled,
// and the stored values are those of the small one.
void tst_edit_open::size_change_scaled_off_the_window_data()
{
    QTest::addColumn<bool>("undo");
    QTest::newRow("size mode chosen from the menu") << false;
    QTest::newRow("size mode change undone") << true;
}

void tst_edit_open::size_change_scaled_off_the_window()
{
    QFETCH(bool, undo);
    static int made = 0;
    const auto stored = [](bw_object* o) {
        const bw_tag_record position(o->data.get_tag(QStringLiteral("position")));
        return QStringLiteral("%1 %2x%3")
            .arg(o->data.get_tag(QStringLiteral("style")), position.get_tag(QStringLiteral("width")),
                 position.get_tag(QStringLiteral("height")));
    };
    qint64 large_gap = 1 << 30;
    qint64 small_gap = 1 << 30;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int n = ++made;
        close_session();
        // Stretched into 900 by 900 at first.
        start(content_record(QStringLiteral("screen-1,screen-2")),
              {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                            picture_object(QStringLiteral("bw_object-p"), png_of(300, 200), 2, 900)),
               with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                            picture_object(QStringLiteral("bw_object-p"), large_jpeg(1000 + n), 2, 900))});
        open();
        QStringList values;
        QList<qint64> walls;
        // The steps on a screen; the window thread's longest event (the
        // longest gap between the ticks is kept in walls).
        const auto steps = [&](int index) -> qint64 {
            click_in_tree(editor(), child(index));
            if (!QTest::qWaitFor([&] { return shown_is(QStringLiteral("screen-%1").arg(index + 1))
                                              && !editor()->screen_pictures->on_its_way(); },
                                 30000))
                return -1;
            bw_object* p = shown_object(QStringLiteral("bw_object-p"));
            QComboBox* menu = p ? p->edit_picture_item->size_mode_menu.data() : nullptr;
            if (!menu || !select(p))
                return -1;
            const auto choose_resized = [&] {
                if (!click_widget(editor()->edit_view, menu)
                    || !QTest::qWaitFor([menu] { return menu->view()->isVisible(); }, 5000))
                    return false;
                QTest::keyClick(menu->view(), Qt::Key_Up);
                QTest::keyClick(menu->view(), Qt::Key_Return);
                return QTest::qWaitFor([p] { return p->data.get_tag_int(QStringLiteral("style"), 0) == 1; }, 5000);
            };
            std::unique_ptr<window_ticks> watch;
            if (!undo)
                watch = std::make_unique<window_ticks>();
            if (!choose_resized())
                return -1;
            if (undo)
            {
                if (!QTest::qWaitFor([&] { return editor()->undo_button->isEnabled(); }, 5000))
                    return -1;
                QTest::qWait(300);
                watch = std::make_unique<window_ticks>();
                QTest::mouseClick(editor()->undo_button, Qt::LeftButton);
                if (!QTest::qWaitFor([p] { return p->data.get_tag_int(QStringLiteral("style"), 0) == 2; }, 5000))
                    return -1;
            }
            // The smooth picture comes.
            QTest::qWait(500);
            const window_ticks::figures spent = watch->finish();
            const qint64 gap = spent.cpu_ms;
            walls << spent.gap_ms;
            values << stored(p);
            // Both items show the picture as a smooth scaling makes it.
            for (bw_graphics_picture_item* item : {p->edit_picture_item.data(), p->preview_picture_item.data()})
            {
                const QSize size = item->pixmap().size();
                const QPixmap smooth = item->unscaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                if ((item->edit && size != QSize(item->get_width(), item->get_height()))
                    || item->pixmap().toImage() != smooth.toImage())
                    return -2;
            }
            return gap;
        };
        const qint64 small_now = steps(0);
        const qint64 large_now = steps(1);
        QVERIFY2(small_now >= 0 && large_now >= 0, qPrintable(QStringLiteral("%1 %2").arg(small_now).arg(large_now)));
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.at(1), values.at(0));
        small_gap = std::min(small_gap, small_now);
        large_gap = std::min(large_gap, large_now);
        std::printf("attempt %d: the window thread's longest event %lld ms with the small picture, %lld ms with the "
                    "large one; longest wall gap %lld ms and %lld ms (stored %s)\n",
                    attempt + 1, static_cast<long long>(small_now), static_cast<long long>(large_now),
                    static_cast<long long>(walls.value(0)), static_cast<long long>(walls.value(1)),
                    qPrintable(values.at(0)));
        if (window_thread_time::near_plain(large_gap, small_gap))
            break;
    }
    QVERIFY2(window_thread_time::near_plain(large_gap, small_gap), "the window was held while the picture was scaled");
}

// A person drags the corner of a picture of 6000 by 4000 on the shown view,
// then clicks Undo; and the same with a small picture of its proportions.
// The size stored is the one a smooth scaling of the picture gives, as when
// the window scaled it; the window's timer ticks within 100 ms of the small
// picture's, in the drag and in the undo; both items end showing the picture
// smoothly scaled, and Undo brings the first size back. Scaled on the
// window, a move of the drag costs one smooth scaling (about 50 ms here),
// within the margin; the undo's animation costs one a frame for each item,
// and holds the window for 300 ms and more.
void tst_edit_open::corner_drag_scaled_off_the_window_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("resized") << 1;
    QTest::newRow("stretched") << 2;
}

void tst_edit_open::corner_drag_scaled_off_the_window()
{
    QFETCH(int, mode);
    static int made = 0;
    const Qt::AspectRatioMode aspect = mode == 1 ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio;
    const auto stored = [](bw_object* o) {
        const bw_tag_record position(o->data.get_tag(QStringLiteral("position")));
        return QSize(static_cast<int>(position.get_tag_int(QStringLiteral("width"), 0)),
                     static_cast<int>(position.get_tag_int(QStringLiteral("height"), 0)));
    };
    // Both items show the picture smoothly scaled to the size they show.
    const auto smooth = [](bw_object* o) {
        for (bw_graphics_picture_item* item : {o->edit_picture_item.data(), o->preview_picture_item.data()})
            if (!item
                || item->pixmap().toImage()
                       != item->unscaled.scaled(item->pixmap().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .toImage())
                return false;
        return true;
    };
    // The window thread's longest event in the drag and in the undo, and
    // the longest gap between the window's ticks beside them; -1 when a
    // step failed.
    struct gaps
    {
        qint64 drag = -1;
        qint64 undo = -1;
        qint64 drag_wall = -1;
        qint64 undo_wall = -1;
    };
    // The best of each over the attempts, as in the other timing rows.
    gaps small{1 << 30, 1 << 30, 1 << 30, 1 << 30};
    gaps large = small;
    const auto near = [&] {
        return window_thread_time::near_plain(large.drag, small.drag)
               && window_thread_time::near_plain(large.undo, small.undo);
    };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int n = ++made;
        close_session();
        start(content_record(QStringLiteral("screen-1,screen-2")),
              {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                            picture_object(QStringLiteral("bw_object-p"), striped_jpeg(QSize(300, 200), n), mode,
                                           450)),
               with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                            picture_object(QStringLiteral("bw_object-p"), striped_jpeg(QSize(6000, 4000), n), mode,
                                           450))});
        open();
        // The drag and the undo on a screen; a failed step prints why.
        const auto steps = [&](int index) -> gaps {
            const auto fail = [&](const char* why) {
                std::printf("screen %d: %s\n", index + 1, why);
                return gaps();
            };
            click_in_tree(editor(), child(index));
            if (!QTest::qWaitFor([&] { return shown_is(QStringLiteral("screen-%1").arg(index + 1))
                                              && !editor()->screen_pictures->on_its_way(); },
                                 30000))
                return fail("not shown");
            bw_object* p = shown_object(QStringLiteral("bw_object-p"));
            bw_graphics_picture_item* item = p ? p->edit_picture_item.data() : nullptr;
            if (!item || !select(p))
                return fail("not selected");
            // Stored as 450 by 450: resized, the picture shows 450 by 300.
            const QSize before = stored(p);
            const QSize shown_before = item->pixmap().size();
            if (before != QSize(450, 450) || shown_before != QSize(450, mode == 1 ? 300 : 450))
                return fail("not at its first size");
            // The pointer on the corner, then the corner dragged up and left.
            QGraphicsView* view = editor()->edit_view;
            const QPointF corner = item->self->mapToScene(QPointF(shown_before.width() - 2, shown_before.height() - 2));
            const QPoint at = view_point(view, corner);
            QMouseEvent hover(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &hover);
            if (!QTest::qWaitFor([item] { return item->hover_zone == 3; }, 2000))
                return fail("the corner not found");
            const QPointF end = corner + QPointF(-173, -61);
            gaps found;
            {
                window_ticks watch;
                drag_in_view(view, corner, end);
                if (!QTest::qWaitFor([&] { return stored(p) != before; }, 5000))
                    return fail("no size stored");
                // The smooth picture comes.
                QTest::qWait(500);
                const window_ticks::figures spent = watch.finish();
                found.drag = spent.cpu_ms;
                found.drag_wall = spent.gap_ms;
            }
            // Where the pointer let go, in the item: the size asked for;
            // stored as a smooth scaling of the picture shows it, the
            // released size scaled once more in mode 1.
            const QPointF let_go = item->self->mapFromScene(view->mapToScene(view->mapFromScene(end)));
            QSize asked(std::max(item->min_width(), qRound(let_go.x())), std::max(item->min_height(), qRound(let_go.y())));
            if (mode == 1)
                for (int pass = 0; pass < 2; ++pass)
                    asked = item->unscaled.scaled(asked, aspect, Qt::SmoothTransformation).size();
            std::printf("screen %d: %dx%d stored, %dx%d predicted\n", index + 1, stored(p).width(),
                        stored(p).height(), asked.width(), asked.height());
            if (stored(p) != asked || item->pixmap().size() != asked)
                return fail("stored otherwise than a smooth scaling gives");
            if (!QTest::qWaitFor([&] { return smooth(p); }, 10000))
                return fail("the smooth picture did not come");
            // Undo, clicked.
            {
                window_ticks watch;
                QTest::mouseClick(editor()->undo_button, Qt::LeftButton);
                // The items move back in 800 ms; the smooth picture comes.
                if (!QTest::qWaitFor([&] { return stored(p) == before; }, 5000))
                    return fail("the undo did not store the first size");
                QTest::qWait(1300);
                const window_ticks::figures spent = watch.finish();
                found.undo = spent.cpu_ms;
                found.undo_wall = spent.gap_ms;
            }
            const auto back = [&] {
                return item->pixmap().size() == shown_before && p->preview_picture_item->pixmap().size() == shown_before
                       && QSize(item->get_width(), item->get_height()) == shown_before;
            };
            if (!QTest::qWaitFor(back, 5000))
                return fail("the undo did not show the first size");
            if (!QTest::qWaitFor([&] { return smooth(p); }, 10000))
                return fail("the smooth picture did not come after the undo");
            return found;
        };
        const gaps small_now = steps(0);
        const gaps large_now = steps(1);
        QVERIFY(small_now.undo >= 0 && large_now.undo >= 0);
        const auto least = [](const gaps& a, const gaps& b) {
            return gaps{std::min(a.drag, b.drag), std::min(a.undo, b.undo), std::min(a.drag_wall, b.drag_wall),
                        std::min(a.undo_wall, b.undo_wall)};
        };
        small = least(small, small_now);
        large = least(large, large_now);
        std::printf("attempt %d: the window thread's longest event in the drag %lld ms with the small picture, %lld "
                    "ms with the large one; in the undo %lld ms and %lld ms; longest wall gap in the drag %lld ms "
                    "and %lld ms, in the undo %lld ms and %lld ms\n",
                    attempt + 1, static_cast<long long>(small_now.drag), static_cast<long long>(large_now.drag),
                    static_cast<long long>(small_now.undo), static_cast<long long>(large_now.undo),
                    static_cast<long long>(small_now.drag_wall), static_cast<long long>(large_now.drag_wall),
                    static_cast<long long>(small_now.undo_wall), static_cast<long long>(large_now.undo_wall));
        if (near())
            break;
    }
    QVERIFY2(window_thread_time::near_plain(large.drag, small.drag),
             "the window was held while the dragged picture was scaled");
    QVERIFY2(window_thread_time::near_plain(large.undo, small.undo),
             "the window was held while the undone picture was scaled");
}

bool tst_edit_open::shown_is(const QString& screen_id) const
{
    bw_screen* shown = editor()->shown_screen(-1);
    return shown && shown->screen_id == screen_id;
}

// While a screen's pictures come, the window's timer ticks and a person's
// keys are had as they are while the same screen of plain pictures comes,
// within 100 ms: the screen clicked in the tree, or its objects pasted from
// the Edit menu into a blank one. Costly pictures come from a worker that
// sleeps on each (factor scales its sleep), large ones are decoded whole,
// refused ones are refused by the editor's checks.
void tst_edit_open::window_answers_while_pictures_come_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("how");
    QTest::newRow("a second view opened and closed, then 30 costly pictures")
        << QStringLiteral("slow") << 30 << 0.1 << QStringLiteral("after a second view");
    QTest::newRow("16 pictures of 6000 by 4000") << QStringLiteral("large") << 16 << 1.0 << QStringLiteral("click");
    // Shown resized: scaled for display with the set, not at the build.
    QTest::newRow("16 pictures of 6000 by 4000, resized")
        << QStringLiteral("large resized") << 16 << 1.0 << QStringLiteral("click");
    // Cancelled from the progress after a second: they would take 14 s.
    QTest::newRow("200 pictures of about 70 ms") << QStringLiteral("slow") << 200 << 0.14
                                                 << QStringLiteral("cancel");
    // Files of one photograph under other notes: told apart by their whole
    // text, not by a sample of it.
    QTest::newRow("200 photographs of one size") << QStringLiteral("photographs") << 200 << 1.0
                                                 << QStringLiteral("click");
    QTest::newRow("100 GIFs refused by the checks, asked for twice")
        << QStringLiteral("refused") << 100 << 1.0 << QStringLiteral("twice");
    QTest::newRow("a paste of 200 pictures") << QStringLiteral("slow") << 200 << 0.02 << QStringLiteral("paste");
    QTest::newRow("one picture from a worker that answers slowly")
        << QStringLiteral("slow") << 1 << 1.0 << QStringLiteral("click");
}

void tst_edit_open::window_answers_while_pictures_come()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(double, factor);
    QFETCH(QString, how);
    // Pictures of their own in every attempt of every row: recent pictures
    // and refusals are kept by their bytes.
    static int made = 0;
    using figures = window_ticks::figures;
    // Judged by what the window's thread itself spends in its longest
    // event; the wall gaps and key waits, which a busy machine stretches,
    // are reported beside it and judged in the benchmark.
    const auto near = [](const figures& costly, const figures& plain) {
        return window_thread_time::near_plain(costly.cpu_ms, plain.cpu_ms);
    };
    // The best of each over the attempts: a busy machine can hold the
    // window back in any screen at any time; a window that works on its
    // pictures does so every time.
    figures plain{1 << 30, 1 << 30, 0, 1 << 30};
    figures costly = plain;
    figures again = how == QLatin1String("twice") ? plain : figures();
    const auto best = [](figures& kept, const figures& found) {
        kept = {std::min(kept.gap_ms, found.gap_ms), std::min(kept.key_ms, found.key_ms), kept.presses + found.presses,
                std::min(kept.cpu_ms, found.cpu_ms)};
    };
    bool progress_shown = false;
    int pictured = 0;
    const bool large = kind.startsWith(QLatin1String("large"));
    const int mode = kind == QLatin1String("large resized") ? 1 : 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int n = ++made;
        close_session();
        start(content_record(QStringLiteral("screen-1,screen-2,screen-3,screen-4")),
              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
               with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                            picture_objects(
                                count, [&](int i) { return png_of(40 + i % 50, 20 + 5 * n + i / 50); }, mode)),
               with_objects(QStringLiteral("screen-3"), QStringLiteral("003"),
                            picture_objects(count,
                                            [&](int i) {
                                                if (large)
                                                    return large_jpeg(100 * n + i);
                                                if (kind == QLatin1String("photographs"))
                                                    return noted_photograph(1000 * n + i);
                                                if (kind == QLatin1String("refused"))
                                                    return gif_past_last_pixel(1 + i % 10, 1 + i / 10,
                                                                               4000000 + 1000 * n);
                                                return png_of(100 + i % 50, 20 + 5 * n + i / 50);
                                            },
                                            mode)),
               screen_record(QStringLiteral("screen-4"), QStringLiteral("004"))});
        open();
        if (how == QLatin1String("after a second view"))
        {
            // The same exam in another view, a screen of pictures shown there,
            // and the view closed.
            std::unique_ptr<bw_test_content_page> second = another_view(spec);
            second->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
            bw_edit* there = second->editor;
            click_in_tree(there, there->tree->topLevelItem(0)->child(1));
            QTRY_VERIFY_WITH_TIMEOUT(there->shown_screen(-1), 20000);
            QPointer<bw_edit> closing(there);
            second->close();
            second.release()->deleteLater();
            QTRY_VERIFY(!closing);
        }
        // Clicks the blank screen, then the screen (or pastes its objects
        // into the other blank one), and watches until it shows, and on
        // until at_least_ms have passed. took: how long the watch lasted.
        const auto watched = [&](int index, bool slow_worker, qint64 at_least_ms, qint64* took) {
            const QString id = QStringLiteral("screen-%1").arg(index + 1);
            figures found;
            const bool paste = how == QLatin1String("paste");
            if (paste)
            {
                click_in_tree(editor(), child(index));
                if (!QTest::qWaitFor([&] { return shown_is(id); }, 20000))
                    return found;
                for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
                    o->selected = true;
                editor()->shown_screen(-1)->copy_object(false);
            }
            const int target = paste && index == 2 ? 3 : 0;
            click_in_tree(editor(), child(target));
            if (!QTest::qWaitFor([&] { return shown_is(QStringLiteral("screen-%1").arg(target + 1)); }, 20000))
                return found;
            std::unique_ptr<slow_pictures> slow;
            if (slow_worker)
                slow = std::make_unique<slow_pictures>(factor);
            window_ticks watch(page.get());
            QElapsedTimer span;
            span.start();
            if (paste)
            {
                QAction* action = nullptr;
                for (QAction* a : editor()->findChildren<QAction*>())
                    if (a->text() == editor()->text(QStringLiteral("ob_edit.paste")))
                        action = a;
                if (action)
                    action->trigger();
                static_cast<void>(
                    QTest::qWaitFor([&] { return editor()->shown_screen(-1)->objects.size() == count; }, 30000));
            }
            else
            {
                click_in_tree(editor(), child(index));
                if (how == QLatin1String("cancel") && slow_worker)
                {
                    // The progress shows, and a second later its Cancel is pressed.
                    const auto button = [&]() -> QPushButton* {
                        QProgressDialog* progress = editor()->screen_pictures->progress();
                        return progress && progress->isVisible() ? progress->findChild<QPushButton*>() : nullptr;
                    };
                    progress_shown = QTest::qWaitFor([&] { return button() != nullptr; }, 5000);
                    QTest::qWait(1000);
                    if (QPushButton* cancel = button())
                        QTest::mouseClick(cancel, Qt::LeftButton);
                }
                static_cast<void>(QTest::qWaitFor([&] { return shown_is(id); }, 120000));
            }
            QTest::qWait(30);
            if (const qint64 left = at_least_ms - span.elapsed(); left > 0)
                QTest::qWait(static_cast<int>(left));
            found = watch.finish();
            if (took)
                *took = span.elapsed();
            return found;
        };
        const auto shown_whole = [&] {
            bw_screen* shown = editor()->shown_screen(-1);
            return shown && shown->objects.size() == count;
        };
        // The plain screen is watched after the costly one, for as long as
        // that took: on a busy machine the window waits for a processor now
        // and then whatever it does (50 to 300 ms under load, with the window
        // idle), and a watch of 20 s meets such a wait where one of 0.3 s
        // does not.
        qint64 costly_took = 0;
        const figures costly_now = watched(2, kind == QLatin1String("slow"), 0, &costly_took);
        QVERIFY(shown_whole());
        const figures again_now = how == QLatin1String("twice") ? watched(2, false, 0, nullptr) : figures();
        // What came is shown; what was refused or cancelled shows as missing.
        pictured = 0;
        for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        {
            QPixmap picture;
            const QStringList texts = bw_picture_fetch::texts_of_object(o->data);
            pictured += !texts.isEmpty() && editor()->screen_pictures->find(texts.first(), picture)
                                && !picture.isNull()
                            ? 1
                            : 0;
        }
        // Resized pictures show scaled into their 100 by 100, in both items.
        if (mode == 1)
            for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
                for (bw_graphics_picture_item* item : {o->edit_picture_item.data(), o->preview_picture_item.data()})
                    if (item)
                        QCOMPARE(item->pixmap().size(), QSize(100, 66));
        const figures plain_now = watched(1, false, costly_took, nullptr);
        QVERIFY(shown_whole());
        best(plain, plain_now);
        best(costly, costly_now);
        best(again, again_now);
        std::printf("attempt %d: the window thread's longest event %lld ms plain, %lld ms costly, %lld ms again; "
                    "longest gap %lld ms plain, %lld ms costly, %lld ms again; longest key wait %lld ms "
                    "plain, %lld ms costly, %lld ms again (%d, %d, %d presses)\n",
                    attempt + 1, static_cast<long long>(plain_now.cpu_ms), static_cast<long long>(costly_now.cpu_ms),
                    static_cast<long long>(again_now.cpu_ms), static_cast<long long>(plain_now.gap_ms),
                    static_cast<long long>(costly_now.gap_ms),
                    static_cast<long long>(again_now.gap_ms), static_cast<long long>(plain_now.key_ms),
                    static_cast<long long>(costly_now.key_ms), static_cast<long long>(again_now.key_ms),
                    plain_now.presses, costly_now.presses, again_now.presses);
        if (near(costly, plain) && near(again, plain))
            break;
    }
    QVERIFY(plain.presses > 0 && costly.presses > 0);
    if (how == QLatin1String("cancel"))
        QVERIFY(progress_shown);
    if (kind == QLatin1String("refused"))
        QCOMPARE(pictured, 0);
    else if (how == QLatin1String("cancel"))
        QVERIFY2(pictured > 0 && pictured < count, qPrintable(QString::number(pictured)));
    else
        QCOMPARE(pictured, count);
    QVERIFY2(near(costly, plain), "the window was held back while the pictures came");
    QVERIFY2(near(again, plain), "the window was held back while the pictures were asked for again");
}

// Two views on one exam, an unsaved edit of a screen of pictures in the
// second (objects deleted). The second view closes as a view does (its
// changes sent, then deleted later) and at once, or a moment later, the
// first view's tree is clicked on that screen. The save's echo removes the
// objects from the first view's screen: with an event loop run inside the
// screen's build it did so while the build walked them (a use after free).
// It runs while the screen's pictures come, never inside the build, and the
// screen shows the saved edit. Also run under the sanitizers.
void tst_edit_open::save_echo_never_runs_inside_a_screen_build_data()
{
    QTest::addColumn<int>("after_ms");
    QTest::newRow("clicked at once") << 0;
    QTest::newRow("clicked 50 ms after") << 50;
    QTest::newRow("clicked 150 ms after") << 150;
}

void tst_edit_open::save_echo_never_runs_inside_a_screen_build()
{
    QFETCH(int, after_ms);
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(6, [&](int i) { return png_of(71 + i, 43 + after_ms / 50); })),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    click_in_tree(editor(), child(1));
    QTRY_VERIFY(shown_is(QStringLiteral("screen-2")));
    // The same exam in a second view, three objects of the screen deleted
    // there from the Edit menu and not saved.
    std::unique_ptr<bw_test_content_page> second = another_view(spec);
    second->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    QPointer<bw_edit> there(second->editor);
    click_in_tree(there, there->tree->topLevelItem(0)->child(0));
    QTRY_VERIFY_WITH_TIMEOUT(there->shown_screen(-1), 20000);
    for (int i = 0; i < 3; ++i)
        there->shown_screen(-1)->objects.at(i)->selected = true;
    QAction* remove = nullptr;
    for (QAction* a : there->findChildren<QAction*>())
        if (a->text() == there->text(QStringLiteral("ob_edit.delete")))
            remove = a;
    QVERIFY(remove);
    remove->trigger();
    QCOMPARE(there->shown_screen(-1)->objects.size(), 3);
    QVERIFY(!there->change_queue.isEmpty());
    // The first view's pictures come slowly: its set is on its way while
    // the echo and the delete run.
    slow_pictures slow(0.2);
    user.answers = {true};
    QVERIFY(second->check_for_save(true));
    second->close();
    second.release()->deleteLater();
    if (after_ms > 0)
        QTest::qWait(after_ms);
    click_in_tree(editor(), child(0));
    QTRY_VERIFY(!there);
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(editor()->shown_screen(-1)->objects.size(), 3, 20000);
    for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        QVERIFY(o && o->edit_picture_item && o->edit_picture_item->pixmap().height() == 43 + after_ms / 50);
}

// A view closed while objects of its shown screen are selected, each
// chosen by a click as a person chooses it: the view's scenes take their
// items down while the screen still follows the scene's selection, and no
// item is reached half destroyed. Also run under the sanitizers.
void tst_edit_open::view_closed_with_objects_selected_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("a picture") << QStringList{QStringLiteral("bw_object-p")};
    QTest::newRow("a text") << QStringList{QStringLiteral("bw_object-t")};
    QTest::newRow("a button") << QStringList{QStringLiteral("bw_object-b")};
    QTest::newRow("a picture and a button")
        << QStringList{QStringLiteral("bw_object-p"), QStringLiteral("bw_object-b")};
}

void tst_edit_open::view_closed_with_objects_selected()
{
    QFETCH(QStringList, selected);
    const QString objects =
        picture_object(QStringLiteral("bw_object-p"), png_of(90, 60))
        + QStringLiteral("<bw_object-t><otype>1</otype><layer>1</layer><position><left>300</left><top>20</top>"
                         "<width>200</width><height>60</height></position><bwml>0<bws>0<bws>Some words</bwml>"
                         "</bw_object-t><bw_object-b><otype>4</otype><layer>1</layer><position><left>150</left>"
                         "<top>250</top><width>100</width><height>60</height></position><style>0</style>"
                         "</bw_object-b>");
    // The exam's style gives its button pictures.
    start(content_record(QStringLiteral("screen-1,screen-2"),
                         QStringLiteral("<options_and_buttons><visual_style>house</visual_style>"
                                        "</options_and_buttons>")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), objects),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    QVERIFY(!house_style(editor(), 40).isEmpty());
    open();
    // The same exam in another view, as File > New View opens one.
    std::unique_ptr<bw_test_content_page> second = another_view(spec);
    second->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    QPointer<bw_edit> there(second->editor);
    click_in_tree(there, there->tree->topLevelItem(0)->child(0));
    QTRY_VERIFY_WITH_TIMEOUT(there->shown_screen(-1) && !there->screen_pictures->on_its_way(), 20000);
    const auto in_view = [&](const QString& id) -> bw_object* {
        for (const QPointer<bw_object>& o : there->shown_screen(-1)->objects)
            if (o && o->id == id)
                return o;
        return nullptr;
    };
    for (int i = 0; i < selected.size(); ++i)
    {
        bw_object* o = in_view(selected.at(i));
        QVERIFY(o && o->edit_item());
        QVERIFY(select(o, there, i == 0 ? Qt::NoModifier : Qt::ShiftModifier));
    }
    int chosen = 0;
    for (const QPointer<bw_object>& o : there->shown_screen(-1)->objects)
        chosen += o && o->selected ? 1 : 0;
    QCOMPARE(chosen, selected.size());
    // The view closes as a view does: hidden, then deleted later.
    second->close();
    second.release()->deleteLater();
    QTRY_VERIFY(!there);
    // The first view goes on: its screen shows, and a click selects there.
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(), 20000);
    bw_object* kept = shown_object(selected.first());
    QVERIFY(kept && select(kept));
    // And the window closes with it selected.
    QPointer<bw_edit> base(editor());
    close_session();
    QVERIFY(!base);
}

void tst_edit_open::activation()
{
    start(content_record(QStringLiteral("screen-1,screen-2"), version_element(0, QStringLiteral("f0"))),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    QSignalSpy saves(editor(), &bw_edit::check_for_content_save);

    // A screen of the next version: the layout tab, the screen on the scenes.
    editor()->tree->setCurrentItem(child(1));
    QCOMPARE(editor()->tabs->currentIndex(), 2);
    QVERIFY(editor()->tabs->isTabEnabled(2) && editor()->tabs->isTabEnabled(3));
    QCOMPARE(editor()->version_shown, -1);
    QVERIFY(!editor()->read_only);
    bw_screen* second = editor()->shown_screen(-1);
    QVERIFY(second);
    QCOMPARE(second->screen_id, QStringLiteral("screen-2"));
    for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
        QCOMPARE(s->shown, s == second);
    const int saves_after_screen = saves.count();
    QVERIFY(saves_after_screen >= 1);

    // Another screen: the first one leaves the scenes; leaving a screen of the next version asks for a save.
    editor()->tree->setCurrentItem(child(0));
    QCOMPARE(editor()->shown_screen(-1)->screen_id, QStringLiteral("screen-1"));
    QVERIFY(!second->shown);
    QVERIFY(saves.count() > saves_after_screen);
    QVERIFY(saves.last().first().toBool());

    // The next version itself: settings tab, layout and preview disabled.
    editor()->tree->setCurrentItem(top(0));
    QCOMPARE(editor()->tabs->currentIndex(), 0);
    QVERIFY(editor()->tabs->isTabEnabled(1));
    QVERIFY(!editor()->tabs->isTabEnabled(2) && !editor()->tabs->isTabEnabled(3));
    QVERIFY(!editor()->read_only);

    // A user without the right to edit: the next version's screens are read-only.
    editor()->user_read_only = true;
    editor()->tree->setCurrentItem(child(0));
    QVERIFY(editor()->read_only);
    QVERIFY(!editor()->save_button->isEnabled());
    editor()->tree->setCurrentItem(top(0));
    QVERIFY(!editor()->read_only);
}

void tst_edit_open::download_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<QString>("separator");
    QTest::newRow("plain") << false << QStringLiteral("uld15ve");
    QTest::newRow("enciphered") << true << QStringLiteral("uld15ve");
    QTest::newRow("older separator") << false << QStringLiteral("bwv66qk");
}

void tst_edit_open::download()
{
    QFETCH(bool, enciphered);
    QFETCH(QString, separator);

    start(content_record(QStringLiteral("screen-1"), version_element(0, QStringLiteral("f0"))
                                                         + QStringLiteral("<current_version>0</current_version>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    const QString plain = version_file_text(separator);
    bw_test_server_edit::of(*server).version_files.insert(
        QStringLiteral("f0"), enciphered ? cipher.encrypt_text(plain).toUtf8() : plain.toUtf8());
    open();
    QSignalSpy messages(editor(), &bw_edit::msg_display);
    QSignalSpy saves(editor(), &bw_edit::check_for_content_save);
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QCOMPARE(user.asked.size(), 1);
    QVERIFY(user.asked.first().contains(editor()->text(QStringLiteral("previous_version.download_question"))));
    QCOMPARE(user.defaults.last(), QStringLiteral("No"));
    // A full clear at set-up empties the title text the page gave.
    QVERIFY2(user.asked.first().startsWith(editor()->text(QStringLiteral("application_title")) + QStringLiteral(": ")),
             qPrintable(user.asked.first()));
    QVERIFY(!saves.isEmpty());   // leaving the next version
    for (int i = 0; i < 4; ++i)
        QVERIFY(!editor()->tabs->isTabEnabled(i));
    QVERIFY(editor()->read_only);
    QCOMPARE(editor()->version_shown, 0);

    QVERIFY(bw_sync_fixture::wait_for([&]() { return top(1)->item_type == e_tree_item_type::old_version_local; }));
    const bw_test_request request = server->requests_for(QStringLiteral("editor_content_download")).first();
    QCOMPARE(request.message, QStringLiteral("<cmd>editor_content_download</cmd><version>0</version><client_db_path>")
                                  + editor()->data_folder + QStringLiteral("</client_db_path><ctnt_file>f0</ctnt_file>"
                                                                           "<cid>c-1</cid>"));
    QVERIFY(QFile::exists(editor()->data_folder + QStringLiteral("bwcontent/f0.bwef")));
    QVERIFY(messages.count() >= 2);
    // The old version's screens in its own list's order; unknown and unlisted ones get no item.
    QCOMPARE(tree_shape(editor()->tree),
             QStringList({QStringLiteral("1:Next version"), QStringLiteral("  2:001"),
                          QStringLiteral("4:Release 0 [x]"), QStringLiteral("  5:Old two"),
                          QStringLiteral("  5:Old one")}));
    QCOMPARE(top(1)->child(1)->icon(0).cacheKey(), editor()->icon_screen_first.cacheKey());
    QVERIFY(top(1)->isExpanded());
    QCOMPARE(editor()->version_list.size(), 2);
    QCOMPARE(editor()->version_list.at(1).screens.size(), 3);
    QVERIFY(editor()->version_list.at(1).screens.first()->read_only);
    QCOMPARE(editor()->version_list.at(1).screens.first()->label, QStringLiteral("old Old one"));
    // The style of that version was written into its own folder.
    const QString style_folder = editor()->data_folder + QStringLiteral("bwcontent/f0/");
    QVERIFY(QFile::exists(style_folder + QStringLiteral("style.txt")));
    QCOMPARE(editor()->version_list.at(1).screens.first()->style_folder, style_folder);
    QCOMPARE(editor()->tabs->currentIndex(), 0);

    // A screen of the old version: read-only on the layout tab.
    editor()->tree->setCurrentItem(top(1)->child(0));
    QCOMPARE(editor()->tabs->currentIndex(), 2);
    QVERIFY(editor()->read_only);
    QCOMPARE(editor()->shown_screen(0)->screen_id, QStringLiteral("screen-o2"));

    // Activated again, the version is not read again.
    const QList<QPointer<bw_screen>> loaded = editor()->version_list.at(1).screens;
    QVERIFY(QFile::remove(editor()->data_folder + QStringLiteral("bwcontent/f0.bwef")));
    editor()->tree->setCurrentItem(top(0));
    editor()->tree->setCurrentItem(top(1));
    QCOMPARE(editor()->version_list.size(), 2);
    QCOMPARE(editor()->version_list.at(1).screens, loaded);
    QCOMPARE(server->count(QStringLiteral("editor_content_download")), 1);
}

void tst_edit_open::download_for_another_item_ignored()
{
    start(content_record(QString(), version_element(0, QStringLiteral("f0"))), {});
    bw_test_server_edit::of(*server).version_files.insert(QStringLiteral("f0"), version_file_text().toUtf8());
    bw_test_server_edit::of(*server).download_fault = bw_test_download_fault::other_cid;
    open();
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return QFile::exists(editor()->data_folder + QStringLiteral("bwcontent/f0.bwef")); }));
    QTest::qWait(50);
    QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version));
    QCOMPARE(editor()->version_list.size(), 1);
}

// Every name a content record may give a version is asked for, and the
// version arrives and opens.
void tst_edit_open::download_under_any_version_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a dot") << QStringLiteral("exam.v3");
    QTest::newRow("a space") << QStringLiteral("exam v3");
    QTest::newRow("not ascii") << QStringLiteral("pr\u00fcfung-\u00e9t\u00e9-\u65e5\u672c");
    QTest::newRow("200 characters") << QString(200, QLatin1Char('v'));
}

void tst_edit_open::download_under_any_version_name()
{
    QFETCH(QString, name);
    start(content_record(QString(), version_element(0, name)), {});
    bw_test_server_edit::of(*server).version_files.insert(name, version_file_text().toUtf8());
    open();
    QSignalSpy warnings(connection.get(), &bw_connect::warning_message);
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return top(1)->item_type == e_tree_item_type::old_version_local; },
                                      10000));
    QVERIFY(QFile::exists(editor()->data_folder + QStringLiteral("bwcontent/") + name + QStringLiteral(".bwef")));
    QCOMPARE(editor()->version_file_path(0), editor()->data_folder + QStringLiteral("bwcontent/") + name
                                                 + QStringLiteral(".bwef"));
    QCOMPARE(editor()->version_list.size(), 2);
    QCOMPARE(warnings.size(), 0);
}

// A version reply the connection cannot keep ends the wait with a message.
void tst_edit_open::refused_download_tells_the_user()
{
    start(content_record(QString(), version_element(0, QStringLiteral("f0"))), {});
    bw_test_server_edit::of(*server).version_files.insert(QStringLiteral("f0"), version_file_text().toUtf8());
    bw_test_server_edit::of(*server).download_fault = bw_test_download_fault::hostile_file_name;
    open();
    const QStringList before = bw_sync_fixture::file_listing(folder->path());
    QSignalSpy warnings(connection.get(), &bw_connect::warning_message);
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return warnings.size() == 1; }, 10000));
    const bw_tag_record strings(bw_sync_fixture::connection_strings());
    QCOMPARE(warnings.first().first().toString(),
             connection->connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                 + strings.get_tag(QStringLiteral("version_download_failed_warning"))
                 + connection->connection_record.get_tag(QStringLiteral("address")));
    QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version));
    QCOMPARE(bw_sync_fixture::file_listing(folder->path()), before);
    QCOMPARE(connection->state, connected);
}

void tst_edit_open::download_declined()
{
    start(content_record(QString(), version_element(0, QStringLiteral("f0"))), {});
    open();
    user.answers = {false};
    editor()->tree->setCurrentItem(top(1));
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(editor()->version_shown, 0);
    for (int i = 0; i < 4; ++i)
        QVERIFY(!editor()->tabs->isTabEnabled(i));
    QCOMPARE(page->sent.filter(QStringLiteral("editor_content_download")).size(), 0);
}

void tst_edit_open::hostile_version_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("climbs out") << QStringLiteral("../../escape");
    QTest::newRow("absolute") << QStringLiteral("/tmp/escape");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("hidden") << QStringLiteral(".hidden");
    QTest::newRow("empty") << QString();
    QTest::newRow("back slash") << QStringLiteral("a\\b");
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("no room for the extension") << QString(251, QLatin1Char('v'));
}

void tst_edit_open::hostile_version_names()
{
    QFETCH(QString, name);
    start(content_record(QString(), version_element(0, name)), {});
    open();
    const QStringList before = bw_sync_fixture::file_listing(folder->path());
    QSignalSpy messages(editor(), &bw_edit::msg_display);
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version));
    // The user is told at once instead of waiting for a version that cannot come.
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().first().toString(), editor()->text(QStringLiteral("publish.download_not_possible")));
    QTest::qWait(100);
    QCOMPARE(server->count(QStringLiteral("editor_content_download")), 0);
    QCOMPARE(editor()->version_file_path(0), QString());
    QVERIFY(bw_sync_fixture::editor_log().contains(QLatin1String("no download is asked for")));
    QCOMPARE(bw_sync_fixture::file_listing(folder->path()), before);
}

void tst_edit_open::hostile_style_files()
{
    start(content_record(QString(), version_element(0, QStringLiteral("f0"))), {});
    const QByteArray bytes = QByteArray("x").toBase64();
    QString style = QStringLiteral("<bwf><bw_nme>style.q</bw_nme><bw_fdata>") + QString::fromLatin1(QByteArray("<editor_css></editor_css>").toBase64())
                    + QStringLiteral("</bw_fdata></bwf>");
    for (const QString& name : {QStringLiteral("../up.txt"), QStringLiteral("/tmp/abs.txt"), QStringLiteral("."),
                                QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("..\\x"),
                                QStringLiteral("../f0.bwef")})
        style += QStringLiteral("<bwf><bw_nme>") + name + QStringLiteral("</bw_nme><bw_fdata>") + QString::fromLatin1(bytes)
                 + QStringLiteral("</bw_fdata></bwf>");
    style += QStringLiteral("<bwf><bw_nme>bad.png</bw_nme><bw_fdata>@@not base64@@</bw_fdata></bwf>");
    bw_test_server_edit::of(*server).version_files.insert(QStringLiteral("f0"), version_file_text(QStringLiteral("uld15ve"), style).toUtf8());
    open();
    QDir().mkpath(editor()->data_folder + QStringLiteral("bwcontent"));
    const QString style_folder = editor()->data_folder + QStringLiteral("bwcontent/f0/");
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return top(1)->item_type == e_tree_item_type::old_version_local; }));

    QStringList outside;
    QDirIterator it(folder->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        if (path.startsWith(style_folder))
            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("style.q"));
        else if (path.contains(QLatin1String("/bwcontent/")))
            outside << path.mid(path.indexOf(QLatin1String("/bwcontent/")));
    }
    QCOMPARE(outside, QStringList{QStringLiteral("/bwcontent/f0.bwef")});
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/abs.txt")));
    const QString log = bw_sync_fixture::editor_log();
    QCOMPARE(log.count(QLatin1String("its name is not a file name")), 7);
    QVERIFY(log.contains(QLatin1String("its data is damaged: bad.png")));
}

void tst_edit_open::unusable_version_file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("undecipherable") << QByteArray("%%%% this is no cipher text");
    QTest::newRow("no content record") << QByteArray("<screen_list_data></screen_list_data>");
}

void tst_edit_open::unusable_version_file()
{
    QFETCH(QByteArray, bytes);
    start(content_record(QString(), version_element(0, QStringLiteral("f0"))), {});
    QDir().mkpath(editor()->data_folder + QStringLiteral("bwcontent"));
    QFile file(editor()->data_folder + QStringLiteral("bwcontent/f0.bwef"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    open();
    if (!bytes.isEmpty())
    {
        QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version_local));
        editor()->tree->setCurrentItem(top(1));
    }
    // Treated as absent: it stays one to download, and no empty version is held.
    QCOMPARE(top(1)->item_type, int(e_tree_item_type::old_version));
    QCOMPARE(editor()->version_list.size(), 1);
    if (!bytes.isEmpty())
        QVERIFY(bw_sync_fixture::editor_log().contains(QLatin1String("it can be downloaded again")));
}

void tst_edit_open::tick_rules()
{
    start(content_record(QString(), version_element(0, QStringLiteral("f0")) + version_element(1, QStringLiteral("f1"))
                                         + QStringLiteral("<current_version>0</current_version>")),
          {});
    open();
    bw_tree_item* v1 = top(1);
    bw_tree_item* v0 = top(2);
    // Unticking the current version ticks it again.
    v0->setCheckState(0, Qt::Unchecked);
    emit editor()->tree->itemClicked(v0, 0);
    QCOMPARE(v0->checkState(0), Qt::Checked);
    QVERIFY(!editor()->updating);

    // Ticking another and answering No removes the tick.
    user.answers = {false};
    user.defaults.clear();
    v1->setCheckState(0, Qt::Checked);
    emit editor()->tree->itemClicked(v1, 0);
    QCOMPARE(v1->checkState(0), Qt::Unchecked);
    QVERIFY(page->queue.isEmpty());
    QVERIFY(!editor()->updating);

    // Yes saves at once, without a question, and reaches the server's record.
    user.answers = {true};
    user.asked.clear();
    user.chosen_file.clear();
    v1->setCheckState(0, Qt::Checked);
    emit editor()->tree->itemClicked(v1, 0);
    QCOMPARE(user.asked.size(), 1);
    QVERIFY(user.asked.first().endsWith(editor()->text(QStringLiteral("publish.version_change_warning"))));
    QCOMPARE(user.defaults, QStringList({QStringLiteral("No"), QStringLiteral("No")}));
    QVERIFY(wait_for_server(QStringLiteral("current_version"), QStringLiteral("1")));
    QVERIFY(!editor()->updating);
}

void tst_edit_open::reorder_reaches_server()
{
    start(content_record(QStringLiteral("screen-1,screen-2,screen-3,screen-4")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002")),
           screen_record(QStringLiteral("screen-3"), QStringLiteral("003")),
           screen_record(QStringLiteral("screen-4"), QStringLiteral("004"))});
    open();
    // A screen made on the server but not pushed yet has no item; it stays in the list.
    editor()->screen_list << QStringLiteral("screen-new");
    editor()->tree->clearSelection();
    child(3)->setSelected(true);
    child(0)->setSelected(true);
    emit editor()->tree->drop_signal(child(1));
    QStringList order;
    for (int i = 0; i < 4; ++i)
        order << child(i)->id;
    QCOMPARE(order, QStringList({QStringLiteral("screen-2"), QStringLiteral("screen-4"), QStringLiteral("screen-1"),
                                 QStringLiteral("screen-3")}));
    QCOMPARE(editor()->tree->currentItem(), static_cast<QTreeWidgetItem*>(child(1)));
    QVERIFY(wait_for_server(QStringLiteral("screen_list"),
                            QStringLiteral("screen-2,screen-4,screen-1,screen-3,screen-new")));

    // Dropped on the next version itself: first.
    editor()->tree->clearSelection();
    child(3)->setSelected(true);
    emit editor()->tree->drop_signal(top(0));
    QCOMPARE(child(0)->id, QStringLiteral("screen-3"));
    QVERIFY(wait_for_server(QStringLiteral("screen_list"),
                            QStringLiteral("screen-3,screen-2,screen-4,screen-1,screen-new")));
}

void tst_edit_open::rename_and_cuid()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("Intro"))});
    open();
    const QString copy = editor()->text(QStringLiteral("ob_edit.copy"));
    QVERIFY(!copy.isEmpty());

    child(0)->setText(0, QStringLiteral("  Intro  "));
    QCOMPARE(child(0)->text(0), QStringLiteral("Intro ") + copy);
    bw_screen* renamed = nullptr;
    for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
        if (s->screen_id == QLatin1String("screen-1"))
            renamed = s;
    QVERIFY(renamed);
    QCOMPARE(renamed->label, QStringLiteral("ex Intro ") + copy);
    QVERIFY(!editor()->updating);
    QCOMPARE(editor()->change_queue.size(), 1);
    QCOMPARE(editor()->change_queue.first().bwid, QStringLiteral("screen-1"));
    QCOMPARE(editor()->change_queue.first().change_list, QStringLiteral("<tag>screen_id</tag>"));
    QCOMPARE(editor()->change_queue.first().change_data.get_tag(QStringLiteral("screen_id")), QStringLiteral("Intro ") + copy);
    // A rename has no undo step.
    QVERIFY(renamed->changes.isEmpty());

    // Tags typed into a name do not reach the record.
    child(1)->setText(0, QStringLiteral("Part <screen_id>x</screen_id> two"));
    QCOMPARE(child(1)->text(0), QStringLiteral("Part x two"));

    // The cuid: lower case, no blanks; the input keeps what was typed.
    QLineEdit* cuid = editor()->cuid.line_edit;
    cuid->setFocus();
    // The settings show the stored "ex"; the author types over it.
    cuid->selectAll();
    QTest::keyClicks(cuid, QStringLiteral(" My Exam 2 "));
    QCOMPARE(cuid->text(), QStringLiteral(" My Exam 2 "));
    page->check_for_save(false);
    QVERIFY(wait_for_server(QStringLiteral("cuid"), QStringLiteral("myexam2")));
}

void tst_edit_open::remove_screen_and_unique_names()
{
    QStringList screens;
    QStringList ids;
    for (int i = 1; i <= 7; ++i)
    {
        ids << QStringLiteral("screen-%1").arg(i);
        screens << screen_record(ids.last(), i == 1 ? QStringLiteral("009") : QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    start(content_record(ids.join(QLatin1Char(','))), screens);
    open();
    // 7 screens named 009, 002 .. 007: a new one is 008; with 008 taken too, 010.
    QCOMPARE(editor()->unique_screen_name(QString(), -1), QStringLiteral("008"));
    editor()->version_list.first().screens.at(2)->saved_data.set_tag(QStringLiteral("screen_id"), QStringLiteral("008"));
    QCOMPARE(editor()->unique_screen_name(QString(), -1), QStringLiteral("010"));
    // Its own name is free when its position is skipped.
    QCOMPARE(editor()->unique_screen_name(QStringLiteral("008"), 2), QStringLiteral("008"));
    const QString copy = QStringLiteral(" ") + editor()->text(QStringLiteral("ob_edit.copy"));
    editor()->version_list.first().screens.at(3)->saved_data.set_tag(QStringLiteral("screen_id"), QStringLiteral("008") + copy);
    QCOMPARE(editor()->unique_screen_name(QStringLiteral("008"), -1), QStringLiteral("008") + copy + copy);

    editor()->tree->setCurrentItem(child(2));
    QPointer<bw_screen> removed = editor()->shown_screen(-1);
    editor()->remove_screen(QStringLiteral("screen-3"));
    QCOMPARE(editor()->tree->topLevelItem(0)->childCount(), 6);
    QVERIFY(!editor()->screen_list.contains(QStringLiteral("screen-3")));
    QCOMPARE(editor()->version_list.first().screens.size(), 6);
    QCOMPARE(editor()->tree->currentItem(), editor()->tree->topLevelItem(0));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return removed.isNull(); }));
}

void tst_edit_open::recording_guards_data()
{
    QTest::addColumn<QString>("guard");
    QTest::newRow("updating") << QStringLiteral("updating");
    QTest::newRow("user read-only right") << QStringLiteral("user_read_only");
    QTest::newRow("read-only version") << QStringLiteral("read_only");
    QTest::newRow("empty bwid") << QStringLiteral("bwid");
}

void tst_edit_open::recording_guards()
{
    QFETCH(QString, guard);
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    editor()->tree->setCurrentItem(child(0));
    bw_screen* screen = editor()->shown_screen(-1);
    QVERIFY(screen);
    QString bwid = QStringLiteral("screen-1");
    if (guard == QLatin1String("updating"))
        editor()->updating = true;
    else if (guard == QLatin1String("user_read_only"))
        editor()->user_read_only = true;
    else if (guard == QLatin1String("read_only"))
        editor()->read_only = true;
    else
        bwid.clear();
    editor()->add_change_to_queue(bwid, QStringLiteral("ex 001"), QStringLiteral("flagged"), QStringLiteral("2"),
                                  QStringLiteral("flagged"), QStringLiteral("0"));
    QVERIFY(editor()->change_queue.isEmpty());
    QVERIFY(screen->changes.isEmpty());
}

void tst_edit_open::recording_queue_and_undo()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))},
          QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name><last_name>Lee</last_name><username>ann</username>"));
    open();
    QToolButton undo_button;
    QToolButton redo_button;
    editor()->undo_button = &undo_button;
    editor()->redo_button = &redo_button;
    editor()->tree->setCurrentItem(child(0));
    bw_screen* screen = editor()->shown_screen(-1);

    // Two changes of one tag: one marker, the newest value; each pushes an undo step.
    editor()->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("ex 001"), QStringLiteral("max_selections"),
                                  QStringLiteral("2"), QStringLiteral("max_selections"), QStringLiteral("0"));
    editor()->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("renamed"), QStringLiteral("max_selections"),
                                  QStringLiteral("3"), QStringLiteral("max_selections"), QStringLiteral("2"));
    QCOMPARE(editor()->change_queue.size(), 1);
    QCOMPARE(editor()->change_queue.first().s_name, QStringLiteral("ex 001"));
    QCOMPARE(editor()->change_queue.first().change_list, QStringLiteral("<tag>max_selections</tag>"));
    QCOMPARE(editor()->change_queue.first().change_data.get_tag(QStringLiteral("max_selections")), QStringLiteral("3"));
    QCOMPARE(screen->changes.size(), 2);
    QCOMPARE(screen->change_position, 2);
    editor()->set_undo_and_redo();
    QVERIFY(undo_button.isEnabled());
    QVERIFY(!redo_button.isEnabled());

    // An empty undo tag queues but pushes nothing.
    editor()->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("ex 001"), QStringLiteral("note"),
                                  QStringLiteral("x"), QString(), QString());
    QCOMPARE(screen->changes.size(), 2);
    QCOMPARE(editor()->change_queue.first().change_list, QStringLiteral("<tag>max_selections</tag><tag>note</tag>"));

    // A change of another screen gets its own entry, in order of first change, and no undo step here.
    editor()->add_change_to_queue(QStringLiteral("screen-2"), QStringLiteral("ex 002"), QStringLiteral("note"),
                                  QStringLiteral("y"), QStringLiteral("note"), QString());
    QCOMPARE(editor()->change_queue.size(), 2);
    QCOMPARE(editor()->change_queue.at(1).bwid, QStringLiteral("screen-2"));
    QCOMPARE(screen->changes.size(), 2);

    // Flagging records who flagged.
    editor()->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("ex 001"), QStringLiteral("flagged"),
                                  QStringLiteral("2"), QStringLiteral("flagged"), QStringLiteral("0"));
    const QString by = editor()->change_queue.first().change_data.get_tag(QStringLiteral("flagged_by"));
    QVERIFY2(by.startsWith(QLatin1String("Ann Lee (ann), ")), qPrintable(by));
    QVERIFY(editor()->change_queue.first().change_list.endsWith(QLatin1String("<tag>flagged</tag><tag>flagged_by</tag>")));

    // Undo walks back; a new change with an undo tag drops the redo tail.
    screen->set_edit_point();
    const int length = screen->changes.size();
    QVERIFY(QMetaObject::invokeMethod(editor(), "undo"));
    QVERIFY(screen->change_position < length);
    QVERIFY(redo_button.isEnabled());
    editor()->add_change_to_queue(QStringLiteral("screen-1"), QStringLiteral("ex 001"), QStringLiteral("max_selections"),
                                  QStringLiteral("5"), QStringLiteral("max_selections"), QStringLiteral("3"));
    QCOMPARE(screen->change_position, screen->changes.size());
    QVERIFY(!redo_button.isEnabled());
}

void tst_edit_open::check_duplicate_ids()
{
    const QString a = QStringLiteral("bw_object-aaaa");
    const QString b = QStringLiteral("bw_object-bbbb");
    start(content_record(QStringLiteral("screen-1,screen-2,screen-3")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), object(a, 10) + object(b, 100)),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"), object(a, 10) + object(b, 100)),
           with_objects(QStringLiteral("screen-3"), QStringLiteral("003"), object(QStringLiteral("bw_object-cccc"), 10))});
    QSignalSpy messages(page->editor.data(), &bw_edit::msg_display);
    open();
    QVERIFY(!messages.isEmpty());
    // Of the two screens that share ids, the later in the version is named, once, though it repeats two ids.
    QString later;
    for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
        if (s->screen_id != QLatin1String("screen-3"))
            later = s->label;
    QCOMPARE(messages.last().first().toString(),
             editor()->text(QStringLiteral("publish.duplicate_object_id_warning")) + QStringLiteral(" ") + later);
    QVERIFY(editor()->check_duplicate_ids());
}

void tst_edit_open::duplicate_ids_by_publish_type_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("3 all screens") << 3 << true;
    QTest::newRow("5 the content") << 5 << true;
    // A published version's whole content: the draft's ids are not its own.
    QTest::newRow("6 an old version's content") << 6 << false;
    QTest::newRow("7 export") << 7 << true;
    QTest::newRow("8 upload as a preview") << 8 << true;
    QTest::newRow("9 upload as a version") << 9 << true;
}

// The draft (the editable next version) repeats an object id.
void tst_edit_open::duplicate_ids_by_publish_type()
{
    QFETCH(int, type);
    QFETCH(bool, stopped);
    const QString a = QStringLiteral("bw_object-aaaa");
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"), object(a, 10)),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"), object(a, 10))});
    open();
    // The save before the build is not what is looked at here.
    disconnect(editor(), &bw_edit::check_for_content_save, nullptr, nullptr);
    QSignalSpy messages(editor(), &bw_edit::msg_display);
    QSignalSpy saves(editor(), &bw_edit::check_for_content_save);
    editor()->publish(type, QStringLiteral("c-1"), QString());
    const QString warning = editor()->text(QStringLiteral("publish.duplicate_object_id_warning"));
    bool warned = false;
    for (const QList<QVariant>& message : messages)
        warned = warned || message.first().toString().startsWith(warning);
    QCOMPARE(warned, stopped);
    QCOMPARE(saves.isEmpty(), stopped);
}

void tst_edit_open::visual_style()
{
    start(content_record(QStringLiteral("screen-1"),
                         QStringLiteral("<options_and_buttons><visual_style>0</visual_style></options_and_buttons>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    const QString styles = editor()->data_folder + QStringLiteral("styles/");
    for (const char* name : {"house", "q_only", "empty"})
        QVERIFY(QDir().mkpath(styles + QLatin1String(name)));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(styles + QStringLiteral("house/style.txt"), "<editor_css>p { color: red; }</editor_css>"));
    QVERIFY(write(styles + QStringLiteral("q_only/style.q"), "<editor_css>p { color: blue; }</editor_css>"));
    editor()->database_settings.set_tag(QStringLiteral("default_visual_style"), QStringLiteral("house"));
    open();
    editor()->tree->setCurrentItem(top(0));
    // "0" is the database's default style.
    editor()->load_visual_style(QStringLiteral("0"));
    QCOMPARE(editor()->visual_style_name, QStringLiteral("house"));
    QCOMPARE(editor()->visual_style_folder, styles + QStringLiteral("house/"));
    bw_screen* screen = editor()->version_list.first().screens.first();
    QCOMPARE(screen->style_folder, styles + QStringLiteral("house/"));
    QVERIFY(editor()->paste_box->document()->defaultStyleSheet().contains(QLatin1String("red")));

    // The style already loaded does not touch the screens.
    screen->style_folder = QStringLiteral("marker");
    editor()->load_visual_style(QStringLiteral("house"));
    QCOMPARE(screen->style_folder, QStringLiteral("marker"));

    // A folder with style.q only; a folder with neither keeps the style in force.
    editor()->load_visual_style(QStringLiteral("q_only"));
    QVERIFY(editor()->visual_style_settings.data.contains(QLatin1String("blue")));
    editor()->load_visual_style(QStringLiteral("empty"));
    QCOMPARE(editor()->visual_style_name, QStringLiteral("q_only"));
    editor()->load_visual_style(QStringLiteral("../house"));
    QCOMPARE(editor()->visual_style_name, QStringLiteral("q_only"));
    QVERIFY(bw_sync_fixture::editor_log().contains(QLatin1String("Invalid style load: empty")));

    // Choosing a style in the list queues the setting; an entry without data queues nothing.
    QComboBox* list = editor()->visual_style.combo_box;
    list->addItem(QStringLiteral("no data"));
    QSignalSpy queued(editor(), &bw_edit::add_change_to_content_record_queue);
    list->setCurrentIndex(list->count() - 1);
    QCOMPARE(queued.count(), 0);
    list->addItem(QStringLiteral("q_only"), QStringLiteral("q_only"));
    list->setCurrentIndex(list->count() - 1);
    QCOMPARE(queued.count(), 1);
    QCOMPARE(queued.first().at(1).toString(), QStringLiteral("options_and_buttons.visual_style"));
    QCOMPARE(queued.first().at(2).toString(), QStringLiteral("q_only"));
}

void tst_edit_open::edit_command_data()
{
    QTest::addColumn<bool>("layout_tab");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("selected");
    QTest::newRow("select all on the layout tab") << true << QStringLiteral("a") << 2;
    QTest::newRow("select all on the preview tab") << false << QStringLiteral("a") << 0;
    QTest::newRow("capital A") << true << QStringLiteral("A") << 0;
    QTest::newRow("unknown letter") << true << QStringLiteral("q") << 0;
}

void tst_edit_open::edit_command()
{
    QFETCH(bool, layout_tab);
    QFETCH(QString, letter);
    QFETCH(int, selected);
    const QString record = QStringLiteral("<bwid>screen-1</bwid><content_id>c-1</content_id><status>1</status>"
                                          "<screen_id>001</screen_id><object_list>")
                           + object(QStringLiteral("bw_object-a1"), 10) + object(QStringLiteral("bw_object-a2"), 150)
                           + QStringLiteral("</object_list>");
    start(content_record(QStringLiteral("screen-1")), {record});
    open();
    editor()->tree->setCurrentItem(child(0));
    if (!layout_tab)
        editor()->tabs->setCurrentIndex(3);
    QCOMPARE(editor()->tab_index, layout_tab ? 2 : 3);
    editor()->edit_command(letter);
    int count = 0;
    for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        if (o && o->selected)
            ++count;
    QCOMPARE(count, selected);
}

void tst_edit_open::pictures()
{
    const QString objects = object(QStringLiteral("bw_object-p1"), 20) + object(QStringLiteral("bw_object-p2"), 160);
    start(content_record(QStringLiteral("screen-1,screen-2"),
                         version_element(0, QStringLiteral("f0")) + version_element(1, QStringLiteral("f1"))
                             + QStringLiteral("<current_version>1</current_version><screen_size>640x400</screen_size>")),
          {QStringLiteral("<bwid>screen-1</bwid><content_id>c-1</content_id><status>1</status><screen_id>Welcome"
                          "</screen_id><screen_type>2</screen_type><object_list>")
               + objects + QStringLiteral("</object_list>"),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("Question 1"),
                         QStringLiteral("<status>1</status><flagged>2</flagged>"))});
    bw_test_server_edit::of(*server).version_files.insert(QStringLiteral("f1"), version_file_text().toUtf8());
    open();
    user.answers = {true};
    editor()->tree->setCurrentItem(top(1));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return top(1)->item_type == e_tree_item_type::old_version_local; }));
    const QString shots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QVERIFY(QDir().mkpath(shots));
    QVERIFY(page->grab().save(shots + QStringLiteral("/edit_versions_open.png")));

    editor()->tree->setCurrentItem(child(0));
    QCOMPARE(editor()->tabs->currentIndex(), 2);
    QCOMPARE(editor()->edit_scene->sceneRect(), QRectF(0, -15, 640, 400));
    QVERIFY(page->grab().save(shots + QStringLiteral("/edit_next_version_screen_layout.png")));
}

QAction* tst_edit_open::action_of(bw_edit* in, const QString& key)
{
    for (QAction* a : in->findChildren<QAction*>())
        if (a->text() == in->text(key))
            return a;
    return nullptr;
}

namespace
{
// Pictures whose objects' texts are of about 100 KB: writing such a text
// again costs the window's thread what a refused or cancelled picture must
// not. A GIF the editor's checks refuse (its codes give pixels far past
// its last one), with data after its end; a PNG with a long note.
constexpr int padding = 75000;

QByteArray refused_gif(int n)
{
    return gif_past_last_pixel(1 + n % 10, 1 + n / 10, 4000000 + n) + QByteArray(padding, '\0');
}

QByteArray padded_png(int width, int height)
{
    const QByteArray png = png_of(width, height);
    return png.left(33) + png_chunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(padding, 'x')) + png.mid(33);
}

// A photograph of few pixels of as many bytes as a file of that size: its
// note made long. The window's text work on a picture object is by its
// bytes, so a row that compares pictures by their pixels compares files of
// one size.
QByteArray photograph_of_bytes(int n, int bytes)
{
    const QByteArray photograph = noted_photograph(n);
    // A chunk's length, kind and check, and the note's key and its end.
    const int extra = bytes - photograph.size() - 12 - 8;
    if (extra <= 0)
        return photograph;
    return photograph.left(33) + png_chunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(extra, 'x'))
           + photograph.mid(33);
}

// The figures of one watch: the window thread's processor time in its
// longest event, and the longest gap between the window's ticks.
struct window_cost
{
    qint64 cpu_ms = 0;
    qint64 gap_ms = 0;
};
} // namespace

// The window's thread spends on a command of large, refused or cancelled
// pictures what it spends on the same command of plain ones (for Duplicate,
// photographs of as many bytes and few pixels): its processor time in its
// longest event within 2 times plain and at most 100 ms above it, the best
// of three tries.
// Duplicate takes its copies' pictures from the screen's set, not from a
// decode on the window's thread (16 of 6000 by 4000 held the window 74 s);
// a picture refused or cancelled shows as missing without its object's
// text being written again (100 KB each here). The wall gap between the
// window's ticks is reported, and for Duplicate, whose copies share the
// screen's decoded pictures, held under a second.
void tst_edit_open::window_thread_spends_little_on_pictures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("count");
    QTest::newRow("Duplicate of 16 pictures of 6000 by 4000") << QStringLiteral("duplicate") << 16;
    QTest::newRow("Cancel on a screen of 200 pictures") << QStringLiteral("cancel") << 200;
    QTest::newRow("100 refused GIFs") << QStringLiteral("refused") << 100;
}

void tst_edit_open::window_thread_spends_little_on_pictures()
{
    QFETCH(QString, how);
    QFETCH(int, count);
    static int made = 0;
    // Duplicate's wall gap is judged too, under a second: a decode on the
    // window's thread cost seconds a picture.
    const auto held = [&](const window_cost& costly, const window_cost& plain) {
        return window_thread_time::near_plain(costly.cpu_ms, plain.cpu_ms)
               && (how != QLatin1String("duplicate") || costly.gap_ms < 1000);
    };
    window_cost plain{1 << 30, 1 << 30};
    window_cost costly = plain;
    bool progress_shown = false;
    int missing = 0;
    // Duplicated at their own size; the others resized, so that a missing
    // one that wrote its object's size mode is seen.
    const int mode = how == QLatin1String("duplicate") ? 0 : 1;
    const auto pictured = [mode](const QPixmap& shown) {
        // Resized from 400 by 300 and a little more; the missing picture is 100 by 100.
        return mode == 0 ? shown.size() == QSize(6000, 4000) : shown.width() == 100 && shown.height() < 90;
    };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int n = ++made;
        close_session();
        start(content_record(QStringLiteral("screen-1,screen-2,screen-3")),
              {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
               with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                            picture_objects(
                                count,
                                [&](int i) {
                                    // Of as many bytes for Duplicate, whose copies' texts are copied too.
                                    if (how == QLatin1String("duplicate"))
                                        return photograph_of_bytes(100000 * n + i, large_jpeg(1000 * n + i).size());
                                    return png_of(40 + i % 50, 20 + 5 * n + i / 50);
                                },
                                mode)),
               with_objects(QStringLiteral("screen-3"), QStringLiteral("003"),
                            picture_objects(
                                count,
                                [&](int i) {
                                    if (how == QLatin1String("duplicate"))
                                        return large_jpeg(1000 * n + i);
                                    if (how == QLatin1String("refused"))
                                        return refused_gif(1000 * n + i);
                                    return padded_png(400 + i % 50, 300 + 5 * n + i / 50);
                                },
                                mode))});
        open();
        const auto settled = [&](const QString& id, int objects) {
            return QTest::qWaitFor([&] { return shown_is(id) && !editor()->screen_pictures->on_its_way()
                                                && editor()->shown_screen(-1)->objects.size() == objects; },
                                   120000);
        };
        // The screen at index shown (or its objects duplicated), watched.
        // Whether a screen was duplicated in this session before.
        bool duplicated = false;
        const auto watched = [&](int index, bool costly_side) {
            window_cost found;
            const QString id = QStringLiteral("screen-%1").arg(index + 1);
            const bool duplicate = how == QLatin1String("duplicate");
            const bool cancel = how == QLatin1String("cancel") && costly_side;
            if (duplicate)
            {
                const int sent = server->count(QStringLiteral("editor_c_edit_change"));
                click_in_tree(editor(), child(index));
                if (!settled(id, count))
                    return found;
                // The screen duplicated before is sent as it is left; our
                // test server reads it on this thread, which is none of the
                // window's work.
                if (duplicated && !QTest::qWaitFor(
                                        [&] { return server->count(QStringLiteral("editor_c_edit_change")) > sent
                                                     && server->idle(); },
                                        60000))
                    return found;
                for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
                    o->selected = true;
            }
            else
            {
                click_in_tree(editor(), child(0));
                if (!settled(QStringLiteral("screen-1"), 0))
                    return found;
            }
            std::unique_ptr<window_ticks> ticks = ticks_while(cancel, 0.14);
            window_thread_time thread_time;
            if (duplicate)
            {
                // The Edit menu's Duplicate, from the event loop as a person's choice comes.
                QTimer::singleShot(0, action_of(editor(), QStringLiteral("ob_edit.duplicate")), &QAction::trigger);
                settled(id, 2 * count);
                duplicated = true;
            }
            else
            {
                click_in_tree(editor(), child(index));
                if (cancel)
                {
                    // The progress shows, and a second later its Cancel is pressed.
                    const auto button = [&]() -> QPushButton* {
                        QProgressDialog* progress = editor()->screen_pictures->progress();
                        return progress && progress->isVisible() ? progress->findChild<QPushButton*>() : nullptr;
                    };
                    progress_shown = QTest::qWaitFor([&] { return button() != nullptr; }, 5000);
                    QTest::qWait(1000);
                    if (QPushButton* pressed = button())
                        QTest::mouseClick(pressed, Qt::LeftButton);
                }
                settled(id, count);
            }
            QTest::qWait(30);
            found.cpu_ms = thread_time.stop();
            found.gap_ms = ticks->stop();
            std::printf("the longest event: %s\n", qPrintable(thread_time.longest_event()));
            return found;
        };
        // The first Duplicate of a session grows the heap for its tens of
        // megabytes of text, which a second one finds made: the sides take
        // turns at going first.
        const bool plain_first = how == QLatin1String("duplicate") && attempt % 2 == 1;
        const window_cost plain_before = plain_first ? watched(1, false) : window_cost{};
        const window_cost costly_now = watched(2, true);
        QVERIFY(shown_is(QStringLiteral("screen-3")));
        missing = 0;
        for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        {
            QVERIFY(o->edit_picture_item && o->preview_picture_item);
            const QPixmap shown = o->edit_picture_item->pixmap();
            if (how == QLatin1String("duplicate"))
            {
                QVERIFY(pictured(shown));
                QCOMPARE(shown.cacheKey(), o->preview_picture_item->pixmap().cacheKey());
            }
            missing += pictured(shown) ? 0 : 1;
            // Shown or missing, the object's text as it was, and the items'
            // the same text, not a copy written again.
            QCOMPARE(o->data.get_tag(QStringLiteral("style")), QString::number(mode));
            if (!pictured(shown))
                for (bw_graphics_picture_item* item : {o->edit_picture_item.data(), o->preview_picture_item.data()})
                    QVERIFY2(item->item_data.data.constData() == o->data.data.constData(), qPrintable(o->id));
        }
        const window_cost plain_now = plain_first ? plain_before : watched(1, false);
        plain = {std::min(plain.cpu_ms, plain_now.cpu_ms), std::min(plain.gap_ms, plain_now.gap_ms)};
        costly = {std::min(costly.cpu_ms, costly_now.cpu_ms), std::min(costly.gap_ms, costly_now.gap_ms)};
        std::printf("attempt %d: window thread's longest event %lld ms plain, %lld ms costly; longest wall gap "
                    "%lld ms plain, %lld ms costly\n",
                    attempt + 1, static_cast<long long>(plain_now.cpu_ms), static_cast<long long>(costly_now.cpu_ms),
                    static_cast<long long>(plain_now.gap_ms), static_cast<long long>(costly_now.gap_ms));
        if (held(costly, plain))
            break;
    }
    if (how == QLatin1String("cancel"))
    {
        QVERIFY(progress_shown);
        QVERIFY2(missing > 0 && missing < count, qPrintable(QString::number(missing)));
    }
    if (how == QLatin1String("refused"))
        QCOMPARE(missing, count);
    QVERIFY2(held(costly, plain), qPrintable(QStringLiteral("%1 ms against %2 ms plain, a wall gap of %3 ms against %4 ms")
                                                 .arg(costly.cpu_ms)
                                                 .arg(plain.cpu_ms)
                                                 .arg(costly.gap_ms)
                                                 .arg(plain.gap_ms)));
}

// Two pastes of 50 pictures a second apart into a screen of 16, the first
// one's pictures still coming when the second is asked for: the second is
// queued behind the first, not dropped, and both arrive (116 objects).
void tst_edit_open::two_pastes_while_pictures_come()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(50, [](int i) { return noted_photograph(700000 + i); })),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_objects(16, [](int i) { return noted_photograph(800000 + i); }))});
    open();
    const auto settled = [&](const QString& id, int objects) {
        return QTest::qWaitFor([&] { return shown_is(id) && !editor()->screen_pictures->on_its_way()
                                            && editor()->shown_screen(-1)->objects.size() == objects; },
                               60000);
    };
    click_in_tree(editor(), child(0));
    QVERIFY(settled(QStringLiteral("screen-1"), 50));
    for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        o->selected = true;
    editor()->shown_screen(-1)->copy_object(false);
    click_in_tree(editor(), child(1));
    QVERIFY(settled(QStringLiteral("screen-2"), 16));
    QAction* paste = action_of(editor(), QStringLiteral("ob_edit.paste"));
    QVERIFY(paste);
    {
        // About 50 ms a picture: the first paste's take 2.5 s.
        slow_pictures slow(0.1);
        paste->trigger();
        QTest::qWait(1000);
        QVERIFY(editor()->screen_pictures->on_its_way());
        paste->trigger();
        QVERIFY(settled(QStringLiteral("screen-2"), 116));
    }
    int pictured = 0;
    for (const QPointer<bw_object>& o : editor()->shown_screen(-1)->objects)
        pictured += o->edit_picture_item && o->edit_picture_item->pixmap().size() == QSize(400, 300) ? 1 : 0;
    QCOMPARE(pictured, 116);
}

// A colleague's update to a screen whose pictures come, then another screen
// clicked before they come, then a second update to the first screen: the
// update is applied once its picture has come, and the next one too (the
// updates waiting behind a picture are emptied whatever the view shows).
void tst_edit_open::pushes_to_a_screen_left_while_its_pictures_come()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(2, [](int i) { return png_of(41 + i, 23); })),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_objects(6, [](int i) { return png_of(51 + i, 37); }))});
    open();
    click_in_tree(editor(), child(0));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(), 20000);
    const auto push = [&](const QString& id, const QString& image) {
        bw_tag_record changed;
        changed.set_tag(id + QStringLiteral(".image"), image);
        const qint64 log = server->database().change(content_edit, QStringLiteral("screen-2"),
                                                     {id + QStringLiteral(".image")}, changed.data);
        server->push(bw_test_pack_builder::sync_update_message(server->database(), content_edit, {log}));
    };
    // The image an object of screen-2 holds in this editor.
    const auto held = [this](const QString& id) {
        for (const version_entry& entry : qAsConst(editor()->version_list))
            for (const QPointer<bw_screen>& screen : entry.screens)
                if (screen && screen->screen_id == QLatin1String("screen-2"))
                    for (const QPointer<bw_object>& o : screen->objects)
                        if (o && o->id == id)
                            return o->data.get_tag(QStringLiteral("image"));
        return QString();
    };
    const QString first = QString::fromLatin1(png_of(77, 44).toBase64());
    const QString second = QString::fromLatin1(png_of(78, 45).toBase64());
    {
        slow_pictures slow(0.3);
        click_in_tree(editor(), child(1));
        QVERIFY(editor()->screen_pictures->on_its_way());
        push(QStringLiteral("bw_object-p1"), first);
        // Had by the editor, its picture still coming.
        QTest::qWait(300);
        QVERIFY(editor()->screen_pictures->on_its_way());
        click_in_tree(editor(), child(0));
        push(QStringLiteral("bw_object-p2"), second);
        QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(),
                                 20000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(held(QStringLiteral("bw_object-p1")), first, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(held(QStringLiteral("bw_object-p2")), second, 20000);
    QVERIFY(editor()->waiting_pushes.isEmpty());
    click_in_tree(editor(), child(1));
    QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-2")) && !editor()->screen_pictures->on_its_way(), 20000);
    QCOMPARE(shown_object(QStringLiteral("bw_object-p1"))->edit_picture_item->pixmap().size(), QSize(77, 44));
    QCOMPARE(shown_object(QStringLiteral("bw_object-p2"))->edit_picture_item->pixmap().size(), QSize(78, 45));
}

// Two views of one exam each show a screen of pictures at once: each
// view's fetch has a worker of its own, and every picture of both screens
// comes whole and right.
void tst_edit_open::two_views_decode_at_once()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                        picture_objects(30, [](int i) { return noted_photograph(900000 + i); })),
           with_objects(QStringLiteral("screen-2"), QStringLiteral("002"),
                        picture_objects(30, [](int i) { return png_of(60 + i, 30 + i); }))});
    open();
    std::unique_ptr<bw_test_content_page> second = another_view(spec);
    second->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1")));
    bw_edit* there = second->editor;
    QVERIFY(there);
    const auto sizes = [](bw_edit* in, const QString& id) {
        QStringList found;
        bw_screen* shown = in->shown_screen(-1);
        if (!shown || shown->screen_id != id || in->screen_pictures->on_its_way())
            return found;
        for (const QPointer<bw_object>& o : shown->objects)
            for (bw_graphics_picture_item* item : {o->edit_picture_item.data(), o->preview_picture_item.data()})
                found << (item ? QStringLiteral("%1x%2").arg(item->pixmap().width()).arg(item->pixmap().height())
                               : QStringLiteral("none"));
        return found;
    };
    QStringList photographs;
    QStringList plain;
    for (int i = 0; i < 30; ++i)
    {
        photographs << QStringLiteral("400x300") << QStringLiteral("400x300");
        plain << QStringLiteral("%1x%2").arg(60 + i).arg(30 + i) << QStringLiteral("%1x%2").arg(60 + i).arg(30 + i);
    }
    for (int round = 0; round < 2; ++round)
    {
        // Both clicked at once, each on the screen the other showed.
        click_in_tree(editor(), child(round));
        click_in_tree(there, there->tree->topLevelItem(0)->child(1 - round));
        QVERIFY(editor()->screen_pictures->on_its_way() || there->screen_pictures->on_its_way());
        QTRY_COMPARE_WITH_TIMEOUT(sizes(editor(), QStringLiteral("screen-%1").arg(round + 1)),
                                  round == 0 ? photographs : plain, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(sizes(there, QStringLiteral("screen-%1").arg(2 - round)),
                                  round == 0 ? plain : photographs, 60000);
    }
    QPointer<bw_edit> closing(there);
    second->close();
    second.release()->deleteLater();
    QTRY_VERIFY(!closing);
}

// The check that stops the program where the window's thread decodes a
// picture while a view shows the scene, run against a path planted for it:
// the screen's own Duplicate called without the view's fetch, which
// decodes its copies' pictures on the window's thread. Run in a child
// process of this program, which the check must stop, naming the path.
void tst_edit_open::window_work_check_stops_a_planted_path()
{
    const char* planted = "planted: a screen's duplicate with no fetch";
    if (qEnvironmentVariableIsSet("BW_PLANTED_WINDOW_WORK"))
    {
        bw_window_work::set_checked(true);
        start(content_record(QStringLiteral("screen-1")),
              {with_objects(QStringLiteral("screen-1"), QStringLiteral("001"),
                            picture_objects(1, [](int i) { return png_of(61 + i, 33); }))});
        open();
        click_in_tree(editor(), child(0));
        QTRY_VERIFY_WITH_TIMEOUT(shown_is(QStringLiteral("screen-1")) && !editor()->screen_pictures->on_its_way(),
                                 20000);
        editor()->shown_screen(-1)->objects.first()->selected = true;
        const bw_window_work::path step(planted);
        editor()->shown_screen(-1)->duplicate_object();
        QFAIL("the check did not stop the planted path");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BW_PLANTED_WINDOW_WORK"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("window_work_check_stops_a_planted_path")});
    QVERIFY(child.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("picture work on the window's thread")) && said.contains(QLatin1String(planted))
                 && said.contains(QStringLiteral("bw_safe_image::picture_of_text")),
             qPrintable(said));
}


QTEST_MAIN(tst_edit_open)
#include "tst_edit_open.moc"
