// What a new author sees in the content editor, from a first-time home with
// the installed files, in the real window at its first-start size: a new
// screen opens at its top, a duplicated or pasted object's panel holds all it
// shows and a pasted batch raises none and, with the advanced controls on,
// lays no copy's menu over another's texts, a panel opened near the screen's
// foot leaves the screen's properties row in sight, table cells and choices show
// their texts whole, the results rules show whole with no sideways scroll,
// Mark's score bars stay on the screen and off the other objects, and a
// refused name is said whole.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QParallelAnimationGroup>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_item_common.h"
#include "bw_message.h"
#include "bw_object.h"
#include "bw_page_content.h"
#include "bw_score.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table_widget.h"
#include "bw_tag_record.h"
#include "content_items.h"
#include "cut_texts.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "tab_clicks.h"
#include "welcome_answer.h"

namespace
{
class author : public bw_ask_user
{
public:
    QStringList messages;
    bool question(QWidget*, QString, QString) override { return true; }
    bool warning_question(QWidget*, QString, QString) override { return true; }
    void warning(QWidget*, QString, QString message) override { messages.append(message); }
};
}

class tst_author_view : public QObject
{
    Q_OBJECT

private:
    // Advanced controls on through the Edit menu, off again when the guard goes.
    auto show_advanced_controls()
    {
        const auto toggle = [this] {
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.show_advanced")));
        };
        if (!editor()->show_advanced_controls_action->isChecked())
            toggle();
        // The callers check it.
        static_cast<void>(QTest::qWaitFor([this] { return editor()->show_advanced_controls_action->isChecked(); }));
        return qScopeGuard([this, toggle] {
            if (editor()->show_advanced_controls_action->isChecked())
                toggle();
        });
    }

    // The first item's settings tab, its rules table in sight.
    void open_first_items_rules(bw_table_widget*& rules)
    {
        click_tab(page()->tab_widget, 3);
        QTreeWidget* tree = editor()->tree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        click_tab(editor()->tabs, 0);
        rules = editor()->results_rules_table;
        QTRY_VERIFY(rules->isVisible());
    }

    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    author person;
    bw_tag_record spec;

    bw_dock* dock() const { return window && !window->docks.isEmpty() ? window->docks.first() : nullptr; }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }
    QString text(const char* key) const { return spec.get_tag(QLatin1String(key)); }

    void picture(const QString& name)
    {
        const QString folder = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + QStringLiteral("/author_view_") + name + QStringLiteral(".png"));
    }

    bw_screen* shown_screen() const { return shown_screen_of(editor()); }

    void open_screen(int index)
    {
        click_tab(page()->tab_widget, 3);
        QTreeWidgetItem* item = editor()->tree->topLevelItem(0)->child(index);
        QVERIFY(item);
        editor()->tree->scrollToItem(item);
        QTest::mouseClick(editor()->tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          editor()->tree->visualItemRect(item).center());
        QTRY_VERIFY(editor()->tabs->isTabEnabled(2));
        QTRY_VERIFY(shown_screen());
        click_tab(editor()->tabs, 2);
        QTRY_VERIFY(editor()->create_button->isVisible() && editor()->create_button->height() > 0);
    }

    // A press on the object's edit item, as a person selects it.
    void click_object(bw_object* object)
    {
        QGraphicsView* view = editor()->edit_view;
        bw_item_common* item = object->edit_item();
        QVERIFY(item);
        view->ensureVisible(item->self, 0, 0);
        QApplication::processEvents();
        const QPoint at = view->mapFromScene(item->self->sceneBoundingRect().topLeft() + QPointF(4, 4));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(object->selected);
    }

    // Once an item has come into view: new objects arrive animated.
    static bool settled(bw_item_common* item)
    {
        return item && qFuzzyCompare(item->self->scale(), 1.0) && qFuzzyIsNull(item->self->rotation())
               && qFuzzyCompare(item->self->opacity(), 1.0);
    }

    // A click on the tick box of a table's row.
    static void tick_row(QTableWidget* table, int row)
    {
        table->scrollToItem(table->item(row, 1));
        QStyleOptionViewItem tick;
        tick.initFrom(table->viewport());
        tick.rect = table->visualItemRect(table->item(row, 1));
        tick.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        tick.text = table->item(row, 1)->text();
        tick.displayAlignment = Qt::Alignment(table->item(row, 1)->textAlignment());
        const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &tick, table);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }

    // The area a raised object's panel fills, and what it shows beyond it.
    static QStringList outside_the_panel(bw_item_common* item)
    {
        QStringList out;
        QGraphicsRectItem* shade = item->shading_panel;
        if (!shade || !shade->isVisible())
            return {QStringLiteral("no panel shown")};
        const QRectF panel = shade->sceneBoundingRect().adjusted(-1, -1, 1, 1);
        for (QGraphicsItem* child : item->self->childItems())
        {
            if (child == shade || !child->isVisible())
                continue;
            auto* holder = dynamic_cast<bw_button_holder*>(child);
            if (!holder)
                continue;
            const QRectF shown = holder->sceneBoundingRect();
            if (!panel.contains(shown))
                out.append(QStringLiteral("%1 at %2,%3 %4x%5 beyond the panel %6,%7 %8x%9")
                               .arg(QString::fromLatin1(holder->widget()->metaObject()->className()))
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(panel.x())
                               .arg(panel.y())
                               .arg(panel.width())
                               .arg(panel.height()));
        }
        return out;
    }

    // The controls an object's panel shows (its holders' widgets) that lie
    // over another object of the screen: over its own image or text, or
    // over a control of its panel.
    static QStringList panel_over_others(bw_screen* screen, bw_object* object)
    {
        QStringList over;
        const auto shown_controls = [](bw_item_common* item) {
            QList<QRectF> places;
            for (QGraphicsItem* child : item->self->childItems())
                if (auto* holder = dynamic_cast<QGraphicsProxyWidget*>(child))
                    if (holder->isVisible() && holder->widget())
                        places.append(holder->sceneBoundingRect());
            return places;
        };
        bw_item_common* item = object->edit_item();
        for (const QPointer<bw_object>& other : screen->objects)
        {
            if (!other || other == object || !other->edit_item())
                continue;
            bw_item_common* them = other->edit_item();
            // Their own image or text, and the controls their panel shows.
            QList<QRectF> theirs = shown_controls(them);
            theirs.append(them->self->mapRectToScene(them->self->boundingRect()));
            for (QGraphicsItem* child : item->self->childItems())
            {
                auto* holder = dynamic_cast<QGraphicsProxyWidget*>(child);
                if (!holder || !holder->isVisible() || !holder->widget())
                    continue;
                const QRectF mine = holder->sceneBoundingRect();
                for (const QRectF& place : theirs)
                {
                    const QRectF both = mine.intersected(place);
                    if (both.width() >= 2 && both.height() >= 2)
                        over.append(QStringLiteral("%1's %2 at %3,%4 %5x%6 lies over %7 at %8,%9 %10x%11")
                                        .arg(object->id, QString::fromLatin1(holder->widget()->metaObject()->className()))
                                        .arg(mine.x()).arg(mine.y()).arg(mine.width()).arg(mine.height())
                                        .arg(other->id)
                                        .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()));
                }
            }
        }
        return over;
    }

    // The window as its backing store holds it, which is what the screen
    // shows: QWidget::grab paints afresh and cannot see what was left behind.
    QImage drawn() const
    {
        QWindow* handle = window->windowHandle();
        return handle && handle->screen() ? handle->screen()->grabWindow(window->winId()).toImage() : QImage();
    }

    // Once every object of the screen stands still.
    static bool all_at_rest(bw_screen* screen)
    {
        for (const QPointer<bw_object>& object : screen->objects)
            if (object && object->animation_group && object->animation_group->state() == QAbstractAnimation::Running)
                return false;
        return true;
    }

    // A window shorter than the first size, for as long as the returned
    // guard lives: at the first size a screen and its row fit the view,
    // which then has nothing to scroll.
    auto shorter_window()
    {
        window->resize(1130, 700);
        QApplication::processEvents();
        return qScopeGuard([this] {
            window->resize(1130, 870);
            QApplication::processEvents();
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.make_program_folder(false));
        bw_tag_record::set_program_folder(fixture.program_folder());
        QDir::setCurrent(fixture.program_folder());
        fixture.clear_data_folder();
        spec.data = fixture.installed_specification();
        bw_ask_user::install(&person);
        start_and_answer_yes(this, window, fixture.database_folder());
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(page() && page()->isVisible());
        QCOMPARE(window->size(), QSize(1130, 870));
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0
                    && editor()->tree->topLevelItem(0)->childCount() >= 2);
    }

    void cleanupTestCase()
    {
        window.reset();
        bw_ask_user::install(nullptr);
        bw_tag_record::set_program_folder(QString());
    }

    // The first visit of the layout tab at the first size: the screen's
    // properties row under the screen shows whole, with no scroll.
    void properties_row_whole_on_the_first_visit()
    {
        open_screen(0);
        QGraphicsView* view = editor()->edit_view;
        QTRY_VERIFY(view->isVisible());
        QApplication::processEvents();
        picture(QStringLiteral("first_layout"));
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
        const QRect row = view->mapFromScene(editor()->properties_holder->sceneBoundingRect()).boundingRect();
        QVERIFY2(view->viewport()->rect().contains(row),
                 qPrintable(QStringLiteral("the row at %1,%2 %3x%4 in a view of %5x%6")
                                .arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height())
                                .arg(view->viewport()->width()).arg(view->viewport()->height())));
    }

    // Mark on the example's screens: each score bar, with its labels, lies
    // on the screen and over no other object.
    void score_bars_on_the_screen_and_off_the_objects()
    {
        QStringList wrong;
        for (int s = 0; s < 3; ++s)
        {
            open_screen(s);
            click_tab(editor()->tabs, 3);
            QTRY_VERIFY(editor()->mark_button->isVisible());
            // Once the objects have come into view.
            for (const auto& object : shown_screen()->objects)
                if (object && object->preview_item() && object->preview_item()->self->isVisible())
                    QTRY_VERIFY(settled(object->preview_item()));
            QTest::mouseClick(editor()->mark_button, Qt::LeftButton, Qt::NoModifier, editor()->mark_button->rect().center());
            QTRY_VERIFY(!editor()->results_pane->toPlainText().isEmpty());
            QApplication::processEvents();
            picture(QStringLiteral("mark_%1").arg(s + 1));
            // The screen as its frame draws it.
            QRectF on_screen = editor()->preview_scene->sceneRect();
            on_screen.setTop(0);
            // The screen's overall bar too.
            bool overall = false;
            for (QGraphicsItem* item : editor()->preview_scene->items())
                if (auto* bar = dynamic_cast<bw_score*>(item))
                    if (!bar->parentItem() && bar->isVisible())
                    {
                        overall = true;
                        QRectF shown = bar->sceneBoundingRect();
                        for (QGraphicsItem* part : bar->childItems())
                            if (part->isVisible())
                                shown |= part->sceneBoundingRect();
                        if (!on_screen.contains(shown))
                            wrong.append(QStringLiteral("screen %1: the overall bar at %2,%3 %4x%5 leaves the screen")
                                             .arg(s + 1).arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
                    }
            QVERIFY(overall);
            for (const auto& object : shown_screen()->objects)
            {
                if (!object || !object->preview_item())
                    continue;
                for (QGraphicsItem* child : object->preview_item()->self->childItems())
                {
                    auto* bar = dynamic_cast<bw_score*>(child);
                    if (!bar || !bar->isVisible())
                        continue;
                    QRectF shown = bar->sceneBoundingRect();
                    for (QGraphicsItem* part : bar->childItems())
                        if (part->isVisible())
                            shown |= part->sceneBoundingRect();
                    if (!on_screen.contains(shown))
                        wrong.append(QStringLiteral("screen %1: a bar at %2,%3 %4x%5 leaves the screen")
                                         .arg(s + 1).arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
                    for (const auto& other : shown_screen()->objects)
                        if (other && other != object && other->preview_item() && other->preview_item()->self->isVisible()
                            && other->preview_item()->self->sceneBoundingRect().intersects(shown))
                            wrong.append(QStringLiteral("screen %1: a bar covers object %2").arg(s + 1).arg(other->id));
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A screen shows its top when it is opened, though the view was
    // scrolled on the screen before, and so does a new blank screen from
    // the Screen menu.
    void screens_open_at_their_top()
    {
        const auto restore = shorter_window();
        QStringList scrolled;
        QGraphicsView* view = nullptr;
        auto look = [&](const QString& which) {
            QApplication::processEvents();
            view = editor()->edit_view;
            if (view->verticalScrollBar()->value() != view->verticalScrollBar()->minimum()
                || view->horizontalScrollBar()->value() != view->horizontalScrollBar()->minimum())
                scrolled.append(QStringLiteral("%1 at %2,%3 of %4,%5")
                                    .arg(which)
                                    .arg(view->horizontalScrollBar()->value())
                                    .arg(view->verticalScrollBar()->value())
                                    .arg(view->horizontalScrollBar()->minimum())
                                    .arg(view->verticalScrollBar()->minimum()));
            // As the author scrolls it, with the wheel, before the next screen.
            const QPoint middle = view->viewport()->rect().center();
            QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -240), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            QApplication::processEvents();
            if (view->verticalScrollBar()->value() == view->verticalScrollBar()->minimum())
                scrolled.append(which + QStringLiteral(": the wheel did not scroll"));
        };
        for (int s = 0; s < 3; ++s)
        {
            open_screen(s);
            look(QStringLiteral("screen %1").arg(s + 1));
        }
        const int before = editor()->tree->topLevelItem(0)->childCount();
        choose_from_menu(editor()->screen_button, editor()->text(QStringLiteral("ob_screen.create_blank")));
        QTRY_COMPARE(editor()->tree->topLevelItem(0)->childCount(), before + 1);
        QTRY_VERIFY(shown_screen() && shown_screen()->objects.isEmpty());
        picture(QStringLiteral("new_screen"));
        look(QStringLiteral("the new screen"));
        QVERIFY2(scrolled.isEmpty(), qPrintable(scrolled.join(QLatin1Char('\n'))));
    }

    // A screen scrolled other than through its scroll bars (an object brought
    // into sight) stays where it was scrolled when its scene then grows, as
    // it does when a panel opens near the foot: it does not jump back to its
    // top under the author's mouse.
    void view_scrolled_into_sight_stays()
    {
        const auto restore = shorter_window();
        open_screen(0);
        QGraphicsView* view = editor()->edit_view;
        QScrollBar* bar = view->verticalScrollBar();
        QApplication::processEvents();
        const QRectF was = view->sceneRect();
        if (bar->maximum() <= bar->minimum())
            view->setSceneRect(view->sceneRect().adjusted(0, 0, 0, view->viewport()->height()));
        QTRY_VERIFY(bar->maximum() > bar->minimum());
        view->ensureVisible(QRectF(view->sceneRect().left(), view->sceneRect().bottom() - 10, 10, 10), 0, 0);
        const int scrolled = bar->value();
        QVERIFY(scrolled > bar->minimum());
        view->setSceneRect(view->sceneRect().adjusted(0, 0, 0, 200));
        QApplication::processEvents();
        const int kept = bar->value();
        view->setSceneRect(was);
        QCOMPARE(kept, scrolled);
    }

    // An object made from the create menu, then duplicated and pasted as a
    // person does it: each copy alone is raised with its panel, which holds
    // every control it shows.
    void pasted_panel_holds_its_controls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        for (const char* kind : {"ob_create.select", "ob_create.menu", "ob_create.field", "ob_create.true_false",
                                 "ob_create.hotspot", "ob_create.text_area", "ob_create.drag", "ob_create.shape"})
            for (const char* command : {"ob_edit.duplicate", "ob_edit.paste"})
                QTest::newRow(qPrintable(QString::fromLatin1(kind).section('.', 1) + QLatin1Char(' ')
                                         + QString::fromLatin1(command).section('.', 1)))
                    << QString::fromLatin1(kind) << QString::fromLatin1(command);
    }

    void pasted_panel_holds_its_controls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        // The new blank screen, whose objects lie at the places they are made.
        open_screen(editor()->tree->topLevelItem(0)->childCount() - 1);
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        choose_from_menu(editor()->create_button, editor()->text(kind));
        QTRY_COMPARE(screen->objects.size(), before + 1);
        bw_object* made = screen->objects.last();
        QTRY_VERIFY(settled(made->edit_item()));
        QStringList made_out = outside_the_panel(made->edit_item());
        if (command.endsWith(QLatin1String("paste")))
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.copy")));
        choose_from_menu(editor()->edit_button, editor()->text(command));
        QTRY_COMPARE(screen->objects.size(), before + 2);
        bw_object* copy = screen->objects.last();
        QTRY_VERIFY(settled(copy->edit_item()));
        QApplication::processEvents();
        QVERIFY(copy->selected && !made->selected);
        picture(QStringLiteral("pasted_") + QTest::currentDataTag());
        const QStringList out = outside_the_panel(copy->edit_item());
        QVERIFY2(made_out.isEmpty(), qPrintable(QStringLiteral("made: ") + made_out.join(QLatin1Char('\n'))));
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QLatin1Char('\n'))));
        QCOMPARE(copy->edit_item()->self->zValue(), 250.0);
    }

    // Several objects pasted at once are selected, none raised with a panel.
    void pasted_batch_raises_none()
    {
        open_screen(0);
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        QVERIFY(before >= 2);
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.select_all")));
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.copy")));
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.paste")));
        QTRY_COMPARE(screen->objects.size(), 2 * before);
        QApplication::processEvents();
        picture(QStringLiteral("pasted_batch"));
        QStringList raised;
        for (int i = before; i < screen->objects.size(); ++i)
        {
            bw_item_common* item = screen->objects.at(i)->edit_item();
            QVERIFY(screen->objects.at(i)->selected);
            if (item->self->zValue() >= 250 || (item->shading_panel && item->shading_panel->isVisible()))
                raised.append(screen->objects.at(i)->id);
        }
        QVERIFY2(raised.isEmpty(), qPrintable(raised.join(QLatin1Char('\n'))));
    }

    // The settings tab's tables with a rule added, and each choice the
    // rule's cells open: every text shows whole.
    void table_cells_and_choices_whole()
    {
        bw_table_widget* rules = nullptr;
        open_first_items_rules(rules);
        if (QTest::currentTestFailed())
            return;
        // A rule added in the first empty row.
        int row = 0;
        while (row < rules->rowCount() && rules->item(row, 1) && rules->item(row, 1)->checkState() == Qt::Checked)
            ++row;
        tick_row(rules, row);
        QTRY_VERIFY(rules->item(row, 2) && !rules->item(row, 2)->text().isEmpty());
        // And a category.
        bw_table_widget* categories = editor()->categories_table;
        int category = 0;
        while (category < categories->rowCount() && categories->item(category, 1)
               && categories->item(category, 1)->checkState() == Qt::Checked)
            ++category;
        // Where the author may add one.
        const bool with_category = categories->isEnabled() && category < categories->rowCount()
                                   && categories->item(category, 1)
                                   && categories->item(category, 1)->flags().testFlag(Qt::ItemIsUserCheckable);
        if (with_category)
        {
            tick_row(categories, category);
            QTRY_VERIFY(categories->item(category, 2) && !categories->item(category, 2)->text().isEmpty());
        }
        QApplication::processEvents();
        picture(QStringLiteral("rules"));
        QStringList cut = cut_cells(rules) + cut_cells(editor()->categories_table);
        for (int column : {2, 4, 5, 7, 8})
        {
            // The try-again choice opens only where the content is editable.
            if (column == 8 && !editor()->editable)
                continue;
            QTest::mouseClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier,
                              rules->visualItemRect(rules->item(row, column)).center());
            QComboBox* combo = nullptr;
            QTRY_VERIFY2((combo = qobject_cast<QComboBox*>(rules->cellWidget(row, column))),
                         qPrintable(QStringLiteral("no choice in column %1").arg(column)));
            // Its open list shows each entry whole.
            QTRY_VERIFY(combo->view()->isVisible());
            for (const QString& entry : cut_popup_entries(combo))
                cut.append(QStringLiteral("column %1's list: ").arg(column) + entry);
            combo->hidePopup();
            QApplication::processEvents();
            picture(QStringLiteral("rules_choice_%1").arg(column));
            const QString wrong = cut_combo(combo);
            if (!wrong.isEmpty())
                cut.append(QStringLiteral("column %1: ").arg(column) + wrong);
        }
        QComboBox* type = nullptr;
        if (with_category)
        {
            QTest::mouseClick(categories->viewport(), Qt::LeftButton, Qt::NoModifier,
                              categories->visualItemRect(categories->item(category, 2)).center());
            QTRY_VERIFY((type = qobject_cast<QComboBox*>(categories->cellWidget(category, 2))));
            type->hidePopup();
        }
        for (int i = 0; type && i < type->count(); ++i)
        {
            // Looked at, not chosen: a choice would be sent.
            const QSignalBlocker quiet(type);
            type->setCurrentIndex(i);
            const QString wrong = cut_combo(type);
            if (!wrong.isEmpty())
                cut.append(QStringLiteral("category type: ") + wrong);
        }
        picture(QStringLiteral("categories_choice"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The settings tab at the first size, with the example's rules and the
    // help's own sentence typed into a rule's Text cell: the rules show whole
    // without a sideways scroll, the Text too, as typed and once saved.
    void rules_shown_whole_without_sideways_scroll()
    {
        bw_table_widget* rules = nullptr;
        open_first_items_rules(rules);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(rules->item(1, 1) && rules->item(1, 1)->checkState() == Qt::Checked);
        const auto shown_whole = [this, rules](const QString& when) {
            QApplication::processEvents();
            QStringList cut = cut_cells(rules);
            if (rules->horizontalScrollBar()->isVisible() || rules->horizontalScrollBar()->maximum() > 0)
                cut.append(QStringLiteral("the rules scroll %1 px sideways").arg(rules->horizontalScrollBar()->maximum()));
            for (int row = 0; row < rules->rowCount(); ++row)
                if (rules->item(row, 9) && !rules->item(row, 9)->text().isEmpty())
                {
                    // Within the table's own width, not beyond its right edge.
                    const QRect place = rules->visualItemRect(rules->item(row, 9));
                    if (place.right() >= rules->viewport()->width() + 1)
                        cut.append(QStringLiteral("row %1's text ends %2 px past the table")
                                       .arg(row + 1).arg(place.right() - rules->viewport()->width()));
                }
            cut += cut_texts(window.get(), nullptr, QStringLiteral("rules"));
            picture(QStringLiteral("rules_whole_") + when);
            return cut;
        };
        const QStringList at_first = shown_whole(QStringLiteral("example"));
        QVERIFY2(at_first.isEmpty(), qPrintable(at_first.join(QLatin1Char('\n'))));

        // The help's sentence, typed after a double click as the help says.
        // The personal database keeps rule texts as they are; an author on a
        // server types them, as here, with the rules shown as the content
        // page shows them when the server's record arrives.
        const auto personal = qScopeGuard([this] { editor()->set_editable(false); });
        editor()->set_editable(true);
        editor()->display_results_rules(editor()->content_record.data, false);
        QTRY_VERIFY(rules->item(1, 9) && rules->item(1, 9)->flags().testFlag(Qt::ItemIsEditable));
        const QString sentence = QStringLiteral("Well done, you passed.");
        QTableWidgetItem* text_cell = rules->item(1, 9);
        QVERIFY(text_cell);
        rules->scrollToItem(text_cell);
        const QPoint at = rules->visualItemRect(text_cell).center();
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(rules->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QLineEdit* typing = nullptr;
        QTRY_VERIFY((typing = rules->viewport()->findChild<QLineEdit*>()) && typing->isVisible());
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typing, sentence);
        QTest::keyClick(typing, Qt::Key_Return);
        QTRY_COMPARE(text_cell->text(), sentence);
        const QStringList typed = shown_whole(QStringLiteral("typed"));
        QVERIFY2(typed.isEmpty(), qPrintable(typed.join(QLatin1Char('\n'))));

        QTest::mouseClick(editor()->save_button, Qt::LeftButton, Qt::NoModifier, editor()->save_button->rect().center());
        const QString id = rules->item(1, 0)->text();
        QTRY_COMPARE(editor()->content_record.get_tag(QStringLiteral("pass_rules.") + id + QStringLiteral(".text")),
                     sentence);
        QTRY_COMPARE(rules->item(1, 9)->text(), sentence);
        const QStringList saved = shown_whole(QStringLiteral("saved"));
        QVERIFY2(saved.isEmpty(), qPrintable(saved.join(QLatin1Char('\n'))));
    }

    // A select button dragged to the screen's foot and clicked: its panel
    // covers nothing of the screen's properties row, which stays where the
    // view reaches.
    void panel_near_the_foot_leaves_the_properties_row()
    {
        open_screen(editor()->tree->topLevelItem(0)->childCount() - 1);
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        choose_from_menu(editor()->create_button, editor()->text(QStringLiteral("ob_create.select")));
        QTRY_COMPARE(screen->objects.size(), before + 1);
        bw_object* button = screen->objects.last();
        bw_item_common* item = button->edit_item();
        QTRY_VERIFY(settled(item));
        // Dragged down with the mouse to stand 60 above the screen's foot.
        QGraphicsView* view = editor()->edit_view;
        const qreal foot = editor()->edit_scene->sceneRect().bottom();
        const QPointF grip = item->self->sceneBoundingRect().topLeft() + QPointF(6, 6);
        const QPointF target = QPointF(grip.x(), foot - 60);
        view->ensureVisible(QRectF(grip, QSizeF(1, 1)), 0, 0);
        QPoint at = view->mapFromScene(grip);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        for (int step = 1; step <= 10; ++step)
        {
            const QPointF next = grip + (target - grip) * step / 10.0;
            view->ensureVisible(QRectF(next, QSizeF(1, 1)), 0, 0);
            at = view->mapFromScene(next);
            QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(item->self->sceneBoundingRect().top() > foot - 120);
        click_object(button);
        QTRY_VERIFY(item->shading_panel && item->shading_panel->isVisible());
        QApplication::processEvents();
        QApplication::processEvents();
        view->ensureVisible(editor()->properties_holder, 0, 0);
        QApplication::processEvents();
        picture(QStringLiteral("panel_near_the_foot"));
        const QRectF row = editor()->properties_holder->sceneBoundingRect();
        QStringList over;
        for (QGraphicsItem* child : item->self->childItems())
            if (child->isVisible() && child->sceneBoundingRect().intersects(row))
                over.append(QStringLiteral("%1 at %2,%3 %4x%5 over the row at %6")
                                .arg(child->type())
                                .arg(child->sceneBoundingRect().x())
                                .arg(child->sceneBoundingRect().y())
                                .arg(child->sceneBoundingRect().width())
                                .arg(child->sceneBoundingRect().height())
                                .arg(row.y()));
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QLatin1Char('\n'))));
        QVERIFY2(view->sceneRect().contains(row), "the view does not reach the properties row");
        // Put back under the screen once the panel closes.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(QPointF(editor()->screen_width - 20, 20)));
        QTRY_VERIFY(!button->selected);
        QTRY_COMPARE(editor()->properties_holder->pos().y(), qreal(editor()->screen_height + 7));
    }

    // An object made, a batch pasted or a deletion undone swings into place:
    // once all stands still, the content editor as drawn is what a full
    // repaint draws, with no outline of the swing left over the screen or
    // its margins.
    void no_trails_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"ob_create.text_area", "ob_create.select", "ob_create.picture", "ob_create.field",
                                 "ob_create.true_false", "ob_create.menu"})
            QTest::newRow(qPrintable(QString::fromLatin1(kind).section('.', 1))) << QString::fromLatin1(kind);
        QTest::newRow("paste of several") << QStringLiteral("paste");
        QTest::newRow("undo") << QStringLiteral("undo");
    }

    void no_trails()
    {
        QFETCH(QString, kind);
        // A new blank screen for each: what one left would show on the next.
        const int screens = editor()->tree->topLevelItem(0)->childCount();
        open_screen(screens - 1);
        choose_from_menu(editor()->screen_button, editor()->text(QStringLiteral("ob_screen.create_blank")));
        QTRY_COMPARE(editor()->tree->topLevelItem(0)->childCount(), screens + 1);
        QTRY_VERIFY(shown_screen() && shown_screen()->objects.isEmpty());
        bw_screen* screen = shown_screen();
        const auto make = [&](const QString& key) {
            const int before = screen->objects.size();
            choose_from_menu(editor()->create_button, editor()->text(key));
            QTRY_COMPARE(screen->objects.size(), before + 1);
            QTRY_VERIFY(all_at_rest(screen));
        };
        if (kind == QLatin1String("paste"))
        {
            make(QStringLiteral("ob_create.select"));
            make(QStringLiteral("ob_create.text_area"));
            make(QStringLiteral("ob_create.menu"));
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.select_all")));
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.copy")));
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.paste")));
            QTRY_COMPARE(screen->objects.size(), 6);
        }
        else if (kind == QLatin1String("undo"))
        {
            make(QStringLiteral("ob_create.select"));
            choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.delete")));
            QTRY_VERIFY(screen->objects.isEmpty());
            QTRY_VERIFY(editor()->undo_button->isEnabled());
            QTest::mouseClick(editor()->undo_button, Qt::LeftButton, Qt::NoModifier,
                              editor()->undo_button->rect().center());
            QTRY_COMPARE(screen->objects.size(), 1);
        }
        else
            choose_from_menu(editor()->create_button, editor()->text(kind));
        QTRY_VERIFY(!screen->objects.isEmpty());
        QTRY_VERIFY(all_at_rest(screen));
        // What the last frame asked for is drawn: the window as left once two
        // grabs 50 ms apart agree. A trail stays; an update a loaded machine
        // has not drawn yet is not one.
        QApplication::processEvents();
        QApplication::processEvents();
        QImage as_left = drawn();
        QVERIFY(!as_left.isNull());
        int settling = 0;
        for (; settling < 40; ++settling)
        {
            QTest::qWait(50);
            const QImage again = drawn();
            if (again == as_left)
                break;
            as_left = again;
        }
        // The whole view drawn afresh, as switching tabs does.
        editor()->edit_view->viewport()->repaint();
        QApplication::processEvents();
        const QImage repainted = drawn();
        QCOMPARE(repainted.size(), as_left.size());
        // The content editor's part: the view with the screen and its margins.
        QGraphicsView* view = editor()->edit_view;
        const QRect part = QRect(view->viewport()->mapTo(window.get(), QPoint(0, 0)), view->viewport()->size())
                           & QRect(QPoint(0, 0), as_left.size() / as_left.devicePixelRatio());
        int stale = 0;
        QRect where;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (as_left.pixel(x, y) != repainted.pixel(x, y))
                {
                    ++stale;
                    where |= QRect(x, y, 1, 1);
                }
        const QString folder = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString name = folder + QStringLiteral("/author_view_trails_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        as_left.save(name + QStringLiteral(".png"));
        if (stale)
            repainted.save(name + QStringLiteral("_repainted.png"));
        QVERIFY2(!stale, qPrintable(QStringLiteral("%1 pixels left behind within %2,%3 %4x%5 (drawn again %6 times before)")
                                        .arg(stale).arg(where.x()).arg(where.y()).arg(where.width()).arg(where.height())
                                        .arg(settling)));
    }

    // With the advanced controls shown, a new object's panel shows each of
    // its texts and choices whole.
    void advanced_panel_whole_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"ob_create.text_area", "ob_create.select", "ob_create.picture", "ob_create.field",
                                 "ob_create.true_false", "ob_create.menu", "ob_create.shape"})
            QTest::newRow(qPrintable(QString::fromLatin1(kind).section('.', 1))) << QString::fromLatin1(kind);
    }

    void advanced_panel_whole()
    {
        QFETCH(QString, kind);
        open_screen(0);
        const auto hide_again = show_advanced_controls();
        QVERIFY(editor()->show_advanced_controls_action->isChecked());
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        choose_from_menu(editor()->create_button, editor()->text(kind));
        QTRY_COMPARE(screen->objects.size(), before + 1);
        bw_object* made = screen->objects.last();
        QTRY_VERIFY(settled(made->edit_item()));
        QTRY_VERIFY(made->edit_item()->shading_panel && made->edit_item()->shading_panel->isVisible());
        QApplication::processEvents();
        picture(QStringLiteral("advanced_") + QTest::currentDataTag());
        const QStringList cut = cut_panel_texts(made->edit_item()->self, QString::fromLatin1(QTest::currentDataTag()))
                                + outside_the_panel(made->edit_item());
        // Taken away again: the example keeps its screens as they were.
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.delete")));
        QTRY_COMPARE(screen->objects.size(), before);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // With the advanced controls shown, the example's first screen copied
    // whole and pasted on a new blank screen: each copy's controls show
    // whole and lie over no other copy's texts or controls.
    void advanced_panels_after_a_paste_of_several()
    {
        open_screen(0);
        const auto hide_again = show_advanced_controls();
        QVERIFY(editor()->show_advanced_controls_action->isChecked());
        const int copied = shown_screen()->objects.size();
        QVERIFY(copied >= 3);
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.select_all")));
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.copy")));
        const int screens = editor()->tree->topLevelItem(0)->childCount();
        choose_from_menu(editor()->screen_button, editor()->text(QStringLiteral("ob_screen.create_blank")));
        QTRY_COMPARE(editor()->tree->topLevelItem(0)->childCount(), screens + 1);
        QTRY_VERIFY(shown_screen() && shown_screen()->objects.isEmpty());
        bw_screen* screen = shown_screen();
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.paste")));
        QTRY_COMPARE(screen->objects.size(), copied);
        QTRY_VERIFY(all_at_rest(screen));
        QApplication::processEvents();
        picture(QStringLiteral("advanced_pasted_several"));
        QStringList wrong;
        for (int i = 0; i < screen->objects.size(); ++i)
        {
            bw_item_common* item = screen->objects.at(i)->edit_item();
            wrong += cut_panel_texts(item->self, QStringLiteral("copy %1").arg(i + 1));
            wrong += panel_over_others(screen, screen->objects.at(i));
        }
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // One of them clicked opens its panel with its results menu (what
        // lies topmost at the click takes it).
        QGraphicsView* view = editor()->edit_view;
        bw_item_common* one = screen->objects.at(2)->edit_item();
        view->ensureVisible(one->self, 0, 0);
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(one->self->sceneBoundingRect().center()));
        const auto raised = [screen]() -> bw_item_common* {
            for (const QPointer<bw_object>& object : screen->objects)
                if (object->selected && object->edit_item()->shading_panel->isVisible())
                    return object->edit_item();
            return nullptr;
        };
        QTRY_VERIFY(raised());
        QVERIFY(raised()->results_holder && raised()->results_holder->isVisible());
        picture(QStringLiteral("advanced_pasted_one_clicked"));
        // Taken away again: the new screen is left blank.
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.select_all")));
        choose_from_menu(editor()->edit_button, editor()->text(QStringLiteral("ob_edit.delete")));
        QTRY_VERIFY(screen->objects.isEmpty());
    }

    // An entry field's kind chosen from its panel shows whole.
    void field_kind_whole()
    {
        open_screen(1);
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        choose_from_menu(editor()->create_button, editor()->text(QStringLiteral("ob_create.field")));
        QTRY_COMPARE(screen->objects.size(), before + 1);
        QTRY_VERIFY(settled(screen->objects.last()->edit_item()));
        QApplication::processEvents();
        QStringList cut;
        QList<QComboBox*> combos;
        for (QGraphicsItem* child : screen->objects.last()->edit_item()->self->childItems())
            if (auto* holder = dynamic_cast<QGraphicsProxyWidget*>(child))
                if (holder->isVisible() && holder->widget())
                {
                    if (auto* combo = qobject_cast<QComboBox*>(holder->widget()))
                        combos.append(combo);
                    combos.append(holder->widget()->findChildren<QComboBox*>());
                }
        QVERIFY(!combos.isEmpty());
        for (QComboBox* combo : combos)
            for (int i = 0; i < combo->count(); ++i)
            {
                combo->setCurrentIndex(i);
                QApplication::processEvents();
                const QString wrong = cut_combo(combo);
                if (!wrong.isEmpty())
                    cut.append(wrong);
            }
        picture(QStringLiteral("field_kind"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // A name emptied on the view tab and saved: the message says it whole.
    void empty_name_said_whole()
    {
        click_tab(page()->tab_widget, 1);
        QLineEdit* name = page()->individual_name.line_edit;
        QVERIFY(name && name->isVisible());
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QString());
        QPushButton* save = page()->individual_save_button;
        QVERIFY(save && save->isVisible());
        QTRY_VERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, save->rect().center());
        QTRY_VERIFY(dock()->message_box && dock()->message_box->isVisible());
        picture(QStringLiteral("empty_name"));
        const QString said = dock()->message_box->label->text();
        QVERIFY2(!said.trimmed().isEmpty() && !said.trimmed().endsWith(QLatin1Char(':')), qPrintable(said));
    }
};

QTEST_MAIN(tst_author_view)
#include "tst_author_view.moc"
