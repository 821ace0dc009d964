/*
 * Answers requests for day logs from a store of log texts that a test fills. answer() splits the
 * asked day names, notes them, wraps each stored day in a name and data block and joins the blocks
 * into one reply. log_record() builds single records in the same format, for the store's texts and
 * for the extra blocks with awkward names.
 */
#include "bw_test_server_service.h"

#include "bw_tag_record.h"
#include "bw_test_server.h"

bw_test_server_service::bw_test_server_service(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_service"));
}

bool bw_test_server_service::handles(const QString& command)
{
    return command == QLatin1String("editor_log_request");
}

bw_test_server_service& bw_test_server_service::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_service*>(QStringLiteral("bw_test_server_service"),
                                                          Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_service(server);
    return *own;
}

// The break mark leads each record, so a day's text is made by simply joining records. Time
// "20200101120000", category "x", server "srv", level 0 and message "hostile" give, after a
// newline, "bwlogbrk20200101120000bwlogsepxbwlogsepsrvbwlogsep0bwlogsephostile".
QString bw_test_server_service::log_record(QString time, QString category, QString server_name, int level,
                                           QString message)
{
    const QString sep = QStringLiteral("bwlogsep");
    return QStringLiteral("\nbwlogbrk") + time + sep + category + sep + server_name + sep + QString::number(level) +
           sep + message;
}

bw_test_reply bw_test_server_service::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    const QStringList asked =
        message.get_tag_list_skip_empty(QStringLiteral("bwlogs"), QStringLiteral("bwlg55"));
    // One entry per request, added even when no names were asked, so the list's size is the number
    // of requests.
    log_requests.append(asked);
    QStringList blocks;
    auto block = [](const QString& name, const QString& text) {
        return QStringLiteral("<fname>") + name + QStringLiteral("</fname><fdata>") + text + QStringLiteral("</fdata>");
    };
    // Blocks follow the order asked, and a day the store lacks is left out without an error.
    for (const QString& name : asked)
        if (day_logs.contains(name))
            blocks << block(name, day_logs.value(name));
    // Added whatever was asked, so these names reach the client even when the store is empty.
    if (hostile_names)
        for (const QString& name : {QStringLiteral("../../escaped_20200101"), QStringLiteral("..\\escaped_20200101"),
                                    QStringLiteral("a..b_20200101"), QStringLiteral("/tmp/escaped_20200101")})
            blocks << block(name, log_record(QStringLiteral("20200101120000"), QStringLiteral("x"),
                                             QStringLiteral("srv"), 0, QStringLiteral("hostile")));
    // The separator stands only between blocks; with no blocks the "log_file_data" element is sent
    // empty.
    return bw_test_reply::message(QStringLiteral("<cmd>ed_log_request</cmd><log_tag>") +
                                  message.get_tag(QStringLiteral("log_tag")) + QStringLiteral("</log_tag><log_file_data>") +
                                  blocks.join(QStringLiteral("bw_lgfile_65_bw")) + QStringLiteral("</log_file_data>"));
}
