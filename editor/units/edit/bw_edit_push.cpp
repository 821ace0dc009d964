// Pushed content-edit updates: new screens, the screen order, templates and
// changed tags written into the screens and the properties panel.
#include "bw_edit.h"
#include "bw_window_work.h"

#include "bw_picture_fetch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QPixmap>
#include <QSet>
#include <QSpinBox>
#include <QVector>

#include "bw_object.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table.h"
#include "bw_tree_item.h"

namespace
{

// Shared by the search for pictures and by the applying loop, so both stop at the same tag of a
// push.
constexpr int max_pushed_tags = 500;
const QString special_template = QStringLiteral("bw_special_template");

// Restores the editor's updating flag on every way out.
class keep_flag
{
public:
    // Remembers the earlier value instead of assuming false, so a guard made while the flag is
    // already set leaves it set. It holds a reference, so the flag must outlive the guard.
    explicit keep_flag(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~keep_flag() { flag = was; }
    keep_flag(const keep_flag&) = delete;
    keep_flag& operator=(const keep_flag&) = delete;

private:
    bool& flag;
    bool was;
};

} // namespace

// Applies a push at once when nothing is waiting and its pictures are at hand; otherwise it goes
// to the end of the queue, which apply_waiting_pushes empties.
void bw_edit::update_content_edit(QString data)
{
    if (!content_edit_table || !tree || !edit_scene || !preview_scene)
        return;
    // Pushed updates apply in the order they came: one whose new pictures
    // are on their way holds those after it. The pictures are fetched
    // first, away from the window's thread.
    if (!waiting_pushes.isEmpty())
    {
        // No fetch is started here: the callback already pending for the head of the queue will
        // work through to this one.
        waiting_pushes.append(data);
        return;
    }
    if (const QStringList texts = pushed_pictures_to_fetch(data); !texts.isEmpty())
    {
        // Queued before the fetch is asked for, so the callback finds it at the head of the queue
        // however soon it runs.
        waiting_pushes.append(data);
        screen_pictures->add(texts, [this] { apply_waiting_pushes(); });
        return;
    }
    apply_content_edit(data);
}

// Names the pictures a push needs that are not yet at hand, each once. An empty list means the
// push can be applied now; that is also the answer when there is no picture store, no target
// screen or nothing built. A list with entries therefore implies that screen_pictures exists.
QStringList bw_edit::pushed_pictures_to_fetch(const QString& data) const
{
    QStringList missing;
    if (!screen_pictures)
        return missing;
    const bw_tag_record item(data);
    const QString bwid = item.get_tag(QStringLiteral("bwid"));
    const bw_screen* target = bwid.isEmpty() || bwid == content_id ? nullptr : next_screen(bwid);
    if (!target)
        return missing;
    // Only items already built decode a picture when a change reaches them,
    // and the screen whose pictures are on their way once it is built: the
    // change joins its set, and follows its build.
    bool built = target->shown || screen_pictures->on_its_way();
    for (const QPointer<bw_object>& object : target->objects)
        built = built || (object && (object->edit_item() || object->preview_item()));
    if (!built)
        return missing;
    const bw_tag_record tags(item.get_tag(QStringLiteral("tags_changed")));
    const bw_tag_record values(item.get_tag(QStringLiteral("data_changed")));
    qint64 position = 0;
    for (int n = 0; n < max_pushed_tags; ++n)
    {
        // Reading moves position on to the next tag; an empty tag marks the end of the list.
        const QString tag = tags.read_tag_at(position, QStringLiteral("tag"));
        if (tag.isEmpty())
            break;
        for (const QString& text : bw_screen::change_picture_texts(tag, values.get_tag(tag)))
        {
            QPixmap picture;
            // The pixmap is thrown away; the lookup just tells whether the picture is there.
            if (!screen_pictures->find(text, picture) && !missing.contains(text))
                missing.append(text);
        }
    }
    return missing;
}

// Applies the waiting pushes from the front until one needs pictures of its own. That one stays at
// the head, and the fetch's callback comes back here.
void bw_edit::apply_waiting_pushes()
{
    // The first one's pictures have come, or show as missing.
    bool fetched = true;
    while (!waiting_pushes.isEmpty())
    {
        // The first push is not asked about again, or a picture that cannot be loaded would be
        // fetched over and over. The later ones are asked when their turn comes, because the
        // pushes applied before them may have created or changed their screen.
        if (!fetched)
            if (const QStringList texts = pushed_pictures_to_fetch(waiting_pushes.first()); !texts.isEmpty())
            {
                screen_pictures->add(texts, [this] { apply_waiting_pushes(); });
                return;
            }
        // Taken off the queue before it is applied, so the next round looks at the push behind it.
        apply_content_edit(waiting_pushes.takeFirst());
        fetched = false;
    }
}

// Works through the tags named in tags_changed in their order, with the values from data_changed.
// The tags create, screen_list and status are handled by name, and the others go to the target
// screen, if there was one.
void bw_edit::apply_content_edit(const QString& data)
{
    const bw_window_work::path step("a colleague's push");
    // 1.
    if (!content_edit_table || !tree || !edit_scene || !preview_scene)
        return;
    // 2.
    keep_flag flag(updating);

    // 3.
    const bw_tag_record item(data);
    const bw_tag_record tags(item.get_tag(QStringLiteral("tags_changed")));
    const bw_tag_record values(item.get_tag(QStringLiteral("data_changed")));
    const QString bwid = item.get_tag(QStringLiteral("bwid"));

    // 4. The open item's own record is no screen: no search for it.
    QPointer<bw_screen> target = bwid.isEmpty() || bwid == content_id ? nullptr : next_screen(bwid);
    // Remembered because the pointer can turn null during the loop. apply_pushed_tag then returns
    // false and the loop ends, instead of the remaining tags being passed over one by one.
    const bool had_target = !target.isNull();

    // 5.
    qint64 position = 0;
    for (int n = 0; n < max_pushed_tags; ++n)
    {
        const QString tag = tags.read_tag_at(position, QStringLiteral("tag"));
        if (tag.isEmpty())
            break;
        if (tag == QLatin1String("create"))
            create_pushed_screen(values);
        else if (tag == QLatin1String("screen_list"))
            apply_pushed_screen_list();
        else if (tag == QLatin1String("status"))
        {
            // The menu needs rebuilding just when the changed screen is one of the templates, and
            // once is enough, hence the break.
            for (const QString& record : qAsConst(screen_templates))
                if (record.contains(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>")))
                {
                    build_screen_menu();
                    break;
                }
        }
        else if (had_target)
        {
            if (!apply_pushed_tag(target, bwid, tag, values))
                break;
        }
    }
}

// Records the new screen's id under its owner, then adds the screen to the next version and to the
// tree if it belongs to the open content. A template just rebuilds the menu.
void bw_edit::create_pushed_screen(const bw_tag_record& values)
{
    // 1.
    const QString owner = values.get_tag(QStringLiteral("content_id"));
    const QString bwid = values.get_tag(QStringLiteral("bwid"));
    if (bwid.isEmpty())
        return;
    // The file is written when the pair is new; a repeated push costs no write.
    if (!cidhash.contains(owner, bwid))
    {
        cidhash.insert(owner, bwid);
        write_cidhash();
    }
    // 2, 3.
    if (owner == special_template)
    {
        build_screen_menu();
        return;
    }
    // Done before the owner is compared, so the pending name is released for a screen of other
    // content too.
    pending_screen_names.remove(bwid);
    if (owner.isEmpty() || owner != content_id)
        return;
    // A screen the next version already holds comes once only.
    if (next_screen(bwid))
        return;

    // 4.
    if (version_entry* next = find_version(-1))
    {
        // The last version entry asked for by -1 is the one being edited, and the new screen gets
        // the same scenes and user record as this editor. Style and connections follow before it
        // joins the list.
        auto* screen = new bw_screen(this, values.data, spec.data, user_record.data, edit_scene, preview_scene,
                                     content_record.get_tag(QStringLiteral("cuid")) + QStringLiteral(" ")
                                         + values.get_tag(QStringLiteral("screen_id")),
                                     user_read_only);
        screen->set_style(visual_style_folder, visual_style_settings.data);
        connect_screen(screen);
        next->screens.append(screen);
        if (!screen_list.contains(bwid))
            screen_list.append(bwid);
    }

    // 5.
    if (importing)
    {
        ++import_count;
        // The import ends one short of the expected number. Counting from 0 with 5 expected, the
        // first three screens report 1, 2 and 3, and the fourth ends the import with -1.
        if (import_count + 1 >= import_expected)
        {
            importing = false;
            emit move_progress(-1);
        }
        else
            emit move_progress(import_count);
    }

    // 6.
    if (tree->topLevelItemCount() > 0)
    {
        QTreeWidgetItem* next_item = tree->topLevelItem(0);
        auto* item = new bw_tree_item(icon_screen, values.get_tag(QStringLiteral("screen_id")),
                                      text(QStringLiteral("screen_tooltip")), bwid, -1, e_tree_item_type::screen);
        next_item->addChild(item);
        set_screen_item_icon(values, item);
        // The import's last screen has already cleared the flag above, so it gets selected like a
        // single new screen, while those before it leave the selection alone.
        if (!importing)
        {
            tree->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

// Brings the tree and the next version's screens in line with the order in content_record. The
// push's own values are not passed in, so the record must hold the new list before this runs.
void bw_edit::apply_pushed_screen_list()
{
    if (tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next_item = tree->topLevelItem(0);

    // 1.
    QString selected;
    // Just the selection under the next version's item is remembered; with several selected, the
    // last one found counts.
    for (QTreeWidgetItem* chosen : tree->selectedItems())
        if (chosen->parent() == next_item)
            if (auto* item = dynamic_cast<bw_tree_item*>(chosen))
                selected = item->id;

    // 2, 3, 4. Each listed id hashed once; each item placed at its id's
    // position. The children are taken and put back only when the order
    // changed, as every change of the tree's rows costs the view a relayout.
    screen_list = content_record.get_tag(QStringLiteral("screen_list")).split(QLatin1Char(','));
    QHash<QString, int> listed;
    listed.reserve(screen_list.size());
    for (int i = screen_list.size() - 1; i >= 0; --i)
        listed.insert(screen_list.at(i), i);     // a repeated id keeps its first position
    const int count = next_item->childCount();
    QVector<QTreeWidgetItem*> places(screen_list.size(), nullptr);
    QList<QTreeWidgetItem*> leftover;
    for (int i = 0; i < count; ++i)
    {
        QTreeWidgetItem* child = next_item->child(i);
        auto* item = dynamic_cast<bw_tree_item*>(child);
        const int at = item ? listed.value(item->id, -1) : -1;
        // An item goes to the leftovers when its id is not listed, when its place is already
        // taken, or when it is no bw_tree_item. With the list a,b,c and the children b, a, x, b,
        // the order becomes a, b, and x and the second b are left over.
        if (at < 0 || places.at(at))
            leftover << child;
        else
            places[at] = child;
    }
    QList<QTreeWidgetItem*> order;
    order.reserve(count);
    for (QTreeWidgetItem* child : qAsConst(places))
        if (child)
            order << child;
    // Without leftovers the order holds as many items as there are children, so reading it at each
    // child's index stays in range.
    bool same = leftover.isEmpty();
    for (int i = 0; same && i < count; ++i)
        same = next_item->child(i) == order.at(i);

    // 5. Items left over go; screens no longer listed leave the next version.
    if (!same)
    {
        // The children are detached first, as they must have no parent when they are added again.
        // The leftovers are detached by the same call and can then be deleted.
        next_item->takeChildren();
        next_item->addChildren(order);
        qDeleteAll(leftover);
    }
    if (version_entry* next = find_version(-1))
        for (int i = next->screens.size() - 1; i >= 0; --i)
        {
            const QPointer<bw_screen> screen = next->screens.at(i);
            if (screen && listed.contains(screen->screen_id))
                continue;
            if (screen)
            {
                // Hidden before it is disposed of, and dropped from the list after both. Entries
                // whose screen is already gone are removed as well.
                screen->show_screen(false);
                screen->dispose();
            }
            next->screens.removeAt(i);
        }

    // 6.
    if (!selected.isEmpty() && listed.contains(selected))
        for (int i = 0; i < next_item->childCount(); ++i)
            if (auto* item = dynamic_cast<bw_tree_item*>(next_item->child(i)))
                if (item->id == selected)
                {
                    // Taking the children out of the tree loses the selection, so it is set again
                    // on the item with the remembered id. A screen no longer listed is not
                    // selected again.
                    tree->setCurrentItem(item);
                    item->setSelected(true);
                    break;
                }
}

// Applies one pushed value to the screen's data and to the matching control of the panel. The
// controls are touched when this screen is the one shown; tree items follow in either case. False
// means the screen has gone, which ends the caller's loop.
bool bw_edit::apply_pushed_tag(QPointer<bw_screen> screen, const QString& bwid, const QString& tag,
                               const bw_tag_record& values)
{
    // 1, 2.
    if (!screen)
        return false;
    // Kept by hand and not with keep_flag, because the screen can be deleted on the way and its
    // flag with it. It is put back at the end if the screen is still there.
    const bool screen_was_updating = screen->updating;
    screen->updating = true;

    // 3. A queued value of the author's that differs stays on the screen and
    // in the queue; the pushed one becomes the saved value, and the next save
    // sends the author's. A pushed value equal to the queued one confirms it.
    const QString value = values.get_tag(tag);
    bool saved_only = false;
    if (screen_change_set* set = change_set_of(bwid))
        if (set->values.contains(tag))
        {
            if (set->values.value(tag) == value)
            {
                set->drop(tag);
                // An empty set leaves the list. That moves the sets behind it, so the index of
                // positions has to be rebuilt, and the set's pointer must not be used after this.
                if (set->isEmpty())
                {
                    change_sets.removeAt(change_set_index.value(bwid));
                    rebuild_change_index();
                }
            }
            else
            {
                // The pushed value is one this editor had sent, and the author has changed the tag
                // again since. Its sent mark is dropped, while the newer value stays queued.
                if (set->sent.value(tag) == value)
                    set->sent.remove(tag);
                saved_only = true;
            }
        }
    if (saved_only)
    {
        screen->saved_data.set_tag(tag, value);
        QStringList parts = tag.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // The first part names the object and the rest is the tag inside it: ob3.text.size sets
        // text.size on the object ob3. A tag of one part belongs to the screen alone.
        if (parts.size() >= 2)
        {
            const QString id = parts.takeFirst();
            for (const QPointer<bw_object>& object : qAsConst(screen->objects))
                if (object && object->id == id)
                {
                    object->saved_data.set_tag(parts.join(QLatin1Char('.')), value);
                    break;
                }
        }
    }
    else
    {
        // Its pictures were fetched before: a colleague's new ones, or the
        // echo of this view's own change.
        const bw_picture_fetch::scope pictures(screen_pictures);
        screen->update_data(tag, value, true);
    }

    // 4.
    const bool shown = screen->shown;
    // Looked up when it is needed, as the tree can change between pushes. The result is null when
    // the screen has no item under the first entry.
    auto item_of = [&]() -> QTreeWidgetItem* {
        if (!tree || tree->topLevelItemCount() == 0)
            return nullptr;
        QTreeWidgetItem* next_item = tree->topLevelItem(0);
        for (int i = 0; i < next_item->childCount(); ++i)
            if (auto* item = dynamic_cast<bw_tree_item*>(next_item->child(i)))
                if (item->id == bwid)
                    return item;
        return nullptr;
    };
    if (tag == QLatin1String("current_version"))
    {
        current_version = static_cast<int>(screen->saved_data.get_tag_int(QStringLiteral("current_version")));
        // Starts at 1 because the first entry is the next version, which holds the screens. The
        // item whose value equals the current version is ticked and the others are cleared.
        for (int i = 1; i < tree->topLevelItemCount(); ++i)
            if (auto* item = dynamic_cast<bw_tree_item*>(tree->topLevelItem(i)))
                item->setCheckState(0, item->value == current_version ? Qt::Checked : Qt::Unchecked);
    }
    else if (tag == QLatin1String("flagged"))
    {
        bool ok = false;
        const int state = value.toInt(&ok);
        // A value that is no number leaves the box as it was; otherwise the number is taken as
        // Qt's check state, 0 for unchecked, 1 for partly and 2 for checked.
        if (flagged_box && ok && shown)
            flagged_box->setCheckState(static_cast<Qt::CheckState>(state));
        set_screen_item_icon(screen->current_data, item_of());
    }
    else if (tag == QLatin1String("flagged_by"))
    {
        if (shown && flagged_box)
        {
            QString tip = text(QStringLiteral("ob_flagged.tooltip"));
            if (!value.isEmpty())
                tip += QStringLiteral("\n\n") + text(QStringLiteral("changed_by")) + QStringLiteral(" ")
                       + value;
            flagged_box->setToolTip(tip);
        }
    }
    else if (tag == QLatin1String("screen_type"))
    {
        if (screen_type_box)
        {
            set_screen_item_icon(screen->current_data, item_of());
            if (shown)
            {
                // findData gives -1 for a type the box does not offer, and the box then shows no
                // choice.
                screen_type_box->setCurrentIndex(screen_type_box->findData(value, Qt::UserRole, Qt::MatchExactly
                                                                                           | Qt::MatchCaseSensitive));
                screen->screen_type = static_cast<int>(values.get_tag_int(QStringLiteral("screen_type")));
                // The screen is put away and built again under its new type. It is tested in
                // between because it may not outlive the first call.
                screen->show_screen(false);
                if (screen)
                    show_built(screen);
            }
            if (!screen)
                return false;
        }
    }
    else if (tag == QLatin1String("score_max_type"))
    {
        if (shown && score_max_type_box)
        {
            score_max_type_box->setCurrentIndex(
                score_max_type_box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
            if (max_score_box)
                max_score_box->setEnabled(value != QLatin1String("0"));
        }
    }
    else if (tag == QLatin1String("max_selections"))
    {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (shown && max_selections_box && ok)
            max_selections_box->setValue(number);
    }
    else if (tag == QLatin1String("max_score_limit") || tag == QLatin1String("min_score_limit"))
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Both limits share this branch, and the tag picks the box. The box may be null, so it is
        // tested before the value is set.
        QDoubleSpinBox* box = tag == QLatin1String("max_score_limit") ? max_score_box.data() : min_score_box.data();
        if (shown && box && ok)
            box->setValue(number);
    }
    else if (tag == QLatin1String("screen_id"))
    {
        if (QTreeWidgetItem* item = item_of())
            item->setText(0, value);
        // The shown name is the content's cuid, a space and the new screen id, the same form
        // create_pushed_screen gives a new screen.
        screen->set_screen_name(content_record.get_tag(QStringLiteral("cuid")) + QStringLiteral(" ") + value);
    }

    // 5.
    if (screen)
        screen->updating = screen_was_updating;
    return !screen.isNull();
}
