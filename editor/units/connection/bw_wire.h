#pragma once

#include <QByteArray>
#include <QString>

// Stateless checks and scans of what crosses the wire to an assessment server:
// byte searches in replies, element bounds, header and path checks, version
// comparison and where an upload's parts may be cut.
class bw_wire
{
public:
    static const QByteArray& end_marker();   // "<bw_ed_end>"
    static const QByteArray& html_end();     // "</html>"
    static const QByteArray& msg_open();     // "<bw_msg>"
    static const QByteArray& msg_close();    // "</bw_msg>"
    static const QByteArray& cmd_open();     // "<cmd>"
    static const QByteArray& cmd_close();    // "</cmd>"

    // First occurrence of the pattern within data[from, to), or -1; to < 0 is the end.
    static int find_in(const QByteArray& data, const QByteArray& pattern, int from, int to = -1);

    // Where the first element of a key stands within data[begin, end), found as
    // the tagged text finds it (first opening tag, first closing tag, both from
    // the start). False when it is missing; the value is then empty.
    static bool element_range(const QByteArray& data, int begin, int end, const QByteArray& open,
                              const QByteArray& close, int* value_begin, int* value_end,
                              int* element_begin = nullptr, int* element_end = nullptr);

    // A header value that cannot end a header line or start another.
    static bool fit_for_header(const QString& value);
    // A server address that a log-on may send and a local folder may be kept for.
    static bool usable_address(const QString& address);
    // One plain path component: never a way out of the folder it is put in.
    static bool plain_component(const QString& name);
    // Record ids and element keys from the server: letters, digits, "_" and "-".
    static bool plain_id(const QString& id);
    // The file name a content record gives a stored version, without its
    // extension: one plain path component that, with ".bwef", stays one file
    // inside "bwcontent/". The content editor asks only for such names and the
    // connection writes every one of them.
    static bool version_file_name(const QString& name);
    // "db-" and a UUID in its usual 8-4-4-4-12 form.
    static bool database_folder_id(const QString& id);

    // Dotted version numbers compared part by part (missing parts count as 0):
    // -1, 0 or 1. False in *comparable, and 0, when a part is not a number.
    static int compare_versions(const QString& a, const QString& b, bool* comparable);

    // Where an upload part may end at or after position: never between the
    // halves of a surrogate pair.
    static int part_boundary(const QString& text, int position);
};
