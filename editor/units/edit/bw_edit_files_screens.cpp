// Screen export and import files, the paste file and duplicating screens.
#include "bw_edit.h"

QString bw_edit::paste_file_path()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/bw_editor_paste_file");
}

void bw_edit::export_screens() {}
void bw_edit::import_screens() {}
void bw_edit::import_v3_screens() {}
void bw_edit::copy_screens_to_paste_file(QStringList) {}
void bw_edit::paste_screens_from_paste_file(bool) {}
void bw_edit::create_screens_from_records(QStringList, QString, QString, bool) {}
