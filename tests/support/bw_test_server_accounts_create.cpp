/*
 * Turns the account blocks of one request into stored records, pushes those records to the
 * sender's session and answers with how many were made. The list of created ids outlives the
 * request and supplies the number for the next id, so the instance has to be the one kept as a
 * child of the server.
 */
#include "bw_test_server_accounts_create.h"

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

namespace
{
const QString accounts_table = QStringLiteral("accounts");
// The elements a new account takes from its block, in record order.
const QStringList stored_keys{QStringLiteral("name"),           QStringLiteral("id_number"),
                              QStringLiteral("expiry"),         QStringLiteral("maximum_users"),
                              QStringLiteral("maximum_logged_on_users"), QStringLiteral("result_credits"),
                              QStringLiteral("number_of_users"), QStringLiteral("number_of_results"),
                              QStringLiteral("status")};
} // namespace

bw_test_server_accounts_create::bw_test_server_accounts_create(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_accounts_create"));
}

bool bw_test_server_accounts_create::handles(const QString& command)
{
    return command == QLatin1String("editor_new_accounts");
}

bw_test_server_accounts_create& bw_test_server_accounts_create::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_accounts_create*>(QStringLiteral("bw_test_server_accounts_create"),
                                                                  Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_accounts_create(server);
    return *own;
}

bw_test_reply bw_test_server_accounts_create::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    QList<qint64> logged;
    int position = 0;
    // Ends at the first block that is missing or empty, even if others follow it; the bound caps
    // one request at 10000 accounts.
    for (int n = 0; n < 10000; ++n)
    {
        const bw_tag_record block(message.read_tag_at(QStringLiteral("account"), position));
        if (block.data.isEmpty())
            break;
        // Counts from the whole list, not from n: with two accounts made earlier, the first block
        // here becomes "ac-new-3". The append at the end of each pass keeps the next id different.
        const QString bwid = QStringLiteral("ac-new-") + QString::number(created.size() + 1);
        QString record = QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>");
        // Each listed key gets its element whatever the block holds, and elements outside the list
        // do not reach the record.
        for (const QString& key : stored_keys)
            record += QLatin1Char('<') + key + QLatin1Char('>') + block.get_tag(key) + QStringLiteral("</") + key
                      + QLatin1Char('>');
        logged.append(server.database().create(accounts_table, record));
        created.append(bwid);
    }
    // Pushed before the answer is returned, so on the sender's line the new records go ahead of
    // the count. A request without blocks pushes nothing and reports 0.
    if (!logged.isEmpty())
        server.push(bw_test_pack_builder::sync_update_message(server.database(), accounts_table, logged),
                    request.session_id);
    return bw_test_reply::message(QStringLiteral("<cmd>db_accounts_created</cmd><account_counter>")
                                  + QString::number(logged.size()) + QStringLiteral("</account_counter>"));
}
