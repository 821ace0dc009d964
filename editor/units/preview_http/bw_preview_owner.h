#pragma once

#include "bw_tag_record.h"
#include "e_local_command.h"
#include "preview_run_record.h"

class connection_handler;

// What the preview server needs of the content editor that owns it: the run
// it works on, the records the results page reads, and the publish flow's
// handling of build messages.
class bw_preview_owner
{
public:
    virtual ~bw_preview_owner() = default;

    virtual preview_run_record& preview_run() = 0;
    // The editor's texts record: text(key) of the results page.
    virtual const bw_tag_record& texts() const = 0;
    // The content record the build of the files about to be served used,
    // read when they are handed over: a run's record, whatever the editor
    // shows by the time the run is finished.
    virtual const bw_tag_record& built_record() const = 0;
    // The logged-on user's details ("first_name", "last_name").
    virtual const bw_tag_record& user_details() const = 0;
    // The database settings ("date_format_long_no_day").
    virtual const bw_tag_record& database_settings() const = 0;

    // Build messages are handed on only while this is true.
    virtual bool build_running() const = 0;
    // One deciphered build message of a connection that presented the build's
    // token, whole and in arrival order; replies go out on socket. It may
    // process pending events.
    virtual void build_message(connection_handler* socket, e_local_command command, const QString& message_text) = 0;
};
