#pragma once

#include <QList>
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int least_share = 2;
    bool widened = false;
    void share_widths(int width);
};
