#pragma once

#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <QWidget>

// One open in-cell editor of a table. The first editor is any widget: combo
// boxes in most tables, date editors in some. The owner sets row and column
// to -1 when no editor is open.
class cell_editor_record
{
public:
    int editor_row = -1;
    int editor_column = -1;
    QPointer<QWidget> combo_editor;
    QPointer<QSpinBox> spin_editor;
    QString record_id;          // the rule or category that the spin box changes

    bool is_open() const { return editor_row >= 0 && editor_column >= 0; }
    void reset()
    {
        editor_row = -1;
        editor_column = -1;
        combo_editor.clear();
        spin_editor.clear();
        record_id.clear();
    }
};
