#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsPixmapItem>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QStringList>

class bw_object;
class bw_picture_fetch;

// Shows a selection button object in the edit or the preview scene. Its
// pictures come from a button style of the visual style or from the object's
// custom image set; the true/false item shares that road with more pictures.
class bw_graphics_button_item : public QObject, public bw_item_events<QGraphicsPixmapItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    static constexpr int custom_style = 100;
    static constexpr qint64 max_custom_file_size = 200000;

    bw_graphics_button_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_button_item() override;

    using bw_item_common::use_style;
    void use_style(style_context style) override;
    void change_style(int index) override;
    void style_menu_changed(int index) override;
    void apply_image(QString image) override;
    void create_marks_panel() override;
    void load_style_images();

    // Picture n (2 upwards) of the item; picture 1 is the item's own pixmap.
    QGraphicsPixmapItem* image(int number) const;
    // 3 for a button, 7 for a true/false item.
    int image_count() const;

    // Preview answers: the selected picture shown when selected is not 0.
    void show_answer(int selected);
    void reset_answer();

    int style_index = 0;
    // The highest listed button style, -1 when the style has none.
    int last_style = -1;
    // A copy of picture 1; the true/false halves are measured on it.
    QPixmap main_image;
    QGraphicsPixmapItem* result_mark = nullptr;

protected:
    bw_graphics_button_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

    void apply_size(int w, int h) override;
    void preview_press(QGraphicsSceneMouseEvent* event) override;
    bool preview_hover(bool entered) override;

private:
    void build_button_panel();
    void set_image_number(int number, const QPixmap& pixmap);
    // Shows the stored style in the object style menu without a signal.
    void select_menu_entry();
    void menu_back();
    void import_custom_set();
    // A custom set once decoded: shown and stored, or refused with a warning.
    void take_custom_set(const QStringList& texts, const QList<QPixmap>& pictures, const bw_picture_fetch* fetch);
    void warn(QString key);

    QList<QGraphicsPixmapItem*> children_images;
    bool ready = false;
};
