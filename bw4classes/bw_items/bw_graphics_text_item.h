#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "paragraph_style_entry.h"
#include "style_context.h"

#include <QGraphicsTextItem>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsProxyWidget;
class QPushButton;
class bw_object;
class bw_text_edit;

// Shows a text object's rich text in the edit or the preview scene; the edit
// item carries the in-place editor and the text's own panel.
// Sources: bw_graphics_text_item.cpp (item, panel, styles),
// _editing (the in-place editor).
class bw_graphics_text_item : public bw_item_events<QGraphicsTextItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(int width READ get_width WRITE set_width)

public:
    QString markup;
    QPointer<bw_text_edit> editor;
    // The editor's markup as it opened: closing with nothing changed stores nothing.
    QString opened_markup;
    QPointer<QGraphicsProxyWidget> editor_proxy;
    int has_hide_box = 1;
    bool filling = false;
    QGraphicsRectItem* background_frame = nullptr;
    int background_style = 0;
    QList<bw_tag_record> background_styles;
    QPointer<QComboBox> paragraph_menu;
    QPointer<QComboBox> character_menu;
    QPointer<QPushButton> edit_button;
    QList<paragraph_style_entry> paragraph_styles;

    bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_text_item() override;
    int get_width() const;
    void set_width(int w);

    void use_style(style_context style) override;
    void background_style_menu_changed(int index) override;
    void set_rich_text(QString markup) override;

    QString get_html(QString markup) const;
    QString get_markup() const;
    void start_editing();
    void end_editing(bool deselect);
    void style_change(int paragraph_style);
    void paragraph_menu_changed(int index);
    void character_menu_changed(int index);
    void selection_changed();

protected:
    bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);
    void apply_size(int w, int h) override;
    void double_clicked() override;
    // The rectangle the frames and the editor cover: the text's.
    virtual QRectF content_rect() const;

private:
    bool panel_built = false;
    void build_text_panel();
    void follow_frame();
};
