#pragma once

#include <QPointer>
#include <QString>
#include <QTextEdit>

class bw_edit;

// The content editor's pasteboard: plain text kept beside the screen, poured
// into the shown screen's objects from its context menu.
class bw_paste_box : public QTextEdit
{
    Q_OBJECT

public:
    bw_paste_box(bw_edit* editor, QString text);

    QPointer<bw_edit> editor;

    // The selection as plain text, or the whole text when nothing is selected.
    QString text_to_hand_over() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
