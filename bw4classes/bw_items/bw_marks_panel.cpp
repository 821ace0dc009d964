/*
 * Builds a scrolling two-column panel of text and mark boxes, and refills it when the stored value
 * changes. Both paths read the value twice: padded, so that each row has an entry to show, and
 * unpadded, to count the real entries. That count goes to update_row_states, which decides the
 * rows open to editing. The two box lists run in parallel, with the row number as index.
 */
#include "bw_marks_panel.h"

#include "bw_double_spin.h"
#include "bw_line_edit.h"
#include "bw_marks_array.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>

QFrame* bw_marks_panel::build(QString item_label, QString mark_label, const QString& value, bool sheet_on_inner,
                              bool fixed)
{
    // Made without a parent, so the caller has to place the returned frame in a widget or layout
    // that will own it.
    auto* panel = new QFrame;
    panel->setStyleSheet("background: transparent;");
    frame = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    frame_grid = grid;

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll->viewport());
    auto* inner_grid = new QGridLayout(inner);
    inner_grid->setContentsMargins(4, 4, 4, 4);
    inner_grid->setSpacing(2);
    // The bold headers otherwise run into each other.
    inner_grid->setHorizontalSpacing(10);
    if (sheet_on_inner)
        inner->setStyleSheet("background: transparent;");
    else
        scroll->setStyleSheet("background: transparent;");

    QFont bold;
    bold.setWeight(75);
    for (int column = 0; column < 2; ++column)
    {
        auto* label = new QLabel(column == 0 ? item_label : mark_label, inner);
        label->setFont(bold);
        inner_grid->addWidget(label, 0, column);
    }
    // Emptied first so that the lists hold only the boxes of this build.
    entry_edits.clear();
    mark_spins.clear();
    const QList<bw_marks_array::entry> entries = bw_marks_array::read_entries(value, true);
    for (int i = 0; i < rows; ++i)
    {
        auto* edit = new bw_line_edit(inner, i, i, entries[i].text);
        auto* spin = new bw_double_spin(inner, i, QString(), entries[i].mark_field);
        inner_grid->addWidget(edit, i + 1, 0);
        inner_grid->addWidget(spin, i + 1, 1);
        entry_edits.append(edit);
        mark_spins.append(spin);
    }
    // The inner widget's layout has to be in place before this call, as QScrollArea requires; the
    // scroll area then owns the widget.
    scroll->setWidget(inner);
    grid->addWidget(scroll, 0, 0, 3, 2);
    update_row_states(bw_marks_array::read_entries(value, false).size(), fixed);
    return panel;
}

void bw_marks_panel::show_entries(const QString& value, bool fixed)
{
    if (!built())
        return;
    const QList<bw_marks_array::entry> entries = bw_marks_array::read_entries(value, true);
    for (int i = 0; i < rows && i < entry_edits.size(); ++i)
    {
        // The owner is updating while rows are refilled; blocking keeps a
        // box's own signal from reaching it at all.
        if (bw_line_edit* edit = entry_edits[i])
        {
            const QSignalBlocker block(edit);
            // Setting an equal text would still move the cursor to the end, so an unchanged box is
            // left alone.
            if (edit->text() != entries[i].text)
                edit->setText(entries[i].text);
        }
        if (bw_double_spin* spin = mark_spins[i])
        {
            const QSignalBlocker block(spin);
            spin->setValue(entries[i].shown);
        }
    }
    update_row_states(bw_marks_array::read_entries(value, false).size(), fixed);
}

void bw_marks_panel::update_row_states(int entry_count, bool fixed)
{
    for (int i = 0; i < entry_edits.size(); ++i)
    {
        // Rows in use and the first free one are open: with 3 entries, rows 0 to 3. Entries are
        // thus added without gaps, and fixed closes every row.
        const bool enabled = !fixed && i <= entry_count;
        if (entry_edits[i])
            entry_edits[i]->setEnabled(enabled);
        if (i < mark_spins.size() && mark_spins[i])
            mark_spins[i]->setEnabled(enabled);
    }
}
