#pragma once

#include <QString>

// Content kinds as records store them under "c_type". The found table uses 5
// for the heading row of the items that belong to no course.
enum class e_content_type : int
{
    course = 0,
    exam = 1,
    survey = 2,
    lesson = 3,
    message = 4,
    not_in_course = 5
};

namespace content_kinds
{
// The page-text key of a kind's name; empty outside 0..4.
inline QString name_key(int c_type)
{
    static const char* const keys[] = {"course_name", "exam_name", "survey_name", "lesson_name", "message_name"};
    return c_type >= 0 && c_type <= 4 ? QString::fromLatin1(keys[c_type]) : QString();
}

// The installed icon of a kind; empty outside 0..4.
inline QString icon(int c_type)
{
    static const char* const icons[] = {"resources/icon_course.png", "resources/icon_exam_long.png",
                                        "resources/icon_survey_long.png", "resources/icon_lesson_long.png",
                                        "resources/icon_message_long.png"};
    return c_type >= 0 && c_type <= 4 ? QString::fromLatin1(icons[c_type]) : QString();
}

// The create-menu id of a kind; empty outside 0..4.
inline QString create_id(int c_type)
{
    static const char* const ids[] = {"course", "exam", "survey", "lesson", "message"};
    return c_type >= 0 && c_type <= 4 ? QString::fromLatin1(ids[c_type]) : QString();
}

// Exams, surveys and lessons hold screens; courses and messages do not.
inline bool has_screens(int c_type)
{
    return c_type >= 1 && c_type <= 3;
}
} // namespace content_kinds
