// The object context menu: correct answers, copying and sorting answers,
// paragraph styles, hide and lock, and the results text list.
#include "bw_screen.h"

#include "bw_ask_user.h"
#include "bw_time_scale.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace
{
// Builds the context menu for one screen object and carries out the entry picked. Each entry that
// this code handles itself carries a short command string as its action data, such as "copy_to 3"
// or "ps7", and after the menu closes that string alone decides the branch. Entries that mark
// buttons and true/false objects are wired straight to the object instead and carry no string.
// Changes go out through the object's own setters or, for the results list, through results_order,
// the change queue and current_data together.
const char* kind_prefix(int kind)
{
    switch (kind)
    {
    case bwob_menu:
        return "ob_graphic_menu.";
    case bwob_field:
        return "ob_graphic_field.";
    default:
        return "ob_graphic_drag.";
    }
}

// Tests a range of the type enum, so it holds only while the answering types stay next to each
// other, from bwob_button to bwob_drag.
bool answer_kind(int kind)
{
    return kind >= bwob_button && kind <= bwob_drag;
}
}

// The entries offered depend on the type passed in, and the same value is later matched against
// the otype of other objects when answers are copied.
void bw_screen::context_menu_slot(bw_object* ob, e_bwob_type type, QPoint point)
{
    if (!ob)
        return;
    const QPointer<bw_object> caller = ob;
    const int kind = static_cast<int>(type);
    auto text = [&](const QString& key) { return settings.get_tag(key); };
    QMenu menu;
    auto add = [&](const QString& label, const QString& data) {
        QAction* action = menu.addAction(label);
        action->setData(data);
        return action;
    };

    if (kind == bwob_button || kind == bwob_hotspot)
    {
        // These actions get no data, so a click on one runs the connected slot and the function
        // then leaves at the empty-choice test, before the highlight timer.
        connect(menu.addAction(text("ob_graphic_button.set_to_correct")), &QAction::triggered, ob,
                &bw_object::set_to_correct_call);
        connect(menu.addAction(text("ob_graphic_button.set_to_incorrect")), &QAction::triggered, ob,
                &bw_object::set_to_incorrect_call);
    }
    if (kind == bwob_true_false)
    {
        connect(menu.addAction(text("ob_graphic_true_false.set_true_to_correct")), &QAction::triggered, ob,
                &bw_object::set_to_correct_call);
        connect(menu.addAction(text("ob_graphic_true_false.set_false_to_correct")), &QAction::triggered, ob,
                &bw_object::set_false_to_correct_call);
        connect(menu.addAction(text("ob_graphic_true_false.set_neither_to_correct")), &QAction::triggered, ob,
                &bw_object::set_to_incorrect_call);
    }
    if (kind == bwob_menu || kind == bwob_field || kind == bwob_drag)
    {
        const QString prefix = kind_prefix(kind);
        int added = 0;
        for (int i = 0; i < objects.size(); ++i)
        {
            bw_object* other = objects[i];
            if (!other || other == ob || other->otype != kind)
                continue;
            // Drags are shown by their text and addressed by their index in objects, while menus
            // and fields are shown and addressed by object_number. The branch that reads "copy_to"
            // has to make the same distinction.
            if (kind == bwob_drag)
                add(text(prefix + "copy_answers_to") + " " + text(prefix + "name") + " " + short_text(other),
                    "copy_to " + QString::number(i));
            else
                add(text(prefix + "copy_answers_to") + " " + text(prefix + "name") + " "
                        + QString::number(other->object_number),
                    "copy_to " + QString::number(other->object_number));
            ++added;
        }
        if (added > 0)
            add(text(prefix + "copy_answers_to_all"), "copy_all");
        if (kind != bwob_drag)
            add(text(prefix + "sort_answers"), "sort_answers");
        menu.addSeparator();
    }
    const bw_tag_record styles(style_settings);
    if (kind == bwob_text || kind == bwob_drag)
    {
        // Styles are numbered without gaps from ps0: the first empty one ends the list, so with
        // ps0, ps1 and ps3 stored only two are offered.
        for (int n = 0; n < 50; ++n)
        {
            const bw_tag_record style(styles.get_tag("ps" + QString::number(n)));
            if (style.is_empty())
                break;
            add(style.get_tag("name"), "ps" + QString::number(n));
        }
        menu.addSeparator();
    }
    if (kind == bwob_text || kind == bwob_shape)
    {
        QAction* hide = add(text("ob_graphic_text.hide"), "hide");
        hide->setCheckable(true);
        // A stored 2 means on; other values, and a missing tag, show as unchecked.
        hide->setChecked(ob->data.get_tag_int("hidden", 0) == 2);
    }
    if (kind >= bwob_text && kind <= bwob_drag)
    {
        QAction* lock = add(text("ob_graphic_text.lock"), "lock");
        lock->setCheckable(true);
        lock->setChecked(ob->data.get_tag_int("locked", 0) == 2);
    }
    if (answer_kind(kind))
    {
        menu.addSeparator();
        add(text("ob_graphic_button.add_all_missing_to_results_text"), "add_to_results_text");
    }

    QAction* chosen = bw_ask_user::current().menu_at(&menu, point);
    // The menu runs its own loop: the object may have gone meanwhile.
    if (!chosen || !caller)
        return;
    const QString choice = chosen->data().toString();
    if (choice.isEmpty())
        return;

    if (choice == QLatin1String("sort_answers"))
        ob->sort_marks_array();
    else if (choice == QLatin1String("copy_all"))
    {
        // Read once before the loop, so every receiver gets the same answers whatever the setters
        // do.
        const QString value = ob->data.get_tag("marks_array");
        for (const QPointer<bw_object>& other : objects)
            if (other && other != ob && other->otype == kind)
            {
                other->set_marks_array(value);
                other->highlight(true, highlight_red);
            }
    }
    else if (choice.startsWith(QLatin1String("copy_to ")))
    {
        const QStringList parts = choice.split(QLatin1Char(' '));
        bool number_ok = false;
        // A missing number leaves number_ok false, so a malformed command ends here instead of
        // being taken as object 0.
        const int n = parts.size() < 2 ? 0 : parts[1].toInt(&number_ok);
        if (!number_ok)
            return;
        for (int i = 0; i < objects.size(); ++i)
        {
            bw_object* other = objects[i];
            if (!other || other == ob || other->otype != kind)
                continue;
            if (kind == bwob_drag ? i == n : other->object_number == n)
            {
                other->set_marks_array(ob->data.get_tag("marks_array"));
                other->highlight(true, highlight_red);
                break;
            }
        }
    }
    else if (choice == QLatin1String("hide") || choice == QLatin1String("lock"))
    {
        const bool hide = choice == QLatin1String("hide");
        const QString key = hide ? QStringLiteral("hidden") : QStringLiteral("locked");
        // The new state is worked out from the stored tag and not from the action's check mark: 2
        // turns into 0, anything else into 2.
        const int state = ob->data.get_tag_int(key, 0) == 2 ? 0 : 2;
        if (hide)
            ob->hide_changed(state);
        else
            ob->lock_changed(state);
        ob->apply_change(key, QString::number(state), false);
    }
    else if (choice == QLatin1String("add_to_results_text"))
    {
        // Taken before the loop appends, because the change queue needs the earlier order next to
        // the new one. New ids go to the end, so the positions already chosen stay as they are.
        const QString old_order = results_order.join(';');
        for (const QPointer<bw_object>& other : objects)
            if (other && answer_kind(other->otype) && !results_order.contains(other->id))
                results_order.append(other->id);
        refresh_results_menus();
        const QString joined = results_order.join(';');
        emit add_change_to_queue(screen_id, label, "results_text_list", joined, "results_text_list", old_order);
        current_data.set_tag("results_text_list", joined);
        set_edit_point();
    }
    else if (choice.startsWith(QLatin1String("ps")))
    {
        int style = -1;
        // The whole string is compared with each possible name, so only ps0 to ps49 yield a number
        // and other text leaves style at -1.
        for (int n = 0; n < 50 && style < 0; ++n)
            if (choice == "ps" + QString::number(n))
                style = n;
        // The style goes to every selected text and drag, not just to the object that was clicked.
        if (style >= 0 && !bw_tag_record(styles.get_tag(choice)).is_empty())
            for (const QPointer<bw_object>& other : objects)
                if (other && other->selected && (other->otype == bwob_text || other->otype == bwob_drag))
                    other->set_paragraph_style_all(QString::number(style));
    }
    // Reached by each command that was carried out, whether or not it highlighted anything. With
    // this screen as context, the timer does not fire once the screen is destroyed.
    QTimer::singleShot(bw_time_scale::ms(2000), this, &bw_screen::remove_all_highlights);
}
