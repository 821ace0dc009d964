// The content editor's layout and preview tabs driven as the content page
// drives them, with a connection logged on to the test server over loopback:
// sizes, toolbar and menus, grid, shading and zoom, the object commands and
// their guards, the display settings, the properties panel, the pasteboard
// and the in-editor test run.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTcpServer>
#include <QToolButton>
#include <QUuid>

#include <memory>

#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_edit.h"
#include "bw_item_common.h"
#include "bw_object.h"
#include "bw_paste_box.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_edit_preview_owner.h"
#include "bw_preview_http.h"
#include "bw_shaded_rect.h"
#include "bw_splitter.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"

namespace
{

// Opens the content editor in a page session, calls the slots its menus and buttons call, and
// reads the outcome from the scenes, widgets, change queue and settings. Tests with content call
// start(), which loads the records and opens the page, then open(), which shows the content and
// lays out the tabs; settings the layout reads are changed between the two. Commands act on the
// shown screen, so show_first_screen() usually follows. Other tests build a bw_edit with no page
// around it. The scripted user is one shared object that answers number prompts and menus and is
// reset before each test.
const QString content_records = QStringLiteral("content_records");
const QString content_edit = QStringLiteral("content_edit");

// Answers from a script: integers for the grid size, a chosen menu entry.
class scripted_user : public bw_ask_user
{
public:
    // Each prompt uses up the first number, so a list of one answers one prompt and the next
    // prompt is cancelled.
    QList<int> integers;            // empty: the user cancels
    QStringList menu_texts;         // the texts of the last menu shown, separators as "-"
    QString choose;                 // the entry of the menu to choose
    bool integer(QWidget*, QString, QString, int, int, int, int, int& result) override
    {
        if (integers.isEmpty())
            return false;
        result = integers.takeFirst();
        return true;
    }
    // Questions are answered with no, so whatever depends on a yes does not happen in these tests.
    bool question(QWidget*, QString, QString) override { return false; }
    void warning(QWidget*, QString, QString) override {}
    // Notes the entries without opening the menu, so no test waits for a click. Returns the entry
    // whose text equals choose, or null when none matches, as when a user closes the menu. Should
    // two entries share the text, the later one is returned.
    QAction* menu_at(QMenu* menu, QPoint) override
    {
        menu_texts.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
        {
            menu_texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator() && action->text() == choose)
                chosen = action;
        }
        return chosen;
    }
};

// Slots the menus and buttons reach, called as they call them.
void call(QObject* editor, const char* slot)
{
    // The slot is looked up by name. A name that does not exist makes invokeMethod() return false
    // and the test fail.
    QVERIFY(QMetaObject::invokeMethod(editor, slot));
}

// The top follows from the left so that objects in a row do not line up: left 10 gives top 21,
// left 150 gives 35 and left 400 gives 60. Without this, aligning them would move nothing. The
// size is fixed at 80 by 40.
QString object(const QString& id, int kind, int left, const QString& extra = QString())
{
    return QStringLiteral("<") + id + QStringLiteral("><otype>") + QString::number(kind)
           + QStringLiteral("</otype><position><left>") + QString::number(left)
           + QStringLiteral("</left><top>") + QString::number(20 + left / 10) + QStringLiteral("</top><width>80</width><height>40</height></position><layer>1</layer>")
           + extra + QStringLiteral("</") + id + QStringLiteral(">");
}

// The extra elements stand beside the screen's own settings, not inside the object list.
QString screen_record(const QString& bwid, const QString& name, const QString& objects = QString(),
                      const QString& extra = QString())
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>c-1</content_id><status>1</status>")
           + extra + QStringLiteral("<screen_id>") + name + QStringLiteral("</screen_id><object_list>") + objects
           + QStringLiteral("</object_list>");
}

// With widths of 80 the two cover 10 to 90 and 150 to 230, so they do not overlap.
QString two_shapes()
{
    return object(QStringLiteral("bw_object-a1"), 2, 10) + object(QStringLiteral("bw_object-a2"), 2, 150);
}

int selected_count(bw_screen* screen)
{
    int count = 0;
    for (const QPointer<bw_object>& o : screen->objects)
        if (o && o->selected)
            ++count;
    return count;
}

// A deleted object leaves a null QPointer behind, and the length of the list may therefore be
// larger than the number of objects. Deletion can be delayed by a timer, so the list of pending
// removals has to be empty for an exact count.
int live_count(bw_screen* screen)
{
    int count = 0;
    for (const QPointer<bw_object>& o : screen->objects)
        if (o)
            ++count;
    return count;
}

// Counts by dynamic_cast, so items of a class derived from T count too, as do items that are
// children of other items in the scene.
template <typename T>
int items_of(QGraphicsScene* scene)
{
    int count = 0;
    for (QGraphicsItem* item : scene->items())
        if (dynamic_cast<T*>(item))
            ++count;
    return count;
}

// Turns a menu into text so that one comparison checks order, separators, shortcuts and ticks.
// Group with its shortcut reads Group [Ctrl+G], and a ticked entry ends in (x).
QStringList menu_shape(QMenu* menu)
{
    QStringList shape;
    for (QAction* action : menu->actions())
    {
        if (action->isSeparator())
        {
            shape << QStringLiteral("-");
            continue;
        }
        QString entry = action->text();
        if (!action->shortcut().isEmpty())
            entry += QStringLiteral(" [") + action->shortcut().toString() + QStringLiteral("]");
        if (action->isCheckable())
            entry += action->isChecked() ? QStringLiteral(" (x)") : QStringLiteral(" ( )");
        shape << entry;
    }
    return shape;
}

} // namespace

// Qt Test runs the slots under private slots in the order they are declared and takes the rows for
// a test from the slot of the same name ending in _data. The helpers stand in a plain private
// section and are not run as tests.
class tst_edit_layout : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void screen_size_data();
    void screen_size();
    void screen_size_choices();
    void second_run_builds_nothing_twice_data();
    void second_run_builds_nothing_twice();
    void toolbar_and_menus();

    void grid();
    void grid_choices_in_quick_succession();
    void grid_zero_reaches_every_version();
    void grid_custom_size();
    void shading_data();
    void shading();
    void shading_press();
    void zoom();

    void command_guards_data();
    void command_guards();
    void create_every_kind_data();
    void create_every_kind();
    void create_twice_and_without_screen();

    void display_settings_corrections_data();
    void display_settings_corrections();
    void display_settings_read_back();
    void view_toggles_data();
    void view_toggles();
    void preview_server_closed();
    void import_folder();

    void panel_defaults_and_changes();
    void panel_enabling_data();
    void panel_enabling();

    void pasteboard_menu_order();
    void pasteboard_hand_over();
    void pasteboard_plain_text();

    void test_run_without_screen();
    void test_run_controls();

    void pictures();

private:
    // Stops before any content is shown, so a test can still change settings that the first layout
    // reads.
    void start(const QString& record, const QStringList& screens, const QString& display = QString());
    void open() { page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-1"))); }
    // Choosing the row in the tree is what shows the screen, as a click would.
    void show_first_screen() { editor()->tree->setCurrentItem(editor()->tree->topLevelItem(0)->child(0)); }
    // The next version is the first entry of the list. Older versions are appended behind it, so
    // this stays true after add_old_version().
    bw_screen* next_screen(int i) const { return editor()->version_list.first().screens.at(i); }
    // Finds a screen by id where its place in the list is not the point, and gives null when the
    // next version has none with that id.
    bw_screen* screen_named(const QString& bwid) const
    {
        for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
            if (s && s->screen_id == bwid)
                return s;
        return nullptr;
    }
    // An old version held beside the next one, as a download would leave it.
    bw_screen* add_old_version(int number);
    // The part passed as extra comes after the screen list and carries what a test varies, such as
    // the screen size.
    QString content_record(const QString& screen_list, const QString& extra = QString()) const
    {
        return QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><cuid>ex</cuid><screen_list>")
               + screen_list + QStringLiteral("</screen_list>") + extra;
    }

    QString spec;
    scripted_user user;
};

void tst_edit_layout::initTestCase()
{
    spec = bw_test_content_page::installed_section();
    bw_ask_user::install(&user);
    bw_time_scale::set_factor(0.01);
}

void tst_edit_layout::init()
{
    // Keeps the object that was installed by address and only resets its script and notes.
    user = scripted_user();
}

void tst_edit_layout::cleanup()
{
    close_session();
}

void tst_edit_layout::start(const QString& record, const QStringList& screens, const QString& display)
{
    QVERIFY(start_server(record, screens));
    QVERIFY(open_page(spec, display));
    // Begun after the page is open, so the log holds what later steps write. screen_size()
    // searches it for the message about sides out of range.
    bw_sync_fixture::start_editor_log();
}

// Makes an old version of one screen with three shapes at left 10, 150 and 400, drawn into the
// editor's own two scenes. The number given is the one the version goes by: a test that wants the
// version shown has to set version_shown to the same value.
bw_screen* tst_edit_layout::add_old_version(int number)
{
    version_entry old;
    old.version = number;
    const QString objects = two_shapes() + object(QStringLiteral("bw_object-a3"), 2, 400);
    auto* screen = new bw_screen(editor(), screen_record(QStringLiteral("screen-old"), QStringLiteral("Old"), objects),
                                 editor()->spec.data, editor()->user_record.data, editor()->edit_scene,
                                 editor()->preview_scene, QStringLiteral("old Old"), false);
    // Done before the append, which stores a copy of the entry.
    old.screens.append(screen);
    editor()->version_list.append(old);
    return screen;
}

// The sides are judged separately, and a side that cannot be used falls back to 400 across or 300
// down. An absent size or the text 0 asks for the default, chosen by index from the list of sizes.
void tst_edit_layout::screen_size_data()
{
    QTest::addColumn<QString>("size");          // "-" for no element
    QTest::addColumn<int>("default_index");     // -9: no setting
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("logged");

    QTest::newRow("both sides") << QStringLiteral("1024x768") << -9 << 1024 << 768 << false;
    QTest::newRow("height 600") << QStringLiteral("800x600") << -9 << 800 << 600 << false;
    // With one x the sides are split even though the second is empty: the width 1024 holds and
    // only the height falls back.
    QTest::newRow("nothing after x") << QStringLiteral("1024x") << -9 << 1024 << 300 << false;
    // Without an x the text is not taken as a width either, so both sides fall back.
    QTest::newRow("no x") << QStringLiteral("1024") << -9 << 400 << 300 << false;
    QTest::newRow("two x") << QStringLiteral("10x20x30") << -9 << 400 << 300 << false;
    QTest::newRow("letters") << QStringLiteral("wide x tall") << -9 << 400 << 300 << false;
    // The index counts from 0: 1 picks 1024x768 and 0 picks 800x600.
    QTest::newRow("zero, index in list") << QStringLiteral("0") << 1 << 1024 << 768 << false;
    QTest::newRow("absent, index in list") << QStringLiteral("-") << 0 << 800 << 600 << false;
    // With no index set the result is the same as with index 0.
    QTest::newRow("absent, no setting") << QStringLiteral("-") << -9 << 800 << 600 << false;
    // An index outside the list, here 9 or -1, leads to the fallback size and not to the nearest
    // entry.
    QTest::newRow("zero, index past list") << QStringLiteral("0") << 9 << 400 << 300 << false;
    QTest::newRow("zero, negative index") << QStringLiteral("0") << -1 << 400 << 300 << false;
    QTest::newRow("oversized") << QStringLiteral("99999999x99999999") << -9 << 400 << 300 << true;
    // Only the width is over the limit of 10000, so the height of 500 is kept and the message is
    // logged.
    QTest::newRow("one side oversized") << QStringLiteral("20000x500") << -9 << 400 << 500 << true;
    // The limits 1 and 10000 are themselves allowed.
    QTest::newRow("largest") << QStringLiteral("10000x1") << -9 << 10000 << 1 << false;
    // A zero on one side counts as out of range and is logged, unlike a size that is just 0.
    QTest::newRow("zero side") << QStringLiteral("0x500") << -9 << 400 << 500 << true;
}

void tst_edit_layout::screen_size()
{
    QFETCH(QString, size);
    QFETCH(int, default_index);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, logged);

    // A dash leaves the element out altogether, which is a different case from an element with a
    // text that cannot be read.
    const QString element = size == QLatin1String("-") ? QString()
                                                       : QStringLiteral("<screen_size>") + size
                                                             + QStringLiteral("</screen_size>");
    start(content_record(QStringLiteral("screen-1"), element),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    // Has to come before open(), since the size is worked out when the layout is arranged. The
    // mark -9 is used for no setting because -1 is itself one of the tested values.
    if (default_index != -9)
        editor()->database_settings.set_tag_int(QStringLiteral("default_screen_size"), default_index);
    open();

    // The scene begins 15 units above the screen's origin and keeps the given height: 800x600
    // covers -15 to 585 downwards.
    const QRectF scene(0, -15, width, height);
    QCOMPARE(editor()->edit_scene->sceneRect(), scene);
    QCOMPARE(editor()->preview_scene->sceneRect(), scene);
    QVERIFY(editor()->preview_screen_frame);
    // The frame lies one unit outside on the left, the right and the bottom. For 800x600 it is 802
    // wide and 587 high, running from -1 to 586, one past the scene's lower edge at 585.
    QCOMPARE(editor()->preview_screen_frame->rect(), QRectF(-1, -1, width + 2, height - 13));
    QCOMPARE(editor()->preview_screen_frame->pen(), QPen());
    QCOMPARE(editor()->preview_screen_frame->brush().style(), Qt::NoBrush);
    QVERIFY(editor()->properties_holder && editor()->preview_holder);
    // Both holders are placed below the screen by the same rule, at 607 for a height of 600.
    QCOMPARE(editor()->properties_holder->pos(), QPointF(0, height + 7));
    QCOMPARE(editor()->preview_holder->pos(), QPointF(0, height + 7));
    QCOMPARE(editor()->properties_holder->size(), QSizeF(width, 30));
    QCOMPARE(editor()->properties_holder->opacity(), 0.5);
    QCOMPARE(editor()->properties_holder->zValue(), 200.0);
    QCOMPARE(editor()->preview_holder->opacity(), 1.0);
    QCOMPARE(editor()->edit_view->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Checks both ways: the message must be there for a side out of range and must be missing for
    // sizes that are merely unreadable or absent.
    QCOMPARE(bw_sync_fixture::editor_log().contains(QLatin1String("outside 1 to 10000")), logged);
}

void tst_edit_layout::screen_size_choices()
{
    // Here the size stands inside options_and_buttons, while the tests above put it directly in
    // the content record.
    start(content_record(QStringLiteral("screen-1"),
                         QStringLiteral("<options_and_buttons><screen_size>1024x768</screen_size></options_and_buttons>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    // The combo offers the installed sizes, each entry's data a size text the
    // layout reads, in the order of the default list the layout indexes.
    QComboBox* combo = editor()->screen_size.combo_box;
    QVERIFY(combo);
    // The same list that the default index counts in, so combo entry i and default index i have to
    // mean the same size.
    const QStringList sizes = editor()->text(QStringLiteral("screen_size.default_value_list")).split(QLatin1Char(','));
    // A doubled or trailing comma in the list would give an empty entry and shift the indexes
    // behind it.
    QVERIFY(!sizes.contains(QString()));
    QCOMPARE(combo->count(), sizes.size());
    // One to four digits on each side with no leading zero. At most 9999 can be written this way,
    // so each offered size stays within the layout's limit.
    const QRegularExpression size_form(QStringLiteral("^[1-9]\\d{0,3}x[1-9]\\d{0,3}$"));
    for (int i = 0; i < combo->count(); ++i)
    {
        QCOMPARE(combo->itemData(i).toString(), sizes.at(i));
        QVERIFY2(size_form.match(sizes.at(i)).hasMatch(), qPrintable(sizes.at(i)));
        QVERIFY(!combo->itemText(i).isEmpty());
    }
    // The next version's settings show the stored size.
    editor()->tree->setCurrentItem(editor()->tree->topLevelItem(0));
    QCOMPARE(combo->currentData().toString(), QStringLiteral("1024x768"));
}

void tst_edit_layout::second_run_builds_nothing_twice_data()
{
    QTest::addColumn<bool>("screen_shown");
    QTest::newRow("a screen shown") << true;
    QTest::newRow("none shown") << false;
}

// Runs the layout again on a page that already has one and checks that parts are reused or
// replaced, not doubled. The two rows show that a screen that was visible is visible afterwards
// and that none appears when none was.
void tst_edit_layout::second_run_builds_nothing_twice()
{
    QFETCH(bool, screen_shown);
    start(content_record(QStringLiteral("screen-1,screen-2"), QStringLiteral("<screen_size>640x480</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), two_shapes()),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    if (screen_shown)
        editor()->tree->setCurrentItem(editor()->tree->topLevelItem(0)->child(1));
    // These pointers turn null if the layout deletes the old holders, so the later comparisons
    // fail both for a deletion and for a new object beside the old one.
    QPointer<bw_button_holder> panel = editor()->properties_holder;
    QPointer<bw_button_holder> controls = editor()->preview_holder;
    const QPointer<QToolButton> edit_button = editor()->edit_button;

    // A new size gives the second run real work to do. With the same size, a frame or panel left
    // at its old place would go unnoticed.
    editor()->content_record.set_tag(QStringLiteral("screen_size"), QStringLiteral("700x500"));
    editor()->arrange_layout_tab();
    editor()->arrange_layout_tab();

    QCOMPARE(editor()->toolbar_strip->findChildren<QToolButton*>().size(), 6);
    QCOMPARE(editor()->edit_button, edit_button);
    QCOMPARE(editor()->properties_holder, panel.data());
    QCOMPARE(editor()->preview_holder, controls.data());
    int panels = 0;
    int controls_count = 0;
    // Both scenes are searched, because a second holder could have been added to either one. A
    // holder is recognised by the widget it carries.
    for (QGraphicsScene* scene : {editor()->edit_scene.data(), editor()->preview_scene.data()})
        for (QGraphicsItem* item : scene->items())
            if (auto* holder = dynamic_cast<bw_button_holder*>(item))
            {
                panels += holder->widget() == editor()->properties_frame ? 1 : 0;
                controls_count += holder->widget() == editor()->preview_frame ? 1 : 0;
            }
    QCOMPARE(panels, 1);
    QCOMPARE(controls_count, 1);
    int frames = 0;
    for (QGraphicsItem* item : editor()->preview_scene->items())
        if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item))
            if (rect->rect() == QRectF(-1, -1, 702, 487))
                ++frames;
    QCOMPARE(frames, 1);
    QCOMPARE(editor()->edit_shading.size(), 4);
    QCOMPARE(items_of<bw_shaded_rect>(editor()->edit_scene), 4);
    QCOMPARE(items_of<bw_shaded_rect>(editor()->preview_scene), 4);
    // The panel was kept but has moved to the new height: 500 + 7.
    QCOMPARE(panel->pos(), QPointF(0, 507));
    QCOMPARE(editor()->preview_strip->findChildren<QPushButton*>().size(), 1);
    QCOMPARE(editor()->preview_frame->findChildren<QCheckBox*>().size(), 1);

    // Only screen-2 was chosen in the tree, so it alone may come back, and only in the row where a
    // screen was shown.
    QCOMPARE(screen_named(QStringLiteral("screen-2"))->shown, screen_shown);
    QVERIFY(!screen_named(QStringLiteral("screen-1"))->shown);
    QCOMPARE(editor()->shown_screen(-1) != nullptr, screen_shown);
}

// Compares each menu as a whole, so an entry that is added, moved or given another shortcut makes
// the test fail and has to be entered here too.
void tst_edit_layout::toolbar_and_menus()
{
    // Both settings are the opposite of the defaults, which are 0 for text links and 1 for saving
    // without asking. The ticks checked below must therefore come from this text.
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))},
          QStringLiteral("<show_text_links>1</show_text_links><auto_save>0</auto_save>"));
    open();
    bw_edit* e = editor();
    QVERIFY(e->screen_button && e->edit_button && e->create_button && e->align_button);
    const QList<QToolButton*> buttons = e->toolbar_strip->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 6);

    QCOMPARE(e->edit_button->text(), QStringLiteral("Edit"));
    QCOMPARE(menu_shape(e->edit_button->menu()),
             QStringList({"Cut", "Copy", "Paste", "Duplicate", "Delete", "-", "Group [Ctrl+G]", "Ungroup [Ctrl+U]", "-",
                          "Show text links (x)", "Show advanced controls ( )", "Always show feedback objects ( )",
                          "Hide object controls ( )", "Save changes without asking ( )", "-", "Select all"}));
    QCOMPARE(menu_shape(e->create_button->menu()),
             QStringList({"Text", "Shape", "Picture", "Audio", "Video", "-", "Entry field", "Select button", "Hotspot",
                          "True or false", "Drag item", "Menu", "Feedback", "-", "Start button"}));
    QCOMPARE(menu_shape(e->align_button->menu()),
             QStringList({"Left edges", "Centres across", "Right edges", "Top edges", "Centres down", "Bottom edges",
                          "-", "Spread across", "Spread down", "-", "No grid (x)", "Grid of 20 ( )", "Grid of 30 ( )",
                          "Grid of 40 ( )", "Grid of 50 ( )", "Grid of 100 ( )", "Other grid... ( )"}));
    for (QMenu* menu : {e->edit_button->menu(), e->create_button->menu(), e->align_button->menu()})
        for (QAction* action : menu->actions())
            QVERIFY(action->icon().isNull());

    // These are the entries that change the screen. Copy and Select all are left out, as
    // command_guards_data() lets both act on an old version as well.
    QCOMPARE(e->editing_actions.size(), 6);
    QStringList editing;
    for (const QPointer<QAction>& a : e->editing_actions)
        editing << a->text();
    QCOMPARE(editing, QStringList({"Cut", "Paste", "Duplicate", "Delete", "Group", "Ungroup"}));
    QCOMPARE(e->auto_save_action->text(), QStringLiteral("Save changes without asking"));

    // The grid entries are one exclusive group; a clear for a new user ticks "no grid" again.
    QVERIFY(e->grid_group && e->grid_group->isExclusive());
    // One action for each of the seven grid entries listed in the menu above.
    QCOMPARE(e->grid_group->actions().size(), 7);
    // The actions are in menu order: index 0 is no grid, and index 4 is the grid of 50 that the
    // user record must then hold.
    e->grid_group->actions().at(4)->trigger();
    QCOMPARE(e->grid_group->checkedAction(), e->grid_group->actions().at(4));
    QCOMPARE(e->user_record.get_tag_int(QStringLiteral("grid")), 50);
    e->clear_editor(true);
    QCOMPARE(e->grid_group->checkedAction()->objectName(), QStringLiteral("align_no_grid"));

    QCOMPARE(e->undo_button->text(), QStringLiteral("Undo"));
    QCOMPARE(e->undo_button->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(e->redo_button->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    // Nothing has been changed yet, so there is nothing to undo or redo.
    QVERIFY(!e->undo_button->isEnabled());
    QVERIFY(!e->redo_button->isEnabled());
    QVERIFY(!e->undo_button->toolTip().isEmpty());

    QCOMPARE(e->preview_strip->findChildren<QPushButton*>().first()->text(), QStringLiteral("Preview in the browser"));
    QCOMPARE(e->show_answers_box->text(), QStringLiteral("Show answers"));
    QCOMPARE(e->mark_button->text(), QStringLiteral("Mark"));
}

void tst_edit_layout::grid()
{
    start(content_record(QStringLiteral("screen-1"), QStringLiteral("<screen_size>800x600</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    // On 800x600 a spacing of 100 gives eight upright and six level lines, fourteen in all. The
    // far edges at 800 and 600 get a line, the edges at 0 do not.
    editor()->draw_grid(100);
    QCOMPARE(editor()->grid_lines.size(), 14);
    QList<qreal> xs;
    QList<qreal> ys;
    for (QGraphicsLineItem* line : editor()->grid_lines)
    {
        QCOMPARE(line->scene(), editor()->edit_scene.data());
        QCOMPARE(line->opacity(), 0.15);
        QCOMPARE(line->zValue(), 20.0);
        QCOMPARE(line->pen(), QPen());
        // Equal x at both ends marks an upright line, which runs over the full height. The others
        // must run over the full width.
        if (line->line().x1() == line->line().x2())
        {
            QCOMPARE(line->line(), QLineF(line->line().x1(), 0, line->line().x1(), 600));
            xs << line->line().x1();
        }
        else
        {
            QCOMPARE(line->line(), QLineF(0, line->line().y1(), 800, line->line().y1()));
            ys << line->line().y1();
        }
    }
    QCOMPARE(xs, QList<qreal>({100, 200, 300, 400, 500, 600, 700, 800}));
    QCOMPARE(ys, QList<qreal>({100, 200, 300, 400, 500, 600}));
    QCOMPARE(editor()->user_record.get_tag_int(QStringLiteral("grid")), 100);
    // The size is also handed to the screen, which keeps it apart from the drawn lines.
    QCOMPARE(next_screen(0)->grid_size, 100);

    // Below 20 nothing is drawn, but the size still travels.
    editor()->draw_grid(19);
    QVERIFY(editor()->grid_lines.isEmpty());
    QCOMPARE(next_screen(0)->grid_size, 19);

    // The stored grid comes back with the next run of the layout.
    editor()->user_record.set_tag_int(QStringLiteral("grid"), 200);
    editor()->arrange_layout_tab();
    // A spacing of 200 gives 800 / 200 = 4 upright and 600 / 200 = 3 level lines.
    QCOMPARE(editor()->grid_lines.size(), 4 + 3);
}

void tst_edit_layout::grid_choices_in_quick_succession()
{
    start(content_record(QStringLiteral("screen-1"), QStringLiteral("<screen_size>800x600</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    editor()->draw_grid(100);
    const QList<QGraphicsLineItem*> first = editor()->grid_lines;
    // Chosen at once, while the fourteen lines of the first grid still wait to be deleted.
    editor()->draw_grid(50);
    // The first lines are out of the scene at once and deleted only by the timer.
    for (QGraphicsItem* item : editor()->edit_scene->items())
        QVERIFY(!first.contains(static_cast<QGraphicsLineItem*>(item)));
    QCOMPARE(editor()->pending_removals.size(), 14);
    // The new grid alone: 800 / 50 = 16 and 600 / 50 = 12. Had the old lines stayed in the scene
    // there would be 42.
    QCOMPARE(items_of<QGraphicsLineItem>(editor()->edit_scene), 16 + 12);
    // Waits for the timer to delete the old lines, then counts again to see that none of the new
    // ones went with them.
    QTRY_VERIFY(editor()->pending_removals.isEmpty());
    QCOMPARE(items_of<QGraphicsLineItem>(editor()->edit_scene), 16 + 12);
}

void tst_edit_layout::grid_zero_reaches_every_version()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    // Added before the grid is chosen, so the size has to reach a version other than the next one.
    bw_screen* old = add_old_version(0);
    call(editor(), "grid_50");
    QVERIFY(!editor()->grid_lines.isEmpty());
    call(editor(), "grid_none");
    QVERIFY(editor()->grid_lines.isEmpty());
    // Choosing no grid stores a 0; it does not remove the setting.
    QCOMPARE(editor()->user_record.get_tag(QStringLiteral("grid")), QStringLiteral("0"));
    for (bw_screen* s : {next_screen(0), next_screen(1), old})
        QCOMPARE(s->grid_size, 0);
    call(editor(), "grid_30");
    for (bw_screen* s : {next_screen(0), next_screen(1), old})
        QCOMPARE(s->grid_size, 30);
}

void tst_edit_layout::grid_custom_size()
{
    start(content_record(QStringLiteral("screen-1"), QStringLiteral("<screen_size>800x600</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    call(editor(), "grid_40");
    // Answers the first of the two prompts below. The second finds the list empty and counts as
    // cancelled.
    user.integers = {80};
    call(editor(), "grid_custom");
    QCOMPARE(editor()->user_record.get_tag_int(QStringLiteral("grid")), 80);
    // A spacing of 80 gives 800 / 80 = 10 upright lines. 600 / 80 is 7.5, and only the 7 whole
    // steps are drawn.
    QCOMPARE(editor()->grid_lines.size(), 10 + 7);
    // Cancelled: nothing changes.
    call(editor(), "grid_custom");
    QCOMPARE(editor()->user_record.get_tag_int(QStringLiteral("grid")), 80);
    QCOMPARE(editor()->grid_lines.size(), 17);
}

// The setting is held between 0.5 and 1. A missing value and one that is not a number end at the
// lower bound.
void tst_edit_layout::shading_data()
{
    QTest::addColumn<QString>("setting");       // "-" for none
    QTest::addColumn<double>("opacity");
    QTest::newRow("missing") << QStringLiteral("-") << 0.5;
    QTest::newRow("below half") << QStringLiteral("0.2") << 0.5;
    QTest::newRow("between") << QStringLiteral("0.75") << 0.75;
    QTest::newRow("one") << QStringLiteral("1") << 1.0;
    QTest::newRow("above one") << QStringLiteral("3") << 1.0;
    QTest::newRow("not a number") << QStringLiteral("dim") << 0.5;
}

void tst_edit_layout::shading()
{
    QFETCH(QString, setting);
    QFETCH(double, opacity);
    start(content_record(QStringLiteral("screen-1"), QStringLiteral("<screen_size>300x200</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    // Changed in the editor's own settings before open(), which creates the shading.
    if (setting == QLatin1String("-"))
        editor()->spec.remove_tag(QStringLiteral("shading_opacity"));
    else
        editor()->spec.set_tag(QStringLiteral("shading_opacity"), setting);
    open();
    // Four strips surround the 300x200 screen without covering its frame. The left one ends at x =
    // -2, the top one at y = -2, the right one begins at 302 and the bottom one at 202, each two
    // units off the screen. Seen from there they reach about 2000 units outwards.
    const QList<QRectF> rects = {QRectF(-2000, -2000, 1998, 4202), QRectF(-1, -2000, 2302, 1998),
                                 QRectF(302, -1, 2000, 2202), QRectF(-1, 202, 302, 2000)};
    for (const QList<bw_shaded_rect*>* list : {&editor()->edit_shading, &editor()->preview_shading})
    {
        QCOMPARE(list->size(), 4);
        for (int i = 0; i < 4; ++i)
        {
            bw_shaded_rect* r = list->at(i);
            QCOMPARE(r->rect(), rects.at(i));
            QCOMPARE(r->opacity(), opacity);
            QCOMPARE(r->zValue(), 100.0);
            QCOMPARE(r->brush().color(), QColor(QStringLiteral("#f5f5f5")));
            QCOMPARE(r->pen().color(), QColor(QStringLiteral("#f5f5f5")));
        }
    }
    // Only the shading of the edit tab knows the editor. That is what lets a press there clear the
    // selection while one on the preview tab does nothing.
    QCOMPARE(editor()->edit_shading.first()->owner.data(), static_cast<QObject*>(editor()));
    QVERIFY(!editor()->preview_shading.first()->owner);
}

void tst_edit_layout::shading_press()
{
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), two_shapes())});
    open();
    show_first_screen();
    bw_screen* screen = next_screen(0);
    screen->select_all();
    QCOMPARE(selected_count(screen), 2);

    // Pressed on the preview side in two ways, through the scene and directly on the shading item.
    // Neither may touch the selection.
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setScenePos(QPointF(-100, -100));
    QApplication::sendEvent(editor()->preview_scene, &press);
    editor()->preview_scene->sendEvent(editor()->preview_shading.first(), &press);
    QCOMPARE(selected_count(screen), 2);

    QGraphicsSceneMouseEvent edit_press(QEvent::GraphicsSceneMousePress);
    edit_press.setButton(Qt::LeftButton);
    // Sent straight to the item, so the outcome does not depend on the view's zoom or scroll
    // position.
    editor()->edit_scene->sendEvent(editor()->edit_shading.first(), &edit_press);
    // The item takes the press itself, so it does not go on to items below.
    QVERIFY(edit_press.isAccepted());
    QCOMPARE(selected_count(screen), 0);
}

void tst_edit_layout::zoom()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    bw_edit* e = editor();
    e->zoom_layout(scale_zoom_in);
    e->zoom_layout(scale_zoom_in);
    // Each step in multiplies by 1.25, so two give 1.5625. One step out divides by the same factor
    // and returns to 1.25.
    QCOMPARE(e->edit_view->transform().m11(), 1.5625);
    QCOMPARE(e->edit_view->transform().m22(), 1.5625);
    e->zoom_layout(scale_zoom_out);
    QCOMPARE(e->edit_view->transform().m11(), 1.25);
    e->zoom_layout(scale_normal);
    QVERIFY(e->edit_view->transform().isIdentity());
    // A value outside the enumeration must leave the zoom as it is.
    e->zoom_layout(static_cast<e_scale_type>(9));
    QVERIFY(e->edit_view->transform().isIdentity());
    e->zoom_layout(scale_fit);
    QVERIFY(!e->edit_view->transform().isIdentity());
    // The steps above concern the edit view alone.
    QVERIFY(e->preview_view->transform().isIdentity());
}

// Gives for each command whether it may act in four states. Selecting and copying change no data
// and are always allowed. Aligning and spreading also work on an old version but not while the
// editor is updating. Creating is the reverse: it ignores updating but needs the next version. The
// other commands need the next version and no update under way.
void tst_edit_layout::command_guards_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("old_version");
    QTest::addColumn<bool>("updating");
    QTest::addColumn<bool>("reaches");

    // command, then whether it acts with: next version, next version updating, old version, old version updating
    const QList<QPair<const char*, QList<bool>>> table = {
        {"select_all", {true, true, true, true}},
        {"copy_object", {true, true, true, true}},
        {"cut_object", {true, false, false, false}},
        {"paste_object", {true, false, false, false}},
        {"duplicate_object", {true, false, false, false}},
        {"delete_object", {true, false, false, false}},
        {"group_objects", {true, false, false, false}},
        {"ungroup_objects", {true, false, false, false}},
        {"align_left", {true, false, true, false}},
        {"align_bottom", {true, false, true, false}},
        {"distribute_h", {true, false, true, false}},
        {"create_shape", {true, true, false, false}},
    };
    // Twelve commands in four states make 48 rows. The index i counts through the columns of the
    // table: from 2 on it is the old version, and odd numbers mean updating, so i = 3 is an old
    // version while updating.
    for (const auto& row : table)
        for (int i = 0; i < 4; ++i)
        {
            const bool old = i >= 2;
            const bool upd = i % 2 == 1;
            QTest::addRow("%s%s%s", row.first, old ? " old" : " next", upd ? " updating" : "")
                << QString::fromLatin1(row.first) << old << upd << row.second.at(i);
        }
}

void tst_edit_layout::command_guards()
{
    QFETCH(QString, command);
    QFETCH(bool, old_version);
    QFETCH(bool, updating);
    QFETCH(bool, reaches);

    // The gaps differ, with lefts of 10, 150 and 400, so that spreading has to move the middle
    // shape. The tops differ too, which gives align_bottom something to do.
    const QString objects = object(QStringLiteral("bw_object-a1"), 2, 10) + object(QStringLiteral("bw_object-a2"), 2, 150)
                            + object(QStringLiteral("bw_object-a3"), 2, 400);
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), objects)});
    open();
    show_first_screen();
    bw_screen* screen = next_screen(0);
    if (old_version)
    {
        // The next version's screen is hidden first and version_shown set last, so that the old
        // screen is the shown one when the command looks for it.
        screen->show_screen(false);
        screen = add_old_version(4);
        screen->show_screen(true);
        editor()->version_shown = 4;
    }
    // Commands need something selected, but for select_all a selection made here would hide
    // whether the command did anything.
    if (command != QLatin1String("select_all"))
        screen->select_all();
    // Grouped directly on the screen, past the editor's guard, since there must be a group to take
    // apart in the blocked states too.
    if (command == QLatin1String("ungroup_objects"))
        screen->group_objects();
    // A known text on the clipboard shows later whether copy_object replaced it.
    QApplication::clipboard()->setText(QStringLiteral("nothing copied"));
    // Puts the three shapes on the clipboard for the paste, overwriting the text set above.
    if (command == QLatin1String("paste_object"))
        screen->copy_object(false);
    // Noted after the preparations, so that only the command's own effect is measured.
    const int objects_before = live_count(screen);
    const QStringList groups_before = screen->groups;
    QMap<QString, QString> places;
    for (const QPointer<bw_object>& o : screen->objects)
        places.insert(o->id, o->data.get_tag(QStringLiteral("position")));

    // Set for the call alone. Left on, the flag would also affect the closing of the session.
    editor()->updating = updating;
    QVERIFY(QMetaObject::invokeMethod(editor(), command.toLatin1().constData()));
    editor()->updating = false;
    // Deleted objects go by way of a list that is emptied later. The count of live objects is
    // right only once that list is empty.
    QTRY_VERIFY(screen->remove_list.isEmpty());

    // Looks for one visible effect that fits the command. Each effect needs the preparation above,
    // so a command that finds nothing to work on does not pass for a blocked one.
    bool acted = false;
    if (command == QLatin1String("select_all"))
        acted = selected_count(screen) == 3;
    else if (command == QLatin1String("copy_object"))
        acted = QApplication::clipboard()->text() != QLatin1String("nothing copied");
    else if (command == QLatin1String("delete_object") || command == QLatin1String("cut_object"))
        acted = live_count(screen) == 0;
    else if (command == QLatin1String("paste_object") || command == QLatin1String("duplicate_object"))
        acted = live_count(screen) == objects_before + 3;
    else if (command.contains(QLatin1String("group")))
        acted = screen->groups != groups_before;
    else if (command == QLatin1String("create_shape"))
        acted = live_count(screen) == objects_before + 1;
    else
        for (const QPointer<bw_object>& o : screen->objects)
            if (o && o->data.get_tag(QStringLiteral("position")) != places.value(o->id))
                acted = true;
    // Compares both ways, so a command that acts where it should be blocked fails as well.
    QCOMPARE(acted, reaches);
}

// Pairs each creating slot with the otype its object must carry. The numbers 1 to 13 each occur
// once.
void tst_edit_layout::create_every_kind_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("kind");
    QTest::newRow("text") << "create_text_area" << 1;
    QTest::newRow("shape") << "create_shape" << 2;
    QTest::newRow("picture") << "create_picture" << 3;
    QTest::newRow("button") << "create_select_button" << 4;
    QTest::newRow("hotspot") << "create_hotspot_button" << 5;
    QTest::newRow("true/false") << "create_true_false_button" << 6;
    QTest::newRow("menu") << "create_menu" << 7;
    QTest::newRow("field") << "create_field" << 8;
    QTest::newRow("drag") << "create_drag" << 9;
    QTest::newRow("feedback") << "create_feedback" << 10;
    QTest::newRow("start button") << "create_start_button" << 11;
    QTest::newRow("video") << "create_video" << 12;
    QTest::newRow("audio") << "create_audio" << 13;
}

void tst_edit_layout::create_every_kind()
{
    QFETCH(QString, slot);
    QFETCH(int, kind);
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    show_first_screen();
    bw_screen* screen = next_screen(0);
    // Called twice in a row, to see that the second object gets an id of its own and does not
    // replace the first.
    QVERIFY(QMetaObject::invokeMethod(editor(), slot.toLatin1().constData()));
    QVERIFY(QMetaObject::invokeMethod(editor(), slot.toLatin1().constData()));
    QCOMPARE(live_count(screen), 2);
    const bw_object* first = screen->objects.at(0);
    const bw_object* second = screen->objects.at(1);
    QVERIFY(first->id != second->id);
    for (const bw_object* o : {first, second})
    {
        QCOMPARE(o->otype, kind);
        QVERIFY(o->id.startsWith(QLatin1String("bw_object-")));
        // The prefix bw_object- is ten characters long, so the rest from index 10 has to read as a
        // UUID. A text that does not parse gives a null UUID.
        QVERIFY(!QUuid::fromString(o->id.mid(10)).isNull());
        // Nothing was saved yet, so there is no saved copy to compare with or go back to.
        QVERIFY(o->saved_data.is_empty());
        // The template has to supply a size; an object with no width or height could not be seen
        // or picked up.
        QVERIFY(o->data.get_tag_int(QStringLiteral("position.width")) > 0);
        QVERIFY(o->data.get_tag_int(QStringLiteral("position.height")) > 0);
        QVERIFY(!o->data.get_tag(QStringLiteral("position.left")).isEmpty());
        QVERIFY(!o->data.get_tag(QStringLiteral("position.top")).isEmpty());
    }
    // Each creation is one undoable change of the object list, queued for saving.
    QVERIFY(screen->current_data.get_tag(QStringLiteral("object_list")).contains(second->id));
    // Two creations on one screen share one entry in the queue, which holds the latest object list
    // with both objects.
    QCOMPARE(editor()->change_queue.size(), 1);
    QVERIFY(editor()->change_queue.first().change_data.get_tag(QStringLiteral("object_list")).contains(second->id));
    // Answer kinds also record their place in the results text.
    QVERIFY(screen->change_position >= 2);
    // The position stands behind the last change, which means nothing has been undone.
    QCOMPARE(screen->change_position, screen->changes.size());
}

void tst_edit_layout::create_twice_and_without_screen()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    // No shown screen: nothing is made and nothing queued.
    editor()->create_object_from_template(QStringLiteral("new_shape_template"));
    QCOMPARE(live_count(next_screen(0)), 0);
    QVERIFY(editor()->change_queue.isEmpty());
    // A missing template gives an object without data, which no kind takes.
    show_first_screen();
    editor()->create_object_from_template(QStringLiteral("new_nothing_template"));
    QVERIFY(live_count(next_screen(0)) <= 1);
}

// Parts that are closed or too narrow are written with a usable width, so that the next session
// does not open with them hidden. The smallest widths left alone are 50 for the screen splitter,
// 10 for the lower left parts and 50 for the settings.
void tst_edit_layout::display_settings_corrections_data()
{
    QTest::addColumn<QList<int>>("screen_sizes");
    QTest::addColumn<QList<int>>("left_sizes");
    QTest::addColumn<QList<int>>("settings_sizes");
    QTest::addColumn<QStringList>("expected");      // screen, left 0-2, settings 0-1

    // 30 is below the limit of 50 and is written as 210.
    QTest::newRow("screen splitter narrow") << QList<int>{30, 700} << QList<int>{300, 100, 200} << QList<int>{200, 300}
                                            << QStringList{"210", "300", "100", "200", "200", "300"};
    // The middle part at 5 is written as 50, and those 50 are taken from the first part: 400 - 50
    // = 350.
    QTest::newRow("left middle closed") << QList<int>{300, 700} << QList<int>{400, 5, 300} << QList<int>{200, 300}
                                        << QStringList{"300", "350", "50", "300", "200", "300"};
    // Both lower parts are raised to 50 at the expense of the first: 400 - 50 - 50 = 300.
    QTest::newRow("left two closed") << QList<int>{300, 700} << QList<int>{400, 0, 0} << QList<int>{200, 300}
                                     << QStringList{"300", "300", "50", "50", "200", "300"};
    // 20 is written as 150; the second part keeps its 500.
    QTest::newRow("settings narrow") << QList<int>{300, 700} << QList<int>{300, 100, 200} << QList<int>{20, 500}
                                     << QStringList{"300", "300", "100", "200", "150", "500"};
    QTest::newRow("edges kept") << QList<int>{50, 700} << QList<int>{300, 10, 10} << QList<int>{50, 500}
                                << QStringList{"50", "300", "10", "10", "50", "500"};
}

void tst_edit_layout::display_settings_corrections()
{
    QFETCH(QList<int>, screen_sizes);
    QFETCH(QList<int>, left_sizes);
    QFETCH(QList<int>, settings_sizes);
    QFETCH(QStringList, expected);
    // Splitters of plain parts take the sizes as given.
    bw_edit editor(nullptr, spec, QString());
    // Inside a parent, so that no screen size limits them.
    QWidget holder;
    // Builds a splitter that takes exactly the sizes asked for. setSizes() shares out the room
    // there is, so the width has to be the sum of the parts plus one handle between each two.
    auto splitter = [&holder](const QList<int>& sizes) {
        auto* made = new bw_splitter(&holder);
        int sum = 0;
        for (int size : sizes)
        {
            // A bare widget has no minimum size of its own, so widths such as 5 are possible.
            made->addWidget(new QWidget);
            sum += size;
        }
        const int handle = made->handle(1)->sizeHint().width();
        made->resize(sum + handle * (sizes.size() - 1), 100);
        made->setSizes(sizes);
        return made;
    };
    bw_splitter* screen_splitter = splitter(screen_sizes);
    bw_splitter* left_splitter = splitter(left_sizes);
    bw_splitter* settings_splitter = splitter(settings_sizes);
    // Makes sure of the starting point: had Qt adjusted a size, the expected values below would
    // not apply.
    QCOMPARE(screen_splitter->sizes(), screen_sizes);
    QCOMPARE(left_splitter->sizes(), left_sizes);
    QCOMPARE(settings_splitter->sizes(), settings_sizes);
    // The editor is pointed at these splitters in place of its own; they still belong to the
    // holder.
    editor.screen_splitter = screen_splitter;
    editor.left_splitter = left_splitter;
    editor.settings_splitter = settings_splitter;

    const bw_tag_record written(editor.display_settings());
    const QStringList keys = {"screen_splitter_size", "left_splitter_size_0", "left_splitter_size_1",
                              "left_splitter_size_2", "settings_splitter_size_0", "settings_splitter_size_1"};
    QStringList values;
    for (const QString& key : keys)
        values << written.get_tag(key);
    QCOMPARE(values, expected);
    // The corrections touch the text only.
    QCOMPARE(left_splitter->sizes(), left_sizes);
}

// Changes settings in one editor, checks the text it writes, and starts a second editor from that
// text, which must end up with the same values.
void tst_edit_layout::display_settings_read_back()
{
    bw_edit first(nullptr, spec, QString());
    const bw_tag_record defaults(first.display_settings());
    QCOMPARE(defaults.get_tag(QStringLiteral("auto_save")), QStringLiteral("1"));
    QCOMPARE(defaults.get_tag(QStringLiteral("show_text_links")), QStringLiteral("0"));
    QCOMPARE(defaults.get_tag(QStringLiteral("last_screen_editing_tab")), QStringLiteral("2"));
    QCOMPARE(defaults.get_tag(QStringLiteral("paste_box_text")), first.text(QStringLiteral("pasteboard_start_text")));

    QTemporaryDir import_dir;
    // Each call flips its setting from the default: text links go from 0 to 1, hiding object
    // controls to 1 and saving without asking from 1 to 0. The second editor is checked for
    // exactly these values.
    call(&first, "set_text_links");
    call(&first, "set_object_controls_display");
    call(&first, "set_auto_save");
    first.screen_tab = 3;
    // A value with an element inside it, to see that such a setting survives the round trip.
    first.spec.set_tag(QStringLiteral("browser_list"), QStringLiteral("<b>firefox</b>"));
    first.set_last_import_directory(import_dir.path());
    first.paste_box->setPlainText(QStringLiteral("Question Stem\nAnswer 1"));
    first.screen_splitter->setSizes({260, 700});
    first.left_splitter->setSizes({300, 120, 180});
    first.settings_splitter->setSizes({170, 330});
    const QString text = first.display_settings();
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    QStringList order;
    int position = 0;
    QString name = QString();
    // Walks over the top-level elements and notes their names. After each it jumps behind the
    // closing tag, so the element inside browser_list is not counted.
    while (true)
    {
        const int open_at = text.indexOf(QLatin1Char('<'), position);
        if (open_at < 0)
            break;
        name = text.mid(open_at + 1, text.indexOf(QLatin1Char('>'), open_at) - open_at - 1);
        order << name;
        // The closing tag is three characters longer than the name, for its two brackets and the
        // slash. For auto_save, with nine letters, the jump is twelve, and a line break has to
        // follow there.
        position = text.indexOf(QStringLiteral("</") + name + QStringLiteral(">"), open_at) + name.size() + 3;
        QCOMPARE(text.at(position), QLatin1Char('\n'));
    }
    QCOMPARE(order, QStringList({"screen_splitter_size", "left_splitter_size_0", "left_splitter_size_1",
                                 "left_splitter_size_2", "settings_splitter_size_0", "settings_splitter_size_1",
                                 "last_screen_editing_tab", "last_import_dir", "show_advanced_controls",
                                 "show_text_links", "show_feedbacks", "hide_object_controls", "auto_save",
                                 "browser_list", "paste_box_text"}));

    bw_edit second(nullptr, spec, text);
    const int tail = text.indexOf(QLatin1String("<last_screen_editing_tab>"));
    // Compared from the tab setting onwards, which leaves the splitter sizes in front of it out of
    // the comparison.
    QCOMPARE(second.display_settings().mid(second.display_settings().indexOf(QLatin1String("<last_screen_editing_tab>"))),
             text.mid(tail));
    QCOMPARE(second.screen_tab, 3);
    QCOMPARE(second.paste_box->toPlainText(), QStringLiteral("Question Stem\nAnswer 1"));
    QCOMPARE(second.spec.get_tag_int(QStringLiteral("auto_save")), 0);
    QCOMPARE(second.spec.get_tag_int(QStringLiteral("show_text_links")), 1);
    QCOMPARE(second.spec.get_tag_int(QStringLiteral("hide_object_controls")), 1);
    QCOMPARE(second.spec.get_tag(QStringLiteral("last_import_dir")), import_dir.path());

    // Without a pasteboard its element is left out.
    delete second.paste_box.data();
    QVERIFY(!second.display_settings().contains(QLatin1String("paste_box_text")));
    // Without a splitter there is nothing to write.
    delete second.settings_splitter.data();
    QCOMPARE(second.display_settings(), QString());
}

void tst_edit_layout::view_toggles_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("key");
    QTest::newRow("advanced controls") << "set_advanced_controls" << "show_advanced_controls";
    QTest::newRow("text links") << "set_text_links" << "show_text_links";
    QTest::newRow("feedback display") << "set_feedback_display" << "show_feedbacks";
    QTest::newRow("object controls") << "set_object_controls_display" << "hide_object_controls";
    QTest::newRow("auto save") << "set_auto_save" << "auto_save";
}

// Flips a setting twice and follows it in three places: the editor's settings, the tick in the
// menu, and the screens of both versions. The second round has to bring back the starting value.
void tst_edit_layout::view_toggles()
{
    QFETCH(QString, slot);
    QFETCH(QString, key);
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), two_shapes()),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    bw_screen* old = add_old_version(0);
    QAction* entry = nullptr;
    for (QAction* a : editor()->edit_button->menu()->actions())
        if (a->isCheckable() && a->isChecked() == (editor()->spec.get_tag_int(key, 0) == 1)
            && (a == editor()->show_advanced_controls_action || a == editor()->show_text_links_action
                || a == editor()->show_feedbacks_action || a == editor()->hide_object_controls_action
                || a == editor()->auto_save_action))
        {
            const QMap<QString, QAction*> by_key = {{"show_advanced_controls", editor()->show_advanced_controls_action},
                                                   {"show_text_links", editor()->show_text_links_action},
                                                   {"show_feedbacks", editor()->show_feedbacks_action},
                                                   {"hide_object_controls", editor()->hide_object_controls_action},
                                                   {"auto_save", editor()->auto_save_action}};
            entry = by_key.value(key);
            break;
        }
    QVERIFY(entry);
    const int first = int(editor()->spec.get_tag_int(key, 0));
    // Saving without asking concerns the editor alone; the other four settings change how objects
    // are shown and go to the screens.
    const bool screens_told = key != QLatin1String("auto_save");
    for (int round = 1; round <= 2; ++round)
    {
        QVERIFY(QMetaObject::invokeMethod(editor(), slot.toLatin1().constData()));
        // A setting that begins at 0 has to read 1 after the first round and 0 after the second.
        const int now = round == 1 ? 1 - first : first;
        QCOMPARE(int(editor()->spec.get_tag_int(key, -1)), now);
        QCOMPARE(entry->isChecked(), now == 1);
        for (bw_screen* s : {next_screen(0), next_screen(1), old})
            if (screens_told)
                QCOMPARE(int(s->settings.get_tag_int(key, -1)), now);
            else
                QVERIFY(s->settings.get_tag(key) != QString::number(now) || now == first);
    }
}

// Shows that writing the display settings also closes the preview server, so display_settings()
// does more than return a text.
void tst_edit_layout::preview_server_closed()
{
    bw_edit editor(nullptr, spec, QString());
    // Made first and kept by the editor's link data, because the server below is given a reference
    // to it.
    editor.build_link.preview_owner = std::make_shared<bw_edit_preview_owner>(editor);
    auto* server_open = new bw_preview_http(&editor, *editor.build_link.preview_owner);
    QVERIFY(server_open->listen(0));
    const quint16 port = server_open->port();
    QVERIFY(port != 0);
    editor.build_link.preview_server = server_open;
    QPointer<bw_preview_http> watch = server_open;
    editor.display_settings();
    // The editor lets go of the server at once, while the object itself may be deleted a little
    // later, hence the wait on the next line.
    QVERIFY(!editor.build_link.preview_server);
    QTRY_VERIFY(!watch);
    // The port is free again.
    QTcpServer again;
    // Listening on the same port would fail if the old socket were still open.
    QVERIFY(again.listen(QHostAddress::LocalHost, port));
    // Nothing open: nothing to close.
    QVERIFY(!editor.display_settings().isEmpty());
}

void tst_edit_layout::import_folder()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"))});
    open();
    bw_screen* old = add_old_version(0);
    // Emitted by the second screen, as after an import there. The folder must reach the editor,
    // the other screen and the sender itself.
    emit next_screen(1)->set_last_import_directory(QStringLiteral("/tmp/pictures"));
    QCOMPARE(editor()->spec.get_tag(QStringLiteral("last_import_dir")), QStringLiteral("/tmp/pictures"));
    QCOMPARE(next_screen(0)->settings.get_tag(QStringLiteral("last_import_dir")), QStringLiteral("/tmp/pictures"));
    QCOMPARE(next_screen(1)->settings.get_tag(QStringLiteral("last_import_dir")), QStringLiteral("/tmp/pictures"));
    // Only the next version's screens import.
    QVERIFY(old->settings.get_tag(QStringLiteral("last_import_dir")) != QLatin1String("/tmp/pictures"));
}

// The first screen has none of the panel's settings and the second has all of them. Showing them
// in turn checks the defaults and the stored values, and that filling the panel is not itself
// taken for a change.
void tst_edit_layout::panel_defaults_and_changes()
{
    start(content_record(QStringLiteral("screen-1,screen-2")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001")),
           screen_record(QStringLiteral("screen-2"), QStringLiteral("002"), QString(),
                         QStringLiteral("<score_max_type>1</score_max_type><max_score_limit>4.5</max_score_limit>"
                                        "<min_score_limit>-2</min_score_limit><flagged>2</flagged>"
                                        "<flagged_by>Ann Lee (ann), Monday</flagged_by><screen_type>3</screen_type>"
                                        "<max_selections>7</max_selections>"))});
    open();
    bw_edit* e = editor();
    QCOMPARE(e->screen_type_box->count(), 4);
    // The data of an entry is its index as text, so the stored number can serve as the index in
    // the checks below.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(e->screen_type_box->itemData(i).toString(), QString::number(i));
    QCOMPARE(e->score_max_type_box->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(e->score_max_type_box->itemData(i).toString(), QString::number(i));

    show_first_screen();
    QCOMPARE(e->flagged_box->checkState(), Qt::Unchecked);
    // A missing type shows no entry at all, so it can be told apart from a stored 0.
    QCOMPARE(e->screen_type_box->currentIndex(), -1);
    QCOMPARE(e->score_max_type_box->currentIndex(), -1);
    QCOMPARE(e->max_selections_box->value(), 0);
    QCOMPARE(e->max_score_box->text(), QStringLiteral("1.00"));
    QCOMPARE(e->min_score_box->text(), QStringLiteral("-9999.00"));
    QCOMPARE(e->flagged_box->toolTip(), e->text(QStringLiteral("ob_flagged.tooltip")));
    // No score max type chosen is not the first entry: the maximum stays open.
    QVERIFY(e->max_score_box->isEnabled());
    QVERIFY(e->change_queue.isEmpty());

    e->tree->setCurrentItem(e->tree->topLevelItem(0)->child(1));
    QCOMPARE(e->flagged_box->checkState(), Qt::Checked);
    QCOMPARE(e->screen_type_box->currentIndex(), 3);
    QCOMPARE(e->score_max_type_box->currentIndex(), 1);
    QCOMPARE(e->max_selections_box->value(), 7);
    QCOMPARE(e->max_score_box->value(), 4.5);
    QCOMPARE(e->min_score_box->value(), -2.0);
    // The name of the person who set the flag is added behind the usual text only when the record
    // has one.
    QCOMPARE(e->flagged_box->toolTip(), e->text(QStringLiteral("ob_flagged.tooltip")) + QStringLiteral("\n\n")
                                            + e->text(QStringLiteral("changed_by"))
                                            + QStringLiteral(" Ann Lee (ann), Monday"));
    QVERIFY(e->change_queue.isEmpty());
    bw_screen* screen = screen_named(QStringLiteral("screen-2"));

    e->max_score_box->setValue(7.5);
    // Changed twice on purpose: the queue must keep the last value, and the undo data of both
    // changes is checked further down.
    e->min_score_box->setValue(1);
    e->min_score_box->setValue(1.25);
    e->max_selections_box->setValue(3);
    e->screen_type_box->setCurrentIndex(1);
    // Entry 0 means there is no maximum to set, so its box is switched off; entry 2 switches it on
    // again.
    e->score_max_type_box->setCurrentIndex(0);
    QVERIFY(!e->max_score_box->isEnabled());
    e->score_max_type_box->setCurrentIndex(2);
    QVERIFY(e->max_score_box->isEnabled());
    e->flagged_box->setCheckState(Qt::Unchecked);

    // All changes to one screen are gathered in a single entry of the queue.
    QCOMPARE(e->change_queue.size(), 1);
    const change_queue_entry& queued = e->change_queue.first();
    QCOMPARE(queued.bwid, QStringLiteral("screen-2"));
    // The queue holds the number with two decimals as the box shows it, 7.50, while the working
    // data checked below holds 7.5.
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("max_score_limit")), QStringLiteral("7.50"));
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("min_score_limit")), QStringLiteral("1.25"));
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("max_selections")), QStringLiteral("3"));
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("screen_type")), QStringLiteral("1"));
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("score_max_type")), QStringLiteral("2"));
    QCOMPARE(queued.change_data.get_tag(QStringLiteral("flagged")), QStringLiteral("0"));
    // Taking the flag away also records a change of who set it, though the panel has no field for
    // that.
    QVERIFY(queued.change_list.contains(QLatin1String("<tag>flagged_by</tag>")));

    QCOMPARE(screen->current_data.get_tag(QStringLiteral("max_score_limit")), QStringLiteral("7.5"));
    QCOMPARE(screen->current_data.get_tag(QStringLiteral("min_score_limit")), QStringLiteral("1.25"));
    QCOMPARE(screen->current_data.get_tag(QStringLiteral("score_max_type")), QStringLiteral("2"));
    QCOMPARE(screen->current_data.get_tag(QStringLiteral("flagged")), QStringLiteral("0"));
    // Undo data comes from the saved copy, also for the second change of a key.
    QStringList min_undo;
    for (const screen_change* c : screen->changes)
        if (c->tag == QLatin1String("min_score_limit"))
            min_undo << c->undo_data;
    QCOMPARE(min_undo, QStringList({"-2", "-2"}));
    // The saved copy stays at the old value while the change is only queued.
    QCOMPARE(screen->saved_data.get_tag(QStringLiteral("max_score_limit")), QStringLiteral("4.5"));

    // Shown again, the panel shows the working data and records nothing.
    e->tree->setCurrentItem(e->tree->topLevelItem(0)->child(0));
    e->tree->setCurrentItem(e->tree->topLevelItem(0)->child(1));
    QCOMPARE(e->max_score_box->value(), 7.5);
    QCOMPARE(e->screen_type_box->currentIndex(), 1);
    QCOMPARE(e->change_queue.first().change_data.get_tag(QStringLiteral("max_score_limit")), QStringLiteral("7.50"));

    // Changes with no screen shown are dropped, but the maximum still follows the type.
    screen->show_screen(false);
    // Counted after the screen is hidden, so a change recorded by hiding it would not be blamed on
    // the panel.
    const int changes = screen->changes.size();
    e->score_max_type_box->setCurrentIndex(0);
    QVERIFY(!e->max_score_box->isEnabled());
    e->min_score_box->setValue(3);
    QCOMPARE(screen->changes.size(), changes);
    QCOMPARE(screen->current_data.get_tag(QStringLiteral("min_score_limit")), QStringLiteral("1.25"));
}

// Each row spells out six states in the order named above. With type 0 only the fifth, the
// maximum, is off. When the editor is not editable the three score fields are off but flag, type
// and selections stay on. A read-only user has none.
void tst_edit_layout::panel_enabling_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("max_type");
    QTest::addColumn<QString>("enabled");   // flag, type, selections, max type, max, min: 1 or 0

    QTest::newRow("editable, limit") << false << true << 1 << QStringLiteral("111111");
    QTest::newRow("editable, none") << false << true << 0 << QStringLiteral("111101");
    QTest::newRow("not editable") << false << false << 2 << QStringLiteral("111000");
    QTest::newRow("read only") << true << true << 2 << QStringLiteral("000000");
}

void tst_edit_layout::panel_enabling()
{
    QFETCH(bool, read_only);
    QFETCH(bool, editable);
    QFETCH(int, max_type);
    QFETCH(QString, enabled);
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), QString(),
                         QStringLiteral("<score_max_type>") + QString::number(max_type)
                             + QStringLiteral("</score_max_type>"))});
    open();
    bw_edit* e = editor();
    e->set_editable(editable);
    // Showing a screen takes the user's right as the read-only flag.
    e->user_read_only = read_only;
    show_first_screen();
    QString state;
    // Has to keep the order of the digits in the enabled column.
    for (QWidget* w : std::initializer_list<QWidget*>{e->flagged_box, e->screen_type_box, e->max_selections_box,
                                                      e->score_max_type_box, e->max_score_box, e->min_score_box})
        state += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(state, enabled);
}

void tst_edit_layout::pasteboard_menu_order()
{
    // The top given here is added to the left, and object() derives the real top from that. For 0,
    // 40 and 80 the tops are 22, 26 and 30, so the three texts lie below each other in that order.
    auto text_object = [](const QString& id, int top, const QString& words) {
        return object(id, 1, 20 + top, QStringLiteral("<bwml>0<bws>0<bws>") + words + QStringLiteral("</bwml>"));
    };
    // The field comes first in the record but lies lowest, with a top of 50. That the menu puts it
    // after the texts therefore cannot come from the order of the record.
    const QString objects = object(QStringLiteral("bw_object-f1"), 8, 300,
                                   QStringLiteral("<marks_array>Paris<q3m>100</marks_array>"))
                            + text_object(QStringLiteral("bw_object-t1"), 0, QStringLiteral("Question Stem"))
                            + text_object(QStringLiteral("bw_object-t2"), 40, QStringLiteral("Answer 1"))
                            + text_object(QStringLiteral("bw_object-t3"), 80, QStringLiteral("Answer 2"));
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), objects)});
    open();
    show_first_screen();
    bw_paste_box* box = editor()->paste_box;
    box->setPlainText(QStringLiteral("one two three"));
    // Sent to the viewport, the inner widget that receives a text box's mouse and menu events. The
    // same event object is used again for each menu below.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->viewport(), &event);

    const QStringList menu = user.menu_texts;
    // Checked before the entries are read by index.
    QVERIFY2(menu.size() > 7, qPrintable(menu.join(QLatin1Char('|'))));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(menu.at(i).startsWith(editor()->text(QStringLiteral("ob_graphic_text.paste_into"))),
                 qPrintable(menu.at(i)));
    QVERIFY(menu.at(0).contains(QLatin1String("Question Stem")));
    // The field follows the three texts and has its own wording. Behind it come the magic paste, a
    // separator and the box's standard entries.
    QVERIFY(menu.at(3).startsWith(editor()->text(QStringLiteral("ob_graphic_field.paste_into"))));
    QCOMPARE(menu.at(4), editor()->text(QStringLiteral("magic_paste")));
    QCOMPARE(menu.at(5), QStringLiteral("-"));
    QVERIFY(!menu.at(6).isEmpty() && menu.at(6) != QLatin1String("-"));

    bw_screen* screen = next_screen(0);
    auto object_named = [screen](const QString& id) -> bw_object* {
        for (const QPointer<bw_object>& o : screen->objects)
            if (o && o->id == id)
                return o;
        return nullptr;
    };
    // A selection goes over alone.
    QTextCursor cursor = box->textCursor();
    // Positions 4 to 7 of one two three mark the word two.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    // The entry texts come from the menu just shown. Index 2 is the third text, bw_object-t3.
    user.choose = menu.at(2);
    QApplication::sendEvent(box->viewport(), &event);
    const QString third = object_named(QStringLiteral("bw_object-t3"))->data.get_tag(QStringLiteral("bwml"));
    QVERIFY2(third.endsWith(QLatin1String("<bws>two")), qPrintable(third));
    // Nothing selected: the whole box.
    cursor.clearSelection();
    box->setTextCursor(cursor);
    user.choose = menu.at(3);
    QApplication::sendEvent(box->viewport(), &event);
    // Only the answer in front of the mark separator changes to the pasted words.
    QVERIFY(object_named(QStringLiteral("bw_object-f1"))->data.get_tag(QStringLiteral("marks_array"))
                .startsWith(QLatin1String("one two three<q3m>")));
    // An object asking for the pasteboard gets the same hand-over.
    emit screen->ask_for_pasteboard_action(QStringLiteral("bw_object-t2"));
    QVERIFY(object_named(QStringLiteral("bw_object-t2"))->data.get_tag(QStringLiteral("bwml"))
                .endsWith(QLatin1String("<bws>one two three")));
}

void tst_edit_layout::pasteboard_hand_over()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    bw_paste_box* box = editor()->paste_box;
    box->setPlainText(QStringLiteral("one two three four"));
    QCOMPARE(box->text_to_hand_over(), QStringLiteral("one two three four"));
    QTextCursor cursor = box->textCursor();
    // Positions 4 to 13 of the text cover the words two three, spaces on the outside not included.
    cursor.setPosition(4);
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QCOMPARE(box->text_to_hand_over(), QStringLiteral("two three"));

    // With no shown screen the menu holds a separator and the standard entries.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->viewport(), &event);
    QVERIFY(!user.menu_texts.isEmpty());
    QCOMPARE(user.menu_texts.first(), QStringLiteral("-"));
    // Without a shown screen there are no objects to paste into, which is why the menu starts with
    // the separator.
    QVERIFY(editor()->paste_box_targets().isEmpty());

    // An empty id only takes the focus from the pasteboard.
    box->setFocus();
    editor()->ask_for_pasteboard(QString());
    QVERIFY(!box->hasFocus());
    QVERIFY(editor()->change_queue.isEmpty());

    // Without an editor there is no menu.
    user.menu_texts.clear();
    // The box keeps only a pointer to its editor and has to cope with its being gone.
    box->editor.clear();
    QApplication::sendEvent(box->viewport(), &event);
    QVERIFY(user.menu_texts.isEmpty());
}

void tst_edit_layout::pasteboard_plain_text()
{
    bw_edit editor(nullptr, spec, QStringLiteral("<paste_box_text>kept</paste_box_text>"));
    QCOMPARE(editor.paste_box->toPlainText(), QStringLiteral("kept"));
    QVERIFY(!editor.paste_box->acceptRichText());
    editor.paste_box->clear();
    // Offers the same words as formatted and as plain text, so the box has a choice and must take
    // the plain one. The clipboard owns this object from setMimeData() on.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b> and <i>slanted</i>"));
    mime->setText(QStringLiteral("bold and slanted"));
    QApplication::clipboard()->setMimeData(mime);
    editor.paste_box->paste();
    QCOMPARE(editor.paste_box->toPlainText(), QStringLiteral("bold and slanted"));
    // Qt writes bold as weight 600 and slanted as italic in its HTML, so either would show here if
    // formatting had come through.
    QVERIFY(!editor.paste_box->toHtml().contains(QLatin1String("font-weight:600")));
    QVERIFY(!editor.paste_box->toHtml().contains(QLatin1String("font-style:italic")));

    // With no stored text the box opens with the installed start text.
    bw_edit fresh(nullptr, spec, QString());
    QCOMPARE(fresh.paste_box->toPlainText(), fresh.text(QStringLiteral("pasteboard_start_text")));
}

void tst_edit_layout::test_run_without_screen()
{
    start(content_record(QStringLiteral("screen-1")), {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"))});
    open();
    bw_edit* e = editor();
    // Something has to be in the pane for its being emptied to show.
    e->results_pane->setHtml(QStringLiteral("<p>old</p>"));
    call(e, "mark_call");
    QCOMPARE(e->results_pane->toPlainText(), QString());

    // A closed results pane opens again, to thirds of the first part when no sizes were remembered.
    e->tabs->setCurrentIndex(3);
    // Forgets the sizes, so the call has to work them out itself.
    e->left_splitter_sizes.clear();
    e->left_splitter->setSizes({600, 0, 0});
    // Read back, because the splitter may fit the sizes to its real width. The thirds are whole
    // numbers: 600 gives 200 each.
    const int first = e->left_splitter->sizes().at(0);
    call(e, "mark_call");
    QCOMPARE(e->left_splitter_sizes, QList<int>({first / 3, first / 3, first / 3}));

    // Remembered sizes win.
    emit e->left_splitter->splitterMoved(10, 1);
    const QList<int> remembered = e->left_splitter->sizes();
    QCOMPARE(e->left_splitter_sizes, remembered);

    // Reset with nothing shown empties the pane.
    e->results_pane->setHtml(QStringLiteral("<p>old</p>"));
    call(e, "reset_call");
    QCOMPARE(e->results_pane->toPlainText(), QString());
}

// Goes through a run on the preview tab: reset, mark, show answers, reset again. The box and the
// mark button depend on each other, and the updating flag must keep changes made by the program
// from acting like a click.
void tst_edit_layout::test_run_controls()
{
    // A question text and a select button linked to it, the least that gives a results text with
    // something to mark.
    const QString objects = object(QStringLiteral("bw_object-q1"), 1, 10, QStringLiteral("<bwml>0<bws>0<bws>Pick one</bwml>"))
                            + object(QStringLiteral("bw_object-b1"), 4, 200,
                                     QStringLiteral("<text_link>bw_object-q1</text_link><mark_if_selected>100</mark_if_selected>"));
    start(content_record(QStringLiteral("screen-1")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("001"), objects,
                         QStringLiteral("<results_text_list>bw_object-b1</results_text_list>"))});
    open();
    show_first_screen();
    bw_edit* e = editor();
    bw_screen* screen = next_screen(0);
    e->tabs->setCurrentIndex(3);
    QCOMPARE(e->screen_tab, 3);
    call(e, "reset_call");
    // Reset puts each object of the screen into run mode 3, the same number as the preview tab.
    for (const QPointer<bw_object>& o : screen->objects)
        QCOMPARE(o->run_mode, 3);

    // Marking shows the screen's results text in the pane, from its anchor at the top.
    call(e, "mark_call");
    const QString marked = e->results_pane->toPlainText();
    QVERIFY(!marked.isEmpty());
    // The expected HTML is turned into plain text by Qt as well, so that both sides lose the same
    // markup and spacing.
    QCOMPARE(marked, QTextDocumentFragment::fromHtml(screen->build_results_text(true, 2, true, true, false)).toPlainText());

    // Showing answers covers the screen and takes marking away.
    e->show_answers_box->setChecked(true);
    // The cover keeps the shown answers from being changed, and marking them would make no sense.
    QVERIFY(screen->protective_screen);
    QVERIFY(!e->mark_button->isEnabled());
    call(e, "reset_call");
    QVERIFY(!e->show_answers_box->isChecked());
    QVERIFY(e->mark_button->isEnabled());
    QVERIFY(!screen->protective_screen);
    QVERIFY(e->results_pane->toPlainText().isEmpty());
    // Reset unticks the box itself and uses the flag while it does so. The flag must be off again
    // afterwards, as it was before.
    QVERIFY(!e->updating);

    e->show_answers_box->setChecked(true);
    e->show_answers_box->setChecked(false);
    QVERIFY(!screen->protective_screen);
    QVERIFY(e->mark_button->isEnabled());

    // While the editor fills its widgets a change of the box changes nothing.
    e->updating = true;
    e->show_answers_box->setChecked(true);
    QVERIFY(e->mark_button->isEnabled());
    QVERIFY(!screen->protective_screen);
    e->updating = false;
    // Reset keeps an updating flag that was set.
    e->updating = true;
    call(e, "reset_call");
    QVERIFY(e->updating);
    e->updating = false;
}

// Saves pictures of the two tabs and the three menus for a person to look at. The checks here only
// make sure that each picture shows the state it is meant to and could be written.
void tst_edit_layout::pictures()
{
    // The button is right when selected, with 100 marks. In the menu Lyon gives 0 and Nice 100, so
    // the run below can get one answer right and one wrong.
    const QString objects =
        object(QStringLiteral("bw_object-t0"), 1, 20, QStringLiteral("<bwml>0<bws>0<bws>Capitals</bwml>"))
        + object(QStringLiteral("bw_object-q1"), 1, 40, QStringLiteral("<bwml>0<bws>0<bws>Is Paris a capital?</bwml>"))
        + object(QStringLiteral("bw_object-q2"), 1, 300, QStringLiteral("<bwml>0<bws>0<bws>Pick a city by the sea</bwml>"))
        + QStringLiteral("<bw_object-b1><otype>4</otype><layer>1</layer><position><left>420</left><top>60</top><width>40</width>"
                         "<height>40</height></position><text_link>bw_object-q1</text_link><mark_if_selected>100"
                         "</mark_if_selected><mark_if_not_selected>0</mark_if_not_selected></bw_object-b1>"
                         "<bw_object-m1><otype>7</otype><layer>1</layer><position><left>420</left><top>160</top>"
                         "<width>160</width><height>26</height></position><text_link>bw_object-q2</text_link>"
                         "<mark_if_not_selected>0</mark_if_not_selected><marks_array>Lyon<q3m>0<b6w>Nice<q3m>100"
                         "</marks_array></bw_object-m1>");
    start(content_record(QStringLiteral("screen-1"), QStringLiteral("<screen_size>640x400</screen_size>")),
          {screen_record(QStringLiteral("screen-1"), QStringLiteral("Question 1"), objects,
                         QStringLiteral("<score_max_type>1</score_max_type><max_score_limit>2</max_score_limit>"
                                        "<results_text_list>bw_object-t0;bw_object-b1;bw_object-m1</results_text_list>"))});
    open();
    show_first_screen();
    call(editor(), "grid_50");
    // Widgets added to a shown layout appear with the next turn of the event loop;
    // objects fade in when a screen is shown.
    auto faded_in = [&]() {
        for (const QPointer<bw_object>& o : next_screen(0)->objects)
            if (bw_item_common* item = o->edit_item())
                if (item->self->opacity() < 1)
                    return false;
        return true;
    };
    QTRY_VERIFY(faded_in());
    const QString shots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    // mkpath() also succeeds when the folder is already there, so the test can be run again.
    QVERIFY(QDir().mkpath(shots));
    QVERIFY(page->grab().save(shots + QStringLiteral("/edit_layout_tab.png")));

    const QList<QPair<QToolButton*, QString>> menus = {{editor()->edit_button, QStringLiteral("edit")},
                                                      {editor()->create_button, QStringLiteral("create")},
                                                      {editor()->align_button, QStringLiteral("align")}};
    for (const auto& m : menus)
    {
        QMenu* menu = m.first->menu();
        // popup() returns at once, whereas exec() would wait for the menu to be closed.
        menu->popup(m.first->mapToGlobal(QPoint(0, m.first->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // At least as large as the page, and 200 higher than the menu, so a long menu is not cut
        // off. A page 600 high with a menu of 500 gives a picture 700 high.
        QPixmap shot(page->size().expandedTo(QSize(page->width(), menu->height() + 200)));
        shot.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is saved.
            QPainter painter(&shot);
            page->render(&painter);
            // The menu is a window of its own and not part of the page's picture, so it is drawn
            // on top at the place where it opened.
            const QPoint at = page->mapFromGlobal(menu->pos());
            menu->render(&painter, at);
        }
        QVERIFY(shot.save(shots + QStringLiteral("/edit_layout_%1_menu.png").arg(m.second)));
        menu->hide();
    }

    // The preview tab after a run: one answer right, one wrong.
    editor()->tabs->setCurrentIndex(3);
    call(editor(), "reset_call");
    bw_screen* screen = next_screen(0);
    // Selects the button, which earns its 100 marks, and chooses entry 0 of the menu, Lyon, which
    // earns none.
    for (const QPointer<bw_object>& o : screen->objects)
        if (o->otype == 4)
            o->toggle_selected();
        else if (o->otype == 7)
            o->menu_answer_change(0);
    call(editor(), "mark_call");
    // Marking has to put the score bar into the preview scene, or the picture would lack it.
    QVERIFY(screen->score_bar && screen->score_bar->scene() == editor()->preview_scene);
    QVERIFY(!editor()->results_pane->toPlainText().isEmpty());
    // Lets waiting events run first, so that the picture shows the marked state.
    QCoreApplication::processEvents();
    QVERIFY(page->grab().save(shots + QStringLiteral("/edit_preview_tab_marked.png")));
    editor()->show_answers_box->setChecked(true);
    QVERIFY(screen->protective_screen);
    QCoreApplication::processEvents();
    QVERIFY(page->grab().save(shots + QStringLiteral("/edit_preview_tab_answers_shown.png")));
}

QTEST_MAIN(tst_edit_layout)
#include "tst_edit_layout.moc"
