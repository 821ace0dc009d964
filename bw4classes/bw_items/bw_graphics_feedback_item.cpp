/*
 * Shows a feedback object in the edit scene as a picture, with two menus and two mark boxes that
 * edit the rule for giving the feedback. The constructor sets up the shared item parts only;
 * create_marks_panel later makes the widgets, fills them from the stored data and connects them to
 * the owner. From then on update_conditions reads the menus, not the data, to decide which widgets
 * are enabled or visible. Both menus work by index, so the order of the key tables is part of the
 * stored format.
 */
#include "bw_graphics_feedback_item.h"

#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_object.h"
#include "bw_tag_record.h"
#include "bw_text_link.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace
{
// The position of a key is the value kept in fb_target, 0 to 3. Moving an entry would change the
// meaning of stored objects.
const char* const target_keys[] = {"show_overall", "show_selected", "show_always", "last_resort"};
// Stored by position in fb_condition, with 1, less_than_max, as the default. Entries 3 and 4 are
// the ones that need a mark typed in, and update_conditions relies on that.
const char* const condition_keys[] = {"equals_max", "less_than_max", "equals_min", "equals", "between"};
}

bw_graphics_feedback_item::bw_graphics_feedback_item(bw_object* owner, QString id, QString data, QString screen_options, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_feedback)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    build_common(owner, id, data, style_context(), 0, screen_options, true, fixed);
    reposition_controls();
}

bw_graphics_feedback_item::~bw_graphics_feedback_item() = default;

// Built on the first raise, the only time it is seen; until then the
// object's data holds the rule.
void bw_graphics_feedback_item::create_marks_panel()
{
    // The target menu doubles as the sign that the panel exists, so a repeated call builds
    // nothing.
    if (!owner || fb_target_menu)
        return;
    const QString p = "ob_graphic_feedback.";
    auto* target = new QComboBox;
    for (const char* key : target_keys)
        target->addItem(option(p + key));
    target->setCurrentIndex(static_cast<int>(current_data().get_tag_int("fb_target", 0)));
    fb_target_menu = target;
    target_menu_holder = bw_button_holder::hidden_holder(this, target, 0, 0, 1, 104);
    panel_holders.append(target_menu_holder);

    auto* condition = new QComboBox;
    for (const char* key : condition_keys)
        condition->addItem(option(p + key));
    condition->setCurrentIndex(static_cast<int>(current_data().get_tag_int("fb_condition", 1)));
    fb_condition_menu = condition;
    condition_menu_holder = bw_button_holder::hidden_holder(this, condition, 0, 0, 1, 103);
    panel_holders.append(condition_menu_holder);

    auto* frame = new QFrame;
    frame->setStyleSheet("background: transparent;");
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new QLabel(option(p + "mark"), frame));
    fb_mark_1_box = new bw_double_spin(frame, 0, QString(), current_data().get_tag("fb_mark_1"));
    row->addWidget(fb_mark_1_box);
    and_label = new QLabel(option(p + "and"), frame);
    row->addWidget(and_label);
    fb_mark_2_box = new bw_double_spin(frame, 0, QString(), current_data().get_tag("fb_mark_2"));
    row->addWidget(fb_mark_2_box);
    mark_panel = frame;
    mark_panel_holder = bw_button_holder::hidden_holder(this, frame, 0, 0, 1, 102);
    mark_panel_holder->resize(100, 20);
    panel_holders.append(mark_panel_holder);

    if (fixed)
    {
        for (QWidget* widget : {static_cast<QWidget*>(target), static_cast<QWidget*>(condition),
                                static_cast<QWidget*>(fb_mark_1_box.data()), static_cast<QWidget*>(fb_mark_2_box.data())})
            widget->setEnabled(false);
    }
    else
    {
        owner->connect_feedback_menus(target, condition);
        owner->connect_feedback_marks(fb_mark_1_box, fb_mark_2_box);
    }
    reposition_controls();
}

void bw_graphics_feedback_item::apply_size(int w, int h)
{
    Q_UNUSED(w);
    Q_UNUSED(h);
    // The size asked for is ignored: the picture is loaded once and keeps its own dimensions.
    if (pixmap().isNull())
        setPixmap(QPixmap(bw_tag_record::program_folder() + "/resources/feedback.png"));
}

void bw_graphics_feedback_item::update_conditions()
{
    if (!control_link || !owner)
        return;
    if (!fb_target_menu)
    {
        // The control link stands beside the target menu, so a link shown
        // before the first raise needs the menu made for its place.
        if (owner->data.get_tag_int("fb_target", 0) == 1 && owner->selected)
            create_marks_panel();
        else
            control_link->setVisible(false);
        return;
    }
    if (!fb_condition_menu || !fb_mark_1_box || !fb_mark_2_box)
        return;
    const int t = fb_target_menu->currentIndex();
    control_link->setVisible(t == 1 && owner->selected);
    bool second_visible = false;
    // Targets 2 and 3, show_always and last_resort, do not depend on a mark, so the condition and
    // the first mark box are locked.
    if (t >= 2)
    {
        fb_condition_menu->setEnabled(false);
        fb_mark_1_box->setEnabled(false);
    }
    else
    {
        fb_condition_menu->setEnabled(true);
        const int c = fb_condition_menu->currentIndex();
        // The first mark serves equals and between, the second between alone. With condition 3
        // only the first box is open; with 4 the second appears too, as long as the owner is
        // selected.
        fb_mark_1_box->setEnabled(c >= 3);
        second_visible = c == 4 && owner->selected;
    }
    if (and_label)
        and_label->setVisible(second_visible);
    fb_mark_2_box->setVisible(second_visible);
    // Comes last because the branches above may have enabled widgets again, which on a fixed item
    // must stay locked.
    if (fixed)
        for (QWidget* widget : {static_cast<QWidget*>(fb_target_menu.data()),
                                static_cast<QWidget*>(fb_condition_menu.data()),
                                static_cast<QWidget*>(fb_mark_1_box.data()), static_cast<QWidget*>(fb_mark_2_box.data())})
            widget->setEnabled(false);
}
