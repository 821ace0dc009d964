/*
 * Shows a window with a tab widget of three pages, five buttons on each, and moves it off the
 * current tab in several ways. Each data row gives the way of switching and the index expected
 * afterwards. Both tests build the window afresh, so no state passes between rows. The
 * updatesEnabled flags of pages and buttons are read directly, so the checks don't depend on paint
 * events.
 */
#include "bw_page_tabs.h"

#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

// However a tab switch happens, every tab must paint again afterwards, and a
// tab whose updates were off before must stay so.
class tst_page_tabs : public QObject
{
    Q_OBJECT

private slots:
    void switch_restores_updates_data();
    void switch_restores_updates();
    void held_updates_stay_held();
};

namespace
{
struct three_tabs
{
    QWidget window;
    bw_page_tabs* tabs = nullptr;
    QList<QWidget*> pages;
    QList<QPushButton*> buttons;

    three_tabs()
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = new bw_page_tabs(&window);
        layout->addWidget(tabs);
        for (int tab = 0; tab < 3; ++tab)
        {
            auto* page = new QWidget();
            auto* inner = new QVBoxLayout(page);
            for (int n = 0; n < 5; ++n)
            {
                auto* button = new QPushButton(QString::number(n), page);
                inner->addWidget(button);
                buttons.append(button);
            }
            tabs->addTab(page, QString::number(tab));
            pages.append(page);
        }
        window.show();
    }

    bool all_updating() const
    {
        for (QWidget* page : pages)
        {
            if (!page->updatesEnabled())
                return false;
        }
        // A child can have its updates turned off by itself while its page has them on, so the
        // buttons are read as well as the pages.
        for (QWidget* button : buttons)
        {
            if (!button->updatesEnabled())
                return false;
        }
        return true;
    }
};
} // namespace

void tst_page_tabs::switch_restores_updates_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("shown");
    QTest::newRow("by index") << 0 << 2;
    QTest::newRow("by the bar") << 1 << 1;
    // Disabling tab 0 leaves it in the bar, so its neighbour is still index 1; removing it, as in
    // the next row, moves that neighbour down to 0.
    QTest::newRow("the shown tab disabled") << 2 << 1;
    QTest::newRow("the shown tab removed") << 3 << 0;
}

void tst_page_tabs::switch_restores_updates()
{
    QFETCH(int, how);
    QFETCH(int, shown);
    three_tabs t;
    t.tabs->setCurrentIndex(0);
    switch (how)
    {
    case 0:
        t.tabs->setCurrentIndex(2);
        break;
    case 1:
        t.tabs->tabBar()->setCurrentIndex(1);
        break;
    case 2:
        t.tabs->setTabEnabled(0, false);
        break;
    case 3:
        t.tabs->removeTab(0);
        // removeTab() does not delete the page. Its pointer and those of its five buttons, the
        // first appended, must leave the lists, or all_updating() would also count widgets no
        // longer in any tab.
        t.pages.takeFirst()->deleteLater();
        for (int n = 0; n < 5; ++n)
            t.buttons.removeFirst();
        break;
    }
    QCOMPARE(t.tabs->currentIndex(), shown);
    QVERIFY(t.all_updating());
    QVERIFY(t.tabs->currentWidget()->isVisible());
}

void tst_page_tabs::held_updates_stay_held()
{
    three_tabs t;
    // One tab held by its own owner, another through the whole tab widget.
    t.pages.at(2)->setUpdatesEnabled(false);
    t.tabs->setCurrentIndex(1);
    t.tabs->setCurrentIndex(0);
    QVERIFY(!t.pages.at(2)->updatesEnabled());
    QVERIFY(t.pages.at(1)->updatesEnabled());
    t.tabs->setUpdatesEnabled(false);
    t.tabs->setCurrentIndex(1);
    QVERIFY(!t.pages.at(0)->updatesEnabled());
    t.tabs->setUpdatesEnabled(true);
    // Turning the tab widget's updates on again does not release a page turned off by its own
    // call, so page 2 needs this before all_updating() can hold.
    t.pages.at(2)->setUpdatesEnabled(true);
    QVERIFY(t.all_updating());
}

QTEST_MAIN(tst_page_tabs)
#include "tst_page_tabs.moc"
