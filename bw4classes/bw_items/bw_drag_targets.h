#pragma once

#include "drag_target_entry.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// The drag item's target table without widgets: reading and writing its
// "marks_array" form, the drop rule and the answer position. Qt Core only.
class bw_drag_targets
{
public:
    // Rows matched by sid take the stored mark and state; unknown sids append
    // a row without geometry.
    static void apply_marks_array(QList<drag_target_entry>& table, const QString& value);
    // The stored form of the table, one entry per row in order.
    static QString marks_array(const QList<drag_target_entry>& table);
    // The first row in order with geometry, state 2, overlapping the item
    // (edges included) and not among the taken targets; -1 for none.
    static int drop_target(const QList<drag_target_entry>& table, const QRect& item, const QString& taken);
    // Where an item of size w by h sits when centred on a row.
    static QPoint answer_position(const drag_target_entry& row, int w, int h);
    // A panel row's text and tool tip: long labels are cut to 12 characters and "...".
    static QString shown_label(const QString& label);
    static QString label_tool_tip(const QString& label);
};
