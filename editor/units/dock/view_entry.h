#pragma once

#include <QIcon>
#include <QString>

// One page as a dock's page combo offers it.
struct view_entry
{
    QString name;    // the page's object name, also the combo item's data
    QString title;   // the display name from the application specification
    QIcon icon;
};
