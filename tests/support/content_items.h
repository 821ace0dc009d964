#pragma once
// A content item as an author makes and opens it, and the screen it shows.

#include <QSet>
#include <QString>
#include <QTest>

#include <algorithm>

#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_view_button.h"
#include "menu_choice.h"
#include "tab_clicks.h"

// A new item of the kind named kind (the Create menu's text), made with the
// find tab's Create menu and opened with its own row's view button; made is
// its id. A caller checks QTest::currentTestFailed() after it.
inline void create_and_view(bw_page_content* page, const QString& kind, QString& made)
{
    click_tab(page->tab_widget, 0);
    QSet<QString> known;
    for (const auto& entry : page->content_list)
        known.insert(entry.bwid);
    choose_from_menu(page->find_create_button, kind);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(page->content_list.cbegin(), page->content_list.cend(),
                                         [&](const auto& entry) {
                                             made = entry.bwid;
                                             return !known.contains(entry.bwid);
                                         }),
                             5000);
    bw_view_button* view = nullptr;
    auto find_view = [&] {
        for (bw_view_button* button : page->found_table->findChildren<bw_view_button*>())
            if (button->id == made && button->isVisible())
                view = button;
        return view != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(find_view(), 5000);
    QVERIFY(view->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
}

// The screen the editor shows, of the version it edits.
inline bw_screen* shown_screen_of(const bw_edit* editor)
{
    if (editor && !editor->version_list.isEmpty())
        for (const auto& screen : editor->version_list.first().screens)
            if (screen && screen->shown)
                return screen;
    return nullptr;
}
