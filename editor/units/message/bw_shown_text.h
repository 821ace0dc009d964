#pragma once

#include <QString>

class QLabel;

// Which texts are which, and how each is shown. Our own application
// specification's texts may be rich text. Every text that comes from a
// server, a file or another user is outside text: shown as plain text, never
// longer than a window can sensibly hold. A text whose origin its caller does
// not state is outside text.
class bw_shown_text
{
public:
    enum e_origin
    {
        own_text,
        outside_text
    };

    // Characters of an outside text shown at most, the cut marker included.
    static constexpr int maximum_length = 2000;

    // An outside text as it is shown: cut to maximum_length with "..." at the
    // end, and long runs without a break given places where a line may wrap.
    static QString shown(const QString& text);
    // An outside text put into one of our own rich texts: shown, then escaped.
    static QString escaped(const QString& text);
    // Puts a text on a label in the format its origin allows.
    static void set_label(QLabel* label, const QString& text, e_origin origin);
};
