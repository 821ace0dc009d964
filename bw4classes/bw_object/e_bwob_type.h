/*
 * Numbers the object kinds from 1 without gaps; bw_screen tests bwob_button to bwob_drag as a
 * range, so their order matters.
 */
#pragma once

#include <QMetaType>

// The thirteen object kinds, stored as "otype".
enum e_bwob_type
{
    bwob_text = 1,
    bwob_shape = 2,
    bwob_picture = 3,
    bwob_button = 4,
    bwob_hotspot = 5,
    bwob_true_false = 6,
    bwob_menu = 7,
    bwob_field = 8,
    bwob_drag = 9,
    bwob_feedback = 10,
    bwob_start_button = 11,
    bwob_video = 12,
    bwob_audio = 13
};

Q_DECLARE_METATYPE(e_bwob_type)
