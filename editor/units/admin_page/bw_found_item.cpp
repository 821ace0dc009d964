#include "bw_found_item.h"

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
}

bool bw_found_item::operator<(const QTableWidgetItem& other) const
{
    if (other.type() != item_type || !shown_is_text)
        return QTableWidgetItem::operator<(other);
    const auto& found = static_cast<const bw_found_item&>(other);
    if (!found.shown_is_text)
        return QTableWidgetItem::operator<(other);
    return shown.localeAwareCompare(found.shown) < 0;
}

QTableWidgetItem* bw_found_item::clone() const
{
    // A copy made by the plain copy constructor would lose the item type.
    auto* copy = new bw_found_item();
    copy->QTableWidgetItem::operator=(*this);
    copy->keep_text();
    return copy;
}
