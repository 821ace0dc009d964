/*
 * Offers the editor's paste targets above the standard entries of a text box's context menu, and
 * hands the box's text to the editor for the target chosen. The targets are asked for anew each
 * time the menu opens.
 */
#include "bw_paste_box.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <memory>

#include "bw_ask_user.h"
#include "bw_edit.h"

bw_paste_box::bw_paste_box(bw_edit* editor_in, QString text) : QTextEdit(editor_in)
{
    editor = editor_in;
    setAcceptRichText(false);
    setPlainText(text);
}

QString bw_paste_box::text_to_hand_over() const
{
    // Taken through the fragment because selectedText would give paragraph separators (U+2029)
    // where this gives line breaks.
    const QString selected = textCursor().selection().toPlainText();
    return selected.isEmpty() ? toPlainText() : selected;
}

void bw_paste_box::contextMenuEvent(QContextMenuEvent* event)
{
    if (!editor)
        return;
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (!menu || menu->actions().isEmpty())
        return;
    // Stays the fixed point for the inserts, so the targets keep their order above it.
    QAction* first = menu->actions().first();
    const QStringList targets = editor->paste_box_targets();
    for (const QString& entry : targets)
    {
        const QStringList parts = entry.split(QStringLiteral("<bwsp>"));
        // An entry is a caption and a target: "Title<bwsp>t1" shows "Title" and carries "t1". With
        // fewer than two parts there is no target to paste into.
        if (parts.size() < 2)
            continue;
        auto* action = new QAction(parts.at(0), menu.get());
        action->setData(parts.at(1));
        menu->insertAction(first, action);
    }
    menu->insertSeparator(first);
    QAction* chosen = bw_ask_user::current().menu_at(menu.get(), event->globalPos());
    // The menu may outlive the editor while it runs.
    if (chosen && chosen->data().isValid() && !chosen->data().toString().isEmpty() && editor)
        editor->paste_text_into_object(chosen->data().toString(), text_to_hand_over());
}
