/*
 * Keeps result blocks per user and serves them as one reply. add_result() fills the store, and
 * answer() notes which user was asked for and sends the text reply_for() builds. Lookups by ruid
 * go through owner_of(), which parses the blocks one after another since there is no index;
 * result() and set_result() then find the block within that user's list.
 */
#include "bw_test_server_user_results.h"

#include "bw_tag_record.h"
#include "bw_test_server.h"

bw_test_server_user_results::bw_test_server_user_results(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_user_results"));
}

bool bw_test_server_user_results::handles(const QString& command)
{
    return command == QLatin1String("editor_get_user_results");
}

bw_test_server_user_results& bw_test_server_user_results::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_user_results*>(QStringLiteral("bw_test_server_user_results"),
                                                               Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_user_results(server);
    return *own;
}

void bw_test_server_user_results::add_result(const QString& user_bwid, const QString& block, const QByteArray& compressed)
{
    // The compressed element is added after the given block, at its top level; base64 keeps the
    // bytes plain ASCII inside the tagged text.
    QString text = block;
    if (!compressed.isEmpty())
        text += QStringLiteral("<bw_compressed>") + QString::fromLatin1(compressed.toBase64()) + QStringLiteral("</bw_compressed>");
    results[user_bwid].append(text);
}

QString bw_test_server_user_results::owner_of(const QString& ruid) const
{
    if (ruid.isEmpty())
        return QString();
    // A ruid should belong to one user only: QHash has no set order, so with two holders either
    // could be returned.
    for (auto it = results.constBegin(); it != results.constEnd(); ++it)
    {
        for (const QString& block : it.value())
        {
            if (bw_tag_record(block).get_tag(QStringLiteral("ruid")) == ruid)
                return it.key();
        }
    }
    return QString();
}

QString bw_test_server_user_results::result(const QString& ruid) const
{
    const QString owner = owner_of(ruid);
    for (const QString& block : results.value(owner))
    {
        if (bw_tag_record(block).get_tag(QStringLiteral("ruid")) == ruid)
            return block;
    }
    return QString();
}

bool bw_test_server_user_results::set_result(const QString& ruid, const QString& block)
{
    const QString owner = owner_of(ruid);
    // This has to come before operator[], which would add an empty list for an unknown user.
    if (owner.isEmpty())
        return false;
    QStringList& blocks = results[owner];
    for (QString& stored : blocks)
    {
        if (bw_tag_record(stored).get_tag(QStringLiteral("ruid")) == ruid)
        {
            // The block is replaced whole at its old place, so the reply order stays. The new
            // block must still carry the same ruid, or later lookups will not find it.
            stored = block;
            return true;
        }
    }
    return false;
}

QString bw_test_server_user_results::reply_for(const QString& user_bwid) const
{
    // The delimiter stands only between blocks: two blocks have one, a single block none. value()
    // returns an empty list for an unknown user without adding an entry.
    return QStringLiteral("<cmd>db_individual_results</cmd><bwid>") + user_bwid + QStringLiteral("</bwid>")
           + results.value(user_bwid).join(QStringLiteral("bw_2711_result_delim"));
}

bw_test_reply bw_test_server_user_results::answer(const bw_test_request& request)
{
    const QString bwid = bw_tag_record(request.message).get_tag(QStringLiteral("bwid"));
    asked.append(bwid);
    bw_test_reply reply = bw_test_reply::message(reply_for(bwid));
    reply.delay_ms = delay_ms;
    return reply;
}
