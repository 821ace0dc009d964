/*
 * Extends the accounts fixture with records whose expiry dates count from a fixed day, so results
 * do not depend on when the tests run. log_on() gives the page that same day, builds the table
 * through make() and then sets the page up for the user. Tests then read the page through cell()
 * and queued(), and build the text of a pushed change with notice(). The table and the temporary
 * folder belong to the base class.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "accounts_page_fixture.h"

// The page tests' accounts dated from a fixed today, set up with database
// settings, and the queue, cell and pushed-notice helpers they share.
class accounts_tables : public accounts_page_fixture
{
public:
    // The day the tests' expiry dates count from.
    QDate today = QDate(2026, 6, 15);

    // The date `days` after today as yyyyMMdd.
    QString day(int days) const { return today.addDays(days).toString(QStringLiteral("yyyyMMdd")); }

    // Four ordinary accounts and one special account.
    QStringList dated_accounts() const
    {
        // Counted from 15 June 2026, the expiry dates are 20270720 (400 days on), 20260614 (the
        // day before), 20260625 (10 days on) and 20260725 (40 days on). The status values cover 1,
        // 0 and -1, and the special account has no expiry at all.
        return {account(QStringLiteral("ac-1"), QStringLiteral("Lowmere College"),
                        QStringLiteral("<id_number>LC-100</id_number><status>1</status><expiry>") + day(400)
                            + QStringLiteral("</expiry><maximum_users>50</maximum_users><number_of_users>12</number_of_users>"
                                             "<number_of_results>30</number_of_results><result_credits>100</result_credits>")),
                account(QStringLiteral("ac-2"), QStringLiteral("Brackwater Academy"),
                        QStringLiteral("<id_number>BA-7</id_number><status>0</status><expiry>") + day(-1)
                            + QStringLiteral("</expiry><maximum_users>20</maximum_users>")),
                account(QStringLiteral("ac-3"), QStringLiteral("Fernhollow School"),
                        QStringLiteral("<id_number>FS-3</id_number><status>1</status><expiry>") + day(10)
                            + QStringLiteral("</expiry>")),
                account(QStringLiteral("ac-4"), QStringLiteral("Upland Trust"),
                        QStringLiteral("<status>-1</status><expiry>") + day(40) + QStringLiteral("</expiry>")),
                account(QStringLiteral("any_account"), QStringLiteral("Any organization"),
                        QStringLiteral("<special>1</special><status>0</status>"))};
    }

    // Replaces the fixture's table, so a pointer returned by an earlier call is no longer valid.
    // The fixture keeps ownership of the returned table.
    bw_table* make(const QStringList& records)
    {
        const QString path = folder.path() + QStringLiteral("/accounts") + QString::number(++tables_made);
        QDir().mkpath(path);
        accounts = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, QStringLiteral("ac"),
                                              encryption_plain, false);
        accounts->begin_batch();
        for (const QString& record : records)
            accounts->write_record(record);
        accounts->end_batch();
        return accounts.get();
    }

    // Sets the page up for a user of the type with the rights (inner text of "edit_rs").
    void log_on(bw_page_accounts& page, int type, const QString& rights = QString(),
                const QStringList& records = QStringList(), const QString& settings = QString())
    {
        // Set before set_up_for_user(), so the page already has the tests' day when it receives
        // the accounts.
        page.fixed_today = today;
        // An empty list stands for the default accounts, so log_on() cannot set up a page over an
        // empty table.
        make(records.isEmpty() ? dated_accounts() : records);
        page.set_up_for_user(settings, type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             accounts.get());
    }

    using accounts_page_fixture::cell;
    // Finds the row by bwid, so a test does not depend on the order of the rows. The using line
    // above is needed because this overload would otherwise hide the base class's cell().
    static QString cell(const bw_page_accounts& page, const QString& bwid, int column)
    {
        const int row = page.found_row_of(bwid);
        return row < 0 || !page.found_table->item(row, column) ? QString() : page.found_table->item(row, column)->text();
    }

    // Returns the value from the first entry for the account whose change list names the key;
    // later entries are not looked at. "(none)" means that no entry matched, which an empty string
    // would not make clear.
    static QString queued(const bw_page_accounts& page, const QString& bwid, const QString& key)
    {
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid == bwid && entry.change_list.contains(QStringLiteral("<tag>") + key + QStringLiteral("</tag>")))
                return entry.change_data.get_tag(key);
        }
        return QStringLiteral("(none)");
    }

    // A pushed change notice of an account.
    static QString notice(const QString& bwid, const QStringList& keys, const QString& data)
    {
        // The keys are listed apart from the data. The key "name" with the data "<name>X</name>"
        // gives "<tag>name</tag>" inside tags_changed and the data, unaltered, inside
        // data_changed.
        QString tags;
        for (const QString& key : keys)
            tags += QStringLiteral("<tag>") + key + QStringLiteral("</tag>");
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><tags_changed>") + tags
               + QStringLiteral("</tags_changed><data_changed>") + data + QStringLiteral("</data_changed>");
    }
};
