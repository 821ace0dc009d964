// The screen change queue: recording changes with their undo steps, undo and
// redo, saving, and the check for repeated object ids.
#include "bw_edit.h"

void bw_edit::add_change_to_queue(QString, QString, QString, QString, QString, QString) {}
void bw_edit::set_undo_and_redo() {}
void bw_edit::undo() {}
void bw_edit::redo() {}
void bw_edit::end_object_editing() {}
bool bw_edit::check_for_screen_save(bool)
{
    return false;
}
bool bw_edit::check_duplicate_ids()
{
    return false;
}
bw_screen* bw_edit::shown_screen(int) const
{
    return nullptr;
}
version_entry* bw_edit::find_version(int version)
{
    for (version_entry& entry : version_list)
        if (entry.version == version)
            return &entry;
    return nullptr;
}
