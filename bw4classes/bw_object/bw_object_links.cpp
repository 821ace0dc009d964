// Results-text position, images for the build and links.
#include "bw_object.h"

#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_start_button_item.h"
#include "bw_graphics_text_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_graphics_video_item.h"

#include "bw_item_common.h"
#include "bw_text_link.h"

#include <QComboBox>
#include <QIcon>

// Places the object in the results text, delivers its image for the build and records its links.
// Both fill_results_text_menu overloads select the menu entry from the object's place in the id
// list, one building the entries itself and the other using a shared model. They set updating
// meanwhile, so that results_text_change does not take the filling for a choice of the author. The
// image methods put the object's build id into element names, and set_image and set_link write to
// data only when something differs.
void bw_object::fill_results_text_menu(QStringList ids)
{
    updating = true;
    bw_item_common* item = edit_item_among(
        {bwob_text, bwob_button, bwob_drag, bwob_true_false, bwob_hotspot, bwob_menu, bwob_field, bwob_feedback});
    if (item && item->results_text_menu)
    {
        QComboBox* menu = item->results_text_menu;
        menu->clear();
        const bool plain = otype == bwob_text;
        auto add = [&](QString entry) {
            if (plain)
                menu->addItem(entry);
            else
                menu->addItem(QIcon(), entry);
        };
        add(screen_options.get_tag("ob_results_text.not_included"));
        for (int n = 1; n <= ids.size(); ++n)
            add(screen_options.get_tag("ob_results_text.r_position") + QString::number(n));
        add(screen_options.get_tag("ob_results_text.at_end"));
        // An id missing from the list gives -1 + 1, the entry for not included. The second of
        // three ids gives index 2, the entry for position 2, since entry 0 is taken.
        menu->setCurrentIndex(ids.indexOf(id) + 1);
        // Its entries are known only now: laid out again, it fits them.
        item->reposition_controls();
    }
    show_text_link_unless_selected(item);
    updating = false;
}

void bw_object::fill_results_text_menu(QStringList ids, QAbstractItemModel* shared_entries)
{
    // The former state is put back at the end, so a caller that is itself updating stays protected
    // after this call.
    const bool was_updating = updating;
    updating = true;
    bw_item_common* item = edit_item_among(
        {bwob_text, bwob_button, bwob_drag, bwob_true_false, bwob_hotspot, bwob_menu, bwob_field, bwob_feedback});
    if (item && item->results_text_menu)
    {
        // The entries must be in place before an index can be selected, and the fitting comes last
        // because it depends on both.
        item->share_results_entries(shared_entries);
        item->results_text_menu->setCurrentIndex(ids.indexOf(id) + 1);
        item->fit_results_entries();
    }
    show_text_link_unless_selected(item);
    updating = was_updating;
}

void bw_object::show_text_link_unless_selected(bw_item_common* item)
{
    // The line is drawn only while links are shown and the object is not selected. Text and drag
    // objects are left alone here.
    if (item && otype != bwob_text && otype != bwob_drag && item->text_link)
    {
        const bool show = item->show_links && !selected;
        item->text_link->setVisible(show);
        item->text_link->show_lines(show);
    }
}

void bw_object::results_text_change(int index)
{
    // This undoes the shift by one made when the menu was filled: entry 0 becomes -1 for not
    // included, and entry 1 becomes position 0. With three ids the last entry, 4, becomes 3, one
    // past the end.
    if (!updating)
        emit results_text_order_change(id, index - 1);
}

namespace
{
QString build_id(QString id)
{
    // The id comes in by value because replace and remove alter the string in place. An id like
    // bw_object-7 becomes bw7.
    return id.replace("bw_object", "bw").remove('-');
}
}

QString bw_object::drag_image_element()
{
    if (!preview_drag_item)
        return QString();
    const QString image = data.get_tag("image");
    // Ten characters or fewer are no real image: the item's own rendering goes instead.
    if (image.size() <= 10)
        return preview_drag_item->save_image_fragment().replace("__obid__", build_id(id));
    // The placeholder is written into all the tag names first and exchanged in one go below. A
    // missing size reads as 50, as elsewhere in the class.
    QString element = "<__obid___drag_image>" + image + "</__obid___drag_image><__obid___height>"
                      + QString::number(data.get_tag_int("position.height", 50)) + "</__obid___height><__obid___width>"
                      + QString::number(data.get_tag_int("position.width", 50)) + "</__obid___width>";
    return element.replace("__obid__", build_id(id));
}

QString bw_object::picture_image_element()
{
    // A picture at its own size is built from its stored image.
    if (!preview_picture_item || preview_picture_item->size_mode == 0)
        return QString();
    return preview_picture_item->save_image_fragment().replace("__obid__", build_id(id));
}

void bw_object::set_image(QString image)
{
    // The complete element is searched for in the record's text, so setting the same image again
    // queues nothing.
    if (updating || data.data.contains("<image>" + image + "</image>"))
        return;
    record_change("image", image);
    if (otype == bwob_picture || otype == bwob_button || otype == bwob_drag || otype == bwob_true_false)
        if (bw_item_common* preview = preview_item())
            preview->apply_image(image);
}

void bw_object::set_link(QString target_id, int kind, QString index)
{
    if (updating)
        return;
    // The kind decides the tag: 1 with index 2 writes display_link_2, and show_feedback_links
    // later reads these numbered tags. An unknown kind changes nothing.
    QString key;
    if (kind == 0)
        key = "text_link";
    else if (kind == 1)
        key = "display_link_" + index;
    else if (kind == 2)
        key = "control_link";
    else
        return;
    if (data.get_tag(key) == target_id)
        return;
    const QString tag = id + "." + key;
    emit add_to_change_queue(tag, target_id, tag, data.get_tag(key));
    // Only a new display link announces its target here; an empty target id clears the link and
    // needs no announcement.
    if (kind == 1 && !target_id.isEmpty())
        emit forbid_hide(target_id);
    data.set_tag(key, target_id);
    schedule_edit_point(400);
}
