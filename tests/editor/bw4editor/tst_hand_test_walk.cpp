// The README's first walk on the hand-test server, as a newcomer does it with
// the program as it installs: a first-time home, the welcome question
// answered Yes, File > Connections with a new connection typed in for the
// test server holding the administrator's data set (what bw_test_server_app
// --admin-data serves), Connect, Content > Create > Exam, its screens opened,
// Publish > Preview the exam, and the preview taken in chromium through
// Finish to its result page; then Publish > Export into a folder and the
// export taken the same way. Neither may tell the candidate that the answers
// could not be sent, and the editor warns of no missing results page.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "bw4editor.h"
#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen_tree.h"
#include "bw_tag_record.h"
#include "bw_test_admin_data.h"
#include "bw_test_page_server.h"
#include "bw_test_server.h"
#include "content_items.h"
#include "main_job_setup.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "node_script.h"
#include "tab_clicks.h"
#include "welcome_answer.h"
#include "yes_person.h"

namespace
{
// What a step of the window may take on a loaded machine.
constexpr int slow = 20000;
}

class tst_hand_test_walk : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    bw_test_server server;
    std::unique_ptr<bw4editor> window;
    yes_person person;
    QTemporaryDir work;
    bw_tag_record spec;

    bw_dock* dock() const { return window && !window->docks.isEmpty() ? window->docks.first() : nullptr; }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }
    QString text(const QString& key) const { return spec.get_tag(key); }

    static void click(QWidget* widget)
    {
        QVERIFY(widget);
        QTRY_VERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // A control of the dialog, its tab clicked first when it is on another.
    static void show_on_its_tab(QWidget* dialog, QWidget* control)
    {
        QVERIFY(control);
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int tab = 0; tab < tabs->count() && !control->isVisible(); ++tab)
                if (tabs->widget(tab)->isAncestorOf(control) && tabs->currentIndex() != tab)
                    click_tab(tabs, tab);
        QTRY_VERIFY2(control->isVisible(), qPrintable(control->objectName()));
    }

    // Clicked, its text selected with the keys and typed over, then Tab.
    static void type_over(QWidget* dialog, QWidget* field, const QString& typed)
    {
        show_on_its_tab(dialog, field);
        click(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // The taken run in chromium: the result shows the score's label and
    // nothing says the answers were not sent.
    void take(const QString& url, const QString& mode)
    {
        const QJsonArray expect{text(QStringLiteral("ob_results_text.score_text"))};
        const QJsonArray refuse{text(QStringLiteral("publish.comms_prob")).section(QLatin1Char('.'), 0, 0)};
        QVERIFY(!expect.at(0).toString().isEmpty() && !refuse.at(0).toString().isEmpty());
        const QString shots = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        const node_result result = run_node(
            QStringLiteral("walk_test.js"),
            {QStringLiteral("--url"), url, QStringLiteral("--mode"), mode, QStringLiteral("--name"), mode,
             QStringLiteral("--shots"), shots, QStringLiteral("--expect"),
             QString::fromUtf8(QJsonDocument(expect).toJson(QJsonDocument::Compact)), QStringLiteral("--refuse"),
             QString::fromUtf8(QJsonDocument(refuse).toJson(QJsonDocument::Compact))});
        qInfo("%s", qPrintable(result.output));
        QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    }

private slots:
    void initTestCase()
    {
        const QString missing = node_missing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(work.isValid());
        QVERIFY(fixture.make_program_folder(false));
        QVERIFY(fixture.add_build_utility(bw_edit::build_program_name(QStringLiteral("tst_hand_test_walk"))));
        begin_main_job(fixture, spec, &person);
        QVERIFY(!QTest::currentTestFailed());
        bw_test_admin_data::fill(server);
        QVERIFY(server.start());
    }

    void cleanupTestCase() { end_main_job(window); }

    // Step 1 and step 6's connection: Yes to the welcome question, then File
    // > Connections, New Connection, its port, address, user name and
    // password, and Connect.
    void connect_to_the_hand_test_server()
    {
        start_and_answer_yes(this, window, fixture.database_folder());
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->isVisible(), slow);
        QMenuBar* bar = window->menuBar();
        bool chosen = false;
        QTimer::singleShot(50, this, [this, &chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text() == text(QStringLiteral("main_app_strings.connections_menu_label")))
                {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            if (menu)
                menu->close();
        });
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions().at(0)).center());
        QTRY_VERIFY(chosen);
        QTRY_VERIFY(window->connections_dialog && window->connections_dialog->isVisible());
        bw_connections* dialog = window->connections_dialog;
        const int before = dialog->connections.size();
        QVERIFY2(before > 0, "the personal database's connection is listed");
        show_on_its_tab(dialog, dialog->new_connection_button);
        click(dialog->new_connection_button);
        QTRY_COMPARE(dialog->connections.size(), before + 1);
        type_over(dialog, dialog->port, QString::number(server.port()));
        QTRY_COMPARE(dialog->port->value(), int(server.port()));
        type_over(dialog, dialog->address, bw_test_server::address());
        type_over(dialog, dialog->username, bw_test_admin_data::owner_name());
        type_over(dialog, dialog->password, bw_test_admin_data::owner_password());
        show_on_its_tab(dialog, dialog->connect_button);
        click(dialog->connect_button);
        QTRY_VERIFY_WITH_TIMEOUT(server.last_session().logged_on, slow);
        dialog->close();
        // The dock shows the new connection's pages.
        bw_connect* connection = nullptr;
        for (bw_connect* each : window->connections)
            if (each && each->connection_record.get_tag(QStringLiteral("address")) == bw_test_server::address())
                connection = each;
        QVERIFY(connection);
        QTRY_VERIFY_WITH_TIMEOUT(connection->state == connected, slow);
        QComboBox* combo = dock()->connection_combo;
        QTRY_VERIFY(combo->count() > 1);
        const int index = combo->currentIndex() == 0 ? 1 : combo->currentIndex();
        combo->setFocus();
        for (int n = 0; n < combo->count() && combo->currentIndex() != index; ++n)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(combo->currentIndex(), index);
        // Its Content page, from the dock's page list once the log-on has
        // told the user's rights.
        QComboBox* pages = dock()->page_combo;
        const QString content = text(QStringLiteral("page_content_name"));
        QTRY_VERIFY_WITH_TIMEOUT(pages->findText(content) >= 0, slow);
        const int wanted = pages->findText(content);
        pages->setFocus();
        for (int n = 0; n < pages->count() && pages->currentIndex() != wanted; ++n)
            QTest::keyClick(pages, pages->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(pages->currentIndex(), wanted);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->isVisible() && !page()->content_list.isEmpty(), slow);
    }

    // Step 6: Content > Create > Exam, its screens opened, Publish > Preview
    // the exam, and the preview finished in chromium.
    void preview_ends_on_its_result_page()
    {
        QVERIFY(page());
        QString made;
        create_and_view(page(), text(QStringLiteral("content_page.create_button_exam_label")), made);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!made.isEmpty());
        QTabWidget* tabs = page()->tab_widget;
        int screens = -1;
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab).remove(QLatin1Char('&')) == text(QStringLiteral("content_page.screen_tab_label")))
                screens = tab;
        QVERIFY(screens >= 0);
        click_tab(tabs, screens);
        QTRY_VERIFY_WITH_TIMEOUT(editor() && editor()->content_record.get_tag(QStringLiteral("bwid")) == made, slow);
        QTRY_VERIFY_WITH_TIMEOUT(editor()->tree && editor()->tree->topLevelItemCount() > 0, slow);
        QString address;
        editor()->open_browser = [&address](QString, QString url) { address = url; };
        choose_from_menu(editor()->publish_button, text(QStringLiteral("publish.preview_exam")) + QLatin1Char(' ')
                                                       + text(QStringLiteral("publish.web_browser")));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!address.isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        editor()->open_browser = nullptr;
        qInfo("asked before the preview: %s", qPrintable(person.questions.join(QStringLiteral(" | "))));
        QVERIFY2(!person.warnings.contains(text(QStringLiteral("publish.no_results_page"))),
                 qPrintable(person.warnings.join(QLatin1Char('\n'))));
        take(address, QStringLiteral("preview"));
    }

    // Step 4 on the same exam: Publish > Export into a folder, its
    // index.html served from 127.0.0.1 and finished in chromium.
    void export_ends_on_its_result()
    {
        QVERIFY(editor());
        person.export_folder = work.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(person.export_folder));
        choose_from_menu(editor()->publish_button, text(QStringLiteral("publish.publish_export")));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(person.export_folder + QStringLiteral("/index.html")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        bw_test_page_server pages(person.export_folder);
        QVERIFY(pages.listen());
        take(pages.url(QStringLiteral("index.html")), QStringLiteral("export"));
    }
};

QTEST_MAIN(tst_hand_test_walk)
#include "tst_hand_test_walk.moc"
