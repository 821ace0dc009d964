#include "bw_paste_box.h"

bw_paste_box::bw_paste_box(QWidget* parent) : QTextEdit(parent)
{
}
