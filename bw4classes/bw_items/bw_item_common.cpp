// Members, construction, selection, visibility and layout shared by every item class.
#include "bw_item_common.h"

#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_text_link.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPen>
#include <QtMath>

namespace
{
void set_visible(QGraphicsItem* item, bool visible)
{
    // Callers pass readouts and frames without testing them, since several exist only in edit mode
    // or for some kinds.
    if (item)
        item->setVisible(visible);
}

// True when a step of the name, between slashes or backslashes, is "..".
bool has_parent_step(const QString& name)
{
    // Each step is compared whole. In "a/../b" the step ending at i = 4 is "..", so the result is
    // true, while "a..b" is one step and passes.
    int start = 0;
    // The loop runs one past the last character, so the final step, which has no slash after it,
    // is tested by the same code.
    for (int i = 0; i <= name.size(); ++i)
        if (i == name.size() || name.at(i) == QLatin1Char('/') || name.at(i) == QLatin1Char('\\'))
        {
            if (QStringView(name).mid(start, i - start) == QLatin1String(".."))
                return true;
            start = i + 1;
        }
    return false;
}
}

void bw_item_common::set_style_sheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

bw_item_common::bw_item_common(QGraphicsItem* self, int kind) : self(self), kind(kind)
{
}

bw_item_common::~bw_item_common() = default;

// Gives the first part of the option keys; callers append ".layer", ".width" and the like. Related
// kinds share one set of texts: a drag item reads the text keys, audio and video the shape keys,
// feedback the picture keys. An unlisted kind falls back to the text keys.
QString bw_item_common::prefix() const
{
    switch (kind)
    {
    case bwob_text:
    case bwob_drag:
        return "ob_graphic_text";
    case bwob_shape:
    case bwob_audio:
    case bwob_video:
        return "ob_graphic_shape";
    case bwob_picture:
    case bwob_feedback:
        return "ob_graphic_picture";
    case bwob_button:
    case bwob_start_button:
        return "ob_graphic_button";
    case bwob_hotspot:
        return "ob_graphic_hotspot";
    case bwob_true_false:
        return "ob_graphic_true_false";
    case bwob_menu:
        return "ob_graphic_menu";
    case bwob_field:
        return "ob_graphic_field";
    }
    return "ob_graphic_text";
}

// The two kinds left out take a fixed height from resting_z and get neither a layer menu nor a
// lock box.
bool bw_item_common::has_layer() const
{
    return kind != bwob_feedback && kind != bwob_start_button;
}

bool bw_item_common::has_results_menu() const
{
    return kind == bwob_text || kind == bwob_drag || kind == bwob_button || kind == bwob_true_false
           || kind == bwob_hotspot || kind == bwob_menu || kind == bwob_field;
}

bool bw_item_common::has_size_readouts() const
{
    return kind != bwob_button && kind != bwob_true_false && kind != bwob_start_button && kind != bwob_feedback;
}

int bw_item_common::link_type_of_icon() const
{
    return kind == bwob_picture ? 1 : 0;
}

// The stacking height of an item that is not raised. The layer menu offers 1 to 10, so feedback at
// 30 and the start button at 40 lie above every layer chosen there, and above a placed drag item
// at 25.
int bw_item_common::resting_z() const
{
    if (kind == bwob_feedback)
        return 30;
    if (kind == bwob_start_button)
        return 40;
    return layer;
}

// Must be called from the derived class, not from this class's constructor, because it calls the
// pure virtual apply_size. The order inside matters: options are read before any option() call,
// item_data before the position, and the size is applied before boundingRect is used for the
// frames.
void bw_item_common::build_common(bw_object* the_owner, QString id, QString data, style_context the_style, int grid,
                                  QString screen_options, bool is_edit, bool is_fixed)
{
    owner = the_owner;
    style = the_style;
    grid_size = grid;
    edit = is_edit;
    fixed = is_fixed;
    item_id = id;
    // The selected flag lives in the owner, not in the item, so a newly built item has to clear
    // it.
    if (owner)
        owner->selected = false;

    options = bw_tag_record(screen_options);
    // Keeps the opacity at 0.5 or more: 0.3 becomes 0.5 and 0.8 stays. At 1 or above the
    // setOpacity calls below are skipped.
    shading_opacity = qMax(0.5, bw_option_cache::get_tag_double(options, "shading_opacity", 0));
    item_data = bw_tag_record(data);
    self->setData(0, id);

    // The position element found once, not once per value.
    const bw_tag_record position(item_data.get_tag("position"));
    left = static_cast<int>(position.get_tag_int("left", 0));
    top = static_cast<int>(position.get_tag_int("top", 0));
    // These kinds fall back to 100 by 100, text and drag items to 100 by 50, the rest to 50 by 50.
    const bool hundred = kind == bwob_hotspot || kind == bwob_shape || kind == bwob_video || kind == bwob_audio
                         || kind == bwob_field || kind == bwob_menu;
    const bool text_like = kind == bwob_text || kind == bwob_drag;
    width = static_cast<int>(position.get_tag_int("width", hundred || text_like ? 100 : 50));
    height = static_cast<int>(position.get_tag_int("height", hundred ? 100 : 50));
    // Audio is shown 30 high whatever height its data holds.
    if (kind == bwob_audio)
        height = 30;
    // Narrow answer kinds are shown at their least width; the data keeps its value.
    if (kind == bwob_field || kind == bwob_menu)
        width = qMax(width, min_width());
    show_advanced = option("show_advanced_controls") == "1";
    show_links = option("show_text_links") == "1";
    self->setPos(left, top);
    apply_size(width, height);

    layer = static_cast<int>(item_data.get_tag_int("layer", 1));
    self->setZValue(resting_z());

    // Taken after apply_size, since the selection, shading and highlight frames below are all
    // built from this rectangle.
    const QRectF r = self->boundingRect();
    if (edit)
    {
        self->setCursor(Qt::OpenHandCursor);
        self->setFlag(QGraphicsItem::ItemIsSelectable);
        self->setFlag(QGraphicsItem::ItemIsFocusable);
        self->setAcceptHoverEvents(true);
        if (!fixed && accepts_text_drops())
            self->setAcceptDrops(true);
        const QString title = option("ob_graphic_text.set_all");
        x_readout = new bw_number_display(self, owner, cv_left, option(prefix() + ".left"), title, fixed, left);
        x_readout->setPos(-25, 0);
        y_readout = new bw_number_display(self, owner, cv_top, option(prefix() + ".top"), title, fixed, top);
        y_readout->setPos(1, -15);
        if (has_size_readouts())
        {
            width_readout =
                new bw_number_display(self, owner, cv_width, option(prefix() + ".width"), title, fixed, width);
            // Text and drag items get a width readout but no height readout; set_selected puts
            // their height in the tooltip instead.
            if (kind != bwob_text && kind != bwob_drag)
                height_readout = new bw_number_display(self, owner, cv_height, option(prefix() + ".height"),
                                                       title, fixed, height);
        }
        build_panel();

        selection_frame = new QGraphicsRectItem(r, self);
        selection_frame->setPen(QPen(QBrush(Qt::blue), 1, Qt::DotLine));
        selection_frame->hide();

        // The margins leave room for the readouts at the left and top. An item rectangle of 100 by
        // 50 gives a panel of 152 by 90, starting 32 to the left and 20 above.
        shading_panel = new QGraphicsRectItem(r.adjusted(-32, -20, 20, 20), self);
        // Children are normally drawn over their parent; without this flag the filled panel would
        // cover the item.
        shading_panel->setFlag(QGraphicsItem::ItemStacksBehindParent);
        if (shading_opacity < 1)
            shading_panel->setOpacity(shading_opacity);
        shading_panel->setPen(QPen(QBrush(Qt::blue), 1, Qt::SolidLine));
        shading_panel->setBrush(QBrush(QColor("#e6e6e6")));
        shading_panel->hide();
    }
    else if (kind == bwob_button || kind == bwob_hotspot || kind == bwob_menu || kind == bwob_field
             || kind == bwob_start_button)
    {
        self->setAcceptHoverEvents(true);
    }

    // In preview these four kinds get no highlight frame, so highlight_frame must be tested before
    // use, as highlight and set_selected do.
    const bool edit_only_highlight =
        kind == bwob_picture || kind == bwob_shape || kind == bwob_audio || kind == bwob_video;
    if (edit || !edit_only_highlight)
    {
        highlight_frame = new QGraphicsRectItem(r, self);
        highlight_frame->setPen(QPen(QBrush(Qt::red), 3, Qt::SolidLine));
        if (shading_opacity < 1)
            highlight_frame->setOpacity(shading_opacity);
        // The frame keeps its own opacity even when the item itself is made translucent.
        highlight_frame->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        highlight_frame->hide();
    }
    // Runs last, so a kind's override finds the frames and the common panel parts already built.
    use_style(style);
}

// The common panel parts: results-text menu, layer menu, lock, note, hide and
// autostart boxes, and the link icons. The kinds add their own panels.
void bw_item_common::build_panel()
{
    const QString p = prefix();
    // A fixed item still gets its controls, but they are not connected to the owner and are
    // disabled further down.
    const bool wire = owner && !fixed;
    if (has_results_menu())
    {
        auto* combo = new QComboBox;
        combo->setFixedWidth(qMax(width, 120));
        results_text_menu = combo;
        results_holder = bw_button_holder::hidden_holder(self, combo, 0, 0, 1, 102);
        // Membership of advanced_holders is what ties a control to the show_advanced setting;
        // show_controls, hide_controls and the setters walk this list.
        advanced_holders.append(results_holder);
        if (wire)
            owner->connect_results_text_menu(combo);
    }
    if (has_layer())
    {
        auto* combo = new QComboBox;
        combo->setMaxVisibleItems(10);
        combo->setFixedWidth(100);
        layer_menu = combo;
        // Filled once embedded: its width is fixed, and entries added later
        // are not measured for a width the holder would drop.
        layer_holder = bw_button_holder::hidden_holder(self, combo, 0, 0, 1, 101);
        // Each lookup searches the whole options text: once per word, not per entry.
        const QString word = option(p + ".layer");
        QStringList entries;
        // Entry n stands for layer n and sits at index n - 1. The first entry also carries the
        // "back" word and the tenth the "front" word.
        for (int n = 1; n <= 10; ++n)
        {
            QString entry = word + " " + QString::number(n);
            if (n == 1)
                entry += " " + option(p + ".back");
            if (n == 10)
                entry += " " + option(p + ".front");
            entries.append(entry);
        }
        combo->addItems(entries);
        // Layer 3 selects index 2. Layer 0 would give -1, which Qt takes as no selection.
        combo->setCurrentIndex(layer - 1);
        advanced_holders.append(layer_holder);

        // Makes one check box from its option text and its stored state, and hands back both the
        // box and its holder through the two reference parameters.
        auto make_box = [&](QString key, QString data_key, QPointer<QCheckBox>& box,
                            QPointer<bw_button_holder>& holder) {
            auto* check = new QCheckBox(option(key));
            // The panel shows through round the box. A transparent palette
            // would do that too, but the style draws the box's outline in a
            // shade of that ground and the box would not show until ticked.
            check->setAttribute(Qt::WA_NoSystemBackground);
            check->resize(check->sizeHint());
            // The stored number is a Qt::CheckState: 0 is unchecked, 1 partly checked and 2
            // checked, so a plain 1 does not mean ticked.
            check->setCheckState(static_cast<Qt::CheckState>(item_data.get_tag_int(data_key, 0)));
            box = check;
            holder = bw_button_holder::hidden_holder(self, check, 0, 0, 1, 100);
            advanced_holders.append(holder);
        };
        make_box(p + ".lock", "locked", lock_box, lock_holder);
        if (kind == bwob_text)
            make_box(p + ".note", "note", note_box, note_holder);
        if (kind == bwob_text || kind == bwob_shape || kind == bwob_video || kind == bwob_audio)
            make_box(p + ".hide", "hidden", hide_box, hide_holder);
        if (kind == bwob_audio)
            make_box(p + ".autostart", "autostart", autostart_box, autostart_holder);
        // Connected only after the index and the check states have been loaded, so loading them is
        // not reported to the owner as a change. The lock box is made for every kind that gets
        // here; the other boxes depend on the kind and are tested.
        if (wire)
        {
            owner->connect_layer_menu(layer_menu);
            owner->connect_lock_check_box(lock_box);
            if (note_box)
                owner->connect_note_check_box(note_box);
            if (hide_box)
                owner->connect_hide_check_box(hide_box);
            if (autostart_box)
                owner->connect_autostart(autostart_box);
        }
        // Reaches just the holders listed by now; one that is added later has to be disabled by
        // whoever adds it.
        for (QPointer<bw_button_holder>& h : advanced_holders)
            h->widget()->setEnabled(!fixed);
    }

    if (kind == bwob_button || kind == bwob_true_false || kind == bwob_hotspot || kind == bwob_menu
        || kind == bwob_field || kind == bwob_feedback)
        text_link = new bw_text_link(self, owner, 0, 0, 110, 0, item_data.get_tag("text_link"), "", fixed);
    if (kind == bwob_picture)
        text_link = new bw_text_link(self, owner, 0, 0, 110, 1, item_data.get_tag("display_link_0"), "0", fixed);
    if (kind == bwob_feedback)
    {
        // The feedback kind has five display links, numbered 0 to 4, besides its text link and
        // control link. The number serves both as the end of the tag name and as an argument of
        // the icon.
        for (int i = 0; i < 5; ++i)
            display_links.append(new bw_text_link(self, owner, 0, 0, 100, 1,
                                                  item_data.get_tag("display_link_" + QString::number(i)),
                                                  QString::number(i), fixed));
        control_link = new bw_text_link(self, owner, 0, 0, 100, 2, item_data.get_tag("control_link"), "", fixed);
    }
}

// Two levels of selection meet here. With is_selected alone the item gets its frame and readouts;
// with raise as well it comes to the front and its panel is opened.
void bw_item_common::set_selected(bool is_selected, bool raise)
{
    if (!owner)
        return;
    // 250 lies above everything resting_z gives for the menu's layers, feedback and the start
    // button; without raise the item drops back to its resting height.
    self->setZValue(raise ? 250 : resting_z());
    if ((kind == bwob_field || kind == bwob_menu) && highlight_frame)
    {
        highlight_frame->setPen(QPen(Qt::SolidLine));
        highlight_frame->hide();
    }
    owner->selected = is_selected;
    // Comes before setFocus because Qt ignores a focus request on an item that is not focusable.
    // On deselection the flag goes away, so the setFocus call below has no effect.
    self->setFlag(QGraphicsItem::ItemIsFocusable, is_selected);
    self->setSelected(is_selected);
    self->setFocus(Qt::OtherFocusReason);
    // Feedback disregards controls_hidden, in keeping with hide_controls, which does nothing for
    // that kind.
    const bool readouts = is_selected && (kind == bwob_feedback || !controls_hidden);
    for (bw_number_display* readout : {x_readout, y_readout, width_readout, height_readout})
        set_visible(readout, readouts);

    const bool text_like = kind == bwob_text || kind == bwob_drag;
    if (text_like && edit)
        self->setToolTip(raise ? option("ob_graphic_text.height") + ": "
                                     + QString::number(self->boundingRect().toRect().height())
                               : QString());
    // Raising an item of these kinds makes it visible even if it had been hidden before.
    if (is_selected && raise
        && (text_like || kind == bwob_shape || kind == bwob_audio || kind == bwob_video || kind == bwob_picture))
        self->setVisible(true);
    // The marks panel has to exist before the layout below, or its holder could not be placed.
    if (edit && raise)
        create_marks_panel();
    if (text_like && raise)
        reposition_controls();
    show_controls(is_selected, raise);
    // owner is a QPointer and becomes null if the object is deleted, so it is tested again after
    // the calls above.
    if (!owner)
        return;
    if (text_like && is_selected && raise)
        owner->highlight_drag_targets();
    if (kind == bwob_picture || kind == bwob_feedback)
        owner->show_feedback_links(is_selected && raise);
}

// Sets the pen even when the frame is being hidden. A type outside 1 to 4 gets Qt's default pen, a
// thin black line.
void bw_item_common::highlight(bool show, int type)
{
    if (!highlight_frame)
        return;
    QPen pen;
    pen.setStyle(Qt::SolidLine);
    switch (type)
    {
    case 1:
        pen = QPen(QBrush(Qt::red), 3, Qt::SolidLine);
        break;
    case 2:
        pen = QPen(QBrush(Qt::darkGreen), 3, Qt::SolidLine);
        break;
    case 3:
        pen = QPen(QBrush(Qt::magenta), 1, Qt::SolidLine);
        break;
    case 4:
        pen = QPen(QBrush(Qt::blue), 1, Qt::SolidLine);
        break;
    }
    highlight_frame->setPen(pen);
    highlight_frame->setVisible(show);
}

void bw_item_common::set_layer(int new_layer)
{
    if (!has_layer())
        return;
    // A preview item follows the layer too, or its stacking stays stale until
    // the screen is shown again.
    if (!edit)
    {
        layer = new_layer;
        self->setZValue(new_layer);
        return;
    }
    if (!layer_menu)
        return;
    // Stored before the menu changes, because setCurrentIndex emits its signal at once and a slot
    // should already find the new layer.
    layer = new_layer;
    self->setZValue(new_layer);
    layer_menu->setCurrentIndex(new_layer - 1);
}

// The state is a Qt::CheckState number, as for the hide and autostart setters below. They set the
// box alone and leave item_data as it is; without a box nothing happens.
void bw_item_common::set_locked(int state)
{
    if (edit && lock_box)
        lock_box->setCheckState(static_cast<Qt::CheckState>(state));
}

void bw_item_common::set_hide(int state)
{
    if (edit && hide_box)
        hide_box->setCheckState(static_cast<Qt::CheckState>(state));
}

void bw_item_common::set_autostart(int state)
{
    if (edit && autostart_box)
        autostart_box->setCheckState(static_cast<Qt::CheckState>(state));
}

void bw_item_common::set_grid_size(int size)
{
    grid_size = size;
}

void bw_item_common::set_link_icon_visible(bw_text_link* icon, bool visible)
{
    if (!icon)
        return;
    icon->show_lines(visible);
    icon->setVisible(visible);
}

// show means selected and panel means raised. Both together open the holders and the shading; show
// alone gives the selection frame and perhaps the results menu; neither hides them again.
void bw_item_common::show_controls(bool show, bool panel)
{
    if (!edit)
        return;
    // Panels made on demand exist before they are first shown.
    if (panel)
        create_marks_panel();
    // Feedback opens its holders, link icons and shading on panel alone and never looks at
    // controls_hidden, so it is handled ahead of that test.
    if (kind == bwob_feedback)
    {
        if (panel)
            reposition_controls();
        for (QPointer<bw_button_holder>& h : panel_holders)
            if (h)
                h->setVisible(panel);
        for (bw_text_link* icon : display_links)
            set_link_icon_visible(icon, panel);
        set_visible(selection_frame, show);
        set_visible(shading_panel, panel);
        // The condition widgets decide the control link once they exist.
        set_link_icon_visible(control_link, panel);
        set_link_icon_visible(text_link, show_links && !show);
        update_conditions();
        return;
    }
    // Only showing is blocked. A call with show false goes on, so deselecting still clears the
    // frame and brings back the text link.
    if (controls_hidden && show)
        return;
    if (kind == bwob_start_button)
    {
        set_visible(selection_frame, show);
        set_visible(shading_panel, panel);
        return;
    }
    for (QPointer<bw_button_holder>& h : panel_holders)
        if (h)
            h->setVisible(show && panel);
    // The results menu is the exception among the advanced holders: with show true and panel false
    // it appears if the item is selected alone, while the layer menu and check boxes wait for the
    // panel. With show_advanced off the list is left untouched here, as set_show_advanced_controls
    // has already hidden it.
    if (show_advanced)
        for (QPointer<bw_button_holder>& h : advanced_holders)
            if (h)
                h->setVisible(h == results_holder ? show && (panel || !among_several) : show && panel);
    // A panel made on demand was laid out hidden, at a size its widgets take
    // only once shown: the shading is measured again round what now shows.
    if (show && panel)
        reposition_controls();
    set_visible(selection_frame, show);
    set_visible(shading_panel, panel);
    // For a picture text_link holds the display link, which belongs to the open panel. For other
    // kinds it is shown while the item is not selected, if the option is on.
    if (kind == bwob_picture)
        set_link_icon_visible(text_link, panel);
    else
        set_link_icon_visible(text_link, show_links && !show);
}

// Hiding clears everything at once. Showing again restores the selected but not raised state, so a
// panel that was open before does not come back by itself.
void bw_item_common::hide_controls(bool hide)
{
    if (!edit || kind == bwob_feedback)
        return;
    // Remembered even without an owner, because show_controls consults it at the next selection.
    controls_hidden = hide;
    if (!owner)
        return;
    const bool text_like = kind == bwob_text || kind == bwob_drag;
    if (hide)
    {
        if (kind == bwob_start_button)
        {
            set_visible(selection_frame, false);
            set_visible(shading_panel, false);
            set_visible(x_readout, false);
            set_visible(y_readout, false);
            return;
        }
        for (QPointer<bw_button_holder>& h : panel_holders)
            if (h)
                h->hide();
        for (QPointer<bw_button_holder>& h : advanced_holders)
            if (h)
                h->hide();
        set_visible(selection_frame, false);
        set_visible(shading_panel, false);
        for (bw_number_display* readout : {x_readout, y_readout, width_readout, height_readout})
            set_visible(readout, false);
        // With the controls gone the text link may show although the item is still selected; a
        // picture's display link may not.
        set_link_icon_visible(text_link, kind == bwob_picture ? false : show_links);
        return;
    }
    // An unselected item has no controls to bring back.
    if (!owner->selected)
        return;
    if (kind == bwob_start_button)
    {
        set_visible(selection_frame, true);
        set_visible(x_readout, true);
        set_visible(y_readout, true);
        set_visible(shading_panel, false);
        return;
    }
    for (QPointer<bw_button_holder>& h : panel_holders)
        if (h)
            h->hide();
    // Same rule as show_controls with panel false: of the advanced holders only the results menu
    // may appear, and only for an item selected alone.
    for (QPointer<bw_button_holder>& h : advanced_holders)
        if (h)
            h->setVisible(show_advanced && h == results_holder && !among_several);
    set_visible(selection_frame, true);
    set_visible(shading_panel, false);
    set_link_icon_visible(text_link, false);
    for (bw_number_display* readout : {x_readout, y_readout, width_readout, height_readout})
        set_visible(readout, true);
    Q_UNUSED(text_like);
}

void bw_item_common::set_among_several(bool several)
{
    if (among_several == several)
        return;
    among_several = several;
    // A raised item's panel holds its holders; a hidden set stays hidden.
    if (!edit || !owner || !owner->selected || controls_hidden || !show_advanced
        || (shading_panel && shading_panel->isVisible()))
        return;
    // When the item is alone again only the results menu returns; the other advanced holders wait
    // until it is raised.
    if (results_holder)
        results_holder->setVisible(!several);
    if (several)
        for (QPointer<bw_button_holder>& h : advanced_holders)
            if (h)
                h->hide();
}

void bw_item_common::set_show_advanced_controls(int show)
{
    if (kind == bwob_feedback || kind == bwob_start_button)
        return;
    // Stored ahead of the tests below, so the setting is kept even if there are no holders to
    // update now.
    show_advanced = show == 1;
    if (!edit || !layer_holder || !lock_holder || (has_results_menu() && !results_holder))
        return;
    // The state is read from the frames: a visible selection frame means selected, a visible
    // shading panel means raised.
    if (show_advanced && selection_frame && selection_frame->isVisible())
    {
        const bool raised = shading_panel && shading_panel->isVisible();
        for (QPointer<bw_button_holder>& h : advanced_holders)
            if (h)
                h->setVisible(raised || !among_several);
    }
    else if (!show_advanced)
    {
        for (QPointer<bw_button_holder>& h : advanced_holders)
            if (h)
                h->hide();
    }
    if ((kind == bwob_text || kind == bwob_drag) && results_text_menu)
    {
        // Both menus share one width. A text 140 wide gives 160 with advanced controls and 140
        // without; one 300 wide gives 300 either way.
        const int w = qMax(width, show_advanced ? 160 : 120);
        results_text_menu->setFixedWidth(w);
        if (background_style_menu)
            background_style_menu->setFixedWidth(w);
    }
    reposition_controls();
}

void bw_item_common::set_show_text_links(int show)
{
    if (!owner)
        return;
    show_links = show == 1;
    // Keeps to the rule in show_controls that the link gives way while the item is selected.
    set_link_icon_visible(text_link, show_links && !owner->selected);
}

void bw_item_common::use_style(style_context the_style)
{
    style = the_style;
}

void bw_item_common::use_style(QString style_settings)
{
    // Works on a copy in which only style_settings is replaced, then goes through the virtual
    // overload, so a kind that overrides that one handles both forms.
    style_context changed = style;
    changed.style_settings = bw_tag_record(style_settings);
    use_style(changed);
}

void bw_item_common::change_style(int value)
{
    // Written to the item's own copy; the owner's data is not changed here.
    item_data.set_tag_int("style", value);
    reposition_controls();
}

void bw_item_common::style_menu_changed(int)
{
}

void bw_item_common::log_style(QString message)
{
    // The message goes to two places: the list kept on the item and, as a warning, the log. The
    // record made here serves only to call write_log.
    style_log.append(message);
    bw_tag_record log;
    log.write_log(log_warning, message, log_editor);
}

QString bw_item_common::option(const QString& key) const
{
    return bw_option_cache::get_tag(options, key);
}

// Callers must be ready for an empty result, which stands for a refused name. The slash tests come
// on top of isAbsolutePath, whose answer depends on the platform.
QString bw_item_common::style_file(QString name) const
{
    // Names come from style folders the server hands out.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith('/') || name.startsWith('\\')
        || has_parent_step(name))
        return QString();
    // A slash is added only where it is missing: "blue" and "blue/" both turn "a.png" into
    // "blue/a.png". With no folder the bare name is returned.
    QString folder = style.styles_id;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder + name;
}

void bw_item_common::apply_image(QString image)
{
    item_data.set_tag("image", image);
    reposition_controls();
}

void bw_item_common::read_marks_array(QString marks_array)
{
    item_data.set_tag("marks_array", marks_array);
}

// set_selected and show_controls both call this during one raise, and again at each later one, so
// an override must do nothing once its panel exists.
void bw_item_common::create_marks_panel()
{
}

// Each key is used twice: after prefix() for the label text, and by itself as the data tag that
// holds the value. The caller receives a frame without a parent and has to embed or delete it.
QFrame* bw_item_common::mark_boxes_frame(std::initializer_list<std::pair<QString, QPointer<bw_double_spin>*>> rows)
{
    auto* frame = new QFrame;
    frame->setStyleSheet("background: transparent;");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    int row = 0;
    for (const auto& [key, box] : rows)
    {
        auto* label = new QLabel(option(prefix() + "." + key));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *box = new bw_double_spin(frame, 0, "", current_data().get_tag(key));
        grid->addWidget(label, row, 0);
        grid->addWidget(*box, row, 1);
        ++row;
    }
    // Takes the size the rows need now, so the frame already has it when the caller embeds it.
    frame->adjustSize();
    return frame;
}

// The reference points into the owner or into this item, so it must not be kept beyond the life of
// either.
const bw_tag_record& bw_item_common::current_data() const
{
    return owner ? owner->data : item_data;
}

void bw_item_common::update_conditions()
{
}

QRectF bw_item_common::layout_rect() const
{
    return self->boundingRect();
}

void bw_item_common::set_rich_text(QString markup)
{
    item_data.set_tag("bwml", markup);
    reposition_controls();
}

void bw_item_common::background_style_menu_changed(int index)
{
    // Unlike change_style, this stores the value without laying out the controls again.
    item_data.set_tag_int("background_style", index);
}
