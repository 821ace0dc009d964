/*
 * Applies amend and cancel or restore commands to results held by bw_test_server_user_results.
 * answer() checks that the named user owns the result, takes a copy of its block, lets
 * amend_block() or cancel_block() change that copy and build the matching reply elements, then
 * writes the copy back to the store. The acting user comes from the request's session through
 * person_of(). Counters per ruid and the list of external calls let a test see what was applied.
 */
#include "bw_test_server_user_amend.h"

#include <QDateTime>

#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "bw_test_server_user_results.h"

namespace
{
QString element(const QString& name, const QString& value)
{
    // The value goes in as it stands, so a value that is itself made of elements, such as the
    // acting person, nests under the name.
    return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}

// Present in the message, even when empty.
bool has(const bw_tag_record& message, const QString& key)
{
    // get_tag gives empty text for an empty element, so presence has to be looked up in the raw
    // text to tell "set to empty" from "not sent".
    return message.data.contains(QLatin1Char('<') + key + QLatin1Char('>'));
}
} // namespace

bw_test_server_user_amend::bw_test_server_user_amend(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_user_amend"));
}

bool bw_test_server_user_amend::handles(const QString& command)
{
    return command == QLatin1String("amend_result") || command == QLatin1String("cancel_resurrect_result");
}

bw_test_server_user_amend& bw_test_server_user_amend::of(bw_test_server& server)
{
    // Finds the object by the name its constructor sets; the two must stay equal, or the counters
    // would start again on each call.
    auto* own = server.findChild<bw_test_server_user_amend*>(QStringLiteral("bw_test_server_user_amend"),
                                                             Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_user_amend(server);
    return *own;
}

QString bw_test_server_user_amend::person_of(const bw_test_request& request) const
{
    // The last session is the fallback, used when the request has no session id or one that
    // matches no session.
    bw_test_session session = server.last_session();
    for (const bw_test_session& s : server.sessions())
    {
        if (!request.session_id.isEmpty() && s.session_id == request.session_id)
            session = s;
    }
    const bw_tag_record details(server.user_details(session.username));
    return element(QStringLiteral("in_first_name"), details.get_tag(QStringLiteral("first_name")))
           + element(QStringLiteral("in_last_name"), details.get_tag(QStringLiteral("last_name")))
           + element(QStringLiteral("in_username"), session.username);
}

QString bw_test_server_user_amend::amend_block(bw_tag_record& block, const bw_tag_record& message,
                                               const QString& person, const QString& when)
{
    QString out;
    for (const char* name : {"percent_int_manual", "percent_str_manual", "pass_level_manual"})
    {
        const QString key = QLatin1String(name);
        // A value not sent keeps what the block already holds, while one sent empty overwrites it.
        // For example, a message with only "pass_level_manual" leaves both percent values alone
        // and echoes just that one element.
        if (!has(message, key))
            continue;
        block.set_tag(key, message.get_tag(key));
        out += element(key, message.get_tag(key));
    }
    const QString explanation = message.get_tag(QStringLiteral("amender_explanation"));
    // These three are written on every amend, even when no manual value was sent; a missing
    // explanation therefore replaces an earlier one with empty text.
    block.set_tag(QStringLiteral("amender"), person);
    block.set_tag(QStringLiteral("amender_explanation"), explanation);
    block.set_tag(QStringLiteral("amended_date"), when);
    return out + element(QStringLiteral("amender"), person) + element(QStringLiteral("amender_explanation"), explanation)
           + element(QStringLiteral("amended_date"), when);
}

QString bw_test_server_user_amend::cancel_block(bw_tag_record& block, const bw_tag_record& message,
                                                const QString& person, const QString& when)
{
    // Only the exact text "1" cancels. A missing action, or one such as "2", is stored and echoed
    // as "0" and drops any explanation sent with it.
    const bool cancel = message.get_tag(QStringLiteral("action")) == QLatin1String("1");
    const QString explanation = cancel ? message.get_tag(QStringLiteral("explanation")) : QString();
    block.set_tag(QStringLiteral("cancelled"), cancel ? QStringLiteral("1") : QStringLiteral("0"));
    block.set_tag(QStringLiteral("cancel_explanation"), explanation);
    // Date and person are written on a restore as well, so they tell who last cancelled or
    // restored the result, not only who cancelled it.
    block.set_tag(QStringLiteral("cancel_date"), when);
    block.set_tag(QStringLiteral("canceller"), person);
    return element(QStringLiteral("action"), cancel ? QStringLiteral("1") : QStringLiteral("0"))
           + element(QStringLiteral("explanation"), explanation) + element(QStringLiteral("cancel_date"), when)
           + element(QStringLiteral("canceller"), person);
}

bw_test_reply bw_test_server_user_amend::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    const bool amend = request.command == QLatin1String("amend_result");
    // The two commands name the result's owner in different elements. Any command other than
    // "amend_result" is treated as a cancel here, so callers should pass only commands that
    // handles() accepts.
    const QString user = message.get_tag(amend ? QStringLiteral("user_id") : QStringLiteral("ubwid"));
    const QString ruid = message.get_tag(QStringLiteral("ruid"));
    const QString reply_cmd = amend ? QStringLiteral("db_amend_result") : QStringLiteral("db_cancel_resurrect_result");
    QString text = element(QStringLiteral("cmd"), reply_cmd);
    bw_test_server_user_results& store = bw_test_server_user_results::of(server);
    // A ruid the named user does not hold is unknown to this command.
    const bool known = !ruid.isEmpty() && !user.isEmpty() && store.owner_of(ruid) == user;
    text += element(QStringLiteral("success"), known ? QStringLiteral("1") : QStringLiteral("0"))
            + element(QStringLiteral("ruid"), ruid);
    // For an unknown result the reply ends after success 0 and the ruid; no counter moves and
    // nothing is stored.
    if (known)
    {
        bw_tag_record block(store.result(ruid));
        const QString person = person_of(request);
        // Local time as 14 digits: MM is the month and mm the minutes, and hh runs from 00 to 23
        // because the format has no AM/PM mark. It is taken once, so block and reply carry the
        // same time.
        const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        if (amend)
        {
            text += amend_block(block, message, person, when);
            amended[ruid] += 1;
            // The call is only recorded for the test to read; nothing is contacted here.
            if (message.get_tag(QStringLiteral("make_external_call")) == QLatin1String("1"))
            {
                QString call;
                for (const char* name : {"make_external_call", "external_amend_call", "external_host", "external_port"})
                    call += element(QLatin1String(name), message.get_tag(QLatin1String(name)));
                external_calls.append(call);
            }
        }
        else
        {
            text += cancel_block(block, message, person, when);
            cancelled[ruid] += 1;
        }
        // The helpers changed a local copy, so without this step the reply would report a change
        // the store never received.
        store.set_result(ruid, block.data);
    }
    bw_test_reply reply = bw_test_reply::message(text);
    reply.delay_ms = delay_ms;
    return reply;
}
