#pragma once
// The mouse on a screen's scene, as a person moves it through the view.

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

// Where a point of a scene shows in its view, scrolled into sight first.
inline QPoint view_point(QGraphicsView* view, const QPointF& scene_point)
{
    view->ensureVisible(QRectF(scene_point - QPointF(5, 5), QSizeF(10, 10)), 30, 30);
    QApplication::processEvents();
    return view->mapFromScene(scene_point);
}

// Where the centre of a widget that a scene holds shows in that scene; far
// off when no scene holds it.
inline QPointF scene_centre(QWidget* widget)
{
    QWidget* top = widget->window();
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy)
        return QPointF(-10000, -10000);
    return proxy->mapToScene(QPointF(widget->mapTo(top, widget->rect().center())));
}

// A press, a move in steps with the button held, and a release: a drag with
// the mouse in a view.
inline void drag_in_view(QGraphicsView* view, const QPointF& from, const QPointF& to)
{
    QWidget* port = view->viewport();
    const QPoint start = view_point(view, from);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end = view->mapFromScene(to);
    for (int step = 1; step <= 10; ++step)
    {
        const QPoint at = start + (end - start) * step / 10;
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QApplication::processEvents();
    }
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, end);
}
