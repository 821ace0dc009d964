/*
 * Simulates the live side of the server: running and paused tests, logged-on users and a set of
 * servers with their databases. Tests fill these lists through fill or by hand, and publish copies
 * the test summaries into the log-on data. From then on the state changes in two ways: a client
 * command comes in through answer_for and gets a reply, or a test calls one of the push methods,
 * which act as if the event had happened elsewhere and send it to the last session. Both use the
 * same summary and status builders, so replies and pushes describe a test alike.
 */
#include "bw_test_server_live.h"

#include "bw_tag_record.h"
#include "bw_test_people.h"
#include "bw_test_server.h"

namespace
{
// Nests freely, because the value is inserted unescaped: the builders below pass whole groups of
// elements as the value.
QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// Shared by the constructor and both lookups, so that they cannot drift apart.
const QString own_name = QStringLiteral("bw_test_server_live");
} // namespace

bw_test_server_live::bw_test_server_live(bw_test_server& server) : QObject(&server), owner(server)
{
    setObjectName(own_name);
}

// Creates the object if it is not there yet. A test that wants the live commands answered has to
// call this at least once, since answer_for does not create it.
bw_test_server_live& bw_test_server_live::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_live*>(own_name, Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_live(server);
    return *own;
}

// Looks for the object without creating it. On a server where of was never called, even the listed
// commands give an empty optional, so they are left to be handled elsewhere.
std::optional<bw_test_reply> bw_test_server_live::answer_for(bw_test_server& server, const bw_test_request& request)
{
    static const QStringList commands{"send_status_info", "force_pause", "force_finish", "throw_off_server",
                                      "set_server_reject_message"};
    if (!commands.contains(request.command))
        return std::nullopt;
    auto* own = server.findChild<bw_test_server_live*>(own_name, Qt::FindDirectChildrenOnly);
    if (!own)
        return std::nullopt;
    return own->answer(request);
}

// Replaces all three lists with predictable data derived from the index, so equal arguments give
// the same people, accounts and progress. User i and test i share a bwid where both exist, apart
// from the users left without one.
void bw_test_server_live::fill(int running, int paused, int logged_on, int server_count)
{
    tests.clear();
    users.clear();
    servers.clear();
    // The server's own service, as its settings name it.
    QString own_service = bw_tag_record(owner.database().settings).get_tag(QStringLiteral("service_name"));
    // Falls back to a fixed name, so that users and the first database of each server always agree
    // on a service.
    if (own_service.isEmpty())
        own_service = QStringLiteral("exams");
    for (int i = 0; i < running + paused; ++i)
    {
        test t;
        t.bwid = bw_test_people::user_bwid(i);
        t.udn = bw_test_people::first_name(i) + QLatin1Char(' ') + bw_test_people::last_name(i);
        // Spreads the tests over three accounts: indexes 0, 1, 2, 3 give ac-1, ac-2, ac-3, ac-1.
        // Users follow the same rule, so a person has one account in both lists.
        t.account_id = QStringLiteral("ac-") + QString::number(1 + i % 3);
        t.account_name = QStringLiteral("Account ") + QString::number(1 + i % 3);
        // Steps by 7 and wraps at 100, so index 3 gives 21.5 and index 15 gives 5.5, as 105 leaves
        // 5.
        t.progress = QString::number((i * 7) % 100) + QStringLiteral(".5");
        // The running tests come first: with running 3 and paused 2, indexes 3 and 4 are paused.
        t.paused = i >= running;
        tests.append(t);
    }
    for (int i = 0; i < logged_on; ++i)
    {
        user u;
        // Every fifth user, at index 4, 9 and so on, stays without a bwid. Such a user appears in
        // the status but cannot be found by user_index.
        if (i % 5 != 4)
            u.bwid = bw_test_people::user_bwid(i);
        u.user_type = bw_test_people::user_type(i);
        u.first_name = bw_test_people::first_name(i);
        u.last_name = bw_test_people::last_name(i);
        u.account_id = QStringLiteral("ac-") + QString::number(1 + i % 3);
        u.account_name = QStringLiteral("Account ") + QString::number(1 + i % 3);
        // Only users whose index falls among the running tests are shown as taking an exam.
        u.exam_name = i < running ? QStringLiteral("Maths") : QString();
        u.inactivity = i % 7;
        u.service_name = own_service;
        users.append(u);
    }
    for (int s = 0; s < server_count; ++s)
    {
        server one;
        one.server_id = QStringLiteral("srv-") + QString::number(s + 1);
        // The first server keeps its default figures. The others scale with the index: server
        // index 2 gets a mean of 20, a maximum of 80 and a minimum of 2.
        if (s > 0)
        {
            one.mean = 10 * s;
            one.max = 40 * s;
            one.min = s;
        }
        one.databases.append({own_service, 1, QStringLiteral("127.0.0.1"), QString()});
        // Only the second server, at index 1, reports an error for this database, and only it has
        // a banned address.
        one.databases.append({QStringLiteral("north"), 2, QStringLiteral("127.0.0.2"),
                              s == 1 ? QStringLiteral("timed out") : QString()});
        if (s == 1)
            one.banned = QStringList{QStringLiteral("192.0.2.10")};
        servers.append(one);
    }
    publish();
}

// Must follow any change to the tests or to the restricted flag that a later log-on should show,
// as the log-on data holds finished text and not a link to the lists.
void bw_test_server_live::publish()
{
    QString lrs;
    QString prs;
    for (const test& t : qAsConst(tests))
    {
        // Each test lands in just one of the two texts, so pausing a test moves it from the live
        // to the paused list at the next call.
        if (t.paused)
            prs += element(QStringLiteral("paused_result_summary"), summary(t));
        else
            lrs += element(QStringLiteral("live_result_summary"), summary(t));
    }
    owner.log_on().lrs = lrs;
    owner.log_on().prs = prs;
    owner.log_on().restricted = restricted;
}

// The result id is the bwid with "r-" in front, the same rule that force_finish uses. A paused
// test reports status 2 whatever its exam_status holds, and the last contact is the moment of the
// call.
QString bw_test_server_live::summary(const test& t) const
{
    return element(QStringLiteral("bwid"), t.bwid) + element(QStringLiteral("ruid"), QStringLiteral("r-") + t.bwid)
           + element(QStringLiteral("udn"), t.udn) + element(QStringLiteral("account_id"), t.account_id)
           + element(QStringLiteral("account_name"), t.account_name)
           + element(QStringLiteral("exam_name"), t.exam_name)
           + element(QStringLiteral("exam_status"), QString::number(t.paused ? 2 : t.exam_status))
           + element(QStringLiteral("logged_in"), QString::number(t.logged_in))
           + element(QStringLiteral("start_time"), started.toString(QStringLiteral("yyyyMMddhhmmss")))
           + element(QStringLiteral("last_contact"),
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")))
           + element(QStringLiteral("progress"), t.progress) + element(QStringLiteral("c_percent"), t.c_percent);
}

// Builds the status as one text: the user count, the users, then the servers. It reads the lists
// at the time of the call, so changes show here without a publish.
QString bw_test_server_live::status_information() const
{
    QString text;
    int live_users = 0;
    for (const user& u : qAsConst(users))
    {
        ++live_users;
        text += element(QStringLiteral("user"),
                        element(QStringLiteral("bwid"), u.bwid)
                            + element(QStringLiteral("user_type"), QString::number(u.user_type))
                            + element(QStringLiteral("first_name"), u.first_name)
                            + element(QStringLiteral("last_name"), u.last_name)
                            + element(QStringLiteral("account_id"), u.account_id)
                            + element(QStringLiteral("account_name"), u.account_name)
                            + element(QStringLiteral("service_name"), u.service_name)
                            + element(QStringLiteral("db_name"), u.service_name + QStringLiteral("_db"))
                            + element(QStringLiteral("host_name"), u.host_name)
                            + element(QStringLiteral("exam_name"), u.exam_name)
                            + element(QStringLiteral("user_inactivity"), QString::number(u.inactivity))
                            + element(QStringLiteral("agent"), QStringLiteral("0"))
                            + element(QStringLiteral("platform"), QStringLiteral("2"))
                            + element(QStringLiteral("ip"), QStringLiteral("127.0.0.1")));
    }
    // Put in front after the loop, because the count is known only then.
    text = element(QStringLiteral("number_of_live_users"), QString::number(live_users)) + text;
    // Ten minutes before now, so a ban always looks recent however late the test runs.
    const QString ban_time =
        QDateTime::currentDateTime().addSecs(-600).toString(QStringLiteral("yyyyMMddhhmmss"));
    for (const server& s : qAsConst(servers))
    {
        // Every server reports the full number of users; they are not divided among the servers.
        QString body = element(QStringLiteral("server_id"), s.server_id)
                       + element(QStringLiteral("number_of_live_users"), QString::number(live_users));
        // A mean of -2000 marks a server without figures, and all three elements are then left out
        // instead of being sent with the marker value.
        if (s.mean != -2000)
            body += element(QStringLiteral("mean"), QString::number(s.mean))
                    + element(QStringLiteral("max"), QString::number(s.max))
                    + element(QStringLiteral("min"), QString::number(s.min));
        body += element(QStringLiteral("controller"),
                        element(QStringLiteral("number_of_errors"), QString::number(s.errors))
                            + element(QStringLiteral("no_new_log_ons_msg"), s.no_new_log_ons_msg));
        for (const database& d : s.databases)
            body += element(QStringLiteral("database"),
                            element(QStringLiteral("service_name"), d.service_name)
                                + element(QStringLiteral("db_type"), QString::number(d.db_type))
                                + element(QStringLiteral("host_name"), d.host_name)
                                + element(QStringLiteral("last_error"), d.last_error));
        for (const QString& ip : s.banned)
            body += element(QStringLiteral("banned"),
                            element(QStringLiteral("ip"), ip) + element(QStringLiteral("time"), ban_time));
        text += element(QStringLiteral("server_info"), body);
    }
    // The element is absent in normal mode, not sent empty.
    if (restricted)
        text += element(QStringLiteral("display_mode"), QStringLiteral("bw35restricted"));
    return text;
}

// Gives the first match, or -1 if the test is not in the list. The index is valid only until the
// list changes, so callers look it up again after a removal.
int bw_test_server_live::test_index(const QString& bwid) const
{
    for (int i = 0; i < tests.size(); ++i)
    {
        if (tests.at(i).bwid == bwid)
            return i;
    }
    return -1;
}

// An empty bwid never matches; otherwise it would hit the first of the users that have none.
int bw_test_server_live::user_index(const QString& bwid) const
{
    for (int i = 0; i < users.size(); ++i)
    {
        if (!bwid.isEmpty() && users.at(i).bwid == bwid)
            return i;
    }
    return -1;
}

// Has to be called while the person is still in a list, as the account is looked up there.
QString bw_test_server_live::log_on_off(const QString& bwid, bool on) const
{
    const int t = test_index(bwid);
    const int u = user_index(bwid);
    // The test's account comes first, then the user's. A person in neither list gets an empty
    // account_id.
    const QString account = t >= 0 ? tests.at(t).account_id : u >= 0 ? users.at(u).account_id : QString();
    return element(QStringLiteral("cmd"), on ? QStringLiteral("db_user_log_on") : QStringLiteral("db_user_log_off"))
           + element(QStringLiteral("bwid"), bwid) + element(QStringLiteral("account_id"), account);
}

// Commands that change nothing are still answered with command_received, but they raise the
// repeats counter, so a test can tell a second or misdirected command from an effective one.
bw_test_reply bw_test_server_live::answer(const bw_test_request& request)
{
    const QString& cmd = request.command;
    const QString received = QStringLiteral("<cmd>command_received</cmd>");
    if (cmd == QLatin1String("send_status_info"))
        return bw_test_reply::message(element(QStringLiteral("cmd"), QStringLiteral("status_information"))
                                      + status_information());

    const QString bwid = request.get(QStringLiteral("bwid"));
    if (cmd == QLatin1String("force_pause"))
    {
        const int t = test_index(bwid);
        // An unknown test and one that is already paused are treated alike, as neither leaves
        // anything to pause.
        if (t < 0 || tests.at(t).paused)
        {
            ++repeats;
            return bw_test_reply::message(received);
        }
        // Set before the summary is built, so the paused_data in the reply already shows status 2.
        tests[t].paused = true;
        publish();
        return bw_test_reply::message(element(QStringLiteral("cmd"), QStringLiteral("db_force_pause_ruid"))
                                      + element(QStringLiteral("bwid"), bwid)
                                      + element(QStringLiteral("udn"), tests.at(t).udn)
                                      + element(QStringLiteral("paused_data"), summary(tests.at(t))));
    }
    if (cmd == QLatin1String("force_finish"))
    {
        const int t = test_index(bwid);
        if (t < 0)
        {
            ++repeats;
            return bw_test_reply::message(received);
        }
        const QString ruid = QStringLiteral("r-") + bwid;
        // Taken out as a copy, since the callback below needs the test after it has left the list.
        const test ended = tests.takeAt(t);
        publish();
        // Called after the list and the log-on data are up to date, so the callback sees a state
        // without the finished test. It is optional, hence the check.
        if (on_finish)
            on_finish(ended);
        return bw_test_reply::message(element(QStringLiteral("cmd"), QStringLiteral("db_force_finish_ruid"))
                                      + element(QStringLiteral("bwid"), bwid) + element(QStringLiteral("ruid"), ruid));
    }
    if (cmd == QLatin1String("throw_off_server"))
    {
        const int u = user_index(bwid);
        if (u < 0)
        {
            ++repeats;
            return bw_test_reply::message(received);
        }
        // Built before the user is removed, because the account may be known only from the user's
        // entry.
        const QString message = log_on_off(bwid, false);
        users.removeAt(u);
        // The test itself stays in the list and is merely marked as not logged in: being thrown
        // off does not end it.
        const int t = test_index(bwid);
        if (t >= 0)
            tests[t].logged_in = 0;
        return bw_test_reply::message(message);
    }
    if (cmd == QLatin1String("set_server_reject_message"))
    {
        const QString id = request.get(QStringLiteral("server_id"));
        const QString text = request.get(QStringLiteral("no_new_log_ons_msg"));
        for (server& s : servers)
        {
            if (s.server_id != id)
                continue;
            // Setting the text a server already has counts as a repeat. The break leads to the
            // same counter as an unknown server id.
            if (s.no_new_log_ons_msg == text)
                break;
            s.no_new_log_ons_msg = text;
            return bw_test_reply::message(received);
        }
        ++repeats;
        return bw_test_reply::message(received);
    }
    return bw_test_reply::message(received);
}

// Sends the present summary without changing anything. As with the other pushes that need a test,
// an unknown bwid returns false and sends nothing.
bool bw_test_server_live::push_update(const QString& bwid)
{
    const int t = test_index(bwid);
    if (t < 0)
        return false;
    return owner.push(element(QStringLiteral("cmd"), QStringLiteral("live_result_summary_update")) + summary(tests.at(t)),
                      owner.last_session().session_id);
}

// Unlike the force_pause command, this does not ask whether the test is already paused, so a
// second call sends the message again and leaves repeats alone.
bool bw_test_server_live::push_pause(const QString& bwid)
{
    const int t = test_index(bwid);
    if (t < 0)
        return false;
    tests[t].paused = true;
    publish();
    return owner.push(element(QStringLiteral("cmd"), QStringLiteral("db_user_pause")) + element(QStringLiteral("bwid"), bwid)
                          + element(QStringLiteral("udn"), tests.at(t).udn)
                          + element(QStringLiteral("paused_data"), summary(tests.at(t))),
                      owner.last_session().session_id);
}

bool bw_test_server_live::push_finish(const QString& bwid)
{
    const int t = test_index(bwid);
    if (t < 0)
        return false;
    // Not constant here, as the copy is altered for the final summary after it leaves the list.
    test ended = tests.takeAt(t);
    ended.exam_status = 3;
    // Cleared because a paused test would report status 2 in its summary and hide the 3 set above.
    ended.paused = false;
    publish();
    if (on_finish)
        on_finish(ended);
    return owner.push(element(QStringLiteral("cmd"), QStringLiteral("live_result_summary_update")) + summary(ended),
                      owner.last_session().session_id);
}

// Works for someone without a test too: the message is sent in any case, and only the logged_in
// mark depends on finding one.
bool bw_test_server_live::push_log_on(const QString& bwid)
{
    const int t = test_index(bwid);
    if (t >= 0)
        tests[t].logged_in = 1;
    return owner.push(log_on_off(bwid, true), owner.last_session().session_id);
}

// Leaves the users list as it is, unlike throw_off_server, so a later status still counts this
// user.
bool bw_test_server_live::push_log_off(const QString& bwid)
{
    const int t = test_index(bwid);
    if (t >= 0)
        tests[t].logged_in = 0;
    return owner.push(log_on_off(bwid, false), owner.last_session().session_id);
}

// Sends the same text that send_status_info returns, but without a request from the client.
bool bw_test_server_live::push_status()
{
    return owner.push(element(QStringLiteral("cmd"), QStringLiteral("status_information")) + status_information(),
                      owner.last_session().session_id);
}
