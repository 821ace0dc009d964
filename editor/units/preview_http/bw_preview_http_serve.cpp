// The preview port's HTTP answers: checks of each request, GET and form
// posts, the start page's screen selection, scoring and the reply bytes.
#include "bw_preview_http.h"

#include "bw_exam_calc.h"
#include "bw_http_request_parser.h"
#include "connection_handler.h"
#include "user_record.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace
{
QByteArray status_line(int status)
{
    switch (status)
    {
    case 403:
        return QByteArrayLiteral("HTTP/1.1 403 Forbidden");
    case 404:
        return QByteArrayLiteral("HTTP/1.1 404 Not Found");
    case 405:
        return QByteArrayLiteral("HTTP/1.1 405 Method Not Allowed");
    case 409:
        return QByteArrayLiteral("HTTP/1.1 409 Conflict");
    case 413:
        return QByteArrayLiteral("HTTP/1.1 413 Payload Too Large");
    case 421:
        return QByteArrayLiteral("HTTP/1.1 421 Misdirected Request");
    case 431:
        return QByteArrayLiteral("HTTP/1.1 431 Request Header Fields Too Large");
    case 503:
        return QByteArrayLiteral("HTTP/1.1 503 Service Unavailable");
    case 200:
        return QByteArrayLiteral("HTTP/1.1 200 OK");
    default:
        return QByteArrayLiteral("HTTP/1.1 400 Bad Request");
    }
}

const QByteArray allow_line = QByteArrayLiteral("Allow: GET, POST\r\n");

qint64 now_number()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong();
}

// The names a browser on this machine reaches the preview port by.
bool loopback_authority(const QByteArray& value, quint16 port)
{
    const QByteArray p = ':' + QByteArray::number(port);
    const QByteArray v = value.trimmed().toLower();
    return v == "localhost" + p || v == "127.0.0.1" + p || v == "[::1]" + p;
}
}

QByteArray bw_preview_http::reply_head(const QByteArray& status, const QByteArray& content_type, qint64 length,
                                       bool close_after, const QByteArray& extra) const
{
    QByteArray head;
    head.reserve(256);
    head += status + "\r\n";
    head += "Date: " + QDateTime::currentDateTime().toString(QStringLiteral("ddd, d MMM yyyy hh:mm:ss")).toUtf8() +
            " GMT+ \r\n";
    head += "Server: Brenlow-Editor/4.0\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Content-type: " + content_type + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "x-frame-options: SAMEORIGIN\r\n";
    head += extra;
    head += close_after ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return head;
}

QByteArray bw_preview_http::error_reply(int status) const
{
    return reply_head(status_line(status), QByteArray(), 0, true,
                      status == bw_http_request_parser::status_method_not_allowed ? allow_line : QByteArray());
}

bool bw_preview_http::host_allowed(const bw_http_request& request) const
{
    bool present = false;
    const QByteArray host = request.header("Host", &present);
    return !present || loopback_authority(host, port());
}

bool bw_preview_http::origin_allowed(const bw_http_request& request) const
{
    bool present = false;
    const QByteArray origin = request.header("Origin", &present);
    if (!present)
        return true;
    const QByteArray o = origin.trimmed().toLower();
    return o.startsWith("http://") && loopback_authority(o.mid(7), port());
}

bool bw_preview_http::cross_site(const bw_http_request& request) const
{
    // Browsers say where a request comes from; a client that does not is
    // taken as the author's own (a typed address, a tool).
    bool present = false;
    const QByteArray site = request.header("Sec-Fetch-Site", &present).trimmed().toLower();
    if (present && site != "same-origin" && site != "none")
        return true;
    return !origin_allowed(request);
}

QString bw_preview_http::logged_path(const QString& path)
{
    QString out;
    for (const QChar ch : path)
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7f && ch.category() != QChar::Other_Control)
            out += ch;
    return out.left(logged_path_length);
}

QString bw_preview_http::text(const QString& key) const
{
    return owner.texts().get_tag(key);
}

QByteArray bw_preview_http::answer_request(const bw_http_request& request, bool& close_after)
{
    const reply_parts reply = answer_parts(request, close_after);
    return reply.head + reply.body;
}

bw_preview_http::reply_parts bw_preview_http::answer_parts(const bw_http_request& request, bool& close_after)
{
    close_after = !request.keep_alive;
    const auto head_only = [](const QByteArray& head) {
        reply_parts reply;
        reply.head = head;
        return reply;
    };
    if (!host_allowed(request))
        return head_only(reply_head(status_line(421), QByteArray(), 0, close_after));
    if (request.method != "GET" && request.method != "POST")
        return head_only(reply_head(status_line(405), QByteArray(), 0, close_after, allow_line));

    // The target as a name: the query goes, then one percent-decoding, so a
    // built name with a blank matches.
    QByteArray target = request.target;
    const int query = target.indexOf('?');
    QString run_asked;
    if (query >= 0)
    {
        run_asked = QUrlQuery(QString::fromLatin1(target.mid(query + 1))).queryItemValue(QStringLiteral("bwrun"));
        target.truncate(query);
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(target);
    for (const char ch : decoded)
        if (uchar(ch) < 0x20 || uchar(ch) == 0x7f)
        {
            close_after = true;
            return head_only(reply_head(status_line(400), QByteArray(), 0, true));
        }
    QString path = bw_tag_record::utf8_text(decoded);

    bool results = false;
    if (request.method == "POST")
    {
        if (cross_site(request))
        {
            connection_handler::write_log(log_warning, QStringLiteral("editor: a preview post from another site was refused"));
            return head_only(reply_head(status_line(403), QByteArray(), 0, close_after));
        }
        path = QString();
        QString token;
        if (!serve_post(request, path, results, token))
            return replaced_run_reply(token, close_after);
    }
    else
    {
        if (path == QLatin1String("/"))
            path = QStringLiteral("/index.html");
        results = path == QLatin1String("/end_exam.html");
        // The start page picks the screens afresh and resets the run, and the
        // results page may begin one: another site's page (an image or a link
        // to this port) must not do either.
        if ((path == QLatin1String("/index.html") || results) && cross_site(request))
        {
            connection_handler::write_log(log_warning, results ? QStringLiteral("editor: a preview results page asked for by another site was refused")
                                                               : QStringLiteral("editor: a preview start page asked for by another site was refused"));
            return head_only(reply_head(status_line(403), QByteArray(), 0, close_after));
        }
        take_started_run(run_asked, results);
        if (results && !of_this_run(run_asked))
            return replaced_run_reply(run_asked, close_after);
    }
    return serve_path(path, results, close_after);
}

void bw_preview_http::take_started_run(const QString& token, bool untold_takes_latest)
{
    if (token.isEmpty())
    {
        // A post or results page that names no run is taken as the latest
        // start's while no run has begun; a run going on is never replaced
        // by what does not name it.
        if (untold_takes_latest && current_start == 0 && !started_runs.isEmpty())
            begin_run(started_runs.last());
        return;
    }
    for (const started_run& start : qAsConst(started_runs))
        if (start.token == token)
        {
            // A start older than the current run's was replaced by it.
            if (start.number > current_start)
                begin_run(start);
            return;
        }
}

void bw_preview_http::begin_run(const started_run& start)
{
    preview_run_record& run = owner.preview_run();
    run.screens_info = start.screens_info;
    run.screen_number_list = start.screen_number_list;
    run.try_again_screen_number_list.clear();
    run.try_again_state = 0;
    run.run_token = start.token;
    // The run is of the build that served its start page.
    run.content_record = start.content_record;
    // Each start page starts a run: a second run of one build started then, not at the build.
    run.start_time = start.start_time;
    current_start = start.number;
    for (int i = started_runs.size() - 1; i >= 0; --i)
        if (started_runs.at(i).number <= start.number)
            started_runs.removeAt(i);
}

bool bw_preview_http::of_this_run(const QString& token)
{
    // Pages of this port carry their run's token; anything else is taken
    // as the run's own, as it always was.
    return token.isEmpty() || token == owner.preview_run().run_token;
}

bw_preview_http::reply_parts bw_preview_http::replaced_run_reply(const QString& token, bool close_after) const
{
    reply_parts reply;
    QString key;
    if (let_go_tokens.contains(token))
    {
        // Its start was pushed out by later start pages before its page ran:
        // nothing else started a run.
        connection_handler::write_log(log_warning, QStringLiteral("editor: a preview page of a start let go for room "
                                                                  "was refused"));
        key = QStringLiteral("ob_results_text.run_start_let_go");
    }
    else
    {
        connection_handler::write_log(log_warning, QStringLiteral("editor: a preview page of a run that a later start "
                                                                  "replaced was refused"));
        // No run started since the editor started: the page's run is of the
        // editor's earlier start, not of another tab.
        key = owner.preview_run().run_token.isEmpty() ? QStringLiteral("ob_results_text.run_of_earlier_start")
                                                      : QStringLiteral("ob_results_text.run_replaced");
    }
    reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><p>" +
                 text(key).toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    reply.head = reply_head(status_line(409), content_types.value(QStringLiteral(".html")), reply.body.size(), close_after);
    reply.owned = true;
    return reply;
}

bool bw_preview_http::serve_post(const bw_http_request& request, QString& path, bool& results, QString& token)
{
    // The request as the form reader takes it: the Content-Type line, a blank
    // line, the body, decoded whole.
    const QByteArray text = "POST / HTTP/1.1\r\nContent-Type: " + request.header("Content-Type") + "\r\n\r\n" + request.body;
    const bw_tag_record fields(bw_tag_record::form_body_to_tags(bw_tag_record::utf8_text(text)));
    // Another tab's start replaced this page's run: its answers are not the
    // run's, and the run's result is not this page's.
    token = fields.get_tag(QStringLiteral("bwrun"));
    take_started_run(token, true);
    if (!of_this_run(token))
        return false;
    preview_run_record& run = owner.preview_run();
    if (run.try_again_state == 0)
        run.try_again_state = 1;
    if (run.try_again_state != 3)
        run.run_data = bw_tag_record(fields.get_tag(QStringLiteral("bwdata")));
    path = QLatin1Char('/') + fields.get_tag(QStringLiteral("cmd"));
    if (path == QLatin1String("/end_exam.html"))
    {
        if (run.try_again_state < 3)
        {
            run.end_time = now_number();
            const bw_tag_record& user = owner.user_details();
            run.user_display_name =
                user.get_tag(QStringLiteral("first_name")) + QLatin1Char(' ') + user.get_tag(QStringLiteral("last_name"));
            // A run of a start page served with a token holds its build's
            // record; one no start page began is of the files served.
            if (current_start == 0)
                run.content_record = served_record;
            bw_exam_calc* calc = make_calculator();
            user_record candidate;
            candidate.first_name = user.get_tag(QStringLiteral("first_name"));
            candidate.last_name = user.get_tag(QStringLiteral("last_name"));
            calc->calculate_result(false, run, candidate);
            calc->fill_result_texts(run.pre_test_results_text, run);
            calc->fill_result_texts(run.passed_results_text, run);
            calc->fill_result_texts(run.failed_results_text, run);
            calc->deleteLater();
        }
        // A finished run posted again shows its stored result.
        results = true;
    }
    return true;
}

bw_preview_http::reply_parts bw_preview_http::serve_path(const QString& path, bool results, bool close_after)
{
    int status = 200;
    // The kept file itself, not a copy, unless this reply changes it.
    QByteArray body;
    const int index = served_index.value(path, -1);
    if (index >= 0 && index < served_file_data.size())
        body = served_file_data.at(index);
    else
    {
        if (path != QLatin1String("/favicon.ico"))
            connection_handler::write_log(log_warning,
                                          QStringLiteral("Build asked for a file it did not possess: ") + logged_path(path));
        status = 404;
    }

    if (path == QLatin1String("/index.html"))
    {
        const int info = served_index.value(QStringLiteral("/screens_info"), -1);
        if (info >= 0 && info < served_file_data.size())
        {
            // The screens are picked on a record of the start's own.
            preview_run_record picked;
            picked.content_record = served_record;
            picked.screens_info = bw_tag_record(bw_tag_record::utf8_text(served_file_data.at(info)));
            bw_exam_calc* calc = make_calculator();
            calc->select_screens(picked);
            calc->deleteLater();
            started_run start;
            start.number = ++start_number;
            start.token = QString::number(QRandomGenerator::system()->generate64(), 16);
            start.screens_info = picked.screens_info;
            start.screen_number_list = picked.screen_number_list;
            start.start_time = now_number();
            start.content_record = served_record;
            body.replace(QByteArrayLiteral("__screen_number_list__"), start.screen_number_list.toUtf8());
            body.replace(QByteArrayLiteral("__run_token__"), start.token.toUtf8());
            // The page's control frame asks for its file with the token: the
            // run begins when the page runs. A page without one begins it now.
            const QByteArray frame = QByteArrayLiteral("src=\"control.html\"");
            if (body.contains(frame))
            {
                body.replace(frame, "src=\"control.html?bwrun=" + start.token.toUtf8() + '"');
                started_runs.append(start);
                while (started_runs.size() > started_runs_kept)
                {
                    let_go_tokens.append(started_runs.takeFirst().token);
                    if (let_go_tokens.size() > let_go_tokens_kept)
                        let_go_tokens.removeFirst();
                }
            }
            else
                begin_run(start);
        }
        else
            connection_handler::write_log(log_warning, QStringLiteral("Build asked for a file it did not possess: screens_info"));
    }
    if (results)
        body = results_page(body);

    // A 404 carries no body, whatever the end page made of it.
    if (status == 404)
        body.clear();
    QByteArray content_type;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        content_type = content_types.value(path.mid(dot));
    reply_parts reply;
    reply.head = reply_head(status_line(status), content_type, body.size(), close_after);
    reply.owned = index < 0 || index >= served_file_data.size() || !body.isSharedWith(served_file_data.at(index));
    reply.body = body;
    return reply;
}
