#pragma once

#include <QList>
#include <QPointer>
#include <QTabWidget>

// The administration pages' tab widget. A tab switch hides one tab and shows
// another with the updates of every widget of every tab switched off and on
// again: with thousands of found rows, each holding a view button, that walk
// costs more than the switch itself. The tabs not being shown are left out of
// it; they are hidden and paint nothing either way.
class bw_page_tabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit bw_page_tabs(QWidget* parent);

    // Only the tab on show asks for room: a wide tab elsewhere would make
    // every tab wider than the window.
    static void fit_shown_page(QWidget* shown, const QList<QWidget*>& pages);

protected:
    // A tab added after the first is not on show: it asks for no room either.
    void tabInserted(int index) override;

private:
    void fit();
    void shield(int shown);
    void unshield();

    QList<QPointer<QWidget>> shielded;
};
