#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <memory>

#include "bw_dock.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "test_connect.h"

// The users page as a new user meets it: the test server on a loopback port
// holding made-up people, a real connection logged on as a super user and a
// real dock showing the page.
class users_page_session
{
public:
    bw_test_server server;
    std::unique_ptr<test_connect> connection;
    std::unique_ptr<bw_dock> dock;
    bw_page_users* page = nullptr;

    // `settings` joins the server's database settings before the log-on.
    bool start(const QString& specification, const QString& folder, int people, const QString& settings = QString())
    {
        bw_test_people::fill(server.database(), people);
        server.database().settings += settings;
        server.log_on().user_type = 5;
        server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>");
        if (!server.start())
            return false;
        const QString record = bw_sync_fixture::connection_record(server.port());
        connection = std::make_unique<test_connect>(record, folder + "/" + QString::number(server.port()) + "/",
                                                    bw_sync_fixture::connection_strings());
        // Real call time-outs: scaled to 200 ms, a loaded machine overruns them and
        // the dock sets its pages up again under the test.
        connection->scale = 1.0;
        dock = std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, specification,
                                         QList<bw_connect*>{connection.get()},
                                         bw_tag_record(record).get_tag("connection_id"), QString());
        page = dock->page_users;
        if (!page || !bw_sync_fixture::log_on_and_sync(*connection))
            return false;
        if (!bw_sync_fixture::wait_for([&] { return !connection->status_information_text.isEmpty(); }))
            return false;
        if (!bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() == people; }))
            return false;
        dock->combo_change(QStringLiteral("page_users"));
        dock->resize(1200, 900);
        dock->show();
        return QTest::qWaitForWindowExposed(dock.get());
    }

    // Every log file under the user's data folder and the test's folder.
    static QStringList log_texts(const QString& folder)
    {
        QStringList texts;
        for (const QString& root : {bw_tag_record::folder_path(0), folder})
        {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
            {
                const QString path = it.next();
                if (!path.contains(QLatin1String(".log")))
                    continue;
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    texts.append(QString::fromUtf8(file.readAll()));
            }
        }
        return texts;
    }

    static void click(QWidget* widget)
    {
        QVERIFY(widget && widget->isVisible() && widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    static int row_of(bw_page_users* page, const QString& bwid)
    {
        for (int row = 0; row < page->found_table->rowCount(); ++row)
        {
            if (page->found_table->item(row, 0)->text() == bwid)
                return row;
        }
        return -1;
    }
};
