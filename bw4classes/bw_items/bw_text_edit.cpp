/*
 * Turns the Tab key into the tab_pressed() signal and leaves other keys to QTextEdit.
 */
#include "bw_text_edit.h"

#include <QKeyEvent>

bw_text_edit::bw_text_edit(QWidget* parent) : QTextEdit(parent)
{
}

void bw_text_edit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab)
    {
        event->accept();
        emit tab_pressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
