#pragma once

#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>

// A table whose column widths come from a tagged widths setting. A stored
// width of 0 means: an equal share of what the fixed columns leave.
// `kind` names the table (1 to 11) and chooses its sorting and look.
class bw_table_widget : public QTableWidget
{
    Q_OBJECT

public:
    QList<int> column_widths;
    int kind = 0;

    bw_table_widget(int rows, int columns, QWidget* parent, QStringList header_labels, int kind,
                    QString widths_record);

    // Widths taken from the "win" element of the record, else "default".
    static QList<int> parse_widths(QString widths_record);

    // Sorts once: with sorting on, the base sorts and then sorts again when
    // its new header indicator is announced.
    void sortItems(int column, Qt::SortOrder order = Qt::AscendingOrder);

    // Widens each fixed column to at least the width given for it (its
    // texts and choices), leaving the shared columns least_share wide at
    // the least; the table then scrolls sideways when they do not fit.
    void fit_columns(const QList<int>& needed, int least_share);

    // What each column needs for its title on one line and for each cell's
    // text in at most two lines.
    QList<int> two_line_needs() const;

    // Rows that hold text as high as their wrapped texts need, the others
    // at the default height; again whenever the shared columns change width.
    void fit_rows();
    bool rows_fit_their_text = false;

    // An editor opened in a cell, at least as wide as it needs to show its
    // text, over the next cells where its column is narrower.
    void show_cell_editor(int row, int column, QWidget* editor);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateEditorGeometries() override;

private:
    int least_share = 2;
    bool widened = false;
    // Each with the cell it was opened in: a removed editor waits for its
    // deletion and is left alone.
    QList<QPair<QPointer<QWidget>, QPersistentModelIndex>> whole_editors;
    void share_widths(int width);
    void keep_editor_whole(QWidget* editor) const;
};
