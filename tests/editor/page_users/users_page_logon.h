/*
 * Builds tagged records for users, accounts, groups and content, writes them to fresh tables and
 * hands those to a page through set_up_for_user(). A test changes group_records or content_records
 * first if the defaults do not suit, then calls log_on(), which can be called again for another
 * log-on. The page gets raw pointers while this object owns the tables, so it must outlive the
 * page's use of them.
 */
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "bw_page_users.h"
#include "bw_table.h"
#include "bw_tag_record.h"

// The users page's four local tables in a temporary folder and a log-on over
// them, for tests that drive the page without a server.
class users_page_logon
{
public:
    // Declared before the tables so that it is destroyed after them: members go in reverse order,
    // and the folder is removed once the tables are gone.
    QTemporaryDir folder;
    std::unique_ptr<bw_table> users;
    std::unique_ptr<bw_table> accounts;
    std::unique_ptr<bw_table> groups;
    std::unique_ptr<bw_table> content;

    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("user_spec")) + QStringLiteral("<application_title>Editor</application_title>");
    }

    static QString type_titles()
    {
        return QStringLiteral("<user_title>Candidate</user_title><tutor_title>Tutor</tutor_title>"
                              "<learning_manager_title>Manager</learning_manager_title>"
                              "<database_manager_title>Administrator</database_manager_title>"
                              "<super_user_title>Owner</super_user_title>");
    }

    // A user of account ac-1 unless extra names another.
    static QString user(const QString& bwid, int type, const QString& first, const QString& last,
                        const QString& username, const QString& extra = QString())
    {
        QString account = QStringLiteral("<account_id>ac-1</account_id>");
        // Keeps the record to a single account tag: with <account_id>ac-2</account_id> in `extra`,
        // the default ac-1 is dropped.
        if (extra.contains(QLatin1String("<account_id>")))
            account.clear();
        // The three names go in with one arg() call, so a percent sign followed by a digit in a
        // name is not taken for a place marker. `extra` is added afterwards for the same effect.
        return QStringLiteral("<bwid>%1</bwid><user_type>%2</user_type><status>1</status><first_name>%3</first_name>"
                              "<last_name>%4</last_name><username>%5</username><password>secretword</password>")
                   .arg(bwid)
                   .arg(type)
                   .arg(first, last, username)
               + account + extra;
    }

    static QStringList default_accounts()
    {
        return {QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name>"), QStringLiteral("<bwid>ac-2</bwid><name>Beta</name>")};
    }

    static QStringList default_groups()
    {
        // One group for each case seen from ac-1: its own account, any account, and another
        // account only.
        return {QStringLiteral("<bwid>ug-1</bwid><name>Group one</name><account_id><a>ac-1</a></account_id>"),
                QStringLiteral("<bwid>ug-2</bwid><name>Everyone</name><account_id><a>any_account</a></account_id>"),
                QStringLiteral("<bwid>ug-3</bwid><name>Beta group</name><account_id><a>ac-2</a></account_id>")};
    }

    static QStringList default_content()
    {
        // The access tags differ on purpose of the cases: c-1 names candidates only, c-2
        // candidates and tutors, and c-3 has see_all in place of see_individual_membership.
        return {QStringLiteral("<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
                               "<candidate_access><available>see_individual_membership</available></candidate_access>"),
                QStringLiteral("<bwid>c-2</bwid><name>Open exam</name><c_type>1</c_type><account_id><a>any_account</a></account_id>"
                               "<candidate_access><available>see_individual_membership</available></candidate_access>"
                               "<tutor_access><available>see_individual_membership</available></tutor_access>"),
                QStringLiteral("<bwid>c-3</bwid><name>Public exam</name><c_type>1</c_type><account_id><a>ac-1</a></account_id>"
                               "<candidate_access><available>see_all</available></candidate_access>")};
    }

    // The groups and content the next log-on lists.
    QStringList group_records = default_groups();
    QStringList content_records = default_content();

    // The logged-on user is u-1 of account ac-1 with the given rights.
    void log_on(bw_page_users& page, int type, const QStringList& user_records, const QString& settings = QString(),
                const QString& rights = QString(), const QStringList& account_records = default_accounts())
    {
        // On a second log-on each make() deletes the table from the first, so no page code should
        // run between here and set_up_for_user().
        make(users, QStringLiteral("users"), user_records);
        make(accounts, QStringLiteral("accounts"), account_records);
        make(groups, QStringLiteral("groups"), group_records);
        make(content, QStringLiteral("content"), content_records);
        // u-1 is described only in this call. It has a row in the users table only if
        // `user_records` includes one.
        page.set_up_for_user(type_titles() + settings, type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             users.get(), accounts.get(), groups.get(), content.get());
    }

private:
    // Never reset, so folder names do not repeat: the first log-on makes users1, accounts2,
    // groups3 and content4, the second starts at users5.
    int tables_made = 0;

    // Each table in a folder of its own: a table reopened in an old folder keeps its rows.
    bw_table* make(std::unique_ptr<bw_table>& table, const QString& name, const QStringList& records)
    {
        const QString path = folder.path() + QLatin1Char('/') + name + QString::number(++tables_made);
        QDir().mkpath(path);
        // The folder has to exist by now, and its path is passed with a closing slash. The fourth
        // argument is the first two letters of the name, such as "us" for users.
        table = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, name.left(2), encryption_plain, false);
        table->begin_batch();
        for (const QString& record : records)
            table->write_record(record);
        table->end_batch();
        return table.get();
    }
};
