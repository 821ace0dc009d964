#pragma once

// How an object comes into view or goes.
enum e_edit_animation_type
{
    animation_none = 0,
    animation_appear = 1,
    animation_disappear = 2,
    animation_fade_in = 3
};
