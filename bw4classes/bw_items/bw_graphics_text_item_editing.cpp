// The text item's in-place editor: opening, storing, style menus and the selection.
#include "bw_graphics_text_item.h"

#include "bw_bwml.h"
#include "bw_button_holder.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_edit.h"

#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace
{
// Takes null, so callers can pass holders and readouts that this item may not have.
void set_shown(QGraphicsItem* item, bool shown)
{
    if (item)
        item->setVisible(shown);
}
}

// Reads the open editor, not the stored markup: with no editor the result is an empty string, so
// end_editing calls it before letting the editor go.
QString bw_graphics_text_item::get_markup() const
{
    if (!editor)
        return QString();
    return bw_bwml::markup(editor->document());
}

void bw_graphics_text_item::double_clicked()
{
    start_editing();
}

void bw_graphics_text_item::start_editing()
{
    // A second double click while the editor is open ends here, so it can't replace the text being
    // typed.
    if (!owner || editor)
        return;
    setToolTip(QString());
    auto* text_edit = new bw_text_edit;
    editor = text_edit;
    text_edit->setAcceptRichText(false);
    text_edit->document()->setDefaultStyleSheet(document()->defaultStyleSheet());
    QObject::connect(text_edit, &bw_text_edit::tab_pressed, owner.data(), &bw_object::editing_tab);

    bw_bwml::fill_editor(text_edit, markup, paragraph_styles);
    // Taken back through the same conversion get_markup uses, so a difference that comes only from
    // filling the editor is not mistaken for typing.
    opened_markup = bw_bwml::markup(text_edit->document());
    text_edit->selectAll();

    if (!editor_proxy)
        editor_proxy = new QGraphicsProxyWidget(this);
    editor_proxy->setWidget(text_edit);
    editor_proxy->setZValue(50);
    QRectF r = content_rect();
    // A short text still gets a usable editor: content 40 high opens one 90 high, while the text's
    // own rectangle stays as it is.
    if (r.height() < 90)
        r.setHeight(90);
    editor_proxy->resize(r.width(), r.height());

    text_edit->setFocus(Qt::OtherFocusReason);
    owner->connect_text_selection(text_edit);

    set_shown(paragraph_holder, true);
    set_shown(character_holder, true);
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(marks_panel_holder.data()), static_cast<QGraphicsItem*>(hide_holder.data()),
          static_cast<QGraphicsItem*>(edit_button_holder.data()), static_cast<QGraphicsItem*>(layer_holder.data()),
          static_cast<QGraphicsItem*>(lock_holder.data()), static_cast<QGraphicsItem*>(note_holder.data()),
          static_cast<QGraphicsItem*>(select_button_holder.data()),
          static_cast<QGraphicsItem*>(results_holder.data()),
          static_cast<QGraphicsItem*>(background_style_holder.data()), static_cast<QGraphicsItem*>(x_readout),
          static_cast<QGraphicsItem*>(y_readout), static_cast<QGraphicsItem*>(width_readout)})
        set_shown(item, false);

    if (shading_panel)
    {
        // The panel reaches 5 past the editor at the left and top and 30 below it, with a least
        // size: an editor of 300 by 90 gives 305 by 125, raised to 340 by 130.
        QRectF shade = r.adjusted(-5, -5, 0, 30);
        if (shade.width() < 340)
            shade.setWidth(340);
        if (shade.height() < 130)
            shade.setHeight(130);
        shading_panel->setRect(shade);
    }
    // Called directly because selectAll ran before connect_text_selection; the style menus thus
    // match the text from the start.
    selection_changed();
}

// Works with no editor open too: storing and clean-up are then skipped, and only layer, selection
// and controls are settled.
void bw_graphics_text_item::end_editing(bool deselect)
{
    if (!owner)
        return;
    if (editor)
    {
        const QString m = get_markup();
        // Stored only when the text differs both from what the item holds and from what the editor
        // opened with; the second test keeps a mere change of form from counting as an edit.
        if (m != markup && m != opened_markup)
        {
            set_rich_text(m);
            owner->set_content(m);
        }
        // Deleted later, from the event loop, so that a signal or event of the editor still being
        // handled can finish. Clearing the pointer at once makes the other methods treat editing
        // as over.
        editor->deleteLater();
        editor = nullptr;
        set_shown(paragraph_holder, false);
        set_shown(character_holder, false);
        set_shown(results_holder, show_advanced);
        set_shown(edit_button_holder, true);
        set_shown(marks_panel_holder, true);
        set_shown(background_style_holder, true);
    }
    if (editor_proxy)
    {
        editor_proxy->deleteLater();
        editor_proxy = nullptr;
        if (owner)
            owner->commit_size();
    }
    // Asked again, in case the object went away during set_content or commit_size.
    if (!owner)
        return;
    setZValue(layer);
    setToolTip(QString());
    if (deselect)
        set_selected(false, false);
    else if (owner->selected)
        set_selected(true, false);
    set_shown(selection_frame, !deselect && owner && owner->selected);
    set_shown(shading_panel, false);
    reposition_controls();
}

void bw_graphics_text_item::paragraph_menu_changed(int index)
{
    if (!editor || filling || index < 0 || index >= paragraph_styles.size())
        return;
    // While set, selection_changed returns at once, so restyling can't move the menus midway. The
    // edit block makes the whole restyling one undo step.
    filling = true;
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    style_change(index);
    cursor.endEditBlock();
    filling = false;
}

void bw_graphics_text_item::character_menu_changed(int index)
{
    if (!editor || filling || paragraph_styles.isEmpty() || index < 0
        || index >= paragraph_styles.first().character_formats.size())
        return;
    filling = true;
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // Starts from the cursor's present format, because setCharFormat replaces the whole format:
    // the paragraph index at UserProperty + 1 has to survive.
    QTextCharFormat format = cursor.charFormat();
    format.setProperty(QTextFormat::UserProperty + 2, index);
    cursor.setCharFormat(format);
    // No menu entry has the index -1, so this restyles without naming a new paragraph style.
    style_change(-1);
    cursor.endEditBlock();
    filling = false;
}

void bw_graphics_text_item::style_change(int paragraph_style)
{
    if (!editor)
        return;
    bw_bwml::restyle(editor, paragraph_style, paragraph_styles);
}

// Sets both menus from the style indexes kept in the cursor's character format. Where a property
// is missing, toInt clears ok and that menu keeps its entry. The blockers and filling keep these
// changes from coming back as a user's choice.
void bw_graphics_text_item::selection_changed()
{
    if (!editor || filling || !paragraph_menu || !character_menu)
        return;
    const QTextCharFormat format = editor->textCursor().charFormat();
    filling = true;
    bool ok = false;
    const int character = format.property(QTextFormat::UserProperty + 2).toInt(&ok);
    if (ok)
    {
        const QSignalBlocker block(character_menu);
        character_menu->setCurrentIndex(character);
    }
    const int paragraph = format.property(QTextFormat::UserProperty + 1).toInt(&ok);
    if (ok)
    {
        const QSignalBlocker block(paragraph_menu);
        paragraph_menu->setCurrentIndex(paragraph);
    }
    filling = false;
}
