/*
 * Applies content changes and new content to the test database, then sends the outcome to the
 * client as synchronisation updates. A request enters through answer, which picks the handler by
 * command name. Each handler reads its blocks from the message, writes to the database and
 * collects the log numbers this returns, and the pack builder turns those numbers into the update
 * that is pushed. The histories and the list of created ids stay in the object between requests,
 * so a test can look at them afterwards.
 */
#include "bw_test_server_content.h"

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_relay.h"

#include <QDateTime>
#include <QUuid>

namespace
{
// Falls back to the name of the last session when no session has this id, so a history entry still
// gets that session's user.
QString username_of(const bw_test_server& server, const QString& session_id)
{
    for (const bw_test_session& s : server.sessions())
    {
        if (s.session_id == session_id)
            return s.username;
    }
    return server.last_session().username;
}
} // namespace

// An empty optional means the command belongs to some other handler, which differs from a handled
// command whose reply says little.
std::optional<bw_test_reply> bw_test_content_commands::answer(bw_test_server& server, const bw_test_request& r)
{
    if (r.command == QLatin1String("editor_content_change"))
        return content_change(server, r);
    if (r.command == QLatin1String("editor_new_content"))
        return new_content(server, r);
    return std::nullopt;
}

// Blocks are read as content0, content1 and so on up to the first missing number. With content0
// and content2 in the message, only content0 is handled, because the gap at 1 ends the loop.
bw_test_reply bw_test_content_commands::content_change(bw_test_server& server, const bw_test_request& r)
{
    const bw_tag_record message(r.message);
    const QString who = username_of(server, r.session_id);
    QList<qint64> echoed;
    // Taken once before the loop, so that all blocks of one request carry the same time in the
    // history.
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    for (int i = 0; i < 10000; ++i)
    {
        const QString block_text = message.get_tag(QStringLiteral("content") + QString::number(i));
        if (block_text.isEmpty())
            break;
        const bw_tag_record block(block_text);
        const QString bwid = block.get_tag(QStringLiteral("bwid"));
        const bw_tag_record change_list(block.get_tag(QStringLiteral("change_list")));
        const bw_tag_record change_data(block.get_tag(QStringLiteral("change_data")));
        // An unknown record skips just this block. It leaves no history entry, and the blocks
        // after it are still handled.
        if (bwid.isEmpty() || server.database().record(QStringLiteral("content_records"), bwid).isEmpty())
            continue;
        QStringList tags;
        // One record, so that dotted keys under the same element (a rule and the rule list) nest together.
        bw_tag_record values;
        // Nothing else in the loop moves this position, so read_tag_at has to advance it past each
        // tag it reads.
        int position = 0;
        for (int t = 0; t < 500; ++t)
        {
            const QString key = change_list.read_tag_at(QStringLiteral("tag"), position);
            if (key.isEmpty())
                break;
            tags.append(key);
            // The change list decides what is changed: a value in change_data whose key is not
            // listed is left out.
            values.set_tag(key, change_data.get_tag(key));
        }
        const QString data = values.data;
        if (tags.isEmpty())
            continue;
        // Recorded before the never_echo test, so a suppressed change still shows in the history.
        // Its database record stays as it was, since the change call below is skipped too.
        history.append({bwid, who, when, change_list.data, change_data.data});
        if (never_echo.contains(bwid))
            continue;
        echoed.append(server.database().change(QStringLiteral("content_records"), bwid, tags, data));
    }
    if (!echoed.isEmpty())
    {
        // One update covers all changed blocks of the request, and none is built when nothing was
        // logged.
        const QString update =
            bw_test_pack_builder::sync_update_message(server.database(), QStringLiteral("content_records"), echoed);
        if (!echo_to_all)
            bw_test_server_relay::push_update(server, update, r.session_id);
        else
            for (const bw_test_session& s : server.sessions())
                if (s.logged_on)
                    server.push(update, s.session_id);
    }
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

// Stores the first screen as a record of its own and links the two both ways: the screen holds the
// content's bwid in content_id, the content holds the screen's in screen_list.
bw_test_reply bw_test_content_commands::new_content(bw_test_server& server, const bw_test_request& r)
{
    bw_tag_record content(bw_tag_record(r.message).get_tag(QStringLiteral("new_content")));
    const QString bwid = QStringLiteral("c-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString first_screen = content.take_tag(QStringLiteral("first_bw_screen"));
    // Any bwid sent by the client is dropped before the new one is put in front, so the record
    // carries the id generated here.
    content.remove_tag(QStringLiteral("bwid"));
    content.data = QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>") + content.data;
    if (!first_screen.isEmpty())
    {
        bw_tag_record screen(first_screen);
        const QString screen_bwid = QStringLiteral("screen-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        screen.remove_tag(QStringLiteral("bwid"));
        screen.data = QStringLiteral("<bwid>") + screen_bwid + QStringLiteral("</bwid>") + screen.data;
        screen.set_tag(QStringLiteral("content_id"), bwid);
        content.set_tag(QStringLiteral("screen_list"), screen_bwid);
        // The screen is created and pushed before the content, so the update naming it in
        // screen_list follows the one that delivers it.
        const qint64 screen_log = server.database().create(QStringLiteral("content_edit"), screen.data);
        server.push(bw_test_pack_builder::sync_update_message(server.database(), QStringLiteral("content_edit"),
                                                              {screen_log}),
                    r.session_id);
    }
    const qint64 log = server.database().create(QStringLiteral("content_records"), content.data);
    server.push(bw_test_pack_builder::sync_update_message(server.database(), QStringLiteral("content_records"), {log}),
                r.session_id);
    created.append(bwid);
    // The reply repeats the record as stored, which tells the client the new bwid.
    return bw_test_reply::message(QStringLiteral("<cmd>db_content_created</cmd>") + content.data);
}
