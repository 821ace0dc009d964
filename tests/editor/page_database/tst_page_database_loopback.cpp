// The database settings page as a super user meets it: the test server on a
// loopback port, a real connection and dock; two settings changed and saved
// with Yes, and the server's push filling the form again.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_dock.h"
#include "bw_page_database.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_server_users_view.h"
#include "../admin_page/admin_view_clicks.h"
#include "test_connect.h"

class tst_page_database_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    void change_two_settings_and_save()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        bw_test_server& server = s.server;
        server.log_on().user_type = 5;
        server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name>");
        bw_tag_record settings(server.database().settings);
        settings.set_tag(QStringLiteral("service_name"), QStringLiteral("Old service"));
        settings.set_tag(QStringLiteral("number_of_users_to_return_in_a_search"), QStringLiteral("200"));
        server.database().settings = settings.data;
        QVERIFY(s.start(specification, folder.path()));
        bw_dock& dock = *s.dock;
        const QString record = bw_sync_fixture::connection_record(server.port());
        bw_page_database* page = dock.page_database;
        QVERIFY(page);
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(QStringLiteral("page_database"), QSize(1000, 800)));

        auto* service = page->findChild<QLineEdit*>(QStringLiteral("service_name"));
        auto* found = page->findChild<QSpinBox*>(QStringLiteral("number_of_users_to_return_in_a_search"));
        QVERIFY(service && found);
        QVERIFY(bw_sync_fixture::wait_for([&] { return service->text() == QLatin1String("Old service"); }));
        QCOMPARE(found->value(), 200);
        // Super-user settings are there for a super user.
        QVERIFY(page->findChild<QObject*>(QStringLiteral("bw_update_style")));

        service->setText(QStringLiteral("New service"));
        found->setValue(300);
        QVERIFY(dock.check_for_save(true));
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(answers.questions.at(0).endsWith(QStringLiteral("\n\nService name\nUsers found at most")));
        QVERIFY(!page->save_button->isEnabled());

        // The server's push fills the form again and enables saving.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->save_button->isEnabled(); }));
        QCOMPARE(server.count(QStringLiteral("db_settings_change")), 1);
        const bw_tag_record stored(server.database().settings);
        QCOMPARE(stored.get_tag(QStringLiteral("service_name")), QStringLiteral("New service"));
        QCOMPARE(stored.get_tag(QStringLiteral("number_of_users_to_return_in_a_search")), QStringLiteral("300"));
        QCOMPARE(service->text(), QStringLiteral("New service"));
        QCOMPARE(found->value(), 300);
        QVERIFY(!dock.check_for_save(true));
        QCOMPARE(answers.questions.size(), 1);

        // The style setting sends this editor's style folders; a second
        // connection to the database takes them into its own data folder.
        QVERIFY(!page->data_folder.isEmpty());
        auto write = [](const QString& path, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(page->data_folder + QStringLiteral("styles/house/style.q"), "house style");
        write(page->data_folder + QStringLiteral("styles/house/logo.png"), QByteArray(1200, 'L'));
        auto* style = page->findChild<QCheckBox*>(QStringLiteral("bw_update_style"));
        QVERIFY(style);
        style->setChecked(true);
        QVERIFY(dock.check_for_save(true));
        QVERIFY(bw_sync_fixture::wait_for([&] { return server.count(QStringLiteral("db_settings_change")) == 2; }));
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->save_button->isEnabled(); }));

        QTemporaryDir second_folder;
        const QString second_data = second_folder.path() + QStringLiteral("/data/");
        test_connect second(record, second_data, bw_sync_fixture::connection_strings());
        // Real call time-outs: scaled to 200 ms, a loaded machine overruns them.
        second.scale = 1.0;
        QVERIFY(bw_sync_fixture::log_on_and_sync(second));
        const QString styles = second.local_data.local_folder + QStringLiteral("styles/");
        QVERIFY(bw_sync_fixture::wait_for([&] { return QFile::exists(styles + QStringLiteral("house/style.q")); }));
        QFile logo(styles + QStringLiteral("house/logo.png"));
        QVERIFY(logo.open(QIODevice::ReadOnly));
        QCOMPARE(logo.readAll(), QByteArray(1200, 'L'));
    }

    // A setting typed and saved with the page's Save button; the server
    // holds the save unanswered and the line drops (where it is to be stored,
    // the line drops first and the server then stores it). The person is
    // told at once which setting was not confirmed. After connecting again
    // a save the server stored is told as stored; one it did not store is
    // told with the server's value and shown as a change not sent, which
    // only the person's Save sends. A setting typed after the save and not
    // saved is kept and told alike.
    void save_held_and_line_dropped_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored before the drop") << true;
        QTest::newRow("not stored") << false;
    }

    void save_held_and_line_dropped()
    {
        QFETCH(bool, stored);
        scripted_answers answers;
        bw_test_dock_session s;
        bw_test_server& server = s.server;
        server.log_on().user_type = 5;
        server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name>");
        bw_tag_record settings(server.database().settings);
        settings.set_tag(QStringLiteral("service_name"), QStringLiteral("Old service"));
        server.database().settings = settings.data;
        QTemporaryDir here;
        QVERIFY(s.start(specification, here.path()));
        bw_dock& dock = *s.dock;
        bw_page_database* page = dock.page_database;
        QVERIFY(page);
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(QStringLiteral("page_database"), QSize(1000, 800)));
        auto* service = page->findChild<QLineEdit*>(QStringLiteral("service_name"));
        QVERIFY(service);
        QVERIFY(bw_sync_fixture::wait_for([&] { return service->text() == QLatin1String("Old service"); }));

        QList<bw_test_request> waiting;
        server.set_handler(QStringLiteral("db_settings_change"), [&](const bw_test_request& request) {
            if (!waiting.isEmpty())
                return bw_test_server_users_view::of(server).answer(request);
            waiting.append(request);
            if (stored)
            {
                server.close_connection(request.connection);
                bw_test_server_users_view::of(server).answer(request);
            }
            return bw_test_reply::none();
        });
        service->setFocus();
        QTest::keyClick(service, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(service, QStringLiteral("Dropped service"));
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return !waiting.isEmpty(); }));
        // Where the save is not stored, another setting is typed since, not saved.
        auto* name = page->findChild<QLineEdit*>(QStringLiteral("db_name"));
        QVERIFY(name);
        const QString name_before = name->text();
        if (!stored)
        {
            name->setFocus();
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QStringLiteral("Kept name"));
            server.close_connection(waiting.first().connection);
        }
        const QString expected_server = stored ? QStringLiteral("Dropped service") : QStringLiteral("Old service");
        QCOMPARE(bw_tag_record(server.database().settings).get_tag(QStringLiteral("service_name")), expected_server);

        // Told well within the save's 40 s.
        QTRY_COMPARE_WITH_TIMEOUT(int(s.connection->state), int(disconnected), 5000);
        const auto opening = [&](const char* key) {
            return page->spec.get_tag(QLatin1String(key)).section(QStringLiteral("__field__"), 0, 0);
        };
        QVERIFY(!opening("save_unconfirmed_at_drop_warning").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(admin_view_clicks::told(&dock).contains(opening("save_unconfirmed_at_drop_warning")), 5000);
        QVERIFY2(admin_view_clicks::told(&dock).contains(QStringLiteral("Service name")), qPrintable(admin_view_clicks::told(&dock)));
        if (!stored)
            QVERIFY2(admin_view_clicks::told(&dock).contains(opening("unsent_kept_at_drop_warning")),
                     qPrintable(admin_view_clicks::told(&dock)));

        // Connected again with the dock's button, back on the page.
        const int sent_before = server.count(QStringLiteral("db_settings_change"));
        QTest::mouseClick(dock.connect_button, Qt::LeftButton);
        QVERIFY(s.wait_for_status());
        QTRY_VERIFY_WITH_TIMEOUT(s.connection->state == connected && !s.connection->synchronising, 20000);
        dock.combo_change(QStringLiteral("page_database"));
        QTRY_VERIFY(page->isVisible());
        const QString expected = opening(stored ? "save_stored_after_drop_warning" : "save_lost_unsent_warning");
        QVERIFY(!expected.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(admin_view_clicks::told(&dock).contains(expected), 20000);
        QVERIFY2(admin_view_clicks::told(&dock).contains(QStringLiteral("Service name")), qPrintable(admin_view_clicks::told(&dock)));
        if (!stored)
            QVERIFY2(admin_view_clicks::told(&dock).contains(QStringLiteral("Old service")), qPrintable(admin_view_clicks::told(&dock)));
        QCOMPARE(service->text(), QStringLiteral("Dropped service"));
        if (!stored)
        {
            QVERIFY2(admin_view_clicks::told(&dock).contains(opening("unsent_kept_after_drop_warning")),
                     qPrintable(admin_view_clicks::told(&dock)));
            QCOMPARE(name->text(), QStringLiteral("Kept name"));
        }
        // Nothing sent again on its own.
        const int alive = server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(server.count(QStringLiteral("stay_alive")) > alive, 20000);
        QCOMPARE(server.count(QStringLiteral("db_settings_change")), sent_before);
        QCOMPARE(bw_tag_record(server.database().settings).get_tag(QStringLiteral("service_name")), expected_server);
        if (stored)
        {
            QVERIFY(!dock.check_for_save(false));
            return;
        }
        // The person's Save sends it.
        QTRY_VERIFY(page->save_button->isEnabled());
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bw_tag_record(server.database().settings).get_tag(QStringLiteral("service_name")),
                                  QStringLiteral("Dropped service"), 20000);
        QCOMPARE(bw_tag_record(server.database().settings).get_tag(QStringLiteral("db_name")), QStringLiteral("Kept name"));
        QVERIFY(name_before != QStringLiteral("Kept name"));
        QTRY_VERIFY_WITH_TIMEOUT(page->save_button->isEnabled() && !page->awaits_echo(), 20000);
    }

    void one_day_reads_day_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("many");   // the suffix of every other number
        QTest::newRow("valid for") << "default_valid_for" << " days";
        QTest::newRow("results from") << "results_display_start_range_relative" << " days ago";
    }

    // A setting of one day, as the server holds it and as typed, reads "1 day".
    void one_day_reads_day()
    {
        QFETCH(QString, setting);
        QFETCH(QString, many);
        scripted_answers answers;
        bw_test_dock_session s;
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name>");
        bw_tag_record settings(s.server.database().settings);
        settings.set_tag(setting, QStringLiteral("1"));
        s.server.database().settings = settings.data;
        QVERIFY(s.start(specification, folder.path()));
        bw_page_database* page = s.dock->page_database;
        QVERIFY(page);
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(QStringLiteral("page_database"), QSize(1000, 800)));
        auto* days = page->findChild<QSpinBox*>(setting);
        QVERIFY(days);
        QVERIFY(bw_sync_fixture::wait_for([&] { return days->value() == 1; }));
        const QString one = many.mid(0, 4) + many.mid(5);   // " day" or " day ago"
        QCOMPARE(days->text(), QStringLiteral("1") + one);
        days->setFocus();
        QTest::keyClick(days, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(days, QStringLiteral("2"));
        QTRY_COMPARE(days->value(), 2);
        QCOMPARE(days->text(), QStringLiteral("2") + many);
        QTest::keyClick(days, Qt::Key_Down);
        QTRY_COMPARE(days->value(), 1);
        QCOMPARE(days->text(), QStringLiteral("1") + one);
    }
};

QTEST_MAIN(tst_page_database_loopback)
#include "tst_page_database_loopback.moc"
