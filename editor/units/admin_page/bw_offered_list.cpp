/*
 * Keeps a form's combo boxes and tick tables in step with a record pushed as deleted, created or
 * renamed. A change enters through follow, which goes through its keys and hands each list to a
 * helper that handles either kind of widget. Combo boxes hold the bwid as user data; tables hold
 * it as text in column 0, beside the name in column 1. No state is kept here: what a list offers
 * is read from its widget each time.
 */
#include "bw_offered_list.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTableWidget>

namespace
{
// The text a list shows for a record; "" when it does not offer it.
QString offered_text(const bw_form_control& control, const QString& bwid)
{
    if (control.combo_box)
    {
        const int index = control.combo_box->findData(bwid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        return index >= 0 ? control.combo_box->itemText(index).trimmed() : QString();
    }
    if (control.list_table)
    {
        for (int row = 0; row < control.list_table->rowCount(); ++row)
        {
            const QTableWidgetItem* code = control.list_table->item(row, 0);
            const QTableWidgetItem* shown = control.list_table->item(row, 1);
            if (code && shown && code->text() == bwid)
                return shown->text().trimmed();
        }
    }
    return QString();
}

// An entry that picks nothing: "any", "do not mind", or the reports' "none".
bool picks_nothing(const QString& data)
{
    return data.isEmpty() || data == QLatin1String("any_account") || data == QLatin1String("none");
}

// A combo box loses the entry, while a table keeps its row, hidden. The row is unticked as well,
// so a reader of the ticks does not still count it.
void take_out_of(bw_form_control& control, const QString& bwid)
{
    if (QComboBox* combo = control.combo_box)
    {
        const int index = combo->findData(bwid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return;
        // Read before the removal, since removing the current entry makes the combo box move on to
        // a neighbour. That would pick another record unasked, so the choice falls back to a
        // leading entry that picks nothing, or to no choice at all.
        const bool picked = combo->currentIndex() == index;
        combo->removeItem(index);
        if (!picked)
            return;
        const bool first_picks_nothing = combo->count() > 0 && picks_nothing(combo->itemData(0).toString());
        combo->setCurrentIndex(first_picks_nothing ? 0 : -1);
        return;
    }
    if (QTableWidget* list = control.list_table)
    {
        for (int row = 0; row < list->rowCount(); ++row)
        {
            const QTableWidgetItem* code = list->item(row, 0);
            if (!code || code->text() != bwid)
                continue;
            if (QTableWidgetItem* shown = list->item(row, 1))
                shown->setCheckState(Qt::Unchecked);
            list->setRowHidden(row, true);
        }
    }
}

// Entries a list holds before its records ("do not mind", "users with no
// group", "every organization", the reports' "none").
bool fixed_entry(const QString& data)
{
    return picks_nothing(data) || data == QLatin1String("bw_no_user_group");
}

// Adds a record to a list that does not offer it yet, among the records
// where its name sorts (as the lists are filled), after the fixed entries.
void offer(bw_form_control& control, const QString& bwid, const QString& name)
{
    const auto sorts_after = [&name](const QString& text) { return QString::compare(text, name, Qt::CaseSensitive) > 0; };
    if (QComboBox* combo = control.combo_box)
    {
        if (combo->findData(bwid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return;
        int at = combo->count();
        // Walks up from the end past names that sort later. With "any_account", Anna and Carl
        // listed, Bert starts at 3, passes Carl, stops at Anna and goes in at 2. An equal name
        // stays ahead of the new one.
        while (at > 0 && !fixed_entry(combo->itemData(at - 1).toString()) && sorts_after(combo->itemText(at - 1)))
            --at;
        combo->insertItem(at, name, bwid);
        return;
    }
    QTableWidget* list = control.list_table;
    if (!list)
        return;
    for (int row = 0; row < list->rowCount(); ++row)
    {
        if (list->item(row, 0) && list->item(row, 0)->text() == bwid)
            return;
    }
    int at = list->rowCount();
    while (at > 0 && list->item(at - 1, 0) && list->item(at - 1, 1) && !fixed_entry(list->item(at - 1, 0)->text())
           && sorts_after(list->item(at - 1, 1)->text()))
        --at;
    // As a filled list's rows: the id out of reach, the name to tick.
    const QSignalBlocker quiet(list);
    list->insertRow(at);
    auto* code = new QTableWidgetItem(bwid);
    code->setFlags(Qt::NoItemFlags);
    list->setItem(at, 0, code);
    auto* shown = new QTableWidgetItem(name);
    shown->setCheckState(Qt::Unchecked);
    shown->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    list->setItem(at, 1, shown);
}
} // namespace

// True when the value is the bwid itself or holds it as the whole text of an element: for "a7",
// "<id>a7</id>" matches and "<id>a71</id>" does not. An empty bwid is refused first, as it would
// match a blank value or any "><".
bool bw_offered_list::names_record(const QString& value, const QString& bwid)
{
    if (bwid.isEmpty())
        return false;
    if (value.trimmed() == bwid)
        return true;
    return value.contains(QLatin1Char('>') + bwid + QLatin1Char('<'));
}

void bw_offered_list::take_out(const QList<bw_form_control*>& lists, const QString& bwid)
{
    for (bw_form_control* control : lists)
        take_out_of(*control, bwid);
}

// A deletion or creation ends the walk through the keys, so keys after it are not looked at; a
// rename lets it go on. The pointers in lists must not be null, while null ones from created_lists
// are skipped.
bw_offered_list::e_followed bw_offered_list::follow(const QList<bw_form_control*>& lists,
                                                    const bw_pushed_change& change,
                                                    const std::function<QList<bw_form_control*>()>& created_lists, QString* shown_name)
{
    const QString& bwid = change.bwid;
    if (bwid.isEmpty())
        return e_followed::nothing;
    e_followed followed = e_followed::nothing;
    for (const QString& key : change.keys())
    {
        if (key == QLatin1String("delete_record"))
        {
            // The name is taken before the entries go, because a combo box no longer has it
            // afterwards. The first list that gives a non-empty one decides.
            QString name;
            for (const bw_form_control* control : lists)
            {
                if (name.isEmpty())
                    name = offered_text(*control, bwid);
            }
            if (shown_name)
                *shown_name = name;
            take_out(lists, bwid);
            return e_followed::deleted;
        }
        if (key == QLatin1String("create"))
        {
            // Asked for only on a creation, and an empty function counts as no lists, since
            // calling it would throw.
            const QList<bw_form_control*> joined = created_lists ? created_lists() : QList<bw_form_control*>();
            for (bw_form_control* control : joined)
            {
                if (control)
                    offer(*control, bwid, change.data.get_tag(QStringLiteral("name")));
            }
            return joined.isEmpty() ? e_followed::nothing : e_followed::created;
        }
        if (key != QLatin1String("name"))
            continue;
        for (bw_form_control* control : lists)
            control->set_option_name(bwid, change.value(key));
        followed = e_followed::renamed;
    }
    return followed;
}
