// A small HTTP server over a built folder that answers as the editor's preview
// server does, for browser tests.
#include "bw_test_page_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

namespace
{
// Matches from the last dot to the end of the path, case-sensitively, so "/a.min.css" gives
// "text/css" while "/A.CSS" or a path without a dot gives an empty type. answer() then sends the
// header with nothing after its colon.
QByteArray content_type(const QString& path)
{
    static const QList<QPair<QString, QByteArray>> types = {
        {".html", "text/html"}, {".css", "text/css"},  {".jpg", "image/jpg"},  {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},  {".png", "image/png"}, {".bmp", "image/bmp"}, {".ico", "image/x-icon"}};
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QByteArray();
    for (const auto& type : types)
        if (path.mid(dot) == type.first)
            return type.second;
    return QByteArray();
}

// Plus signs turn into spaces before the percent decoding; the other way round an escaped plus
// would be lost too. "a+b%2Bc" gives "a b+c".
QString form_value(const QByteArray& text)
{
    QByteArray bytes = text;
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}
}

// The first field of that name wins when a name was posted twice. A missing one gives a null
// string, so it looks the same as one posted empty to a caller that tests isEmpty().
QString bw_test_page_server::post::value(const QString& name) const
{
    for (const auto& field : fields)
        if (field.first == name)
            return field.second;
    return QString();
}

// The folder has to exist by now, as canonicalPath() is empty for a missing one. Its links are
// resolved once here, and served() compares against this form.
bw_test_page_server::bw_test_page_server(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(QDir(folder).canonicalPath())
{
    connect(&m_server, &QTcpServer::newConnection, this, &bw_test_page_server::take_connection);
}

// The sockets go with the listening server; none may call back into a half-gone object.
bw_test_page_server::~bw_test_page_server()
{
    // Members are destroyed in reverse order, so m_buffers goes before m_server, which owns the
    // sockets. A socket that emits disconnected() while being deleted would otherwise reach into
    // the destroyed hash.
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it)
        it.key()->disconnect(this);
}

// The system picks a free port, so port() and url() mean something only once this has returned
// true.
bool bw_test_page_server::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString bw_test_page_server::url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(name);
}

// An empty list counts as set: the placeholder is then replaced by nothing instead of staying in
// the page.
void bw_test_page_server::set_screen_number_list(const QString& list)
{
    m_screen_number_list = list;
    m_fill_screen_list = true;
}

void bw_test_page_server::take_connection()
{
    // One newConnection() may stand for several waiting sockets, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection())
    {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            // The entry goes before the socket is deleted, as the destructor follows every key
            // still in the hash.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
    }
}

// Keep-alive connections: every whole request in the buffer is answered in turn.
void bw_test_page_server::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;)
    {
        // Without the blank line the head is still arriving; the bytes stay in the buffer until
        // the next readyRead().
        const int head_end = buffer.indexOf("\r\n\r\n");
        if (head_end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(head_end).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        qint64 length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // A body still on its way leaves the buffer untouched, and the head is parsed again next
        // time. With head_end 100 and length 20, 124 bytes are needed.
        if (buffer.size() < head_end + 4 + length)
            return;
        const QByteArray body = buffer.mid(head_end + 4, int(length));
        buffer.remove(0, head_end + 4 + int(length));
        const QByteArray method = request.value(0);
        QString path = QString::fromUtf8(request.value(1));
        // The query names the page's run, which this server does not tell apart.
        path.truncate(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
        if (path == QLatin1String("/"))
            path = QStringLiteral("/index.html");
        // This logs the address as requested. For a form post, posts holds the path made from its
        // "cmd" field instead.
        requests << QString::fromLatin1(method) + QLatin1Char(' ') + path;
        answer(socket, method, path, body);
    }
}

// The ".." parts are resolved before the prefix test, and the slash in that test keeps out a
// sibling such as "/site2" beside "/site". `found` tells an empty file from one not held.
QByteArray bw_test_page_server::served(const QString& path, bool& found) const
{
    found = false;
    const QString file_path = QDir::cleanPath(m_folder + path);
    QFile file(file_path);
    if (!path.startsWith(QLatin1Char('/')) || !file_path.startsWith(m_folder + QLatin1Char('/')) ||
        !file.open(QIODevice::ReadOnly))
        return QByteArray();
    found = true;
    return file.readAll();
}

void bw_test_page_server::answer(QTcpSocket* socket, const QByteArray& method, const QString& path_asked,
                                 const QByteArray& body)
{
    QString path = path_asked;
    bool results = false;
    if (method == "POST")
    {
        post entry;
        // Split before decoding, so an escaped "&" or "=" stays inside its value. Only the first
        // "=" separates; a pair with no "=" or no name is dropped.
        for (const QByteArray& pair : body.split('&'))
        {
            const int equals = pair.indexOf('=');
            if (equals > 0)
                entry.fields.append(qMakePair(form_value(pair.left(equals)), form_value(pair.mid(equals + 1))));
        }
        // The "cmd" field alone picks the page, whatever address was posted to. Without it the
        // path is "/", which is not turned into the start page here and ends as a 404.
        path = QLatin1Char('/') + entry.value(QStringLiteral("cmd"));
        entry.path = path;
        posts.append(entry);
        results = path == QLatin1String("/end_exam.html");
        // The entry is already in posts when the signal goes out, and the reply is not written
        // until the connected slots return.
        emit posted();
    }
    else if (method != "GET")
        path.clear();

    bool found = false;
    QByteArray data = path.isEmpty() ? QByteArray() : served(path, found);
    if (found && path == QLatin1String("/index.html") && m_fill_screen_list)
        data.replace("__screen_number_list__", m_screen_number_list.toUtf8());
    if (found && path == QLatin1String("/index.html"))
        data.replace("__run_token__", "run");
    // Each pair works on the outcome of the ones before it, so a later pair can also match text
    // that an earlier one put in.
    if (found && path == QLatin1String("/index.html"))
        for (const auto& change : index_replacements)
            data.replace(change.first, change.second);
    // A held file takes precedence; a set reply is used only when the folder has nothing for the
    // command.
    if (!found && method == "POST" && command_replies.contains(path.mid(1)))
    {
        found = true;
        data = command_replies.value(path.mid(1));
    }
    if (found && results)
    {
        // The results page is the end page's "bw_main_page", or all of it.
        const int start = data.indexOf("<bw_main_page>");
        // The 14 below is the length of the opening marker, so both markers are cut off.
        const int end = data.indexOf("</bw_main_page>");
        if (start >= 0 && end > start)
            data = data.mid(start + 14, end - start - 14);
    }
    if (!found)
        data.clear();

    QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    reply += "Date: " + QDateTime::currentDateTime().toString(QStringLiteral("ddd, d MMM yyyy hh:mm:ss")).toUtf8() +
             " GMT+ \r\n";
    reply += "Server: Brenlow-Editor/4.0\r\n";
    if (no_store)
        reply += "Cache-Control: no-store\r\n";
    reply += "Content-type: " + content_type(path) + "\r\n";
    // Counted after all replacements and cuts: on a kept-alive connection the client finds the end
    // of the body by this number.
    reply += "Content-Length: " + QByteArray::number(data.size()) + "\r\n";
    reply += "x-frame-options: SAMEORIGIN\r\n";
    reply += "Connection: keep-alive\r\n\r\n";
    socket->write(reply + data);
}
