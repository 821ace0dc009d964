// The accounts page's find: the filters, the found table's rows with their
// locks and expiry colours.
#include "bw_page_accounts.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include "bw_found_item.h"

namespace
{
// A control without a line edit gives an empty text, which the find takes as no filter.
QString line_text(const bw_form_control& control)
{
    return control.line_edit ? control.line_edit->text() : QString();
}

// With no flags at all the cell can be neither edited nor selected, whether or not its row is
// locked. The table owns the item once setItem takes it.
QTableWidgetItem* fixed_item(const QString& text, Qt::Alignment alignment)
{
    auto* item = new bw_found_item(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::NoItemFlags);
    return item;
}
} // namespace

void bw_page_accounts::find_button_slot(bool)
{
    find_accounts_slot();
}

// Dates are compared as yyyyMMdd numbers, which sort as the days do. With today at 20250310 the
// warning limit is 20250419: 20250309 is red, 20250310 to 20250418 yellow, and 20250419 onwards
// has no colour. An account without an expiry, 0, is below today and so red too, with its own
// tooltip.
void bw_page_accounts::colour_expiry(QTableWidgetItem* item, qint64 expiry) const
{
    if (!item)
        return;
    const QDate now = today();
    const qint64 today_number = now.toString(QStringLiteral("yyyyMMdd")).toLongLong();
    const qint64 warning_number = now.addDays(40).toString(QStringLiteral("yyyyMMdd")).toLongLong();
    if (expiry < today_number)
    {
        item->setBackground(QColor(QStringLiteral("#ff8888")));
        item->setToolTip(page_spec.get_tag(expiry > 0 ? QStringLiteral("expired_tooltip")
                                                      : QStringLiteral("no_expiry_tooltip")));
    }
    else if (expiry < warning_number)
    {
        item->setBackground(QColor(255, 255, 0));
        item->setToolTip(page_spec.get_tag(QStringLiteral("about_to_expire_tooltip")));
    }
    else
    {
        // Cleared, not skipped: a cell refreshed after a new expiry may still carry the red or
        // yellow of the old one.
        item->setBackground(QColor(Qt::transparent));
        item->setToolTip(QString());
    }
}

void bw_page_accounts::find_accounts_slot()
{
    filling = true;
    check_for_save(true);
    stop_sparkle();
    if (tab_widget)
        tab_widget->setTabEnabled(1, false);
    clear_view_tab();

    const QString name = line_text(find_acn_name).simplified().toLower();
    const QString id_number = line_text(find_acn_id_number).simplified().toLower();
    bool ok = false;
    int status = find_acn_status.combo_box ? find_acn_status.combo_box->currentData().toString().toShort(&ok) : 0;
    // -2 stands for no status filter: a missing box, or data that is no number or is below -1,
    // ends here. -1 itself remains a status that can be searched for.
    if (!ok || status < -1)
        status = -2;
    const QString any_text = line_text(find_acn_any_text).trimmed().toLower();

    QList<int> found;
    for (int i = 0; i < account_list.size(); ++i)
    {
        const account_entry& entry = account_list.at(i);
        if (entry.bwid.isEmpty() || deleted_records.contains(entry.bwid))
            continue;
        if (status >= -1 && entry.status != status)
            continue;
        if (!name.isEmpty() && !entry.name_lower.contains(name))
            continue;
        if (!id_number.isEmpty() && !entry.id_number_lower.contains(id_number))
            continue;
        // Searches the record's raw text and not the cells, so an expiry is matched as 20250314
        // and not as 2025-03-14.
        if (!any_text.isEmpty() && !entry.record.data.toLower().contains(any_text))
            continue;
        found.append(i);
    }
    set_found_number(found.size());
    // The list of matches is indexed by row below, so this must not exceed its size.
    const int rows = found_rows(found.size());

    if (found_table)
    {
        const QSignalBlocker quiet(found_table);
        empty_found_table(rows);
        const Qt::Alignment centred = Qt::AlignCenter;
        for (int row = 0; row < rows; ++row)
        {
            const account_entry& entry = account_list.at(found.at(row));
            const bool locked = row_locked(entry);
            // The cell editing slots read the account from column 0 of the row, so each row needs
            // its bwid here.
            found_table->setItem(row, 0, fixed_item(entry.bwid, Qt::AlignLeft | Qt::AlignVCenter));
            auto* tick = new QTableWidgetItem();
            tick->setTextAlignment(centred);
            if (locked)
                tick->setFlags(Qt::NoItemFlags);
            else
                tick->setCheckState(Qt::Unchecked);
            found_table->setItem(row, 1, tick);
            auto* name_item = new bw_found_item(entry.name);
            name_item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            auto* id_item = new bw_found_item(entry.id_number);
            id_item->setTextAlignment(centred);
            // An account without an expiry date shows that, not the number 0.
            auto* expiry_item = new bw_found_item(
                entry.expiry > 0 ? entry.expiry_shown() : page_spec.get_tag(QStringLiteral("no_expiry_label")));
            expiry_item->setTextAlignment(centred);
            // The expiry is edited through the in-cell date editor, never typed.
            expiry_item->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            colour_expiry(expiry_item, entry.expiry);
            if (locked)
            {
                name_item->setFlags(Qt::NoItemFlags);
                id_item->setFlags(Qt::NoItemFlags);
            }
            found_table->setItem(row, 2, name_item);
            found_table->setItem(row, 3, fixed_item(entry.users_shown(), centred));
            found_table->setItem(row, 4, fixed_item(entry.results_shown(), centred));
            found_table->setItem(row, 5, id_item);
            found_table->setItem(row, 6, expiry_item);
            set_view_button(row, entry.bwid);
        }
        // Sorting comes on after the last row is filled: while it is on, setting an item can move
        // the row, and the cells set next would land in another account's row.
        found_table->setSortingEnabled(true);
    }
    filling = false;
}
