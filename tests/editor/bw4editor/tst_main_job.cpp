// The main job as a new author does it, with the program as it installs: a
// first-time home, the installed specification, seed and styles only, the
// real main window driven through its widgets and menus by mouse and key
// events. Welcome question, a new exam with objects of several kinds, an
// export without Save, then a new start that finds everything again. Every lookup of a text that
// the installed specification lacks fails the test. Pictures of each step go
// to build/screenshots/.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTcpServer>

#include "bw4editor.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_text_item.h"
#include "bw_item_common.h"
#include "bw_line_edit.h"
#include "bw_number_display.h"
#include "bw_text_edit.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_object.h"
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_connect.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_server.h"
#include "bw_tag_record.h"
#include "bw_test_built_pages.h"
#include "bw_tree_item.h"
#include "bw_view_button.h"
#include "bw_table_widget.h"
#include "main_job_setup.h"
#include "main_window_fixture.h"
#include "missing_text_watch.h"
#include "scene_mouse.h"
#include "tab_clicks.h"
#include "yes_person.h"

namespace
{
// What the test waits at most for one step of the window to show, on a
// loaded machine.
constexpr int slow = 20000;

// The dialogs the editor asks through its dialog seam: a folder for the
// export and a picture file; any warning is kept for the test to see.
class author : public yes_person
{
public:
    QString picture_file;
    // The numbers typed into the next number dialogs, first first.
    QList<int> numbers;

    QString open_file_name(QWidget*, QString, QString, QString) override { return picture_file; }
    bool integer(QWidget*, QString, QString, int, int, int, int, int& result) override
    {
        if (numbers.isEmpty())
            return false;
        result = numbers.takeFirst();
        return true;
    }
};

QPoint centre_of(QWidget* widget)
{
    return widget->rect().center();
}
}

class tst_main_job : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    author person;
    QString screenshots;
    int step = 0;
    QTemporaryDir work;
    bw_tag_record spec;

    bw_dock* dock() const { return window->docks.isEmpty() ? nullptr : window->docks.first(); }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }

    void picture(const QString& name)
    {
        QDir().mkpath(screenshots);
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            shown = window.get();
        shown->grab().save(screenshots + QStringLiteral("/main_job_%1_%2.png").arg(++step, 2, 10, QLatin1Char('0')).arg(name));
    }

    void start_editor()
    {
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1400, 1000)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
    }

    void click(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre_of(widget));
    }

    // Chooses an entry of the menu that the next action pops up.
    void choose_in_next_menu(const QString& text, bool* chosen)
    {
        *chosen = false;
        QTimer::singleShot(50, [text, chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == text)
                {
                    *chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
    }

    // Chooses an entry of the next menu that pops up, however long it takes
    // to come (a context menu comes after the scene has found its item).
    void choose_in_coming_menu(const QString& text, bool* chosen)
    {
        *chosen = false;
        auto* poll = new QTimer(this);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, this, [poll, text, chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            for (QAction* action : menu->actions())
                if (action->text() == text)
                {
                    *chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        poll->start();
    }

    // Answers the next message box with a click on one of its buttons, once
    // it is up (it runs its own event loop, so the answer is set in advance);
    // its picture is taken first.
    void answer_next_box(QMessageBox::StandardButton button, const QString& name, bool* answered)
    {
        *answered = false;
        auto* poll = new QTimer(this);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, this, [this, poll, button, name, answered] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            picture(name);
            if (QAbstractButton* choice = box->button(button))
            {
                *answered = true;
                QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, choice->rect().center());
            }
        });
        poll->start();
    }

    QString spec_text(const QString& key) const { return spec.get_tag(key); }

    // Where the object shows in the edit scene, or in the preview scene.
    static QRectF object_rect(bw_object* object, bool preview = false)
    {
        bw_item_common* item = preview ? object->preview_item() : object->edit_item();
        return item ? item->self->sceneBoundingRect() : QRectF();
    }

    void click_in_view(QGraphicsView* view, const QPointF& at)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view_point(view, at));
    }

    // A click on a widget that a scene holds, through the view that shows it.
    void click_in_scene(QGraphicsView* view, QWidget* widget)
    {
        QVERIFY(widget);
        QTRY_VERIFY_WITH_TIMEOUT(widget->isVisible() && widget->window()->graphicsProxyWidget()
                    && widget->window()->graphicsProxyWidget()->isVisible(), slow);
        QVERIFY(widget->isEnabled());
        click_in_view(view, scene_centre(widget));
    }

    // Replaces the text of the line in focus (a line edit or a number box of
    // a scene) by text, with the keys a person uses, through the view.
    void retype(QGraphicsView* view, const QString& text)
    {
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(view, text);
        QTest::keyClick(view, Qt::Key_Tab);
    }

    // The context menu of the object under a scene point, as a right click brings it.
    void context_menu_at(QGraphicsView* view, const QPointF& at)
    {
        QWidget* port = view->viewport();
        const QPoint place = view_point(view, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, place, port->mapToGlobal(place));
        QApplication::sendEvent(port, &event);
    }

    // Drags the object with the mouse until its top left corner is near
    // (left, top): the grid may round the place.
    void place_object(bw_object* object, int left, int top)
    {
        const QRectF from = object_rect(object);
        const QPointF corner(object->data.get_tag_int(QStringLiteral("position.left")),
                             object->data.get_tag_int(QStringLiteral("position.top")));
        drag_in_view(editor()->edit_view, from.center(), from.center() + QPointF(left, top) - corner);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(object->data.get_tag_int(QStringLiteral("position.left")) - left) <= 10
                         && qAbs(object->data.get_tag_int(QStringLiteral("position.top")) - top) <= 10,
                     qPrintable(object->data.get_tag(QStringLiteral("position"))), slow);
    }

    // Selects one object with a click on it in the edit view.
    void select_object(bw_object* object)
    {
        click_in_view(editor()->edit_view, object_rect(object).center());
        QTRY_VERIFY_WITH_TIMEOUT(object->selected, slow);
    }

    QList<bw_object*> objects_of(int otype) const
    {
        QList<bw_object*> found;
        if (bw_screen* screen = shown_screen())
            for (const auto& object : screen->objects)
                if (object && object->otype == otype)
                    found.append(object);
        return found;
    }

    void choose_in_combo(QComboBox* combo, const QString& text)
    {
        QVERIFY(combo);
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        // The arrow keys walk the closed combo, as a person at the keyboard does.
        combo->setFocus();
        for (int n = 0; n < combo->count() && combo->currentIndex() != index; ++n)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(combo->currentIndex(), index);
    }

    void click_tree_item(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        QVERIFY(tree && item);
        tree->scrollToItem(item);
        const QRect place = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    }

    // The view button of the found item (buttons of earlier lists may linger hidden).
    bw_view_button* shown_view_button() const
    {
        for (bw_view_button* button : page()->found_table->findChildren<bw_view_button*>())
            if (button->isVisible())
                return button;
        return nullptr;
    }

    bw_screen* shown_screen() const
    {
        for (bw_screen* screen : screens_of_next_version())
            if (screen->shown)
                return screen;
        return nullptr;
    }

    QList<bw_screen*> screens_of_next_version() const
    {
        QList<bw_screen*> screens;
        if (editor() && !editor()->version_list.isEmpty())
            for (const auto& screen : editor()->version_list.first().screens)
                if (screen)
                    screens.append(screen);
        return screens;
    }

    void no_missing_texts(const char* where)
    {
        QVERIFY2(missing_text_watch::missing.isEmpty(), qPrintable(QString::fromLatin1(where) + QStringLiteral(": ")
                                                     + missing_text_watch::missing.join(QStringLiteral(", "))));
    }

private slots:
    void initTestCase()
    {
        screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(fixture.make_program_folder(false));
        // The rest of what installs beside the editor: the build utility (named
        // after this program, as the editor looks for it) and its enciphered templates.
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QVERIFY(QFile::copy(installed + QStringLiteral("bw4build"),
                            fixture.program_folder() + QLatin1Char('/')
                                + bw_edit::build_program_name(QStringLiteral("tst_main_job"))));
        QVERIFY(QFile::copy(installed + QStringLiteral("build.bwc"), fixture.program_folder() + QStringLiteral("/build.bwc")));
        begin_main_job(fixture, spec, &person);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(work.isValid());
    }

    void cleanupTestCase() { end_main_job(window); }

    void welcome_question_opens_the_content_page()
    {
        bool answered = false;
        answer_next_box(QMessageBox::Yes, QStringLiteral("welcome_question"), &answered);
        start_editor();
        picture(QStringLiteral("first_start"));
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(page());
        QTRY_VERIFY(page()->isVisible());
        // Yes shows the personal database's example exam with its screens.
        QTRY_VERIFY(page()->current_index >= 0 && page()->current_index < page()->content_list.size());
        QVERIFY(page()->content_list.at(page()->current_index).name.contains(QStringLiteral("example"), Qt::CaseInsensitive));
        QTRY_VERIFY(editor()->tree->topLevelItemCount() > 0 && editor()->tree->topLevelItem(0)->childCount() >= 2);
        picture(QStringLiteral("content_page"));
        no_missing_texts("welcome");
    }

    void create_an_exam_and_open_it()
    {
        click_tab(page()->tab_widget, 0);
        bool chosen = false;
        choose_in_next_menu(spec_text(QStringLiteral("create_button_exam_label")), &chosen);
        click(page()->find_create_button);
        QTRY_VERIFY(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(shown_view_button(), 5000);
        picture(QStringLiteral("exam_created"));
        click(shown_view_button());
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0);
        click_tab(page()->tab_widget, 3);
        picture(QStringLiteral("exam_opened"));
        QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
        QCOMPARE(next->childCount(), 1);
        click_tree_item(editor()->tree, next->child(0));
        QTRY_COMPARE(editor()->tabs->currentIndex(), 2);
        picture(QStringLiteral("first_screen"));
        no_missing_texts("new exam");
    }

    // At the first start's size every control of every tab of the content
    // page and of its screens editor lies in the window, or is brought into
    // it by a scroll area.
    void every_control_reachable_at_the_first_size()
    {
        QCOMPARE(window->size(), QSize(1130, 870));
        const QRect inside = window->rect();
        QStringList out_of_reach;
        auto check_tab = [&](const QString& where) {
            QApplication::processEvents();
            const QList<QWidget*> controls = page()->findChildren<QWidget*>();
            for (QWidget* control : controls)
            {
                const bool is_control = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
                                        || qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control)
                                        || qobject_cast<QTextEdit*>(control);
                if (!is_control || !control->isVisible() || control->inherits("QScrollBar"))
                    continue;
                for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(up))
                        if (scroll->widget() && scroll->widget()->isAncestorOf(control))
                        {
                            // The control's first 200 by 60 pixels, as much as
                            // a person needs to find and use it.
                            const QPoint corner = control->mapTo(scroll->widget(), QPoint(0, 0));
                            scroll->ensureVisible(corner.x() + 100, corner.y() + 30, 100, 30);
                        }
                QApplication::processEvents();
                const QRect place(control->mapTo(window.get(), QPoint(0, 0)),
                                  control->size().boundedTo(QSize(200, 60)));
                if (!inside.contains(place))
                    out_of_reach.append(where + QStringLiteral(": ") + control->metaObject()->className()
                                        + QStringLiteral(" ") + control->objectName());
            }
        };
        QTabWidget* page_tabs = page()->tab_widget;
        for (int tab = 0; tab < page_tabs->count(); ++tab)
        {
            if (!page_tabs->isTabEnabled(tab))
                continue;
            click_tab(page_tabs, tab);
            check_tab(page_tabs->tabText(tab));
            if (page_tabs->currentWidget()->isAncestorOf(editor()))
                for (int inner = 0; inner < editor()->tabs->count(); ++inner)
                    if (editor()->tabs->isTabEnabled(inner))
                    {
                        click_tab(editor()->tabs, inner);
                        check_tab(page_tabs->tabText(tab) + QStringLiteral(" > ") + editor()->tabs->tabText(inner));
                    }
        }
        QVERIFY2(out_of_reach.isEmpty(), qPrintable(out_of_reach.join(QStringLiteral("\n"))));
        click_tab(page_tabs, 3);
        click_tree_item(editor()->tree, editor()->tree->topLevelItem(0)->child(0));
        QTRY_VERIFY(editor()->tabs->isTabEnabled(2));
        // The controls held below the screen (the screen's properties, the
        // preview's Mark) are in the scene, not among the page's widgets:
        // each view scrolls down to them.
        for (const int inner : {3, 2})
        {
            click_tab(editor()->tabs, inner);
            QGraphicsView* view = inner == 2 ? editor()->edit_view.data() : editor()->preview_view.data();
            QGraphicsItem* holder = inner == 2 ? static_cast<QGraphicsItem*>(editor()->properties_holder)
                                               : static_cast<QGraphicsItem*>(editor()->preview_holder);
            QVERIFY(view && holder);
            view->ensureVisible(holder, 0, 0);
            QApplication::processEvents();
            const QRect shown = view->mapFromScene(holder->sceneBoundingRect()).boundingRect();
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= view->viewport()->height(),
                     qPrintable(editor()->tabs->tabText(inner) + QStringLiteral(": held controls at ")
                                + QString::number(shown.top()) + QStringLiteral("-") + QString::number(shown.bottom())
                                + QStringLiteral(", view ") + QString::number(view->viewport()->height())));
            if (inner == 2)
                picture(QStringLiteral("window_fits"));
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        }
    }

    // Each object is made through the create button's menu and put in its
    // own place through its position readouts, so that none lies over another.
    void add_objects()
    {
        bw_screen* screen = shown_screen();
        QVERIFY(screen);
        const struct
        {
            const char* key;
            int otype;
            int left;
            int top;
        } kinds[] = {{"ob_create.text_area", 1, 20, 20}, {"ob_create.select", 4, 20, 80},  {"ob_create.select", 4, 100, 80},
                     {"ob_create.field", 8, 20, 140},    {"ob_create.menu", 7, 20, 190},    {"ob_create.shape", 2, 260, 190},
                     {"ob_create.drag", 9, 20, 240},     {"ob_create.picture", 3, 220, 60}};
        for (const auto& kind : kinds)
        {
            const int before = screen->objects.size();
            bool chosen = false;
            choose_in_next_menu(spec_text(QString::fromLatin1(kind.key)), &chosen);
            click(editor()->create_button);
            QTRY_VERIFY_WITH_TIMEOUT(chosen, slow);
            QTRY_COMPARE_WITH_TIMEOUT(screen->objects.size(), before + 1, slow);
            bw_object* made = screen->objects.last();
            QCOMPARE(made->otype, kind.otype);
            QTRY_VERIFY_WITH_TIMEOUT(made->selected, slow);
            // Shown once it has grown in.
            QTRY_VERIFY_WITH_TIMEOUT(made->edit_item()
                        && (!made->animation_group || made->animation_group->state() != QAbstractAnimation::Running), slow);
            if (kind.left != 20 || kind.top != 20)
                place_object(made, kind.left, kind.top);
        }
        QTest::qWait(2000);
        picture(QStringLiteral("objects_added"));
        no_missing_texts("objects");
    }

    // The question in the text object: a double click opens its editor in
    // place, the typed text replaces the new text, a click elsewhere stores it.
    void write_the_question()
    {
        bw_object* text = objects_of(1).value(0);
        QVERIFY(text);
        // Keys go to the window in front.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QGraphicsView* view = editor()->edit_view;
        const QPoint at = view_point(view, object_rect(text).center());
        // What a double click brings: a press and release, then the double
        // click and its release.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY_WITH_TIMEOUT(text->edit_text_item && text->edit_text_item->editor, slow);
        QTest::keyClicks(view, QStringLiteral("Which city is the capital of France?"));
        picture(QStringLiteral("question_typed"));
        // Empty screen, away from every object and its controls.
        click_in_view(view, QPointF(560, 380));
        QTRY_VERIFY_WITH_TIMEOUT(!text->edit_text_item->editor, slow);
        QTRY_VERIFY2_WITH_TIMEOUT(text->data.get_tag(QStringLiteral("bwml")).contains(QLatin1String("capital of France?")),
                     qPrintable(text->data.get_tag(QStringLiteral("bwml"))), slow);
        QVERIFY(!text->data.get_tag(QStringLiteral("bwml")).contains(QLatin1String("New text")));
    }

    // Answers and marks through the objects' own controls: the second select
    // button made wrong through its menu and the first worth 2; the field
    // takes "Paris"; the menu offers Blue (right) and Red; the drag item
    // scores 1 on the shape.
    void set_answers_and_marks()
    {
        QGraphicsView* view = editor()->edit_view;
        const QList<bw_object*> selects = objects_of(4);
        QCOMPARE(selects.size(), 2);

        bool chosen = false;
        choose_in_coming_menu(spec_text(QStringLiteral("ob_graphic_button.set_to_incorrect")), &chosen);
        context_menu_at(view, object_rect(selects[1]).center());
        QTRY_VERIFY_WITH_TIMEOUT(chosen, slow);
        QTRY_COMPARE_WITH_TIMEOUT(selects[1]->data.get_tag_int(QStringLiteral("mark_if_selected"), -1), 0, slow);

        select_object(selects[0]);
        bw_item_common* right = selects[0]->edit_item();
        QTRY_VERIFY_WITH_TIMEOUT(right->selected_mark, slow);
        click_in_scene(view, right->selected_mark);
        retype(view, QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(selects[0]->data.get_tag_int(QStringLiteral("mark_if_selected")), 200, slow);
        picture(QStringLiteral("select_marks"));

        bw_object* field = objects_of(8).value(0);
        QVERIFY(field);
        select_object(field);
        QTRY_VERIFY_WITH_TIMEOUT(field->edit_field_item && field->edit_field_item->marks_panel.built(), slow);
        click_in_scene(view, field->edit_field_item->marks_panel.entry_edits.at(0));
        retype(view, QStringLiteral("Paris"));
        QTRY_VERIFY2_WITH_TIMEOUT(field->data.get_tag(QStringLiteral("marks_array")).startsWith(QLatin1String("Paris<q3m>100")),
                     qPrintable(field->data.get_tag(QStringLiteral("marks_array"))), slow);
        picture(QStringLiteral("field_answer"));

        bw_object* menu = objects_of(7).value(0);
        QVERIFY(menu);
        select_object(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->edit_menu_item && menu->edit_menu_item->marks_panel.built(), slow);
        click_in_scene(view, menu->edit_menu_item->marks_panel.entry_edits.at(0));
        retype(view, QStringLiteral("Blue"));
        click_in_scene(view, menu->edit_menu_item->marks_panel.entry_edits.at(1));
        retype(view, QStringLiteral("Red"));
        QTRY_COMPARE_WITH_TIMEOUT(menu->data.get_tag(QStringLiteral("marks_array")), QStringLiteral("Blue<q3m>100<b6w>Red<q3m>0"), slow);
        picture(QStringLiteral("menu_entries"));

        bw_object* drag = objects_of(9).value(0);
        bw_object* shape = objects_of(2).value(0);
        QVERIFY(drag && shape);
        select_object(drag);
        QTRY_VERIFY_WITH_TIMEOUT(drag->edit_drag_item && !drag->edit_drag_item->mark_boxes.isEmpty(), slow);
        // The screen's one shape is the first target row, ticked already.
        QTRY_VERIFY_WITH_TIMEOUT(drag->edit_drag_item->target_boxes.at(0)->isEnabled(), slow);
        QCOMPARE(drag->edit_drag_item->target_boxes.at(0)->checkState(), Qt::Checked);
        click_in_scene(view, drag->edit_drag_item->mark_boxes.at(0));
        retype(view, QStringLiteral("1"));
        QTRY_VERIFY2_WITH_TIMEOUT(drag->data.get_tag(QStringLiteral("marks_array"))
                         .contains(QStringLiteral("<sid>") + shape->id + QStringLiteral("</sid><mk>100</mk>")),
                     qPrintable(drag->data.get_tag(QStringLiteral("marks_array"))), slow);
        picture(QStringLiteral("drag_target"));
        no_missing_texts("answers and marks");
    }

    // "Choose picture" on the picture object, the file dialog answered with
    // a picture the test draws.
    void choose_a_picture()
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(30, 110, 200));
        QPainter painter(&image);
        painter.fillRect(20, 20, 80, 40, QColor(250, 200, 40));
        painter.end();
        person.picture_file = work.path() + QStringLiteral("/map.png");
        QVERIFY(image.save(person.picture_file, "PNG"));

        bw_object* chosen_picture = objects_of(3).value(0);
        QVERIFY(chosen_picture);
        select_object(chosen_picture);
        QTRY_VERIFY_WITH_TIMEOUT(chosen_picture->edit_picture_item && chosen_picture->edit_picture_item->select_button, slow);
        QCOMPARE(chosen_picture->edit_picture_item->select_button->text(), spec_text(QStringLiteral("ob_graphic_picture.select")));
        click_in_scene(editor()->edit_view, chosen_picture->edit_picture_item->select_button);
        QTRY_VERIFY_WITH_TIMEOUT(chosen_picture->data.get_tag(QStringLiteral("image")).size() > 100, slow);
        QVERIFY(person.warnings.isEmpty());
        picture(QStringLiteral("picture_chosen"));
        no_missing_texts("picture");
    }

    // The screen answered on the preview tab as a candidate would, then marked.
    void answer_the_preview()
    {
        click_tab(editor()->tabs, 3);
        QGraphicsView* view = editor()->preview_view;
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), slow);
        const QList<bw_object*> selects = objects_of(4);
        bw_object* field = objects_of(8).value(0);
        bw_object* menu = objects_of(7).value(0);
        bw_object* drag = objects_of(9).value(0);
        bw_object* shape = objects_of(2).value(0);
        QTRY_VERIFY_WITH_TIMEOUT(selects.value(0) && selects[0]->run_mode == 3, slow);

        click_in_view(view, object_rect(selects[0], true).center());
        QTRY_COMPARE_WITH_TIMEOUT(selects[0]->answer_index, 1, slow);

        QTRY_VERIFY_WITH_TIMEOUT(field->preview_field_item && field->preview_field_item->answer_edit, slow);
        click_in_scene(view, field->preview_field_item->answer_edit);
        QTest::keyClicks(view, QStringLiteral("Paris"));
        QTest::keyClick(view, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(field->answer_text, QStringLiteral("Paris"), slow);

        QTRY_VERIFY_WITH_TIMEOUT(menu->preview_menu_item && menu->preview_menu_item->answer_menu, slow);
        QComboBox* combo = menu->preview_menu_item->answer_menu;
        click_in_scene(view, combo);
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), slow);
        const int blue = combo->findText(QStringLiteral("Blue"));
        QVERIFY(blue >= 0);
        // Down the open list to the entry, and Return.
        QAbstractItemView* list = combo->view();
        for (int n = 0; n <= combo->count() && list->currentIndex().row() != blue; ++n)
            QTest::keyClick(list, list->currentIndex().row() < blue ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), blue);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QStringLiteral("Blue"), slow);

        drag_in_view(view, object_rect(drag, true).center(), object_rect(shape, true).center());
        QTRY_VERIFY2_WITH_TIMEOUT(!drag->answer_text.isEmpty(), "the drag item was not taken by the shape", slow);
        picture(QStringLiteral("preview_answered"));

        click(editor()->mark_button);
        // Select buttons 2 + 0, field 1, menu 1, drag 1 of the same.
        const QString marked = editor()->results_pane->toPlainText();
        QTRY_VERIFY2_WITH_TIMEOUT(editor()->results_pane->toPlainText().contains(spec_text(QStringLiteral("ob_results_text.overall_score"))
                                                                     + QStringLiteral(": 5.00")),
                     qPrintable(editor()->results_pane->toPlainText()), slow);
        QVERIFY2(editor()->results_pane->toPlainText().contains(spec_text(QStringLiteral("ob_results_text.maximum"))
                                                                 + QStringLiteral(": 5.00")),
                 qPrintable(marked));
        picture(QStringLiteral("preview_marked"));
        no_missing_texts("preview");
        click_tab(editor()->tabs, 2);
    }

    // Publish > Export into a folder, the changes unsaved: the pages hold
    // every word the build fills and the control page every label, and the
    // screen shows the typed question and the chosen picture.
    void export_without_save()
    {
        // Kept in the build folder for the candidate's run in the browser.
        QDir(QStringLiteral(BW_MAIN_JOB_DIR "/export")).removeRecursively();
        person.export_folder = QStringLiteral(BW_MAIN_JOB_DIR "/export");
        bool chosen = false;
        choose_in_next_menu(spec_text(QStringLiteral("publish.publish_export")), &chosen);
        click(editor()->publish_button);
        QTRY_VERIFY(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(person.export_folder + QStringLiteral("/index.html")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        picture(QStringLiteral("exported"));
        no_missing_texts("export");

        QStringList names;
        QList<QByteArray> data;
        QVERIFY(bw_test_built_pages::read_folder(person.export_folder, names, data));
        const QString wrong = bw_test_built_pages::check(names, data, 7, fixture.installed_specification());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The screen's page: the question, and the picture beside it in the folder.
        QString screen_page;
        for (int k = 0; k < names.size(); ++k)
            if (QString::fromUtf8(data.at(k)).contains(QLatin1String("capital of France")) && names.at(k).endsWith(QLatin1String(".html")))
                screen_page = QString::fromUtf8(data.at(k));
        QVERIFY2(!screen_page.isEmpty(), qPrintable(names.join(QLatin1Char(' '))));
        bool picture_shown = false;
        for (const QString& name : names)
            if (!name.contains(QLatin1Char('/')) && name.endsWith(QLatin1String(".png")) && screen_page.contains(name)
                && !picture_shown)
                // The drag item's picture is there too.
                picture_shown = QImage(person.export_folder + QLatin1Char('/') + name).pixelColor(60, 40) == QColor(250, 200, 40);
        QVERIFY2(picture_shown, "the chosen picture is not on the exported screen");
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));
    }

    // Publish > Preview the exam: the editor builds it and serves it on its
    // preview port to the browser it opens. The served pages hold every word;
    // the files and records the preview server answers with are kept beside
    // the export for the candidate's run in the browser.
    void preview_on_the_preview_port()
    {
        QString address;
        editor()->open_browser = [&address](QString, QString url) { address = url; };
        bool chosen = false;
        choose_in_next_menu(spec_text(QStringLiteral("publish.preview_exam")) + QLatin1Char(' ')
                                + spec_text(QStringLiteral("publish.web_browser")),
                            &chosen);
        click(editor()->publish_button);
        QTRY_VERIFY(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(!address.isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->build_link.build_active, 60000);
        QCOMPARE(address, QStringLiteral("http://localhost:%1/").arg(fixture.preview_port));
        const QStringList& served = editor()->build_link.served_file_names;
        const QList<QByteArray>& served_data = editor()->build_link.served_file_data;
        QStringList names;
        for (const QString& name : served)
            names.append(name.mid(1));
        const QString wrong = bw_test_built_pages::check(names, served_data, 5, fixture.installed_specification());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        const QString kept = QStringLiteral(BW_MAIN_JOB_DIR "/preview");
        QDir(kept).removeRecursively();
        for (int k = 0; k < names.size() && k < served_data.size(); ++k)
        {
            const QString path = kept + QStringLiteral("/files/") + names.at(k);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(served_data.at(k)) == served_data.at(k).size());
        }
        const QList<QPair<QString, QString>> records{{QStringLiteral("content_record.txt"), editor()->content_record.data},
                                                     {QStringLiteral("user_record.txt"), editor()->user_record.data},
                                                     {QStringLiteral("database_settings.txt"), editor()->database_settings.data}};
        for (const auto& record : records)
        {
            QFile file(kept + QLatin1Char('/') + record.first);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(record.second.toUtf8()) >= 0);
        }
        editor()->open_browser = nullptr;
        picture(QStringLiteral("previewed"));
        no_missing_texts("preview port");
    }

    void quit_and_start_again()
    {
        QStringList objects_before;
        for (bw_screen* screen : screens_of_next_version())
            for (const auto& object : screen->objects)
                if (object)
                    objects_before.append(object->id);
        QVERIFY(objects_before.size() >= 8);
        // File > Quit, through the menu bar.
        QMenuBar* bar = window->menuBar();
        QAction* file = bar->actions().at(0);
        bool chosen = false;
        choose_in_next_menu(spec_text(QStringLiteral("quit_menu_label_windows")), &chosen);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
        QTRY_VERIFY(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(window->loop_end_requested, 30000);
        window.reset();

        start_editor();
        choose_in_combo(dock()->page_combo, spec_text(QStringLiteral("page_content_name")));
        QTRY_VERIFY(page()->isVisible());
        click_tab(page()->tab_widget, 0);
        page()->find_name.line_edit->clear();
        QTest::keyClicks(page()->find_name.line_edit, spec_text(QStringLiteral("create_exam_name_label")));
        picture(QStringLiteral("find_again"));
        click(page()->find_button);
        QTRY_VERIFY_WITH_TIMEOUT(shown_view_button(), 5000);
        click(shown_view_button());
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0);
        click_tab(page()->tab_widget, 3);
        QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
        QCOMPARE(next->childCount(), 1);
        click_tree_item(editor()->tree, next->child(0));
        QTRY_COMPARE(editor()->tabs->currentIndex(), 2);
        // The screen is built once its pictures have come.
        QTRY_VERIFY_WITH_TIMEOUT(shown_screen(), 10000);
        picture(QStringLiteral("reopened"));
        QStringList objects_after;
        for (bw_screen* screen : screens_of_next_version())
            for (const auto& object : screen->objects)
                if (object)
                    objects_after.append(object->id);
        QCOMPARE(objects_after, objects_before);
        // With what the author gave them.
        QVERIFY(objects_of(1).value(0)->data.get_tag(QStringLiteral("bwml")).contains(QLatin1String("capital of France?")));
        QCOMPARE(objects_of(4).value(0)->data.get_tag_int(QStringLiteral("mark_if_selected")), 200);
        QCOMPARE(objects_of(4).value(1)->data.get_tag_int(QStringLiteral("mark_if_selected"), -1), 0);
        QVERIFY(objects_of(8).value(0)->data.get_tag(QStringLiteral("marks_array")).startsWith(QLatin1String("Paris<q3m>100")));
        QCOMPARE(objects_of(7).value(0)->data.get_tag(QStringLiteral("marks_array")), QStringLiteral("Blue<q3m>100<b6w>Red<q3m>0"));
        QVERIFY(objects_of(9).value(0)->data.get_tag(QStringLiteral("marks_array")).contains(QLatin1String("<mk>100</mk>")));
        QVERIFY(objects_of(3).value(0)->data.get_tag(QStringLiteral("image")).size() > 100);
        no_missing_texts("reopened");
    }
};

QTEST_MAIN(tst_main_job)
#include "tst_main_job.moc"
