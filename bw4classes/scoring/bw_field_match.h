#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Which of several matching entries of an entry field is taken.
enum class e_entry_choice
{
    // The screen editor's own checking: the first matching entry is always
    // taken, a later one only when its mark is strictly higher.
    first_then_higher,
    // The result calculator and the browser runner: a matching entry counts
    // only when its mark is strictly above the score so far, which starts at
    // the mark of an unmatched answer.
    above_score
};

// A candidate's answer to an entry field, already read by the caller: the
// normalised text and, for the number kinds, its value (has_number false when
// the caller could not read one).
struct field_answer
{
    QString text;
    bool has_number = false;
    double number = 0;
};

// The entry taken: index into the entries given (-1 when none was taken) and
// the mark that stands (the start mark when none was taken).
struct field_entry_match
{
    int index = -1;
    qint64 mark = 0;
    bool matched() const { return index >= 0; }
};

// The text rules of entry fields: exact and flexible text, "[CS]" for case,
// "DP" decimal places, numbers and ranges. Field types are e_field_type's:
// 0 and 2 flexible text, 1 and 3 exact text, 4 and 5 number.
class bw_field_match
{
public:
    // Ends trimmed, every run of white space one space (Qt's white space).
    static QString normalise(const QString& text);

    static bool exact_matches(const QString& entry, const QString& answer);
    static bool flexible_matches(const QString& entry, const QString& answer);
    // A number entry (one number or a range, optionally "DP" + n + ":" first)
    // against the answer's text (for "DP") and value.
    static bool number_matches(const QString& entry, const field_answer& answer);

    // Walks the entries in order. Empty entries are passed over; a field type
    // outside 0..5, or a number type without a number, takes nothing.
    static field_entry_match match(int field_type, const QStringList& entries, const QList<qint64>& marks,
                                   const field_answer& answer, e_entry_choice choice, qint64 start_mark);

    static bool is_number_type(int field_type);

    // A typed number as the runner and the calculation read it: the digits,
    // the point of a real number and the minus sign are kept, anything else
    // dropped; false unless what is kept is one number with the sign only in
    // front (the runner then posts no answer).
    static bool read_number(const QString& text, bool real, double& value);
};
