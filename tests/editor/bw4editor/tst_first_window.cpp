// The first window as a new author meets it, from a first-time home with the
// installed files (help pages too): at the first start's 1130 by 870 every
// page and tab, at its first detail and at its highest, shows each label,
// check box, button and column title whole and inside the window, with no
// control covered, and each page fits on its first visit after the start
// and after a restart; the help
// names only commands the personal database's user (a database manager, user
// type 4) is offered, or says a super user's; the readouts beside a selected
// object are in sight; and the example exam's preview and screen menu, and a
// new lesson's preview, behave.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_page_accounts.h"
#include "bw_page_logs.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_table_widget.h"
#include "bw_graphics_menu_item.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_page_content.h"
#include "bw_page_help.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_tag_record.h"
#include "bw_tree_item.h"
#include "bw_view_button.h"
#include "content_items.h"
#include "cut_texts.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "welcome_answer.h"

namespace
{
class author : public bw_ask_user
{
public:
    QStringList titles;
    bool answer = true;
    bool question(QWidget*, QString title, QString) override
    {
        titles.append(title);
        return answer;
    }
    bool warning_question(QWidget*, QString title, QString) override
    {
        titles.append(title);
        return answer;
    }
    void warning(QWidget*, QString title, QString) override { titles.append(title); }
};

bool copy_tree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::exists(target) && !QFile::copy(path, target))
            return false;
    }
    return true;
}

}

class tst_first_window : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    author person;

    bw_dock* dock() const { return window && !window->docks.isEmpty() ? window->docks.first() : nullptr; }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }

    void picture(const QString& name)
    {
        const QString folder = QStringLiteral(BW_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + QStringLiteral("/first_window_") + name + QStringLiteral(".png"));
    }

    void click_tab(QTabWidget* tabs, int index)
    {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QTRY_COMPARE(tabs->currentIndex(), index);
        QApplication::processEvents();
    }

    bw_screen* shown_screen() const { return shown_screen_of(editor()); }

    void open_screen(int index)
    {
        QTabWidget* page_tabs = page()->tab_widget;
        for (int tab = 0; tab < page_tabs->count(); ++tab)
            if (page_tabs->widget(tab)->isAncestorOf(editor()) && page_tabs->currentIndex() != tab)
                click_tab(page_tabs, tab);
        QTreeWidgetItem* item = editor()->tree->topLevelItem(0)->child(index);
        QVERIFY(item);
        editor()->tree->scrollToItem(item);
        const QRect place = editor()->tree->visualItemRect(item);
        QTest::mouseClick(editor()->tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        QTRY_VERIFY(editor()->tabs->isTabEnabled(2));
        QTRY_VERIFY(shown_screen());
    }

    // What is cut or out of the window on the page as it shows now.
    QStringList cut_texts(const QString& where)
    {
        return ::cut_texts(window.get(), dock()->findChild<QScrollArea*>(QStringLiteral("page_scroll")), where);
    }

    // Each object of the screen selected alone and raised, as a click
    // selects it, and looked at; none is selected after.
    void select_each_object(bw_screen* screen, const std::function<void(bw_object*)>& look)
    {
        for (const auto& object : screen->objects)
        {
            if (!object || !object->edit_item())
                continue;
            screen->select_objects({});
            object->edit_item()->set_selected(true, true);
            QApplication::processEvents();
            look(object);
        }
        screen->select_objects({});
    }

    // Every tab of every tab widget in scope, the nested ones too.
    void visit_tabs(QWidget* scope, const QString& where, QStringList& found, bool highest)
    {
        // Each "+" in sight pressed until it has no more to show.
        for (int pass = 0; highest && pass < 8; ++pass)
            for (QPushButton* plus : scope->findChildren<QPushButton*>())
                if (plus->text() == QLatin1String("+") && plus->isVisible() && plus->isEnabled())
                {
                    QTest::mouseClick(plus, Qt::LeftButton, Qt::NoModifier, plus->rect().center());
                    QApplication::processEvents();
                }
        QList<QTabWidget*> outermost;
        for (QTabWidget* tabs : scope->findChildren<QTabWidget*>())
        {
            bool nested = false;
            for (QWidget* up = tabs->parentWidget(); up && up != scope; up = up->parentWidget())
                if (qobject_cast<QTabWidget*>(up))
                    nested = true;
            if (!nested && tabs->isVisible())
                outermost.append(tabs);
        }
        if (outermost.isEmpty())
        {
            found.append(cut_texts(where));
            return;
        }
        for (QTabWidget* tabs : outermost)
            for (int tab = 0; tab < tabs->count(); ++tab)
            {
                if (!tabs->isTabEnabled(tab) || !tabs->isTabVisible(tab))
                    continue;
                click_tab(tabs, tab);
                const QString here = where + QStringLiteral(" > ") + plain_name(tabs->tabText(tab));
                visit_tabs(tabs->widget(tab), here, found, highest);
                picture(QString(here).replace(QStringLiteral("(+)"), QStringLiteral("plus")).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+"))).toLower());
            }
    }

    // Every name the personal database's user is shown: menu entries and
    // buttons, tabs, labels and headings, the pages offered, the tree's
    // context menus and the panels of the screen objects.
    QSet<QString> shown_names()
    {
        QSet<QString> names;
        auto add = [&names](const QString& text) {
            const QString name = plain_name(text);
            if (!name.isEmpty())
                names.insert(name);
        };
        auto add_widgets = [&](QWidget* root) {
            for (QAction* action : root->findChildren<QAction*>())
                add(action->text());
            for (QWidget* widget : root->findChildren<QWidget*>())
            {
                if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    add(button->text());
                else if (auto* label = qobject_cast<QLabel*>(widget))
                    add(label->text());
                else if (auto* box = qobject_cast<QGroupBox*>(widget))
                    add(box->title());
                else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
                    for (int i = 0; i < tabs->count(); ++i)
                        add(tabs->tabText(i));
                else if (auto* tree = qobject_cast<QTreeWidget*>(widget))
                {
                    add(tree->headerItem()->text(0));
                    for (int i = 0; i < tree->topLevelItemCount(); ++i)
                        add(tree->topLevelItem(i)->text(0));
                }
                else if (auto* combo = qobject_cast<QComboBox*>(widget))
                    for (int i = 0; i < combo->count(); ++i)
                        add(combo->itemText(i));
                for (QAction* action : widget->actions())
                    add(action->text());
            }
        };
        for (QAction* action : window->findChildren<QAction*>())
            add(action->text());
        // The pages a database manager may be offered on a server are built
        // in every dock; the logs page is a super user's only.
        for (int i = 0; i < dock()->page_stack->count(); ++i)
            if (dock()->page_stack->widget(i)->objectName() != QLatin1String("page_logs"))
                add_widgets(dock()->page_stack->widget(i));
        // The connections dialog, as File > Connections... opens it.
        auto connections_dialog = [&]() {
            bw_tag_record spec;
            spec.data = fixture.installed_specification();
            const QString label = spec.get_tag(QStringLiteral("main_app_strings.connections_menu_label"));
            QAction* connections = nullptr;
            for (QAction* action : window->findChildren<QAction*>())
                if (action->text() == label)
                    connections = action;
            QVERIFY2(connections && connections->isEnabled(), qPrintable(label));
            connections->trigger();
            const QString title = spec.get_tag(QStringLiteral("dialog_window_title"));
            QDialog* dialog = nullptr;
            auto shown_dialog = [&]() {
                for (QDialog* candidate : window->findChildren<QDialog*>())
                    if (candidate->isVisible() && candidate->windowTitle() == title)
                        dialog = candidate;
                return dialog != nullptr;
            };
            QTRY_VERIFY2(shown_dialog(), qPrintable(title));
            add_widgets(dialog);
            dialog->hide();
        };
        connections_dialog();
        add_widgets(window.get());
        // The tree's own menus, as a right click brings them.
        auto context_menu = [&](QTreeWidgetItem* item) {
            auto* poll = new QTimer(this);
            poll->setInterval(20);
            bool read = false;
            connect(poll, &QTimer::timeout, this, [&names, poll, &read, add] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                poll->stop();
                for (QAction* action : menu->actions())
                    add(action->text());
                read = true;
                menu->close();
            });
            poll->start();
            editor()->tree->scrollToItem(item);
            QMetaObject::invokeMethod(editor()->tree, "customContextMenuRequested",
                                      Q_ARG(QPoint, editor()->tree->visualItemRect(item).center()));
            QTRY_VERIFY(read);
            delete poll;
        };
        context_menu(editor()->tree->topLevelItem(0));
        context_menu(editor()->tree->topLevelItem(0)->child(0));
        // Panels of the objects, each selected on its own; the first screen
        // gets one object of every kind from the create menu.
        for (int s = 0; s < editor()->tree->topLevelItem(0)->childCount(); ++s)
        {
            open_screen(s);
            click_tab(editor()->tabs, 2);
            bw_screen* screen = shown_screen();
            if (s == 0)
                for (QToolButton* button : editor()->toolbar_strip->findChildren<QToolButton*>())
                    if (button->menu() && plain_name(button->text()) == plain_name(editor()->text(QStringLiteral("ob_create.button"))))
                        for (QAction* action : button->menu()->actions())
                            if (!action->isSeparator() && action->isEnabled())
                            {
                                action->trigger();
                                QApplication::processEvents();
                            }
            select_each_object(screen, [](bw_object*) {});
            for (QGraphicsItem* item : editor()->edit_scene->items() + editor()->preview_scene->items())
                if (item->isWidget())
                    if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item))
                        if (proxy->widget())
                        {
                            add_widgets(proxy->widget());
                            if (auto* button = qobject_cast<QAbstractButton*>(proxy->widget()))
                                add(button->text());
                            if (auto* label = qobject_cast<QLabel*>(proxy->widget()))
                                add(label->text());
                        }
        }
        return names;
    }

    // The layout inside root that holds widget itself, or null.
    static QLayout* holding_layout(QLayout* root, QWidget* widget)
    {
        for (int i = 0; root && i < root->count(); ++i)
        {
            QLayoutItem* item = root->itemAt(i);
            if (item->widget() == widget)
                return root;
            if (QLayout* found = holding_layout(item->layout(), widget))
                return found;
        }
        return nullptr;
    }

    // The names of the settings the content page's view tab and screens
    // editor show greyed: group boxes, check and radio buttons, and the
    // labels standing before greyed combo and spin boxes.
    QSet<QString> greyed_setting_names()
    {
        QSet<QString> names;
        auto add = [&names](const QString& text) {
            const QString name = plain_name(text);
            if (!name.isEmpty())
                names.insert(name);
        };
        // The settings are the view tab's and the screens editor's; the
        // screen's properties stand in the edit scene, outside the page.
        QList<QWidget*> widgets = editor()->findChildren<QWidget*>();
        widgets << page()->tab_widget->widget(1)->findChildren<QWidget*>();
        if (editor()->properties_frame)
            widgets << editor()->properties_frame->findChildren<QWidget*>();
        for (QWidget* widget : qAsConst(widgets))
        {
            if (widget->isEnabled())
                continue;
            if (auto* box = qobject_cast<QGroupBox*>(widget))
                add(box->title());
            else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
                add(static_cast<QAbstractButton*>(widget)->text());
            else if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
            {
                QWidget* parent = widget->parentWidget();
                QLayout* layout = holding_layout(parent ? parent->layout() : nullptr, widget);
                const int at = layout ? layout->indexOf(widget) : -1;
                if (at > 0)
                    if (auto* label = qobject_cast<QLabel*>(layout->itemAt(at - 1)->widget()))
                        add(label->text());
            }
        }
        return names;
    }

    // The entries of the publish menu as its button pops it up.
    QStringList publish_menu_entries()
    {
        QStringList entries;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    entries.append(action->text());
            menu->close();
        });
        poll.start(20);
        QPushButton* publish = editor()->publish_button;
        QTest::mouseClick(publish, Qt::LeftButton, Qt::NoModifier, publish->rect().center());
        if (!QTest::qWaitFor([&entries] { return !entries.isEmpty(); }, 5000))
            poll.stop();
        return entries;
    }

    // A new item of the kind made with the find tab's Create menu, opened
    // with its view button on its first screen.
    void create_and_open(const QString& kind_key)
    {
        bw_tag_record spec;
        spec.data = fixture.installed_specification();
        const QString kind = spec.get_tag(kind_key);
        QVERIFY(!kind.isEmpty());
        QString made;
        create_and_view(page(), kind, made);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE(editor()->content_record.get_tag(QStringLiteral("bwid")), made);
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0
                    && editor()->tree->topLevelItem(0)->childCount() > 0);
        open_screen(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.make_program_folder(false));
        // The help pages as installed, for the help page to show.
        QVERIFY(copy_tree(QCoreApplication::applicationDirPath() + QStringLiteral("/help"),
                          fixture.program_folder() + QStringLiteral("/help")));
        bw_tag_record::set_program_folder(fixture.program_folder());
        // As the program starts: its folder is the current one, where the
        // style sheets find their pictures.
        QDir::setCurrent(fixture.program_folder());
        fixture.clear_data_folder();
        bw_ask_user::install(&person);

        start_and_answer_yes(this, window, fixture.database_folder());
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(page());
        QTRY_VERIFY(page()->isVisible());
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0
                    && editor()->tree->topLevelItem(0)->childCount() >= 2);
    }

    void cleanupTestCase()
    {
        window.reset();
        bw_ask_user::install(nullptr);
        bw_tag_record::set_program_folder(QString());
    }

    // Every page the dock holds, and every tab of it, as the page menu
    // shows them; at the highest detail each "+" is pressed until it has no
    // more to show.
    QStringList cut_on_every_page(bool highest)
    {
        QStringList found;
        QStackedWidget* stack = dock()->page_stack;
        for (int i = 0; i < stack->count(); ++i)
        {
            QWidget* shown = stack->widget(i);
            const int offered = dock()->page_combo->findData(shown->objectName());
            if (offered >= 0)
                dock()->page_combo->setCurrentIndex(offered);
            else
                stack->setCurrentIndex(i);
            if (!shown->isVisible())
            {
                found.append(shown->objectName() + QStringLiteral(" not shown"));
                continue;
            }
            visit_tabs(shown, shown->objectName() + (highest ? QStringLiteral(" (+)") : QString()), found, highest);
        }
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_content")));
        return found;
    }

    // Each page the page combo offers, straight after the start, before any
    // screen is opened: the tab it opens on fits the window, with no scroll
    // bar, every text whole and no control covered.
    void first_visit_of_every_page_fits()
    {
        QCOMPARE(window->size(), QSize(1130, 870));
        auto* outer = dock()->findChild<QScrollArea*>(QStringLiteral("page_scroll"));
        QVERIFY(outer);
        QStringList found;
        for (int n = 0; n < dock()->page_combo->count(); ++n)
        {
            dock()->page_combo->setCurrentIndex(n);
            // The layout settles; a page that stays too large is a fault.
            const bool settled = QTest::qWaitFor([outer] {
                return outer->verticalScrollBar()->maximum() == 0 && outer->horizontalScrollBar()->maximum() == 0;
            }, 2000);
            Q_UNUSED(settled);
            const QString here = QStringLiteral("first visit of ") + dock()->page_combo->itemText(n);
            for (QScrollBar* bar : {outer->horizontalScrollBar(), outer->verticalScrollBar()})
                if (bar->maximum() > 0)
                    found.append(here + QStringLiteral(": the page scrolls by ") + QString::number(bar->maximum())
                                 + QStringLiteral(" px"));
            found.append(cut_texts(here));
        }
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_content")));
        QTRY_VERIFY(page()->isVisible());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // At the first start's size every page the dock holds, and every tab of
    // it, shows each label, check box, button and column title whole and
    // inside the window. Pages a server offers are shown as the page menu
    // would.
    void every_text_whole_at_the_first_size()
    {
        QCOMPARE(window->size(), QSize(1130, 870));
        open_screen(0);
        const QStringList found = cut_on_every_page(false);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QTRY_VERIFY(page()->isVisible());
    }

    // The same with every page at its highest detail.
    void every_text_whole_at_the_highest_detail()
    {
        const QStringList found = cut_on_every_page(true);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QTRY_VERIFY(page()->isVisible());
    }

    // The server log's table at the first size: date, server and severity
    // take their installed widths and the details the rest.
    void log_table_gives_the_details_the_room()
    {
        QStackedWidget* stack = dock()->page_stack;
        QVERIFY(dock()->page_logs);
        stack->setCurrentWidget(dock()->page_logs);
        QApplication::processEvents();
        bw_log_view* view = nullptr;
        for (const QPointer<bw_log_view>& each : dock()->page_logs->log_views)
            if (each && each->isVisible())
                view = each;
        QVERIFY(view && view->table);
        bw_table_widget* table = view->table;
        QTRY_VERIFY(table->isVisible());
        picture(QStringLiteral("logs"));
        const QList<int> shown = {table->columnWidth(2), table->columnWidth(3), table->columnWidth(4)};
        const int details = table->columnWidth(5);
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_content")));
        stack->setCurrentWidget(page());
        QTRY_VERIFY(page()->isVisible());
        QCOMPARE(shown, (QList<int>{130, 120, 90}));
        QVERIFY2(details >= table->viewport()->width() - 130 - 120 - 90 - 2, qPrintable(QString::number(details)));
    }

    // The find fields of the administration pages: the first typed letter
    // stands right of the magnifier, not under it.
    void find_fields_show_the_first_letter()
    {
        QImage picture(QStringLiteral("resources/search.png"));
        QVERIFY(!picture.isNull());
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        QList<QWidget*> pages = {page(), dock()->page_users, dock()->page_user_groups, dock()->page_accounts};
        QStringList covered;
        int fields = 0;
        for (QWidget* shown : pages)
        {
            QVERIFY(shown);
            dock()->page_stack->setCurrentWidget(shown);
            auto* admin = qobject_cast<bw_admin_page*>(shown);
            QVERIFY(admin);
            click_tab(admin->tab_widget, admin->tab_widget->indexOf(admin->find_tab));
            for (QLineEdit* line : admin->find_tab->findChildren<QLineEdit*>())
            {
                if (!line->isVisible() || !line->styleSheet().contains(QLatin1String("search.png")))
                    continue;
                // The magnifier's right edge, in the rows the field shows.
                int right = 0;
                for (int y = 0; y < qMin(picture.height(), line->height()); ++y)
                    for (int x = 0; x < qMin(picture.width(), line->width()); ++x)
                        if (qAlpha(picture.pixel(x, y)) > 40)
                            right = qMax(right, x + 1);
                QVERIFY(right > 0);
                const QString was = line->text();
                QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, line->rect().center());
                QTest::keyClick(line, Qt::Key_End);
                QTest::keyClick(line, Qt::Key_Home, Qt::ShiftModifier);
                QTest::keyClicks(line, QStringLiteral("W"));
                QTest::keyClick(line, Qt::Key_Home);
                const int left = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
                if (left < right)
                    covered.append(shown->objectName() + QLatin1Char(' ') + line->objectName()
                                   + QStringLiteral(": the first letter at ") + QString::number(left)
                                   + QStringLiteral(", the magnifier to ") + QString::number(right));
                ++fields;
                line->setText(was);
            }
        }
        dock()->page_stack->setCurrentWidget(page());
        QTRY_VERIFY(page()->isVisible());
        QVERIFY(fields >= 6);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char('\n'))));
    }

    // The example exam's view tab at its highest detail: each borrow combo of
    // a record that borrows nothing shows "(its own)".
    void borrow_combos_say_its_own()
    {
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_content")));
        QTRY_VERIFY(page()->isVisible());
        const int view = page()->tab_widget->indexOf(page()->view_tab);
        QVERIFY(page()->tab_widget->isTabEnabled(view));
        click_tab(page()->tab_widget, view);
        for (int pressed = 0; pressed < 8 && page()->individual_plus_button->isVisible()
                              && page()->individual_plus_button->isEnabled();
             ++pressed)
            QTest::mouseClick(page()->individual_plus_button, Qt::LeftButton, Qt::NoModifier,
                              page()->individual_plus_button->rect().center());
        QApplication::processEvents();
        picture(QStringLiteral("view_highest"));
        bw_tag_record spec;
        spec.data = fixture.installed_specification();
        QStringList wrong;
        int combos = 0;
        for (QComboBox* combo : page()->view_tab->findChildren<QComboBox*>())
            if (combo->objectName().endsWith(QLatin1String("_borrow")) && combo->isVisible())
            {
                ++combos;
                if (combo->currentText() != spec.get_tag(QStringLiteral("borrow_normal_label")))
                    wrong.append(combo->objectName() + QStringLiteral(": \"") + combo->currentText()
                                 + QLatin1Char('"'));
            }
        QCOMPARE(combos, 6);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A help search finds the page that tells how: how objects are dragged,
    // which settings need a server, how an answer's text is linked, the
    // picture limit, the publish questions and the pass levels.
    void help_search_finds_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::newRow("drag") << "drag" << "Adding screens and objects";
        QTest::newRow("time limit") << "time limit" << "Setting answers and marks";
        QTest::newRow("text link") << "text link" << "Adding screens and objects";
        QTest::newRow("picture size") << "picture size" << "Adding screens and objects";
        QTest::newRow("publish question") << "Publish anyway?" << "Exporting and publishing";
        QTest::newRow("pass level") << "pass level" << "Setting answers and marks";
    }

    void help_search_finds()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_help")));
        bw_page_help* help = dock()->page_help;
        QTRY_VERIFY(help->isVisible());
        help->show_topic(QStringLiteral("search"));
        help->search_line->setFocus();
        help->search_line->selectAll();
        QTest::keyClick(help->search_line, Qt::Key_Delete);
        QTest::keyClicks(help->search_line, query);
        QTest::keyClick(help->search_line, Qt::Key_Return);
        QStringList titles;
        for (int i = 0; i < help->results_list->count(); ++i)
            titles.append(help->results_list->item(i)->text());
        QVERIFY2(titles.contains(title), qPrintable(titles.join(", ")));
        dock()->page_combo->setCurrentIndex(dock()->page_combo->findData(QStringLiteral("page_content")));
        QTRY_VERIFY(page()->isVisible());
    }

    // An open menu's list lies above every object of the preview: the
    // example's menu opens over the note below it.
    void open_menu_list_above_every_object()
    {
        bw_object* menu = nullptr;
        for (int s = 0; s < editor()->tree->topLevelItem(0)->childCount() && !menu; ++s)
        {
            open_screen(s);
            for (const auto& object : shown_screen()->objects)
                if (object && object->otype == 7)
                    menu = object;
        }
        QVERIFY(menu);
        click_tab(editor()->tabs, 3);
        auto* item = dynamic_cast<bw_graphics_menu_item*>(menu->preview_item());
        QVERIFY(item && item->answer_menu);
        // Once it has come into view.
        QTRY_VERIFY(qFuzzyCompare(item->scale(), 1.0) && qFuzzyIsNull(item->rotation())
                    && qFuzzyCompare(item->opacity(), 1.0));
        QGraphicsView* view = editor()->preview_view;
        view->ensureVisible(item, 0, 0);
        QApplication::processEvents();
        const QPointF centre = item->sceneBoundingRect().center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(centre));
        QTRY_VERIFY(item->answer_menu->view()->isVisible());
        QWidget* list = item->answer_menu->view()->window();
        QGraphicsProxyWidget* popup = list->graphicsProxyWidget();
        QVERIFY(popup);
        QApplication::processEvents();
        picture(QStringLiteral("menu_open"));
        // Wherever the open list lies, nothing of another object is drawn over it.
        const QRectF open = popup->sceneBoundingRect();
        QStringList over;
        for (const QPointF& at : {open.center(), open.bottomLeft() + QPointF(10, -10), open.topLeft() + QPointF(10, 10)})
            for (QGraphicsItem* top : editor()->preview_scene->items(at, Qt::IntersectsItemShape, Qt::DescendingOrder))
            {
                if (top == popup || popup->isAncestorOf(top))
                    break;
                if (top->isVisible() && top->opacity() > 0 && !item->isAncestorOf(top) && top != item)
                {
                    over.append(QString::number(top->type()) + QStringLiteral(" z ") + QString::number(top->zValue()));
                    break;
                }
            }
        item->answer_menu->hidePopup();
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QLatin1Char('\n'))));
        QTRY_VERIFY(!item->answer_menu->view()->isVisible());
    }

    // A selected object's readouts of its place and size lie inside the
    // layout view, even for an object at the screen's left edge; at the first
    // size the view shows the whole screen beside the whole tree.
    void readouts_in_sight()
    {
        QStringList cut;
        for (int s = 0; s < editor()->tree->topLevelItem(0)->childCount(); ++s)
        {
            open_screen(s);
            click_tab(editor()->tabs, 2);
            QGraphicsView* view = editor()->edit_view;
            // The example's screen, and the room left of it, fit beside the
            // tree at the first size, whose lines show whole.
            if (view->horizontalScrollBar()->maximum() > view->horizontalScrollBar()->minimum())
                cut.append(QStringLiteral("the layout view scrolls sideways by %1 px")
                               .arg(view->horizontalScrollBar()->maximum() - view->horizontalScrollBar()->minimum()));
            if (editor()->tree->header()->sectionSize(0) < static_cast<QAbstractItemView*>(editor()->tree)->sizeHintForColumn(0))
                cut.append(QStringLiteral("the tree is %1 px wide of %2")
                               .arg(editor()->tree->header()->sectionSize(0))
                               .arg(static_cast<QAbstractItemView*>(editor()->tree)->sizeHintForColumn(0)));
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
            select_each_object(shown_screen(), [&](bw_object* object) {
                for (QGraphicsItem* child : object->edit_item()->self->childItems())
                    if (auto* readout = dynamic_cast<bw_number_display*>(child))
                        if (readout->isVisible())
                        {
                            const QRect shown = view->mapFromScene(readout->sceneBoundingRect()).boundingRect();
                            if (!view->viewport()->rect().contains(shown))
                                cut.append(QStringLiteral("screen %1, object %2: readout \"%3\" at %4,%5")
                                               .arg(s + 1)
                                               .arg(object->id)
                                               .arg(readout->text())
                                               .arg(shown.x())
                                               .arg(shown.y()));
                        }
            });
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The preview tab's browser button keeps its height on every screen.
    void preview_button_whole()
    {
        for (int s = 0; s < editor()->tree->topLevelItem(0)->childCount(); ++s)
        {
            open_screen(s);
            click_tab(editor()->tabs, 3);
            QPushButton* browser = nullptr;
            for (QPushButton* button : editor()->preview_strip->findChildren<QPushButton*>())
                browser = button;
            QVERIFY(browser);
            QVERIFY(browser->isVisible());
            QVERIFY2(browser->height() >= browser->sizeHint().height(), qPrintable(QString::number(browser->height())));
        }
    }

    // The delete-screen question is titled with the connection's name after
    // the application's.
    void delete_screen_question_titled()
    {
        open_screen(0);
        click_tab(editor()->tabs, 2);
        person.titles.clear();
        person.answer = false;
        QMetaObject::invokeMethod(editor(), "delete_screen");
        person.answer = true;
        QCOMPARE(person.titles.size(), 1);
        const QString title = person.titles.first();
        QVERIFY2(!title.trimmed().endsWith(QLatin1Char(':')), qPrintable(title));
        QVERIFY2(title.endsWith(dock()->windowTitle()), qPrintable(title + " / " + dock()->windowTitle()));
    }

    // The settings greyed on the personal database say why in their tool
    // tips, as the mouse brings them: the time limit, screen selection,
    // screen options and try again groups and what they hold, and the
    // screen's score limits.
    void greyed_settings_say_why()
    {
        open_screen(0);
        bw_tag_record spec;
        spec.data = fixture.installed_specification();
        const QString why = spec.get_tag(QStringLiteral("server_only_setting_tooltip"));
        QVERIFY(!why.isEmpty());
        QList<QWidget*> greyed{editor()->score_max_type_box, editor()->min_score_box};
        for (bw_form_control* control : {&editor()->time_limit_group_box, &editor()->screen_selection_group_box,
                                         &editor()->screen_options_group_box, &editor()->try_again_group_box})
        {
            QVERIFY(control->group_box);
            greyed << control->group_box << control->group_box->findChildren<QWidget*>();
        }
        QStringList silent;
        for (QWidget* widget : qAsConst(greyed))
        {
            QVERIFY(widget);
            if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget)
                && !qobject_cast<QComboBox*>(widget) && !qobject_cast<QGroupBox*>(widget))
                continue;
            QVERIFY2(!widget->isEnabled(), qPrintable(widget_name(widget)));
            if (!widget->toolTip().contains(why))
                silent.append(widget_name(widget) + QStringLiteral(": ") + widget->toolTip());
        }
        // The screen size and the categories table too.
        QVERIFY(editor()->screen_size.combo_box && !editor()->screen_size.combo_box->isEnabled());
        // The screen size's own tip says who sets it, in the help's words.
        const QString who = spec.get_tag(QStringLiteral("screen_size.tool_tip"));
        QVERIFY(!who.isEmpty());
        QVERIFY2(editor()->screen_size.combo_box->toolTip().contains(who),
                 qPrintable(editor()->screen_size.combo_box->toolTip()));
        for (QWidget* widget : {static_cast<QWidget*>(editor()->screen_size.combo_box.data()),
                                static_cast<QWidget*>(editor()->categories_table.data())})
            if (!widget->toolTip().contains(why))
                silent.append(widget_name(widget) + QStringLiteral(": ") + widget->toolTip());
        // The results tab's report choice.
        QComboBox* report = page()->results_report_combo;
        QVERIFY(report);
        if (!report->isEnabled() && !report->toolTip().contains(why))
            silent.append(widget_name(report) + QStringLiteral(": ") + report->toolTip());
        // The access tab's greyed role tabs too.
        QTabWidget* roles = page()->individual_access_tabs.tab_widget;
        QVERIFY(roles && roles->count() > 2);
        for (int role = 1; role < roles->count(); ++role)
            if (!roles->isTabEnabled(role) && !roles->tabToolTip(role).contains(why))
                silent.append(QStringLiteral("access tab \"") + roles->tabText(role) + QStringLiteral("\": ")
                              + roles->tabToolTip(role));
        // The access tab's Take first list and the pass categories' retake
        // columns, which only a server lets the author change.
        QTableWidget* take_first = page()->roles[0].content_box.list_table;
        QVERIFY(take_first);
        if (!take_first->toolTip().contains(why))
            silent.append(QStringLiteral("take first list: ") + take_first->toolTip());
        QTableWidget* levels = page()->individual_pass_category.pass_category_table;
        QVERIFY(levels && levels->rowCount() > 0);
        for (int row = 0; row < levels->rowCount(); ++row)
            for (int column = 3; column <= 8; ++column)
            {
                const QTableWidgetItem* cell = levels->item(row, column);
                QVERIFY(cell);
                if (!cell->toolTip().contains(why))
                    silent.append(QStringLiteral("pass category %1, %2: ").arg(row + 1).arg(column) + cell->toolTip());
            }
        // The view tab's description and notes too.
        for (QWidget* widget : {static_cast<QWidget*>(page()->individual_description.text_edit),
                                static_cast<QWidget*>(page()->individual_notes.text_edit)})
        {
            QVERIFY(widget && !widget->isEnabled());
            if (!widget->toolTip().contains(why))
                silent.append(widget_name(widget) + QStringLiteral(": ") + widget->toolTip());
        }
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
        // The time limit group's tool tip shows where the mouse rests.
        click_tab(editor()->tabs, 1);
        QGroupBox* time_limit = editor()->time_limit_group_box.group_box;
        QTest::mouseMove(time_limit, QPoint(time_limit->width() / 2, 4));
        QHelpEvent help(QEvent::ToolTip, QPoint(time_limit->width() / 2, 4),
                        time_limit->mapToGlobal(QPoint(time_limit->width() / 2, 4)));
        QApplication::sendEvent(time_limit, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(why), qPrintable(QToolTip::text()));
        QToolTip::hideText();
    }

    // Every name set in bold in the help pages is one the personal
    // database's user is shown, or its sentence says it is a super user's;
    // a setting the personal database shows greyed is named only in a
    // sentence that says it needs a server.
    void help_names_what_is_offered()
    {
        open_screen(0);
        const QSet<QString> greyed = greyed_setting_names();
        for (const char* setting : {"Time limit", "Screen selection", "Try again", "Maximum score"})
            QVERIFY2(greyed.contains(QLatin1String(setting)), setting);
        const QSet<QString> names = shown_names();
        QVERIFY(names.contains(QStringLiteral("New blank screen")));
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
        const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        QVERIFY(pages.size() >= 10);
        static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        static const QRegularExpression block(QStringLiteral("<(p|li|h1|h2|td)>(.*?)</\\1>"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList unknown;
        for (const QString& name : pages)
        {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            for (auto blocks = block.globalMatch(html); blocks.hasNext();)
            {
                const QString text = blocks.next().captured(2);
                // Sentences end at a full stop before a blank; a name's own
                // dots ("Import...") do not end one.
                const QStringList sentences = text.split(QRegularExpression(QStringLiteral("(?<!\\.)\\.\\s")));
                for (const QString& sentence : sentences)
                {
                    const bool super_user = QString(sentence).remove(tag).contains(QStringLiteral("super user"),
                                                                                   Qt::CaseInsensitive);
                    const bool server = QString(sentence).remove(tag).contains(QStringLiteral("server"),
                                                                               Qt::CaseInsensitive);
                    for (auto it = bold.globalMatch(sentence); it.hasNext();)
                    {
                        const QString shown = plain_name(it.next().captured(1).remove(tag));
                        // A menu entry may name the browser after the command.
                        bool offered = names.contains(shown);
                        for (auto name = names.cbegin(); !offered && name != names.cend(); ++name)
                            offered = name->startsWith(shown + QStringLiteral(" ("))
                                      || name->startsWith(shown + QStringLiteral(" with "));
                        if (!offered && !super_user)
                            unknown.append(name + QStringLiteral(": ") + shown);
                        else if (greyed.contains(shown) && !server)
                            unknown.append(name + QStringLiteral(": ") + shown
                                           + QStringLiteral(" is greyed on the personal database"));
                    }
                }
            }
        }
        unknown.removeDuplicates();
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
    }

    // A lesson made and opened after the example's preview was seen: the
    // browser button of its preview keeps its height too.
    void preview_button_whole_on_a_new_lesson()
    {
        open_screen(0);
        click_tab(editor()->tabs, 3);
        click_tab(page()->tab_widget, 0);
        bw_tag_record spec;
        spec.data = fixture.installed_specification();
        const QString lesson = spec.get_tag(QStringLiteral("create_button_lesson_label"));
        QVERIFY(!lesson.isEmpty());
        choose_from_menu(page()->find_create_button, lesson);
        bw_view_button* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = page()->found_table->findChild<bw_view_button*>()) && view->isVisible(), 5000);
        const QString example = editor()->content_record.get_tag(QStringLiteral("bwid"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        QTRY_VERIFY(editor()->content_record.get_tag(QStringLiteral("bwid")) != example);
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0
                    && editor()->tree->topLevelItem(0)->childCount() > 0);
        open_screen(0);
        click_tab(editor()->tabs, 3);
        QPushButton* browser = editor()->preview_strip->findChildren<QPushButton*>().value(0);
        QVERIFY(browser && browser->isVisible());
        picture(QStringLiteral("lesson_preview"));
        QVERIFY2(browser->height() >= browser->sizeHint().height(), qPrintable(QString::number(browser->height())));
        // And the layout tab's strip above the screen.
        click_tab(editor()->tabs, 2);
        QStringList squashed;
        for (QAbstractButton* button : editor()->toolbar_strip->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->height() < button->sizeHint().height())
                squashed.append(widget_name(button) + QStringLiteral(" ") + QString::number(button->height()));
        QVERIFY2(squashed.isEmpty(), qPrintable(squashed.join(QLatin1Char('\n'))));
    }

    // The publish menu names the kind of item open: a survey made after the
    // example and a lesson were seen is previewed as a survey, and the
    // example, opened again, as an exam.
    void publish_menu_names_the_open_item()
    {
        const QString web = QLatin1Char(' ') + editor()->text(QStringLiteral("publish.web_browser"));
        const QString exam = editor()->text(QStringLiteral("publish.preview_exam")) + web;
        const QString survey = editor()->text(QStringLiteral("publish.preview_survey")) + web;
        QString example;
        for (const auto& entry : page()->content_list)
            if (entry.record.get_tag_int(QStringLiteral("c_type")) == 1 && example.isEmpty())
                example = entry.bwid;
        QVERIFY(!example.isEmpty());
        create_and_open(QStringLiteral("create_button_survey_label"));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(editor()->content_record.get_tag_int(QStringLiteral("c_type")), qint64(2));
        picture(QStringLiteral("survey_publish_menu"));
        const QStringList on_survey = publish_menu_entries();
        QVERIFY2(on_survey.contains(survey) && !on_survey.contains(exam), qPrintable(on_survey.join(QLatin1Char('\n'))));

        page()->view_button_slot(example);
        QTRY_COMPARE(editor()->content_record.get_tag(QStringLiteral("bwid")), example);
        QTRY_VERIFY(editor()->tree->topLevelItemCount() > 0 && editor()->tree->topLevelItem(0)->childCount() > 0);
        open_screen(0);
        const QStringList on_exam = publish_menu_entries();
        QVERIFY2(on_exam.contains(exam) && !on_exam.contains(survey), qPrintable(on_exam.join(QLatin1Char('\n'))));

        // The open item's kind changed on the view tab and saved: the menu
        // names the new kind, and the old one again once changed back.
        const auto change_kind = [&](const QString& kind) {
            click_tab(page()->tab_widget, 1);
            QComboBox* type = page()->individual_type.combo_box;
            QVERIFY(type);
            for (int n = 0; n < 6 && !type->isVisible(); ++n)
            {
                QTest::mouseClick(page()->individual_plus_button, Qt::LeftButton, Qt::NoModifier,
                                  page()->individual_plus_button->rect().center());
                QApplication::processEvents();
            }
            QTRY_VERIFY(type->isVisible() && type->isEnabled());
            const int index = type->findData(kind);
            QVERIFY(index >= 0);
            // The arrow keys walk the closed combo, as a person at the keyboard does.
            type->setFocus();
            for (int n = 0; n < type->count() && type->currentIndex() != index; ++n)
                QTest::keyClick(type, type->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
            QTRY_COMPARE(type->currentIndex(), index);
            QPushButton* save = page()->individual_save_button;
            QTRY_VERIFY(save->isEnabled());
            QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, save->rect().center());
            QTRY_COMPARE(editor()->content_record.get_tag(QStringLiteral("c_type")), kind);
            click_tab(page()->tab_widget, 3);
        };
        change_kind(QStringLiteral("2"));
        QVERIFY(!QTest::currentTestFailed());
        picture(QStringLiteral("kind_changed_publish_menu"));
        const QStringList changed = publish_menu_entries();
        QVERIFY2(changed.contains(survey) && !changed.contains(exam), qPrintable(changed.join(QLatin1Char('\n'))));
        change_kind(QStringLiteral("1"));
        QVERIFY(!QTest::currentTestFailed());
        const QStringList back = publish_menu_entries();
        QVERIFY2(back.contains(exam) && !back.contains(survey), qPrintable(back.join(QLatin1Char('\n'))));
    }

    // File > Quit and a new start on the personal database: each page's
    // first visit fits the window again, the content page opening on its
    // Find tab.
    void first_visit_fits_after_a_restart()
    {
        bw_tag_record spec;
        spec.data = fixture.installed_specification();
        QAction* quit = nullptr;
        for (QAction* action : window->findChildren<QAction*>())
            if (plain_name(action->text()) == plain_name(spec.get_tag(QStringLiteral("quit_menu_label_windows"))))
                quit = action;
        QVERIFY(quit);
        quit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->loop_end_requested, 30000);
        window.reset();
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1400, 1000)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(page() && editor());
        QVERIFY(!QApplication::activeModalWidget());
        first_visit_of_every_page_fits();
    }
};

QTEST_MAIN(tst_first_window)
#include "tst_first_window.moc"
