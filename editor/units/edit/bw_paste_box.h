#pragma once

#include <QTextEdit>

// The content editor's pasteboard: a text box beside the layout tab from which
// text is pasted into screen objects.
class bw_paste_box : public QTextEdit
{
    Q_OBJECT

public:
    explicit bw_paste_box(QWidget* parent);
};
