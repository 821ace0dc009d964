// The tree's context menu, screen files, the paste file and the content report.
#include "bw_edit.h"

void bw_edit::tree_content_menu(QPoint) {}
void bw_edit::content_report_context(QPoint) {}
void bw_edit::print_content_report(QPrinter*) {}
