#pragma once

#include <QString>

// Whether a text typed by a user may go into a record or a command as it
// stands. Tagged text has no escaping, so "<" before a letter, a digit, "_" or
// "/" could open or close an element of the record around it; every other "<"
// and every ">" are plain characters ("score < 50").
//
//   if (!bw_free_text::acceptable(name)) { emit msg_display(page_spec.get_tag("free_text_warning")); ... }
class bw_free_text
{
public:
    static bool acceptable(const QString& text);
};
