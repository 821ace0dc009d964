// The example exam of a first-time home's personal database, with the program
// as it installs: the welcome question's Yes shows it, it opens with every
// screen and object it lists, its answers and marks give full marks to the
// right answers in the editor's own preview and less to wrong ones, and the
// real build utility exports and previews it with every word and label
// filled in, its results page too.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_connect.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_marks_array.h"
#include "bw_object.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table.h"
#include "bw_table_widget.h"
#include "bw_tag_record.h"
#include "bw_test_built_pages.h"
#include "bw_tree_item.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "welcome_answer.h"
#include "yes_person.h"

namespace
{
// Questions are answered Yes, and kept: the example must raise none.
using author = yes_person;

// The figure of the results pane's line that starts with the label (the last
// decimal on it, after any limits).
QString figure(const QString& pane, const QString& label)
{
    static const QRegularExpression decimal(QStringLiteral("-?\\d+\\.\\d\\d"));
    for (const QString& line : pane.split(QLatin1Char('\n')))
        if (line.startsWith(label))
        {
            QString last;
            for (auto it = decimal.globalMatch(line.mid(label.size())); it.hasNext();)
                last = it.next().captured(0);
            return last;
        }
    return QString();
}

// The entry of a menu or field with the highest mark, or the lowest.
int entry_by_mark(const QList<bw_marks_array::entry>& entries, bool best)
{
    int chosen = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (chosen < 0 || (best ? entries.at(i).mark > entries.at(chosen).mark : entries.at(i).mark < entries.at(chosen).mark))
            chosen = i;
    return chosen;
}
}

class tst_example_exam : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    author person;
    QTemporaryDir work;

    bw_dock* dock() const { return window && !window->docks.isEmpty() ? window->docks.first() : nullptr; }
    void picture(const QString& name)
    {
        const QString folder = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + QStringLiteral("/example_exam_") + name + QStringLiteral(".png"));
    }

    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }

    QList<bw_screen*> screens() const
    {
        QList<bw_screen*> list;
        if (editor() && !editor()->version_list.isEmpty())
            for (const auto& screen : editor()->version_list.first().screens)
                if (screen)
                    list.append(screen);
        return list;
    }

    bw_screen* open_screen(int index)
    {
        QTreeWidgetItem* item = editor()->tree->topLevelItem(0)->child(index);
        auto* screen_item = dynamic_cast<bw_tree_item*>(item);
        if (!screen_item)
            return nullptr;
        editor()->tree->setCurrentItem(item);
        editor()->tabs->setCurrentIndex(3);
        // The screen shows once its pictures (its style's among them) have
        // come, as a person sees it.
        bw_screen* shown = nullptr;
        const bool came = QTest::qWaitFor(
            [&] {
                for (bw_screen* screen : screens())
                    if (screen->screen_id == screen_item->id && screen->shown)
                        shown = screen;
                return shown != nullptr;
            },
            20000);
        return came ? shown : nullptr;
    }

    // Answers every answering object of the shown screen with its best
    // answer, or with its worst.
    static void answer(bw_screen* screen, bool best)
    {
        bw_object* chosen_button = nullptr;
        for (const QPointer<bw_object>& object : screen->objects)
        {
            if (!object)
                continue;
            const auto entries = bw_marks_array::read_entries(object->data.get_tag(QStringLiteral("marks_array")), false);
            if (object->otype == 4)
            {
                const qint64 mark = object->data.get_tag_int(QStringLiteral("mark_if_selected"));
                const qint64 held = chosen_button ? chosen_button->data.get_tag_int(QStringLiteral("mark_if_selected")) : 0;
                if (!chosen_button || (best ? mark > held : mark < held))
                    chosen_button = object;
            }
            else if (object->otype == 7)
                object->menu_answer_change(entry_by_mark(entries, best));
            else if (object->otype == 8)
                object->field_answer_change(best ? entries.at(entry_by_mark(entries, true)).text : QStringLiteral("12345"));
        }
        if (chosen_button)
            chosen_button->toggle_selected();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(fixture.make_program_folder(false));
        QVERIFY(fixture.add_build_utility(bw_edit::build_program_name(QStringLiteral("tst_example_exam"))));
        bw_tag_record::set_program_folder(fixture.program_folder());
        fixture.clear_data_folder();
        bw_ask_user::install(&person);
    }

    void cleanupTestCase()
    {
        window.reset();
        bw_ask_user::install(nullptr);
        bw_tag_record::set_program_folder(QString());
    }

    // The first start asks whether to build content; Yes shows the example
    // on the content page's screens tab.
    void welcome_question_shows_the_example()
    {
        start_and_answer_yes(this, window, fixture.database_folder());
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(page());
        QTRY_VERIFY(page()->isVisible());
        QTRY_VERIFY(page()->current_index >= 0 && page()->current_index < page()->content_list.size());
        const bw_tag_record& shown = page()->content_list.at(page()->current_index).record;
        QCOMPARE(shown.get_tag_int(QStringLiteral("c_type"), -1), qint64(1));
        QVERIFY2(shown.get_tag(QStringLiteral("name")).contains(QStringLiteral("example"), Qt::CaseInsensitive),
                 qPrintable(shown.get_tag(QStringLiteral("name"))));
        QCOMPARE(page()->tab_widget->currentIndex(), page()->last_content_tab);
        QVERIFY(page()->tab_widget->currentWidget()->isAncestorOf(editor()));
        QVERIFY(editor()->tree->topLevelItemCount() > 0);
        QVERIFY(editor()->tree->topLevelItem(0)->childCount() >= 2);
        picture(QStringLiteral("welcome_yes"));
    }

    // The personal database holds the example as the editor stores content,
    // and every screen and object it lists opens.
    void example_opens_whole()
    {
        bw_connect* personal = nullptr;
        for (bw_connect* connection : window->connections)
            if (connection && connection->local_data.is_local)
                personal = connection;
        QVERIFY(personal && personal->content_records_table && personal->content_edit_table);
        QStringList exams;
        for (qint64 row = 0; row < personal->content_records_table->row_count; ++row)
        {
            const bw_tag_record record(personal->content_records_table->get_record_at(row));
            if (!record.is_empty())
                exams.append(record.get_tag(QStringLiteral("bwid")));
        }
        QCOMPARE(exams.size(), 1);
        const bw_tag_record content(personal->content_records_table->get_record(exams.first()));
        QCOMPARE(content.get_tag(QStringLiteral("bwid")), page()->content_list.at(page()->current_index).bwid);
        QVERIFY(content.get_tag(QStringLiteral("description")).contains(QStringLiteral("example"), Qt::CaseInsensitive));
        QCOMPARE(content.get_tag(QStringLiteral("cuid")).size(), 6);

        const QStringList listed = content.get_tag_list(QStringLiteral("screen_list"), QStringLiteral(","));
        QVERIFY(listed.size() >= 2 && listed.size() <= 5);
        // Screens as a server's store gives them: a status each, their item named.
        for (const QString& id : listed)
        {
            const bw_tag_record stored(personal->content_edit_table->get_record(id));
            QCOMPARE(stored.get_tag(QStringLiteral("bwid")), id);
            QCOMPARE(stored.get_tag(QStringLiteral("status")), QStringLiteral("1"));
            QCOMPARE(stored.get_tag(QStringLiteral("content_id")), exams.first());
        }
        QVERIFY(!editor()->cidhash_stale);
        QCOMPARE(screens().size(), listed.size());
        QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
        QCOMPARE(next->childCount(), listed.size());
        QSet<int> kinds;
        for (int i = 0; i < listed.size(); ++i)
        {
            QCOMPARE(dynamic_cast<bw_tree_item*>(next->child(i))->id, listed.at(i));
            bw_screen* screen = open_screen(i);
            QVERIFY(screen);
            QVERIFY(screen->unread_elements.isEmpty());
            editor()->tabs->setCurrentIndex(2);
            QTest::qWait(300);
            picture(QStringLiteral("screen_%1_layout").arg(i + 1));
            QVERIFY(screen->objects.size() >= 2);
            QCOMPARE(screen->objects.size(), screen->saved_data.get_tag(QStringLiteral("object_list")).count(QStringLiteral("</bw_object-")));
            for (const QPointer<bw_object>& object : screen->objects)
                kinds.insert(object->otype);
        }
        // Question texts, select buttons, an entry field and a menu.
        for (int kind : {1, 4, 7, 8})
            QVERIFY2(kinds.contains(kind), qPrintable(QString::number(kind)));

        // Its results rules give a level, named by its pass category's
        // Result text, to every percentage.
        const QStringList rules = content.get_tag_list_skip_empty(QStringLiteral("pass_rules.rule_list"), QStringLiteral(","));
        QVERIFY(rules.size() >= 2);
        editor()->tabs->setCurrentIndex(0);
        for (int row = 0; row < rules.size(); ++row)
        {
            const bw_tag_record rule(content.get_tag(QStringLiteral("pass_rules.") + rules.at(row)));
            const QString result = content.get_tag(QStringLiteral("pass_category.level_") + rule.get_tag(QStringLiteral("level"))
                                                   + QStringLiteral(".result_description"));
            QVERIFY2(!result.isEmpty(), qPrintable(rule.data));
            QTableWidgetItem* outcome = editor()->results_rules_table->item(row, 7);
            QVERIFY(outcome);
            QCOMPARE(outcome->text(), result);
        }
    }

    // In the editor's own preview every screen gives full marks, more than
    // none, to its right answers and less to wrong ones; nothing is missing
    // from a screen's results text.
    void answers_and_marks_set()
    {
        const QString T_max = editor()->text(QStringLiteral("ob_results_text.maximum"));
        const QString T_score = editor()->text(QStringLiteral("ob_results_text.overall_score")) + QLatin1Char(':');
        QVERIFY(screens().size() >= 2);
        for (int i = 0; i < screens().size(); ++i)
        {
            bw_screen* screen = open_screen(i);
            QVERIFY(screen);
            QVERIFY(QMetaObject::invokeMethod(editor(), "reset_call"));
            answer(screen, true);
            QTest::qWait(300);
            picture(QStringLiteral("screen_%1_answered").arg(i + 1));
            QVERIFY(QMetaObject::invokeMethod(editor(), "mark_call"));
            const QString right = editor()->results_pane->toPlainText();
            QVERIFY2(!right.contains(editor()->text(QStringLiteral("ob_results_text.missing_linked_text")))
                         && !right.contains(editor()->text(QStringLiteral("ob_results_text.screen_title_missing"))),
                     qPrintable(right));
            const QString maximum = figure(right, T_max);
            QVERIFY2(maximum.toDouble() > 0, qPrintable(right));
            QCOMPARE(figure(right, T_score), maximum);

            QVERIFY(QMetaObject::invokeMethod(editor(), "reset_call"));
            answer(screen, false);
            QVERIFY(QMetaObject::invokeMethod(editor(), "mark_call"));
            const QString wrong = editor()->results_pane->toPlainText();
            QVERIFY2(figure(wrong, T_score).toDouble() < maximum.toDouble(), qPrintable(wrong));
            // What is checked before publishing finds nothing wrong.
            QCOMPARE(screen->build_results_text(true, 2, true, true, true), QString());
        }
    }

    // It is the author's to change: a mark changed on the layout tab is
    // saved into the personal database and there when the exam opens again.
    void a_change_is_kept()
    {
        bw_screen* screen = open_screen(0);
        QVERIFY(screen);
        editor()->tabs->setCurrentIndex(2);
        bw_object* wrong = nullptr;
        for (const QPointer<bw_object>& object : screen->objects)
            if (object && object->otype == 4 && object->data.get_tag_int(QStringLiteral("mark_if_selected")) == 0)
                wrong = object;
        QVERIFY(wrong);
        const QString id = wrong->id;
        const QString screen_id = screen->screen_id;
        wrong->mark_if_selected_change(0.5);
        QVERIFY(page()->check_for_save(false));
        const QString exam = page()->content_list.at(page()->current_index).bwid;
        page()->view_button_slot(exam);
        QTRY_VERIFY(!screens().isEmpty());
        bw_screen* again = nullptr;
        for (bw_screen* s : screens())
            if (s->screen_id == screen_id)
                again = s;
        QVERIFY(again && again != screen);
        bool found = false;
        for (const QPointer<bw_object>& object : again->objects)
            if (object && object->id == id)
            {
                found = true;
                QCOMPARE(object->data.get_tag(QStringLiteral("mark_if_selected")), QStringLiteral("50"));
            }
        QVERIFY(found);
        QCOMPARE(screens().size(), editor()->tree->topLevelItem(0)->childCount());
    }

    // The real build utility exports it: no page holds a word the build
    // fills, and the control page, which makes the candidate's results page,
    // has every label.
    void export_fills_every_text()
    {
        person.export_folder = work.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(person.export_folder));
        editor()->tree->setCurrentItem(editor()->tree->topLevelItem(0));
        choose_from_menu(editor()->publish_button, editor()->text(QStringLiteral("publish.publish_export")));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(person.export_folder + QStringLiteral("/index.html")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 30000);
        QStringList names;
        QList<QByteArray> data;
        QVERIFY(bw_test_built_pages::read_folder(person.export_folder, names, data));
        QVERIFY(!names.isEmpty());
        const QString wrong = bw_test_built_pages::check(names, data, 7, fixture.installed_specification());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // One page per screen of the example.
        int screen_pages = 0;
        for (const QString& name : names)
            if (name.endsWith(QLatin1String(".html")) && !QStringList{QStringLiteral("index.html"), QStringLiteral("blank.html"),
                    QStringLiteral("screen_size.html"), QStringLiteral("end_exam.html"), QStringLiteral("control.html"),
                    QStringLiteral("control_preview.html")}.contains(name))
                ++screen_pages;
        QCOMPARE(screen_pages, screens().size());
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));
        // Nothing is asked that the author would have to act on.
        QVERIFY2(person.questions.isEmpty(), qPrintable(person.questions.join(QLatin1Char('\n'))));
        // The exported page gives each result the Result text of its level.
        const QString control = QString::fromUtf8(data.at(names.indexOf(QStringLiteral("control.html"))));
        for (const char* level : {"1", "2"})
        {
            const QString result = editor()->content_record.get_tag(QStringLiteral("pass_category.level_") + QLatin1String(level)
                                                                    + QStringLiteral(".result_description"));
            QVERIFY(!result.isEmpty());
            QVERIFY2(control.contains(QStringLiteral("rd = \"") + result + QLatin1Char('"')), qPrintable(result));
        }
    }

    // Its preview as the editor serves it to a browser on the preview port:
    // the pages hold every word, and a run left unanswered gets a results
    // page with every label.
    void preview_results_page()
    {
        editor()->tree->setCurrentItem(editor()->tree->topLevelItem(0));
        // Publish > Preview the exam; the test takes the pages itself, in
        // place of the browser.
        QString address;
        editor()->open_browser = [&address](QString, QString url) { address = url; };
        choose_from_menu(editor()->publish_button, editor()->text(QStringLiteral("publish.preview_exam")) + QLatin1Char(' ')
                                                       + editor()->text(QStringLiteral("publish.web_browser")));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!address.isEmpty(), 60000);
        editor()->open_browser = nullptr;
        const QStringList& served = editor()->build_link.served_file_names;
        QTRY_VERIFY_WITH_TIMEOUT(served.contains(QStringLiteral("/control.html")) && !editor()->build_link.build_active,
                                 60000);
        QStringList names;
        for (const QString& name : served)
            names.append(name.mid(1));
        const QString wrong = bw_test_built_pages::check(names, editor()->build_link.served_file_data, 5,
                                                         fixture.installed_specification());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString control = QString::fromUtf8(editor()->build_link.served_file_data.at(served.indexOf(QStringLiteral("/control.html"))));
        const QString run = bw_test_built_pages::unanswered_run(control);
        QVERIFY(!run.isEmpty());
        const QString page = bw_test_built_pages::served_results_page(
            QStringLiteral("http://127.0.0.1:%1/").arg(fixture.preview_port), run);
        const QString unfilled = bw_test_built_pages::check_results_page(page, fixture.installed_specification());
        QVERIFY2(unfilled.isEmpty(), qPrintable(unfilled));
        // Nothing answered is 0%, which the first rule gives the level that
        // is not a pass.
        const QString not_yet = editor()->content_record.get_tag(QStringLiteral("pass_category.level_1.result_description"));
        const QString passed = editor()->content_record.get_tag(QStringLiteral("pass_category.level_2.result_description"));
        QVERIFY(!not_yet.isEmpty() && !passed.isEmpty());
        QVERIFY2(page.contains(not_yet) && !page.contains(passed), qPrintable(page));
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));
        QVERIFY2(person.questions.isEmpty(), qPrintable(person.questions.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_example_exam)
#include "tst_example_exam.moc"
