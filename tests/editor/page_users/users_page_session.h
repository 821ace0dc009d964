#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <memory>

#include "bw_dock.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"
#include "bw_view_button.h"

// The users page as a new user meets it: the test server on a loopback port
// holding made-up people, a real connection logged on as a super user and a
// real dock showing the page.
class users_page_session : public bw_test_dock_session
{
public:
    bw_page_users* page = nullptr;

    // `settings` joins the server's database settings before the log-on.
    bool start(const QString& specification, const QString& folder, int people, const QString& settings = QString(),
               QSize size = QSize(1200, 900))
    {
        bw_test_people::fill(server.database(), people);
        server.database().settings += settings;
        server.log_on().user_type = 5;
        server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>");
        if (!bw_test_dock_session::start(specification, folder))
            return false;
        page = dock->page_users;
        if (!page || !wait_for_status())
            return false;
        if (!bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() == people; }))
            return false;
        return show_page(QStringLiteral("page_users"), size);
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

    // A user found with every user and opened with its view button, as a person does.
    static void view_user(bw_page_users* page, const QString& bwid)
    {
        page->find_button_slot(true);
        const int row = row_of(page, bwid);
        QVERIFY2(row >= 0, qPrintable(bwid));
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        click(page->view_button(row));
        QTRY_COMPARE(page->tab_widget->currentIndex(), 1);
    }
};
