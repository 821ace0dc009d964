/*
 * Runs a build process as a child of the test and talks to it over an in-process server on the
 * local host. start launches the child with the port and the token; message_from_local_client cuts
 * what arrives into messages and decrypts them, and handle records each one and answers as the
 * public switches say. A finished result goes through take_finished into file_names and file_data,
 * parallel lists that write_files puts on disk. The conversation needs a running event loop, such
 * as the one in wait_for_end, so set the switches before that.
 */
#include "bw_test_build_host.h"

#include "bw_build_token.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "connection_handler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace
{
QString file_text(const QString& path)
{
    bw_tag_record record;
    record.read_text_file(path);
    return record.data;
}
}

bw_test_build_host::bw_test_build_host(QObject* parent) : QObject(parent)
{
    m_cipher.initialize();
    m_server = new bw_server(this);
    m_server->wait_for_end = false;
    m_server->buffer_limit = bw_server::build_buffer_limit;
    // The host keeps every connection, token or not, for the tests to judge.
    m_server->deadline_ms = 0;
    m_token = bw_build_token::make();
    m_server->set_build_token(m_token);
    // Port 0 lets the system pick a free port, so several hosts can listen at the same time;
    // port() gives the one picked.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

bw_test_build_host::~bw_test_build_host()
{
    if (m_process.state() != QProcess::NotRunning)
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

quint16 bw_test_build_host::port() const
{
    return m_server->serverPort();
}

QString bw_test_build_host::program() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bw4build");
}

void bw_test_build_host::start(const QStringList& arguments)
{
    QProcessEnvironment env = environment;
    bw_build_token::put_in_environment(env, m_token);
    m_process.setProcessEnvironment(env);
    m_process.start(program(), arguments);
    m_process.waitForStarted(10000);
}

void bw_test_build_host::start()
{
    start({QString::number(port())});
}

// Pairs names and contents up to the shorter list and stops at the first failure, leaving earlier
// files on disk. Names may hold folders: with folder /tmp/x, media/a.png makes /tmp/x/media first.
QString bw_test_build_host::write_files(const QString& folder) const
{
    for (int k = 0; k < file_names.size() && k < file_data.size(); ++k)
    {
        const QString path = folder + QLatin1Char('/') + file_names.at(k);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file_data.at(k)) != file_data.at(k).size())
            return QStringLiteral("cannot write ") + path;
    }
    return QString();
}

bool bw_test_build_host::wait_for_end(int ms)
{
    // No events are handled between this check and the connects, so an end cannot slip through
    // unnoticed and leave the loop running until the timeout.
    if (m_process.state() != QProcess::NotRunning)
    {
        QEventLoop loop;
        connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        connect(&m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // What the process wrote before it ended is still to be read.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return m_process.state() == QProcess::NotRunning;
}

QString bw_test_build_host::start_text() const
{
    const QString folder = fixture_folder.endsWith(QLatin1Char('/')) ? fixture_folder : fixture_folder + QLatin1Char('/');
    QString style = style_folder.isEmpty() ? folder + QStringLiteral("style/") : style_folder;
    if (!style.endsWith(QLatin1Char('/')))
        style += QLatin1Char('/');
    QString screens;
    QStringList screen_files = QDir(folder + QStringLiteral("screens")).entryList(QDir::Files, QDir::NoSort);
    // The order is by character code, whatever the file system returns, so 10.txt comes before
    // 2.txt; numbered screens need leading zeros.
    std::sort(screen_files.begin(), screen_files.end());
    for (const QString& name : screen_files)
        screens += file_text(folder + QStringLiteral("screens/") + name) + QStringLiteral("bwv66qk");
    return QStringLiteral("<cmd>start</cmd><bw_all_files>") + screens + QStringLiteral("</bw_all_files><bw_content_record>") +
           file_text(folder + QStringLiteral("content_record.txt")) + QStringLiteral("</bw_content_record><style_folder>") +
           style + QStringLiteral("</style_folder><style_settings>") + file_text(style + QStringLiteral("style.txt")) +
           QStringLiteral("</style_settings><database_settings>") + file_text(folder + QStringLiteral("database_settings.txt")) +
           QStringLiteral("</database_settings><specification>") + file_text(folder + QStringLiteral("specification.txt")) +
           QStringLiteral("</specification><publish_type>") + QString::number(publish_type) + QStringLiteral("</publish_type>");
}

// Without a live connection the bytes are dropped silently. With chunk_size 1000, 2500 bytes are
// flushed as 1000, 1000 and 500, though TCP may still join pieces on the way.
void bw_test_build_host::write(const QByteArray& bytes)
{
    if (!m_handler || !m_handler->socket)
        return;
    QTcpSocket* socket = m_handler->socket;
    if (chunk_size <= 0)
    {
        socket->write(bytes);
        socket->flush();
        return;
    }
    for (int at = 0; at < bytes.size(); at += chunk_size)
    {
        socket->write(bytes.mid(at, chunk_size));
        socket->flush();
    }
}

// Joins the envelopes first, so several messages can reach the peer in one read. close_down_sent
// is set by an exact match of the text, whether or not a connection is there to take it.
void bw_test_build_host::send_plains(const QStringList& plains)
{
    QByteArray bytes;
    for (const QString& plain : plains)
    {
        bytes += bw_local_envelope::wrap(m_cipher, plain);
        if (plain == QLatin1String("<cmd>close_down</cmd>"))
            close_down_sent = true;
    }
    write(bytes);
}

void bw_test_build_host::message_from_local_client(connection_handler* socket)
{
    if (!m_seen.contains(socket))
    {
        m_seen.append(socket);
        ++connections;
        m_searched.insert(socket, 0);
        // Without the removal, a later handler at the same address would begin its search at the
        // old position.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_searched.remove(socket); });
    }
    if (m_paused)
        return;
    m_handler = socket;
    // A large result arrives in many reads: the search for the end marker
    // goes on from where the last one stopped, not over the whole buffer.
    const QStringList pieces = bw_tag_record::split_messages(socket->buffer, QStringLiteral("<bwend>"),
                                                             QStringLiteral("bw_message"), m_searched[socket]);
    for (const QString& piece : pieces)
    {
        // A piece that does not decrypt is handled as an empty text, so it still gets its place in
        // messages, commands and tokens.
        bool ok = false;
        const QString text = m_cipher.decrypt_text(piece.toUtf8(), &ok);
        handle(ok ? text : QString());
    }
}

// Adds one entry to messages, commands and tokens per call, so the same index means the same
// message in all three.
void bw_test_build_host::handle(const QString& text)
{
    const bw_tag_record message(text);
    const QString cmd = message.get_tag(QStringLiteral("cmd"));
    messages << text;
    commands << cmd;
    tokens << bw_build_token::token_of(text);
    if (cmd == QLatin1String("build_ready"))
    {
        if (answer_build_ready)
            send_plains(answer_to_ready.isEmpty() ? QStringList{start_text()} : answer_to_ready);
        if (close_down_behind_start)
            send_plains({QStringLiteral("<cmd>close_down</cmd>")});
    }
    else if (cmd == QLatin1String("build_progress"))
    {
        progress_entry entry;
        entry.percent = int(message.get_tag_int(QStringLiteral("percent"), -1));
        entry.feedback = message.get_tag(QStringLiteral("feedback"));
        progress << entry;
        // Compared for equality, not as a threshold: with 50 set and progress of 40 and 60
        // reported, nothing is sent, while a 50 reported twice sends twice.
        if (entry.percent == close_down_at_percent)
            send_plains({QStringLiteral("<cmd>close_down</cmd>")});
        if (entry.percent == pause_reading_at_percent && m_handler && m_handler->socket)
        {
            // The peer's writes back up once the kernel's buffers are full;
            // the socket would otherwise go on taking bytes into its own.
            m_paused = true;
            m_handler->socket->setReadBufferSize(64 * 1024);
            // With the limit alone, readyRead would still make the handler fetch bytes and so make
            // room again; cutting this connection is what lets the buffer fill.
            QObject::disconnect(m_handler->socket, &QTcpSocket::readyRead, m_handler, nullptr);
            QTimer::singleShot(resume_after_ms, this, &bw_test_build_host::read_paused);
        }
    }
    else if (cmd == QLatin1String("build_failed"))
    {
        failed_info = message.get_tag(QStringLiteral("info"));
        if (close_down_after_result)
            send_plains({QStringLiteral("<cmd>close_down</cmd>")});
    }
    else if (cmd == QLatin1String("build_finished"))
    {
        // Taken before the close_down below, which sets close_down_sent itself and would make the
        // result look as if it had come after one.
        result_after_close_down = close_down_sent;
        take_finished(message);
        if (close_down_after_result)
            send_plains({QStringLiteral("<cmd>close_down</cmd>")});
    }
}

void bw_test_build_host::read_paused()
{
    // Cleared first, because the last line reads at once and message_from_local_client turns back
    // while this is set.
    m_paused = false;
    if (!m_handler || !m_handler->socket)
        return;
    m_handler->socket->setReadBufferSize(0);
    connect(m_handler->socket, SIGNAL(readyRead()), m_handler, SLOT(read_socket_data()));
    // readyRead tells of new bytes only. Those already waiting in the socket could lie there until
    // the peer sent more, so the handler is made to read now.
    QMetaObject::invokeMethod(m_handler, "read_socket_data");
}

// Chooses the reply form by the presence of the pack element. finished says that the message came,
// not that it decoded: after a malformed entry the lists keep the files read up to there.
void bw_test_build_host::take_finished(const bw_tag_record& message)
{
    finished = true;
    file_names.clear();
    file_data.clear();
    if (message.data.contains(QLatin1String("<all_pack_files>")))
    {
        // The pack's index counts bytes, and Latin-1 gives one byte per character, so the offsets
        // still fit.
        pack = message.get_tag(QStringLiteral("all_pack_files.pack_bw287files")).toLatin1();
        edit_files = bw_tag_record(message.get_tag(QStringLiteral("all_pack_files.edit_46files")));
        read_pack(pack, file_names, file_data);
    }
    else
    {
        decode_form_1(message.get_tag(QStringLiteral("all_bw792files")).toUtf8(), file_names, file_data);
    }
}

// An entry is a name, the name marker, the contents in Base64 and the end marker: a.html with SGk=
// between the markers gives a.html holding Hi. An empty payload is valid; text behind the last end
// marker is not. Files are appended, so the caller clears the lists.
bool bw_test_build_host::decode_form_1(const QByteArray& payload, QStringList& names, QList<QByteArray>& data)
{
    const QByteArray name_marker = QByteArrayLiteral("bw392_f_name_mrker");
    const QByteArray end_marker = QByteArrayLiteral("bw954_f_marker");
    int at = 0;
    while (at < payload.size())
    {
        const int end = payload.indexOf(end_marker, at);
        if (end < 0)
            return false;
        const QByteArray entry = payload.mid(at, end - at);
        const int split = entry.indexOf(name_marker);
        if (split < 0)
            return false;
        names << QString::fromUtf8(entry.left(split));
        data << QByteArray::fromBase64(entry.mid(split + name_marker.size()));
        at = end + end_marker.size();
    }
    return true;
}

// The first 80 bytes hold offset;length in Base64, then the marker; the files follow, and the
// index lies behind them. With 200;40 the index is the 40 characters at byte 200. A file with s 80
// and l 120 just fits, while l 121 would run into the index and make the pack malformed.
bool bw_test_build_host::read_pack(const QByteArray& pack, QStringList& names, QList<QByteArray>& data)
{
    const QByteArray header_area = pack.left(80);
    const int marker = header_area.indexOf("bwpckge281163");
    if (marker < 0)
        return false;
    const QList<QByteArray> numbers = QByteArray::fromBase64(header_area.left(marker)).split(';');
    if (numbers.size() != 2)
        return false;
    bool ok_offset = false;
    bool ok_length = false;
    const int offset = numbers.at(0).toInt(&ok_offset);
    const int length = numbers.at(1).toInt(&ok_length);
    // The sum is made in 64 bits, as two large int values could overflow before the comparison.
    if (!ok_offset || !ok_length || offset < 80 || length < 0 || qint64(offset) + length > pack.size())
        return false;
    const bw_tag_record index(QString::fromUtf8(QByteArray::fromBase64(pack.mid(offset, length))));
    qint64 position = 0;
    for (;;)
    {
        const bw_tag_record entry(index.read_tag_at(QStringLiteral("bwf"), position));
        if (entry.is_empty())
            break;
        const qint64 s = entry.get_tag_int(QStringLiteral("s"), -1);
        const qint64 l = entry.get_tag_int(QStringLiteral("l"), -1);
        if (s < 80 || l < 0 || s + l > offset)
            return false;
        names << entry.get_tag(QStringLiteral("f"));
        data << QByteArray::fromBase64(pack.mid(int(s), int(l)));
    }
    return true;
}

void bw_test_build_host::start_editor_log()
{
    const QString folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("editor.log"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// A log that cannot be opened reads the same as an empty one.
QString bw_test_build_host::editor_log()
{
    QFile file(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
