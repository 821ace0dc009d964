// The drag item: target table and panel, image, rendering for the build, answers and drops.
#include "bw_graphics_drag_item.h"

#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_drag_image.h"
#include "bw_drag_targets.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <utility>

namespace
{
// Counted in bytes and used as an inclusive limit: select_image takes a file of exactly 500000
// bytes and refuses one of 500001.
constexpr qint64 largest_image_file = 500000;
// The number of rows the marks panel gets. Targets beyond the hundredth stay in the targets list
// and still take drops, but have no check box or mark box.
constexpr int panel_rows = 100;

// Raises the owner's updating flag for the length of a block. The former value is put back rather
// than false, so scopes can nest: an inner one that finds true leaves true behind, and the
// outermost one ends the update.
class owner_updating
{
public:
    explicit owner_updating(bw_object* owner) : owner(owner)
    {
        if (owner)
        {
            was = owner->updating;
            owner->updating = true;
        }
    }
    ~owner_updating()
    {
        if (owner)
            owner->updating = was;
    }

private:
    // A QPointer turns null if the owner is destroyed while the scope is open, and the destructor
    // then writes nothing.
    QPointer<bw_object> owner;
    bool was = false;
};
}

// Virtual calls made while the base constructor runs do not reach this class, so the marks array
// and the image are read here, once the base part is complete.
bw_graphics_drag_item::bw_graphics_drag_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_text_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_drag)
{
    if (!this->owner)
        return;
    has_hide_box = 0;
    setCursor(Qt::OpenHandCursor);
    // The select button belongs to the edit item alone. In the preview select_button stays null,
    // which is why apply_image tests it before each use.
    if (edit)
    {
        auto* button = new QPushButton(option("ob_graphic_text.select"));
        select_button = button;
        select_button_holder = bw_button_holder::hidden_holder(this, button, 0, 0, 1, 100);
        panel_holders.append(select_button_holder);
        if (fixed)
            button->setEnabled(false);
        else
            this->owner->connect_image_button(button);
    }
    read_marks_array(item_data.get_tag("marks_array"));
    // Must follow the making of the button, because a stored image switches the button's text from
    // select to remove.
    apply_image(item_data.get_tag("image"));
    reposition_controls();
}

bw_graphics_drag_item::~bw_graphics_drag_item() = default;

void bw_graphics_drag_item::apply_size(int w, int h)
{
    bw_graphics_text_item::apply_size(w, h);
}

QRectF bw_graphics_drag_item::content_rect() const
{
    return layout_rect();
}

// The rectangle that layout, drops and answers go by. The image is a child item, so its bounds are
// mapped into this item's coordinates before use; without an image the text's own bounds count.
QRectF bw_graphics_drag_item::layout_rect() const
{
    if (drag_image)
        return drag_image->mapRectToParent(drag_image->boundingRect());
    return boundingRect();
}

// Rounds the layout rectangle to whole pixels: one at 0,0 measuring 120.4 by 80.6 gives 120 by 81.
// show_answer and preview_release both use this size, so a restored answer lands where the drop
// did.
QSize bw_graphics_drag_item::answer_size() const
{
    const QRect r = layout_rect().toRect();
    return QSize(r.width(), r.height());
}

// Builds the panel once; a later call returns at once because marks_panel is set. Row widgets are
// made empty and get their targets from fill_panel_rows and update_entries at the end.
void bw_graphics_drag_item::create_marks_panel()
{
    if (!owner || marks_panel)
        return;
    auto* frame = new QFrame;
    frame->setStyleSheet("background: transparent;");
    marks_panel = frame;
    marks_panel_holder = bw_button_holder::hidden_holder(this, frame, 0, 0, 1, 102);
    marks_panel_holder->resize(100, 50);
    panel_holders.append(marks_panel_holder);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll->viewport());
    inner->setStyleSheet("background: transparent;");
    auto* inner_grid = new QGridLayout(inner);
    inner_grid->setContentsMargins(4, 4, 4, 4);
    inner_grid->setSpacing(2);
    QFont bold;
    bold.setWeight(75);
    const QString headings[] = {option("ob_graphic_drag.target_label"),
                                option("ob_graphic_drag.mark_label")};
    for (int column = 0; column < 2; ++column)
    {
        auto* label = new QLabel(headings[column], inner);
        label->setFont(bold);
        inner_grid->addWidget(label, 0, column);
    }
    // Grid row 0 holds the headings, so rows run from 1 to 100 while the mark box is given the
    // index from 0.
    for (int row = 1; row <= panel_rows; ++row)
    {
        auto* box = new bw_check_box(QString(), inner, QString(), Qt::Unchecked);
        box->setMaximumWidth(90);
        auto* spin = new bw_double_spin(inner, row - 1, QString(), "0");
        inner_grid->addWidget(box, row, 0);
        inner_grid->addWidget(spin, row, 1);
        target_boxes.append(box);
        mark_boxes.append(spin);
        // On a fixed item the boxes are disabled and not connected, so they send nothing to the
        // owner.
        if (fixed)
        {
            box->setEnabled(false);
            spin->setEnabled(false);
        }
        else
        {
            owner->connect_drag_check_boxes(box);
            owner->connect_entry_marks(spin);
            owner->connect_drag_target(spin);
        }
    }
    marks_panel_holder->resize(180, 210);
    // The layout has to be on the inner widget before the scroll area takes it over, or the rows
    // would not be sized and shown properly.
    scroll->setWidget(inner);
    grid->addWidget(scroll, 0, 0, 3, 2);
    auto* label = new QLabel(option("ob_graphic_drag.mark_if_not_selected"), frame);
    auto* box = new bw_double_spin(frame, 0, QString(), current_data().get_tag("mark_if_not_selected"));
    grid->addWidget(label, 3, 0);
    grid->addWidget(box, 3, 1);
    not_selected_mark = box;
    if (fixed)
        box->setEnabled(false);
    else
        owner->connect_not_selected_mark(box);
    // The order matters: fill_panel_rows gives each box the sid of its target as key, and
    // update_entries finds the boxes by that key to set states and marks.
    fill_panel_rows();
    update_entries();
    reposition_controls();
}

// Keeps the text in item_data and has it parsed into targets. The owner counts as updating
// meanwhile. With no panel built, update_entries returns at once and only the data changes.
void bw_graphics_drag_item::read_marks_array(QString marks_array)
{
    if (!owner)
        return;
    owner_updating scope(owner);
    item_data.set_tag("marks_array", marks_array);
    bw_drag_targets::apply_marks_array(targets, marks_array);
    update_entries();
}

// Takes plain values out of the shapes, so merge_targets needs no live objects. Shapes already
// destroyed are skipped, and the result can be shorter than the list given. A missing position
// value falls back to 0 for left and top and 100 for width and height.
QList<shape_target> bw_graphics_drag_item::read_shapes(const QList<QPointer<bw_object>>& shapes)
{
    QList<shape_target> rows;
    rows.reserve(shapes.size());
    for (const QPointer<bw_object>& shape : shapes)
    {
        if (!shape)
            continue;
        shape_target row;
        row.sid = shape->id;
        row.name = shape->data.get_tag("name");
        // The number is needed only for the label of a shape without a name, so a named shape
        // leaves it empty.
        if (row.name.isEmpty())
            row.object_number = shape->data.get_tag("object_number");
        // The position element found once, not once per value.
        const bw_tag_record position(shape->data.get_tag("position"));
        row.left = static_cast<int>(position.get_tag_int("left", 0));
        row.top = static_cast<int>(position.get_tag_int("top", 0));
        row.width = static_cast<int>(position.get_tag_int("width", 100));
        row.height = static_cast<int>(position.get_tag_int("height", 100));
        rows.append(row);
    }
    return rows;
}

// The owner's marks array is rebuilt only when a row came or went. A shape that was just moved or
// renamed updates the rows here without a rebuild.
void bw_graphics_drag_item::update_targets(QList<QPointer<bw_object>> shapes)
{
    if (merge_targets(read_shapes(shapes)) && owner)
        owner->rebuild_marks_array();
}

// Marks every row as not found, matches the shapes by sid, then removes the rows no shape claimed.
// Known rows keep their place and new ones go to the end: rows A, B merged with shapes B, C become
// B, C, and the result is true.
bool bw_graphics_drag_item::merge_targets(const QList<shape_target>& shapes)
{
    if (!owner)
        return false;
    bool changed = false;
    owner_updating scope(owner);
    for (drag_target_entry& row : targets)
        row.found = false;
    const QString shape_word = option("ob_graphic_shape.name");
    for (const shape_target& shape : shapes)
    {
        drag_target_entry* row = nullptr;
        for (drag_target_entry& candidate : targets)
            if (candidate.sid == shape.sid)
            {
                row = &candidate;
                break;
            }
        // A shape not yet listed starts as a full target, state 2, with a mark of 0.
        if (!row)
        {
            drag_target_entry added;
            added.sid = shape.sid;
            added.mark = 0;
            added.state = 2;
            targets.append(added);
            // The pointer is taken after the append, since growing the list may move its elements.
            // It is looked up afresh for each shape for the same reason.
            row = &targets.last();
            changed = true;
        }
        // An unnamed shape is labelled with the word for a shape and its number, such as the word
        // followed by 3.
        row->label = shape.name.isEmpty() ? shape_word + " " + shape.object_number : shape.name;
        row->found = true;
        row->left = shape.left;
        row->top = shape.top;
        row->width = shape.width;
        row->height = shape.height;
    }
    // Runs from the end so that a removal shifts only rows already checked; going upwards, the row
    // after a removed one would be passed over.
    for (int i = targets.size() - 1; i >= 0; --i)
        if (!targets[i].found)
        {
            targets.removeAt(i);
            changed = true;
        }
    // A removed row moves the later targets up to other boxes, so the keys are dealt out again
    // before states and marks are written by key.
    fill_panel_rows();
    update_entries();
    return changed;
}

// Ties box i to target i by text and key, and leaves check states and marks of used rows to
// update_entries. Before the panel is built both box lists are empty and the loop does nothing.
void bw_graphics_drag_item::fill_panel_rows()
{
    for (int i = 0; i < panel_rows && i < target_boxes.size() && i < mark_boxes.size(); ++i)
    {
        bw_check_box* box = target_boxes[i];
        bw_double_spin* spin = mark_boxes[i];
        if (!box || !spin)
            continue;
        // The boxes are connected to the owner, so without the blockers setting them here would
        // look like input from the user.
        const QSignalBlocker block_box(box);
        const QSignalBlocker block_spin(spin);
        if (i < targets.size())
        {
            const drag_target_entry& row = targets[i];
            box->setEnabled(!fixed);
            spin->setEnabled(!fixed);
            box->setText(bw_drag_targets::shown_label(row.label));
            box->setToolTip(bw_drag_targets::label_tool_tip(row.label));
            box->key = row.sid;
            spin->key = row.sid;
        }
        else
        {
            // Rows beyond the last target are blanked, and their keys cleared so that
            // update_entries no longer matches them to a target that has gone.
            box->setText(QString());
            box->setToolTip(QString());
            box->setEnabled(false);
            spin->setEnabled(false);
            spin->setValue(0);
            box->key.clear();
            spin->key.clear();
        }
    }
}

// Finds each target's boxes by key, not by position, and stops at the first match. Targets without
// a box are passed over.
void bw_graphics_drag_item::update_entries()
{
    if (!marks_panel)
        return;
    for (const drag_target_entry& row : targets)
        for (int i = 0; i < target_boxes.size() && i < mark_boxes.size(); ++i)
        {
            bw_check_box* box = target_boxes[i];
            bw_double_spin* spin = mark_boxes[i];
            if (!box || !spin || box->key != row.sid)
                continue;
            // Values set here are the table's own: they reach no slot.
            const QSignalBlocker block_box(box);
            const QSignalBlocker block_spin(spin);
            box->setEnabled(!fixed);
            box->setText(bw_drag_targets::shown_label(row.label));
            box->setToolTip(bw_drag_targets::label_tool_tip(row.label));
            // The numbers are those of Qt::CheckState: 1 is partially checked, 2 checked, and
            // everything else counts as unchecked.
            box->setCheckState(static_cast<Qt::CheckState>(row.state == 1 ? 1 : row.state == 2 ? 2 : 0));
            // Marks are held as a hundred times the value shown, so a stored 200 appears as 2.
            spin->setValue(row.mark / 100);
            // A mark can be entered only for a fully checked target; states 0 and 1 show the mark
            // but lock its box.
            spin->setEnabled(row.state == 2 && !fixed);
            break;
        }
}

// In the preview an item with an image holds a single space as its text, so only the picture is
// seen. The edit item keeps its text untouched.
void bw_graphics_drag_item::show_text_or_blank()
{
    if (edit)
        return;
    if (drag_image)
        setPlainText(" ");
    else
        setHtml(get_html(markup));
}

// Runs after the base class has applied the style, so that whatever it did to the text, the
// preview of an image item ends with the blank.
void bw_graphics_drag_item::use_style(style_context the_style)
{
    bw_graphics_text_item::use_style(the_style);
    if (drag_image)
        show_text_or_blank();
}

void bw_graphics_drag_item::set_rich_text(QString new_markup)
{
    bw_graphics_text_item::set_rich_text(new_markup);
    if (drag_image)
        show_text_or_blank();
}

// Brings the item in line with the image text: text that decodes creates or refreshes the image
// child, and empty text removes it and brings the item's own text back. Controls are repositioned
// only when the picture really changed.
void bw_graphics_drag_item::apply_image(QString image_text)
{
    item_data.set_tag("image", image_text);
    bool changed = false;
    const QByteArray bytes = image_text.toUtf8();
    if (!bytes.isEmpty())
    {
        const QPixmap loaded = bw_safe_image::picture_of_text(image_text);
        if (!loaded.isNull())
        {
            image = loaded;
            if (drag_image)
            {
                // The existing child is kept and given the new pixmap, and the item's width is not
                // touched.
                drag_image->setPixmap(loaded);
            }
            else
            {
                // Only the first picture sets the width, and only when it is wider than 10 pixels:
                // one of 300 makes the width 300, one of 8 leaves it as it was.
                drag_image = new bw_drag_image(this, loaded, fixed);
                if (loaded.width() > 10)
                    set_common_value(cv_width, loaded.width(), true);
            }
            changed = true;
            show_text_or_blank();
        }
        else
        {
            bw_tag_record log;
            log.write_log(log_warning, "image failed to load in drag class.", log_editor);
        }
        if (select_button)
            select_button->setText(option("ob_graphic_text.remove"));
        if (width_readout)
            width_readout->disabled = true;
    }
    else
    {
        if (width_readout)
            width_readout->disabled = false;
        if (drag_image)
        {
            // Deleting a graphics item also takes it out of its parent and scene. The pointer must
            // be null before the calls that follow, since show_text_or_blank and layout_rect
            // choose between image and text by it.
            delete drag_image;
            drag_image = nullptr;
            image = QPixmap();
            changed = true;
            if (select_button)
                select_button->setText(option("ob_graphic_text.select"));
            show_text_or_blank();
        }
    }
    if (changed)
        reposition_controls();
}

// One button does two jobs: without an image it asks for a file, with one it removes the image.
// The filling flag keeps a second call out while the dialog is open.
void bw_graphics_drag_item::select_image()
{
    if (filling || !owner)
        return;
    filling = true;
    const QString title = option("application_title");
    int new_style = -1;
    if (!drag_image)
    {
        const QString folder = option("last_import_dir");
        const QString chosen = bw_ask_user::current().open_file_name(
            nullptr, option("ob_graphic_text.open_image"), folder, option("ob_graphic_drag.image_filters"));
        // The dialog lets other events run, so the owner is tested again after it. An empty name
        // means the user cancelled.
        if (!chosen.isEmpty() && owner)
        {
            const QFileInfo info(chosen);
            if (info.absolutePath() != folder)
                owner->emit_set_last_import_directory(info.absolutePath());
            QFile file(chosen);
            // A file that is not there ends the choice without a message.
            if (!owner || !info.exists())
            {
            }
            else if (!file.open(QIODevice::ReadOnly))
            {
                bw_ask_user::current().warning(nullptr, title, option("ob_graphic_drag.cannot_open_image"));
            }
            else if (file.size() > largest_image_file)
            {
                bw_ask_user::current().warning(nullptr, title, option("ob_graphic_drag.file_too_large"));
            }
            else
            {
                // Read no more than the limit allows, whatever the file grew to.
                const QByteArray bytes = file.read(largest_image_file + 1);
                // The read asks for one byte more than the limit, so 500001 bytes coming back show
                // that the file grew after its size was tested.
                if (bytes.size() > largest_image_file)
                    bw_ask_user::current().warning(nullptr, title, option("ob_graphic_drag.file_too_large"));
                else
                {
                    // The screen is not held while it comes.
                    filling = false;
                    // The flag has to be down before this call, because take_chosen refuses a
                    // picture while filling is set. The function then returns early, as
                    // take_chosen does its own refresh of styles and scene.
                    bw_picture_fetch::chosen(
                        scene(), this, bytes,
                        [this](const QString& text, const QPixmap& picture, const bw_picture_fetch* from) {
                            take_chosen(text, picture, from);
                        });
                    return;
                }
            }
        }
    }
    else
    {
        apply_image(QString());
        owner->set_image(QString());
        if (owner)
            owner->background_style_menu_changed(1);
        if (owner)
            owner->commit_size();
        new_style = 1;
    }
    filling = false;
    // -1 means no image was removed, so the background style stays. Removal passes 1, while
    // take_chosen passes 0 for a new picture.
    if (new_style >= 0)
        background_style_menu_changed(new_style);
    if (scene())
        scene()->invalidate(scene()->sceneRect(), QGraphicsScene::AllLayers);
}

// The second half of select_image, run when the picture has been decoded. A null or empty picture
// gives a warning and leaves the present image alone.
void bw_graphics_drag_item::take_chosen(const QString& text, const QPixmap& loaded, const bw_picture_fetch* fetch)
{
    if (!owner || filling)
        return;
    if (loaded.isNull() || loaded.width() <= 0 || loaded.height() <= 0)
    {
        bw_ask_user::current().warning(nullptr, option("application_title"),
                                       option("ob_graphic_drag.cannot_open_image"));
        return;
    }
    // While the owner and this item are updated, filling turns away a further select_image or
    // take_chosen. The owner is tested after each step that might have cost it.
    filling = true;
    {
        // The preview item takes the same decoded picture.
        const bw_picture_fetch::scope pictures(fetch);
        owner->set_image(text);
        apply_image(text);
    }
    if (owner)
        owner->background_style_menu_changed(0);
    if (owner)
        owner->commit_size();
    filling = false;
    background_style_menu_changed(0);
    if (scene())
        scene()->invalidate(scene()->sceneRect(), QGraphicsScene::AllLayers);
}

// Renders the part of the scene the item covers into a PNG and returns it as base64 in tags, along
// with its size and the margin added for a frame.
QString bw_graphics_drag_item::save_image_fragment()
{
    const int text_height = boundingRect().toRect().height();
    QRect rect(left, top, width, text_height);
    int a = 0;
    if (background_frame)
    {
        // The margin is half the line width, rounded down, plus 2. With line width 3 it is 3, so
        // an item at 50,20 of 100 by 40 is taken from 47,17 at 107 by 47. A style index outside
        // the list gives a margin of 2.
        if (background_style < 0 || background_style >= background_styles.size())
            a = 2;
        else
            a = static_cast<int>(background_styles[background_style].get_tag_double("line_width", 1)) / 2 + 2;
        rect = QRect(rect.x() - a, rect.y() - a, rect.width() + 2 * a + 1, rect.height() + 2 * a + 1);
    }
    QByteArray png;
    // With no area the image tag stays empty but the other tags are still written. Without a scene
    // the picture is fully transparent.
    if (rect.width() > 0 && rect.height() > 0)
    {
        QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        if (scene())
        {
            QPainter painter(&picture);
            scene()->render(&painter, QRectF(picture.rect()), QRectF(rect), Qt::KeepAspectRatio);
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    return "<__obid___drag_adjustment>" + QString::number(a) + "</__obid___drag_adjustment><__obid___drag_image>"
           + QString::fromLatin1(png.toBase64()) + "</__obid___drag_image><__obid___height>"
           + QString::number(rect.height()) + "</__obid___height><__obid___width>" + QString::number(rect.width())
           + "</__obid___width>";
}

// Puts a given answer on screen. An empty id sends the item home to left, top; an id that matches
// no target leaves it where it is.
void bw_graphics_drag_item::show_answer(QString target_id)
{
    if (!owner)
        return;
    if (target_id.isEmpty())
    {
        stack_placed(false);
        owner->animate_drag_image_to(left, top);
        return;
    }
    const QSize size = answer_size();
    for (const drag_target_entry& row : targets)
        if (row.sid == target_id)
        {
            stack_placed(true);
            const QPoint p = bw_drag_targets::answer_position(row, size.width(), size.height());
            owner->animate_drag_image_to(p.x(), p.y());
            return;
        }
}

void bw_graphics_drag_item::stack_placed(bool placed)
{
    setZValue(placed ? placed_drag_z : resting_z());
}

// Ends a drag in the preview: the drop is matched against the targets, the answer is given to the
// owner, and the item glides to the target or back home.
void bw_graphics_drag_item::preview_release()
{
    if (!owner || edit)
        return;
    setFlag(QGraphicsItem::ItemIsMovable, false);
    // The owner is held in a local guarded pointer, because set_drag_target runs outside code
    // after which it may be gone.
    QPointer<bw_object> the_owner = owner;
    the_owner->answer_text.clear();
    const QSize size = answer_size();
    // The dropped area starts at the item's position and has the size of the image or text: at
    // 30,40 with an answer size of 120 by 81 it spans 30 to 150 across.
    const QRect placed(pos().toPoint(), size);
    const int taken = bw_drag_targets::drop_target(targets, placed, the_owner->occupied_targets);
    if (taken >= 0)
    {
        // A copy, so the row stays valid for the animation even if set_drag_target leads to a
        // change of the targets list.
        const drag_target_entry row = targets[taken];
        stack_placed(true);
        the_owner->set_drag_target(row.sid, row.mark);
        if (the_owner)
        {
            const QPoint p = bw_drag_targets::answer_position(row, size.width(), size.height());
            the_owner->animate_drag_image_to(p.x(), p.y());
        }
        return;
    }
    // A negative index means no target took the drop: the answer is cleared with an empty id and
    // mark 0.
    stack_placed(false);
    the_owner->set_drag_target(QString(), 0);
    if (the_owner)
        the_owner->animate_drag_image_to(left, top);
}

// The event is passed on as it came: its pos() is in the coordinates of the image child, while
// scenePos() holds for both items.
void bw_graphics_drag_item::image_mouse_press(QGraphicsSceneMouseEvent* event)
{
    mousePressEvent(event);
}

void bw_graphics_drag_item::image_mouse_move(QGraphicsSceneMouseEvent* event)
{
    mouseMoveEvent(event);
}

void bw_graphics_drag_item::image_mouse_release(QGraphicsSceneMouseEvent* event)
{
    mouseReleaseEvent(event);
}
