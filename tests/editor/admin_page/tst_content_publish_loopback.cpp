// Publishing a new version from the content page as a new user does it: the
// test server on a loopback port holding made-up people and content and one
// exam that builds, a real connection and dock, the real build utility; the
// exam found by name, opened by its view button, published from its screens
// tab; the upload's 100 parts move the progress, the new-version command
// follows the last, and the server's echo of the new version opens the
// editor again on it, after which the connection synchronises.
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_ask_user.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_publish_session.h"
#include "bw_test_server_upload.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"
#include "bw_view_button.h"
#include "scripted_answers.h"

namespace
{
// The publish check asks with a warning question; the user says yes.
class publishing_user : public scripted_answers
{
public:
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        return question(parent, title, message);
    }
};

// The tree's top-level items as "kind:version:checked".
QStringList versions_shown(const bw_edit* editor)
{
    QStringList shown;
    for (int i = 0; editor->tree && i < editor->tree->topLevelItemCount(); ++i)
    {
        const auto* item = dynamic_cast<const bw_tree_item*>(editor->tree->topLevelItem(i));
        if (!item)
            continue;
        shown << QStringLiteral("%1:%2:%3")
                     .arg(int(item->item_type))
                     .arg(item->value)
                     .arg(item->checkState(0) == Qt::Checked ? 1 : 0);
    }
    return shown;
}
} // namespace

class tst_content_publish_loopback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir program_folder;
    QString specification;

private slots:
    void initTestCase()
    {
        bw_time_scale::set_factor(0.01);
        QFile file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        QVERIFY(bw_test_publish_session::use_real_build_program(program_folder.path()));
        QDir::setCurrent(program_folder.path());
    }

    void a_new_version_from_the_content_page_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("active exam") << 1;
        QTest::newRow("inactive exam") << 0;
    }

    void a_new_version_from_the_content_page()
    {
        QFETCH(int, status);
        publishing_user answers;
        bw_test_publish_session s;
        bw_test_people::fill(s.server.database(), 12);
        QVERIFY(s.start(specification));
        bw_page_content* page = s.page;
        bw_edit* editor = s.editor();
        const QString exam = bw_test_publish_session::content_id();
        if (status != 1)
        {
            // Made inactive by another administrator meanwhile.
            const qint64 log = s.server.database().change(QStringLiteral("content_records"), exam, {QStringLiteral("status")},
                                                          QStringLiteral("<status>%1</status>").arg(status));
            QVERIFY(s.server.push(
                bw_test_pack_builder::sync_update_message(s.server.database(), QStringLiteral("content_records"), {log})));
            QVERIFY(bw_sync_fixture::wait_for([&]() {
                const int index = page->content_index(exam);
                return index >= 0 && page->content_list.at(index).status == status;
            }));
        }

        // Found by a word of its name among the other content, opened by its view button.
        QWidget* window = page->window();
        window->resize(1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        page->tab_widget->setCurrentIndex(0);
        QTest::keyClicks(page->find_name.line_edit, QStringLiteral("every"));
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 1);
        QCOMPARE(page->found_table->item(0, 0)->text(), exam);
        bw_view_button* view = page->view_button(0);
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(page->tab_widget->currentWidget(), static_cast<QWidget*>(editor));
        QCOMPARE(editor->content_id, exam);
        // The next version, then the published versions 1 and 0 with 2 current (none of them held here).
        const QString next = QString::number(int(e_tree_item_type::next_version)) + QStringLiteral(":-1:0");
        const QString old = QString::number(int(e_tree_item_type::old_version));
        QCOMPARE(versions_shown(editor), (QStringList{next, old + ":1:0", old + ":0:0"}));
        QVERIFY(s.prepare_build());

        // The dialog shows each part's progress as the page relays it.
        QList<int> moved;
        connect(s.connection.get(), &bw_connect::upload_change, this, [&](int part) {
            QProgressDialog* dialog = editor->build_link.build_progress_dialog;
            moved << (dialog ? dialog->value() - part : -1000);
        });
        QSignalSpy syncs(page, &bw_page_content::call_to_sync_update);
        QString confirm = editor->text(QStringLiteral("publish.publish_confirm"));
        if (status != 1)
            confirm += QStringLiteral("\n\n") + editor->text(QStringLiteral("publish.publish_but_inactive_warning"));
        QVERIFY2(s.publish(9,
                           [&]() {
                               return s.messages.contains(confirm)
                                      && versions_shown(editor).value(1).endsWith(QLatin1String(":2:1"));
                           }),
                 qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
        // Asked first whether to publish (then about the exam's screens, which have faults).
        QCOMPARE(answers.questions.value(0), editor->text(QStringLiteral("publish_check")));
        // Titled with the connection it publishes on, as the editor's other questions.
        QVERIFY(!page->connection_name.isEmpty());
        QCOMPARE(answers.titles.value(0),
                 editor->text(QStringLiteral("application_title")) + QStringLiteral(": ") + page->connection_name);
        QCOMPARE(moved, QVector<int>(100, 0).toList());
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_upload_part")), 100);

        // One new-version command, after the last part, naming the uploaded file.
        const QList<bw_test_request> settings = s.server.requests_for(QStringLiteral("editor_c_edit_new_version_settings"));
        QCOMPARE(settings.size(), 1);
        QVERIFY(settings.first().sequence > s.server.requests_for(QStringLiteral("editor_c_edit_upload_part")).last().sequence);
        const QList<bw_test_server_upload::upload> kept = bw_test_server_upload::of(s.server).kept();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bw_tag_record(settings.first().message).get_tag(QStringLiteral("content0.change_data.version2.version_file")),
                 kept.first().file_name);
        QVERIFY(editor->build_link.new_version_command.isEmpty());

        // The echo opened the editor again: version 2 is held here, current and ticked.
        const QString held = QString::number(int(e_tree_item_type::old_version_local));
        QCOMPARE(versions_shown(editor), (QStringList{next, held + ":2:1", old + ":1:0", old + ":0:0"}));
        QCOMPARE(editor->current_version, 2);
        QCOMPARE(editor->content_record.get_tag(QStringLiteral("version2.version_file")), kept.first().file_name);
        QCOMPARE(page->content_list.at(page->current_index).record.get_tag(QStringLiteral("current_version")),
                 QStringLiteral("2"));
        QCOMPARE(page->tab_widget->currentWidget(), static_cast<QWidget*>(editor));
        QVERIFY(!editor->updating);
        // The next version keeps its screens.
        QCOMPARE(editor->tree->topLevelItem(0)->childCount(), 4);

        // The confirmation asks the connection to synchronise at once: one
        // stay-alive follows the command (a later one of the test's own comes
        // after any other that was sent).
        QCOMPARE(syncs.count(), 1);
        QCOMPARE(s.messages.count(confirm), 1);
        auto alive_since = [&]() {
            int count = 0;
            for (const bw_test_request& request : s.server.requests_for(QStringLiteral("stay_alive")))
                count += request.sequence > settings.first().sequence ? 1 : 0;
            return count;
        };
        QVERIFY(bw_sync_fixture::wait_for([&]() { return alive_since() == 1; }));
        s.connection->activity_timer_slot();
        QVERIFY(bw_sync_fixture::wait_for([&]() { return alive_since() >= 2; }));
        QCOMPARE(alive_since(), 2);
    }
};

QTEST_MAIN(tst_content_publish_loopback)
#include "tst_content_publish_loopback.moc"
