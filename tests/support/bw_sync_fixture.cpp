/*
 * Connects a test to the test server, runs the event loop until the connection has finished its
 * download, and then compares the editor's copy with the server's database. The table comparisons
 * open the stored tables afresh instead of asking the connection, so they judge what reached the
 * disk. An empty text means equal; otherwise the text says what differs.
 * install_positions_first_script replaces three of the server's replies with a download of its
 * own, whose packs the three handlers share.
 */
#include "bw_sync_fixture.h"

#include "bw_table.h"
#include "bw_test_database.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>

sync_test_connect::sync_test_connect(quint16 port, const QString& folder)
    : bw_connect(nullptr, bw_sync_fixture::connection_record(port), 0, folder, bw_sync_fixture::connection_strings())
{
}

QDateTime sync_test_connect::current_time() const
{
    // A time set in now wins outright and clock_ahead_seconds is not added to it, so a caller that
    // wants both adds them itself.
    return now.isNull() ? bw_connect::current_time().addSecs(clock_ahead_seconds) : now;
}

int sync_test_connect::timer_interval(int milliseconds) const
{
    // Integer division could reach 0, so the result is kept at 1 or more: 500 ms with a divisor of
    // 1000 becomes 1 ms.
    return timer_divisor <= 1 ? milliseconds : qMax(1, milliseconds / timer_divisor);
}

QString bw_sync_fixture::connection_strings()
{
    bw_tag_record specification;
    specification.read_text_file(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
    return specification.get_tag(QStringLiteral("connection_strings"));
}

QString bw_sync_fixture::connection_record(quint16 port, const QString& name)
{
    // The port is part of the connection's id, so servers on different ports give different ids:
    // port 5000 gives sync-5000.
    return QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name>")
           + QStringLiteral("<connection_id>sync-") + QString::number(port) + QStringLiteral("</connection_id>")
           + QStringLiteral("<address>127.0.0.1</address><port>") + QString::number(port)
           + QStringLiteral("</port><username>tester</username><password>secret</password>");
}

// The condition is tested before the clock, so one that already holds returns true without
// handling a single event. A condition that is constantly false turns the call into a pause during
// which events are still handled.
bool bw_sync_fixture::wait_for(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents called from plain code does not carry out deleteLater, so those deletions
        // are delivered here by hand; without this, objects given up during the wait would pile
        // up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Connected and not synchronising can also describe the moment before the download begins, so that
// state counts as the end only once synchronising has been seen true.
bool bw_sync_fixture::log_on_and_sync(bw_connect& connection, int milliseconds)
{
    bool seen_synchronising = false;
    // The signal catches a download short enough to begin and end between two tests of the
    // condition below. The lambda refers to locals of this call, so it has to be disconnected
    // before the return.
    const QMetaObject::Connection watch = QObject::connect(&connection, &bw_connect::connection_update, [&]() {
        seen_synchronising = seen_synchronising || connection.synchronising;
    });
    connection.change_state(8);
    const bool ended = wait_for(
        [&]() {
            seen_synchronising = seen_synchronising || connection.synchronising;
            // A dropped connection ends the wait at once instead of using up the time; the state
            // test in the return then turns it into false.
            if (connection.state == disconnected)
                return true;
            return connection.state == connected && seen_synchronising && !connection.synchronising;
        },
        milliseconds);
    QObject::disconnect(watch);
    return ended && connection.state == connected;
}

QMap<QString, QString> bw_sync_fixture::local_records(const QString& local_folder, const QString& table_type,
                                                       qint64* rows_used)
{
    QMap<QString, QString> records;
    bw_table table(nullptr, local_folder + table_type, bw_test_database::lines_per_block(table_type),
                   bw_test_database::id_prefix(table_type), encryption_enciphered, true);
    qint64 used = 0;
    for (qint64 row = 0; row < table.row_count; ++row)
    {
        const QString record = table.get_record_at(row);
        if (record.isEmpty())
            continue;
        ++used;
        // Keyed by bwid, two rows with the same id leave one entry here while used has counted
        // both. compare_with_server relies on that difference to notice a record stored twice.
        records.insert(bw_tag_record(record).get_tag(QStringLiteral("bwid")), record);
    }
    if (rows_used)
        *rows_used = used;
    return records;
}

namespace
{
// A record's top-level elements, name -> value; the text between them (line
// breaks) is not part of it.
QMap<QString, QString> top_level_elements(const QString& record)
{
    // The search goes on after each closing tag, which skips whatever is nested: an element a that
    // holds b, followed by c, gives entries for a and c, with b left as part of a's value.
    QMap<QString, QString> elements;
    static const QRegularExpression open(QStringLiteral("<([A-Za-z0-9_.-]+)>"));
    for (int at = 0;;)
    {
        const QRegularExpressionMatch m = open.match(record, at);
        if (!m.hasMatch())
            break;
        const QString close = QStringLiteral("</") + m.captured(1) + QLatin1Char('>');
        const int end = record.indexOf(close, m.capturedEnd());
        // An element without its closing tag ends the walk; what was gathered before it is still
        // returned.
        if (end < 0)
            break;
        elements.insert(m.captured(1), record.mid(m.capturedEnd(), end - m.capturedEnd()));
        at = end + close.size();
    }
    return elements;
}
}

QString bw_sync_fixture::compare_settings(const bw_connect& connection, const bw_test_database& database)
{
    QMap<QString, QString> local = top_level_elements(connection.local_data.db_settings.data);
    const QMap<QString, QString> server = top_level_elements(database.settings);
    const QString version = QStringLiteral("server_version_number");
    // The number is dropped from the local side only when the server's own text lacks it. If the
    // server's text has one, it is compared like any other element.
    if (!server.contains(version))
        local.remove(version);
    // Comparing maps makes the order of the elements and the line breaks between them irrelevant.
    if (local == server)
        return QString();
    return QStringLiteral("db_settings differ: here \"") + connection.local_data.db_settings.data.trimmed()
           + QStringLiteral("\", on the server \"") + database.settings.trimmed() + QStringLiteral("\"");
}

QString bw_sync_fixture::compare_with_server(const QString& local_folder, const bw_test_database& database)
{
    for (const QString& type : bw_test_database::table_types())
    {
        qint64 used = 0;
        const QMap<QString, QString> local = local_records(local_folder, type, &used);
        const QStringList ids = database.bwids(type);
        int expected = 0;
        for (const QString& id : ids)
        {
            const QString server = database.record(type, id);
            // An id with an empty record is not expected locally, just as local_records passes
            // over empty rows.
            if (server.isEmpty())
                continue;
            ++expected;
            if (!local.contains(id))
                return type + QStringLiteral(": missing ") + id;
            if (local.value(id) != server)
                return type + QStringLiteral(": differs ") + id;
        }
        // These counts catch what the loop over the server's ids cannot see. A record the server
        // lacks raises both, and a record in two rows raises used alone: with 10 server records,
        // one of them stored twice, size is 10 and used is 11.
        if (local.size() != expected || used != expected)
            return type + QStringLiteral(": ") + QString::number(used) + QStringLiteral(" rows used, ")
                   + QString::number(expected) + QStringLiteral(" records on the server");
    }
    return QString();
}

QString bw_sync_fixture::stored_sync_log(bw_connect& connection)
{
    bw_tag_record file;
    if (!file.read_text_file(connection.local_data.local_folder + QStringLiteral("cache.bwc")))
        return QString();
    return connection.cipher.decrypt_text(file.data.toUtf8());
}

qint64 bw_sync_fixture::stored_max(bw_connect& connection, const QString& table_name)
{
    // The first entry with that table name decides, whatever database it belongs to.
    for (const sync_table_entry& entry : connection.parse_sync_log(stored_sync_log(connection)))
        if (entry.table_name == table_name)
            return entry.max;
    return -2;
}

namespace
{
QString editor_log_path()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log");
}
}

void bw_sync_fixture::start_editor_log()
{
    // Opening a file for writing does not create its folder, so the folder has to come first.
    bw_tag_record::make_folder(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/"));
    QFile file(editor_log_path());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString bw_sync_fixture::editor_log()
{
    QFile file(editor_log_path());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    // Closed before start_editor_log opens it again to empty it, so that the next call returns
    // what was written after this one.
    file.close();
    start_editor_log();
    return text;
}

QString bw_sync_fixture::user_record(const QString& bwid, const QString& first_name)
{
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><first_name>") + first_name
           + QStringLiteral("</first_name><last_name>Example</last_name><username>") + bwid
           + QStringLiteral("</username><status>1</status><user_type>1</user_type>");
}

QStringList bw_sync_fixture::file_listing(const QString& folder)
{
    QStringList listing;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Folders are listed with size -1, which no file can have. The sort is needed because the
        // iterator promises no order, and two listings are meant to be compared as they are.
        listing.append(info.filePath() + QLatin1Char(' ') + QString::number(info.isDir() ? -1 : info.size()) + QLatin1Char(' ')
                       + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    listing.sort();
    return listing;
}

namespace
{
QStringList deal_packs(const QStringList& chunks, int pack_count)
{
    QStringList packs;
    if (chunks.isEmpty())
        return packs;
    // The bound keeps packs from being empty: five packs asked for three chunks become three. The
    // limits i * size / count then spread the chunks evenly, so 5 chunks in 3 packs are cut at 0,
    // 1, 3 and 5, giving 1, 2 and 2 chunks in their old order.
    const int count = qBound(1, pack_count, chunks.size());
    for (int i = 0; i < count; ++i)
    {
        const int from = int(qint64(i) * chunks.size() / count);
        const int to = int(qint64(i + 1) * chunks.size() / count);
        packs.append(bw_test_pack_builder::pack(chunks.mid(from, to - from)));
    }
    return packs;
}

}

bw_test_reply bw_sync_fixture::packs_announced(int count)
{
    return bw_test_reply::of({QStringLiteral("<cmd>sync_request_being_prepared</cmd>"),
                              QStringLiteral("<cmd>download_packets_available</cmd><number_of_packs>")
                                  + QString::number(count) + QStringLiteral("</number_of_packs>")});
}

void bw_sync_fixture::install_positions_first_script(bw_test_server& server, int packs)
{
    // The two download handlers fill this list and send_pack reads it. Shared ownership keeps it
    // alive for the handlers after this function has returned.
    auto prepared = std::make_shared<QStringList>();
    bw_test_server* s = &server;

    server.set_handler(QStringLiteral("send_whole_database"), [s, prepared, packs](const bw_test_request&) {
        const bw_test_database& db = s->database();
        QStringList types = bw_test_database::table_types();
        QStringList chunks;
        // Positions go in ahead of the blocks and deal_packs keeps the order, so a stop between
        // two packs can leave the editor told of positions whose rows have not come.
        for (const QString& t : types)
            chunks.append(bw_test_pack_builder::position_chunk(t, bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t))));
        chunks.append(bw_test_pack_builder::settings_chunk(db.settings));
        bw_test_pack_builder builder(&s->cipher());
        for (const QString& t : types)
        {
            const QList<QStringList> blocks = builder.blocks(db, t, bw_test_sync::line_form::enciphered);
            for (int n = 0; n < blocks.size(); ++n)
                chunks.append(bw_test_pack_builder::table_chunk(t, n, blocks.at(n)));
        }
        *prepared = deal_packs(chunks, packs);
        return packs_announced(prepared->size());
    });

    server.set_handler(QStringLiteral("sync_database"), [s, prepared, packs](const bw_test_request& r) {
        const bw_test_database& db = s->database();
        const QHash<QString, qint64> editor_max = r.sync_positions(db.db_name);
        QStringList types = bw_test_database::table_types();
        types.append(QStringLiteral("settings"));
        QStringList chunks;
        for (const QString& t : types)
        {
            QList<qint64> numbers;
            // A table without a position counts as -1, so its changes from number 0 on are sent.
            for (const bw_test_change& change : db.changes(t))
                if (change.log_num > editor_max.value(t, -1))
                    numbers.append(change.log_num);
            // At most 500 changes go in a chunk: 1200 numbers make chunks of 500, 500 and 200, as
            // mid stops at the end of the list.
            for (int from = 0; from < numbers.size(); from += 500)
                chunks.append(bw_test_pack_builder::sync_chunk_of(db, t, numbers.mid(from, 500)));
        }
        *prepared = deal_packs(chunks, packs);
        return packs_announced(prepared->size());
    });

    server.set_handler(QStringLiteral("send_pack"), [prepared](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        // Packs are numbered from 0, so the last valid number is one below the count announced.
        if (n < 0 || n >= prepared->size())
            return bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>no such pack</explanation>"));
        return bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd><pack_number>") + QString::number(n)
                                      + QStringLiteral("</pack_number><bw_data>") + prepared->at(n)
                                      + QStringLiteral("</bw_data>"));
    });
}
