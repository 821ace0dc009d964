// The visual style: loading a style folder and choosing one in the settings.
#include "bw_edit.h"

void bw_edit::load_visual_style(QString) {}
void bw_edit::visual_style_slot(int) {}
