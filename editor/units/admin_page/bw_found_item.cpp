#include "bw_found_item.h"

#include <QCollator>
#include <QLocale>
#include <QTableWidget>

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
