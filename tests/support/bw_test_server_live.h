#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// A live service on the test server: tests in progress and paused, logged-on
// users, servers with their databases, errors, banned addresses and reject
// messages. The model lives in one child object of the server (of()); a
// server without it answers as before.
//
// From the model come the log-on reply's "lrs", "prs" (and "bw35restricted"
// when restricted), the "status_information" answering "send_status_info",
// and pushes at will (push_update, push_pause, push_log_on, push_log_off,
// push_status). Commands:
//   force_pause                  "db_force_pause_ruid" (bwid, udn, paused_data); the test is paused
//   force_finish                 "db_force_finish_ruid" (bwid, ruid); the test is gone
// A test that ends (force_finish, push_finish) is handed to `on_finish`, so a
// result store can hold the finished result before the editor asks for it.
//   throw_off_server             pushes "db_user_log_off"; the user leaves the next status information
//   set_server_reject_message    sets the server's "controller.no_new_log_ons_msg"
// A command for a test or user already in that state, or for one the model
// does not hold, changes nothing and is counted in `repeats`; it is answered
// "command_received".
class bw_test_server_live : public QObject
{
    Q_OBJECT

public:
    struct test
    {
        QString bwid;
        QString udn;
        QString account_id;
        QString account_name;
        QString exam_name = QStringLiteral("Maths");
        int exam_status = 1;
        int logged_in = 1;
        QString progress = QStringLiteral("10");
        QString c_percent = QStringLiteral("50");
        bool paused = false;
    };
    struct user
    {
        QString bwid;                // empty: a guest
        int user_type = 1;
        QString first_name;
        QString last_name;
        QString account_id;
        QString account_name;
        QString service_name = QStringLiteral("exams");
        QString host_name = QStringLiteral("127.0.0.1");
        QString exam_name;
        int inactivity = 0;
    };
    struct database
    {
        QString service_name;
        int db_type = 1;
        QString host_name;
        QString last_error;
    };
    struct server
    {
        QString server_id;
        int mean = -2000;            // -2000: the central server, which gives no figures
        int max = 0;
        int min = 0;
        int errors = 0;
        QString no_new_log_ons_msg;
        QList<database> databases;
        QStringList banned;          // addresses banned ten minutes before each status information
    };

    QList<test> tests;
    QList<user> users;
    QList<server> servers;
    bool restricted = false;
    int repeats = 0;
    QDateTime started = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    std::function<void(const test&)> on_finish;

    static bw_test_server_live& of(bw_test_server& server);
    // The model's answer, when the server has a model and the command is one of its own.
    static std::optional<bw_test_reply> answer_for(bw_test_server& server, const bw_test_request& request);

    // A service from the made-up people: `running` tests and `paused` tests of
    // people 0.., `logged_on` users (every fifth a guest) of the service the
    // server's settings name, and `servers` servers, the first the central one.
    void fill(int running, int paused, int logged_on, int server_count);
    // The log-on reply's lists, written into the server's log-on settings;
    // call after changing the model before a log-on.
    void publish();

    QString summary(const test& t) const;
    QString status_information() const;

    // Pushes to the logged-on session; false without a connection.
    bool push_update(const QString& bwid);
    bool push_pause(const QString& bwid);
    // The candidate finishes: the update carries the finished state and the test is gone.
    bool push_finish(const QString& bwid);
    bool push_log_on(const QString& bwid);
    bool push_log_off(const QString& bwid);
    bool push_status();

    int test_index(const QString& bwid) const;
    int user_index(const QString& bwid) const;

private:
    explicit bw_test_server_live(bw_test_server& server);
    bw_test_reply answer(const bw_test_request& request);
    QString log_on_off(const QString& bwid, bool on) const;

    bw_test_server& owner;
};
