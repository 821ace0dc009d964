// The background of a screen in one scene: style, reference label, rubber band.
#include "bw_background.h"

#include <cmath>

#include "bw_safe_image.h"
#include "bw_screen.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QFile>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPixmap>
#include <QtDebug>

// The page starts 15 below the top of the given rectangle and keeps its height, so its bottom edge
// also lies 15 lower. The item itself stays at position 0, 0, so rectangle and scene coordinates
// agree.
bw_background::bw_background(bw_screen* the_screen, QRectF rect, bool is_editable)
    : QGraphicsRectItem(QRectF(rect.x(), rect.y() + 15, rect.width(), rect.height()))
{
    screen = the_screen;
    editable = is_editable;
}

bw_background::~bw_background()
{
    // The scene may delete us before the screen lets go of us.
    if (screen)
    {
        // Compared first, because the screen may already hold another background in this member.
        // The QPointer is null once the screen is gone.
        if (screen->edit_background == this)
            screen->edit_background = nullptr;
        if (screen->preview_background == this)
            screen->preview_background = nullptr;
    }
}

// May be called again at any time: label, page and picture are each checked for a scene of their
// own, so what is already placed stays as it is.
void bw_background::add_to_scene(QGraphicsScene* target)
{
    if (!target)
        return;
    if (!scene())
    {
        if (target->items().contains(this))
            qDebug() << "bw_background::add_to_scene, yet already there";
        else
            target->addItem(this);
    }
    if (reference_label && !reference_label->scene())
        target->addItem(reference_label);
    if (background_image && !background_image->scene())
    {
        // Giving the picture its parent also brings it into the parent's scene, so addItem is
        // needed just when that did not happen.
        if (background_image->parentItem() != this)
            background_image->setParentItem(this);
        if (!background_image->scene())
            target->addItem(background_image);
    }
}

// The items stay allocated for a later add_to_scene. The label is top-level and must be taken out
// by itself; the picture leaves with the page as its child, unless it sits in a different scene.
void bw_background::remove_from_scene()
{
    if (reference_label && reference_label->scene())
        reference_label->scene()->removeItem(reference_label);
    if (background_image && background_image->scene() && background_image->scene() != scene())
        background_image->scene()->removeItem(background_image);
    if (scene())
        scene()->removeItem(this);
}

// Hands label, picture and page to the caller, who must delete them and drop its own pointer to
// this page, as bw_screen::dispose does through its removal list.
QList<QGraphicsItem*> bw_background::detach_items()
{
    QList<QGraphicsItem*> items;
    if (reference_label)
    {
        if (reference_label->scene())
            reference_label->scene()->removeItem(reference_label);
        items.append(reference_label);
        reference_label = nullptr;
    }
    if (background_image)
    {
        // Free of its parent, so each of the two is deleted once.
        background_image->setParentItem(nullptr);
        if (background_image->scene())
            background_image->scene()->removeItem(background_image);
        items.append(background_image);
        background_image = nullptr;
    }
    if (scene())
        scene()->removeItem(this);
    items.append(this);
    return items;
}

// May be called again for a new style: the picture item and label are reused. The first of the
// three file names that exists and loads is taken; a faulty file is logged and the next name
// tried.
void bw_background::apply_style(QString style_folder, QString style_settings)
{
    const bw_tag_record style(style_settings);

    const QString colour = style.get_tag("background.colour");
    // The colour is stored without its hash sign: "ff8000" becomes "#ff8000". Anything shorter
    // than six characters, an empty tag included, leaves the page unfilled.
    if (colour.size() > 5)
        setBrush(QBrush(QColor("#" + colour), Qt::SolidPattern));
    else
        setBrush(Qt::NoBrush);

    const int W = static_cast<int>(rect().width());
    const int H = static_cast<int>(rect().height());
    bool pictured = false;
    for (const char* name : {"background.jpg", "background.gif", "background.png"})
    {
        const QString path = style_folder + name;
        if (!QFile::exists(path))
            continue;
        const QPixmap picture = bw_safe_image::load_file(path);
        if (picture.isNull())
        {
            bw_tag_record log;
            log.write_log(log_warning, "Background image found, but failed to load. Could be a faulty image: " + path,
                          log_editor);
            continue;
        }
        if (!background_image)
            background_image = new QGraphicsPixmapItem(this);
        // Positions that leave 4 pixels at the right and bottom: a page 800 wide and a picture 200
        // wide give x = 596, and the centred case uses half of it, 298. A picture wider than the
        // page gives a negative x.
        const int x = static_cast<int>(rect().width() - picture.width() - 4);
        const int y = static_cast<int>(rect().height() - picture.height() - 4);
        switch (style.get_tag_int("background.position", 0))
        {
        case 1:
            background_image->setPixmap(picture);
            background_image->setPos(4, 4);
            break;
        case 2:
            background_image->setPixmap(picture);
            background_image->setPos(x, 4);
            break;
        case 3:
            background_image->setPixmap(picture);
            background_image->setPos(4, y);
            break;
        case 4:
            background_image->setPixmap(picture);
            background_image->setPos(x, y);
            break;
        case 5:
            background_image->setPixmap(picture);
            background_image->setPos(x / 2, y / 2);
            break;
        // Position 0 and unlisted values stretch the picture over the page without keeping its
        // proportions.
        default:
            background_image->setPixmap(
                picture.scaled(W - 1, H - 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            background_image->setPos(0, 0);
            break;
        }
        pictured = true;
        break;
    }
    // The new style has no usable picture, so the old one goes. The member is cleared first, and
    // with a screen the deletion is deferred through its removal list.
    if (!pictured && background_image)
    {
        QGraphicsPixmapItem* old = background_image;
        background_image = nullptr;
        old->setParentItem(nullptr);
        if (old->scene())
            old->scene()->removeItem(old);
        if (screen)
            screen->add_items_to_remove_list(old);
        else
            delete old;
    }

    if (!reference_label)
    {
        reference_label = new QGraphicsSimpleTextItem;
        // Needed when the page was added to its scene before its first style, as bw_screen does:
        // add_to_scene had no label to add then.
        if (scene())
            scene()->addItem(reference_label);
        reference_label->setPos(-100, -100);
        reference_label->setZValue(199);
        reference_label->hide();
    }
    reference_label->setVisible(style.get_tag_int("screen_reference.display", 1) == 1);
    QFont font;
    font.setPointSize(static_cast<int>(style.get_tag_int("screen_reference.font_size", 8)));
    font.setFamily(style.get_tag("screen_reference.font_name"));
    // 75 and 50 are QFont's bold and normal weights on its 0 to 99 scale.
    font.setWeight(style.get_tag_int("screen_reference.font_bold", 0) == 1 ? 75 : 50);
    reference_label->setFont(font);
    reference_label->setBrush(QBrush(QColor(style.get_tag("screen_reference.font_colour")), Qt::SolidPattern));

    reference_offset = QPoint(static_cast<int>(style.get_tag_int("screen_reference.position_x_offset", 0)),
                              static_cast<int>(style.get_tag_int("screen_reference.position_y_offset", 0)));
    reference_corner = static_cast<int>(style.get_tag_int("screen_reference.position", 0));
    place_reference_label();
}

// Does nothing until apply_style has made the label, so the style must be applied first. The label
// is placed again because its position on the right depends on the width of the text.
void bw_background::set_reference_text(const QString& text)
{
    if (!reference_label)
        return;
    reference_label->setText(text);
    place_reference_label();
}

// Corner 1 is top left, 2 top right, 4 bottom right, all other values bottom left. On a page 800
// wide without offset, a label 50 wide starts at min(720, 740) = 720, one 120 wide at min(720,
// 670) = 670.
void bw_background::place_reference_label()
{
    if (!reference_label)
        return;
    const int W = static_cast<int>(rect().width());
    const int H = static_cast<int>(rect().height());
    const int X = reference_offset.x();
    const int Y = reference_offset.y();
    // On the right, a reference longer than its place ends 10 short of the edge.
    const int right = qMin(X + W - 80, X + W - 10 - static_cast<int>(std::ceil(reference_label->boundingRect().width())));
    switch (reference_corner)
    {
    case 1:
        reference_label->setPos(X + 10, Y + 10);
        break;
    case 2:
        reference_label->setPos(right, Y + 10);
        break;
    case 4:
        reference_label->setPos(right, H - 25 + Y);
        break;
    default:
        reference_label->setPos(X + 10, H - 25 + Y);
        break;
    }
}

void bw_background::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!screen)
        return;
    event->accept();
    screen->background_menu(event->screenPos());
}

void bw_background::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!editable || !screen)
    {
        // An ignored press leaves this item without the mouse grab, so no move or release follows
        // here.
        event->ignore();
        return;
    }
    event->accept();
    screen->object_focus_call(QString(), true);
    press_point = event->scenePos();
    if (!rubber_band)
    {
        rubber_band = new QGraphicsRectItem(QRectF(press_point, QSizeF(1, 1)));
        rubber_band->setPen(QPen(Qt::red, 1, Qt::DashLine));
        rubber_band->setZValue(201);
        if (screen->edit_scene)
            screen->edit_scene->addItem(rubber_band);
    }
    screen->highlight_all_objects(true);
}

void bw_background::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!editable || !screen)
        return;
    // A drag up or to the left gives negative sizes; normalized turns 100, 100 to 40, 60 into a
    // rectangle at 40, 60 of 60 by 40.
    if (rubber_band)
        rubber_band->setRect(QRectF(press_point, event->scenePos()).normalized());
}

void bw_background::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    Q_UNUSED(event);
    if (!editable || !screen || !screen->edit_scene)
        return;
    screen->highlight_all_objects(false);
    if (!rubber_band)
        return;
    QStringList ids;
    const QRectF band = rubber_band->rect().normalized();
    // Items are matched to objects by the id in data(0). The band is itself in the scene, but
    // carries no id and drops out. An id is listed once for each item that carries it.
    for (QGraphicsItem* item : screen->edit_scene->items(band, Qt::IntersectsItemShape))
    {
        const QVariant id = item->data(0);
        if (id.isValid())
            ids.append(id.toString());
    }
    QGraphicsRectItem* band_item = rubber_band;
    // Cleared before the band goes to the removal list, so the next press makes a new one and
    // nothing here touches an item about to be deleted.
    rubber_band = nullptr;
    if (band_item->scene())
        band_item->scene()->removeItem(band_item);
    screen->add_items_to_remove_list(band_item);
    // With no object under the band the list is empty, the same call the screen makes to clear its
    // selection.
    screen->select_objects(ids);
}
