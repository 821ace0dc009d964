// Copy, cut, duplicate and paste of objects through the system clipboard, the
// paste box's targets and the question entry.
#include "bw_screen.h"
#include "bw_picture_fetch.h"

#include "bw_graphics_drag_item.h"
#include "bw_graphics_text_item.h"
#include "bw_text_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace
{
// Stands between two objects in the clipboard text: copy_object joins with it and the readers
// split at it.
const QString divider = QStringLiteral("<bw_ob_divider>");
// A text counts as object data only when it holds this closing tag.
const QString kind_marker = QStringLiteral("</otype>");

// Stands for the id of the copied object with this index. The closing underscores keep number 1
// from matching the beginning of 12. The pattern in replace_placeholders has to follow any change
// of this form.
QString placeholder(int index)
{
    return QStringLiteral("__bw_ob_id_") + QString::number(index) + QStringLiteral("__");
}

// The in-place editor of the first text or drag object that has one open: it
// takes the clipboard commands instead of the screen.
QTextEdit* open_editor(const QList<QPointer<bw_object>>& objects)
{
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object)
            continue;
        if (object->edit_text_item && object->edit_text_item->editor)
            return object->edit_text_item->editor;
        if (object->edit_drag_item && object->edit_drag_item->editor)
            return object->edit_drag_item->editor;
    }
    return nullptr;
}

// Accepts the bw_object- prefix followed by hex groups of 8, 4, 4, 4 and 12 digits in either case.
// paste_object gives a new id in place of one that fails.
bool well_formed_id(const QString& id)
{
    static const QRegularExpression form(QStringLiteral(
        "^bw_object-[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return form.match(id).hasMatch();
}

// Every placeholder present gets one new id, however many there are: one left
// behind would become an object id no reader takes.
QString replace_placeholders(const QString& text)
{
    static const QRegularExpression any(QStringLiteral("__bw_ob_id_[0-9]+__"));
    QHash<QString, QString> made;
    QString result;
    result.reserve(text.size());
    int from = 0;
    QRegularExpressionMatchIterator it = any.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch match = it.next();
        result += text.midRef(from, match.capturedStart() - from);
        // The first sight of a placeholder creates an empty entry, which is then filled. Later
        // occurrences find the same id, so a link from one pasted object to another still meets
        // its target.
        QString& id = made[match.captured()];
        if (id.isEmpty())
            id = bw_tag_record::unique_id(QStringLiteral("bw_object"));
        result += id;
        from = match.capturedEnd();
    }
    result += text.midRef(from);
    return result;
}
}

// Makes a label of at most 30 characters from the third piece of bwml; a null object or fewer than
// three pieces gives an empty one. The length is measured after the two marks are removed: 30
// characters stay whole, 31 are cut to 27 plus three dots.
QString bw_screen::short_text(const bw_object* object)
{
    if (!object)
        return QString();
    const QStringList parts = object->data.get_tag("bwml").split(QStringLiteral("<bws>"));
    if (parts.size() <= 2)
        return QString();
    QString text = parts[2];
    text.remove(QStringLiteral("<bwf>"));
    text.remove(QStringLiteral("<bwb>"));
    if (text.size() > 30)
        text = text.left(27) + QStringLiteral("...");
    return text;
}

// Puts the selected objects on the clipboard as one enciphered text in which their ids are
// placeholders, so that paste_object can give each copy an id of its own. An open editor takes the
// command instead.
void bw_screen::copy_object(bool cut)
{
    if (QTextEdit* editor = open_editor(objects))
    {
        if (cut)
            editor->cut();
        else
            editor->copy();
        return;
    }

    struct entry
    {
        int group;
        QString text;
    };
    QList<entry> entries;
    QStringList ids;
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object || !object->selected)
            continue;
        // The placeholder is set in a copy of the data, so the object on the screen keeps its own
        // record unchanged.
        bw_tag_record record(object->data.data);
        // ids.size() is read before the id is appended, so the number is this object's index in
        // ids. The replacement further down counts on that.
        record.set_tag(QStringLiteral("new_object_id"), placeholder(ids.size()));
        // Shapes come first, then texts, then all other kinds, and paste_object adds the objects
        // in this order. Within a group they are ordered by their text.
        const int group = object->otype == bwob_shape ? 0 : object->otype == bwob_text ? 1 : 2;
        entries.append({group, record.data});
        ids.append(object->id);
    }
    if (entries.isEmpty())
        return;
    std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
        return a.group != b.group ? a.group < b.group : a.text < b.text;
    });
    QStringList texts;
    for (const entry& e : entries)
        texts.append(e.text);
    QString plain = texts.join(divider);

    // Longer ids first, so an id that begins another one cannot take part of it.
    QList<int> order;
    for (int i = 0; i < ids.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ids[a].size() > ids[b].size(); });
    // The replacement runs over the joined text, so links among the copied objects become
    // placeholders too. The id of an object that was not copied stays as it is.
    for (int i : order)
        if (!ids[i].isEmpty())
            plain.replace(ids[i], placeholder(i));

    if (cipher.not_initialized)
        cipher.initialize();
    const QString enciphered = cipher.encrypt_text(plain);
    if (enciphered.isEmpty())
    {
        // Without the cipher nothing reaches the clipboard, so a cut keeps its objects.
        saved_data.write_log(log_warning, "Screen " + screen_id + ": objects not copied, the cipher is not available",
                             log_editor);
        return;
    }
    QGuiApplication::clipboard()->setText(enciphered);
    // The deletion comes last, once the clipboard has been given the text; the early returns above
    // leave the objects in place.
    if (cut)
        delete_object();
}

QStringList bw_screen::clipboard_picture_texts()
{
    return clipboard_picture_texts(QGuiApplication::clipboard()->text());
}

// Reads the held text as paste_object does, but only to list the pictures its objects use. Text
// that is empty, cannot be deciphered or holds no object gives an empty list.
QStringList bw_screen::clipboard_picture_texts(const QString& held)
{
    if (held.isEmpty())
        return {};
    if (cipher.not_initialized)
        cipher.initialize();
    bool ok = false;
    const QString plain = cipher.decrypt_text(held.toUtf8(), &ok);
    if (!ok || !plain.contains(kind_marker))
        return {};
    QStringList texts;
    for (const QString& part : plain.split(divider, Qt::SkipEmptyParts))
        if (part.contains(kind_marker))
            texts += bw_picture_fetch::texts_of_object(bw_tag_record(part));
    return texts;
}

void bw_screen::paste_object()
{
    paste_object(QGuiApplication::clipboard()->text());
}

// Deciphers the held text, gives its placeholders new ids, adds the objects one by one and records
// them together as a single step. The selection is set at the end, when all ids are known.
void bw_screen::paste_object(const QString& held)
{
    if (held.isEmpty())
        return;
    if (cipher.not_initialized)
        cipher.initialize();
    bool ok = false;
    QString plain = cipher.decrypt_text(held.toUtf8(), &ok);
    // Ordinary clipboard text fails to decipher and is treated as holding no objects; it can still
    // go to an open editor below.
    if (!ok)
        plain.clear();

    if (QTextEdit* editor = open_editor(objects))
    {
        // Both forms are tested, so object data does not land in the editor as raw text, whether
        // enciphered or not.
        if (!held.contains(kind_marker) && !plain.contains(kind_marker))
            editor->paste();
        return;
    }
    if (!plain.contains(kind_marker))
        return;

    // The ids are made before the split, so one table serves all parts. Done part by part, a link
    // and the object it points to would get different ids.
    const QStringList parts = replace_placeholders(plain).split(divider, Qt::SkipEmptyParts);
    QSet<QString> taken;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            taken.insert(object->id);
    // Where the objects stand, read once: a paste of n objects costs n
    // lookups, not n readings of every object.
    QSet<QPair<qint64, qint64>> corners;
    auto corner_of = [](const bw_tag_record& data) {
        return qMakePair(data.get_tag_int(QStringLiteral("position.left"), 0),
                         data.get_tag_int(QStringLiteral("position.top"), 0));
    };
    for (const QPointer<bw_object>& object : objects)
        if (object)
            corners.insert(corner_of(object->data));
    QStringList pasted;
    QList<bw_object*> added;
    // One paste is one step, from the list before it to the list after it;
    // the list is written once, not once per object.
    const QString old_list = object_list_text();
    const QString old_order = results_order.join(';');
    const bool was_cleared = selection_cleared;
    const bool was_adding_list = adding_list;
    for (const QString& part : parts)
    {
        if (!part.contains(kind_marker))
            continue;
        bw_tag_record record(part);
        const qint64 left = record.get_tag_int(QStringLiteral("position.left"), 0);
        const qint64 top = record.get_tag_int(QStringLiteral("position.top"), 0);
        // An object whose corner is already occupied is moved so that it does not hide the other:
        // a copy of one at left 100, top 50 goes to 110, 60.
        if (corners.contains(qMakePair(left, top)))
        {
            record.set_tag_int(QStringLiteral("position.left"), left + 10);
            record.set_tag_int(QStringLiteral("position.top"), top + 10);
        }
        QString id = record.take_tag(QStringLiteral("new_object_id"));
        // A hand-made or damaged entry still gives a proper id, and never one
        // the screen already holds.
        if (!well_formed_id(id) || taken.contains(id))
            id = bw_tag_record::unique_id(QStringLiteral("bw_object"));
        // Nothing pasted is selected before the end: one clearing is enough.
        adding_list = true;
        QPointer<bw_object> object = add_object(record.data, id, true);
        adding_list = was_adding_list;
        selection_cleared = true;
        if (!object)
        {
            // A full screen refuses the rest too; the user is told once.
            if (objects.size() >= object_limit)
                break;
            continue;
        }
        // Emptied because the object was not loaded with the screen. enter_question_text searches
        // this record, so its marks are not found in a pasted object.
        object->saved_data = bw_tag_record();
        // Taken from the object as it was added, so the later parts of this paste are compared
        // with it as well.
        corners.insert(corner_of(object->data));
        taken.insert(id);
        pasted.append(id);
        added.append(object.data());
    }
    selection_cleared = was_cleared;
    // old_list and old_order were read before the first addition, which lets the whole batch be
    // recorded against the state before it.
    if (!added.isEmpty())
        record_additions(added, old_list, old_order, true);
    select_objects(pasted);
    // One object pasted or duplicated on its own is raised with its panel, as
    // one made from the create menu is; only a batch stays unraised.
    if (added.size() == 1)
        if (bw_item_common* item = added.first()->edit_item())
            item->set_selected(true, true);
}

// Works through the system clipboard, so the copied objects replace what it held.
void bw_screen::duplicate_object()
{
    copy_object(false);
    paste_object();
}

// Each entry is a label, the separator and a target: an object's id or magic_entry. These are the
// targets enter_question_text tells apart.
QStringList bw_screen::paste_targets()
{
    QStringList entries;
    const QString separator = QStringLiteral("<bwsp>");
    // Runs through all objects once for each kind, so the entries are grouped by kind and keep the
    // order of the objects within it.
    auto add_kind = [&](int kind, auto label_of) {
        for (const QPointer<bw_object>& object : objects)
            if (object && object->otype == kind)
                entries.append(label_of(object.data()) + separator + object->id);
    };
    add_kind(bwob_text, [&](bw_object* o) { return settings.get_tag("ob_graphic_text.paste_into") + ": " + short_text(o); });
    add_kind(bwob_drag, [&](bw_object* o) { return settings.get_tag("ob_graphic_drag.paste_into") + ": " + short_text(o); });
    add_kind(bwob_field, [&](bw_object* o) {
        return settings.get_tag("ob_graphic_field.paste_into") + " " + QString::number(o->object_number);
    });
    add_kind(bwob_menu, [&](bw_object* o) {
        return settings.get_tag("ob_graphic_menu.paste_into") + " " + QString::number(o->object_number);
    });
    add_kind(bwob_shape, [&](bw_object* o) {
        // A shape is listed by its name alone; one whose name is empty or only spaces gets the
        // general label with its number.
        const QString name = o->data.get_tag("name").trimmed();
        return name.isEmpty() ? settings.get_tag("ob_graphic_shape.paste_into") + " " + QString::number(o->object_number)
                              : name;
    });
    entries.append(settings.get_tag("magic_paste") + separator + QStringLiteral("magic_entry"));
    return entries;
}

// An object id as target gives the whole text to that object. With magic_entry the text is split
// into lines, and these are shared out among the question's objects.
void bw_screen::enter_question_text(QString target, QString text)
{
    if (target != QLatin1String("magic_entry"))
    {
        for (const QPointer<bw_object>& object : objects)
            if (object && object->id == target)
            {
                object->apply_magic_entry(text);
                break;
            }
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;
    // Searches the saved text, not the current one, so an object is still recognised after its
    // visible text has been replaced. The first match in list order wins.
    auto first_holding = [&](const QString& mark) -> bw_object* {
        for (const QPointer<bw_object>& object : objects)
            if (object && object->saved_data.data.contains(mark))
                return object.data();
        return nullptr;
    };
    if (bw_object* stem = first_holding(QStringLiteral("Question Stem")))
        stem->apply_magic_entry(lines[0].simplified());
    for (int i = 0; i < lines.size(); ++i)
    {
        bw_object* answer = first_holding(QStringLiteral("Answer ") + QString::number(i));
        if (!answer)
            continue;
        QString line = lines[i].simplified();
        const int dot = line.indexOf(QLatin1Char('.'));
        const int bracket = line.indexOf(QLatin1Char(')'));
        // Removes a leading choice mark, with a dot near the start tested before a bracket. In "A.
        // Paris" the dot is at 1 and two characters go; in "12) Rome" there is no dot, the bracket
        // is at 2 and three go.
        if (dot >= 0 && dot <= 3)
            line.remove(0, dot + 1);
        else if (bracket >= 0 && bracket <= 4)
            line.remove(0, bracket + 1);
        answer->apply_magic_entry(line);
    }
}
