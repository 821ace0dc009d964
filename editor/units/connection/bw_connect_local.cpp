// Local data: the personal database and its content commands, the local
// folder, tables, changed objects, styles and caches.

#include "bw_connect.h"

#include "bw_table.h"
#include "bw_wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// Joins the entries of changed_object_list into one tag in store_changed_objects and cuts them
// apart in load_changed_objects. Both sides must use the same text, and an id_list.bwc already on
// disk can only be split with the value it was written with.
const QString object_splitter = QStringLiteral("bw_5768object_splitter");

// Bounds on what the server may make us write for a style update.
const int max_style_folders = 1000;
// Bounds the reading loop of update_styles rather than refusing the update, unlike the folder
// count: reading stops after this many entries.
const int max_style_files = 20000;
// Counted over the decoded bytes of all files together, not over their Base64 text.
const qint64 max_style_bytes = 256LL * 1024 * 1024;

// One row describes one local table. The data type serves three times: as the name of the table's
// folder, as the key for table_member and as the value callers pass to open_table.
struct table_kind
{
    const char* data_type;
    qint64 lines_per_block;
    const char* id_prefix;
};

// open_table, close_table and clear_cache walk these rows and dereference what table_member
// returns without testing it, so a new row needs its own branch there.
const table_kind table_kinds[] = {
    {"accounts", 1000, "ac"},
    {"content_records", 100, "c"},
    {"content_edit", 100, "screen"},
    {"usergroups", 100, "ug"},
    {"users", 100, "u"}};

// Shapes a new record like an ordinary change block whose only changed tag is "create", so
// receivers of data_change_signal get creations and edits in one form.
QString creation_record(const QString& bwid, const QString& record)
{
    return QStringLiteral("<bwid>") + bwid
           + QStringLiteral("</bwid><tags_changed><tag>create</tag></tags_changed><data_changed>")
           + record + QStringLiteral("</data_changed>");
}

// A change block as the pages receive it.
QString handed_on(QString block)
{
    // The block is taken by value, so the renaming works on a copy. Commands arrive with
    // change_list and change_data; the pages are given tags_changed and data_changed.
    block.replace(QLatin1String("<change_list>"), QLatin1String("<tags_changed>"));
    block.replace(QLatin1String("</change_list>"), QLatin1String("</tags_changed>"));
    block.replace(QLatin1String("<change_data>"), QLatin1String("<data_changed>"));
    block.replace(QLatin1String("</change_data>"), QLatin1String("</data_changed>"));
    return block;
}

// A screen as a server's store keeps it: opening passes over screens that
// carry no status.
QString stored_screen(QString record)
{
    // A status already present is kept, whatever its value; only a missing or empty one becomes 1.
    bw_tag_record screen(record);
    if (screen.get_tag(QStringLiteral("status")).isEmpty())
        screen.set_tag(QStringLiteral("status"), QStringLiteral("1"));
    return screen.data;
}

// A copy that is the user's only, whatever the mode of its source.
bool copy_private(const QString& from, const QString& to)
{
    // Reads the content and writes a new file instead of using QFile::copy, which would carry the
    // source's permissions over. A source that cannot be opened gives false and leaves the target
    // untouched.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return bw_tag_record::write_file_atomically(to, in.readAll(), true);
}

void delete_files_in(const QString& folder)
{
    // The folder must not be an empty string, because QDir takes an empty path as the current
    // directory. A folder that does not exist lists nothing, so the call then does nothing.
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

// Every subfolder: its files deleted, then the folder removed (it stays when it
// still holds folders).
void empty_subfolders(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    {
        delete_files_in(dir.filePath(name));
        // The files have to go first: rmdir removes only an empty folder.
        dir.rmdir(name);
    }
}
}

// The personal database answers its content commands from its own tables.
void bw_connect::send_local(const QString& msg)
{
    const bw_tag_record message(msg);
    const QString command = message.get_tag(QStringLiteral("cmd"));

    if (command == QLatin1String("editor_c_edit_change")
        || command == QLatin1String("editor_content_change"))
    {
        // Screen edits and content edits share one loop and differ only in the table, the prefix
        // of the numbered block tags and the data type announced.
        const bool screens = command == QLatin1String("editor_c_edit_change");
        bw_table* table = screens ? content_edit_table.data() : content_records_table.data();
        if (!table)
            return;
        const QString block_key = screens ? QStringLiteral("c_edit") : QStringLiteral("content");
        const QString data_type = screens ? QStringLiteral("content_edit") : QStringLiteral("content_records");
        // Blocks are numbered without gaps from 0, as in c_edit0, c_edit1, c_edit2. The first
        // number that is missing or empty ends the loop, so with 0, 1 and 3 present, block 3 is
        // not reached.
        for (int i = 0; i < 50000; ++i)
        {
            const QString block = message.get_tag(block_key + QString::number(i));
            if (block.isEmpty())
                break;
            const bw_tag_record b(block);
            const QString bwid = b.get_tag(QStringLiteral("bwid"));
            const bw_tag_record change_data(b.get_tag(QStringLiteral("change_data")));
            const bw_tag_record change_list(b.get_tag(QStringLiteral("change_list")));
            // A block with an id under 4 characters or data under 6 is logged and skipped, and the
            // blocks after it are still handled.
            if (bwid.size() < 4 || change_data.data.size() < 6)
            {
                // Only the block number and the lengths are logged, not the user's content.
                log_line((screens ? QStringLiteral("Edit content called with inadequate bwid of bwdata ")
                                  : QStringLiteral("editor_content_change called with inadequate bwid of bwdata "))
                         + QStringLiteral("(block %1, bwid of %2 characters, data of %3 characters)")
                               .arg(i).arg(bwid.size()).arg(change_data.data.size()));
                continue;
            }
            // The edit is merged into the stored record: tags that change_list does not name keep
            // their stored values. If the list names title while change_data holds title and
            // colour, only title is written.
            bw_tag_record stored(table->get_record(bwid));
            qint64 position = 0;
            for (int t = 0; t < 500; ++t)
            {
                // read_tag_at moves position past the tag it returns, so each pass yields the next
                // name until an empty one ends the list.
                const QString key = change_list.read_tag_at(position, QStringLiteral("tag"));
                if (key.isEmpty())
                    break;
                stored.set_tag(key, change_data.get_tag(key));
            }
            // A block that names no changed tags neither writes the table nor sends a signal.
            if (!change_list.data.isEmpty())
            {
                // Written before the signal, so a receiver that reads the table in response finds
                // the edit there.
                table->write_record(stored.data);
                emit data_change_signal({data_type}, {handed_on(block)});
            }
        }
        return;
    }

    if (command == QLatin1String("editor_c_edit_create_screen"))
    {
        QString screen = message.get_tag(QStringLiteral("new_screen_data"));
        if (!content_edit_table || screen.isEmpty())
            return;
        screen = stored_screen(screen);
        // The returned id names the stored record; an empty one means the table did not take the
        // screen, and no creation is announced.
        const QString id = content_edit_table->write_record(screen);
        if (id.isEmpty())
        {
            log_line(QStringLiteral("The personal database refused a new screen."));
            return;
        }
        // The record is read back from the table, so the pages are given it as stored rather than
        // as sent.
        emit data_change_signal({QStringLiteral("content_edit")},
                                {creation_record(id, content_edit_table->get_record(id))});
        return;
    }

    if (command == QLatin1String("editor_new_content"))
    {
        if (!content_edit_table || !content_records_table)
            return;
        bw_tag_record content(message.get_tag(QStringLiteral("new_content")));
        // Taken out before the write, so the screen does not end up inside the content record as
        // well as in its own table.
        QString first_screen = content.take_tag(QStringLiteral("first_bw_screen"));
        // The content is written first because its screen needs the content's id. It is written a
        // second time below, once the screen's id is known for screen_list.
        const QString content_id = content_records_table->write_record(content.data);
        if (content_id.isEmpty())
        {
            log_line(QStringLiteral("The personal database refused new content."));
            return;
        }
        // Puts the id in front when the text has none, so the second write names the record the
        // first one made and the signals carry the id.
        if (!content.data.contains(QLatin1String("<bwid>")))
            content.data = QStringLiteral("\n<bwid>") + content_id + QStringLiteral("</bwid>\n") + content.data;
        QString screen_id;
        if (!first_screen.isEmpty())
        {
            // Ties the screen to its content by adding content_id before the screen is stored.
            first_screen = stored_screen(first_screen + QStringLiteral("<content_id>") + content_id
                                         + QStringLiteral("</content_id>"));
            screen_id = content_edit_table->write_record(first_screen);
            if (!first_screen.contains(QLatin1String("<bwid>")))
                first_screen = QStringLiteral("\n<bwid>") + screen_id + QStringLiteral("</bwid>\n") + first_screen;
            content.set_tag(QStringLiteral("screen_list"), screen_id);
            content_records_table->write_record(content.data);
        }
        emit data_change_signal({QStringLiteral("content_records")}, {creation_record(content_id, content.data)});
        // Stays silent when no first screen came with the content. The content is announced before
        // its screen.
        if (!screen_id.isEmpty())
            emit data_change_signal({QStringLiteral("content_edit")}, {creation_record(screen_id, first_screen)});
        // Uses the same type name that page_type_for gives a server's content-created reply, so a
        // page waiting for that feedback gets it from the personal database too.
        emit data_available_signal(QStringLiteral("new_content_feedback"), creation_record(content_id, content.data));
        return;
    }

    log_line(QStringLiteral("command in send for local database was not handled: ") + command);
}

void bw_connect::seed_personal_database()
{
    local_data.local_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/personal_db/");
    bw_tag_record::make_folder(local_data.local_folder, true);
    // Comes before the early return below, since a folder seeded long ago may also hold a cut
    // style swap.
    restore_styles();
    // An existing db.bweset marks the folder as seeded. Without this test each call would copy the
    // seed files over the user's own data.
    if (QFile::exists(local_data.local_folder + QStringLiteral("db.bweset")))
        return;
    const QString seed = bw_tag_record::program_folder() + QStringLiteral("/resources/pdb/");
    copy_private(seed + QStringLiteral("db.bweset"), local_data.local_folder + QStringLiteral("db.bweset"));
    const QStringList folders = {QStringLiteral("content_edit"), QStringLiteral("content_records"),
                                 QStringLiteral("styles")};
    // copy_private writes straight into these folders, so they have to exist before the copying
    // starts.
    for (const QString& name : folders)
        bw_tag_record::make_folder(local_data.local_folder + name, true);
    // Two levels only: the files of each folder, and the files of its subfolders.
    for (const QString& name : folders)
    {
        const QDir from(seed + name);
        const QString to = local_data.local_folder + name + QLatin1Char('/');
        for (const QString& file : from.entryList(QDir::Files))
            copy_private(from.filePath(file), to + file);
        for (const QString& sub : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        {
            bw_tag_record::make_folder(to + sub, true);
            const QDir inner(from.filePath(sub));
            for (const QString& file : inner.entryList(QDir::Files))
                copy_private(inner.filePath(file), to + sub + QLatin1Char('/') + file);
        }
    }
}

void bw_connect::choose_local_folder()
{
    // The folder is chosen once; later calls, such as those from open_table, return here and keep
    // it.
    if (!local_data.local_folder.isEmpty())
        return;
    const QString address = connection_record.get_tag(QStringLiteral("address"));
    QString key = address;
    // The address becomes a tag name in db_list, with its dots turned into underscores. Address
    // a.b.c gives the key a_b_c on port 80 and a_b_c:8080 on port 8080.
    key.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (key.isEmpty())
        return;
    if (!bw_wire::usable_address(address))
    {
        log_line(QStringLiteral("No local folder for a server address that cannot be a key."));
        return;
    }
    // Two servers on one host are two databases: a port other than the
    // default has a folder of its own, and the entry under the address alone
    // stays the default port's.
    const qint64 port = connection_record.get_tag_int(QStringLiteral("port"), 80);
    if (port != 80)
        key += QLatin1Char(':') + QString::number(port);
    QString id = db_list.get_tag(key);
    // The id becomes part of a path, so a value read from the list is used only when it has the
    // form of a database folder id.
    if (!id.isEmpty() && !bw_wire::database_folder_id(id))
    {
        log_line(QStringLiteral("A database folder name in the database list was not in its form; a new one is made."));
        id.clear();
    }
    if (id.isEmpty())
    {
        // The new id is saved to db_list.bwc straight away. If it were not, the next start would
        // find no entry, make another folder and leave this one's data behind.
        id = bw_tag_record::unique_id(QStringLiteral("db"));
        db_list.set_tag(key, id);
        // A folder the user named is left as it is; one made here is the user's only.
        if (!QFileInfo(local_data.connection_folder).isDir())
            bw_tag_record::make_folder(local_data.connection_folder, true);
        bw_tag_record::write_file_atomically(local_data.connection_folder + QStringLiteral("db_list.bwc"),
                         cipher.encrypt_text(db_list.data).toUtf8(), true);
    }
    // Ends with a slash; the other methods append file and folder names to it directly.
    local_data.local_folder = local_data.connection_folder + id + QLatin1Char('/');
    // Made here, before any table makes it with the modes of its parent.
    bw_tag_record::make_folder(local_data.local_folder, true);
    // This call and the next read local_folder, so they can only follow its assignment.
    restore_styles();
    load_changed_objects();
}

void bw_connect::load_changed_objects()
{
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + QStringLiteral("id_list.bwc"));
    // With nothing stored, the lists in memory stay as they are.
    if (stored.data.isEmpty())
        return;
    const bw_tag_record lists(cipher.decrypt_text(stored.data.toUtf8()));
    // Empty entries are skipped because an empty list is stored as empty text, which a plain split
    // would turn into one empty entry.
    local_data.changed_object_bwid_list =
        lists.get_tag_list_skip_empty(QStringLiteral("changed_object_bwid_list"), QStringLiteral(","));
    local_data.changed_object_list =
        lists.get_tag_list_skip_empty(QStringLiteral("changed_object_list"), object_splitter);
}

// Rewrites both lists whole each time. A failed write is only logged, and the lists in memory
// remain.
void bw_connect::store_changed_objects()
{
    if (local_data.local_folder.isEmpty())
        return;
    bw_tag_record lists;
    lists.set_tag(QStringLiteral("changed_object_bwid_list"), local_data.changed_object_bwid_list.join(QLatin1Char(',')));
    lists.set_tag(QStringLiteral("changed_object_list"), local_data.changed_object_list.join(object_splitter));
    bw_tag_record::make_folder(local_data.local_folder, true);
    if (!bw_tag_record::write_file_atomically(local_data.local_folder + QStringLiteral("id_list.bwc"),
                          cipher.encrypt_text(lists.data).toUtf8(), true))
        log_line(QStringLiteral("The list of changed objects could not be written."));
}

// Returns the address of the member pointer, not the table, so open_table and close_table can both
// test the member and assign to it. Any other data type gives null.
QPointer<bw_table>* bw_connect::table_member(const QString& data_type)
{
    if (data_type == QLatin1String("accounts"))
        return &accounts_table;
    if (data_type == QLatin1String("content_records"))
        return &content_records_table;
    if (data_type == QLatin1String("content_edit"))
        return &content_edit_table;
    if (data_type == QLatin1String("usergroups"))
        return &usergroups_table;
    if (data_type == QLatin1String("users"))
        return &users_table;
    return nullptr;
}

void bw_connect::open_table(QString data_type)
{
    choose_local_folder();
    // No folder could be chosen, for example because the server address is empty or unusable, and
    // a table has nowhere to keep its files.
    if (local_data.local_folder.isEmpty())
        return;
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (data_type != QLatin1String("all") && data_type != name)
            continue;
        QPointer<bw_table>* member = table_member(name);
        // An open table is left alone, so repeated calls are harmless. The QPointer turns null
        // when its table is deleted, and such a table is opened anew.
        if (*member)
            continue;
        *member = new bw_table(this, local_data.local_folder + name, kind.lines_per_block,
                               QString::fromLatin1(kind.id_prefix), encryption_enciphered, true);
    }
}

void bw_connect::close_table(QString data_type)
{
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (data_type != QLatin1String("all") && data_type != name)
            continue;
        // The member is cleared at once although the table object lives on until control returns.
        // open_table skips members that are not null, so clear_cache could not reopen its tables
        // otherwise.
        QPointer<bw_table>* member = table_member(name);
        if (*member)
        {
            // Closed at once so nothing more is written; gone once control returns.
            (*member)->close();
            (*member)->deleteLater();
            *member = nullptr;
        }
    }
}

// A swap cut short (killed between its two renames) leaves no "styles" but the
// set in use as "styles_old", which the next update would delete first.
void bw_connect::restore_styles()
{
    const QString folder = local_data.local_folder;
    if (folder.isEmpty())
        return;
    const QString styles = folder + QStringLiteral("styles");
    const QString old = folder + QStringLiteral("styles_old");
    // When both folders exist, "styles" is the newer set and "styles_old" a leftover of a finished
    // swap, so nothing is moved.
    if (QFileInfo::exists(styles) || !QFileInfo(old).isDir())
        return;
    if (QDir().rename(old, styles))
        log_line(QStringLiteral("The styles of a cut style swap were put back."));
    else
        log_line(QStringLiteral("The styles of a cut style swap could not be put back."));
}

void bw_connect::update_styles()
{
    // Taking the tag out of db_settings applies the update once and keeps its file data out of the
    // db.bweset that store_db_settings writes afterwards.
    const bw_tag_record update(local_data.db_settings.take_tag(QStringLiteral("bw_update_style")));
    if (update.data.isEmpty())
        return;
    const QString folder = local_data.local_folder;
    if (folder.isEmpty())
        return;
    // Must run before styles_old is deleted further down, because after a cut swap that folder
    // holds the only set there is.
    restore_styles();

    // The new set is built beside the old one and swapped in only when whole.
    const QString staging = folder + QStringLiteral("styles_update/");
    // Clears what an interrupted update may have left, so old files cannot mix into the new set.
    QDir(staging).removeRecursively();
    const auto give_up = [&](const QString& why) {
        log_line(QStringLiteral("Style update refused, the old styles stay: ") + why);
        QDir(staging).removeRecursively();
    };
    if (!bw_tag_record::make_folder(staging, true))
        return give_up(QStringLiteral("no room for the new styles"));

    const QStringList folders = update.get_tag_list(QStringLiteral("bw_folders"), QStringLiteral("<bwfolder>"));
    if (folders.size() > max_style_folders)
        return give_up(QStringLiteral("too many folders: ") + QString::number(folders.size()));
    QStringList made;
    for (const QString& name : folders)
    {
        if (name.isEmpty())
            continue;
        // The name comes from the server and becomes part of a path. One bad name refuses the
        // whole update, not just its folder.
        if (!bw_wire::plain_component(name))
            return give_up(QStringLiteral("a folder name is not a plain name"));
        if (!bw_tag_record::make_folder(staging + name, true))
            return give_up(QStringLiteral("a folder could not be made"));
        made << name;
    }

    qint64 position = 0;
    qint64 total = 0;
    for (int i = 0; i < max_style_files; ++i)
    {
        const QString entry = update.read_tag_at(position, QStringLiteral("bwf"));
        if (entry.isEmpty())
            break;
        const bw_tag_record file(entry);
        const QString name = file.get_tag(QStringLiteral("bw_nme"));
        const QString sub = file.get_tag(QStringLiteral("bw_fldr"));
        if (!bw_wire::plain_component(name) || (!sub.isEmpty() && !bw_wire::plain_component(sub)))
            return give_up(QStringLiteral("a file or folder name is not a plain name"));
        const QByteArray bytes = QByteArray::fromBase64(file.get_tag(QStringLiteral("bw_fdata")).toLatin1());
        // Checked before the file is written. Three files of 100 MiB bring the total to 100, 200
        // and then 300 MiB, so the third refuses the update.
        total += bytes.size();
        if (total > max_style_bytes)
            return give_up(QStringLiteral("more than the styles may hold"));
        // An entry without a folder name goes directly into the staging folder; one with a folder
        // goes into that subfolder.
        const QString path = staging + (sub.isEmpty() ? QString() : sub + QLatin1Char('/')) + name;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;   // a file whose folder was not announced is passed over
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (out.write(bytes) != bytes.size())
            return give_up(QStringLiteral("a file could not be written"));
    }

    // Swap: the old set's loose files (not in a style folder) are kept.
    const QString styles = folder + QStringLiteral("styles");
    const QString old = folder + QStringLiteral("styles_old");
    // The rename below needs the name free, so the remains of an earlier swap are removed first.
    QDir(old).removeRecursively();
    const bool had_old = QDir(styles).exists();
    if (had_old && !QDir().rename(styles, old))
        return give_up(QStringLiteral("the old styles could not be moved"));
    // The staging path ends with a slash, which is cut off to give the rename the bare folder
    // name.
    if (!QDir().rename(staging.left(staging.size() - 1), styles))
    {
        // Puts the previous set back, so a failed swap leaves the user with the styles in use
        // before.
        if (had_old)
            QDir().rename(old, styles);
        return give_up(QStringLiteral("the new styles could not be moved in"));
    }
    if (had_old)
    {
        const QDir old_dir(old);
        // A name the new set also has keeps the new file. If the old set holds a.css and b.css and
        // the new one b.css, a.css moves over and the old b.css is deleted with its folder.
        for (const QString& name : old_dir.entryList(QDir::Files | QDir::Hidden))
            if (!QFile::exists(styles + QLatin1Char('/') + name)
                && QFile::rename(old_dir.filePath(name), styles + QLatin1Char('/') + name))
                QFile::setPermissions(styles + QLatin1Char('/') + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir(old).removeRecursively();
    }
}

void bw_connect::store_db_settings(QString settings)
{
    // The server's version comes with the log-on reply, not with its settings:
    // downloaded settings must not drop it.
    const QString server_version = local_data.db_settings.get_tag(QStringLiteral("server_version_number"));
    // The settings are replaced whole, not merged, which is why the version number is saved above
    // and put back below.
    local_data.db_settings.data = settings;
    if (!server_version.isEmpty() && local_data.db_settings.get_tag(QStringLiteral("server_version_number")).isEmpty())
        local_data.db_settings.set_tag(QStringLiteral("server_version_number"), server_version);
    // Runs before the settings are written, because it removes the style data from them.
    update_styles();
    if (!local_data.local_folder.isEmpty())
    {
        bw_tag_record::make_folder(local_data.local_folder, true);
        if (!bw_tag_record::write_file_atomically(local_data.local_folder + QStringLiteral("db.bweset"),
                              cipher.encrypt_text(local_data.db_settings.data).toUtf8(), true))
            log_line(QStringLiteral("The database settings could not be written."));
    }
    // Read from memory, so both names are refreshed even when there is no local folder or the
    // write failed.
    local_data.db_name = local_data.db_settings.get_tag(QStringLiteral("db_name"));
    local_data.service_name = local_data.db_settings.get_tag(QStringLiteral("service_name"));
}

void bw_connect::clear_cache()
{
    // The lists and settings in memory are emptied even when no local folder is chosen; only the
    // file work below needs one.
    local_data.cache_record.data.clear();
    local_data.sync_list.clear();
    local_data.changed_object_list.clear();
    local_data.changed_object_bwid_list.clear();
    local_data.db_settings.data.clear();
    const QString folder = local_data.local_folder;
    if (folder.isEmpty())
        return;

    // A table must not outlive its files: close the open ones first and open
    // them again, empty, afterwards.
    QStringList reopen;
    // The open tables are noted before close_table clears the members that show which they were.
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (*table_member(name))
            reopen << name;
    }
    close_table(QStringLiteral("all"));

    QStringList files;
    for (const char* name : {"cache.bwc", "cache.txt", "db.bweset", "db.bwset"})
        files << folder + QString::fromLatin1(name);
    // Only the subfolders of "styles" are emptied; files lying directly in it stay, as it is
    // missing from the folder list below. "bwcontent" is in both places, so its loose files go
    // too.
    empty_subfolders(folder + QStringLiteral("styles/"));
    empty_subfolders(folder + QStringLiteral("bwcontent/"));
    for (const char* name : {"accounts", "content_edit", "content_records", "usergroups", "users", "results", "bwcontent"})
    {
        const QDir dir(folder + QString::fromLatin1(name));
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            files << dir.filePath(file);
    }
    for (const QString& file : qAsConst(files))
        if (QFile::exists(file))
            QFile::remove(file);

    // Reopened by name rather than with "all", so tables that were closed before the call stay
    // closed.
    for (const QString& name : qAsConst(reopen))
        open_table(name);
}

void bw_connect::emit_live_info()
{
    // Sends the texts this connection already holds and asks the server for nothing. The status
    // text is the one handle_message kept from the last status reply.
    emit data_available_signal(QStringLiteral("live_result_info"),
                               QStringLiteral("<lrs>") + lrs_text + QStringLiteral("</lrs><prs>") + prs_text
                                   + QStringLiteral("</prs>"));
    emit data_available_signal(QStringLiteral("status_information"), status_information_text);
}

