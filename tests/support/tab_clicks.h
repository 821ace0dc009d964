#pragma once

// A tab chosen as a person chooses it: a click on its tab, then a wait until
// the page is shown.

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

inline void click_tab(QTabWidget* tabs, int index)
{
    QVERIFY(tabs);
    QTabBar* bar = tabs->tabBar();
    QVERIFY(bar->isTabEnabled(index));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QTRY_COMPARE(tabs->currentIndex(), index);
}
