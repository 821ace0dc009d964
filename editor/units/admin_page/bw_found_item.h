#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QTableWidgetItem>

#include <optional>

// A found-table cell that sorts as a plain cell does, by a locale-aware
// comparison of its shown text, but keeps that text at hand: a sort of
// thousands of rows otherwise copies each cell's value out of its role list
// at every one of its comparisons. The text's collation key is made at its
// first comparison, so a sort compares keys and collates each text once.
class bw_found_item : public QTableWidgetItem
{
public:
    static constexpr int item_type = QTableWidgetItem::UserType + 1;

    explicit bw_found_item(const QString& text = QString());
    bw_found_item(const QIcon& icon, const QString& text);

    // Ranks the text cells of one column where their order is known anyway
    // (a fill that puts its rows in order): a later sort by that column
    // compares two numbers instead of two texts. Ranks follow the texts'
    // order, equal texts sharing one; a cell whose text changes leaves its set.
    static quint64 new_rank_set();
    void set_rank(quint64 set, int rank);

    void setData(int role, const QVariant& value) override;
    bool operator<(const QTableWidgetItem& other) const override;
    QTableWidgetItem* clone() const override;

private:
    void keep_text();
    // Whether this cell's shown text comes before the other's, as a
    // locale-aware comparison of the two would say.
    bool collates_before(const bw_found_item& other) const;

    QString shown;
    mutable std::optional<QCollatorSortKey> key;
    // False while the shown value is no text: such a cell sorts as a plain one.
    bool shown_is_text = true;
    quint64 rank_set = 0; // none
    int rank = 0;
};
