#pragma once

#include <QString>

// One user as the users page lists it; also the candidate the result
// calculation receives and the start page keeps. The right flags and the PDF
// access level describe the logged-on user only.
struct user_record
{
    QString bwid;
    int user_type = 0;
    // -1 deleted, 0 inactive, 1 active; -2 when the record has no status.
    int status = -2;
    QString first_name;
    QString last_name;
    QString username;
    QString first_name_lower;
    QString last_name_lower;
    QString account_id;
    QString account_name;
    // A run of "<g>" + group bwid + "</g>".
    QString user_groups;
    // A run of "<c>" + content bwid + "</c>".
    QString linked_content;
    QString studentno;
    QString studentno_lower;
    // The connection's database and service names, for the user's own page.
    QString database_name;
    QString service_name;
    int pdf_results_access = 0;
    // Read-only until a log-on says otherwise.
    bool read_only = true;
    bool can_verify = false;
    bool can_act_as_proxy = false;
    bool can_view_previews = false;
    bool can_cancel = false;
    bool can_resurrect = false;
    bool can_amend_results = false;
};
