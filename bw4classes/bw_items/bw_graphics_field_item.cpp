/*
 * Builds an entry field in one of two forms, fixed at construction by the edit flag. In preview it
 * embeds a line edit, limits typing by field type and fills it from parallel lists of accepted
 * texts and marks. In edit it draws a labelled box with a field type menu, and create_marks_panel
 * adds the marks panel later, on its first call. Pointers of the form not built stay null, so
 * methods serving both forms test them first. The object's tags, chiefly marks_array and
 * field_type, feed both forms.
 */
#include "bw_graphics_field_item.h"

#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_line_edit.h"
#include "bw_marks_array.h"
#include "bw_object.h"
#include "bw_option_cache.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFont>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPen>
#include <QRegExpValidator>

namespace
{
// The position in this list is the stored field_type value: it is the menu index in
// build_field_panel and the case number in set_field_type. Reordering the names would change the
// meaning of saved objects; each name also ends an option key.
const char* const field_type_names[] = {"free_text_flexible", "free_text_no_error", "free_text_no_spaces_flexible",
                                        "free_text_no_spaces_no_error", "integer", "real"};
}

bw_graphics_field_item::bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_field_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_field)
{
}

// The line edit is made before build_common, so that any size applied from there already finds it.
// Parameters hide the members of the same name here, which is why this->owner and this->style are
// written out below.
bw_graphics_field_item::bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsRectItem>(), bw_item_common(this, kind)
{
    // White until the style's colours are drawn.
    setPen(QPen(Qt::darkGray));
    setBrush(QBrush(Qt::white));
    if (!edit)
    {
        // Only the answer line is seen.
        setPen(QPen(Qt::NoPen));
        setBrush(QBrush(Qt::NoBrush));
        auto* line = new QLineEdit;
        line->setMaxLength(100);
        answer_edit = line;
        answer_holder = new bw_button_holder(this, line, nullptr, 0, 0, 1.0, 1);
    }
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
    if (edit)
    {
        build_field_panel();
    }
    else
    {
        tick_cross = new QGraphicsPixmapItem(this);
        tick_cross->setZValue(3);
        // Keeps the mark fully visible when the field itself is faded through its opacity.
        tick_cross->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        tick_cross->hide();
        read_marks_array(item_data.get_tag("marks_array"));
        if (this->owner)
            this->owner->connect_field_answer(answer_edit);
        // An object without the tag gets type 0, free text with no validator.
        set_field_type(static_cast<int>(item_data.get_tag_int("field_type", 0)));
    }
    use_style(this->style);
    reposition_controls();
}

bw_graphics_field_item::~bw_graphics_field_item() = default;

// Runs after build_common, since it reads item_data, width, fixed and show_advanced. The menu's
// index is set before the owner is connected, so showing the stored type is not taken for a
// choice.
void bw_graphics_field_item::build_field_panel()
{
    name_label = new QGraphicsSimpleTextItem(
        option("ob_graphic_field.name") + " " + item_data.get_tag("object_number"), this);
    QFont font = name_label->font();
    font.setPixelSize(14);
    name_label->setFont(font);
    name_label->setPos(4, 2);

    auto* combo = new QComboBox;
    combo->setMaxVisibleItems(10);
    // With show_advanced on, a narrow field still gets a readable menu: a width of 90 gives 160, a
    // width of 200 stays 200. Otherwise the menu is as wide as the field.
    combo->setFixedWidth(show_advanced ? qMax(width, 160) : width);
    field_type_menu = combo;
    // Filled once embedded, so its entries are not measured for a fixed width.
    field_type_holder = bw_button_holder::hidden_holder(this, combo, 0, 0, 1, 102);
    QStringList types;
    for (const char* name : field_type_names)
        types.append(option(QString("ob_graphic_field.field_type_") + name));
    combo->addItems(types);
    const int type = static_cast<int>(item_data.get_tag_int("field_type", 0));
    // Adding entries makes the first one current, so the index is always set afterwards. A stored
    // type outside 0 to 5, such as 9, shows an empty menu instead of a wrong type.
    combo->setCurrentIndex(type >= 0 && type <= 5 ? type : -1);
    panel_holders.append(field_type_holder);
    if (results_text_menu)
        results_text_menu->setFixedWidth(show_advanced ? qMax(width, 160) : width);
    if (fixed)
        combo->setEnabled(false);
    else if (owner)
        owner->connect_field_type_menu(combo);
}

int bw_graphics_field_item::get_width() const
{
    return width;
}

void bw_graphics_field_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_field_item::get_height() const
{
    return height;
}

void bw_graphics_field_item::set_height(int h)
{
    set_height_property(h);
}

// The rectangle starts at the item's own origin, so resizing does not move the field. The answer
// line gets the same size and covers the item exactly.
void bw_graphics_field_item::apply_size(int w, int h)
{
    setRect(0, 0, w, h);
    if (answer_edit)
        answer_edit->setFixedSize(w, h);
}

// Can be called again for a new style. The frame is coloured in the edit form alone; in preview it
// stays undrawn and the style sheet gives the line its look.
void bw_graphics_field_item::use_style(style_context the_style)
{
    style = the_style;
    if (answer_edit)
        set_style_sheet(answer_edit, bw_option_cache::get_tag(style.style_settings, "editor_css"));
    if (edit)
    {
        const QString border = bw_option_cache::get_tag(style.style_settings, "menu_edit_style.border_colour");
        const QString background = bw_option_cache::get_tag(style.style_settings, "menu_edit_style.background_colour");
        // Colours are stored without the leading hash, so "ff0000" becomes "#ff0000". An empty tag
        // leaves the pen as it was.
        if (!border.isEmpty())
            setPen(QPen(QColor("#" + border)));
        if (!background.isEmpty())
            setBrush(QBrush(QColor("#" + background), Qt::SolidPattern));
    }
}

void bw_graphics_field_item::set_field_type(int field_type)
{
    // Values outside the list return before the old validator is touched, so an unknown type keeps
    // the current restriction.
    if (!answer_edit || field_type < 0 || field_type > 5)
        return;
    // One validator at a time: the old one goes with the change.
    if (const QValidator* old = answer_edit->validator())
    {
        // Validators are children of the line edit, which would hold each replaced one until its
        // own end. The old one is detached before it is deleted.
        answer_edit->setValidator(nullptr);
        delete old;
    }
    QValidator* validator = nullptr;
    switch (field_type)
    {
    case 2:
    case 3:
        // The whole text must match, so a space is refused as it is typed: "ab" is accepted, "a b"
        // stops at "a".
        validator = new QRegExpValidator(QRegExp("\\S+"), answer_edit);
        break;
    case 4:
        validator = new QIntValidator(answer_edit);
        break;
    case 5:
    {
        // Allows up to 20 decimals. The validator's default notation also lets a number be typed
        // with an exponent, such as 1e5.
        auto* real = new QDoubleValidator(-99999999999999.0, 99999999999999.0, 20, answer_edit);
        // Numbers are matched in the C locale, so they are typed in it too,
        // without its comma as a group separator.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        real->setLocale(c);
        validator = real;
        break;
    }
    // Types 0 and 1 take free text: the validator stays null and setting it lifts the restriction.
    default:
        break;
    }
    answer_edit->setValidator(validator);
}

// Replaces the accepted answers as a whole: the tag, both lists and the panel's rows are renewed
// together. Index i names the same entry in entry_texts and entry_marks, so the two must be filled
// in step. The candidate's typed text is cleared too.
void bw_graphics_field_item::read_marks_array(QString marks_array)
{
    item_data.set_tag("marks_array", marks_array);
    if (answer_edit)
        answer_edit->clear();
    entry_texts.clear();
    entry_marks.clear();
    for (const bw_marks_array::entry& e : bw_marks_array::read_entries(marks_array, true))
    {
        entry_texts.append(e.text);
        entry_marks.append(e.mark);
    }
    marks_panel.show_entries(marks_array, fixed);
}

// Needs an owner to connect to and does nothing once the panel is built, so repeated calls make no
// second set of widgets or connections.
void bw_graphics_field_item::create_marks_panel()
{
    if (!owner || marks_panel.built())
        return;
    QFrame* frame = marks_panel.build(option("ob_graphic_field.item_label"),
                                      option("ob_graphic_field.mark_label"), item_data.get_tag("marks_array"),
                                      true, fixed);
    if (!marks_panel_holder)
    {
        marks_panel_holder = new bw_button_holder(this, frame, nullptr, 0, 0, 1.0, 102);
        panel_holders.append(marks_panel_holder);
    }
    marks_panel_holder->resize(100, 50);
    marks_panel_holder->hide();
    // A fixed object's entry boxes are not connected, so nothing from them reaches the owner.
    for (int i = 0; i < bw_marks_panel::rows; ++i)
        if (!fixed)
        {
            owner->connect_entry_text(marks_panel.entry_edits[i]);
            owner->connect_entry_marks(marks_panel.mark_spins[i]);
        }
    marks_panel_holder->resize(180, 210);

    // Adds a right-aligned label and a number box as one row of the panel's grid and returns the
    // box. Its first value comes from the object's data, before the owner is connected, so filling
    // it is not reported as a change.
    auto add_box = [&](int row, QString label_key, QString data_key) {
        auto* label = new QLabel(option(label_key), frame);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new bw_double_spin(frame, 0, QString(), current_data().get_tag(data_key));
        marks_panel.frame_grid->addWidget(label, row, 0);
        marks_panel.frame_grid->addWidget(box, row, 1);
        return box;
    };
    not_selected_mark = add_box(3, "ob_graphic_field.mark_if_not_selected", "mark_if_not_selected");
    unmatched_mark = add_box(4, "ob_graphic_field.mark_if_unmatched", "mark_if_unmatched");
    if (fixed)
    {
        not_selected_mark->setEnabled(false);
        unmatched_mark->setEnabled(false);
    }
    else
    {
        owner->connect_unmatched_marks(not_selected_mark, unmatched_mark);
    }
    reposition_controls();
}

// With three entries, 2 shows the third text, -1 empties the line and 3 leaves it as it is.
void bw_graphics_field_item::show_answer(int index)
{
    if (edit || !answer_edit || index >= entry_texts.size())
        return;
    answer_edit->setText(index >= 0 ? entry_texts[index] : QString());
}

void bw_graphics_field_item::show_answer(QString text)
{
    if (!edit && answer_edit)
        answer_edit->setText(text);
}

void bw_graphics_field_item::reset_answer()
{
    // The QString argument selects the text overload, which empties the line; a number would
    // select an entry.
    show_answer(QString());
}
