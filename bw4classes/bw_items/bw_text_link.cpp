/*
 * Lets the author link the owner object to another by dragging an icon. update_links() first
 * gathers the objects this link type may point to; a press then clears the link, moves pick up the
 * candidate under the pointer, and the release stores the result in the owner, redraws the line
 * and sends the icon home. link_id is the state these steps share. For type 0, itemChange() also
 * makes a separate face item and keeps it in step with the icon.
 */
#include "bw_text_link.h"

#include "bw_object.h"
#include "bw_tag_record.h"
#include "bw_text_link_face.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QPixmap>

#include <utility>

bw_text_link::bw_text_link(QGraphicsItem* parent, bw_object* owner, int x, int y, int z, int link_type,
                           QString link_id, QString link_index, bool fixed)
    : QGraphicsPixmapItem(parent), link_id(link_id), owner(owner), link_type(link_type), link_index(link_index),
      fixed(fixed)
{
    QString image = "resources/text_link.png";
    line_colour = Qt::darkGreen;
    if (link_type == 1)
    {
        image = "resources/display_link.png";
        line_colour = Qt::blue;
    }
    else if (link_type == 2)
    {
        image = "resources/control_link.png";
        line_colour = Qt::darkRed;
    }
    setPixmap(QPixmap(bw_tag_record::program_folder() + "/" + image));
    setZValue(z);
    // Kept because a drag moves the icon, and the release puts it back here.
    home = QPointF(x, y);
    setPos(home);
    if (!fixed)
        setFlag(QGraphicsItem::ItemIsMovable);
    // A text link icon shows beside an unselected object, where the objects
    // made after it may cover it: its face follows it above them. The other
    // icons show only round a raised object, above every other.
    if (link_type == 0)
        setFlag(QGraphicsItem::ItemSendsScenePositionChanges);
    hide();
}

bw_text_link::~bw_text_link()
{
    if (m_face)
    {
        // The face must forget the icon first, or its destructor would call back into an icon that
        // is already being destroyed.
        m_face->forget_icon();
        delete m_face;
    }
}

void bw_text_link::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // While the face is in the same scene it draws the picture; painting here too would show the
    // icon twice.
    if (m_face && m_face->scene() == scene())
        return;
    QGraphicsPixmapItem::paint(painter, option, widget);
}

QVariant bw_text_link::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (link_type != 0)
        return QGraphicsPixmapItem::itemChange(change, value);
    // The cases fall through on purpose: a scene change moves the face, may then create it, and
    // ends by copying the icon's state; a visibility change enters at the second step, a move at
    // the third.
    switch (change)
    {
    case ItemSceneHasChanged:
        if (m_face && m_face->scene() != scene())
        {
            // An icon that leaves its scene takes the face out too. The face then belongs to no
            // scene and is deleted by the icon's destructor.
            if (m_face->scene())
                m_face->scene()->removeItem(m_face);
            if (scene())
                scene()->addItem(m_face);
        }
        Q_FALLTHROUGH();
    case ItemVisibleHasChanged:
        // The face waits for an icon that is both in a scene and visible, so icons that are never
        // shown cost no second item.
        if (!m_face && scene() && isVisible())
        {
            m_face = new bw_text_link_face(this);
            scene()->addItem(m_face);
        }
        Q_FALLTHROUGH();
    case ItemScenePositionHasChanged:
    case ItemOpacityHasChanged:
    case ItemTransformHasChanged:
        if (m_face)
            m_face->follow();
        break;
    default:
        break;
    }
    return QGraphicsPixmapItem::itemChange(change, value);
}

bool bw_text_link::kind_fits(int link_type, int otype)
{
    switch (link_type)
    {
    case 0:
        return otype == bwob_text;
    case 1:
        return otype == bwob_text || otype == bwob_shape || otype == bwob_picture || otype == bwob_video
               || otype == bwob_audio;
    // This is a range test, so it depends on the order of the object kinds: any kind numbered
    // between bwob_button and bwob_drag accepts a control link.
    case 2:
        return otype >= bwob_button && otype <= bwob_drag;
    }
    return false;
}

void bw_text_link::show_lines(bool show)
{
    if (link_id.isEmpty())
    {
        // With no link the line shrinks to a single point instead of being deleted, and a later
        // link reuses it.
        if (line)
            line->setLine(5, 5, 5, 5);
        return;
    }
    bw_object* target = nullptr;
    // A candidate may have been deleted since update_links(); its QPointer is then null and is
    // passed over.
    for (const QPointer<bw_object>& candidate : candidates)
        if (candidate && candidate->id == link_id)
        {
            target = candidate;
            break;
        }
    if (!target)
        return;
    const QRect r = target->link_area();
    if (!line)
    {
        line = new QGraphicsLineItem(this);
        // Puts the line beneath the icon; as an ordinary child it would cross over the picture.
        line->setFlag(QGraphicsItem::ItemStacksBehindParent);
        line->setPen(QPen(QBrush(line_colour), 1, Qt::DashLine));
    }
    const QPoint p = parentItem() ? parentItem()->pos().toPoint() : QPoint();
    const QPoint h = home.toPoint();
    // The line is in the icon's coordinates, so the parent's position and home are taken off the
    // target's. A target at left 300 with the parent at 100 and home at 20 gives 300 - 100 - 20 +
    // 15 = 195. home is used, not pos(), because on release the icon still lies where it was
    // dropped.
    line->setLine(5, 5, r.left() - p.x() - h.x() + 15, r.top() - p.y() - h.y() + 15);
    // show counts for text links only, and their line stays hidden while the owner is selected.
    if (link_type == 0 && owner)
        line->setVisible(show && !owner->selected);
}

void bw_text_link::update_links(QList<QPointer<bw_object>> objects)
{
    candidates.clear();
    // Read through a const view: the list is shared with the caller, and a
    // loop over it as it stands would copy it for every link icon.
    for (const QPointer<bw_object>& object : std::as_const(objects))
        if (object && kind_fits(link_type, object->otype))
            candidates.append(object);
    for (const QPointer<bw_object>& candidate : candidates)
        if (candidate->id == link_id)
        {
            // A text link's line is not drawn here; it waits for a call to show_lines().
            if (link_type == 1 || link_type == 2)
                show_lines(true);
            return;
        }
    // The object keeps its stored link until the author drags the icon again.
    link_id.clear();
    // link_id is empty by now, so this collapses a line left from the earlier link.
    show_lines(true);
}

void bw_text_link::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (fixed)
    {
        // An ignored press goes on to the item beneath.
        event->ignore();
        return;
    }
    // Starting from empty means that a drag which meets no candidate stores an empty link.
    link_id.clear();
    // Qt's move handler carries all selected movable items along, so a selection left in place
    // would move with the icon.
    if (scene())
        scene()->clearSelection();
    if (owner)
        owner->emit_object_info_update_needed();
    event->accept();
}

void bw_text_link::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (fixed)
        return;
    const QPoint p = event->scenePos().toPoint();
    for (const QPointer<bw_object>& candidate : candidates)
    {
        if (!candidate)
            continue;
        // The pointer decides, not the icon's outline. Where candidates overlap, the last one in
        // the list wins.
        const bool inside = candidate->link_area().contains(p);
        if (inside)
            link_id = candidate->id;
        candidate->highlight(inside, highlight_dark_green);
    }
    QGraphicsPixmapItem::mouseMoveEvent(event);
}

void bw_text_link::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (fixed)
        return;
    for (const QPointer<bw_object>& candidate : candidates)
        if (candidate)
            candidate->highlight(false, highlight_red);
    if (owner)
        owner->set_link(link_id, link_type, link_index);
    show_lines(true);
    setPos(home);
    QGraphicsPixmapItem::mouseReleaseEvent(event);
}
