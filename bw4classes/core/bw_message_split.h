#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Cuts link messages ("<tag>...</tag>" pieces ended by a marker) out of a
// growing buffer as the bytes came: a message of outside bytes is never made
// text before it is known to be one. bw_tag_record::split_messages gives the
// same messages as text.
class bw_message_split
{
public:
    // The complete messages so far, in order; what follows the last end
    // marker stays in the buffer. searched keeps how far the buffer has been
    // searched for the marker, so each call scans only what arrived since:
    // start it at 0, keep it with the buffer, and set it to 0 when the buffer
    // is emptied or replaced by other means.
    static QList<QByteArray> split(QByteArray& buffer, const QByteArray& marker, const QByteArray& tag, qint64& searched);
};
