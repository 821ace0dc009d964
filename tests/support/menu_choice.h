#pragma once

// A menu entry chosen as a person chooses it: a click on the button that pops
// the menu, then a click on the entry once the menu is up (it runs its own
// event loop).

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

inline void choose_from_menu(QWidget* button, const QString& text)
{
    QVERIFY(button);
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        for (QAction* action : menu->actions())
            if (action->text() == text)
            {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    poll.start(20);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QTRY_VERIFY2(chosen, qPrintable(text));
}
