// The layout and preview tabs: fitting them to the screen size, the screen
// toolbar with its menus, and the preview controls under the screen.
#include "bw_edit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include "bw_button_holder.h"
#include "bw_screen.h"

#include <cmath>

namespace
{

// Larger sides would build scenes, shading and grids no screen needs.
const int largest_side = 10000;

// Reads one side of a size such as 800x600. On failure side keeps the value it had, so a caller
// puts its default there first. Empty text or text that is no whole number fails without a log
// entry; a number outside the range is logged as well.
bool read_side(const QString& text, int& side)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return false;
    if (value < 1 || value > largest_side)
    {
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("A screen side outside 1 to 10000 was taken as no number: ") + text,
                                  log_editor);
        return false;
    }
    side = value;
    return true;
}

} // namespace

// Fits both tabs to the screen size of the open item. The first run builds the toolbar, the
// properties row and the preview controls; later runs resize and move what is there. The screens
// are hidden before the scenes change, and the one that was shown is brought back near the end,
// when the scenes, grid and views have their new sizes.
void bw_edit::arrange_layout_tab()
{
    // 1.
    if (!toolbar_strip || !preview_strip || !edit_scene || !preview_scene)
        return;

    // 2.
    QString size_text = content_record.get_tag(QStringLiteral("screen_size"));
    // An empty size or 0 stands for the database's default, whose setting is an index into a
    // comma-separated list of sizes. An index outside the list leaves the text as it was, which
    // then does not split into two parts, and the size becomes 400 by 300.
    if (size_text.isEmpty() || size_text == QLatin1String("0"))
    {
        const qint64 index = database_settings.get_tag_int(QStringLiteral("default_screen_size"), 0);
        const QStringList sizes = text(QStringLiteral("screen_size.default_value_list")).split(QLatin1Char(','));
        if (index >= 0 && index < sizes.size())
            size_text = sizes.at(int(index));
    }

    // 3.
    int width = 400;
    int height = 300;
    const QStringList parts = size_text.split(QLatin1Char('x'));
    if (parts.size() == 2)
    {
        // Each side is read by itself, so one bad side does not spoil the other: 800xabc gives 800
        // by 300.
        read_side(parts.at(0), width);
        read_side(parts.at(1), height);
    }
    // The size is kept in members before any panel is built, because build_properties_panel,
    // build_preview_controls and keep_properties_in_sight place their rows by it.
    screen_width = width;
    screen_height = height;

    // 4.
    edit_scene->setSceneRect(0, -15, width, height);
    // Both scenes get the same rectangle. It starts 15 above the origin, so its lower edge lies at
    // height - 15: for a height of 300 it runs from -15 to 285.
    preview_scene->setSceneRect(0, -15, width, height);

    // 5.
    int remembered = -1;
    version_entry* entry = find_version(version_shown);
    if (entry)
        for (int i = 0; i < entry->screens.size(); ++i)
            if (bw_screen* screen = entry->screens.at(i))
            {
                // The position in the list is remembered, not the pointer, and is checked against
                // the list again before it is used. If several screens were marked as shown, the
                // last one wins.
                if (screen->shown)
                    remembered = i;
                screen->show_screen(false);
            }

    // 6.
    if (preview_screen_frame)
    {
        // removeItem hands ownership back to the caller, so the old frame has to be deleted here.
        // The pointer gets the new frame, owned by the scene, right below.
        preview_scene->removeItem(preview_screen_frame);
        delete preview_screen_frame;
    }
    // The frame lies one pixel outside the scene rectangle at the left, right and bottom. For 400
    // by 300 it runs from -1 to 401 across and from -1 to 286 down, where the rectangle ends at
    // 400 and 285.
    preview_screen_frame = preview_scene->addRect(-1, -1, width + 2, height - 13, QPen(), Qt::NoBrush);

    // 7, 8.
    build_shading();
    draw_grid(int(user_record.get_tag_int(QStringLiteral("grid"), 0)));

    // 9.
    toolbar_strip->resize(width, 10);
    // A strip without child widgets has no toolbar yet. build_toolbar makes the screen menu
    // itself, so the menu is renewed on both ways through.
    if (toolbar_strip->findChildren<QWidget*>().isEmpty())
        build_toolbar();
    else
        build_screen_menu();

    // 10.
    if (properties_holder)
    {
        // The row goes back to its home, 7 below the screen height (307 for a height of 300), even
        // if an open object panel had pushed it down. keep_properties_in_sight moves it again
        // below if that is still needed.
        properties_holder->resize(width, 30);
        properties_holder->set_position(0, height + 7);
    }
    else
        build_properties_panel();

    // 11.
    preview_strip->resize(width, 10);
    if (preview_holder)
    {
        preview_holder->resize(width, 30);
        preview_holder->set_position(0, height + 7);
    }
    else
        build_preview_controls();

    // The strips lie in their tabs' layouts, which give them back their
    // height only when laid out again: a hidden tab kept the 10 pixels, and
    // its buttons were squashed when it was next shown.
    for (QWidget* strip : {static_cast<QWidget*>(toolbar_strip.data()), static_cast<QWidget*>(preview_strip.data())})
        if (strip->parentWidget() && strip->parentWidget()->layout())
            strip->parentWidget()->layout()->invalidate();

    // The views scroll to the controls held below the screen too: a view
    // shorter than the screen and its controls would cut them off. They
    // also show the room left of the screen where a selected object's left
    // readout and shading lie, for an object at the left edge; both views
    // alike, so the screen stays in place between the tabs. The scenes keep
    // the screen's own rectangle, which bounds the objects.
    const qreal left_room = 32;
    // The view reaches 3 pixels below the held controls, or to the foot of the scene rectangle if
    // that is lower. The rectangle starts at -15, hence the 15 added to its height: controls
    // ending at 337 under a screen 300 high give a bottom of 340 and a height of 355.
    const auto reach = [&](QGraphicsView* view, const QGraphicsItem* held) {
        const qreal bottom = qMax<qreal>(height - 15, held ? held->sceneBoundingRect().bottom() + 3 : 0);
        view->setSceneRect(-left_room, -15, width + left_room, bottom + 15);
    };
    // Runs after the rows have been sized and placed, since the reach is taken from their boxes in
    // the scene.
    reach(edit_view, properties_holder);
    reach(preview_view, preview_holder);
    keep_properties_in_sight();

    // 12. The entry is looked up again: showing may have changed the list.
    entry = find_version(version_shown);
    if (entry && remembered >= 0 && remembered < entry->screens.size())
        if (bw_screen* screen = entry->screens.at(remembered))
            show_built(screen);

    // 13.
    if (edit_view)
        edit_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A view larger than its scene rectangle shows it centred across and against the top, so spare
    // height gathers below the controls.
    if (preview_view)
        preview_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Gives the button its text and an empty menu, which the caller fills. The menu is parented to the
// button because setMenu takes no ownership; it goes when the button goes. With InstantPopup a
// click opens the menu at once and the button needs no action of its own.
QMenu* bw_edit::build_menu(QToolButton* button, const QString& key)
{
    button->setText(text(key));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    return menu;
}

// Fills the strip with its row of buttons. It must run once for a strip: a widget takes a single
// layout, and a second run would also make a second set of buttons. arrange_layout_tab sees to
// this by looking for child widgets first.
void bw_edit::build_toolbar()
{
    auto* row = new QHBoxLayout(toolbar_strip);
    row->setContentsMargins(0, 0, 0, 0);
    // A button that exists already is used again, and adding it to the row makes the strip its
    // parent.
    if (!screen_button)
        screen_button = new QToolButton(toolbar_strip);
    // Named like the edit, create and align buttons beside it.
    screen_button->setText(text(QStringLiteral("ob_screen.button")));
    screen_button->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(screen_button);
    build_screen_menu();

    // Makes one menu entry, with a shortcut if one is given, and returns it for callers that keep
    // it. The slots take no argument; Qt drops the checked flag that triggered sends.
    auto add_entry = [this](QMenu* menu, const QString& key, void (bw_edit::*slot)(),
                            const QString& shortcut = QString()) {
        QAction* action = menu->addAction(text(key));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // A checkable entry whose first state comes from spec, where the value 1 alone ticks it.
    // setChecked sends toggled but not triggered, so setting the first state does not run the slot
    // although it is already connected.
    auto add_check = [&](QMenu* menu, const QString& key, const QString& setting, void (bw_edit::*slot)()) {
        QAction* action = add_entry(menu, key, slot);
        action->setCheckable(true);
        action->setChecked(spec.get_tag_int(setting, 0) == 1);
        return action;
    };

    edit_button = new QToolButton(toolbar_strip);
    QMenu* edit_menu = build_menu(edit_button, QStringLiteral("ob_edit.button"));
    // Entries whose action is held in a variable here are collected in editing_actions further
    // down.
    QAction* cut = add_entry(edit_menu, QStringLiteral("ob_edit.cut"), &bw_edit::cut_object);
    add_entry(edit_menu, QStringLiteral("ob_edit.copy"), &bw_edit::copy_object);
    QAction* paste = add_entry(edit_menu, QStringLiteral("ob_edit.paste"), &bw_edit::paste_object);
    QAction* duplicate = add_entry(edit_menu, QStringLiteral("ob_edit.duplicate"), &bw_edit::duplicate_object);
    QAction* remove = add_entry(edit_menu, QStringLiteral("ob_edit.delete"), &bw_edit::delete_object);
    edit_menu->addSeparator();
    QAction* group = add_entry(edit_menu, QStringLiteral("ob_edit.group"), &bw_edit::group_objects,
                               QStringLiteral("Ctrl+G"));
    QAction* ungroup = add_entry(edit_menu, QStringLiteral("ob_edit.ungroup"), &bw_edit::ungroup_objects,
                                 QStringLiteral("Ctrl+U"));
    edit_menu->addSeparator();
    show_text_links_action = add_check(edit_menu, QStringLiteral("ob_edit.show_links"),
                                       QStringLiteral("show_text_links"), &bw_edit::set_text_links);
    show_advanced_controls_action = add_check(edit_menu, QStringLiteral("ob_edit.show_advanced"),
                                              QStringLiteral("show_advanced_controls"), &bw_edit::set_advanced_controls);
    show_feedbacks_action = add_check(edit_menu, QStringLiteral("ob_edit.show_fb_allways"),
                                      QStringLiteral("show_feedbacks"), &bw_edit::set_feedback_display);
    hide_object_controls_action = add_check(edit_menu, QStringLiteral("ob_edit.hide_ob_controls"),
                                            QStringLiteral("hide_object_controls"),
                                            &bw_edit::set_object_controls_display);
    auto_save_action = add_check(edit_menu, QStringLiteral("ob_edit.do_not_ask_for_save"), QStringLiteral("auto_save"),
                                 &bw_edit::set_auto_save);
    edit_menu->addSeparator();
    add_entry(edit_menu, QStringLiteral("ob_edit.select_all"), &bw_edit::select_all);
    // The entries that change the screen's objects, in one list so that they can be handled
    // together. Copy, select all and the display ticks are left out, as they leave the objects as
    // they are. A new entry that edits objects belongs in this list too.
    editing_actions = {cut, paste, duplicate, remove, group, ungroup};
    row->addWidget(edit_button);

    create_button = new QToolButton(toolbar_strip);
    QMenu* create_menu = build_menu(create_button, QStringLiteral("ob_create.button"));
    add_entry(create_menu, QStringLiteral("ob_create.text_area"), &bw_edit::create_text_area);
    add_entry(create_menu, QStringLiteral("ob_create.shape"), &bw_edit::create_shape);
    add_entry(create_menu, QStringLiteral("ob_create.picture"), &bw_edit::create_picture);
    add_entry(create_menu, QStringLiteral("ob_create.audio"), &bw_edit::create_audio);
    add_entry(create_menu, QStringLiteral("ob_create.video"), &bw_edit::create_video);
    create_menu->addSeparator();
    add_entry(create_menu, QStringLiteral("ob_create.field"), &bw_edit::create_field);
    add_entry(create_menu, QStringLiteral("ob_create.select"), &bw_edit::create_select_button);
    add_entry(create_menu, QStringLiteral("ob_create.hotspot"), &bw_edit::create_hotspot_button);
    add_entry(create_menu, QStringLiteral("ob_create.true_false"), &bw_edit::create_true_false_button);
    add_entry(create_menu, QStringLiteral("ob_create.drag"), &bw_edit::create_drag);
    add_entry(create_menu, QStringLiteral("ob_create.menu"), &bw_edit::create_menu);
    add_entry(create_menu, QStringLiteral("ob_create.feedback"), &bw_edit::create_feedback);
    create_menu->addSeparator();
    add_entry(create_menu, QStringLiteral("ob_create.start_button"), &bw_edit::create_start_button);
    row->addWidget(create_button);

    align_button = new QToolButton(toolbar_strip);
    QMenu* align_menu = build_menu(align_button, QStringLiteral("ob_align.button"));
    add_entry(align_menu, QStringLiteral("ob_align.left"), &bw_edit::align_left);
    add_entry(align_menu, QStringLiteral("ob_align.cent_hoz"), &bw_edit::align_h_center);
    add_entry(align_menu, QStringLiteral("ob_align.right"), &bw_edit::align_right);
    add_entry(align_menu, QStringLiteral("ob_align.top"), &bw_edit::align_top);
    add_entry(align_menu, QStringLiteral("ob_align.cent_ver"), &bw_edit::align_v_center);
    add_entry(align_menu, QStringLiteral("ob_align.bottom"), &bw_edit::align_bottom);
    align_menu->addSeparator();
    add_entry(align_menu, QStringLiteral("ob_align.dist_hoz"), &bw_edit::distribute_h);
    add_entry(align_menu, QStringLiteral("ob_align.dist_ver"), &bw_edit::distribute_v);
    align_menu->addSeparator();
    // The exclusive group keeps one grid entry ticked: choosing another unticks the last, and
    // clicking the ticked one leaves it ticked.
    grid_group = new QActionGroup(align_button);
    grid_group->setExclusive(true);
    // Each text key is paired with its slot so that one loop builds the entries. Another grid size
    // needs a pair here and a slot, and its place in the list is its place in the menu.
    const QList<QPair<const char*, void (bw_edit::*)()>> grids = {
        {"ob_align.no_grid", &bw_edit::grid_none}, {"ob_align.20_grid", &bw_edit::grid_20},
        {"ob_align.30_grid", &bw_edit::grid_30},   {"ob_align.40_grid", &bw_edit::grid_40},
        {"ob_align.50_grid", &bw_edit::grid_50},   {"ob_align.100_grid", &bw_edit::grid_100},
        {"ob_align.custom_grid", &bw_edit::grid_custom}};
    for (const auto& grid : grids)
    {
        // Parented to the button so that a clear for a new user finds the no-grid entry.
        auto* action = new QAction(text(QLatin1String(grid.first)), align_button);
        action->setCheckable(true);
        grid_group->addAction(action);
        align_menu->addAction(action);
        connect(action, &QAction::triggered, this, grid.second);
        // The no-grid entry is known by its slot, not by its position, so the pairs can be
        // reordered. Ticking it here sends no triggered signal, so grid_none does not run while
        // the menu is built.
        if (grid.second == &bw_edit::grid_none)
        {
            action->setObjectName(QStringLiteral("align_no_grid"));
            action->setChecked(true);
        }
    }
    row->addWidget(align_button);

    undo_button = new QToolButton(toolbar_strip);
    undo_button->setText(text(QStringLiteral("ob_undo.button")));
    undo_button->setToolTip(text(QStringLiteral("ob_undo.tooltip")));
    undo_button->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    // Undo and redo start disabled, and while a button is disabled its shortcut does nothing
    // either.
    undo_button->setEnabled(false);
    connect(undo_button.data(), &QToolButton::clicked, this, &bw_edit::undo);
    row->addWidget(undo_button);
    redo_button = new QToolButton(toolbar_strip);
    redo_button->setText(text(QStringLiteral("ob_redo.button")));
    redo_button->setToolTip(text(QStringLiteral("ob_redo.tooltip")));
    redo_button->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    redo_button->setEnabled(false);
    connect(redo_button.data(), &QToolButton::clicked, this, &bw_edit::redo);
    row->addWidget(redo_button);
    // The stretch takes the spare width, which keeps the buttons together at the left.
    row->addStretch();
}

// Builds the controls of the preview tab in two places: the preview button in the strip, and
// reset, show answers and mark in a frame held in the preview scene under the screen. It reads
// screen_width and screen_height, so arrange_layout_tab must have set them.
void bw_edit::build_preview_controls()
{
    auto* strip_row = new QHBoxLayout(preview_strip);
    strip_row->setContentsMargins(0, 0, 0, 0);
    strip_row->addStretch();
    auto* preview_button = new QPushButton(text(QStringLiteral("publish.preview_screen")), preview_strip);
    connect(preview_button, &QPushButton::clicked, this, &bw_edit::preview_screen_slot);
    strip_row->addWidget(preview_button);

    preview_frame = new QFrame;
    // Without a background of its own the frame lets the scene show between the controls.
    preview_frame->setAttribute(Qt::WA_TranslucentBackground);
    preview_holder = new bw_button_holder(nullptr, preview_frame, preview_scene, 0, screen_height + 7, 1, 200);
    preview_holder->resize(screen_width, 30);
    auto* row = new QHBoxLayout(preview_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* reset = new QPushButton(text(QStringLiteral("ob_preview.reset_label")), preview_frame);
    connect(reset, &QPushButton::clicked, this, &bw_edit::reset_call);
    row->addWidget(reset);
    // Pushes the reset button to the left end and the controls added after it to the right end.
    row->addStretch();
    show_answers_box = new QCheckBox(text(QStringLiteral("ob_preview.cheat_label")), preview_frame);
    connect(show_answers_box.data(), &QCheckBox::stateChanged, this, &bw_edit::cheat_call);
    row->addWidget(show_answers_box);
    mark_button = new QPushButton(text(QStringLiteral("ob_preview.mark_label")), preview_frame);
    connect(mark_button.data(), &QPushButton::clicked, this, &bw_edit::mark_call);
    row->addWidget(mark_button);
}

// The properties row sits under the screen, below any object panel open
// there: a panel opened near the screen's foot would cover it, since a raised
// object lies above it. The layout view reaches down to the row.
void bw_edit::keep_properties_in_sight()
{
    // Does nothing until the row, the scene and its view exist.
    if (!properties_holder || !edit_scene || !edit_view)
        return;
    // The same place arrange_layout_tab gives the row. It is the highest the row can lie: panels
    // can only push it down from here.
    const qreal home = screen_height + 7;
    qreal top = home;
    // Only what reaches below the screen's foot, looked up through the
    // scene's index: this runs after every change of the scene.
    const QRectF below(0, home, screen_width, 100000);
    // The scene returns single items, so one object can turn up many times through its children.
    // The set keeps each top-level object once, and each is measured once.
    QSet<QGraphicsItem*> raised;
    for (QGraphicsItem* item : edit_scene->items(below))
    {
        QGraphicsItem* object = item->topLevelItem();
        // The row itself is left out, or it would push itself down. What counts is a visible
        // object, raised to a z value of 250 or more, whose data slot 0 names it as a bw_object.
        if (object != properties_holder && object->isVisible() && object->zValue() >= 250
            && object->data(0).toString().startsWith(QLatin1String("bw_object")))
            raised.insert(object);
    }
    for (QGraphicsItem* object : qAsConst(raised))
    {
        // The panel's extent is the union of the boxes of the object's visible direct children.
        // With no visible child the rectangle stays invalid and the object is passed over.
        QRectF panel;
        for (QGraphicsItem* child : object->childItems())
            if (child->isVisible())
                panel |= child->sceneBoundingRect();
        // The lowest panel decides. For a height of 300 home is 307; a panel ending at 350.2 is
        // rounded up to 351 and puts the row at 355, while one ending at 307 or above leaves it at
        // home.
        if (panel.isValid() && panel.bottom() > home)
            top = qMax(top, std::ceil(panel.bottom()) + 4);
    }
    // Moving the row changes the scene, which would bring this method round again, so it moves
    // only when its place differs. top is a whole number here, so the cast loses nothing.
    if (properties_holder->pos().y() != top)
        properties_holder->set_position(0, static_cast<int>(top));
    // The same reach as in arrange_layout_tab, with its 32 pixels of room at the left. The two
    // must be changed together, or the screen would shift when a panel opens.
    const qreal bottom = qMax<qreal>(screen_height - 15, properties_holder->sceneBoundingRect().bottom() + 3);
    const QRectF reach(-32, -15, screen_width + 32, bottom + 15);
    // Set only on a change, for the same reason as the row's place.
    if (edit_view->sceneRect() != reach)
        edit_view->setSceneRect(reach);
}
