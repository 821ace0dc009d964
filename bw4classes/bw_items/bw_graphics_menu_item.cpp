/*
 * Builds a menu object as a working drop-down in preview or as a labelled box with a marks panel
 * in edit. read_marks_array turns the marks_array tag into the drop-down's options and a list of
 * marks in the same order, and show_answer selects among those options. The marks panel is made on
 * the first create_marks_panel call and starts from the same tag. The drop-down also lifts its
 * item in the scene while its list is open.
 */
#include "bw_graphics_menu_item.h"

#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_line_edit.h"
#include "bw_marks_array.h"
#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QPen>

namespace
{
// The drop-down of a preview menu. Its open list is drawn as a child of the
// menu's item, so it would lie under every later object of the same layer:
// while it is open the item is raised above every screen object (and stays
// under the protective overlay of shown answers).
class raising_combo : public QComboBox
{
public:
    explicit raising_combo(QGraphicsItem* raised) : item(raised) {}

    void showPopup() override
    {
        // A second call while the list is open must not save the layer again: rest_z would become
        // 255 and the item would stay raised after closing.
        if (!open)
        {
            rest_z = item->zValue();
            item->setZValue(255);
            open = true;
        }
        QComboBox::showPopup();
    }

    void hidePopup() override
    {
        // The list is closed before the item drops back, for instance from 255 to 2. A call with
        // no open list changes no layer.
        QComboBox::hidePopup();
        if (open)
        {
            item->setZValue(rest_z);
            open = false;
        }
    }

private:
    QGraphicsItem* item;
    qreal rest_z = 0;
    bool open = false;
};
}

bw_graphics_menu_item::bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_menu_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_menu)
{
}

// The drop-down is made before build_common, so that any size applied from there already finds it.
// Parameters hide the members of the same name here, hence this->owner and this->style below.
bw_graphics_menu_item::bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsRectItem>(), bw_item_common(this, kind)
{
    // White until the style's colours are drawn.
    setPen(QPen(Qt::darkGray));
    setBrush(QBrush(Qt::white));
    if (!edit)
    {
        // Only the drop-down is seen.
        setPen(QPen(Qt::NoPen));
        setBrush(QBrush(Qt::NoBrush));
        // Passed as the item to raise: the drop-down is embedded in this item, so its list can
        // rise no higher than the item does.
        auto* combo = new raising_combo(this);
        combo->setMaxVisibleItems(10);
        answer_menu = combo;
        answer_holder = new bw_button_holder(this, combo, nullptr, 0, 0, 1.0, 1);
        combo->setCurrentIndex(-1);
    }
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
    if (edit)
    {
        build_menu_panel();
    }
    else
    {
        tick_cross = new QGraphicsPixmapItem(this);
        tick_cross->setZValue(3);
        // Keeps the mark fully visible when the menu itself is faded through its opacity.
        tick_cross->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        tick_cross->hide();
        read_marks_array(item_data.get_tag("marks_array"));
        // Connected after the options are filled, so filling reports no pick.
        if (this->owner)
            this->owner->connect_menu_answer(answer_menu);
    }
    use_style(this->style);
    reposition_controls();
}

bw_graphics_menu_item::~bw_graphics_menu_item() = default;

// Runs after build_common, since it reads item_data and width. The results text menu gets at least
// 160, so a menu object 90 wide does not squeeze it; one 200 wide gives 200.
void bw_graphics_menu_item::build_menu_panel()
{
    name_label = new QGraphicsSimpleTextItem(
        option("ob_graphic_menu.name") + " " + item_data.get_tag("object_number"), this);
    QFont font = name_label->font();
    font.setPixelSize(14);
    name_label->setFont(font);
    name_label->setPos(4, 2);
    if (results_text_menu)
        results_text_menu->setFixedWidth(qMax(width, 160));
}

int bw_graphics_menu_item::get_width() const
{
    return width;
}

void bw_graphics_menu_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_menu_item::get_height() const
{
    return height;
}

void bw_graphics_menu_item::set_height(int h)
{
    set_height_property(h);
}

// The drop-down gets the item's exact size, and the rectangle starts at the item's own origin, so
// resizing does not move the object.
void bw_graphics_menu_item::apply_size(int w, int h)
{
    setRect(0, 0, w, h);
    if (answer_menu)
        answer_menu->setFixedSize(w, h);
}

// In preview the style sheet gives the drop-down its look and the box stays undrawn. In edit the
// box takes the style's colours, stored without the leading hash; an empty tag keeps the present
// colour.
void bw_graphics_menu_item::use_style(style_context the_style)
{
    style = the_style;
    if (answer_menu)
        set_style_sheet(answer_menu, bw_option_cache::get_tag(style.style_settings, "editor_css"));
    if (edit)
    {
        const QString border = bw_option_cache::get_tag(style.style_settings, "menu_edit_style.border_colour");
        const QString background = bw_option_cache::get_tag(style.style_settings, "menu_edit_style.background_colour");
        if (!border.isEmpty())
            setPen(QPen(QColor("#" + border)));
        if (!background.isEmpty())
            setBrush(QBrush(QColor("#" + background), Qt::SolidPattern));
    }
}

// Renews the tag, the options, the marks and the panel's rows together, and drops the candidate's
// pick.
void bw_graphics_menu_item::read_marks_array(QString marks_array)
{
    item_data.set_tag("marks_array", marks_array);
    if (answer_menu)
        answer_menu->clear();
    entry_marks.clear();
    for (const bw_marks_array::entry& e : bw_marks_array::read_entries(marks_array, false))
    {
        // A blank text offers no option and no mark.
        if (e.blank())
            continue;
        if (answer_menu)
            answer_menu->addItem(e.text);
        // Added after the blank test, so marks and options stay in step. Entries "A", blank, "C"
        // give options 0 and 1, with the marks of A and C; a mark kept for the blank would shift
        // C's.
        entry_marks.append(e.mark);
    }
    // The toolkit makes the first option added current; the refilled menu
    // shows no pick until the candidate makes one.
    if (answer_menu)
        answer_menu->setCurrentIndex(-1);
    marks_panel.show_entries(marks_array, fixed);
}

// Needs an owner to connect to and does nothing once the panel is built, so repeated calls add no
// second set of widgets or connections.
void bw_graphics_menu_item::create_marks_panel()
{
    if (!owner || marks_panel.built())
        return;
    QFrame* frame = marks_panel.build(option("ob_graphic_menu.menu_item_label"),
                                      option("ob_graphic_menu.mark_label"), item_data.get_tag("marks_array"),
                                      false, fixed);
    if (!marks_panel_holder)
    {
        marks_panel_holder = new bw_button_holder(this, frame, nullptr, 0, 0, 1.0, 99);
        panel_holders.append(marks_panel_holder);
    }
    marks_panel_holder->resize(100, 50);
    marks_panel_holder->hide();
    // A fixed object's entry boxes are not connected, so nothing from them reaches the owner.
    if (!fixed)
        for (int i = 0; i < bw_marks_panel::rows; ++i)
        {
            owner->connect_entry_text(marks_panel.entry_edits[i]);
            owner->connect_entry_marks(marks_panel.mark_spins[i]);
        }
    marks_panel_holder->resize(180, 210);

    auto* label = new QLabel(option("ob_graphic_menu.mark_if_not_selected"), frame);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Takes its value from the object's data before it is connected below, so filling it is not
    // reported as a change.
    auto* box = new bw_double_spin(frame, 0, QString(), current_data().get_tag("mark_if_not_selected"));
    marks_panel.frame_grid->addWidget(label, 3, 0);
    marks_panel.frame_grid->addWidget(box, 3, 1);
    not_selected_mark = box;
    if (fixed)
        box->setEnabled(false);
    else
        owner->connect_not_selected_mark(box);
    reposition_controls();
}

// The index counts the options offered, with blank entries left out, so it is not a row of the
// marks panel. In edit mode there is no drop-down and the call does nothing.
void bw_graphics_menu_item::show_answer(int index)
{
    if (!edit && answer_menu)
        answer_menu->setCurrentIndex(index);
}

void bw_graphics_menu_item::reset_answer()
{
    show_answer(-1);
}
