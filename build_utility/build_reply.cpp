/*
 * Turns files into base64 text in three layouts. The first is a flat run of names and data split
 * by markers, the second a pack whose fixed-size header points to an index at its end, which gives
 * the offset and length of each file, and the third a run of tagged entries read from a folder.
 * The first two match names to data by position, and a name without data gets empty data.
 */
#include "build_reply.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace
{
const QByteArray name_marker = QByteArrayLiteral("bw392_f_name_mrker");
const QByteArray file_marker = QByteArrayLiteral("bw954_f_marker");
const QByteArray filler_word = QByteArrayLiteral("bwpck653");
const QByteArray header_marker = QByteArrayLiteral("bwpckge281163");
constexpr int header_area = 80;
// Counted in UTF-16 units. The pack leaves out shorter names, while form_1 keeps them.
constexpr int least_packed_name = 3;

// Padded length: 5 bytes make (5 + 2) / 3 = 2 groups, so 8 characters.
qsizetype base64_size(qsizetype bytes)
{
    return ((bytes + 2) / 3) * 4;
}
}

QByteArray build_reply::form_1(const QStringList& names, const QList<QByteArray>& data)
{
    QList<QByteArray> utf8_names;
    qsizetype total = 0;
    for (int i = 0; i < names.size(); ++i)
    {
        utf8_names.append(names.at(i).toUtf8());
        total += utf8_names.last().size() + name_marker.size() + base64_size(data.value(i).size()) + file_marker.size();
    }
    QByteArray out;
    out.reserve(int(total));
    for (int i = 0; i < names.size(); ++i)
    {
        out += utf8_names.at(i);
        out += name_marker;
        out += data.value(i).toBase64();
        out += file_marker;
    }
    return out;
}

QByteArray build_reply::pack(const QStringList& names, const QList<QByteArray>& data)
{
    qsizetype files_size = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).size() >= least_packed_name)
            files_size += base64_size(data.value(i).size());

    QByteArray pack;
    pack.reserve(int(header_area + files_size + files_size / 8 + 1024));
    // Ten copies of the 8-byte word fill the 80 bytes exactly, so the first file's text starts at
    // offset 80.
    for (int i = 0; i < header_area / filler_word.size(); ++i)
        pack += filler_word;

    QByteArray index;
    for (int i = 0; i < names.size(); ++i)
    {
        if (names.at(i).size() < least_packed_name)
            continue;
        const QByteArray text = data.value(i).toBase64();
        // The offset must be read before the text is appended: a first file of 5 bytes gets offset
        // 80 and length 8, the next one offset 88.
        index += QByteArrayLiteral("<bwf><f>") + names.at(i).toUtf8() + QByteArrayLiteral("</f><s>") +
                 QByteArray::number(pack.size()) + QByteArrayLiteral("</s><l>") + QByteArray::number(text.size()) +
                 QByteArrayLiteral("</l></bwf>");
        pack += text;
    }
    const int index_offset = pack.size();
    const QByteArray index_text = index.toBase64();
    pack += index_text;

    const QByteArray header =
        (QByteArray::number(index_offset) + ';' + QByteArray::number(index_text.size())).toBase64() + header_marker;
    // Overwrites as many filler bytes as it inserts, so the offsets in the index stay true. Two
    // int values and the semicolon take at most 21 characters, 28 in base64, and 41 with the
    // marker.
    pack.replace(0, header.size(), header);
    return pack;
}

QStringList build_reply::style_file_names(const QString& folder)
{
    // QDir takes an empty path as the current directory, which would be listed instead.
    if (folder.isEmpty())
        return QStringList();
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    // Sorts by character code whatever the locale, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray build_reply::style_data(const QString& folder)
{
    QByteArray out;
    for (const QString& name : style_file_names(folder))
    {
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        out += QByteArrayLiteral("<bwf><bw_nme>") + name.toUtf8() + QByteArrayLiteral("</bw_nme><bw_fdata>") +
               file.readAll().toBase64() + QByteArrayLiteral("</bw_fdata></bwf>");
    }
    return out;
}
