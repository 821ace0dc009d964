#pragma once

#include "bw_preview_owner.h"

class bw_edit;

// The content editor as the preview port sees it: its run, its records and
// the build messages of the running build. A class of its own because the
// editor's members carry the names the port's interface uses for functions.
class bw_edit_preview_owner : public bw_preview_owner
{
public:
    explicit bw_edit_preview_owner(bw_edit& edit);

    preview_run_record& preview_run() override;
    const bw_tag_record& texts() const override;
    const bw_tag_record& built_record() const override;
    const bw_tag_record& user_details() const override;
    const bw_tag_record& database_settings() const override;
    bool build_running() const override;
    void build_message(connection_handler* socket, e_local_command command, const QString& message_text) override;

private:
    bw_edit& edit;
};
