#include "bw_found_item.h"

#include <QCollator>
#include <QLocale>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace
{
// The collator a locale-aware comparison uses: the default locale's, made once.
const QCollator& default_collator()
{
    static const QCollator collator;
    return collator;
}

// Under the C locale the comparison is one of UTF-16 code units; the keys of
// that collator are UTF-8 bytes, which order some characters differently.
bool c_order()
{
    static const bool c = default_collator().locale().language() == QLocale::C;
    return c;
}
} // namespace

// The base's own constructors would set the text into its list: it is set here.
bw_found_item::bw_found_item(const QString& text) : QTableWidgetItem(item_type)
{
    setData(Qt::DisplayRole, text);
}

bw_found_item::bw_found_item(const QIcon& icon, const QString& text) : QTableWidgetItem(item_type)
{
    setData(Qt::DecorationRole, icon);
    setData(Qt::DisplayRole, text);
}

int bw_found_item::slot_of(int role) const
{
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return display_slot;
    case Qt::DecorationRole:
        return decoration_slot;
    case Qt::TextAlignmentRole:
        return alignment_slot;
    case Qt::CheckStateRole:
        return check_slot;
    default:
        return role == other_role ? int(other_slot) : -1;
    }
}

int bw_found_item::claim_slot(int role)
{
    const int slot = slot_of(role);
    if (slot >= 0 || other_role >= 0)
        return slot;
    other_role = role;
    return other_slot;
}

QVariant bw_found_item::data(int role) const
{
    const int slot = slot_of(role);
    return slot >= 0 ? held[slot] : QTableWidgetItem::data(role);
}

void bw_found_item::setData(int role, const QVariant& value)
{
    const int slot = claim_slot(role);
    if (slot < 0)
    {
        QTableWidgetItem::setData(role, value);
        return;
    }
    const quint8 bit = quint8(1u << slot);
    if ((set_slots & bit) != 0 && held[slot] == value)
        return;
    set_slots |= bit;
    held[slot] = value;
    if (slot == display_slot)
        keep_text();
    // Told to the table as a plain cell tells it.
    QTableWidget* table = tableWidget();
    const int row = table ? table->row(this) : -1;
    if (row < 0)
        return;
    QAbstractItemModel* model = table->model();
    const QModelIndex at = model->index(row, table->column(this));
    const QVector<int> roles =
        slot == display_slot ? QVector<int>{Qt::DisplayRole, Qt::EditRole} : QVector<int>{role};
    emit model->dataChanged(at, at, roles);
}

void bw_found_item::keep_text()
{
    const QVariant& value = held[display_slot];
    const int kind = value.userType();
    // What the plain comparison treats as text: a string, or no value at all.
    shown_is_text = kind == QMetaType::QString || kind == QMetaType::UnknownType;
    shown = shown_is_text ? value.toString() : QString();
    key.reset();
    rank_set = 0;
}

quint64 bw_found_item::new_rank_set()
{
    static quint64 last = 0;
    return ++last;
}

void bw_found_item::set_rank(quint64 set, int rank_in)
{
    if (!shown_is_text)
        return;
    rank_set = set;
    rank = rank_in;
}

namespace
{
// Sorts cells held side by side, stable, and ranks them from the smallest up;
// the ranking stops at a cell of another kind, which holds no rank.
template <typename side_entry, typename before_type>
QVector<int> sort_side_by_side(std::vector<side_entry>& side_by_side, before_type before,
                               const QVector<QTableWidgetItem*>& cells, bool ascending, bool rank)
{
    std::stable_sort(side_by_side.begin(), side_by_side.end(), [&](const side_entry& a, const side_entry& b) {
        return ascending ? before(a, b) : before(b, a);
    });
    const int count = int(side_by_side.size());
    QVector<int> order(count);
    for (int n = 0; n < count; ++n)
        order[n] = side_by_side[size_t(n)].at;
    if (!rank)
        return order;
    const quint64 set = bw_found_item::new_rank_set();
    int rank_value = 0;
    for (int n = 0; n < count; ++n)
    {
        const size_t at = size_t(ascending ? n : count - 1 - n);
        QTableWidgetItem* cell = cells.at(side_by_side[at].at);
        if (cell->type() != bw_found_item::item_type)
            break;
        if (n > 0 && before(side_by_side[ascending ? at - 1 : at + 1], side_by_side[at]))
            ++rank_value;
        static_cast<bw_found_item*>(cell)->set_rank(set, rank_value);
    }
    return order;
}
} // namespace

QVector<int> bw_found_item::sort_order(const QVector<QTableWidgetItem*>& cells, bool ascending, bool rank)
{
    bool texts = true;
    for (const QTableWidgetItem* cell : cells)
        texts = texts && cell && cell->type() == item_type && static_cast<const bw_found_item*>(cell)->shown_is_text;
    if (!texts)
    {
        // Cells of other kinds: compared as the table would.
        struct plain_cell
        {
            const QTableWidgetItem* cell;
            int at;
        };
        std::vector<plain_cell> side_by_side;
        side_by_side.reserve(size_t(cells.size()));
        for (int at = 0; at < cells.size(); ++at)
            side_by_side.push_back({cells.at(at), at});
        return sort_side_by_side(
            side_by_side, [](const plain_cell& a, const plain_cell& b) { return *a.cell < *b.cell; }, cells,
            ascending, rank);
    }

    if (c_order())
    {
        // Code units: the texts copied into one block.
        struct copied_text
        {
            qsizetype from;
            qsizetype size;
            int at;
        };
        qsizetype total = 0;
        for (const QTableWidgetItem* cell : cells)
            total += static_cast<const bw_found_item*>(cell)->shown.size();
        QString block;
        block.reserve(int(total));
        std::vector<copied_text> side_by_side;
        side_by_side.reserve(size_t(cells.size()));
        for (int at = 0; at < cells.size(); ++at)
        {
            const QString& text = static_cast<const bw_found_item*>(cells.at(at))->shown;
            side_by_side.push_back({block.size(), text.size(), at});
            block += text;
        }
        const QStringView all(block);
        return sort_side_by_side(
            side_by_side,
            [all](const copied_text& a, const copied_text& b) {
                return all.mid(a.from, a.size).compare(all.mid(b.from, b.size), Qt::CaseSensitive) < 0;
            },
            cells, ascending, rank);
    }

    // Each text's key, made once; empty texts have none and come first, as
    // the comparison puts them.
    struct keyed_cell
    {
        std::optional<QCollatorSortKey> key;
        int at;
    };
    std::vector<keyed_cell> side_by_side;
    side_by_side.reserve(size_t(cells.size()));
    for (int at = 0; at < cells.size(); ++at)
    {
        const auto* cell = static_cast<const bw_found_item*>(cells.at(at));
        if (!cell->shown.isEmpty() && !cell->key)
            cell->key = default_collator().sortKey(cell->shown);
        side_by_side.push_back({cell->shown.isEmpty() ? std::nullopt : cell->key, at});
    }
    return sort_side_by_side(
        side_by_side,
        [](const keyed_cell& a, const keyed_cell& b) { return b.key && (!a.key || a.key->compare(*b.key) < 0); },
        cells, ascending, rank);
}

bool bw_found_item::collates_before(const bw_found_item& other) const
{
    // Empty texts, as the comparison itself does, by code units.
    if (shown.isEmpty() || other.shown.isEmpty() || c_order())
        return QString::compare(shown, other.shown, Qt::CaseSensitive) < 0;
    if (!key)
        key = default_collator().sortKey(shown);
    if (!other.key)
        other.key = default_collator().sortKey(other.shown);
    return key->compare(*other.key) < 0;
}

bool bw_found_item::operator<(const QTableWidgetItem& other) const
{
    if (other.type() != item_type || !shown_is_text)
        return QTableWidgetItem::operator<(other);
    const auto& found = static_cast<const bw_found_item&>(other);
    if (!found.shown_is_text)
        return QTableWidgetItem::operator<(other);
    if (rank_set != 0 && rank_set == found.rank_set)
        return rank < found.rank;
    return collates_before(found);
}

QTableWidgetItem* bw_found_item::clone() const
{
    // A copy made by the plain copy constructor would lose the item type.
    auto* copy = new bw_found_item();
    copy->QTableWidgetItem::operator=(*this);
    for (int slot = 0; slot < slot_count; ++slot)
        copy->held[slot] = held[slot];
    copy->other_role = other_role;
    copy->set_slots = set_slots;
    copy->position = position;
    copy->keep_text();
    return copy;
}
