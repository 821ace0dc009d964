#pragma once
// The first-start tests answer the welcome question as a person does: a click
// on Yes once the question shows.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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
