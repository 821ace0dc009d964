// Opening and closing result panels, their animations and the glow of the results area's links.
#include "bw_page_users.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include "bw_time_scale.h"

// Opens and closes a result panel by animating the size limits of its detail widgets, and runs the
// colour pulse of the links. A click reaches individual_result_expand with the panel's position in
// result_panels; it resets the shared animation_group, refills it through animate_panel and starts
// it. Closing also fills animation_hide_queue, which animation_finished works off by hiding the
// widgets. The reset has to come first, because it empties both the group and the queue.
// link_glow_slot takes one colour per call from glow_step and stops glow_timer after the last.
void bw_page_users::reset_animation_group()
{
    if (animation_group)
    {
        // A bar cut short would keep a part of its score; it takes its whole value at once.
        for (int i = 0; i < animation_group->animationCount(); ++i)
        {
            auto* grow = qobject_cast<QPropertyAnimation*>(animation_group->animationAt(i));
            if (grow && grow->propertyName() == "value" && grow->targetObject()
                && grow->state() != QAbstractAnimation::Stopped)
                grow->targetObject()->setProperty("value", grow->endValue());
        }
        animation_group->stop();
        animation_group->clear();
    }
    animation_hide_queue.clear();
}

// Mode 0 animates the width limit and replaces high by the widget's size hint when that is 10 or
// more; other modes animate the height limit with high as given. The group takes ownership of the
// animation, so clear() in the reset deletes it.
void bw_page_users::animate_panel(QWidget* widget, int low, int high, int mode, bool opening)
{
    if (!widget || !animation_group)
        return;
    auto* animation = new QPropertyAnimation(widget, mode == 0 ? QByteArrayLiteral("maximumWidth")
                                                               : QByteArrayLiteral("maximumHeight"));
    if (mode == 0)
    {
        animation->setDuration(bw_time_scale::ms(2000));
        if (widget->sizeHint().width() >= 10)
            high = widget->sizeHint().width();
    }
    else
        animation->setDuration(bw_time_scale::ms(600));
    if (opening)
    {
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(low);
        animation->setEndValue(high);
    }
    else
    {
        animation->setEasingCurve(QEasingCurve::InCubic);
        animation->setStartValue(high);
        animation->setEndValue(low);
        // At its low limit the widget is still visible, so it is remembered here and hidden
        // afterwards.
        animation_hide_queue.append(widget);
    }
    animation_group->addAnimation(animation);
}

void bw_page_users::animation_finished()
{
    if (!animation_hide_queue.isEmpty())
    {
        for (const QPointer<QWidget>& widget : animation_hide_queue)
        {
            if (widget)
                widget->hide();
        }
        animation_hide_queue.clear();
        return;
    }
    // Opening raised the height limit of the details to 30, category bars among them. This puts
    // the bars back to the 17 that result_bar sets; the two numbers have to agree.
    for (const result_panel& panel : result_panels)
    {
        for (const category_row& line : panel.categories)
        {
            if (line.bar && !line.bar->isHidden())
                line.bar->setMaximumHeight(17);
        }
    }
}

void bw_page_users::individual_result_expand(QString link)
{
    if (filling)
        return;
    bool ok = false;
    const int number = link.toInt(&ok);
    if (!ok || number < 0 || number >= result_panels.size())
        return;
    reset_animation_group();
    const result_panel& panel = result_panels.at(number);
    // marks_title is one of the details, so its hidden flag stands for the whole panel. isHidden()
    // tells whether the widget itself was hidden, whatever the state of its parents.
    const bool open = panel.marks_title && !panel.marks_title->isHidden();
    if (open)
    {
        // The forms have lists of their own beside the details, so they are hidden at once while
        // the details shrink.
        for (const QList<QPointer<QWidget>>* form : {&panel.cancel_form, &panel.resurrect_form, &panel.amend_form})
        {
            for (const QPointer<QWidget>& widget : *form)
            {
                if (widget)
                    widget->hide();
            }
        }
        for (const QPointer<QWidget>& widget : panel.details)
            animate_panel(widget, 1, 30, 1, false);
    }
    else
    {
        for (const QPointer<QWidget>& widget : panel.details)
        {
            if (!widget)
                continue;
            widget->show();
            animate_panel(widget, 1, 30, 1, true);
        }
        glow_step = 0;
        if (glow_timer)
            glow_timer->start();
    }
    if (animation_group)
        animation_group->start();
}

void bw_page_users::link_glow_slot()
{
    static const char* const steps[] = {"000000", "200000", "400000", "600000", "800000", "a00000", "c00000",
                                        "e00000", "e00000", "e00000", "e00000", "e00000", "e00000", "c00000",
                                        "a00000", "800000", "600000", "400000", "200000"};
    QString colour;
    if (glow_step >= 0 && glow_step <= 18)
        colour = QLatin1String(steps[glow_step]);
    else
    {
        colour = QStringLiteral("000000");
        // The increment at the end turns -1 into 0, so the next run begins with the first colour.
        glow_step = -1;
        if (glow_timer)
            glow_timer->stop();
    }
    const QString style = QStringLiteral("color: #") + colour + QStringLiteral(";");
    if (results_label)
        results_label->setStyleSheet(style);
    for (const result_panel& panel : result_panels)
    {
        for (bw_label* link : {panel.name_link.data(), panel.amend_link.data(), panel.amend_send_link.data(),
                               panel.cancel_link.data(), panel.cancel_send_link.data(), panel.resurrect_link.data(),
                               panel.resurrect_send_link.data()})
        {
            if (link && link->has_id)
                link->setStyleSheet(style);
        }
    }
    for (bw_label* link : {live_panel.finish_link.data(), live_panel.pause_link.data()})
    {
        if (link)
            link->setStyleSheet(style);
    }
    ++glow_step;
}
