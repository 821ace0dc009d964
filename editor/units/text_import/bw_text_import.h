#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads an import file of the administration pages into rows of cells; the
// pages map the cells to their own columns.
//
//   const bw_text_import::result r = bw_text_import::parse(file.readAll(), bw_text_import::rules::users);
//   if (!r.ok) { emit msg_display(page_spec.get_tag(r.error_key)); return; }
//   for (const QStringList& cells : r.rows) ...
//
// Both rule sets: the bytes must be UTF-8 text (a leading byte-order mark is
// dropped); lines end at "\n", "\r\n" or "\r"; "," and tab both separate
// cells; a double-quoted section keeps its commas (its quotes are dropped, and
// the next quote after it opens the next section, at most 200 sections a line;
// a quote that never closes is dropped and quoting ends); other double quotes
// are dropped; every cell keeps at most its first 100 characters.
//   users: a line becomes a row only with at least 10 characters and a tab or
//          a comma;
//   frame: a line becomes a row with more than 2 characters; a line without a
//          tab or a comma is one cell.
class bw_text_import
{
public:
    enum class rules
    {
        frame,
        users
    };

    struct result
    {
        bool ok = true;
        // A page text key when not ok.
        QString error_key;
        QList<QStringList> rows;
    };

    static constexpr int max_cell_length = 100;
    static constexpr int max_quoted_sections = 200;
    // A file of people, groups or accounts is a list typed or exported by
    // hand: these bounds are far above any such list and keep a wrong or
    // hostile file from taking the editor's memory. A larger file is refused
    // whole before it is read, one with more rows once they are counted.
    static constexpr qint64 max_file_bytes = 4 * 1024 * 1024;
    static constexpr int max_rows = 20000;
    static inline const QString too_large_key = QStringLiteral("import_too_large_warning");

    // Bytes that are not UTF-8 text (invalid sequences, NUL bytes: a file in
    // another encoding) would put mangled names into the records.
    static inline const QString not_text_key = QStringLiteral("import_not_utf8_warning");

    static result parse(const QByteArray& bytes, rules rule_set);
    // One accepted line into its cells.
    static QStringList split_line(const QString& line);
};
