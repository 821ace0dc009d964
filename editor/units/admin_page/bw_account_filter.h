#pragma once

#include <QString>

// Whether a record belongs to the logged-on user's account. Every page asks
// here, never by searching a record's text for the id (an id that begins with
// another's, or that shows up in some other field, must not match).
//
//   bw_account_filter::in_list(entry.account_id, user_account, bw_account_filter::empty_id::matches_nothing)
//   bw_account_filter::is_account(account_record, user_account, ...)
//   bw_account_filter::field_is(user.get_tag("account_id"), user_account, ...)
//
// What an empty user account id means differs by page, so the caller says.
class bw_account_filter
{
public:
    enum class empty_id
    {
        matches_nothing,    // only what is open to every account passes
        matches_all
    };

    // An "<a>" list: holds "<a>" + id + "</a>" or "<a>any_account</a>".
    static bool in_list(const QString& account_list, const QString& account_id, empty_id empty);
    // The same for a whole record, read from its "account_id" element.
    static bool record_in_list(const QString& record, const QString& account_id, empty_id empty);
    // An account record: its own bwid is the id.
    static bool is_account(const QString& account_record, const QString& account_id, empty_id empty);
    // A plain account_id field: equal to the id.
    static bool field_is(const QString& field, const QString& account_id, empty_id empty);
};
