#pragma once

// The administration pages driven as a person drives them in the loopback
// tests: a record found and viewed with the page's buttons, a field retyped,
// a menu entry chosen, a tick list's row ticked, the display level raised
// until a control shows, the content editor opened on an item's first
// version, and what the dock tells the person.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_screen_tree.h"
#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "bw_view_button.h"
#include "tab_clicks.h"

namespace admin_view_clicks
{
constexpr int slow = 30000;

// What a page shows of its stored record, reached through its hooks.
struct shown_record_of : bw_admin_page
{
    using bw_admin_page::shown_bwid;
    using bw_admin_page::shown_value;
};

// The value the server holds under a key of a record.
inline QString held(bw_test_server& server, const QString& table, const QString& bwid, const QString& key)
{
    return bw_tag_record(server.database().record(table, bwid)).get_tag(key);
}

inline QString shown_bwid(const bw_admin_page* page)
{
    return (page->*(&shown_record_of::shown_bwid))();
}

inline QString stored_value(const bw_admin_page* page, const QString& key)
{
    return (page->*(&shown_record_of::shown_value))(key);
}

inline bw_admin_page* page_of(bw_dock* dock, const QString& name)
{
    if (name == QLatin1String("page_users"))
        return dock->page_users;
    if (name == QLatin1String("page_user_groups"))
        return dock->page_user_groups;
    if (name == QLatin1String("page_accounts"))
        return dock->page_accounts;
    return dock->page_content;
}

// The form field a loopback row retypes on each page: a group's or an
// item's Description, an account's ID number, a user's field of that key.
inline QWidget* field_of(bw_admin_page* page, const QString& key)
{
    if (auto* groups = qobject_cast<bw_page_user_groups*>(page))
        return groups->individual_description.line_edit;
    if (auto* content = qobject_cast<bw_page_content*>(page))
        return content->individual_description.text_edit;
    if (auto* accounts = qobject_cast<bw_page_accounts*>(page))
        return accounts->individual_id_number.line_edit;
    if (auto* users = qobject_cast<bw_page_users*>(page))
        if (bw_form_control* control = users->individual_control(key))
            return control->line_edit;
    return nullptr;
}

inline QString text_of(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* box = qobject_cast<QTextEdit*>(control))
        return box->toPlainText();
    return QString();
}

inline void click(QWidget* widget)
{
    QVERIFY(widget);
    QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Replaces a field's text as a person does: a click into it, all selected, the new text typed.
inline void retype(QWidget* control, const QString& text)
{
    click(control);
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, text);
    QCOMPARE(text_of(control), text);
}

// Brings a view-tab widget on screen, raising the display level as a person would.
inline void bring_into_view(bw_admin_page* page, QWidget* widget)
{
    for (int step = 0; step < 5 && !widget->isVisible(); ++step)
    {
        if (!page->individual_plus_button || !page->individual_plus_button->isEnabled())
            break;
        QTest::mouseClick(page->individual_plus_button, Qt::LeftButton);
    }
}

// What the dock tells the person now.
inline QString told(bw_dock* dock)
{
    return dock->message_box && dock->message_box->isVisible() && dock->message_box->label
               ? dock->message_box->label->text()
               : QString();
}

// A menu entry chosen as a person does: the menu opened with a click (its
// window brought to the front first, since a notice window the dock showed
// meanwhile has the focus until then), the entry reached with the arrow
// keys and taken with Return. A menu that opened itself (a table cell's) is
// chosen from as it stands. False when the entry was not taken.
inline bool chosen(QComboBox* combo, int index)
{
    if (!combo || index < 0)
        return false;
    if (!combo->view() || !combo->view()->isVisible())
    {
        QWidget* window = combo->window();
        if (!QTest::qWaitFor(
                [&] {
                    window->activateWindow();
                    return QApplication::activeWindow() == window;
                },
                5000))
            return false;
        QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
    }
    if (!QTest::qWaitFor([&] { return combo->view() && combo->view()->isVisible(); }, 5000))
        return false;
    QWidget* list = combo->view();
    int at = combo->view()->currentIndex().row();
    for (; at < index; ++at)
        QTest::keyClick(list, Qt::Key_Down);
    for (; at > index; --at)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    return QTest::qWaitFor([&] { return combo->currentIndex() == index; }, 5000);
}

inline void choose(QComboBox* combo, int index)
{
    QVERIFY2(chosen(combo, index), qPrintable(QStringLiteral("menu entry %1").arg(index)));
}

// The row of a tick list holding a record's code; -1 for none.
inline int list_row(QTableWidget* list, const QString& code)
{
    for (int row = 0; list && row < list->rowCount(); ++row)
    {
        if (list->item(row, 0) && list->item(row, 0)->text() == code)
            return row;
    }
    return -1;
}

// Ticks or unticks a row of a tick list as a person does: a click on it, then Space.
inline void tick(bw_admin_page* page, QTableWidget* list, const QString& code)
{
    QVERIFY(list);
    bring_into_view(page, list);
    const int row = list_row(list, code);
    QVERIFY2(row >= 0, qPrintable(code));
    QTableWidgetItem* cell = list->item(row, 1);
    const Qt::CheckState before = cell->checkState();
    list->scrollToItem(cell);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(cell).center());
    QTest::keyClick(list->viewport(), Qt::Key_Space);
    QVERIFY2(list->item(row, 1)->checkState() != before, qPrintable(code));
}

// The find tab and its Find button.
inline void find_all(bw_admin_page* page)
{
    click_tab(page->tab_widget, page->tab_widget->indexOf(page->find_tab));
    click(page->find_button);
}

// The record found and viewed, with the page's find and view buttons.
inline void view(bw_admin_page* page, const QString& bwid)
{
    find_all(page);
    const int row = page->found_row_of(bwid);
    QVERIFY2(row >= 0, qPrintable(bwid));
    page->found_table->scrollToItem(page->found_table->item(row, 0));
    QTRY_VERIFY(page->view_button(row) && page->view_button(row)->isVisible());
    click(page->view_button(row));
    QTRY_VERIFY(page->current_index >= 0 && shown_bwid(page) == bwid);
    const int tab = page->tab_widget->indexOf(page->view_tab);
    if (page->tab_widget->currentIndex() != tab)
        click_tab(page->tab_widget, tab);
}

// The content editor of an item, opened as an author does: the item viewed,
// its screens tab, its first version in the tree, then the editor's tab.
inline bw_edit* open_editor(bw_dock* dock, bw_page_content* page, const QString& bwid, int tab)
{
    dock->activateWindow();
    view(page, bwid);
    click_tab(page->tab_widget, 3);
    bw_edit* editor = page->editor;
    if (!editor || !editor->tree || !QTest::qWaitFor([&] { return editor->tree->topLevelItemCount() > 0; }, slow))
        return nullptr;
    QTreeWidget* tree = editor->tree;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    click_tab(editor->tabs, tab);
    return editor;
}
} // namespace admin_view_clicks
