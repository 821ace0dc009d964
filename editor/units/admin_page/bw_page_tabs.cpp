/*
 * Keeps a tab switch cheap and stops hidden tabs from setting the window's width. When the bar's
 * index changes, shield marks the pages that are not coming on show as having updates off; the
 * stack then switches, and the tab widget's own signal runs unshield and fit. Both halves work on
 * the shared list of marked pages.
 */
#include "bw_page_tabs.h"

#include <QTabBar>

bw_page_tabs::bw_page_tabs(QWidget* parent) : QTabWidget(parent)
{
    auto* bar = new QTabBar(this);
    // Connected first, so it runs before the tab widget's own switch.
    connect(bar, &QTabBar::currentChanged, this, &bw_page_tabs::shield);
    setTabBar(bar);
    connect(this, &QTabWidget::currentChanged, this, &bw_page_tabs::unshield);
    connect(this, &QTabWidget::currentChanged, this, &bw_page_tabs::fit);
}

void bw_page_tabs::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    fit();
}

void bw_page_tabs::fit()
{
    QList<QWidget*> pages;
    for (int tab = 0; tab < count(); ++tab)
        pages.append(widget(tab));
    fit_shown_page(currentWidget(), pages);
}

void bw_page_tabs::fit_shown_page(QWidget* shown, const QList<QWidget*>& pages)
{
    for (QWidget* page : pages)
        if (page)
        {
            QSizePolicy policy = page->sizePolicy();
            const QSizePolicy::Policy wanted = page == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            // A page whose horizontal policy already fits is left alone, which spares the layout a
            // needless recalculation.
            if (policy.horizontalPolicy() == wanted)
                continue;
            policy.setHorizontalPolicy(wanted);
            policy.setVerticalPolicy(wanted);
            page->setSizePolicy(policy);
        }
}

void bw_page_tabs::shield(int shown)
{
    // Marks left from an earlier switch go first, so no page is listed twice.
    unshield();
    QWidget* stack = count() > 0 && widget(0) ? widget(0)->parentWidget() : nullptr;
    // A switch under updates already off walks nothing.
    if (!stack || !stack->updatesEnabled())
        return;
    for (int tab = 0; tab < count(); ++tab)
    {
        QWidget* page = widget(tab);
        // A page whose updates were already off stays out of the list; otherwise unshield would
        // turn on what another caller had turned off.
        if (tab == shown || !page || page->testAttribute(Qt::WA_UpdatesDisabled)
            || page->testAttribute(Qt::WA_ForceUpdatesDisabled))
            continue;
        // What setUpdatesEnabled(false) marks, without its walk: the switch's
        // own walks stop at a widget so marked.
        page->setAttribute(Qt::WA_ForceUpdatesDisabled, true);
        page->setAttribute(Qt::WA_UpdatesDisabled, true);
        shielded.append(page);
    }
}

void bw_page_tabs::unshield()
{
    for (const QPointer<QWidget>& page : shielded)
    {
        // The QPointer is null when the page was deleted after it was marked.
        if (!page)
            continue;
        page->setAttribute(Qt::WA_UpdatesDisabled, false);
        page->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    }
    shielded.clear();
}
