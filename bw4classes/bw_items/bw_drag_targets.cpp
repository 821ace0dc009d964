/*
 * Works on the drag item's target table as plain data. Stored marks and states are merged into the
 * rows, and the rows are written back in the same tagged form. Separate functions choose the row
 * an item is dropped on, centre the item there and shorten labels for display.
 */
#include "bw_drag_targets.h"

#include "bw_marks_array.h"

#include <QStringList>

void bw_drag_targets::apply_marks_array(QList<drag_target_entry>& table, const QString& value)
{
    // Geometry and labels of a matched row stay as they are. If a sid occurs in several rows, only
    // the first one is updated.
    for (const bw_marks_array::drag_entry& e : bw_marks_array::read_drag_entries(value))
    {
        bool matched = false;
        for (drag_target_entry& row : table)
            if (row.sid == e.sid)
            {
                row.mark = e.mark;
                row.state = e.state;
                matched = true;
                break;
            }
        if (!matched)
        {
            drag_target_entry row;
            row.sid = e.sid;
            row.mark = e.mark;
            row.state = e.state;
            table.append(row);
        }
    }
}

QString bw_drag_targets::marks_array(const QList<drag_target_entry>& table)
{
    QStringList entries;
    for (const drag_target_entry& row : table)
        entries.append("<sid>" + row.sid + "</sid><mk>" + bw_marks_array::write_mark(row.mark) + "</mk><tg>"
                       + QString::number(row.state) + "</tg>");
    entries.removeAll(QString());
    return entries.join("<b6w>");
}

int bw_drag_targets::drop_target(const QList<drag_target_entry>& table, const QRect& item, const QString& taken)
{
    const qint64 x = item.x();
    const qint64 y = item.y();
    const qint64 w = item.width();
    const qint64 h = item.height();
    for (int i = 0; i < table.size(); ++i)
    {
        const drag_target_entry& row = table[i];
        // A left of -2000 marks a row without geometry.
        if (row.left == -2000 || row.state != 2)
            continue;
        // 64-bit sums: stored geometry is outside input and may be huge.
        const bool overlaps = x <= qint64(row.left) + row.width && x + w >= row.left && y <= qint64(row.top) + row.height
                              && y + h >= row.top;
        if (overlaps && !taken.contains(row.sid))
            return i;
    }
    return -1;
}

QPoint bw_drag_targets::answer_position(const drag_target_entry& row, int w, int h)
{
    // An item wider than the row sticks out evenly: left 100, width 50 and w 80 give 100 + (-30) /
    // 2 = 85.
    const qint64 x = qint64(row.left) + (qint64(row.width) - w) / 2;
    const qint64 y = qint64(row.top) + (qint64(row.height) - h) / 2;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

QString bw_drag_targets::shown_label(const QString& label)
{
    // 15 characters are shown whole; 16 become 12 plus the dots.
    return label.size() < 16 ? label : label.left(12) + "...";
}

QString bw_drag_targets::label_tool_tip(const QString& label)
{
    return label.size() < 16 ? QString() : label;
}
