#pragma once

#include <QString>
#include <QStringList>

class bw_test_server;

// The administrator's data set on the test server, the one the administrator's
// main-job test and a person trying the administrator's side by hand
// (bw_test_server_app --admin-data) both meet: the made-up people, accounts,
// groups and content (bw_test_people), an exam with pass categories and two
// results of person 0, an exam that lends its settings, the settings a server
// gives new items (new_item_settings), a live service of running and paused tests, and three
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

    // The exam whose results person 0 holds, and those results' ids. Ids are
    // longer than 3 characters, as a server gives them: the editor reads a
    // borrow value of 3 characters or fewer as the item's own settings.
    static QString exam_bwid() { return QStringLiteral("c-exam-0009"); }
    static QString first_result() { return QStringLiteral("r-result-0001"); }
    static QString second_result() { return QStringLiteral("r-result-0002"); }
    // An exam that lends its settings, with three pass levels of its own.
    static QString lender_bwid() { return QStringLiteral("c-lender-10"); }
    static QStringList lender_levels()
    {
        return {QStringLiteral("Below standard"), QStringLiteral("Standard"), QStringLiteral("Above standard")};
    }

    // The exam record, with three pass levels, and one of its results
    // (percent in hundredths, start as yyyyMMddhhmmss).
    static QString exam();
    static QString lender();
    static QString result(const QString& ruid, int percent, int level, const QString& start);

    // What a server's settings give new items, as the installed personal
    // database's settings give them: a default record per kind (without an
    // account, so that the creating user's is taken), the results pages, the
    // default visual style's name and its files. Empty parts where the
    // installed files lack them.
    static QString new_item_settings();
    // Puts the whole set into the server: tables, settings, results, the
    // live model and the users who may log on.
    static void fill(bw_test_server& server);
    // One line per user who may log on: "name password type".
    static QString log_ons();
};
