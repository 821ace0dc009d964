#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QTableWidgetItem>
#include <QVector>

#include <optional>

// A found-table cell that sorts as a plain cell does, by a locale-aware
// comparison of its shown text, but keeps that text at hand: a sort of
// thousands of rows otherwise copies each cell's value out of its role list
// at every one of its comparisons. The text's collation key is made at its
// first comparison, so a sort compares keys and collates each text once.
// The roles a found cell carries (its text, icon, alignment, tick and one
// more) are held in the cell itself: a plain cell keeps them in a list of its
// own, one or two more blocks of memory per cell, and a find of thousands of
// rows made and freed tens of thousands of them.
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

    // The order the table's own stable sort would give these cells of one
    // column, as positions into the list; with `rank`, the cells are ranked
    // in a new set too. Each text's key is made once and the keys are
    // compared side by side, not through the cells: at thousands of rows the
    // cells' memory, read at every comparison, was most of the cost.
    static QVector<int> sort_order(const QVector<QTableWidgetItem*>& cells, bool ascending, bool rank);

    // Where the page's list holds the row's record, as the row's id cell
    // knows it (-1: not known): a global edit of thousands of rows finds
    // each record without a look-up of its bwid. A hint, checked before use.
    int list_position() const { return position; }
    void set_list_position(int value) { position = value; }

    // The shown text as the cell keeps it; null while the shown value is no
    // text. Read without copying the value out: a pass over thousands of id
    // cells otherwise takes and drops a reference to each text twice.
    const QString* shown_text() const { return shown_is_text ? &shown : nullptr; }

    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;
    bool operator<(const QTableWidgetItem& other) const override;
    QTableWidgetItem* clone() const override;

private:
    // Where the cell holds a role: its slot, or -1 for a role kept in the list.
    int slot_of(int role) const;
    int claim_slot(int role);
    void keep_text();
    // Whether this cell's shown text comes before the other's, as a
    // locale-aware comparison of the two would say.
    bool collates_before(const bw_found_item& other) const;

    QString shown;
    mutable std::optional<QCollatorSortKey> key;
    // False while the shown value is no text: such a cell sorts as a plain one.
    bool shown_is_text = true;
    int position = -1;
    quint64 rank_set = 0; // none
    int rank = 0;
    enum
    {
        display_slot,
        decoration_slot,
        alignment_slot,
        check_slot,
        other_slot,
        slot_count
    };
    QVariant held[slot_count];
    int other_role = -1; // the first role set outside the four above
    // The slots ever set, by bit: a role set to no value still counts as
    // set, as it does in a plain cell's list.
    quint8 set_slots = 0;
};
