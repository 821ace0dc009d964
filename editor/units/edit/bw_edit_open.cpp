// Opening a content item: its screens from the content-edit table and the tree
// of the next version and the published versions.
#include "bw_edit.h"

void bw_edit::display_versions_and_screens(QString) {}
void bw_edit::dispose_versions() {}
void bw_edit::connect_screen(bw_screen*) {}
