#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "bw_dock.h"
#include "bw_page_accounts.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"

// The accounts page as a user meets it over loopback: the test server holding
// the made-up people (its accounts dated relative to today, plus the special
// account), a real connection logged on and synchronised, and a real dock
// showing the page. The loopback tests of the page share it.
class accounts_session : public bw_test_dock_session
{
public:
    bw_page_accounts* page = nullptr;

    static QString owner()
    {
        return QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                              "<account_id>ac-1</account_id>");
    }

    static QString day(int days) { return QDate::currentDate().addDays(days).toString(QStringLiteral("yyyyMMdd")); }

    // The people's three accounts with fuller records: ac-1 expired yesterday,
    // ac-2 expires in 10 days, ac-3 in 200 days.
    static QStringList dated_accounts()
    {
        QStringList records;
        const int days[] = {-1, 10, 200};
        const char* const ids[] = {"LC-100", "BA-7", "FS-3"};
        int i = 0;
        for (const QString& base : bw_test_people::accounts())
        {
            records.append(base + QStringLiteral("<id_number>") + QLatin1String(ids[i])
                           + QStringLiteral("</id_number><status>1</status><expiry>") + day(days[i])
                           + QStringLiteral("</expiry><maximum_users>40</maximum_users>"
                                            "<maximum_logged_on_users>10</maximum_logged_on_users>"
                                            "<result_credits>100</result_credits><number_of_users>3</number_of_users>"
                                            "<number_of_results>7</number_of_results>"));
            ++i;
        }
        return records;
    }

    // Starts the server, logs on as the user and shows the accounts page with
    // its first find done; false when any step failed.
    bool start(const QString& folder, int user_type, const QString& user_details)
    {
        bw_test_people::fill(server.database(), 10);
        for (const QString& record : dated_accounts())
            server.database().set_record(QStringLiteral("accounts"), record);
        server.database().set_record(QStringLiteral("accounts"),
                                     QStringLiteral("<bwid>any_account</bwid><name>Any organization</name>"
                                                    "<special>1</special>"));
        server.log_on().user_type = user_type;
        server.log_on().user_details = user_details;
        if (!bw_test_dock_session::start(installed_specification(), folder))
            return false;
        page = dock->page_accounts;
        if (!page || !wait_for_status())
            return false;
        if (!bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() == 4; }))
            return false;
        return show_page(QStringLiteral("page_accounts"), QSize(1200, 800));
    }

    QString cell(const QString& bwid, int column) const
    {
        const int row = page->found_row_of(bwid);
        return row < 0 || !page->found_table->item(row, column) ? QString() : page->found_table->item(row, column)->text();
    }

    QString cell_colour(const QString& bwid, int column) const
    {
        const int row = page->found_row_of(bwid);
        if (row < 0 || !page->found_table->item(row, column))
            return QString();
        const QColor colour = page->found_table->item(row, column)->background().color();
        return colour.alpha() == 0 ? QString() : colour.name();
    }

    // Clicks a found cell where it is drawn.
    void click_cell(const QString& bwid, int column)
    {
        const int row = page->found_row_of(bwid);
        QTableWidget* table = page->found_table;
        table->scrollToItem(table->item(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, column)).center());
    }

    void picture(const QString& directory, const QString& name)
    {
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(dock->grab().save(directory + QLatin1Char('/') + name));
    }
};
