// The content page's part in the editor's uploads: the upload's progress and
// its completion.
#include "bw_page_content.h"

#include "bw_edit.h"

void bw_page_content::upload_update(int value)
{
    if (value < 0 || !editor)
        return;
    if (editor->build_link.uploading && editor->build_link.build_progress_dialog)
        editor->build_link.build_progress_dialog->setValue(value);
}

void bw_page_content::upload_complete()
{
    if (!editor)
        return;
    editor->end_upload();
    // A second completion, or one after the editor was cleared, has nothing to confirm.
    const QString command = editor->build_link.new_version_command;
    editor->build_link.new_version_command.clear();
    if (!command.isEmpty())
        emit call_to_connection_signal(command, 180000);
}

void bw_page_content::upload_failed()
{
    if (!editor)
        return;
    // The parts that went up are never named as a version.
    editor->build_link.new_version_command.clear();
    editor->end_upload();
    emit msg_display(page_spec.get_tag(QStringLiteral("publish.upload_not_acknowledged")));
}
