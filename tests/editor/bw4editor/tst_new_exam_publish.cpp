// A new exam made as the help describes, from a first-time home with the
// program as it installs, through the real window: a title text, two answer
// texts and two select buttons linked to them with their link icons (Edit >
// Show text links), the title put first in the results text (Edit > Show
// advanced controls), its Most selections set to 1 as the help says for a
// question with one right answer, two pass categories named on the view tab
// and two results rules that give every percentage a level. Its preview and
// its export then ask the author nothing, and in chromium a candidate who
// clicks every button keeps one selected and is not given the screen's marks.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_graphics_text_item.h"
#include "bw_item_common.h"
#include "bw_object.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table_widget.h"
#include "bw_tag_record.h"
#include "bw_test_page_server.h"
#include "bw_text_edit.h"
#include "bw_text_link.h"
#include "bw_view_button.h"
#include "content_items.h"
#include "cut_texts.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "node_script.h"
#include "scene_mouse.h"
#include "tab_clicks.h"
#include "welcome_answer.h"
#include "yes_person.h"

namespace
{
// What a step of the window may take on a loaded machine.
constexpr int slow = 20000;

// Every question is answered Yes and kept: the exam must raise none.
using author = yes_person;
}

class tst_new_exam_publish : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    author person;
    QTemporaryDir work;
    bw_tag_record spec;
    int step = 0;

    bw_dock* dock() const { return window && !window->docks.isEmpty() ? window->docks.first() : nullptr; }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }
    QString spec_text(const char* key) const { return spec.get_tag(QLatin1String(key)); }

    void picture(const QString& name)
    {
        const QString folder = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + QStringLiteral("/new_exam_publish_%1_%2.png").arg(++step, 2, 10, QLatin1Char('0')).arg(name));
    }

    void click(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    bw_screen* shown_screen() const { return shown_screen_of(editor()); }

    static QString help_page(const char* name)
    {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The names a help text puts in bold, in their order.
    static QStringList bold_names(const QString& text)
    {
        QStringList names;
        QRegularExpressionMatchIterator found = QRegularExpression(QStringLiteral("<b>([^<]*)</b>")).globalMatch(text);
        while (found.hasNext())
            names.append(found.next().captured(1));
        return names;
    }

    static QRectF object_rect(bw_object* object)
    {
        bw_item_common* item = object->edit_item();
        return item ? item->self->sceneBoundingRect() : QRectF();
    }

    // A point of the scene where a press takes the object: the middle of
    // its item's rectangle, which takes in the panel, may lie beside it.
    QPointF grab_point(bw_object* object)
    {
        bw_item_common* item = object->edit_item();
        if (!item)
            return QPointF();
        QGraphicsView* view = editor()->edit_view;
        const QRectF box(object->data.get_tag_int(QStringLiteral("position.left")),
                         object->data.get_tag_int(QStringLiteral("position.top")),
                         object->data.get_tag_int(QStringLiteral("position.width")),
                         object->data.get_tag_int(QStringLiteral("position.height")));
        const QPointF tries[] = {object_rect(object).center(), box.center(), box.topLeft() + QPointF(6, 6),
                                 QPointF(box.center().x(), box.top() + 6)};
        for (const QPointF& at : tries)
        {
            QGraphicsItem* top = view->itemAt(view_point(view, at));
            if (top && (top == item->self || item->self->isAncestorOf(top)))
                return at;
        }
        return tries[0];
    }

    void click_in_view(const QPointF& at)
    {
        QGraphicsView* view = editor()->edit_view;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view_point(view, at));
    }

    // A new object from the toolbar's Create menu, dragged to (left, top).
    void create(const char* key, int left, int top, bw_object*& made)
    {
        made = nullptr;
        bw_screen* screen = shown_screen();
        QVERIFY(screen);
        const auto before = screen->objects;
        choose_from_menu(editor()->create_button, spec_text(key));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(screen->objects.size(), before.size() + 1, slow);
        // The new one, wherever the list holds it.
        for (bw_object* object : screen->objects)
            if (!before.contains(object))
                made = object;
        QVERIFY(made);
        QTRY_VERIFY2_WITH_TIMEOUT(made->edit_item() && made->selected, key, slow);
        QTest::qWait(600);
        // Taken once every object of the screen stands still: on a loaded
        // machine an object may still be fading in or moving to its place.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(screen->objects.cbegin(), screen->objects.cend(),
                         [](const QPointer<bw_object>& object) {
                             return object && object->animation_group
                                    && object->animation_group->state() == QAbstractAnimation::Running;
                         }),
            slow);
        const QPointF from = grab_point(made);
        const QPointF corner(made->data.get_tag_int(QStringLiteral("position.left")),
                             made->data.get_tag_int(QStringLiteral("position.top")));
        drag_in_view(editor()->edit_view, from, from + QPointF(left, top) - corner);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(made->data.get_tag_int(QStringLiteral("position.top")) - top) <= 10,
                                  qPrintable(made->data.get_tag(QStringLiteral("position"))), slow);
    }

    // Types text into a text object, its editor opened with a double click.
    void write(bw_object* text, const QString& words)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QGraphicsView* view = editor()->edit_view;
        const QPoint at = view_point(view, object_rect(text).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY_WITH_TIMEOUT(text->edit_text_item && text->edit_text_item->editor, slow);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view, words);
        click_in_view(QPointF(700, 500));
        QTRY_VERIFY2_WITH_TIMEOUT(text->data.get_tag(QStringLiteral("bwml")).contains(words),
                                  qPrintable(text->data.get_tag(QStringLiteral("bwml"))), slow);
    }

    // A combo box's list, popped up, answered with a click on the entry.
    static void pick_in_popup(QComboBox* combo, const QString& entry)
    {
        QVERIFY(combo);
        const int index = combo->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        if (!combo->view()->isVisible())
            combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        if (combo->currentIndex() == index)
        {
            // Already chosen: the list is closed as it came.
            combo->hidePopup();
            return;
        }
        QAbstractItemView* list = combo->view();
        const QRect place = list->visualRect(list->model()->index(index, combo->modelColumn()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        QTRY_COMPARE(combo->currentIndex(), index);
    }

    static void click_cell(QTableWidget* table, int row, int column, int x_offset = -1)
    {
        table->scrollToItem(table->item(row, column));
        const QRect cell = table->visualRect(table->model()->index(row, column));
        const QPoint at = x_offset < 0 ? cell.center() : QPoint(cell.left() + x_offset, cell.center().y());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A rule added to the results rules table as the author does it: the If
    // cell ticked, then the comparison, the number and the outcome chosen in
    // the cells' own editors.
    void add_rule(int row, const QString& comparison, int number, const QString& outcome)
    {
        QTableWidget* rules = editor()->results_rules_table;
        click_cell(rules, row, 1, 10);
        QTRY_VERIFY_WITH_TIMEOUT(rules->item(row, 1)->checkState() == Qt::Checked && !rules->item(row, 0)->text().isEmpty(), slow);

        click_cell(rules, row, 5);
        QComboBox* comp = nullptr;
        QTRY_VERIFY((comp = qobject_cast<QComboBox*>(rules->cellWidget(row, 5))));
        pick_in_popup(comp, comparison);
        QTRY_COMPARE_WITH_TIMEOUT(rules->item(row, 5)->text(), comparison, slow);

        click_cell(rules, row, 6);
        QSpinBox* spin = nullptr;
        QTRY_VERIFY((spin = qobject_cast<QSpinBox*>(rules->cellWidget(row, 6))));
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(number));
        QTRY_COMPARE_WITH_TIMEOUT(rules->item(row, 6)->text(), QString::number(number), slow);

        click_cell(rules, row, 7);
        QComboBox* level = nullptr;
        QTRY_VERIFY((level = qobject_cast<QComboBox*>(rules->cellWidget(row, 7))));
        QTRY_VERIFY(level->view()->isVisible());
        const QStringList cut = cut_popup_entries(level);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        pick_in_popup(level, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(rules->item(row, 7)->text(), outcome, slow);
        QTRY_VERIFY(!rules->cellWidget(row, 7));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(fixture.make_program_folder(false));
        QVERIFY(fixture.add_build_utility(bw_edit::build_program_name(QStringLiteral("tst_new_exam_publish"))));
        bw_tag_record::set_program_folder(fixture.program_folder());
        fixture.clear_data_folder();
        spec.data = fixture.installed_specification();
        bw_ask_user::install(&person);
        start_and_answer_yes(this, window, fixture.database_folder());
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->isVisible(), 10000);
    }

    void cleanupTestCase()
    {
        window.reset();
        bw_ask_user::install(nullptr);
        bw_tag_record::set_program_folder(QString());
    }

    // The installed help names each step this test takes, on the page that
    // tells how: the steps below are the help's.
    void help_describes_each_step()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
        auto page_text = [&folder](const char* name) {
            QFile file(folder + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString screens = page_text("task_screens.html");
        const QString answers = page_text("task_answers.html");
        const QString publish = page_text("task_publish.html");
        // The text's panel, the advanced controls each panel gains, and what
        // the results text menu offers before the screen has answers.
        const QStringList in_screens{editor()->text(QStringLiteral("ob_edit.show_links")),
                                     editor()->text(QStringLiteral("ob_edit.show_advanced")),
                                     editor()->text(QStringLiteral("ob_results_text.r_position")) + QLatin1Char('1'),
                                     editor()->text(QStringLiteral("ob_results_text.at_end")),
                                     editor()->text(QStringLiteral("ob_graphic_text.edit")),
                                     editor()->text(QStringLiteral("ob_graphic_text.layer")),
                                     editor()->text(QStringLiteral("ob_graphic_text.lock")),
                                     editor()->text(QStringLiteral("ob_graphic_text.note")),
                                     editor()->text(QStringLiteral("ob_graphic_text.hide"))};
        // The pass categories' Result column and the rules' Outcome column.
        const QString result = spec_text("individual_pass_category.header_labels").split(QStringLiteral("<bw>")).value(2);
        const QString outcome = editor()->text(QStringLiteral("rrule_headers")).split(QLatin1Char(',')).value(7);
        const QStringList in_answers{spec_text("individual_pass_category_label.text_label"), result,
                                     editor()->text(QStringLiteral("rrule_label.text_label")), outcome,
                                     editor()->text(QStringLiteral("ob_max_selections.label")),
                                     QStringLiteral("<i>") + editor()->text(QStringLiteral("rrule_headers")).split(QLatin1Char(',')).value(9)
                                         + QStringLiteral("</i>")};
        const QStringList in_publish{editor()->text(QStringLiteral("publish.missing_linked_text")).section(QLatin1Char('.'), 0, 0),
                                     editor()->text(QStringLiteral("publish.screen_title_missing")).section(QLatin1Char(','), 0, 0),
                                     editor()->text(QStringLiteral("publish.rule_warning")).section(QLatin1Char('_'), 0, 0).trimmed()};
        QStringList missing;
        for (const auto& check : {qMakePair(screens, in_screens), qMakePair(answers, in_answers), qMakePair(publish, in_publish)})
            for (const QString& name : check.second)
                if (name.isEmpty() || !check.first.contains(name))
                    missing.append(name);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));

        // Rules are built once saved: their paragraph says to save them, and
        // the publish page names the question a preview asks about them.
        const int rules = answers.indexOf(QStringLiteral("<p>Then give the results a level"));
        QVERIFY(rules >= 0);
        const int start = rules;
        const QString rules_paragraph = answers.mid(start, answers.indexOf(QStringLiteral("</p>"), start) - start);
        QVERIFY(editor()->save_button);
        QVERIFY2(rules_paragraph.contains(editor()->save_button->text()), qPrintable(rules_paragraph));
        QVERIFY(publish.contains(spec_text("details_have_changed_warning")));
    }

    // Content > Create > Exam, opened with its view button.
    void create_an_exam()
    {
        QString made;
        // The find tab's first row, as the help lists it.
        click_tab(page()->tab_widget, 0);
        QStringList first_row;
        for (bw_form_control* control : {&page()->find_name, &page()->find_description, &page()->find_type,
                                         &page()->find_account, &page()->find_availability, &page()->find_status,
                                         &page()->find_any_text, &page()->find_development_status})
            if (control->label && control->label->isVisible())
                first_row.append(control->label->text());
        const QString content_help = help_page("page_content.html");
        const QString fill_in = content_help.section(QStringLiteral("fill in "), 1).section(QStringLiteral(" and press"), 0, 0);
        QCOMPARE(bold_names(fill_in), first_row);
        create_and_view(page(), spec_text("create_button_exam_label"), made);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE(editor()->content_record.get_tag(QStringLiteral("bwid")), made);
        // The tab the view button opened is the one the help's step names.
        const QString opened = page()->tab_widget->tabText(page()->tab_widget->currentIndex()).remove(QLatin1Char('&'));
        const QString step = help_page("task_create_content.html").section(QStringLiteral("view button"), 1);
        QCOMPARE(bold_names(step).value(0), opened);
    }

    // On the view tab, the + button until the pass categories show; two
    // Result texts typed, the second category a pass; Save changes.
    void name_two_pass_categories()
    {
        click_tab(page()->tab_widget, 1);
        QTableWidget* table = page()->individual_pass_category.pass_category_table;
        QVERIFY(table);
        for (int n = 0; n < 6 && !table->isVisible(); ++n)
        {
            click(page()->individual_plus_button);
            QApplication::processEvents();
        }
        QTRY_VERIFY(table->isVisible());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const QStringList results{QStringLiteral("Not passed yet"), QStringLiteral("Passed")};
        for (int row = 0; row < results.size(); ++row)
        {
            table->scrollToItem(table->item(row, 2));
            const QRect cell = table->visualRect(table->model()->index(row, 2));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QLineEdit* typing = nullptr;
            QTRY_VERIFY((typing = table->viewport()->findChild<QLineEdit*>()) && typing->isVisible());
            QTest::keyClicks(typing, results.at(row));
            QTest::keyClick(typing, Qt::Key_Return);
            QTRY_COMPARE(table->item(row, 2)->text(), results.at(row));
        }
        // Pass ticked on the second.
        click_cell(table, 1, 0, 10);
        QTRY_COMPARE(table->item(1, 0)->checkState(), Qt::Checked);
        picture(QStringLiteral("pass_categories"));
        click(page()->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag(QStringLiteral("pass_category.level_1.result_description")),
                                  results.at(0), slow);
        QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag(QStringLiteral("pass_category.level_2.result_description")),
                                  results.at(1), slow);
    }

    // On the screens tab's settings tab: "less than 50" gives Not passed
    // yet, "at least 50" gives Passed.
    void give_every_result_a_level()
    {
        click_tab(page()->tab_widget, 3);
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0);
        QTreeWidget* tree = editor()->tree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        click_tab(editor()->tabs, 0);
        const QStringList comparisons = spec_text("rule_comp_symbols").split(QLatin1Char(','));
        QCOMPARE(comparisons.size(), 6);
        add_rule(0, comparisons.at(0), 50, QStringLiteral("Not passed yet"));
        QVERIFY(!QTest::currentTestFailed());
        add_rule(1, comparisons.at(3), 50, QStringLiteral("Passed"));
        QVERIFY(!QTest::currentTestFailed());
        picture(QStringLiteral("results_rules"));
    }

    // The first screen: a title, two answers with their texts, the second
    // made wrong from its menu.
    void make_a_screen()
    {
        QTreeWidget* tree = editor()->tree;
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
        QVERIFY(first);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(first).center());
        QTRY_COMPARE(editor()->tabs->currentIndex(), 2);
        QTRY_VERIFY(shown_screen());
        QTRY_VERIFY(editor()->create_button->height() > 0);

        bw_object* title = nullptr;
        create("ob_create.text_area", 20, 20, title);
        QVERIFY(title && !QTest::currentTestFailed());
        write(title, QStringLiteral("Which of these is a fruit?"));
        // The help names the text panel's paragraph styles, the heading too.
        {
            auto* text_item = dynamic_cast<bw_graphics_text_item*>(title->edit_item());
            QVERIFY(text_item && text_item->paragraph_menu && text_item->paragraph_menu->count() > 1);
            const QString screens_help = help_page("task_screens.html");
            QStringList unnamed;
            for (int i = 0; i < text_item->paragraph_menu->count(); ++i)
                if (!screens_help.contains(QStringLiteral("<i>") + text_item->paragraph_menu->itemText(i) + QStringLiteral("</i>")))
                    unnamed.append(text_item->paragraph_menu->itemText(i));
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        }
        bw_object* apple = nullptr;
        create("ob_create.select", 20, 100, apple);
        QVERIFY(apple && !QTest::currentTestFailed());
        bw_object* apple_text = nullptr;
        create("ob_create.text_area", 120, 100, apple_text);
        QVERIFY(apple_text && !QTest::currentTestFailed());
        write(apple_text, QStringLiteral("An apple"));
        bw_object* carrot = nullptr;
        create("ob_create.select", 20, 200, carrot);
        QVERIFY(carrot && !QTest::currentTestFailed());
        bw_object* carrot_text = nullptr;
        create("ob_create.text_area", 120, 200, carrot_text);
        QVERIFY(carrot_text && !QTest::currentTestFailed());
        write(carrot_text, QStringLiteral("A carrot"));

        // Set as a wrong answer, from the button's own menu.
        QGraphicsView* view = editor()->edit_view;
        bool chosen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            for (QAction* action : menu->actions())
                if (action->text() == spec_text("ob_graphic_button.set_to_incorrect"))
                {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        poll.start(50);
        const QPoint place = view_point(view, object_rect(carrot).center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, place, view->viewport()->mapToGlobal(place));
        QApplication::sendEvent(view->viewport(), &event);
        QTRY_VERIFY_WITH_TIMEOUT(chosen, slow);
        QTRY_COMPARE_WITH_TIMEOUT(carrot->data.get_tag_int(QStringLiteral("mark_if_selected"), -1), 0, slow);
        picture(QStringLiteral("screen_made"));

        // One right answer: Most selections 1, typed in the screen's
        // properties row under the screen.
        QSpinBox* most = editor()->max_selections_box;
        QVERIFY(most && most->isEnabled());
        QGraphicsProxyWidget* row = editor()->properties_holder;
        view->ensureVisible(row, 0, 0);
        QApplication::processEvents();
        const QPoint in_row = most->mapTo(row->widget(), most->rect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(row->mapToScene(QPointF(in_row))));
        QTRY_VERIFY_WITH_TIMEOUT(most->hasFocus(), slow);
        QTest::keyClick(most, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(most, QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(shown_screen()->current_data.get_tag_int(QStringLiteral("max_selections")), 1, slow);
        picture(QStringLiteral("most_selections"));
    }

    // Edit > Show text links, and each button's link icon dragged onto its
    // answer's text.
    void link_the_answer_texts()
    {
        // The editor's own name of the entry: the shell's edit menu has one too.
        const QString show_links = editor()->text(QStringLiteral("ob_edit.show_links"));
        QVERIFY(!show_links.isEmpty());
        choose_from_menu(editor()->edit_button, show_links);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(editor()->show_text_links_action->isChecked());
        bw_screen* screen = shown_screen();
        // Nothing selected: the icons show beside unselected objects.
        click_in_view(QPointF(700, 500));
        QList<bw_object*> buttons;
        QList<bw_object*> texts;
        for (const auto& object : screen->objects)
            (object->otype == 4 ? buttons : texts).append(object);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(texts.size(), 3);
        for (int i = 0; i < 2; ++i)
        {
            bw_text_link* icon = buttons.at(i)->edit_item()->text_link;
            QVERIFY(icon);
            QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), slow);
            drag_in_view(editor()->edit_view, icon->sceneBoundingRect().center(),
                         object_rect(texts.at(i + 1)).center());
            QTRY_COMPARE_WITH_TIMEOUT(buttons.at(i)->data.get_tag(QStringLiteral("text_link")), texts.at(i + 1)->id, slow);
        }
        picture(QStringLiteral("linked"));
    }

    // Edit > Show advanced controls, the title selected, and "Results text
    // position 1" chosen in its panel.
    void title_the_results_text()
    {
        const QString show_advanced = editor()->text(QStringLiteral("ob_edit.show_advanced"));
        QVERIFY(!show_advanced.isEmpty());
        choose_from_menu(editor()->edit_button, show_advanced);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(editor()->show_advanced_controls_action->isChecked());
        bw_screen* screen = shown_screen();
        bw_object* title = screen->objects.first();
        QCOMPARE(title->otype, 1);
        click_in_view(object_rect(title).center());
        QTRY_VERIFY_WITH_TIMEOUT(title->selected, slow);
        QComboBox* menu = title->edit_item()->results_text_menu;
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible() && menu->window()->graphicsProxyWidget()
                                     && menu->window()->graphicsProxyWidget()->isVisible(), slow);
        const QString first = editor()->text(QStringLiteral("ob_results_text.r_position")) + QLatin1Char('1');
        QVERIFY(menu->findText(first) >= 0);
        // The arrow keys walk the closed combo, as a person at the keyboard does.
        menu->setFocus();
        const int index = menu->findText(first);
        for (int n = 0; n < menu->count() && menu->currentIndex() != index; ++n)
            QTest::keyClick(menu, menu->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(screen->results_order.value(0), title->id, slow);
        picture(QStringLiteral("titled"));
        QCOMPARE(screen->build_results_text(false, 0, false, false, true), QString());
    }

    // Save changes, then Publish > Preview the exam and Publish > Export:
    // no question.
    void publishes_without_a_question()
    {
        click(editor()->save_button);
        QTRY_COMPARE_WITH_TIMEOUT(editor()->content_record.get_tag_list_skip_empty(QStringLiteral("pass_rules.rule_list"),
                                                                                   QStringLiteral(",")).size(),
                                  2, slow);
        // The screens' Save changes asks first whether to save the item's
        // details (its rules) too: answered Yes, as the author does.
        QVERIFY2(person.questions.size() <= 1, qPrintable(person.questions.join(QLatin1Char('\n'))));
        person.questions.clear();
        QString address;
        editor()->open_browser = [&address](QString, QString url) { address = url; };
        choose_from_menu(editor()->publish_button, spec_text("publish.preview_exam") + QLatin1Char(' ')
                                                       + spec_text("publish.web_browser"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!address.isEmpty() || !person.questions.isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        editor()->open_browser = nullptr;
        QVERIFY2(person.questions.isEmpty(), qPrintable(person.questions.join(QLatin1Char('\n'))));

        person.export_folder = work.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(person.export_folder));
        choose_from_menu(editor()->publish_button, spec_text("publish.publish_export"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(person.export_folder + QStringLiteral("/index.html")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        QVERIFY2(person.questions.isEmpty(), qPrintable(person.questions.join(QLatin1Char('\n'))));
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));
        picture(QStringLiteral("published"));
    }

    // The export in chromium: a candidate clicks every select button, the
    // right one first, and the screen keeps that one only; then every one
    // again, a wrong one first: the screen keeps the wrong one and gives no
    // marks, and the result is not a pass.
    void every_button_clicked_scores_nothing()
    {
        const QString missing = node_missing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(QFile::exists(person.export_folder + QStringLiteral("/index.html")));
        // The right answer's mark is the screen's maximum.
        qint64 best = 0;
        for (const auto& object : shown_screen()->objects)
            if (object && object->otype == 4)
                best = qMax(best, object->data.get_tag_int(QStringLiteral("mark_if_selected")));
        QVERIFY(best > 0);
        auto label = [&](const char* key) { return spec.get_tag(QStringLiteral("ob_results_text.") + QLatin1String(key)); };
        const QJsonArray expect{label("score_text") + QStringLiteral(": 0.00 ") + label("out_of") + QLatin1Char(' ')
                                + QString::number(best / 100.0, 'f', 2)};
        const QJsonArray refuse{QStringLiteral("Passed")};
        bw_test_page_server server(person.export_folder);
        QVERIFY(server.listen());
        const QString shots = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        const node_result result = run_node(
            QStringLiteral("one_answer_test.js"),
            {QStringLiteral("--url"), server.url(QStringLiteral("index.html")), QStringLiteral("--shots"), shots,
             QStringLiteral("--expect"), QString::fromUtf8(QJsonDocument(expect).toJson(QJsonDocument::Compact)),
             QStringLiteral("--refuse"), QString::fromUtf8(QJsonDocument(refuse).toJson(QJsonDocument::Compact))});
        QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    }
};

QTEST_MAIN(tst_new_exam_publish)
#include "tst_new_exam_publish.moc"
