#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"

#include <QGraphicsPixmapItem>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringView>

class QPushButton;
class bw_object;

// Shows a picture object in the edit or the preview scene, in one of three
// size modes: 0 its own size, 1 resized keeping proportions, 2 stretched.
class bw_picture_fetch;

class bw_graphics_picture_item : public QObject, public bw_item_events<QGraphicsPixmapItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(int width READ get_width WRITE set_width)
    Q_PROPERTY(int height READ get_height WRITE set_height)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    static constexpr qint64 max_file_size = 500000;
    static constexpr int fit_width = 600;
    static constexpr int fit_height = 400;

    bw_graphics_picture_item(bw_object* owner, QString id, QString data, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_picture_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

    void change_style(int mode) override;
    void style_menu_changed(int index) override;
    void apply_image(QString image) override;
    void set_pixmap_size();
    void select_image();
    // The scene's rendering of the picture's rectangle, for the build.
    QString save_image_fragment();

    int size_mode = 0;
    QPixmap unscaled;
    QPointer<QPushButton> select_button;
    QPointer<QComboBox> size_mode_menu;

protected:
    void apply_size(int w, int h) override;
    void double_clicked() override;

private:
    void build_picture_panel();
    void show_image(QStringView image);
    // Shows the picture scaled into size in mode, and gives the size it
    // shows at. A smooth scaling not at hand is made on the view's fetch;
    // meanwhile a quick one shows.
    QSize show_scaled(const QSize& size, Qt::AspectRatioMode mode);
    // Shows a picture that needs no scaling on its way.
    void show_now(const QPixmap& picture);
    void apply_mode(int mode);
    void warn(QString key);
    void finish_import();
    // The chosen file's picture, once it has come from fetch (null: it was
    // decoded here).
    void take_chosen(const QString& text, const QPixmap& picture, const bw_picture_fetch* fetch);

    // The size last asked for; resized, the edit item shrinks to the
    // picture's size within it.
    QSize asked;
    // The fetch making the item's scaling, while one is on its way.
    QPointer<bw_picture_fetch> scaling_on;
    QSize scaling_size;
    Qt::AspectRatioMode scaling_mode = Qt::KeepAspectRatio;
};
