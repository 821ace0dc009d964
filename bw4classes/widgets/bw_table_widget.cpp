/*
 * Lays out a table from a list of stored column widths. The constructor parses the list and sets
 * the look for the table's kind; each resize then goes through share_widths, which gives fixed
 * columns their width and splits the rest among the zero ones. fit_columns raises the fixed
 * widths, for instance to the needs two_line_needs reports, and from then on the shared columns
 * have a least width. Row heights depend on column widths, so they are fitted after them. Cell
 * editors wider than their column are widened again after every geometry update of the base class.
 */
#include "bw_table_widget.h"

#include "bw_tag_record.h"

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>

namespace
{

// Ten columns: 160 pixels fixed in three of them, the zeros sharing what is left.
const QList<int> fall_back_widths{0, 30, 0, 0, 0, 70, 0, 60, 0, 0};

// The width a text takes when broken at one blank into two lines, the
// break chosen to make the longer line shortest.
int two_line_width(const QFontMetrics& metrics, const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The unbroken width is the upper limit, and the answer for a single word. At 10 pixels a
    // character "one two three" takes 130 whole, 90 broken after "one" and 70 broken after "two",
    // so 70 is returned.
    int best = metrics.horizontalAdvance(text);
    for (int split = 1; split < words.size(); ++split)
        best = qMin(best, qMax(metrics.horizontalAdvance(words.mid(0, split).join(QLatin1Char(' '))),
                               metrics.horizontalAdvance(words.mid(split).join(QLatin1Char(' ')))));
    return best;
}

} // namespace

bw_table_widget::bw_table_widget(int rows, int columns, QWidget* parent, QStringList header_labels, int kind_in,
                                 QString widths_record)
    : QTableWidget(rows, columns, parent), kind(kind_in)
{
    column_widths = parse_widths(widths_record);

    // No cells exist yet, so these sorts move nothing; they leave the header's sort indicator on
    // the column, which is what the table sorts by when sorting is switched on later.
    switch (kind)
    {
    case 1:
    case 2:
        sortItems(3, Qt::AscendingOrder);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
        sortItems(2, Qt::AscendingOrder);
        break;
    case 7:
        sortItems(2, Qt::AscendingOrder);
        setIconSize(QSize(40, 20));
        break;
    default:
        break;
    }

    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setAlternatingRowColors(true);
    setColumnHidden(0, true);
    setColumnHidden(1, false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setHorizontalHeaderLabels(header_labels);
    setSortingEnabled(false);

    // Must follow the common settings above, because several kinds override them: column 1, the
    // grid, word wrap or the edit triggers.
    switch (kind)
    {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
        verticalHeader()->hide();
        setShowGrid(false);
        break;
    case 2:
    case 4:
    case 6:
        setColumnHidden(1, true);
        setColumnHidden(8, true);
        setShowGrid(true);
        // These kinds start with one row, whatever row count was passed in.
        setRowCount(1);
        break;
    case 9:
    case 10:
        verticalHeader()->show();
        setShowGrid(false);
        setWordWrap(true);
        break;
    case 11:
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setColumnHidden(1, true);
        setWordWrap(true);
        break;
    default:
        break;
    }
}

QList<int> bw_table_widget::parse_widths(QString widths_record)
{
    const bw_tag_record record(widths_record);
    QString text = record.get_tag("win");
    if (text.isEmpty())
        text = record.get_tag("default");
    QList<int> widths;
    const QStringList parts = text.split(",", Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        bool ok = false;
        const int width = part.toInt(&ok, 10);
        if (ok)
            widths.append(width);
    }
    // Parts that are not numbers were dropped, which shifts the later ones, so a short list is
    // replaced whole rather than padded: nine parts with one unreadable leave eight and give the
    // fallback.
    if (widths.size() < 9)
        widths = fall_back_widths;
    return widths;
}

void bw_table_widget::sortItems(int column, Qt::SortOrder order)
{
    QHeaderView* header = horizontalHeader();
    if (isSortingEnabled() && (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order))
    {
        // The table sorts itself once when the indicator changes.
        header->setSortIndicator(column, order);
        return;
    }
    // Reached with sorting off, or with the indicator already on this column and order, where
    // setting it again would not start a sort.
    QTableWidget::sortItems(column, order);
}

void bw_table_widget::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    // The event carries the viewport's size, so the vertical scroll bar is already taken off.
    if (event->size().width() >= 1)
        share_widths(event->size().width());
}

void bw_table_widget::share_widths(int width)
{
    const int n = qMin(column_widths.size(), columnCount());
    if (n == 0)
        return;
    int fixed = 0;
    int zeros = 0;
    for (int column = 0; column < n; ++column)
    {
        // A hidden column takes no room, so it counts neither as fixed nor as a sharer.
        if (isColumnHidden(column))
            continue;
        fixed += column_widths.at(column);
        if (column_widths.at(column) == 0)
            ++zeros;
    }
    // With no visible column to share, the present widths stay as they are, the fixed ones
    // included.
    if (zeros == 0)
        return;
    // With the fallback widths, ten columns and column 0 hidden, a width of 560 leaves 400 for six
    // columns, 66 each. The share is negative when the fixed columns alone are wider than the
    // table.
    int share = (width - fixed) / zeros;
    if (widened)
    {
        // Columns widened to their texts keep them whole: what is left over
        // is shared, and the table scrolls sideways rather than cut them.
        const bool room = share >= least_share;
        setHorizontalScrollBarPolicy(room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        // Were least_share 80 in that example, the columns would take 160 + 480 = 640 and the
        // table would scroll.
        share = qMax(share, least_share);
    }
    if (share < 2)
        return;
    // The pass category table shows column 0; the other tables keep it hidden.
    for (int column = (kind == 8 ? 0 : 1); column < n; ++column)
        setColumnWidth(column, column_widths.at(column) == 0 ? share : column_widths.at(column));
    // Comes after the widths, since they decide where the texts wrap.
    if (rows_fit_their_text)
        fit_rows();
}

QList<int> bw_table_widget::two_line_needs() const
{
    const QFontMetrics metrics(font());
    const QStyleOptionViewItem one_line = viewOptions();
    QList<int> needed;
    for (int column = 0; column < columnCount(); ++column)
    {
        int need = horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < rowCount(); ++row)
        {
            const QTableWidgetItem* cell = item(row, column);
            if (!cell || cell->text().isEmpty())
                continue;
            const QModelIndex index = model()->index(row, column);
            // What the cell adds to its text: margins, a tick box; and a
            // pixel either side for rounding.
            const int padding = itemDelegate(index)->sizeHint(one_line, index).width()
                                - metrics.horizontalAdvance(cell->text()) + 2;
            // If a delegate asks for 58 for a text 50 wide, the padding is 10; a text that breaks
            // to 30 then needs 40.
            need = qMax(need, padding + two_line_width(metrics, cell->text()));
        }
        needed.append(need);
    }
    return needed;
}

void bw_table_widget::fit_rows()
{
    const int standard = verticalHeader()->defaultSectionSize();
    for (int row = 0; row < rowCount(); ++row)
    {
        // Hidden columns do not count: a row whose only text is in one keeps the default height.
        bool with_text = false;
        for (int column = 0; column < columnCount() && !with_text; ++column)
            with_text = !isColumnHidden(column) && item(row, column) && !item(row, column)->text().isEmpty();
        const int height = with_text ? qMax(standard, sizeHintForRow(row)) : standard;
        if (rowHeight(row) != height)
            setRowHeight(row, height);
    }
}

void bw_table_widget::show_cell_editor(int row, int column, QWidget* editor)
{
    setCellWidget(row, column, editor);
    // The persistent index follows its cell when rows are inserted or removed, and the guarded
    // pointer turns null when the editor is deleted.
    whole_editors.append({editor, QPersistentModelIndex(model()->index(row, column))});
    keep_editor_whole(editor);
    // A number opened by one click takes the keys typed next, the first
    // digit too, in place of the number shown.
    if (auto* number = qobject_cast<QAbstractSpinBox*>(editor))
    {
        number->setFocus(Qt::MouseFocusReason);
        number->selectAll();
    }
}

void bw_table_widget::updateEditorGeometries()
{
    QTableWidget::updateEditorGeometries();
    // The base class has just put the editors back to their cells' size, so the widening is done
    // again here. The walk runs backwards because removeAt shifts the entries behind it.
    for (int i = whole_editors.size() - 1; i >= 0; --i)
    {
        const auto& [editor, index] = whole_editors.at(i);
        if (editor && index.isValid() && indexWidget(index) == editor)
            keep_editor_whole(editor);
        else
            whole_editors.removeAt(i);
    }
}

void bw_table_widget::keep_editor_whole(QWidget* editor) const
{
    if (!editor || !editor->isVisible())
        return;
    QRect place = editor->geometry();
    const int wanted = editor->sizeHint().width();
    if (place.width() >= wanted)
        return;
    place.setWidth(wanted);
    // At the table's right edge it grows leftwards instead.
    const int over = place.right() - (viewport()->width() - 1);
    // An editor at 250 that wants 100 in a viewport 300 wide ends 50 too far right and moves to
    // 200. The move stops at the left edge, even if the editor is then still cut off at the right.
    if (over > 0)
        place.translate(-qMin(over, place.left()), 0);
    editor->setGeometry(place);
}

void bw_table_widget::fit_columns(const QList<int>& needed, int least)
{
    bool changed = false;
    // Zero widths stay zero, as they mark the shared columns. The others can grow but not shrink:
    // 70 with a need of 95 becomes 95, and a later need of 80 changes nothing.
    for (int column = 0; column < qMin(needed.size(), column_widths.size()); ++column)
        if (column_widths.at(column) != 0 && needed.at(column) > column_widths.at(column))
        {
            column_widths[column] = needed.at(column);
            changed = true;
        }
    // The first call goes on even when nothing grew, so that the least share takes effect; a later
    // call that widens nothing also leaves the earlier least share in place.
    if (!changed && widened)
        return;
    widened = true;
    // At least 2, so that share_widths no longer stops at its test for too small a share.
    least_share = qMax(2, least);
    share_widths(width());
}
