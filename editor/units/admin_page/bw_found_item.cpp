#include "bw_found_item.h"

#include <QCollator>
#include <QLocale>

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

bw_found_item::bw_found_item(const QString& text) : QTableWidgetItem(text, item_type)
{
    keep_text();
}

bw_found_item::bw_found_item(const QIcon& icon, const QString& text) : QTableWidgetItem(icon, text, item_type)
{
    keep_text();
}

void bw_found_item::setData(int role, const QVariant& value)
{
    QTableWidgetItem::setData(role, value);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        keep_text();
}

void bw_found_item::keep_text()
{
    const QVariant value = data(Qt::DisplayRole);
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
    copy->keep_text();
    return copy;
}
