/*
 * Gives a test a throwaway accounts table on disk and connects an accounts page to it. page_text()
 * supplies the specification text, log_on() writes the records and then sets the page up with the
 * finished table, and choose() and cell() work the widgets afterwards. The fixture owns the table
 * and the page receives a plain pointer, so another log_on() replaces the table the earlier
 * pointer led to.
 */
#pragma once

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../admin_page/scripted_answers.h"
#include "bw_page_accounts.h"
#include "bw_table.h"
#include "bw_tag_record.h"

// An accounts page built from the installed specification and set up over a
// local table of made-up accounts, for the create and global-edit tests.
class accounts_page_fixture
{
public:
    // Declared before the table, so it is destroyed after it: the directory still exists while the
    // table closes.
    QTemporaryDir folder;
    std::unique_ptr<bw_table> accounts;
    int tables_made = 0;

    static QString account(const QString& bwid, const QString& name, const QString& extra = QString())
    {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the bwid is not
        // replaced by the name.
        return QStringLiteral("<bwid>%1</bwid><name>%2</name>").arg(bwid, name) + extra;
    }

    // Alpha and Beta allow 10 users, Gamma 5; "any_account" is special.
    static QStringList default_accounts()
    {
        return {account("ac-1", "Alpha", "<status>1</status><maximum_users>10</maximum_users>"
                                         "<result_credits>50</result_credits><number_of_users>4</number_of_users>"
                                         "<number_of_results>7</number_of_results><id_number>A-1</id_number>"
                                         "<expiry>20270101</expiry>"),
                account("ac-2", "Beta", "<status>0</status><maximum_users>10</maximum_users>"
                                        "<result_credits>0</result_credits><expiry>20261231</expiry>"),
                account("ac-3", "Gamma", "<status>1</status><maximum_users>5</maximum_users>"
                                         "<maximum_logged_on_users>10</maximum_logged_on_users><expiry>20300615</expiry>"),
                account("any_account", "Any organization", "<special>1</special><maximum_users>5</maximum_users>")};
    }

    static QString page_text()
    {
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return spec.get_tag(QStringLiteral("accounts_spec")) + QStringLiteral("<application_title>Editor</application_title>");
    }

    void log_on(bw_page_accounts& page, int type, const QString& rights = QString(),
                const QStringList& records = default_accounts())
    {
        // Each table gets a new numbered directory. The new table is constructed before the
        // assignment destroys the old one, so for a moment both exist and must not share files.
        const QString path = folder.path() + QStringLiteral("/accounts") + QString::number(++tables_made);
        QDir().mkpath(path);
        accounts = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, QStringLiteral("ac"),
                                              encryption_plain, false);
        accounts->begin_batch();
        for (const QString& record : records)
            accounts->write_record(record);
        accounts->end_batch();
        page.set_up_for_user(QString(), type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>ac-1</account_id><edit_rs>") + rights
                                 + QStringLiteral("</edit_rs>"),
                             accounts.get());
    }

    static void choose(bw_form_control& control, const QString& data)
    {
        // findData() returns -1 for data that is not in the list, and setting index -1 clears the
        // selection instead of failing.
        control.combo_box->setCurrentIndex(control.combo_box->findData(data));
    }

    static QString cell(const QTableWidget* table, int row, int column)
    {
        const QTableWidgetItem* item = table->item(row, column);
        // A cell without an item reads as "(none)", which keeps it apart from an item with empty
        // text.
        return item ? item->text() : QStringLiteral("(none)");
    }
};
