// The frame's lists of other tables' records: a record created on the server
// joins the lists that offer it, one deleted leaves every list that offers
// it, its name is kept for the notices, and a save naming it is refused.
#include "bw_admin_page.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>

#include "bw_table.h"

namespace
{
// A record's bwid as a value names it: the whole value, or one element's text.
bool names_record(const QString& value, const QString& bwid)
{
    if (bwid.isEmpty())
        return false;
    if (value.trimmed() == bwid)
        return true;
    return value.contains(QLatin1Char('>') + bwid + QLatin1Char('<'));
}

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

// Takes a record out of a list. A menu showing it picked shows its first
// entry when that is one that picks nothing ("any", "do not mind"), else
// none; a tick list's row goes unticked and hidden.
void take_out(bw_form_control& control, const QString& bwid)
{
    if (QComboBox* combo = control.combo_box)
    {
        const int index = combo->findData(bwid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return;
        const bool picked = combo->currentIndex() == index;
        combo->removeItem(index);
        if (!picked)
            return;
        const QString first = combo->count() > 0 ? combo->itemData(0).toString() : QStringLiteral("-");
        combo->setCurrentIndex(first.isEmpty() || first == QLatin1String("any_account") ? 0 : -1);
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
// group", "every organization").
bool fixed_entry(const QString& data)
{
    return data.isEmpty() || data == QLatin1String("bw_no_user_group") || data == QLatin1String("any_account");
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

QList<bw_form_control*> bw_admin_page::offering_lists(const QString&)
{
    return {};
}

QString bw_admin_page::offered_record_gone(const QString&, const QString&)
{
    return QString();
}

QList<bw_form_control*> bw_admin_page::offered_record_created(const QString& table, const bw_tag_record&)
{
    return table == QLatin1String("accounts") && user_type >= 4 ? offering_lists(table) : QList<bw_form_control*>();
}

QString bw_admin_page::known_as(const QString& value) const
{
    const auto gone = gone_names.constFind(value.trimmed());
    return gone == gone_names.constEnd() || gone->isEmpty() ? value : gone.value();
}

QString bw_admin_page::stored_record(const QString& bwid) const
{
    return stored_table && !bwid.isEmpty() ? stored_table->get_record(bwid) : QString();
}

bool bw_admin_page::follow_offered_record(const QString& table, const bw_pushed_change& change)
{
    const QString& bwid = change.bwid;
    if (bwid.isEmpty())
        return false;
    // The page's own writes: nothing a list does here is an edit.
    QScopedValueRollback<bool> quiet(filling, true);
    const QList<bw_form_control*> lists = offering_lists(table);
    for (const QString& key : change.keys())
    {
        if (key == QLatin1String("delete_record"))
        {
            QString name = offered_record_gone(table, bwid);
            for (const bw_form_control* control : lists)
            {
                if (name.isEmpty())
                    name = offered_text(*control, bwid);
            }
            if (!name.isEmpty())
                gone_names.insert(bwid, name);
            for (bw_form_control* control : lists)
                take_out(*control, bwid);
            return true;
        }
        if (key == QLatin1String("create"))
        {
            for (bw_form_control* control : offered_record_created(table, change.data))
            {
                if (control)
                    offer(*control, bwid, change.data.get_tag(QStringLiteral("name")));
            }
            return false;
        }
        if (key != QLatin1String("name"))
            continue;
        for (bw_form_control* control : lists)
            control->set_option_name(bwid, change.value(key));
    }
    return false;
}

void bw_admin_page::refuse_gone_references()
{
    if (gone_names.isEmpty())
        return;
    QStringList told;
    const QString shown = shown_bwid();
    for (int i = change_queue.size() - 1; i >= 0; --i)
    {
        change_queue_entry& entry = change_queue[i];
        bw_tag_record stored;
        bool stored_read = false;
        for (const QString& key : queued_keys(entry))
        {
            const QString value = entry.change_data.get_tag(key);
            QStringList names;
            for (auto gone = gone_names.constBegin(); gone != gone_names.constEnd(); ++gone)
            {
                if (!names_record(value, gone.key()))
                    continue;
                if (!stored_read)
                {
                    stored.data = stored_record(entry.bwid);
                    stored_read = true;
                }
                // A record the server held there already is the server's to drop.
                if (!names_record(stored.get_tag(key), gone.key()))
                    names.append(gone->isEmpty() ? gone.key() : gone.value());
            }
            if (names.isEmpty())
                continue;
            const bool emptied = drop_queued_tag(entry, key);
            if (entry.bwid == shown)
            {
                QScopedValueRollback<bool> quiet(filling, true);
                show_stored_key(key);
            }
            QString line = page_spec.get_tag(QStringLiteral("gone_record_refused_warning"));
            line.replace(QStringLiteral("__field__"), field_caption(key));
            line.replace(QStringLiteral("__name__"), message_value(name_of_record(entry.bwid)));
            names.sort();
            line.replace(QStringLiteral("__value__"), message_value(names.join(QStringLiteral(", "))));
            if (!told.contains(line))
                told.append(line);
            if (emptied)
            {
                change_queue.removeAt(i);
                break;
            }
        }
    }
    if (told.isEmpty())
        return;
    // A global edit may refuse many: the first lines say what happened.
    if (told.size() > 10)
        told = told.mid(0, 10) << QString(QChar(0x2026));
    emit msg_display(told.join(QLatin1Char('\n')));
}
