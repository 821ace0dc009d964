/*
 * Routes an item's scene events through bw_item_common before the Qt base class sees them. Each
 * override finds the common part, calls its matching handler, and runs the Base handler only when
 * that returns true. The template keeps no state of its own, so what a gesture does is decided
 * entirely in the common part and in Base.
 */
#pragma once

#include "bw_item_common.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

// The gesture handlers every item class overrides, written once: each hands
// the event to the item's common part, which says whether the Qt base
// handler runs too.
template <class Base>
class bw_item_events : public Base
{
public:
    using Base::Base;

protected:
    // Casts sideways from the finished object, so Base itself need not know bw_item_common. If the
    // object has no such part the result is null, and the overrides then drop the event without
    // calling Base.
    bw_item_common* common() { return dynamic_cast<bw_item_common*>(this); }

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_hover_enter(event))
            Base::hoverEnterEvent(event);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_hover_move(event))
            Base::hoverMoveEvent(event);
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_hover_leave(event))
            Base::hoverLeaveEvent(event);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Qt offers a press already accepted, so when Base is skipped the item keeps the mouse for
        // the following moves and release, unless on_press ignores the event.
        if (bw_item_common* c = common(); c && c->on_press(event))
            Base::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_move(event))
            Base::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_release(event))
            Base::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_double_click(event))
            Base::mouseDoubleClickEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_key(event))
            Base::keyPressEvent(event);
    }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_context_menu(event))
            Base::contextMenuEvent(event);
    }
    // Entering, moving and dropping are routed here; a drag that leaves the item goes to Base
    // directly.
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_drag_enter(event))
            Base::dragEnterEvent(event);
    }
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_drag_move(event))
            Base::dragMoveEvent(event);
    }
    void dropEvent(QGraphicsSceneDragDropEvent* event) override
    {
        if (bw_item_common* c = common(); c && c->on_drop(event))
            Base::dropEvent(event);
    }
};
