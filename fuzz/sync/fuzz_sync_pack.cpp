// Pack processing of a server connection into a temporary folder: table
// chunks, settings and sync positions, sync chunks with their changes, and
// the missing-data reply that re-processes held changes. Nothing may be
// written outside the connection's folder.
//
// Input: a mode byte, then the payload.
// Mode & 3: 0 the payload is the pack's text (compressed and base64-encoded
// here); 1 the payload is the pack as the server sends it (base64 text);
// 2 as 0, with the tables open so that changes are applied; 3 the payload is
// a "sync_missing_data" reply's text, after a pack of held changes.
// Mode & 4: the payload is instead a "sync_update" message's bytes as the
// reply reading hands them over (the pack found in them and taken in place).
// Mode & 8: the payload is instead a record for the check numbers, after a
// first line of its keys joined by ",".
// Every run then checks the changed objects and stores the sync log.

#include "bw_connect.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{
// A pack whose changes are held (numbers after a gap), so that a missing-data
// reply has something to fill and re-process.
QString held_pack()
{
    QString items;
    for (int n = 3; n < 6; ++n)
        items += QStringLiteral("<bw_sync_data><bwid>u-%1</bwid><log_num>%1</log_num><tags_changed><tag>create</tag>"
                                "</tags_changed><data_changed><bwid>u-%1</bwid><name>n</name></data_changed>"
                                "</bw_sync_data>")
                     .arg(n);
    const QString text = QStringLiteral("<bw_chunk><transfer>sync</transfer><sync_type>users</sync_type>"
                                        "<bw_db_name>db</bw_db_name>")
                         + items + QStringLiteral("</bw_chunk>");
    return QString::fromLatin1(qCompress(text.toUtf8()).toBase64());
}

// Only the connection folder may hold anything under the root.
void check_root(const QString& root)
{
    const QStringList top = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (top != QStringList({QStringLiteral("work")}))
        std::abort();
    const QStringList work = QDir(root + QStringLiteral("/work"))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : work)
        if (name != QLatin1String("db_list.bwc") && !name.startsWith(QLatin1String("db-")))
            std::abort();
    if (work.size() > 2)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_sync_pack";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir root;
    if (size < 1 || !root.isValid())
        return 0;

    const QString work = root.path() + QStringLiteral("/work/");
    QDir(work).removeRecursively();
    QDir().mkpath(work);

    const int mode = data[0] & 3;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), int(size - 1));
    {
        bw_connect c(nullptr,
                     QStringLiteral("<connection_name>fuzz</connection_name><connection_id>f</connection_id>"
                                    "<address>127.0.0.1</address><port>9</port>"),
                     0, work, QString());
        c.choose_local_folder();
        if (mode == 2 || mode == 3)
            c.open_table(QStringLiteral("all"));
        if (data[0] & 8)
        {
            const int line_end = payload.indexOf('\n');
            const QStringList keys = bw_tag_record::utf8_text(payload.left(qMax(0, line_end))).split(QLatin1Char(','));
            const QString record = bw_tag_record::utf8_text(payload.mid(line_end + 1));
            c.check_total(record, keys);
            c.check_s_total(record, keys);
        }
        else if (data[0] & 4)
            c.pack_reply(reply_sync_update, payload, 0, payload.size());
        else if (mode == 0 || mode == 2)
            c.process_download_package(QString::fromLatin1(qCompress(payload).toBase64()));
        else if (mode == 1)
            c.process_download_package(QString::fromLatin1(payload));
        else
        {
            c.process_download_package(held_pack());
            c.sync_missing_data_reply(bw_tag_record(QString::fromUtf8(payload)));
        }
        const QStringList keys = {QStringLiteral("bwid"), QStringLiteral("name"), QStringLiteral("status"),
                                  QStringLiteral("first_name")};
        for (const QString& record : c.local_data.changed_object_list)
        {
            c.check_total(record, keys);
            c.check_s_total(record, keys);
        }
        c.store_sync_log();
        c.close_table(QStringLiteral("all"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check_root(root.path());
    return 0;
}
