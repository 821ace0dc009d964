/*
 * Gives tests a user's page they can drive without a dock or a server. The page class makes
 * inherited members public, replaces the clock with a settable one and supplies a specification
 * and log-on settings. A log-on stores the user and connection first, then passes the settings to
 * the page and displays it, so the members can be read as soon as it returns. The answers class
 * sends warning questions through the same script as ordinary ones.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "../admin_page/scripted_answers.h"
#include "bw_page_me.h"

// The user's own page with its members in reach and a clock the test sets.
class open_page_me : public bw_page_me
{
public:
    using bw_page_me::bw_page_me;
    using bw_page_me::banned_list;
    using bw_page_me::connecting_bar;
    using bw_page_me::connecting_label;
    using bw_page_me::contact_time_text;
    using bw_page_me::counts_only;
    using bw_page_me::date_format;
    using bw_page_me::force_finish_level;
    using bw_page_me::live_panel;
    using bw_page_me::live_rows;
    using bw_page_me::logged_on_label;
    using bw_page_me::page_splitter;
    using bw_page_me::page_widget;
    using bw_page_me::paused_panel;
    using bw_page_me::paused_rows;
    using bw_page_me::server_rows;
    using bw_page_me::status_panel;
    using bw_page_me::status_service_name;
    using bw_page_me::system_panel;
    using bw_page_me::system_widgets;
    using bw_page_me::user_rows;
    using bw_page_me::user_type_titles;
    using bw_page_me::users_panel;

    // Invalid: the real clock.
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(14, 30));

    // The installed section of the page, as the dock hands it over.
    static QString installed_spec()
    {
        // Read from beside the test program, whatever the current folder is. If it cannot be
        // opened the result is an empty string, so the page is built without texts.
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // The title is not part of the me_spec section, so it is added behind it.
        return bw_tag_record(QString::fromUtf8(file.readAll())).get_tag(QStringLiteral("me_spec"))
               + QStringLiteral("<application_title>Brenlow</application_title>");
    }

    // Database settings of a server log-on.
    static QString settings(int live_level = 2, int status_level = 2, int db_type = 1, int can_force_finish = 3)
    {
        // The member call binds tighter than the plus, so arg() fills only the second literal.
        // With the defaults it ends as show_live_button 2, show_status_button 2, db_type 1 and
        // can_force_finish 3.
        return QStringLiteral("<date_format_long_no_day>d MMM yyyy hh:mm</date_format_long_no_day>"
                              "<date_format_time_only>hh:mm</date_format_time_only>"
                              "<guest_title>Guest</guest_title><user_title>Candidate</user_title>"
                              "<tutor_title>Tutor</tutor_title><learning_manager_title>Learning manager"
                              "</learning_manager_title><database_manager_title>Database manager"
                              "</database_manager_title><super_user_title>Super user</super_user_title>"
                              "<server_version_number>4.4.000</server_version_number>")
               + QStringLiteral("<show_live_button>%1</show_live_button><show_status_button>%2</show_status_button>"
                                "<db_type>%3</db_type><can_force_finish>%4</can_force_finish>")
                     .arg(live_level)
                     .arg(status_level)
                     .arg(db_type)
                     .arg(can_force_finish);
    }

    // Logs the page on as the dock does and builds the full page.
    void log_on(int type, const QString& account = QString(), const QString& bwid = QStringLiteral("u-me"),
                const QString& settings_text = settings())
    {
        // These fields are set before set_up_for_user, so the page already knows its user and
        // connection when it reads the settings; display_page comes last and builds from both.
        user_type = type;
        user_account_id = account;
        user_bwid = bwid;
        connection_address = QStringLiteral("127.0.0.1");
        service_name = QStringLiteral("exams");
        connection_record = QStringLiteral("<connection_name>Exams</connection_name><username>ann(s)</username>");
        set_up_for_user(settings_text);
        display_page();
    }

protected:
    // A default-constructed QDateTime is invalid, so setting now to QDateTime() brings back the
    // real time.
    QDateTime current_time() const override { return now.isValid() ? now : bw_page_me::current_time(); }
};

// The page asks with No as the default; the script answers those too.
class me_answers : public scripted_answers
{
public:
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        // Warnings use up the same list of answers as plain questions, in the order they are
        // asked.
        return question(parent, title, message);
    }
};
