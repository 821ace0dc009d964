#pragma once

// Screen kinds; a preparation screen builds no preview item for answering kinds.
enum e_screen_type
{
    screen_normal = 0,
    screen_preparation = 1,
    screen_shown_first = 2,
    screen_shown_last = 3
};
