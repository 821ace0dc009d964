#pragma once

#include <QString>
#include <QStringList>

// One feedback object of a screen, as the page's feedback rules carry it.
struct feedback_criterion
{
    int fb_target = 0;
    int fb_condition = 1;
    int top = 0;
    int fb_mark_1 = 0;
    int fb_mark_2 = 0;
    QStringList display_links;
    QString text_link;
    QString control_link;
};
