/*
 * Turns a multi-valued hash of strings into QDataStream bytes and back. Writing is left to
 * QDataStream; reading is done by hand, so that each length is held against the bytes at hand
 * before memory is set aside for it. The reading helpers move one shared position forward, and the
 * caller's hash is filled only once the last byte is accounted for.
 */
#include "bw_cidhash.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include "bw_tag_record.h"

namespace
{

bool read_u32(const QByteArray& bytes, int& position, quint32& value)
{
    if (bytes.size() - position < 4)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + position);
    value = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    position += 4;
    return true;
}

// One QDataStream string: a byte length (0xffffffff for a null string) and UTF-16 big-endian.
bool read_string(const QByteArray& bytes, int& position, QString& text)
{
    quint32 length = 0;
    if (!read_u32(bytes, position, length))
        return false;
    if (length == 0xffffffffu)
    {
        text = QString();
        return true;
    }
    // The length counts bytes, two to a character: an odd one cannot be UTF-16, and 256 characters
    // allow at most 512.
    if (length % 2 != 0 || length > quint32(bw_cidhash::max_id_length) * 2
        || quint32(bytes.size() - position) < length)
        return false;
    text.resize(int(length / 2));
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + position);
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort((ushort(p[2 * i]) << 8) | p[2 * i + 1]));
    position += int(length);
    return true;
}

} // namespace

bool bw_cidhash::read(const QByteArray& bytes, QMultiHash<QString, QString>& hash)
{
    hash.clear();
    int position = 0;
    quint32 count = 0;
    if (!read_u32(bytes, position, count))
        return false;
    // Each pair needs at least two lengths.
    if (count > quint32(bytes.size() / 8))
        return false;
    QMultiHash<QString, QString> read_hash;
    read_hash.reserve(int(count));
    for (quint32 i = 0; i < count; ++i)
    {
        QString key;
        QString value;
        if (!read_string(bytes, position, key) || !read_string(bytes, position, value))
            return false;
        read_hash.insert(key, value);
    }
    // Bytes left over after the last pair refuse the whole file.
    if (position != bytes.size())
        return false;
    hash = read_hash;
    return true;
}

QByteArray bw_cidhash::write(const QMultiHash<QString, QString>& hash)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << hash;
    return bytes;
}

// An empty file fails, having no count; an empty hash is written as a count of zero and reads back
// well.
bool bw_cidhash::read_file(const QString& path, QMultiHash<QString, QString>& hash)
{
    hash.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return read(file.readAll(), hash);
}

bool bw_cidhash::write_file(const QString& path, const QMultiHash<QString, QString>& hash)
{
    return bw_tag_record::write_file_atomically(path, write(hash), true);
}
