#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "bw_form_control.h"
#include "bw_pushed_change.h"

// The menus and tick lists of a page that offer records of another table,
// following a pushed change of such a record: a deletion takes it out at
// once, a new name shows in each, a new record may join them. The one way
// every page's lists follow a colleague's change.
class bw_offered_list
{
public:
    enum class e_followed
    {
        nothing,
        renamed,
        deleted,
        created
    };

    // `created_lists` gives the lists a record created on the server joins
    // (it runs only for a creation). For a deletion `shown_name` gets
    // the text a list showed for the record, "" when none offered it.
    static e_followed follow(const QList<bw_form_control*>& lists, const bw_pushed_change& change,
                             const std::function<QList<bw_form_control*>()>& created_lists, QString* shown_name);

    // Takes a record out of every list. A menu showing it picked shows its
    // first entry when that picks nothing ("any", "none", "do not mind"),
    // else no entry; a tick list's row goes unticked and hidden.
    static void take_out(const QList<bw_form_control*>& lists, const QString& bwid);

    // A record's bwid as a value names it: the whole value, or one element's text.
    static bool names_record(const QString& value, const QString& bwid);
};
