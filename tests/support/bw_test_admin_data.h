#pragma once

#include <QString>

class bw_test_server;

// The administrator's data set on the test server, the one the administrator's
// main-job test and a person trying the administrator's side by hand
// (bw_test_server_app --admin-data) both meet: the made-up people, accounts,
// groups and content (bw_test_people), an exam with pass categories and two
// results of person 0, a live service of running and paused tests, and three
// users who may log on: a super user, a database manager and a tutor.
class bw_test_admin_data
{
public:
    static constexpr int people = 20;
    static constexpr int running_tests = 6;
    static constexpr int paused_tests = 2;

    // Log-on names and passwords.
    static QString owner_name() { return QStringLiteral("owner"); }
    static QString owner_password() { return QStringLiteral("owner-pw"); }
    static QString manager_name() { return QStringLiteral("manager"); }
    static QString manager_password() { return QStringLiteral("manager-pw"); }
    static QString tutor_name() { return QStringLiteral("tutor"); }
    static QString tutor_password() { return QStringLiteral("tutor-pw"); }

    // The exam whose results person 0 holds, and those results' ids.
    static QString exam_bwid() { return QStringLiteral("c-9"); }
    static QString first_result() { return QStringLiteral("r-1"); }
    static QString second_result() { return QStringLiteral("r-2"); }

    // The exam record, with three pass levels, and one of its results
    // (percent in hundredths, start as yyyyMMddhhmmss).
    static QString exam();
    static QString result(const QString& ruid, int percent, int level, const QString& start);

    // Puts the whole set into the server: tables, settings, results, the
    // live model and the users who may log on.
    static void fill(bw_test_server& server);
    // One line per user who may log on: "name password type".
    static QString log_ons();
};
