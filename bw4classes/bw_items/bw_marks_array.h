#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one reader of the "marks_array" value that menu, field and drag
// objects store: entries joined by "<b6w>"; a menu or field entry is its text,
// "<q3m>" and the mark in hundredths; a drag entry is <sid>, <mk> and <tg>.
// Qt Core only, so the items, the object, the screen and the fuzz target
// read it the same way.
class bw_marks_array
{
public:
    static constexpr int max_entries = 100;

    // One menu or field entry as read.
    struct entry
    {
        QString text;       // field 0, as stored
        QString mark_field; // field 1, as stored ("0" when missing)
        int mark = 0;       // field 1 as a base-10 whole number, 0 when it is not one
        double shown = 0;   // field 1 as a number / 100, for a mark box; 0 when not a number
        bool blank() const { return text.trimmed().isEmpty(); }
    };

    // One drag entry as read.
    struct drag_entry
    {
        QString sid;
        double mark = 0; // "mk" in hundredths, 0 when missing or not a finite number
        int state = 2;   // "tg", 2 when missing
    };

    // Menu and field entries: empty parts dropped, the first 100 kept; with
    // pad the list is filled with empty entries to 100 positions.
    static QList<entry> read_entries(const QString& value, bool pad);
    static entry read_entry(const QString& part);
    // Drag entries: every part, empty ones included.
    static QList<drag_entry> read_drag_entries(const QString& value);

    // A mark in hundredths written as stored: up to 10 significant digits.
    static QString write_mark(double hundredths);
    // A floating-point mark as a whole number: clamped to the int range,
    // NaN and infinity counting 0.
    static int whole_mark(double hundredths);
};
