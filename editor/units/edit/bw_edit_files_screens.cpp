// Screen export and import files, the paste file and duplicating screens.
#include "bw_edit.h"

#include <QDir>
#include <QFile>

#include "bw_ask_user.h"
#include "bw_screen.h"
#include "bw_screen_file.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_tree_item.h"

namespace
{

// Passed along with each create command, so it goes with a single screen and not with the import
// as a whole.
constexpr int import_timeout = 80000;

} // namespace

// Copy and paste both use this one fixed path, so a new copy replaces the one before. The folder
// is joined without a separator, so folder_path has to end in one.
QString bw_edit::paste_file_path()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/bw_editor_paste_file");
}

// Collects the current data of the next version's screens. An empty ids asks for all of them,
// which is how export_screens calls it.
QStringList bw_edit::next_version_records(const QStringList& ids) const
{
    QStringList records;
    for (const QString& id : screen_list)
    {
        // The order comes from screen_list, not from ids: with a, b, c in the list and ids c, a,
        // the records are those of a, then c. Ids unknown to the list are passed over silently.
        if (id.isEmpty() || (!ids.isEmpty() && !ids.contains(id)))
            continue;
        if (const bw_screen* screen = next_screen(id))
            records << screen->current_data.data;
    }
    return records;
}

// The reason is the tail of a text key: write_failed shows the text screen_file.write_failed. A
// new reason therefore needs a text of its own.
void bw_edit::refuse_screen_file(const QString& file, const QString& reason)
{
    bw_ask_user::current().warning(this, text(QStringLiteral("application_title")) + QStringLiteral(": ") + title_text,
                                   text(QStringLiteral("screen_file.refused")) + QLatin1Char(' ')
                                       + QDir::toNativeSeparators(file) + QStringLiteral("\n\n")
                                       + text(QStringLiteral("screen_file.") + reason));
}

// Encodes all records before the path is used, so a refusal by write_export leaves a file already
// there as it was. On false the user has been told why, and callers need no message of their own.
bool bw_edit::write_screen_file(const QString& path, const QStringList& records)
{
    QString reason;
    const QByteArray bytes = bw_screen_file::write_export(records, cipher, reason);
    if (!reason.isEmpty())
    {
        refuse_screen_file(path, reason);
        return false;
    }
    if (!bw_tag_record::write_file_atomically(path, bytes))
    {
        refuse_screen_file(path, QStringLiteral("write_failed"));
        return false;
    }
    return true;
}

// Fills bytes only when it returns true. Each refusal is shown here, so callers just return.
bool bw_edit::read_screen_file(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        refuse_screen_file(path, QStringLiteral("cannot_open"));
        return false;
    }
    // A file over the cap is refused unread.
    if (file.size() > bw_screen_file::max_file_bytes)
    {
        refuse_screen_file(path, QStringLiteral("too_large"));
        return false;
    }
    // The read is bounded as well, in case the file grows after the size test. The one extra byte
    // lets such a file still be told apart from one exactly at the cap.
    bytes = file.read(bw_screen_file::max_file_bytes + 1);
    return true;
}

void bw_edit::export_screens()
{
    if (!tree)
        return;
    const QString path = bw_ask_user::current().save_file_name(
        this, text(QStringLiteral("export_screens.save_as_title")),
        bw_tag_record::folder_path(1) + text(QStringLiteral("export_screens.default_name")),
        text(QStringLiteral("export_screens.filter")));
    // A cancelled dialog gives an empty path and ends the export without a message.
    if (path.isEmpty())
        return;
    const QStringList records = next_version_records({});
    if (records.isEmpty())
        return;
    write_screen_file(path, records);
}

void bw_edit::import_screens()
{
    if (!tree || user_read_only)
        return;
    const QString path = bw_ask_user::current().open_file_name(this, text(QStringLiteral("import_screens.open_title")),
                                                               bw_tag_record::folder_path(1),
                                                               text(QStringLiteral("import_screens.filter")));
    QByteArray bytes;
    // The path is tested first, so a cancelled dialog never reaches read_screen_file and shows no
    // refusal.
    if (path.isEmpty() || !read_screen_file(path, bytes))
        return;
    QString reason;
    // An empty reason is the sign of success. Nothing is created unless the whole file passes, so
    // a refused file leaves the screens untouched.
    const bw_screen_file::checked records = bw_screen_file::check_export(bytes, cipher, reason);
    if (!reason.isEmpty())
    {
        refuse_screen_file(path, reason);
        return;
    }
    create_screens_from_records(records, QStringLiteral("import_screens.progress_title"), QStringLiteral("import "),
                                false);
}

void bw_edit::import_v3_screens()
{
    if (!tree || user_read_only)
        return;
    const QString path = bw_ask_user::current().open_file_name(
        this, text(QStringLiteral("import_v3_screens.open_title")), bw_tag_record::folder_path(1),
        text(QStringLiteral("import_v3_screens.filter")));
    QByteArray bytes;
    if (path.isEmpty() || !read_screen_file(path, bytes))
        return;
    QString reason;
    // The offset is kept in the text table; toInt gives 0 when that text is missing or not a
    // number.
    const int offset = text(QStringLiteral("import_v3_screens.scramble_offset")).toInt();
    const bw_screen_file::checked records = bw_screen_file::check_old_format(bytes, offset, reason);
    if (!reason.isEmpty())
    {
        refuse_screen_file(path, reason);
        return;
    }
    // The final true asks for conversion, which also makes create_screens_from_records merge the
    // file's categories into the content record.
    create_screens_from_records(records, QStringLiteral("import_v3_screens.progress_title"), QStringLiteral("Import "),
                                true);
}

// Joins the records into one text so that ids are renewed across all screens together, then splits
// at the same separator, keeping empty parts so the number of records does not change. True means
// the paste file now holds this copy; duplicate_screen relies on that before pasting.
bool bw_edit::copy_screens_to_paste_file(QStringList ids)
{
    if (!tree)
        return false;
    QStringList records = next_version_records(ids);
    if (records.isEmpty())
        return false;
    // New object ids now, the same for an id met in two screens; the screens
    // keep their bwids until they are pasted.
    records = bw_screen_file::renew_object_ids(records.join(bw_screen_file::separator))
                  .split(bw_screen_file::separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    const QString path = paste_file_path();
    // The folder may not exist before the first copy, so it is made before the file is written.
    if (!bw_tag_record::make_folder(QFileInfo(path).path()))
    {
        refuse_screen_file(path, QStringLiteral("write_failed"));
        return false;
    }
    return write_screen_file(path, records);
}

void bw_edit::paste_screens_from_paste_file(bool show_progress)
{
    // Comes before the checks, so the sparkle stops even when nothing can be pasted.
    if (sparkle)
        sparkle->stop();
    if (!tree || user_read_only)
        return;
    const QString path = paste_file_path();
    QByteArray bytes;
    // No paste file just means nothing was copied yet, so that case ends quietly, while a file
    // that cannot be read is reported.
    if (!QFile::exists(path) || !read_screen_file(path, bytes))
        return;
    QString reason;
    const bw_screen_file::checked records = bw_screen_file::check_export(bytes, cipher, reason);
    if (!reason.isEmpty())
    {
        refuse_screen_file(path, reason);
        return;
    }
    // An empty title key keeps create_screens_from_records from emitting show_progress.
    create_screens_from_records(records, show_progress ? QStringLiteral("import_screens.progress_title") : QString(),
                                QStringLiteral("import "), false);
}

// Common end of the imports and the paste. It prepares ids and names, sends one create command per
// screen, then queues the new screen order and any category changes for the content record.
// Nothing is sent when preparation leaves no records.
void bw_edit::create_screens_from_records(const bw_screen_file::checked& records, QString progress_title_key,
                                          QString number_prefix, bool convert)
{
    // 1.
    if (records.records.isEmpty() || !tree || tree->topLevelItemCount() == 0 || !find_version(-1))
        return;

    // 3. Names taken: the next version's screens and those created and not back yet.
    QTreeWidgetItem* next_item = tree->topLevelItem(0);
    QStringList taken;
    for (int i = 0; i < next_item->childCount(); ++i)
        taken << next_item->child(i)->text(0);
    taken << pending_screen_names.values();

    // 4.
    const bw_screen_file::prepared prepared =
        bw_screen_file::prepare(records, content_id, taken, number_prefix, convert);
    if (prepared.records.isEmpty())
        return;

    // 2. Only the screens sent are counted, so the progress ends when they are back.
    import_expected = prepared.records.size();
    // The counters are set before the first signal goes out, because a directly connected slot
    // runs inside the emit and must find them ready.
    import_count = 0;
    importing = true;
    if (!progress_title_key.isEmpty())
        emit show_progress(import_expected, text(progress_title_key));

    // 5. The order starts from the editor's list, which holds screens created and not back yet.
    for (int i = 0; i < prepared.records.size(); ++i)
    {
        // ids and records run in parallel: entry i of one belongs to entry i of the other.
        const QString& id = prepared.ids.at(i);
        const QString& record = prepared.records.at(i);
        if (!screen_list.contains(id))
            screen_list.append(id);
        // The name is noted before the command goes out and counts as taken in the next import,
        // even while the tree does not show the screen yet.
        pending_screen_names.insert(id, bw_tag_record(record).get_tag(QStringLiteral("screen_id")));
        emit call_to_connection_signal(QStringLiteral("<cmd>editor_c_edit_create_screen</cmd><bwid>") + id
                                           + QStringLiteral("</bwid><new_screen_data>") + record
                                           + QStringLiteral("</new_screen_data>"),
                                       import_timeout);
    }

    // 6, 7.
    QStringList ids;
    // Drops empty and repeated ids but keeps the order of first appearance: a, empty, b, a is
    // queued as a,b. The editor's own list is not changed.
    for (const QString& id : qAsConst(screen_list))
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    // Without conversion there are no category changes, so the loop below queues nothing.
    bw_screen_file::category_merge merge;
    if (convert)
        merge = bw_screen_file::merge_categories(prepared.categories, content_record);
    for (const auto& change : qAsConst(merge.changes))
        emit add_change_to_content_record_queue(content_id, change.first, change.second);
    emit add_change_to_content_record_queue(content_id, QStringLiteral("screen_list"), ids.join(QLatin1Char(',')));
    if (merge.added)
        emit add_change_to_content_record_queue(content_id, QStringLiteral("bwcats.cat_list"),
                                                merge.cat_list.join(QLatin1Char(',')));
    // Must stay last, so that the order and the categories are already queued when a save is
    // considered.
    emit check_for_content_save(false);
}

// Both arguments are ignored; the screens to duplicate are those selected in the tree. The copy
// travels through the paste file and so replaces what an earlier copy left there.
void bw_edit::duplicate_screen(QString, int)
{
    if (updating || !tree || version_shown != -1)
        return;
    if (sparkle)
        sparkle->stop();
    if (user_read_only || tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* next_item = tree->topLevelItem(0);
    QStringList ids;
    for (int i = 0; i < next_item->childCount(); ++i)
    {
        // The cast gives null for a child of another item class, which is then skipped. Only
        // children of the first top item are visited, so selections under other versions do not
        // count.
        auto* item = dynamic_cast<bw_tree_item*>(next_item->child(i));
        if (item && item->isSelected() && item->item_type == e_tree_item_type::screen)
            ids << item->id;
    }
    // A copy that wrote nothing must not paste what was copied before.
    if (copy_screens_to_paste_file(ids))
        paste_screens_from_paste_file(false);
}
