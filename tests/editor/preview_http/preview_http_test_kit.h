#pragma once

// What the preview server's tests share: an owner that records what it is
// handed, a server with a scripted calculator and a short idle time, a client
// written apart from the server, and the editor log.

#include "bw_exam_calc.h"
#include "bw_link_log.h"
#include "bw_preview_http.h"
#include "bw_preview_owner.h"
#include "connection_handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QtTest>

struct recorded_message
{
    QPointer<connection_handler> socket;
    e_local_command command;
    QString text;
};

class test_owner : public bw_preview_owner
{
public:
    preview_run_record run;
    bw_tag_record texts_record;
    bw_tag_record content;
    bw_tag_record user;
    bw_tag_record settings;
    bool running = true;
    QList<recorded_message> messages;
    // Lets events in while a message is handled, as the publish flow does.
    bool process_events = false;

    preview_run_record& preview_run() override { return run; }
    const bw_tag_record& texts() const override { return texts_record; }
    const bw_tag_record& built_record() const override { return content; }
    const bw_tag_record& user_details() const override { return user; }
    const bw_tag_record& database_settings() const override { return settings; }
    bool build_running() const override { return running; }
    void build_message(connection_handler* socket, e_local_command command, const QString& text) override
    {
        messages.append({socket, command, text});
        if (process_events)
            QCoreApplication::processEvents();
    }
};

// Draws come from scripted lists; an exhausted list gives 0.
class scripted_calc : public bw_exam_calc
{
public:
    using bw_exam_calc::bw_exam_calc;
    QList<int> values;
    QList<int> positions;

protected:
    int random_value() override { return values.isEmpty() ? 0 : values.takeFirst(); }
    int random_position(int) override { return positions.isEmpty() ? 0 : positions.takeFirst(); }
};

class test_preview : public bw_preview_http
{
public:
    using bw_preview_http::bw_preview_http;
    int idle_ms = 60 * 1000;
    int request_ms = 30 * 1000;
    // Read when listening.
    int unproven_ms = 5000;
    int grace = 250;
    QList<int> values;
    QList<int> positions;
    int calculators = 0;

protected:
    int idle_timeout_ms() const override { return idle_ms; }
    int request_deadline_ms() const override { return request_ms; }
    int unproven_deadline_ms() const override { return unproven_ms; }
    int grace_ms() const override { return grace; }
    bw_exam_calc* make_calculator() override
    {
        ++calculators;
        auto* calc = new scripted_calc(parent());
        calc->values = values;
        calc->positions = positions;
        return calc;
    }
};

// One reply as the client reads it.
struct http_reply
{
    QByteArray head;
    QByteArray body;
    QByteArray status() const { return head.left(head.indexOf("\r\n")); }
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n'))
        {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
};

// Cuts whole replies off the front of the bytes read.
inline bool take_reply(QByteArray& stream, http_reply& out)
{
    const int end = stream.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    http_reply r;
    r.head = stream.left(end + 4);
    const qint64 length = r.header("Content-Length").toLongLong();
    if (stream.size() < end + 4 + length)
        return false;
    r.body = stream.mid(end + 4, int(length));
    stream.remove(0, end + 4 + int(length));
    out = r;
    return true;
}

class test_client
{
public:
    QTcpSocket socket;
    QByteArray stream;
    QList<http_reply> replies;

    // The server's side runs meanwhile.
    bool connect_to(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    void write(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    void read_now()
    {
        stream += socket.readAll();
        http_reply r;
        while (take_reply(stream, r))
            replies.append(r);
    }
    // Waits (processing events) until n replies have come in all.
    bool wait_replies(int n, int timeout_ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                read_now();
                return replies.size() >= n;
            },
            timeout_ms);
    }
    bool wait_closed(int timeout_ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                read_now();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeout_ms);
    }
};

inline QString editor_log_path()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log");
}

inline QString editor_log()
{
    QFile file(editor_log_path());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The editor writes its log only when the file is there.
inline void clear_editor_log()
{
    QDir().mkpath(QFileInfo(editor_log_path()).absolutePath());
    QFile file(editor_log_path());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    bw_link_log::reset();
}
