// Object commands of the layout tab handed to the shown screen, creating
// objects from templates, and the pasteboard's hand-over to screen objects.
#include "bw_edit.h"
#include "bw_picture_fetch.h"
#include "bw_window_work.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUuid>

#include "bw_object.h"
#include "bw_paste_box.h"
#include "bw_screen.h"

void bw_edit::copy_object()
{
    if (bw_screen* screen = shown_screen(version_shown))
        screen->copy_object(false);
}

void bw_edit::cut_object()
{
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->copy_object(true);
}

void bw_edit::paste_object()
{
    const bw_window_work::path step("paste");
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        paste_fetched(screen);
}

void bw_edit::paste_fetched(bw_screen* screen)
{
    // What the clipboard holds now is pasted, whatever it holds when the
    // pictures have come.
    const QString held = QGuiApplication::clipboard()->text();
    if (!screen_pictures)
    {
        screen->paste_object(held);
        return;
    }
    // The pasted pictures are fetched first and join the screen's set: a
    // second paste while the first one's come is queued behind it.
    QPointer<bw_screen> asked(screen);
    screen_pictures->add(screen->clipboard_picture_texts(held), [this, asked, held] {
        const bw_window_work::path step("paste, its pictures come");
        if (!asked || !asked->shown || updating || version_shown != -1)
            return;
        const bw_picture_fetch::scope pictures(screen_pictures);
        asked->paste_object(held);
    });
}

void bw_edit::duplicate_object()
{
    const bw_window_work::path step("duplicate");
    if (updating || version_shown != -1)
        return;
    bw_screen* screen = shown_screen(version_shown);
    if (!screen)
        return;
    // Copied, then pasted as Paste does: the copies' pictures from the set.
    screen->copy_object(false);
    paste_fetched(screen);
}

void bw_edit::delete_object()
{
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->delete_object();
}

void bw_edit::group_objects()
{
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->group_objects();
}

void bw_edit::ungroup_objects()
{
    if (updating || version_shown != -1)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->ungroup_objects();
}

void bw_edit::select_all()
{
    if (bw_screen* screen = shown_screen(version_shown))
        screen->select_all();
}

namespace
{

// The alignments test only the updating flag: on old versions the align
// button is out of reach.
void arrange(bw_edit* editor, void (bw_screen::*operation)())
{
    if (editor->updating)
        return;
    if (bw_screen* screen = editor->shown_screen(editor->version_shown))
        (screen->*operation)();
}

} // namespace

void bw_edit::align_left()
{
    arrange(this, &bw_screen::align_left);
}

void bw_edit::align_h_center()
{
    arrange(this, &bw_screen::align_h_center);
}

void bw_edit::align_right()
{
    arrange(this, &bw_screen::align_right);
}

void bw_edit::align_top()
{
    arrange(this, &bw_screen::align_top);
}

void bw_edit::align_v_center()
{
    arrange(this, &bw_screen::align_v_center);
}

void bw_edit::align_bottom()
{
    arrange(this, &bw_screen::align_bottom);
}

void bw_edit::distribute_h()
{
    arrange(this, &bw_screen::distribute_h);
}

void bw_edit::distribute_v()
{
    arrange(this, &bw_screen::distribute_v);
}

void bw_edit::create_object_from_template(QString template_key)
{
    const bw_window_work::path step("an object made from the create menu");
    // 1, 2. The updating flag is not tested.
    if (version_shown != -1)
        return;
    bw_screen* screen = shown_screen(version_shown);
    if (!screen)
        return;
    // 3, 4.
    const QString id = QStringLiteral("bw_object-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString data = text(template_key);
    // 5, 6. An empty loaded copy makes the object count as new.
    const auto create = [](bw_screen* on, const QString& data, const QString& id) {
        const QPointer<bw_object> object = on->add_object(data, id, true);
        if (object)
            object->saved_data = bw_tag_record();
    };
    if (!screen_pictures)
    {
        create(screen, data, id);
        return;
    }
    // Its pictures and its style's come from the view's set: at once when
    // the set holds them, as it does for the screen shown.
    QPointer<bw_screen> asked(screen);
    screen_pictures->add(bw_picture_fetch::texts_of_object(bw_tag_record(data))
                             + bw_picture_fetch::style_folder_keys(screen->style_folder),
                         [this, asked, create, data, id] {
                             if (!asked || !asked->shown || version_shown != -1)
                                 return;
                             const bw_picture_fetch::scope pictures(screen_pictures);
                             create(asked, data, id);
                         });
}

void bw_edit::create_text_area()
{
    create_object_from_template(QStringLiteral("new_text_area_template"));
}

void bw_edit::create_shape()
{
    create_object_from_template(QStringLiteral("new_shape_template"));
}

void bw_edit::create_picture()
{
    create_object_from_template(QStringLiteral("new_picture_template"));
}

void bw_edit::create_select_button()
{
    create_object_from_template(QStringLiteral("new_select_template"));
}

void bw_edit::create_hotspot_button()
{
    create_object_from_template(QStringLiteral("new_hotspot_template"));
}

void bw_edit::create_true_false_button()
{
    create_object_from_template(QStringLiteral("new_true_false_template"));
}

void bw_edit::create_menu()
{
    create_object_from_template(QStringLiteral("new_menu_template"));
}

void bw_edit::create_field()
{
    create_object_from_template(QStringLiteral("new_field_template"));
}

void bw_edit::create_drag()
{
    create_object_from_template(QStringLiteral("new_drag_template"));
}

void bw_edit::create_feedback()
{
    create_object_from_template(QStringLiteral("new_feedback_template"));
}

void bw_edit::create_start_button()
{
    create_object_from_template(QStringLiteral("new_start_button_template"));
}

void bw_edit::create_video()
{
    create_object_from_template(QStringLiteral("new_video_template"));
}

void bw_edit::create_audio()
{
    create_object_from_template(QStringLiteral("new_audio_template"));
}

void bw_edit::ask_for_pasteboard(QString object_id)
{
    if (!paste_box)
        return;
    if (object_id.isEmpty())
    {
        paste_box->clearFocus();
        return;
    }
    paste_text_into_object(object_id, paste_box->text_to_hand_over());
}

QStringList bw_edit::paste_box_targets()
{
    if (bw_screen* screen = shown_screen(version_shown))
        return screen->paste_targets();
    return QStringList();
}

void bw_edit::paste_text_into_object(QString target, QString text_in)
{
    if (bw_screen* screen = shown_screen(version_shown))
        screen->enter_question_text(target, text_in);
}
