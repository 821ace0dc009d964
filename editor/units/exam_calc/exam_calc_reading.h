#pragma once

#include "bw_tag_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// How the result calculator reads the built screens information and the
// posted run data.
class exam_calc_reading
{
public:
    // Marks and scores beyond this many hundredths either way count as not a
    // number, so no sum, product or scaling of them can overflow.
    static constexpr qint64 largest_hundredths = 1000000000;

    // A whole number of hundredths within the bound.
    static bool read_hundredths(const QString& text, qint64& value);
    // The marks of one element: "," separated, not a number counts 0, an
    // empty text none; the drag form ("bwdragdefault", "bwdrg") decoded first.
    static QList<qint64> element_marks(const QString& text);
    // The escape words of posted answers turned back (the page's table).
    static QString unescape_answer(const QString& text);
    // Ends trimmed, white space runs single, one leading and one trailing
    // double quote removed.
    static QString clean_answer(const QString& text);
    // A candidate's text as it goes into a results text: HTML-escaped, and
    // every "_" written "&#95;", so no typed word can read as a placeholder
    // when the results texts are filled later; it shows as typed.
    static QString shown_text(const QString& text);
    // "qalist" and "palist": per screen, split at "],[" once the outer
    // brackets are gone.
    static QStringList answer_lists(const QString& text);
    // The same by the number of answers of each list (the element types the
    // page posts one answer for), so that an answer ending in "]" before one
    // beginning with "[" stays two answers; posted answers hold no ",". Text
    // that does not fit the numbers is read as above.
    static QStringList answer_lists(const QString& text, const QList<int>& counts);
    // The number of answers of each list of types ("," separated; an empty
    // entry has none).
    static QList<int> answer_counts(const QStringList& types_lists);
    // Removes the first element of key; its value and where it stood. False
    // and nothing changed when it is missing.
    static bool take_element(bw_tag_record& record, const QString& key, QString& value, int& position);
    // Appends "<key>value</key>" and a line break, as setting a new key does.
    static void append_element(QString& text, const QString& key, const QString& value);
};
