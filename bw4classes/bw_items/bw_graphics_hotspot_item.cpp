/*
 * Draws a hotspot as a coloured rectangle whose fill and opacity come from a list of styles.
 * use_style reads that list, fills the style menu in edit mode and shows the stored choice;
 * set_visual_state then paints the chosen style, with an opacity for the normal, over or down look
 * in preview. A choice in the menu goes through style_menu_changed to the owner and on to
 * change_style. The styling flag separates menu changes made by this code from the author's own.
 */
#include "bw_graphics_hotspot_item.h"

#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_tag_record.h"
#include "bw_button_holder.h"
#include "bw_double_spin.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_hotspot_item::bw_graphics_hotspot_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_hotspot_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_hotspot)
{
}

bw_graphics_hotspot_item::bw_graphics_hotspot_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsRectItem>(), bw_item_common(this, kind)
{
    // Nothing is painted until use_style finds a valid style, so a hotspot without one stays
    // unseen.
    setPen(QPen(Qt::NoPen));
    setBrush(QBrush(Qt::NoBrush));
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
    if (edit)
        build_hotspot_panel();
    else
    {
        result_mark = new QGraphicsPixmapItem(this);
        result_mark->setZValue(3);
        // The hotspot may be faded to an opacity of 0.05; without this flag its result mark would
        // fade with it.
        result_mark->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        result_mark->hide();
    }
    // Comes after the panel is built, because use_style also fills the style menu.
    use_style(this->style);
    reposition_controls();
}

// The menu stays empty here and is filled by use_style. It is connected while still empty, so the
// later filling relies on the styling flag to go unreported.
void bw_graphics_hotspot_item::build_hotspot_panel()
{
    name_label = new QGraphicsSimpleTextItem(option("ob_graphic_hotspot.name"), this);
    QFont font = name_label->font();
    font.setPixelSize(14);
    name_label->setFont(font);
    name_label->setPos(4, 2);

    auto* combo = new QComboBox;
    combo->setMaxVisibleItems(20);
    combo->setFixedWidth(160);
    style_menu = combo;
    style_holder = bw_button_holder::hidden_holder(this, combo, 0, 0, 1, 100);
    panel_holders.append(style_holder);

    if (fixed)
        combo->setEnabled(false);
    else if (owner)
        owner->connect_style_menu(combo);
}

// Built on the first raise, as the button's: until then the object's data
// holds the marks.
void bw_graphics_hotspot_item::create_marks_panel()
{
    if (!owner || marks_panel_holder)
        return;
    // The frame maker sets both box pointers through the addresses given, so they can be used
    // right after this call.
    QFrame* frame =
        mark_boxes_frame({{"mark_if_selected", &selected_mark}, {"mark_if_not_selected", &not_selected_mark}});
    marks_panel_holder = bw_button_holder::hidden_holder(this, frame, 55, 20, 1, 99);
    panel_holders.append(marks_panel_holder);

    if (fixed)
    {
        selected_mark->setEnabled(false);
        not_selected_mark->setEnabled(false);
    }
    else
        owner->connect_selection_marks(not_selected_mark, selected_mark);
    reposition_controls();
}

void bw_graphics_hotspot_item::use_style(style_context the_style)
{
    style = the_style;
    style_index = static_cast<int>(item_data.get_tag_int("style", 0));
    // Clearing, filling and selecting in the menu all signal a changed index. While this is set,
    // style_menu_changed ignores them, so a reload does not overwrite the object's style.
    styling = true;
    styles.clear();
    if (style_menu)
        style_menu->clear();
    // Styles are numbered from hs0 and reading stops at the first gap: with hs0, hs1 and hs3 two
    // are kept. List position, menu index and stored number are therefore the same.
    for (int n = 0; n < 50; ++n)
    {
        const QString entry = bw_option_cache::get_tag(style.style_settings, "hs" + QString::number(n));
        if (entry.isEmpty())
            break;
        const bw_tag_record record(entry);
        styles.append(record);
        if (style_menu)
            style_menu->addItem(record.get_tag("name"));
    }
    // A stored index of 4 with three styles selects nothing, but style_index keeps the 4, so a
    // later style set with enough entries can show it.
    if (style_index >= 0 && style_index < styles.size())
    {
        if (style_menu)
            style_menu->setCurrentIndex(style_index);
        set_visual_state("normal");
    }
    else if (style_menu)
    {
        // Nothing shown, so any entry the author picks is a change.
        style_menu->setCurrentIndex(-1);
    }
    styling = false;
}

void bw_graphics_hotspot_item::change_style(int index)
{
    if (updating || index < 0 || index >= styles.size())
        return;
    style_index = index;
    item_data.set_tag_int("style", index);
    set_visual_state("normal");
    // The menu already shows the index when the author picked it there. It is moved, under the
    // flag, when the change came from elsewhere.
    if (style_menu && style_menu->currentIndex() != index)
    {
        styling = true;
        style_menu->setCurrentIndex(index);
        styling = false;
    }
}

// The author's pick is passed to the owner before it is applied here. Indexes outside the list,
// such as the -1 of a cleared menu, are dropped.
void bw_graphics_hotspot_item::style_menu_changed(int index)
{
    if (!owner || updating || styling || index < 0 || index >= styles.size())
        return;
    owner->set_content(QString::number(index));
    change_style(index);
}

void bw_graphics_hotspot_item::set_visual_state(QString state)
{
    setPen(QPen(Qt::NoPen));
    if (style_index < 0 || style_index >= styles.size())
        return;
    const bw_tag_record& record = styles[style_index];
    setBrush(QBrush(QColor("#" + record.get_tag("fill_colour"))));
    // In edit mode the colour is enough: opacity is left alone, so the author can still see a
    // hotspot that is faint in preview.
    if (edit)
        return;
    bool ok = false;
    double value = record.get_tag(state).toDouble(&ok);
    // A look with a missing or unreadable opacity is shown fully opaque.
    if (!ok)
        value = 1;
    // Qt passes over a fully transparent item when it looks for what is under the mouse. The floor
    // turns a stored 0 into 0.05, so an invisible hotspot can still be hovered and pressed; 0.4
    // stays 0.4.
    setOpacity(qMax(0.05, value));
}

void bw_graphics_hotspot_item::preview_press(QGraphicsSceneMouseEvent*)
{
    set_visual_state(owner->toggle_selected() ? "down" : "over");
    if (owner)
        owner->hide_result_marks();
}

bool bw_graphics_hotspot_item::preview_hover(bool entered)
{
    if (owner->answer_index != 1)
        set_visual_state(entered ? "over" : "normal");
    return false;
}

bw_graphics_hotspot_item::~bw_graphics_hotspot_item() = default;

int bw_graphics_hotspot_item::get_width() const
{
    return width;
}

void bw_graphics_hotspot_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_hotspot_item::get_height() const
{
    return height;
}

void bw_graphics_hotspot_item::set_height(int h)
{
    set_height_property(h);
}

void bw_graphics_hotspot_item::apply_size(int w, int h)
{
    setRect(0, 0, w, h);
}
