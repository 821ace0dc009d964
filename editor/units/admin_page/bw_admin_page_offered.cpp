// The frame's lists of other tables' records: a record created on the server
// joins the lists that offer it, one deleted leaves every list that offers
// it, its name is kept for the notices, and a save naming it is refused.
#include "bw_admin_page.h"

#include <QScopedValueRollback>

#include "bw_offered_list.h"
#include "bw_table.h"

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

bw_table* bw_admin_page::offered_table(const QString&) const
{
    return nullptr;
}

QString bw_admin_page::known_as(const QString& value, const bw_form_control* control) const
{
    const QString bwid = value.trimmed();
    const auto gone = gone_names.constFind(bwid);
    if (gone != gone_names.constEnd() && !gone->isEmpty())
        return gone.value();
    if (bwid.isEmpty() || !control || bwid.contains(QLatin1Char('<')))
        return value;
    // The table whose records the control's list offers.
    QString table;
    for (const QString& name : {QStringLiteral("accounts"), QStringLiteral("usergroups"), QStringLiteral("content_records")})
    {
        for (const bw_form_control* list : const_cast<bw_admin_page*>(this)->offering_lists(name))
        {
            if ((list->combo_box && list->combo_box == control->combo_box)
                || (list->list_table && list->list_table == control->list_table))
                table = name;
        }
    }
    bw_table* local = table.isEmpty() ? nullptr : offered_table(table);
    if (!local)
        return value;
    const bw_tag_record held(local->get_record(bwid));
    const QString name = held.get_tag(QStringLiteral("name"));
    if (!name.isEmpty())
        return name;
    // Never held: a person who holds the whole table knows it was deleted
    // before this log-on; anyone else only that it is beyond their lists.
    return page_spec.get_tag(user_type >= 4 ? QStringLiteral("deleted_record_value")
                                            : QStringLiteral("unknown_record_value"));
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
    QString shown_name;
    const bw_offered_list::e_followed followed = bw_offered_list::follow(
        offering_lists(table), change, [&] { return offered_record_created(table, change.data); }, &shown_name);
    if (followed != bw_offered_list::e_followed::deleted)
        return false;
    QString name = offered_record_gone(table, bwid);
    if (name.isEmpty())
        name = shown_name;
    if (!name.isEmpty())
        gone_names.insert(bwid, name);
    return true;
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
                if (!bw_offered_list::names_record(value, gone.key()))
                    continue;
                if (!stored_read)
                {
                    stored.data = stored_record(entry.bwid);
                    stored_read = true;
                }
                // A record the server held there already is the server's to drop.
                if (!bw_offered_list::names_record(stored.get_tag(key), gone.key()))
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
