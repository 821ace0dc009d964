// Construction of the content editor: members, widgets, connections and the
// stored display settings.
#include "bw_edit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "bw_paste_box.h"
#include "bw_picture_fetch.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_splitter.h"
#include "bw_table_widget.h"
#include "e_form_control_type.h"

#include <functional>

namespace
{

// Calls back whenever the widget it watches is painted.
class paint_watch : public QObject
{
public:
    // The watched widget is also the parent, so the watch is deleted together with it and whoever
    // makes one need not keep the pointer.
    paint_watch(QWidget* watched, std::function<void()> painted) : QObject(watched), painted(std::move(painted))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sees the event before the widget has drawn anything. A callback that needs
        // the finished picture has to put its work off, as the zero timer in build_widgets does.
        // Returning false lets the painting go ahead.
        if (event->type() == QEvent::Paint)
            painted();
        return false;
    }

private:
    std::function<void()> painted;
};

// A picture that is not on disk gives a null icon, with no message.
QIcon load_icon(const QString& name)
{
    QIcon icon;
    const QString path = bw_tag_record::program_folder() + QStringLiteral("/resources/") + name;
    if (QFileInfo::exists(path))
        icon.addFile(path);
    return icon;
}

// Lines of a screen's results text that the pane under the tree always has
// room for, whatever sizes the left splitter was given or remembers.
const int results_pane_lines = 12;

// Keys and defaults are paired by position, so defaults must be at least as long as keys. With
// only left_splitter_size_1 stored, as 140, the defaults 250, 100, 100 give the sizes 250, 140,
// 100.
QList<int> sizes_of(const bw_tag_record& display, const QStringList& keys, const QList<int>& defaults)
{
    QList<int> sizes;
    for (int i = 0; i < keys.size(); ++i)
        sizes << static_cast<int>(display.get_tag_int(keys.at(i), defaults.at(i)));
    return sizes;
}

} // namespace

// The order of the steps matters. clear_editor runs before build_widgets, so it must bear that no
// widget has been made yet. spec has to be filled before build_widgets, since labels, tooltips and
// table headings are read from it through text(). The picture fetches come last and take their
// texts from spec as well.
bw_edit::bw_edit(QWidget* parent, QString spec_text, QString display_settings)
    : QWidget(parent)
{
    // 1.
    tab_index = 0;
    cidhash_stale = false;
    editable = false;
    import_expected = 0;
    import_count = 0;
    importing = false;
    cipher.initialize();
    setObjectName(QStringLiteral("edit_class"));

    // 2.
    build_link.publish_save_done = false;
    build_link.publish_pending = false;
    // A matcher keeps its search table from one search to the next, so the patterns are set once
    // here.
    build_link.end_matcher.setPattern(QByteArrayLiteral("<bwend>"));
    // This pattern is also found inside "<bwend>", one byte further on than the match of
    // end_matcher, so a hit here does not by itself mean that the brackets are missing.
    build_link.end_word_matcher.setPattern(QByteArrayLiteral("bwend"));
    // The space belongs to the pattern, so a longer word beginning with GET does not match. A
    // matcher finds its pattern anywhere in the bytes: whoever needs it at the start of a request
    // must check that the index found is 0.
    build_link.get_matcher.setPattern(QByteArrayLiteral("GET "));
    build_link.post_matcher.setPattern(QByteArrayLiteral("POST "));
    // The numbers are values of e_local_command written out by hand. If that enumeration is
    // renumbered, these four lines have to follow, as the compiler will not notice a difference.
    build_link.build_commands.insert(QStringLiteral("build_ready"), 4);
    build_link.build_commands.insert(QStringLiteral("build_progress"), 8);
    build_link.build_commands.insert(QStringLiteral("build_failed"), 7);
    build_link.build_commands.insert(QStringLiteral("build_finished"), 9);
    // The keys carry the leading dot and are in lower case. The hash compares exactly, so "png" or
    // ".PNG" finds nothing; an extension has to be brought to this form before it is looked up.
    build_link.content_types.insert(QStringLiteral(".html"), QByteArrayLiteral("text/html"));
    build_link.content_types.insert(QStringLiteral(".css"), QByteArrayLiteral("text/css"));
    build_link.content_types.insert(QStringLiteral(".jpg"), QByteArrayLiteral("image/jpg"));
    build_link.content_types.insert(QStringLiteral(".jpeg"), QByteArrayLiteral("image/jpeg"));
    build_link.content_types.insert(QStringLiteral(".gif"), QByteArrayLiteral("image/gif"));
    build_link.content_types.insert(QStringLiteral(".png"), QByteArrayLiteral("image/png"));
    build_link.content_types.insert(QStringLiteral(".bmp"), QByteArrayLiteral("image/bmp"));
    build_link.content_types.insert(QStringLiteral(".ico"), QByteArrayLiteral("image/x-icon"));

    // 3.
    clear_editor(true);

    // 4.
    spec = bw_tag_record(spec_text);
    // The display record lasts only as long as the constructor. What is needed later is copied
    // into spec or into a member below; the splitter sizes and the paste box text are read while
    // the widgets are built.
    const bw_tag_record display(display_settings);
    screen_tab = static_cast<int>(display.get_tag_int(QStringLiteral("last_screen_editing_tab"), 2));
    // Only the layout tab (2) and the preview tab (3) show a screen. A stored 0, 1 or 7 is turned
    // into 2.
    if (screen_tab != 2 && screen_tab != 3)
        screen_tab = 2;
    QString import_dir = display.get_tag(QStringLiteral("last_import_dir"));
    // A remembered folder that has since been removed or renamed is given up for the one
    // folder_path(1) names.
    if (!QDir(import_dir).exists())
        import_dir = bw_tag_record::folder_path(1);
    spec.set_tag(QStringLiteral("last_import_dir"), import_dir);
    // These four options are off unless the display settings say otherwise, while auto_save below
    // is on by default. Copying them into spec gives later code one record to ask.
    for (const char* key : {"show_advanced_controls", "show_text_links", "show_feedbacks", "hide_object_controls"})
        spec.set_tag_int(QLatin1String(key), display.get_tag_int(QLatin1String(key), 0));
    spec.set_tag_int(QStringLiteral("auto_save"), display.get_tag_int(QStringLiteral("auto_save"), 1));
    spec.set_tag(QStringLiteral("browser_list"), display.get_tag(QStringLiteral("browser_list")));

    // 5.
    read_only = true;
    icon_settings = load_icon(QStringLiteral("icon_settings.png"));
    icon_previous_version = load_icon(QStringLiteral("icon_previous_version.png"));
    icon_screen_prep = load_icon(QStringLiteral("icon_screen_edit_prep.png"));
    icon_screen_prep_flagged = load_icon(QStringLiteral("icon_screen_edit_prep_flagged.png"));
    icon_screen_first = load_icon(QStringLiteral("icon_screen_edit_first.png"));
    icon_screen_first_flagged = load_icon(QStringLiteral("icon_screen_edit_first_flagged.png"));
    icon_screen = load_icon(QStringLiteral("icon_screen_edit.png"));
    icon_screen_flagged = load_icon(QStringLiteral("icon_screen_edit_flagged.png"));
    icon_screen_last = load_icon(QStringLiteral("icon_screen_edit_last.png"));
    icon_screen_last_flagged = load_icon(QStringLiteral("icon_screen_edit_last_flagged.png"));

    build_widgets(display);
    // A screen's pictures are fetched before it is built.
    screen_pictures = new bw_picture_fetch(this, text(QStringLiteral("pictures_decoding")),
                                           text(QStringLiteral("pictures_decoding_cancel")));
    // Both fetches are children of the editor and of the same type, so the object name is what
    // tells this one from build_pictures in a search among the children.
    screen_pictures->setObjectName(QLatin1String(bw_picture_fetch::screen_fetch_name));
    build_pictures = new bw_picture_fetch(this, text(QStringLiteral("pictures_decoding")),
                                          text(QStringLiteral("pictures_decoding_cancel")));
    // Only the fetch for screens reports here. When it ends, an empty text is sent, which takes
    // the place of the message sent at its start.
    connect(screen_pictures, &bw_picture_fetch::on_its_way_changed, this, [this](bool on_its_way) {
        emit msg_display(on_its_way ? text(QStringLiteral("pictures_decoding")) : QString());
    });
}

bw_edit::~bw_edit()
{
    // Done first, while the members and the child widgets still exist: the members go after this
    // body, and the children only in the base class destructors after that.
    stop_publishing();
    // The scenes are older children than the screens, so they go first and
    // delete their items while the screens still follow the edit scene's
    // selection. An item once selected tells the scene it leaves from its
    // base destructor, its own parts gone: the screen would reach it half
    // destroyed. Nobody follows the selection of a scene that is going.
    if (edit_scene)
        disconnect(edit_scene, &QGraphicsScene::selectionChanged, nullptr, nullptr);
}

// The text is looked up when it is asked for, and a widget keeps a copy. Changing spec later does
// not change labels that have already been built.
QString bw_edit::text(const QString& key) const
{
    return spec.get_tag(key);
}

// Builds the widget tree from the outside in: the bottom row, the left pane with its splitter,
// then the tabs and the two graphics views. The settings and advanced tabs are filled by methods
// of their own, and connect_controls runs once both are done. display supplies only the remembered
// sizes and the paste text; the labels come from spec.
void bw_edit::build_widgets(const bw_tag_record& display)
{
    // 6. The bottom row, its two buttons one above the other: side by side
    // they held the left pane at 215 pixels, and an 800-pixel screen no
    // longer fitted beside it in the first window.
    auto* bottom_row = new QVBoxLayout;
    publish_button = new QPushButton(text(QStringLiteral("publish.label")), this);
    publish_button->setToolTip(text(QStringLiteral("publish.tooltip")));
    // Without a focus policy, a click on the button leaves the focus where it is. A line edit
    // being typed in therefore does not lose focus through the click, and its editingFinished does
    // not come from it.
    publish_button->setFocusPolicy(Qt::NoFocus);
    bottom_row->addWidget(publish_button);
    create_publish_menu();
    // The click is connected below by the slot's name, which is looked up on the parent at run
    // time. With no parent, or with one that lacks save_button_slot(), the button stays
    // unconnected and no warning is printed.
    save_button = new QPushButton(text(QStringLiteral("individual_save_button_label")), this);
    save_button->setFocusPolicy(Qt::NoFocus);
    bottom_row->addWidget(save_button);
    // The page's save slot lives in a library above this one.
    if (parent() != nullptr && parent()->metaObject()->indexOfSlot("save_button_slot()") >= 0)
        connect(save_button, SIGNAL(clicked()), parent(), SLOT(save_button_slot()));

    // 7. The screen splitter and its left pane.
    screen_splitter = new bw_splitter(this);
    screen_splitter->setOrientation(Qt::Horizontal);
    auto* left_pane = new QWidget(screen_splitter);
    auto* left_layout = new QVBoxLayout(left_pane);
    left_splitter = new bw_splitter(left_pane);
    left_splitter->setOrientation(Qt::Vertical);
    // Made with the editor as parent so that it connects its signals to the editor's slots.
    tree = new bw_screen_tree(this);
    tree->setHeaderLabel(text(QStringLiteral("scns_versions_and_screens.column_label")));
    // The order of adding fixes the index in the splitter: the tree is 0, the categories box 1 and
    // the stack 2. The keys left_splitter_size_0 to left_splitter_size_2 and their defaults rely
    // on that order, so a pane put in between would shift the remembered sizes.
    left_splitter->addWidget(tree);

    categories_box = new QGroupBox(text(QStringLiteral("scns_categories.box_name")), left_splitter);
    categories_box->setToolTip(text(QStringLiteral("scns_categories.tooltip")));
    auto* box_layout = new QVBoxLayout(categories_box);
    categories_area = new QScrollArea(categories_box);
    categories_area->setFrameShape(QFrame::NoFrame);
    categories_area->setBackgroundRole(QPalette::Base);
    // The inner widget takes the width of the area, which is why the horizontal scroll bar can be
    // switched off below. Without this, content wider than the pane would be cut off with no way
    // to reach it.
    categories_area->setWidgetResizable(true);
    categories_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    categories_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(categories_area);
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setSpacing(20);
    categories_area->setWidget(inner);
    box_layout->addWidget(categories_area);
    left_splitter->addWidget(categories_box);
    // A hidden widget takes no room in a splitter, so the tree has this share until the box is
    // shown.
    categories_box->hide();

    left_stack = new QStackedWidget(left_splitter);
    // An empty stored text counts as none, so a paste box that was left empty begins with the
    // start text again.
    const QString paste_text = display.get_tag(QStringLiteral("paste_box_text"));
    paste_box = new bw_paste_box(this, paste_text.isEmpty() ? text(QStringLiteral("pasteboard_start_text")) : paste_text);
    left_stack->addWidget(paste_box);
    results_pane = new QTextEdit(left_stack);
    results_pane->setFrameShape(QFrame::Box);
    results_pane->setReadOnly(true);
    // The splitter keeps to a minimum height even when the sizes given to it are smaller. With a
    // line spacing of 16 pixels and a frame 1 pixel wide this comes to 12 * 16 + 2 * 1 = 194. The
    // frame shape is set before, because the frame's width depends on it.
    results_pane->setMinimumHeight(results_pane_lines * results_pane->fontMetrics().lineSpacing()
                                   + 2 * results_pane->frameWidth());
    left_stack->addWidget(results_pane);
    left_splitter->addWidget(left_stack);
    // The paste box was added first, so it is the stack's current page once the stack is shown,
    // unless another page is chosen meanwhile.
    left_stack->hide();
    // The sizes are matched to the panes by index, so they are set only when the three panes are
    // in the splitter.
    left_splitter->setSizes(sizes_of(display,
                                     {QStringLiteral("left_splitter_size_0"), QStringLiteral("left_splitter_size_1"),
                                      QStringLiteral("left_splitter_size_2")},
                                     {250, 100, 100}));
    left_layout->addWidget(left_splitter);
    left_layout->addLayout(bottom_row);
    // splitterMoved comes from moving a handle, not from setSizes, so restoring the sizes does not
    // reach the slot.
    connect(left_splitter.data(), &QSplitter::splitterMoved, this, &bw_edit::left_splitter_move);
    screen_splitter->addWidget(left_pane);

    // 8. The tabs.
    tabs = new QTabWidget(screen_splitter);
    tabs->setTabPosition(QTabWidget::South);
    tabs->setMinimumWidth(350);
    settings_splitter = new bw_splitter(tabs);
    settings_splitter->setOrientation(Qt::Vertical);
    settings_splitter->setChildrenCollapsible(false);
    // The digit in the object name is the tab's index: settings 0, advanced 1, layout 2, preview
    // 3. screen_tab and the setTabEnabled calls below use the same numbers, so a new tab can only
    // go at the end without changing them.
    settings_splitter->setObjectName(QStringLiteral("tab_0"));
    tabs->addTab(settings_splitter, text(QStringLiteral("scns_tabs.setting_tab_label")));
    advanced_tab = new QWidget(tabs);
    advanced_tab->setObjectName(QStringLiteral("tab_1"));
    tabs->addTab(advanced_tab, text(QStringLiteral("scns_tabs.advanced_tab_label")));
    layout_tab = new QWidget(tabs);
    layout_tab->setObjectName(QStringLiteral("tab_2"));
    tabs->addTab(layout_tab, text(QStringLiteral("scns_tabs.layout_tab_label")));
    preview_tab = new QWidget(tabs);
    preview_tab->setObjectName(QStringLiteral("tab_3"));
    tabs->addTab(preview_tab, text(QStringLiteral("scns_tabs.preview_tab_label")));
    // Both screen tabs begin disabled, and the settings tab, added first, is the current one. The
    // remembered screen_tab is not applied here.
    tabs->setTabEnabled(2, false);
    tabs->setTabEnabled(3, false);
    // Connected after the tabs have been added: the first addTab already changes the current
    // index, and screens_tab_changed would then run on an editor that is only half built.
    connect(tabs.data(), &QTabWidget::currentChanged, this, &bw_edit::screens_tab_changed);
    screen_splitter->addWidget(tabs);
    // With stretch 0 against 10, the left pane keeps its width when the window grows, and the tabs
    // take the gain.
    screen_splitter->setStretchFactor(0, 0);
    screen_splitter->setStretchFactor(1, 10);
    screen_splitter->setChildrenCollapsible(false);
    // First 190 pixels: the tree's lines ("Next version" under its icon)
    // show whole, and an 800-pixel screen still fits beside them in the
    // first window.
    screen_splitter->setSizes({static_cast<int>(display.get_tag_int(QStringLiteral("screen_splitter_size"), 190))});

    // 9, 10, 11.
    build_settings_tab(display);
    // Both tabs have to be complete before connect_controls, which silently passes over a control
    // that has no widget. A control built later would show but do nothing.
    build_advanced_tab();
    // 12.
    connect_controls();

    // 13. The layout and preview tabs.
    // No margins above and below the views: at the first size a screen of
    // 600 and its properties row under it fit the layout tab whole only so.
    auto* layout_layout = new QVBoxLayout(layout_tab);
    layout_layout->setSpacing(0);
    layout_layout->setContentsMargins(layout_layout->contentsMargins().left(), 0,
                                      layout_layout->contentsMargins().right(), 0);
    toolbar_strip = new QFrame(layout_tab);
    layout_layout->addWidget(toolbar_strip);
    // A scene that is given a rectangle does not grow with its items. The 100 by 100 here is only
    // a beginning, and the rectangle has to be set again to suit a screen. The editor is the
    // scene's parent and deletes it.
    edit_scene = new QGraphicsScene(0, 0, 100, 100, this);
    edit_view = new QGraphicsView(edit_scene, layout_tab);
    // The properties row follows a panel opened near the screen's foot, looked
    // at once the view has drawn a change. Not through the scene's changed
    // signal: connected, it puts the scene and its views back on their old
    // way of updating, which repaints only where items are now, and the
    // outlines of a panel swinging in were left behind.
    auto* follow = new QTimer(this);
    // A single shot of zero length fires when control is back in the event loop, after the paint
    // event that started it. Several paints before that only start it again, so they lead to one
    // check together.
    follow->setSingleShot(true);
    follow->setInterval(0);
    connect(follow, &QTimer::timeout, this, [this] { keep_properties_in_sight(); });
    // A graphics view draws its scene on its viewport, so the paint events to watch go there; a
    // filter on the view itself would miss them.
    new paint_watch(edit_view->viewport(), [follow] { follow->start(); });
    edit_view->setFrameShape(QFrame::NoFrame);
    // With the top alone asked for, a screen smaller than the view lies at the top but is still
    // centred from left to right. The preview view keeps the default, which centres both ways.
    edit_view->setAlignment(Qt::AlignTop);
    layout_layout->addWidget(edit_view);
    auto* preview_layout = new QVBoxLayout(preview_tab);
    preview_layout->setSpacing(0);
    // The margins are taken from the layout tab, so both views get the same room at the sides and
    // none is lost above and below.
    preview_layout->setContentsMargins(layout_layout->contentsMargins());
    preview_strip = new QFrame(preview_tab);
    preview_layout->addWidget(preview_strip);
    preview_scene = new QGraphicsScene(0, 0, 100, 100, this);
    preview_view = new QGraphicsView(preview_scene, preview_tab);
    preview_view->setFrameShape(QFrame::NoFrame);
    preview_layout->addWidget(preview_view);
    // A view keeps its scroll when it is shown or resized: centred on the
    // point it last showed, a view first laid out hidden opened its screen
    // with the top scrolled away.
    for (QGraphicsView* view : {edit_view.data(), preview_view.data()})
    {
        view->setTransformationAnchor(QGraphicsView::NoAnchor);
        view->setResizeAnchor(QGraphicsView::NoAnchor);
        // A screen just shown stays at its top while its view is laid out,
        // until the view is scrolled, by the author or by the editor bringing
        // an object into sight: a later change of the scene's size must not
        // pull it back under the author's mouse.
        for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        {
            // While views_at_top holds, each new range sends the bar back to its start. If a scene
            // grows to 900 pixels in a view of 600, the range becomes 0 to 300 and the value is
            // set to 0. The flag tells the valueChanged handler below that this move is the
            // editor's own, and it gets its old value back on return.
            connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int) {
                if (!views_at_top)
                    return;
                const QScopedValueRollback<bool> ours(moving_views_to_top, true);
                bar->setValue(minimum);
            });
            // Leaving the minimum by anything but the move above ends the hold. views_at_top is
            // one flag for the four bars, so scrolling one view releases the other too. Scrolling
            // back to the top does not set it again.
            connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
                if (!moving_views_to_top && value != bar->minimum())
                    views_at_top = false;
            });
            // An action on the bar counts as scrolling even when the value stays the same, such as
            // a step up at the very top, which valueChanged would not report.
            connect(bar, &QScrollBar::actionTriggered, this, [this](int) { views_at_top = false; });
        }
    }

    // 14.
    auto* own_layout = new QVBoxLayout(this);
    own_layout->setContentsMargins(own_layout->contentsMargins().left(), 0, own_layout->contentsMargins().right(), 0);
    own_layout->addWidget(screen_splitter);
}

// Fills the settings splitter with two parts: the results rules above, the categories and test
// controls below. Each bw_form_control makes its widgets in build, and may make none, so its
// pointers are tested before they go into a layout.
void bw_edit::build_settings_tab(const bw_tag_record& display)
{
    // 9. Results rules.
    auto* rules_part = new QWidget(settings_splitter);
    auto* rules_layout = new QVBoxLayout(rules_part);
    bw_form_control rule_label;
    rule_label.build(rules_part, e_form_control_type::label, text(QStringLiteral("rrule_label")),
                     QStringLiteral("rrule_label"));
    if (rule_label.text_label)
        rules_layout->addWidget(rule_label.text_label);
    // The number of columns follows from the headings: "a,b,c" gives three. An empty heading text
    // still gives one column, because splitting an empty string leaves one empty part. A heading
    // cannot itself contain a comma.
    results_rules_table = new bw_table_widget(100, text(QStringLiteral("rrule_headers")).split(QLatin1Char(',')).size(),
                                              rules_part, text(QStringLiteral("rrule_headers")).split(QLatin1Char(',')),
                                              9, text(QStringLiteral("results_rules_table_widths")));
    // Set for this table only; the categories table keeps the default.
    results_rules_table->rows_fit_their_text = true;
    rules_layout->addWidget(results_rules_table);
    rules_overflow_label = new QLabel(text(QStringLiteral("rrule_overflow_label")), rules_part);
    // While hidden, the label takes no room in the layout; shown, it stands directly under the
    // table.
    rules_overflow_label->hide();
    rules_layout->addWidget(rules_overflow_label);
    // Taken before any row can have been moved, so restoring this state puts the rows back in
    // their first order. It has to stay ahead of any code that moves rows.
    rules_row_order = results_rules_table->verticalHeader()->saveState();
    connect(results_rules_table.data(), &QTableWidget::cellClicked, this, &bw_edit::results_cell_clicked);
    // sectionMoved comes from a move made by code through moveSection as well as from one dragged
    // by the author, so the slot hears both.
    connect(results_rules_table->verticalHeader(), &QHeaderView::sectionMoved, this, &bw_edit::rule_row_moved);
    settings_splitter->addWidget(rules_part);

    // 10. Categories and the test controls.
    auto* second = new QWidget(settings_splitter);
    auto* second_layout = new QVBoxLayout(second);
    auto* grid = new QGridLayout;
    category_label.build(second, e_form_control_type::label, text(QStringLiteral("category_label")),
                         QStringLiteral("category_label"));
    if (category_label.text_label)
        grid->addWidget(category_label.text_label, 0, 0, 1, 3);
    const QStringList category_headers = text(QStringLiteral("category_headers")).split(QLatin1Char(','));
    categories_table = new bw_table_widget(100, category_headers.size(), second, category_headers, 10,
                                           text(QStringLiteral("categories_table_widths")));
    // As with the rules table, the header's state is kept while the rows still stand in their
    // first order.
    categories_row_order = categories_table->verticalHeader()->saveState();
    connect(categories_table.data(), &QTableWidget::cellClicked, this, &bw_edit::categories_cell_clicked);
    connect(categories_table->verticalHeader(), &QHeaderView::sectionMoved, this, &bw_edit::category_row_moved);
    grid->addWidget(categories_table, 1, 0, 1, 3);
    categories_overflow_label = new QLabel(text(QStringLiteral("category_overflow_label")), second);
    categories_overflow_label->hide();
    grid->addWidget(categories_overflow_label, 2, 0, 1, 3);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(2, 2);
    controls_group_box.build(second, e_form_control_type::group_box, text(QStringLiteral("controls_group_box")),
                             QStringLiteral("controls_group_box"));
    if (controls_group_box.group_box)
    {
        // Rows of three, so the settings tab fits the window's first size.
        auto* row = new QGridLayout(controls_group_box.group_box);
        int place = 0;
        // place counts only the controls that were made, so a missing one leaves no gap. With six
        // check boxes, the confidence label gets place 6, row 2 and column 0, and its combo box
        // place 7, row 2 and column 1. With one check box missing, the label moves to row 1,
        // column 2, and the combo box to row 2, column 0.
        const auto add_control = [row, &place](QWidget* control) { row->addWidget(control, place / 3, place % 3); ++place; };
        // boxes and keys are paired by position and must be kept in the same order, which is also
        // the order on the screen. A key serves twice, for the label's text in spec and as the
        // name handed to build.
        const QList<bw_form_control*> boxes = {&control_mark_button,     &control_cheat_button,
                                               &control_pause_button,    &control_finish_button,
                                               &control_unfinished_menu, &control_raise_issue_option};
        const QStringList keys = {QStringLiteral("control_mark_button"),     QStringLiteral("control_cheat_button"),
                                  QStringLiteral("control_pause_button"),    QStringLiteral("control_finish_button"),
                                  QStringLiteral("control_unfinished_menu"), QStringLiteral("control_raise_issue_option")};
        for (int i = 0; i < boxes.size(); ++i)
        {
            boxes.at(i)->build(controls_group_box.group_box, e_form_control_type::check_box, text(keys.at(i)),
                               keys.at(i));
            if (boxes.at(i)->check_box)
                add_control(boxes.at(i)->check_box);
        }
        control_confidence_menu.build(controls_group_box.group_box, e_form_control_type::combo_box,
                                      text(QStringLiteral("control_confidence_menu")),
                                      QStringLiteral("control_confidence_menu"));
        if (control_confidence_menu.label)
            add_control(control_confidence_menu.label);
        if (control_confidence_menu.combo_box)
            add_control(control_confidence_menu.combo_box);
        grid->addWidget(controls_group_box.group_box, 3, 0, 1, 3);
    }
    second_layout->addLayout(grid);
    settings_splitter->addWidget(second);
    // The sizes act as weights when they do not add up to the splitter's height: 150 and 250 in a
    // height of 600 become 225 and 375, as far as the minimum sizes of the parts allow.
    settings_splitter->setSizes(sizes_of(display,
                                         {QStringLiteral("settings_splitter_size_0"),
                                          QStringLiteral("settings_splitter_size_1")},
                                         {150, 250}));
    connect(settings_splitter.data(), &QSplitter::splitterMoved, this, &bw_edit::setting_splitter_move);
}

// Builds one group after another, from the top of the tab down. The controls inside a group are
// built only when its group box was made; otherwise they stay without widgets, and
// connect_controls later passes over them.
void bw_edit::build_advanced_tab()
{
    // 11.
    auto* layout = new QVBoxLayout(advanced_tab);
    layout->setSpacing(20);
    QWidget* page = advanced_tab;
    // A control goes on the tab page unless a parent is named. The key serves both to find the
    // text in spec and as the control's name.
    auto build = [this, page](bw_form_control& control, int type, const char* key, QWidget* parent = nullptr) {
        control.build(parent ? parent : page, type, text(QLatin1String(key)), QLatin1String(key));
    };

    auto* top = new QGridLayout;
    build(screen_selection_group_box, e_form_control_type::group_box, "screen_selection_group_box");
    if (screen_selection_group_box.group_box)
    {
        QGroupBox* box = screen_selection_group_box.group_box;
        auto* g = new QGridLayout(box);
        // Both radio buttons get the same box as parent, which is what makes them exclude each
        // other. With different parents, both could be on at once.
        build(show_all_screens, e_form_control_type::radio_button, "show_all_screens", box);
        build(randomly_select_screens, e_form_control_type::radio_button, "randomly_select_screens", box);
        build(random_select_number, e_form_control_type::spin_box, "random_select_number", box);
        if (show_all_screens.radio_button)
            g->addWidget(show_all_screens.radio_button, 0, 0);
        if (randomly_select_screens.radio_button)
            g->addWidget(randomly_select_screens.radio_button, 1, 0);
        // The number stands in the row of the random choice it belongs to, not in that of
        // show_all_screens.
        if (random_select_number.spin_box)
            g->addWidget(random_select_number.spin_box, 1, 1);
        // The box spans two rows, so that the options box and the id line under it fit beside it.
        top->addWidget(box, 0, 0, 2, 1);
    }
    build(screen_options_group_box, e_form_control_type::group_box, "screen_options_group_box");
    if (screen_options_group_box.group_box)
    {
        QGroupBox* box = screen_options_group_box.group_box;
        auto* v = new QVBoxLayout(box);
        build(forward_only, e_form_control_type::check_box, "forward_only", box);
        build(random_screen_order, e_form_control_type::check_box, "random_screen_order", box);
        if (forward_only.check_box)
            v->addWidget(forward_only.check_box);
        if (random_screen_order.check_box)
            v->addWidget(random_screen_order.check_box);
        top->addWidget(box, 0, 1, 1, 2);
    }
    // The id belongs to no group, so it is built on the page itself. Its label and field fill the
    // two columns that the options box spans above them.
    build(cuid, e_form_control_type::line_edit, "cuid");
    if (cuid.label)
        top->addWidget(cuid.label, 1, 1, Qt::AlignRight);
    if (cuid.line_edit)
        top->addWidget(cuid.line_edit, 1, 2);
    // The stretches 2, 1 and 1 give about half of the width to the selection box: of 800 pixels,
    // roughly 400, 200 and 200.
    top->setColumnStretch(0, 2);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);
    // Added to the layout's own spacing of 20, to set the groups further apart.
    layout->addSpacing(8);

    build(feedback_group_box, e_form_control_type::group_box, "feedback_group_box");
    if (feedback_group_box.group_box)
    {
        QGroupBox* box = feedback_group_box.group_box;
        auto* row = new QHBoxLayout(box);
        build(feedback_show_overall_score_button, e_form_control_type::check_box, "feedback_show_overall_score_button", box);
        build(feedback_show_feedback_rules_button, e_form_control_type::check_box, "feedback_show_feedback_rules_button", box);
        build(feedback_show_ticks_button, e_form_control_type::check_box, "feedback_show_ticks_button", box);
        build(feedback_percent_or_score, e_form_control_type::combo_box, "feedback_percent_or_score", box);
        for (bw_form_control* c : {&feedback_show_overall_score_button, &feedback_show_feedback_rules_button,
                                   &feedback_show_ticks_button})
            if (c->check_box)
                row->addWidget(c->check_box);
        if (feedback_percent_or_score.label)
            row->addWidget(feedback_percent_or_score.label);
        if (feedback_percent_or_score.combo_box)
            row->addWidget(feedback_percent_or_score.combo_box);
        layout->addWidget(box);
    }
    layout->addSpacing(8);

    build(time_limit_group_box, e_form_control_type::group_box, "time_limit_group_box");
    if (time_limit_group_box.group_box)
    {
        QGroupBox* box = time_limit_group_box.group_box;
        auto* row = new QHBoxLayout(box);
        row->setSpacing(10);
        build(time_limit_number, e_form_control_type::spin_box, "time_limit_number", box);
        build(time_limit_countdown, e_form_control_type::check_box, "time_limit_countdown", box);
        build(time_limit_warning, e_form_control_type::spin_box, "time_limit_warning", box);
        // Equal stretches share the row evenly between the controls that were made.
        if (time_limit_number.spin_box)
            row->addWidget(time_limit_number.spin_box, 1);
        if (time_limit_countdown.check_box)
            row->addWidget(time_limit_countdown.check_box, 1);
        if (time_limit_warning.spin_box)
            row->addWidget(time_limit_warning.spin_box, 1);
        // clicked comes when the author clicks the box's check mark, not when code calls
        // setChecked, so filling the editor does not run the slot. It is connected here because
        // the lists in connect_controls hold no group boxes.
        connect(box, &QGroupBox::clicked, this, &bw_edit::time_limit_slot);
        layout->addWidget(box);
    }
    layout->addSpacing(8);

    build(try_again_group_box, e_form_control_type::group_box, "try_again_group_box");
    if (try_again_group_box.group_box)
    {
        QGroupBox* box = try_again_group_box.group_box;
        auto* row = new QHBoxLayout(box);
        row->setSpacing(10);
        build(try_again_keep_result, e_form_control_type::check_box, "try_again_keep_result", box);
        build(try_again_wipe_answers, e_form_control_type::check_box, "try_again_wipe_answers", box);
        build(try_again_extra_time, e_form_control_type::spin_box, "try_again_extra_time", box);
        if (try_again_keep_result.check_box)
            row->addWidget(try_again_keep_result.check_box);
        if (try_again_wipe_answers.check_box)
            row->addWidget(try_again_wipe_answers.check_box);
        if (try_again_extra_time.spin_box)
            row->addWidget(try_again_extra_time.spin_box);
        layout->addWidget(box);
    }
    layout->addSpacing(8);

    build(visual_appearance_group_box, e_form_control_type::group_box, "visual_appearance_group_box");
    if (visual_appearance_group_box.group_box)
    {
        QGroupBox* box = visual_appearance_group_box.group_box;
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        build(visual_style, e_form_control_type::combo_box, "visual_style", box);
        build(screen_size, e_form_control_type::combo_box, "screen_size", box);
        build(results_template, e_form_control_type::combo_box, "results_template", box);
        for (bw_form_control* c : {&visual_style, &screen_size, &results_template})
        {
            if (c->label)
                row->addWidget(c->label, 0, Qt::AlignRight | Qt::AlignVCenter);
            if (c->combo_box)
                row->addWidget(c->combo_box);
        }
        v->addLayout(row);
        // This field is made directly and not through a bw_form_control. Without the group box it
        // is never made, so code that uses it must allow for a null pointer, as connect_controls
        // does.
        custom_results_template = new QPlainTextEdit(box);
        custom_results_template->setToolTip(text(QStringLiteral("results_template_custom_tooltip")));
        v->addWidget(custom_results_template);
        layout->addWidget(box);
    }
    // Gives spare height a place below the last group, so that the groups are not spread down the
    // tab.
    layout->addStretch();
}

// Each list pairs a control with the slot that takes its signal; a new control needs its line here
// to have any effect. The method must run only once for an editor: a second run would make a
// second set of connections, and each change would then reach its slot twice.
void bw_edit::connect_controls()
{
    // 12. A control whose definition made no widget is not connected.
    const QList<QPair<bw_form_control*, void (bw_edit::*)(int)>> check_boxes = {
        {&control_mark_button, &bw_edit::control_mark_button_slot},
        {&control_cheat_button, &bw_edit::control_cheat_button_slot},
        {&control_pause_button, &bw_edit::control_pause_button_slot},
        {&control_finish_button, &bw_edit::control_finish_button_slot},
        {&control_unfinished_menu, &bw_edit::control_show_unfinised_menu_slot},
        {&control_raise_issue_option, &bw_edit::control_show_raise_issue_option_slot},
        {&forward_only, &bw_edit::screen_options_forward_only_slot},
        {&random_screen_order, &bw_edit::screen_options_random_order_slot},
        {&feedback_show_overall_score_button, &bw_edit::feedback_show_overall_score_button_slot},
        {&feedback_show_feedback_rules_button, &bw_edit::feedback_show_feedback_rules_button_slot},
        {&feedback_show_ticks_button, &bw_edit::feedback_show_ticks_button_slot},
        {&time_limit_countdown, &bw_edit::time_limit_show_countdown_slot},
        {&try_again_keep_result, &bw_edit::try_again_keep_result_slot},
        {&try_again_wipe_answers, &bw_edit::try_again_wipe_slot}};
    // stateChanged carries a Qt::CheckState, not a bool: 0 for unchecked and 2 for checked. A slot
    // that compares the value with 1 would miss a checked box.
    for (const auto& pair : check_boxes)
        if (pair.first->check_box)
            connect(pair.first->check_box.data(), &QCheckBox::stateChanged, this, pair.second);

    const QList<QPair<bw_form_control*, void (bw_edit::*)(bool)>> radios = {
        {&show_all_screens, &bw_edit::select_screens_show_all_slot},
        {&randomly_select_screens, &bw_edit::select_screens_random_slot}};
    // Changing the choice makes both buttons emit, one with false and one with true, so a slot has
    // to look at its argument and not take the call itself for a choice.
    for (const auto& pair : radios)
        if (pair.first->radio_button)
            connect(pair.first->radio_button.data(), &QRadioButton::toggled, this, pair.second);

    const QList<QPair<bw_form_control*, void (bw_edit::*)(int)>> spins = {
        {&random_select_number, &bw_edit::select_screens_random_number_slot},
        {&time_limit_number, &bw_edit::time_limit_number_slot},
        {&time_limit_warning, &bw_edit::time_limit_warning_slot},
        {&try_again_extra_time, &bw_edit::try_again_extra_time_slot}};
    // valueChanged comes from setValue as well as from the author's typing, so filling the control
    // from code reaches the slot too.
    for (const auto& pair : spins)
        if (pair.first->spin_box)
            connect(pair.first->spin_box.data(), QOverload<int>::of(&QSpinBox::valueChanged), this, pair.second);

    const QList<QPair<bw_form_control*, void (bw_edit::*)(int)>> combos = {
        {&control_confidence_menu, &bw_edit::control_confidence_menu_slot},
        {&feedback_percent_or_score, &bw_edit::control_show_percent_or_score_slot},
        {&visual_style, &bw_edit::visual_style_slot},
        {&screen_size, &bw_edit::screen_size_slot},
        {&results_template, &bw_edit::results_template_slot}};
    // The index also changes when code fills or clears the list, and it is -1 when nothing is
    // selected, so the slots have to be ready for that value.
    for (const auto& pair : combos)
        if (pair.first->combo_box)
            connect(pair.first->combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    pair.second);

    if (cuid.line_edit)
    {
        // textEdited comes only from the author's typing. Text put in with setText does not reach
        // unique_id_slot, so showing a stored id cannot be taken for a new entry.
        connect(cuid.line_edit.data(), &QLineEdit::textEdited, this, &bw_edit::unique_id_slot);
        // While typing the id keeps what was typed; left, it shows the id as stored.
        connect(cuid.line_edit.data(), &QLineEdit::editingFinished, this, [this] {
            // Runs on Return as well as when the field loses the focus, but not while the editor
            // is updating its controls. unique_id_of makes the stored form from what was typed,
            // and only then does the field show it.
            if (!updating && cuid.line_edit)
                bw_form_control::show_as_sent(cuid.line_edit, unique_id_of(cuid.line_edit->text()));
        });
    }
    // Unlike textEdited above, textChanged also comes when code sets the text, so loading a
    // template calls the slot as typing does.
    if (custom_results_template)
        connect(custom_results_template.data(), &QPlainTextEdit::textChanged, this,
                &bw_edit::custom_results_template_slot);
}
