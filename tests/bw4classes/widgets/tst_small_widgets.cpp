/*
 * Exercises small Qt widgets one at a time and compares their signals, flags, sizes and painted
 * pixels with fixed values. Clickable widgets must send back the id they were made with; the
 * screen tree must report a drop and leave its items where they are; the table is checked for
 * column widths, looks and editors, and the splitter for its title bar. Two helper classes receive
 * the tree's notifications and open its event handlers to direct calls. Item pointers are
 * registered before the tests run, because signal spies record them.
 */
#include "bw_action.h"
#include "bw_label.h"
#include "bw_push_button.h"
#include "bw_screen_tree.h"
#include "bw_splitter.h"
#include "bw_splitter_handle.h"
#include "bw_table_widget.h"
#include "bw_tool_button.h"
#include "bw_tree_item.h"
#include "bw_view_button.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Stands in for the content editor: the slots the screen tree looks for.
class tree_parent : public QWidget
{
    Q_OBJECT

public:
    QList<bw_tree_item*> dropped;
    int clicks = 0;
    int selection_changes = 0;

public slots:
    // The screen tree also takes a parent without these slots, so it has to find them by name at
    // run time. Renaming a slot or changing its parameters would lose the notification without a
    // compile error.
    void drop_slot(bw_tree_item* item) { dropped.append(item); }
    void tree_item_clicked(QTreeWidgetItem*, int) { ++clicks; }
    void tree_selection_changed() { ++selection_changes; }
};

// Drop events reach a view only from a running drag; the test hands them over directly.
class open_screen_tree : public bw_screen_tree
{
public:
    using bw_screen_tree::bw_screen_tree;
    using bw_screen_tree::dragEnterEvent;
    using bw_screen_tree::dropEvent;
};

class tst_small_widgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickable_widgets_name_themselves();
    void tool_button_text_colour();
    void tool_button_icon();
    void label_emits_only_with_id_data();
    void label_emits_only_with_id();
    void view_button_emits_on_click_only_data();
    void view_button_emits_on_click_only();
    void view_button_may_be_deleted_by_receiver();
    void tree_item_flags_by_type_data();
    void tree_item_flags_by_type();
    void tree_item_type_change_resets_flags();
    void screen_tree_setup_and_parent_slots();
    void screen_tree_drops_name_target_only();
    void screen_tree_refuses_outside_drags();
    void table_widths_parse_data();
    void table_widths_parse();
    void table_resize_shares_free_width_data();
    void table_resize_shares_free_width();
    void table_kind_looks_data();
    void table_kind_looks();
    void table_wraps_cells_and_keeps_editors_whole();
    void splitter_handles_and_title();
};

// Runs before the other tests. A QSignalSpy stores signal arguments as QVariant, so the item
// pointer that drop_signal carries has to be a registered type before a spy is made.
void tst_small_widgets::initTestCase()
{
    qRegisterMetaType<bw_tree_item*>("bw_tree_item*");
}

// The widgets on the stack are declared after their parent, so they are destroyed first and leave
// its child list; in the other order the parent would try to delete objects that are not on the
// heap. Connections are direct here, so the spies are filled when trigger or click returns.
void tst_small_widgets::clickable_widgets_name_themselves()
{
    QWidget parent;
    bw_action action("Open", &parent, "open", 7);
    QSignalSpy action_spy(&action, &bw_action::view_signal);
    action.trigger();
    QCOMPARE(action_spy.count(), 1);
    QCOMPARE(action_spy.at(0).at(0).toString(), QString("open"));
    QCOMPARE(action_spy.at(0).at(1).toInt(), 7);

    bw_push_button push("Save", &parent, "save", 3);
    QSignalSpy push_spy(&push, &bw_push_button::click_signal);
    push.click();
    QCOMPARE(push_spy.count(), 1);
    QCOMPARE(push_spy.at(0).at(0).toString(), QString("save"));
    QCOMPARE(push_spy.at(0).at(1).toInt(), 3);

    bw_tool_button tool("Users", &parent, QString(), 0, 0, "users", 2);
    QSignalSpy tool_spy(&tool, &bw_tool_button::click_signal);
    tool.click();
    QCOMPARE(tool_spy.count(), 1);
    QCOMPARE(tool_spy.at(0).at(0).toString(), QString("users"));
    QCOMPARE(tool_spy.at(0).at(1).toInt(), 2);
    QVERIFY(tool.autoRaise());
    QCOMPARE(tool.arrowType(), Qt::NoArrow);
    QCOMPARE(tool.text(), QString("Users"));
}

// The colour works through a style sheet whose selector is the class name, so the meta object must
// report bw_tool_button; without Q_OBJECT it would report the base class and the rule would not
// match. A second colour replaces the sheet instead of being appended.
void tst_small_widgets::tool_button_text_colour()
{
    QWidget parent;
    bw_tool_button button("Name", &parent, QString(), 0, 0, "n", 0);
    QCOMPARE(QString(button.metaObject()->className()), QString("bw_tool_button"));

    button.set_text_colour("#900000");
    QCOMPARE(button.styleSheet(), QString("bw_tool_button { color: #900000;}"));
    // The selector must match the class, or the colour never shows.
    button.ensurePolished();
    QCOMPARE(button.palette().color(QPalette::ButtonText), QColor("#900000"));

    bw_tool_button::set_text_colour(&button, "black");
    QCOMPARE(button.styleSheet(), QString("bw_tool_button { color: black;}"));
    // A null button must be accepted; getting past this call is the whole check.
    bw_tool_button::set_text_colour(nullptr, "black");
}

void tst_small_widgets::tool_button_icon()
{
    QWidget parent;
    const QString icon_file = QDir::current().filePath("tool_icon.png");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QVERIFY(pixmap.save(icon_file));

    bw_tool_button with_icon("Users", &parent, icon_file, 32, 24, "u", 0);
    QCOMPARE(with_icon.iconSize(), QSize(32, 24));
    QVERIFY(!with_icon.icon().isNull());
    QCOMPARE(with_icon.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    bw_tool_button missing("Users", &parent, QDir::current().filePath("no_such_icon.png"), 32, 24, "u", 0);
    // An icon made from a path is not null even when the file is missing, so the empty list of
    // sizes is what shows that nothing was loaded.
    QVERIFY(missing.icon().availableSizes().isEmpty());

    // Without a path the icon stays null and the button keeps Qt's default style, which shows the
    // text when there is no icon.
    bw_tool_button plain("Users", &parent, QString(), 32, 24, "u", 0);
    QVERIFY(plain.icon().isNull());
    QCOMPARE(plain.toolButtonStyle(), Qt::ToolButtonIconOnly);
}

void tst_small_widgets::label_emits_only_with_id_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("cursor");
    QTest::newRow("no id: plain label") << QString() << 0 << int(Qt::ArrowCursor);
    QTest::newRow("id: link on every press") << QString("user-1") << 2 << int(Qt::PointingHandCursor);
}

// Sends two presses and one release. With an id this gives 2 signals, so the label emits on the
// press and the release adds nothing, unlike bw_view_button, which waits for the release.
void tst_small_widgets::label_emits_only_with_id()
{
    QFETCH(QString, id);
    QFETCH(int, emissions);
    QFETCH(int, cursor);
    QWidget parent;
    bw_label label("Jo Smith", &parent, id);
    QCOMPARE(label.has_id, !id.isEmpty());
    QCOMPARE(int(label.cursor().shape()), cursor);
    QSignalSpy spy(&label, &bw_label::clicked);
    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(spy.count(), emissions);
    if (emissions > 0)
        QCOMPARE(spy.at(0).at(0).toString(), id);
}

void tst_small_widgets::view_button_emits_on_click_only_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("release_at");
    QTest::addColumn<int>("emissions");
    QTest::newRow("left click inside") << int(Qt::LeftButton) << QPoint(10, 10) << 1;
    QTest::newRow("right click inside") << int(Qt::RightButton) << QPoint(10, 10) << 0;
    QTest::newRow("left released outside") << int(Qt::LeftButton) << QPoint(-20, -20) << 0;
}

// Press and release are sent separately, so the release can land elsewhere. The point (10, 10)
// lies within the 120 by 40 button and (-20, -20) does not: leaving the button before letting go
// cancels the click.
void tst_small_widgets::view_button_emits_on_click_only()
{
    QFETCH(int, button);
    QFETCH(QPoint, release_at);
    QFETCH(int, emissions);
    QWidget parent;
    bw_view_button view("View", &parent, "user-7");
    view.resize(120, 40);
    QSignalSpy spy(&view, &bw_view_button::view_user_signal);
    QTest::mousePress(&view, Qt::MouseButton(button), {}, QPoint(10, 10));
    QTest::mouseRelease(&view, Qt::MouseButton(button), {}, release_at);
    QCOMPARE(spy.count(), emissions);
    if (emissions > 0)
        QCOMPARE(spy.at(0).at(0).toString(), QString("user-7"));
}

// The receiver runs inside the button's own release handling and destroys the button there, so the
// handler may not touch its object after the signal. The guarded pointer turns null on deletion,
// which the last check reads; a plain pointer would dangle.
void tst_small_widgets::view_button_may_be_deleted_by_receiver()
{
    QWidget parent;
    QPointer<bw_view_button> view = new bw_view_button("View", &parent, "user-7");
    view->resize(120, 40);
    QString opened;
    connect(view.data(), &bw_view_button::view_user_signal, [&](QString id) {
        opened = id;
        delete view.data();
    });
    QTest::mousePress(view.data(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(view.data(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(opened, QString("user-7"));
    QVERIFY(view.isNull());
}

// The numbers are sums of Qt item flags: selectable 1, editable 2, drag 4, drop 8, checkable 16,
// enabled 32. So 49 is 32 + 16 + 1, 47 is 32 + 8 + 4 + 2 + 1, and 37 is 32 + 4 + 1. An unknown
// type gets the same 49 as a version.
void tst_small_widgets::tree_item_flags_by_type_data()
{
    QTest::addColumn<int>("item_type");
    QTest::addColumn<int>("flags");
    QTest::newRow("next version") << 1 << 49;
    QTest::newRow("screen of next version: edit, drag, drop") << 2 << 47;
    QTest::newRow("old version, not held") << 3 << 49;
    QTest::newRow("old version, held") << 4 << 49;
    QTest::newRow("screen of old version: drag only") << 5 << 37;
    QTest::newRow("unknown type") << 9 << 49;
}

void tst_small_widgets::tree_item_flags_by_type()
{
    QFETCH(int, item_type);
    QFETCH(int, flags);
    // White space around the name is removed and each run inside it becomes one space, so this
    // text has to come out as "Screen one".
    bw_tree_item item(QIcon(), "  Screen \t one\n ", "tip", "screen-1", -1, item_type);
    QCOMPARE(int(item.flags()), flags);
    QCOMPARE(item.type(), item_type);
    QCOMPARE(item.item_type, item_type);
    QCOMPARE(item.text(0), QString("Screen one"));
    QCOMPARE(item.toolTip(0), QString("tip"));
    QCOMPARE(item.id, QString("screen-1"));
    QCOMPARE(item.value, -1);
}

// The type() of a QTreeWidgetItem is fixed when it is made, so item_type is the field to read
// after a change. Flags are replaced, not added: going from 2 to 5 turns 47 into 37, which takes
// away editing (2) and dropping (8).
void tst_small_widgets::tree_item_type_change_resets_flags()
{
    bw_tree_item item(QIcon(), "Version 2", QString(), QString(), 2, 3);
    item.set_item_type(4);
    QCOMPARE(item.item_type, 4);
    QCOMPARE(int(item.flags()), 49);
    item.set_item_type(2);
    QCOMPARE(int(item.flags()), 47);
    item.set_item_type(5);
    QCOMPARE(int(item.flags()), 37);
}

void tst_small_widgets::screen_tree_setup_and_parent_slots()
{
    tree_parent parent;
    auto* tree = new bw_screen_tree(&parent);
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(tree->columnCount(), 1);
    QVERIFY(tree->acceptDrops());
    QVERIFY(tree->dragEnabled());
    QCOMPARE(tree->minimumHeight(), 150);
    QCOMPARE(tree->minimumWidth(), 120);
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);

    auto* item = new bw_tree_item(QIcon(), "Next version", QString(), QString(), -1, 1);
    tree->addTopLevelItem(item);
    // Emitting the signal by hand tests the connection without a mouse event or a shown window.
    emit tree->itemClicked(item, 0);
    QCOMPARE(parent.clicks, 1);
    item->setSelected(true);
    QVERIFY(parent.selection_changes >= 1);

    // A parent without the slots only misses the notifications.
    QWidget plain;
    bw_screen_tree other(&plain);
    QCOMPARE(other.columnCount(), 1);
}

// The tree names the item under the drop and moves nothing itself: the children keep their order
// and the event stays unaccepted. An accepted move would make the view that started the drag
// remove the dragged rows.
void tst_small_widgets::screen_tree_drops_name_target_only()
{
    tree_parent parent;
    auto* tree = new open_screen_tree(&parent);
    tree->resize(300, 300);
    auto* version = new bw_tree_item(QIcon(), "Next version", QString(), QString(), -1, 1);
    tree->addTopLevelItem(version);
    auto* first = new bw_tree_item(QIcon(), "One", QString(), "s1", -1, 2);
    auto* second = new bw_tree_item(QIcon(), "Two", QString(), "s2", -1, 2);
    version->addChild(first);
    version->addChild(second);
    version->setExpanded(true);
    // Item rectangles are reliable once the tree is shown and laid out, so this comes before
    // visualItemRect is asked for the drop point.
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QSignalSpy spy(tree, &bw_screen_tree::drop_signal);
    QMimeData mime;
    const QPoint on_second = tree->visualItemRect(second).center();
    QDropEvent onto_item(on_second, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    tree->dropEvent(&onto_item);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(parent.dropped.size(), 1);
    QCOMPARE(parent.dropped.at(0), second);
    QVERIFY(!onto_item.isAccepted());
    QCOMPARE(version->child(0), static_cast<QTreeWidgetItem*>(first));
    QCOMPARE(version->child(1), static_cast<QTreeWidgetItem*>(second));

    // The tree is 300 pixels high and its three rows lie at the top, so a drop at height 290 hits
    // no item and must cause no signal.
    QDropEvent onto_space(QPoint(150, 290), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    tree->dropEvent(&onto_space);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(version->childCount(), 2);
}

void tst_small_widgets::screen_tree_refuses_outside_drags()
{
    QWidget parent;
    auto* tree = new open_screen_tree(&parent);
    QMimeData mime;
    mime.setText("from elsewhere");
    // No drag of this tree is running, so the event's source is not the tree.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so that the refusal has to come from dragEnterEvent and not from the
    // event's starting state.
    enter.accept();
    tree->dragEnterEvent(&enter);
    QVERIFY(!enter.isAccepted());
}

// The win list is chosen as soon as it is not empty, and its numbers are counted afterwards. So
// "100,0,x,20", with three valid numbers, leads to the ten built-in widths although the default
// list holds nine. Nine numbers are enough, and a list of eleven is kept whole.
void tst_small_widgets::table_widths_parse_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QList<int>>("widths");
    const QList<int> fall_back{0, 30, 0, 0, 0, 70, 0, 60, 0, 0};
    QTest::newRow("win of nine numbers wins over default")
        << "<default>1,2,3,4,5,6,7,8,9,10</default><win>0,40,0,0,0,80,0,50,0</win>"
        << QList<int>{0, 40, 0, 0, 0, 80, 0, 50, 0};
    QTest::newRow("empty win falls to default")
        << "<win></win><default>0,10,0,0,0,20,0,30,0,0,5</default>" << QList<int>{0, 10, 0, 0, 0, 20, 0, 30, 0, 0, 5};
    QTest::newRow("too few valid numbers give the ten defaults")
        << "<win>100,0,x,20</win><default>1,2,3,4,5,6,7,8,9</default>" << fall_back;
    // Skipped parts close up: 70 has index 7 in the written list but index 5 in the result, so
    // each bad or empty part moves the later widths one column to the left.
    QTest::newRow("bad parts skipped, empty parts dropped")
        << "<default>0,,30,x,0,0,0,70,0,60,0</default>" << QList<int>{0, 30, 0, 0, 0, 70, 0, 60, 0};
    QTest::newRow("no record at all") << QString() << fall_back;
}

void tst_small_widgets::table_widths_parse()
{
    QFETCH(QString, record);
    QFETCH(QList<int>, widths);
    QCOMPARE(bw_table_widget::parse_widths(record), widths);
    QWidget parent;
    bw_table_widget table(0, 10, &parent, {}, 1, record);
    QCOMPARE(table.column_widths, widths);
}

// S is the sum of the fixed widths 30, 70 and 60, and Z counts the shown columns of width 0: 2, 3,
// 4, 6, 8 and 9. The share is rounded down: (800 - 160) / 6 gives 106, and with column 0 shown 640
// / 7 gives 91. Column 9 is not compared, because the last section stretches over whatever
// remains.
void tst_small_widgets::table_resize_shares_free_width_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("expected"); // columns 1 to 8; -1: unchanged
    // Column 0 hidden: S = 160, Z = 6, share = 106.
    QTest::newRow("800 pixels share 106") << 1 << 800 << QList<int>{30, 106, 106, 106, 70, 106, 60, 106};
    // S = 160, Z = 6: (170 - 160) / 6 = 1 is below 2, so nothing changes.
    QTest::newRow("no room leaves widths") << 1 << 170 << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1};
    // Column 0 shown in the pass category table: Z = 7, share = 91.
    QTest::newRow("pass category table counts column 0") << 8 << 800 << QList<int>{30, 91, 91, 91, 70, 91, 60, 91};
}

void tst_small_widgets::table_resize_shares_free_width()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(QList<int>, expected);
    QWidget parent;
    bw_table_widget table(3, 10, &parent, {}, kind, QString());
    // Column 0 starts hidden, and a hidden column takes no share, so the test shows it to make it
    // the seventh.
    if (kind == 8)
        table.setColumnHidden(0, false);
    const int column_0_before = table.columnWidth(0);
    QList<int> before;
    for (int column = 1; column <= 8; ++column)
        before.append(table.columnWidth(column));

    // The table lays its columns out over its viewport, whose resizes reach resizeEvent.
    QResizeEvent resize(QSize(width, 300), QSize(width - 1, 300));
    // Sending the event does not resize the table, so the shares have to follow from the width in
    // the event.
    QApplication::sendEvent(table.viewport(), &resize);

    if (kind == 8)
        QCOMPARE(table.columnWidth(0), 91);
    else
        QCOMPARE(table.columnWidth(0), column_0_before);
    for (int column = 1; column <= 8; ++column)
    {
        // The header keeps every section at least its minimum size.
        const int want = expected.at(column - 1) < 0
                             ? before.at(column - 1)
                             : qMax(expected.at(column - 1), table.horizontalHeader()->minimumSectionSize());
        QCOMPARE(table.columnWidth(column), want);
    }
}

// Edit triggers 30 are 2 + 4 + 8 + 16: double click, click on a selected cell, edit key and any
// key, thus all but a change of the current cell; 0 means the user cannot start editing. Kinds 2,
// 4 and 6 cut the 4 requested rows to 1. A sort column of -1 skips the check of the sort
// indicator.
void tst_small_widgets::table_kind_looks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("vertical_header");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("word_wrap");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("column_1_hidden");
    QTest::addColumn<bool>("column_8_hidden");
    QTest::addColumn<int>("sort_column");
    QTest::addColumn<int>("edit_triggers");
    QTest::newRow("1 found users") << 1 << false << false << false << 4 << false << false << 3 << 30;
    QTest::newRow("2 user in view") << 2 << true << true << false << 1 << true << true << 3 << 30;
    QTest::newRow("3 found groups") << 3 << false << false << false << 4 << false << false << 2 << 30;
    QTest::newRow("4 group in view") << 4 << true << true << false << 1 << true << true << 2 << 30;
    QTest::newRow("6 account in view") << 6 << true << true << false << 1 << true << true << 2 << 30;
    QTest::newRow("7 found content") << 7 << false << false << false << 4 << false << false << 2 << 30;
    QTest::newRow("8 pass categories") << 8 << false << false << false << 4 << false << false << -1 << 30;
    QTest::newRow("9 results rules") << 9 << true << false << true << 4 << false << false << -1 << 30;
    QTest::newRow("10 categories") << 10 << true << false << true << 4 << false << false << -1 << 30;
    QTest::newRow("11 server log") << 11 << true << true << true << 4 << true << false << 2 << 0;
}

void tst_small_widgets::table_kind_looks()
{
    QFETCH(int, kind);
    QFETCH(bool, vertical_header);
    QFETCH(bool, grid);
    QFETCH(bool, word_wrap);
    QFETCH(int, rows);
    QFETCH(bool, column_1_hidden);
    QFETCH(bool, column_8_hidden);
    QFETCH(int, sort_column);
    QFETCH(int, edit_triggers);
    QWidget parent;
    bw_table_widget table(4, 9, &parent, {"id", "view", "name"}, kind, QString());
    QCOMPARE(table.kind, kind);
    QCOMPARE(!table.verticalHeader()->isHidden(), vertical_header);
    QCOMPARE(table.showGrid(), grid);
    QCOMPARE(table.wordWrap(), word_wrap);
    QCOMPARE(table.rowCount(), rows);
    QVERIFY(table.isColumnHidden(0));
    QCOMPARE(table.isColumnHidden(1), column_1_hidden);
    QCOMPARE(table.isColumnHidden(8), column_8_hidden);
    QCOMPARE(int(table.editTriggers()), edit_triggers);
    // The sort indicator may be set while sorting stays off. With sorting on, a QTableWidget moves
    // a row as soon as its sort cell is filled, and items set afterwards by the old row number
    // would land in another row.
    QVERIFY(!table.isSortingEnabled());
    QVERIFY(table.horizontalHeader()->stretchLastSection());
    QCOMPARE(table.horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    QVERIFY(table.alternatingRowColors());
    QCOMPARE(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!table.isCornerButtonEnabled());
    QCOMPARE(table.horizontalHeaderItem(2)->text(), QString("name"));
    if (sort_column >= 0)
    {
        QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), sort_column);
        QCOMPARE(table.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    }
    if (kind == 7)
        QCOMPARE(table.iconSize(), QSize(40, 20));
}

// A column fitted to its cells in two lines: narrower than its longest text
// on one line; the row holding it grows to show both lines, an empty row
// keeps the standard height; an editor opened in the narrow cell keeps the
// width its text needs, over the next cell, also after the table lays out.
void tst_small_widgets::table_wraps_cells_and_keeps_editors_whole()
{
    QWidget parent;
    parent.resize(600, 300);
    bw_table_widget table(3, 4, &parent, {"id", "a", "b", "c"}, 9,
                          QStringLiteral("<default>0,30,30,0</default>"));
    table.resize(600, 300);
    table.rows_fit_their_text = true;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QString text = QStringLiteral("the whole test");
    table.setItem(0, 1, new QTableWidgetItem(text));
    // Columns come before rows, since the height a row needs depends on where its text wraps, and
    // that depends on the column width.
    table.fit_columns(table.two_line_needs(), 50);
    table.fit_rows();
    const int one_line = table.fontMetrics().horizontalAdvance(text);
    QVERIFY(table.columnWidth(1) < one_line);
    // Wider than "the whole" but narrower than the full text, the column makes the text break
    // before "test", so the row needs two line heights.
    QVERIFY(table.columnWidth(1) > table.fontMetrics().horizontalAdvance(QStringLiteral("the whole")));
    QVERIFY(table.rowHeight(0) >= 2 * table.fontMetrics().height());
    QCOMPARE(table.rowHeight(1), table.verticalHeader()->defaultSectionSize());

    auto* combo = new QComboBox;
    combo->addItems({text, QStringLiteral("a longer choice than the column")});
    table.show_cell_editor(0, 1, combo);
    QVERIFY(combo->width() >= combo->sizeHint().width());
    QCOMPARE(combo->x(), table.columnViewportPosition(1));
    // A resize and a new layout are moments when a view fits open editors to their cells again,
    // which would cut the combo box back to the column width.
    table.resize(590, 300);
    QApplication::processEvents();
    table.doItemsLayout();
    QVERIFY(combo->width() >= combo->sizeHint().width());
}

// The height of a title is known after its first paint. Until then title_height is 3, so the test
// reads the size hint before showing the window and again after the grab.
void tst_small_widgets::splitter_handles_and_title()
{
    QWidget window;
    window.resize(420, 260);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new bw_splitter(&window);
    splitter->setOrientation(Qt::Vertical);
    layout->addWidget(splitter);
    for (const char* text : {"Header", "Summary of the current version", "Summary of all versions"})
    {
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        splitter->addWidget(label);
    }
    // Handle 1 lies between the first two labels and handle 2 between the last two. One gets a
    // title, and the other shows that its neighbour's title leaves it alone.
    auto* titled = qobject_cast<bw_splitter_handle*>(splitter->handle(1));
    auto* plain = qobject_cast<bw_splitter_handle*>(splitter->handle(2));
    QVERIFY(titled != nullptr);
    QVERIFY(plain != nullptr);
    QCOMPARE(titled->orientation(), Qt::Vertical);
    QVERIFY(!titled->show_title);
    QCOMPARE(titled->colour, QColor("#e8e8e8"));
    QCOMPARE(titled->title_height, 3);

    const int plain_hint = titled->sizeHint().height();
    // The colour is passed as six hex digits without the leading #, yet must arrive as #e0ffe0.
    titled->set_text_and_colour("Current version: all attempts", "e0ffe0");
    QVERIFY(titled->show_title);
    QCOMPARE(titled->title, QString("Current version: all attempts"));
    QCOMPARE(titled->colour, QColor("#e0ffe0"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    // The first paint of the title measures it once.
    QVERIFY(titled->title_height > 3);
    QCOMPARE(titled->minimumHeight(), titled->title_height);
    // The measured height takes the place of the starting 3 within the hint: an earlier hint of 5
    // and a title height of 18 would give 5 - 3 + 18 = 20.
    QCOMPARE(titled->sizeHint().height(), plain_hint - 3 + titled->title_height);
    const int measured = titled->title_height;
    // A later title is drawn in the height already measured, so a change of text does not push the
    // neighbouring widgets around.
    titled->set_text("A much longer title that is set later");
    titled->grab();
    QCOMPARE(titled->title_height, measured);
    QCOMPARE(titled->title, QString("A much longer title that is set later"));
    QCOMPARE(plain->title_height, 3);

    const QString path = QDir::current().filePath("titled_splitter.png");
    QVERIFY(picture.save(path));
    qInfo("Picture of a titled splitter: %s", qPrintable(path));

    // The title bar runs from the handle's colour to white.
    const QImage bar = titled->grab().toImage();
    const QColor left = bar.pixelColor(1, 3);
    const QColor right = bar.pixelColor(bar.width() - 2, 3);
    // Samples are taken just inside each end, where the gradient has already moved a little, so
    // each channel may be off by 4. For a full channel that gives 0xff - 4 = 0xfb as the lower
    // limit.
    QVERIFY2(qAbs(left.red() - 0xe0) <= 4 && left.green() >= 0xfb && qAbs(left.blue() - 0xe0) <= 4,
             qPrintable(left.name()));
    QVERIFY2(right.red() >= 0xfb && right.green() >= 0xfb && right.blue() >= 0xfb, qPrintable(right.name()));
}

QTEST_MAIN(tst_small_widgets)
#include "tst_small_widgets.moc"
