/*
 * Lets a test steer and inspect the editor's uploads. answer() returns either a reply of its own
 * or nullopt, which leaves the request to the caller. It steps in on an upload part only past the
 * configured stop, while a settings command goes to settings(), which checks it against the
 * database and the joined uploads before passing it on as a content change. The joined uploads
 * stay with the server and are parsed afresh by kept(), so this object holds just the test's
 * switches and its record of refusals and applied settings.
 */
#include "bw_test_server_upload.h"

#include "bw_tag_record.h"
#include "bw_test_build_host.h"
#include "bw_test_server.h"

namespace
{
const QString settings_command = QStringLiteral("editor_c_edit_new_version_settings");
} // namespace

bw_test_server_upload::bw_test_server_upload(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_upload"));
}

bw_test_server_upload& bw_test_server_upload::of(bw_test_server& server)
{
    // The lookup goes by the object name set in the constructor. If the two names differed, each
    // call would make a new object and the test's settings would be lost. The server is the
    // QObject parent and deletes the object.
    auto* own = server.findChild<bw_test_server_upload*>(QStringLiteral("bw_test_server_upload"),
                                                         Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_upload(server);
    return *own;
}

QByteArray bw_test_server_upload::upload::pack() const
{
    // The pack travels as text with one character per byte, so Latin-1 turns it back into bytes
    // one for one; UTF-8 would make two bytes of each character above 127.
    return bw_tag_record(all_pack_files).get_tag(QStringLiteral("pack_bw287files")).toLatin1();
}

QString bw_test_server_upload::upload::edit_files() const
{
    return bw_tag_record(all_pack_files).get_tag(QStringLiteral("edit_46files"));
}

bool bw_test_server_upload::upload::files(QStringList& names, QList<QByteArray>& data) const
{
    return bw_test_build_host::read_pack(pack(), names, data);
}

QList<bw_test_server_upload::upload> bw_test_server_upload::kept() const
{
    QList<upload> list;
    for (const QString& text : server.uploads())
    {
        const bw_tag_record whole(text);
        list.append({whole.get_tag(QStringLiteral("upload_command")), whole.get_tag(QStringLiteral("file_name")),
                     whole.get_tag(QStringLiteral("all_pack_files"))});
    }
    return list;
}

std::optional<bw_test_server_upload::upload> bw_test_server_upload::find(const QString& file_name) const
{
    const QList<upload> list = kept();
    // Searched from the newest back, so a file uploaded twice yields its last upload. An empty
    // name matches nothing, even an upload that has no file name itself.
    for (int i = list.size() - 1; i >= 0; --i)
        if (!file_name.isEmpty() && list.at(i).file_name == file_name)
            return list.at(i);
    return std::nullopt;
}

std::optional<bw_test_reply> bw_test_server_upload::answer(const bw_test_request& r)
{
    if (r.command == QLatin1String("editor_c_edit_upload_part"))
    {
        bool ok = false;
        const int part = r.get(QStringLiteral("part_number")).toInt(&ok);
        // With stop_after_part = 2, parts 1 and 2 fall through to nullopt and part 3 is the first
        // to stall. The default -1 turns the fault off, and a part number that does not parse is
        // never stalled.
        if (stop_after_part >= 0 && ok && part > stop_after_part)
        {
            const QString received = QStringLiteral("<cmd>part_received</cmd>");
            switch (stall_reply)
            {
            case stall::no_part_number:
                return bw_test_reply::message(received);
            case stall::earlier_part:
                return bw_test_reply::message(received + QStringLiteral("<part_number>")
                                              + QString::number(stop_after_part) + QStringLiteral("</part_number>"));
            case stall::silent:
                break;
            }
            return bw_test_reply::none();
        }
        return std::nullopt;
    }
    if (r.command == settings_command)
        return settings(r);
    return std::nullopt;
}

bw_test_reply bw_test_server_upload::refused(const QString& why)
{
    refusals << why;
    return bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>") + why + QStringLiteral("</explanation>"));
}

bw_test_reply bw_test_server_upload::settings(const bw_test_request& r)
{
    // Every check comes before the change is applied, so a refused command leaves the record and
    // settings_applied as they were.
    if (!refuse.isEmpty())
        return refused(refuse);
    const bw_tag_record block(bw_tag_record(r.message).get_tag(QStringLiteral("content0")));
    const QString bwid = block.get_tag(QStringLiteral("bwid"));
    if (bwid.isEmpty() || server.database().record(QStringLiteral("content_records"), bwid).isEmpty())
        return refused(QStringLiteral("no such content"));

    QStringList tags;
    const bw_tag_record change_list(block.get_tag(QStringLiteral("change_list")));
    int position = 0;
    // read_tag_at moves position on to the next entry; the first empty tag ends the list, and the
    // cap of 500 bounds the loop.
    for (int t = 0; t < 500; ++t)
    {
        const QString tag = change_list.read_tag_at(QStringLiteral("tag"), position);
        if (tag.isEmpty())
            break;
        tags << tag;
    }
    if (tags.isEmpty())
        return refused(QStringLiteral("nothing to change"));
    const bw_tag_record data(block.get_tag(QStringLiteral("change_data")));
    if (tags.contains(QStringLiteral("current_version")))
    {
        const QString n = data.get_tag(QStringLiteral("current_version"));
        const QString file = data.get_tag(QStringLiteral("version") + n + QStringLiteral(".version_file"));
        // With "current_version" 3, the change list must also hold "version3", and
        // "version3.version_file" must name an upload. A missing file name reads as empty, which
        // find() never matches, so it is refused too.
        if (!tags.contains(QStringLiteral("version") + n) || !find(file))
            return refused(QStringLiteral("no upload for the version"));
    }

    // Applied and echoed as a content change is.
    bw_test_request change = r;
    // The copy keeps the sender's session id; only the command and the message are rewritten, with
    // the content block passed on unchanged.
    change.command = QStringLiteral("editor_content_change");
    change.message = QStringLiteral("<cmd>editor_content_change</cmd><content0>") + block.data + QStringLiteral("</content0>");
    server.content_commands().answer(server, change);
    ++settings_applied;
    // The whole list is compared, so "preview_available" together with any other tag counts as a
    // new version.
    const bool preview_only = tags == QStringList{QStringLiteral("preview_available")};
    return bw_test_reply::message(preview_only ? QStringLiteral("<cmd>new_preview_feedback</cmd>")
                                               : QStringLiteral("<cmd>new_version_feedback</cmd>"));
}
