#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QFrame;
class QGridLayout;
class bw_double_spin;
class bw_line_edit;

// The rows of a menu or field marks panel: 100 text boxes and 100 mark boxes
// in a scroll area, row i showing entry i of "marks_array". Rows after the
// first row without an entry stay disabled until it has one, so typed text
// always lands at the row's own position.
class bw_marks_panel
{
public:
    static constexpr int rows = 100;

    QPointer<QFrame> frame;
    QPointer<QGridLayout> frame_grid;
    QList<QPointer<bw_line_edit>> entry_edits;
    QList<QPointer<bw_double_spin>> mark_spins;

    // The frame with its scroll area, heading labels and rows filled from
    // value; the caller puts the frame into a holder and adds its own boxes
    // from row 3 of frame_grid on. The style sheet goes on the inner widget
    // or on the scroll area.
    QFrame* build(QString item_label, QString mark_label, const QString& value, bool sheet_on_inner, bool fixed);
    // Every row from value: row i entry i, rows past the entries empty.
    void show_entries(const QString& value, bool fixed);
    // Enables the rows up to the first without an entry.
    void update_row_states(int entry_count, bool fixed);
    bool built() const { return !frame.isNull(); }
};
