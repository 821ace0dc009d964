#pragma once

#include <QString>

// A save on its way when the line was lost (or an edit not sent yet then):
// the value sent and what it was changed from. Every page that saves keeps
// one per field it sent and, once connected again, asks what became of it.
struct bw_lost_save
{
    QString sent;
    QString base;
    bool base_known = false;
    // An edit not sent yet when the line was lost, kept the same way.
    bool unsent = false;

    enum class outcome
    {
        stored,        // the server holds what was sent: told as stored
        still_unsent,  // an edit never sent, which the server does not hold either: kept as it was
        not_stored,    // the server holds something else: kept as not saved, told, sent by the person's Save
    };
    // What became of it, given what the server holds now. Line breaks are the
    // layout of elements set into a block, not their value.
    outcome after_reconnect(const QString& held) const
    {
        const bool same = QString(held).remove(QLatin1Char('\n')) == QString(sent).remove(QLatin1Char('\n'));
        if (same && unsent)
            return outcome::still_unsent;
        return same ? outcome::stored : outcome::not_stored;
    }
};
