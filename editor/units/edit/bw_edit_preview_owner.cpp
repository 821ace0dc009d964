#include "bw_edit_preview_owner.h"

#include "bw_edit.h"

#include <QPointer>

#include "connection_handler.h"

bw_edit_preview_owner::bw_edit_preview_owner(bw_edit& edit_in) : edit(edit_in)
{
}

preview_run_record& bw_edit_preview_owner::preview_run()
{
    return edit.preview_run;
}

const bw_tag_record& bw_edit_preview_owner::texts() const
{
    return edit.spec;
}

const bw_tag_record& bw_edit_preview_owner::built_record() const
{
    return edit.build_link.built_record;
}

const bw_tag_record& bw_edit_preview_owner::user_details() const
{
    return edit.user_record;
}

const bw_tag_record& bw_edit_preview_owner::database_settings() const
{
    return edit.database_settings;
}

bool bw_edit_preview_owner::build_running() const
{
    return edit.build_link.build_active;
}

void bw_edit_preview_owner::build_message(connection_handler* socket, e_local_command command, const QString& message_text)
{
    // Taken once the socket's own signal is over: handling a message processes
    // events, and a build ended meanwhile has its socket deleted, which must not
    // happen under that socket's signal. Posted in order, so messages keep it.
    QPointer<connection_handler> from(socket);
    bw_edit* editor = &edit;
    QMetaObject::invokeMethod(
        editor, [editor, from, command, message_text]() { editor->build_message(from.data(), command, message_text); },
        Qt::QueuedConnection);
}
