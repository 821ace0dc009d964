#pragma once

#include <QMetaType>

// A zoom request for the content editor's view of a screen.
enum e_scale_type
{
    scale_zoom_in = 1,
    scale_zoom_out = 2,
    scale_normal = 3,
    scale_fit = 4
};

Q_DECLARE_METATYPE(e_scale_type)
