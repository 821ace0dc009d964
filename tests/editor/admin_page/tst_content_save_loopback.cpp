// Saving an exam's settings and its screens together, as a new user meets it:
// the test server on a loopback port holding made-up people and content and
// an exam with screens, a real connection and dock; on the screens tab the
// author renames a screen in the tree and types a new content id, then saves
// (the editor's save button, or moving to another tab): at most one question
// for both unless it is declined, and the page's command and the editor's
// screen command each reach the server once; their echoes leave nothing
// pending. A rename still to be saved when another author publishes the exam
// is saved, not lost, as the editor opens the exam again. A results rule
// added or removed and then declined before a preview is gone from the
// screen at once, as it is from what is built and stored.
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_publish_session.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"
#include "bw_view_button.h"
#include "menu_choice.h"
#include "scripted_answers.h"
#include "tab_clicks.h"

class tst_content_save_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir program_folder;

    static QString held(bw_test_server& server, const QString& table, const QString& bwid, const QString& key)
    {
        return bw_tag_record(server.database().record(table, bwid)).get_tag(key);
    }

    // Renamed as the author does it: clicked, F2, typed, Return.
    static void rename(bw_edit* editor, QTreeWidgetItem* item, const QString& name)
    {
        editor->tree->scrollToItem(item);
        QTest::mouseClick(editor->tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          editor->tree->visualItemRect(item).center());
        QCOMPARE(editor->tree->currentItem(), item);
        editor->tree->setFocus();
        QTest::keyClick(editor->tree, Qt::Key_F2);
        QLineEdit* line = editor->tree->findChild<QLineEdit*>();
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, name);
        // The item view commits an in-place edit once the key's events are over.
        QTest::keyClick(line, Qt::Key_Return);
    }

    static QString screen_name(bw_edit* editor, int position)
    {
        QTreeWidgetItem* next = editor->tree ? editor->tree->topLevelItem(0) : nullptr;
        return next && next->child(position) ? next->child(position)->text(0) : QString();
    }

    // The ids of the rules table's ticked rows, top to bottom.
    static QStringList ticked_rules(QTableWidget* table)
    {
        QStringList ids;
        for (int row = 0; row < table->rowCount(); ++row)
        {
            const QTableWidgetItem* tick = table->item(row, 1);
            const QTableWidgetItem* id = table->item(row, 0);
            if (tick && tick->checkState() == Qt::Checked)
                ids << (id ? id->text() : QString());
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(0.01);
        // A preview runs the real build utility.
        QVERIFY(bw_test_publish_session::use_real_build_program(program_folder.path()));
        QDir::setCurrent(program_folder.path());
    }

    void settings_and_screens_saved_together_data()
    {
        QTest::addColumn<QString>("how");          // "save button" or "view tab"
        QTest::addColumn<bool>("auto_save");       // the editor's "do not ask for save", on for a new user
        QTest::addColumn<QList<bool>>("replies");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("page_sent");
        QTest::addColumn<bool>("screens_sent");
        const QList<bool> yes{true};
        const QList<bool> no{false, false};
        QTest::newRow("save button: nothing asked") << "save button" << true << yes << 0 << true << true;
        QTest::newRow("save button, asking editor: nothing asked") << "save button" << false << yes << 0 << true << true;
        QTest::newRow("view tab: asked once") << "view tab" << true << yes << 1 << true << true;
        QTest::newRow("view tab, asking editor: asked once") << "view tab" << false << yes << 1 << true << true;
        // No to the page's question drops its changes; the screens follow the editor's own choice.
        QTest::newRow("view tab, declined: screens saved unasked") << "view tab" << true << no << 1 << false << true;
        QTest::newRow("view tab, asking editor, declined twice") << "view tab" << false << no << 2 << false << false;
    }

    void settings_and_screens_saved_together()
    {
        QFETCH(QString, how);
        QFETCH(bool, auto_save);
        QFETCH(QList<bool>, replies);
        QFETCH(int, questions);
        QFETCH(bool, page_sent);
        QFETCH(bool, screens_sent);
        scripted_answers answers;
        answers.answers = replies;
        bw_test_publish_session s;
        bw_test_people::fill(s.server.database(), 12);
        QVERIFY(s.start(specification));
        bw_page_content* page = s.page;
        bw_edit* editor = s.editor();
        const QString exam = bw_test_publish_session::content_id();
        const QString stored_cuid = held(s.server, QStringLiteral("content_records"), exam, QStringLiteral("cuid"));
        QWidget* window = page->window();
        window->resize(1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Found by a word of its name, opened on the screens tab.
        QTest::keyClicks(page->find_name.line_edit, QStringLiteral("every"));
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 1);
        bw_view_button* view = page->view_button(0);
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(page->tab_widget->currentWidget(), static_cast<QWidget*>(editor));
        QVERIFY(editor->auto_save_action);
        if (editor->auto_save_action->isChecked() != auto_save)
            editor->auto_save_action->trigger();
        QCOMPARE(editor->auto_save_action->isChecked(), auto_save);

        // A screen renamed in the tree.
        QTreeWidgetItem* next = editor->tree->topLevelItem(0);
        QVERIFY(next && next->childCount() > 0);
        auto* first = dynamic_cast<bw_tree_item*>(next->child(0));
        QVERIFY(first);
        const QString screen = first->id;
        const QString stored_name = held(s.server, QStringLiteral("content_edit"), screen, QStringLiteral("screen_id"));
        QCOMPARE(first->text(0), stored_name);
        rename(editor, first, QStringLiteral("Opening"));
        QTRY_COMPARE(first->text(0), QStringLiteral("Opening"));
        // A setting of the exam, which the page keeps with the view and access tabs' changes.
        QLineEdit* cuid = editor->cuid.line_edit;
        QVERIFY(cuid);
        cuid->setFocus();
        cuid->selectAll();
        QTest::keyClicks(cuid, QStringLiteral("Tides 2"));
        QCOMPARE(page->change_queue.size(), 1);

        if (how == QLatin1String("save button"))
            QTest::mouseClick(editor->save_button, Qt::LeftButton);
        else
            QTest::mouseClick(page->tab_widget->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              page->tab_widget->tabBar()->tabRect(1).center());
        const QString asked = page->page_spec.get_tag(QStringLiteral("details_have_changed_warning"));
        QVERIFY(!asked.isEmpty());
        QCOMPARE(answers.questions, QVector<QString>(questions, asked).toList());
        QVERIFY(page->change_queue.isEmpty());

        // What was sent arrives, and its echo comes back.
        if (page_sent)
            QVERIFY(bw_sync_fixture::wait_for([&]() {
                return page->content_list.at(page->current_index).record.get_tag(QStringLiteral("cuid"))
                       == QLatin1String("tides2");
            }));
        if (screens_sent)
            QVERIFY(bw_sync_fixture::wait_for([&]() {
                for (const version_entry& entry : editor->version_list)
                    for (const QPointer<bw_screen>& shown : entry.screens)
                        if (entry.version == -1 && shown && shown->screen_id == screen)
                            return shown->saved_data.get_tag(QStringLiteral("screen_id")) == QLatin1String("Opening");
                return false;
            }));
        // A later round trip has nothing before it that was not counted.
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        QVERIFY(bw_sync_fixture::wait_for([&]() { return s.server.count(QStringLiteral("stay_alive")) > alive; }));
        QCOMPARE(s.server.count(QStringLiteral("editor_content_change")), page_sent ? 1 : 0);
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_change")), screens_sent ? 1 : 0);
        QCOMPARE(held(s.server, QStringLiteral("content_records"), exam, QStringLiteral("cuid")),
                 page_sent ? QStringLiteral("tides2") : stored_cuid);
        QCOMPARE(held(s.server, QStringLiteral("content_edit"), screen, QStringLiteral("screen_id")),
                 screens_sent ? QStringLiteral("Opening") : stored_name);
        // The tree shows the name the screen holds.
        QCOMPARE(screen_name(editor, 0), screens_sent ? QStringLiteral("Opening") : stored_name);
        if (page_sent)
            QVERIFY(s.server.requests_for(QStringLiteral("editor_content_change"))
                        .first()
                        .message.contains(QStringLiteral("<content0><bwid>") + exam
                                          + QStringLiteral("</bwid><change_list><tag>cuid</tag></change_list>")));

        // Nothing is left to send: a later save asks nothing and sends nothing.
        QVERIFY(!page->check_for_save(true));
        QCOMPARE(answers.questions.size(), questions);
        // Saving is on again once the echoes are in.
        QVERIFY(bw_sync_fixture::wait_for([&]() { return editor->save_button->isEnabled(); }));
    }
    void a_pending_rename_through_another_publish()
    {
        scripted_answers answers;
        bw_test_publish_session s;
        QVERIFY(s.start(specification));
        bw_page_content* page = s.page;
        bw_edit* editor = s.editor();
        const QString exam = bw_test_publish_session::content_id();
        QWidget* window = page->window();
        window->resize(1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        page->view_button_slot(exam);
        QCOMPARE(page->tab_widget->currentWidget(), static_cast<QWidget*>(editor));
        auto* first = dynamic_cast<bw_tree_item*>(editor->tree->topLevelItem(0)->child(0));
        QVERIFY(first);
        const QString screen = first->id;
        rename(editor, first, QStringLiteral("Opening"));
        QTRY_COMPARE(screen_name(editor, 0), QStringLiteral("Opening"));
        QCOMPARE(editor->change_sets.size(), 1);

        // Another author publishes the exam meanwhile: the editor opens it again.
        const int versions = editor->tree->topLevelItemCount();
        const qint64 log = s.server.database().change(
            QStringLiteral("content_records"), exam, {QStringLiteral("version2"), QStringLiteral("current_version")},
            QStringLiteral("<version2><version_file>v2</version_file><version_name>Theirs</version_name>"
                           "<version_instigator><in_id>u-2</in_id></version_instigator></version2>"
                           "<current_version>2</current_version>"));
        QVERIFY(s.server.push(
            bw_test_pack_builder::sync_update_message(s.server.database(), QStringLiteral("content_records"), {log})));
        QVERIFY(bw_sync_fixture::wait_for([&]() { return editor->tree->topLevelItemCount() == versions + 1; }));

        // Leaving the renamed screen as the tree is rebuilt saved the rename
        // (unasked, the editor's default): one command, and its echo shows it.
        QVERIFY(bw_sync_fixture::wait_for(
            [&]() { return held(s.server, QStringLiteral("content_edit"), screen, QStringLiteral("screen_id")) == "Opening"; }));
        QVERIFY(bw_sync_fixture::wait_for([&]() { return screen_name(editor, 0) == QLatin1String("Opening"); }));
        QVERIFY(!page->check_for_save(false));
        QCOMPARE(s.server.count(QStringLiteral("editor_c_edit_change")), 1);
        QVERIFY(answers.questions.isEmpty());
    }

    void a_declined_rule_change_is_not_shown_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("a rule added") << 3;
        QTest::newRow("a rule removed") << 1;
    }

    // Publish > Preview with a rule change not saved, No to saving it: the
    // preview is built from the stored rules, and the table shows them too.
    void a_declined_rule_change_is_not_shown()
    {
        QFETCH(int, row);
        scripted_answers answers;
        bw_test_publish_session s;
        QVERIFY(s.start(specification));
        bw_page_content* page = s.page;
        bw_edit* editor = s.editor();
        const QString exam = bw_test_publish_session::content_id();
        const QString stored_rules = held(s.server, QStringLiteral("content_records"), exam, QStringLiteral("pass_rules"));
        const QStringList stored_list = bw_tag_record(stored_rules).get_tag_list_skip_empty(
            QStringLiteral("rule_list"), QStringLiteral(","));
        QCOMPARE(stored_list.size(), 3);
        const QString asked = page->page_spec.get_tag(QStringLiteral("details_have_changed_warning"));
        // No to saving the details; Yes to whatever the preview's checks ask.
        answers.while_asking = [&]() {
            if (answers.questions.last() == asked)
                answers.answers.prepend(false);
        };
        // The content page in the dock, as a person opens it.
        s.dock->combo_change(QStringLiteral("page_content"));
        QWidget* window = page->window();
        window->resize(1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(page->isVisible());
        QTest::keyClicks(page->find_name.line_edit, QStringLiteral("every"));
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 1);
        QTest::mouseClick(page->view_button(0), Qt::LeftButton);
        QCOMPARE(page->tab_widget->currentWidget(), static_cast<QWidget*>(editor));
        QVERIFY(s.prepare_build());
        QTreeWidget* tree = editor->tree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        click_tab(editor->tabs, 0);
        QTableWidget* rules = editor->results_rules_table;
        QVERIFY(rules);
        QCOMPARE(ticked_rules(rules), stored_list);

        // The If cell's tick, clicked as the author does.
        const Qt::CheckState before = rules->item(row, 1)->checkState();
        rules->scrollToItem(rules->item(row, 1));
        const QRect cell = rules->visualRect(rules->model()->index(row, 1));
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 10, cell.center().y()));
        QTRY_VERIFY(rules->item(row, 1)->checkState() != before);
        QCOMPARE(ticked_rules(rules).size(), stored_list.size() + (before == Qt::Checked ? -1 : 1));
        QCOMPARE(page->change_queue.size(), 1);

        QString address;
        editor->open_browser = [&address](QString, QString url) { address = url; };
        choose_from_menu(editor->publish_button, editor->text(QStringLiteral("publish.preview_exam")) + QLatin1Char(' ')
                                                     + editor->text(QStringLiteral("publish.web_browser")));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(QTest::qWaitFor([&]() { return !address.isEmpty() && s.idle(); }, 60000),
                 qPrintable(s.messages.join(QLatin1Char('\n')) + s.warnings.join(QLatin1Char('\n'))));
        editor->open_browser = nullptr;
        QCOMPARE(answers.questions.count(asked), 1);
        QVERIFY(page->change_queue.isEmpty());

        // Shown as stored, at once: the declined tick is gone from the table.
        QCOMPARE(ticked_rules(rules), stored_list);
        QCOMPARE(rules->item(row, 1)->checkState(), before);

        // Nothing of it is left to ask about or to send, and the server holds the old rules.
        const int questions = answers.questions.size();
        QVERIFY(!page->check_for_save(true));
        page->tab_widget->setCurrentIndex(1);
        QCOMPARE(answers.questions.size(), questions);
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        QVERIFY(bw_sync_fixture::wait_for([&]() { return s.server.count(QStringLiteral("stay_alive")) > alive; }));
        QCOMPARE(s.server.count(QStringLiteral("editor_content_change")), 0);
        QCOMPARE(held(s.server, QStringLiteral("content_records"), exam, QStringLiteral("pass_rules")), stored_rules);
    }
};

QTEST_MAIN(tst_content_save_loopback)
#include "tst_content_save_loopback.moc"
