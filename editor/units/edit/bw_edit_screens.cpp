// Pushed content-edit updates, creating, duplicating and deleting screens,
// the screen menu and screen templates.
#include "bw_edit.h"

void bw_edit::update_content_edit(QString) {}
void bw_edit::build_screen_menu() {}
void bw_edit::create_screen(QString, int) {}
void bw_edit::duplicate_screen(QString, int) {}
void bw_edit::delete_screen() {}
void bw_edit::save_as_template() {}
