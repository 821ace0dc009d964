#pragma once
// The first-start tests answer the welcome question as a person does: a click
// on Yes once the question shows.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

#include "bw4editor.h"

// Polls every 50 ms from now for a shown question with a Yes button, clicks
// it once and stops; *answered tells when. The timer belongs to parent.
inline QTimer* click_yes_when_asked(QObject* parent, bool* answered)
{
    auto* poll = new QTimer(parent);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, parent, [poll, answered] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->button(QMessageBox::Yes))
            return;
        poll->stop();
        *answered = true;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    poll->start();
    return poll;
}

// The editor's first start from the database folder, Yes answered to the
// welcome question; the window is left in window. A caller checks
// QTest::currentTestFailed() after it.
inline void start_and_answer_yes(QObject* parent, std::unique_ptr<bw4editor>& window, const QString& database_folder)
{
    bool answered = false;
    QTimer* poll = click_yes_when_asked(parent, &answered);
    window.reset(new bw4editor(nullptr, Qt::Window, database_folder, QRect(0, 0, 1400, 1000)));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(answered, 15000);
    delete poll;
}
