// The test server's stored reports and its answer to report requests.
#include "bw_test_server_reports.h"

#include "bw_test_server.h"

bw_test_server_reports::bw_test_server_reports(bw_test_server& server) : QObject(&server)
{
    // of() finds the object by this name; under another name each call would make a new, empty
    // store.
    setObjectName(QStringLiteral("bw_test_server_reports"));
}

bool bw_test_server_reports::handles(const QString& command)
{
    return command == QLatin1String("report_request");
}

bw_test_server_reports& bw_test_server_reports::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_reports*>(QStringLiteral("bw_test_server_reports"),
                                                          Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_reports(server);
    return *own;
}

// With the separators, ("ab", "c", "") and ("a", "bc", "") give different keys, though their plain
// joins are both "abc".
QString bw_test_server_reports::key(const QString& c_bwid, const QString& folder, const QString& suffix)
{
    // Unit separators: no part of a key can run into the next.
    return c_bwid + QChar(0x1f) + folder + QChar(0x1f) + suffix;
}

void bw_test_server_reports::store(const QString& c_bwid, const QString& folder, const QString& suffix,
                                   const QString& body)
{
    // Storing again under the same key replaces the body, so a test can change a report between
    // two requests.
    reports.insert(key(c_bwid, folder, suffix), body);
}

// The request list goes together with the reports, so a test that counts requests starts again
// from none.
void bw_test_server_reports::forget_all()
{
    reports.clear();
    requests.clear();
}

bw_test_reply bw_test_server_reports::answer(const bw_test_request& r)
{
    // Noted before the lookup, so requests that find no report are listed as well.
    requests << r.message;
    const QString c_bwid = r.get(QStringLiteral("c_bwid"));
    const QString folder = r.get(QStringLiteral("folder"));
    const QString suffix = r.get(QStringLiteral("suffix"));
    const QString target = r.get(QStringLiteral("target"));
    QString text = QStringLiteral("<cmd>ed_report_request</cmd><c_bwid>") + c_bwid + QStringLiteral("</c_bwid><folder>")
                   + folder + QStringLiteral("</folder><suffix>") + suffix + QStringLiteral("</suffix><target>") + target
                   + QStringLiteral("</target>");
    // Looking for the entry, not for a non-empty body, keeps a report stored with an empty body
    // apart from one never stored: the first still answers "<found>1</found>".
    const auto found = reports.constFind(key(c_bwid, folder, suffix));
    if (found == reports.constEnd())
        text += QStringLiteral("<found>0</found>");
    else
        text += QStringLiteral("<found>1</found>") + found.value();
    return bw_test_reply::message(text);
}
