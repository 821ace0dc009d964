/*
 * Applies the content editor's screen changes and new screens to the test server's database and
 * tells the sessions about them. answer() picks the handler, which collects the log numbers of its
 * changes and gives them to push_logged(); that builds one update and drops it, holds it or sends
 * it through push_now(). Settings in the object let a test swallow a command, cut its reply short
 * or delay its pushes until release_pushes().
 */
#include "bw_test_server_screens.h"

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

namespace
{

const QString content_edit = QStringLiteral("content_edit");
constexpr int max_blocks = 50000;
constexpr int max_tags = 500;

} // namespace

bw_test_server_screens::bw_test_server_screens(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_screens"));
}

bool bw_test_server_screens::handles(const QString& command)
{
    return command == QLatin1String("editor_c_edit_change") || command == QLatin1String("editor_c_edit_create_screen");
}

bw_test_server_screens& bw_test_server_screens::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_screens*>(QStringLiteral("bw_test_server_screens"),
                                                          Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_screens(server);
    return *own;
}

bw_test_reply bw_test_server_screens::answer(const bw_test_request& request)
{
    // Tested first, so a command listed in both sets is swallowed and never applied.
    if (swallow.contains(request.command))
        return bw_test_reply::none();
    const bool cut = cut_after_applying.contains(request.command);
    // push_logged() reads this flag, set only while the handler runs, so that later commands push
    // again.
    dropping_pushes = cut;
    bw_test_reply reply =
        request.command == QLatin1String("editor_c_edit_change") ? change(request) : create_screen(request);
    dropping_pushes = false;
    if (cut)
    {
        reply.cut_after_bytes = cut_after_bytes;
        reply.close_at_cut = true;
    }
    return reply;
}

bw_test_reply bw_test_server_screens::change(const bw_test_request& r)
{
    const bw_tag_record message(r.message);
    QList<qint64> logged;
    // Blocks are read from 0 up to the first missing number: after c_edit0 and c_edit1, a c_edit3
    // without a c_edit2 is neither applied nor counted as skipped.
    for (int i = 0; i < max_blocks; ++i)
    {
        const QString block_text = message.get_tag(QStringLiteral("c_edit") + QString::number(i));
        if (block_text.isEmpty())
            break;
        const bw_tag_record block(block_text);
        const QString bwid = block.get_tag(QStringLiteral("bwid"));
        const QString change_data_text = block.get_tag(QStringLiteral("change_data"));
        if (bwid.size() < 4 || change_data_text.size() < 6
            || server.database().record(content_edit, bwid).isEmpty())
        {
            ++skipped_blocks;
            continue;
        }
        const bw_tag_record change_list(block.get_tag(QStringLiteral("change_list")));
        const bw_tag_record change_data(change_data_text);
        QStringList tags;
        bw_tag_record data;
        qint64 position = 0;
        // `position` is kept between calls so that each one reads the next listed tag. Only listed
        // tags are copied, so change data for an unlisted tag has no effect.
        for (int t = 0; t < max_tags; ++t)
        {
            const QString tag = change_list.read_tag_at(position, QStringLiteral("tag"));
            if (tag.isEmpty())
                break;
            tags << tag;
            data.set_tag(tag, change_data.get_tag(tag));
        }
        // A block that lists no tags would log a change that changes nothing, so it counts as
        // skipped.
        if (tags.isEmpty())
        {
            ++skipped_blocks;
            continue;
        }
        ++applied_blocks;
        logged << server.database().change(content_edit, bwid, tags, data.data);
    }
    // One update carries all the log numbers of the request. If no block was applied nothing is
    // pushed, yet the answer is still "command_received".
    if (!logged.isEmpty())
        push_logged(logged, r.session_id);
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

bw_test_reply bw_test_server_screens::create_screen(const bw_test_request& r)
{
    const bw_tag_record message(r.message);
    bw_tag_record record(message.get_tag(QStringLiteral("new_screen_data")));
    const QString bwid = message.get_tag(QStringLiteral("bwid"));
    if (!record.is_empty() && !bwid.isEmpty())
    {
        // The record is stored under the bwid sent beside it, so that bwid has to be written into
        // the record before create().
        record.set_tag(QStringLiteral("bwid"), bwid);
        push_logged({server.database().create(content_edit, record.data)}, r.session_id);
    }
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

void bw_test_server_screens::push_logged(const QList<qint64>& log_nums, const QString& sender)
{
    // The change stays in the database; only the news of it is lost. This comes before the hold,
    // so a dropped push is not released later either.
    if (dropping_pushes)
        return;
    // Built now even when the push is held, so the message is made from the database as it stands
    // at the change, not at the release.
    const QString message = bw_test_pack_builder::sync_update_message(server.database(), content_edit, log_nums);
    if (hold_pushes)
        held_pushes.append({message, sender});
    else
        push_now(message, sender);
}

void bw_test_server_screens::push_now(const QString& message, const QString& sender)
{
    // Log-on state and others_only are read at sending time, so a session that logs on while a
    // push is held still receives it.
    for (const bw_test_session& s : server.sessions())
        if (s.logged_on && !(others_only && s.session_id == sender))
            server.push(message, s.session_id);
}

int bw_test_server_screens::release_pushes()
{
    // The list is copied and emptied before sending, so a push held meanwhile waits for the next
    // release and the loop's list does not change under it.
    const QList<held_push> waiting = held_pushes;
    held_pushes.clear();
    for (const held_push& p : waiting)
        push_now(p.message, p.sender);
    return waiting.size();
}
