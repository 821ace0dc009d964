#include "bw_line_edit.h"

bw_line_edit::bw_line_edit(QWidget* parent, int index, int, QString text) : QLineEdit(parent), index(index)
{
    setMaxLength(400);
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    // Only the user's edits count, not texts the program sets.
    connect(this, &QLineEdit::textEdited, this, &bw_line_edit::text_changed);
}

void bw_line_edit::text_changed(const QString& t)
{
    emit text_edited(index, t);
}
