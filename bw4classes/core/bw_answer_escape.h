#pragma once

#include <QString>

// The escape words of a posted answer: the one table that the built test's
// page writes its answers with and the result calculation reads them back by.
// An answer can then hold no character that ends an answer, a list or an
// element of the posted record, and an escape word the candidate typed comes
// back as typed. Only an answer holding "<" or a typed "__bw_" is written
// otherwise than by the six words alone.
class bw_answer_escape
{
public:
    // Every character in the table is written as its word; the "b" of a typed
    // "__bw_" is written as "__bw_b__", so no typed text reads as a word.
    // Line ends become one newline first.
    static QString escape(const QString& answer);
    // Left to right, each word back to its character; other text unchanged.
    static QString unescape(const QString& text);
    // The table as a script array for the page: [character, word, where],
    // where 1 marks the word that stands only for the "b" of a typed "__bw_".
    static QString script_table();
};
