// The content page's saving, name checks, clearing, creating items, tab changes and global edit.
#include "bw_page_content.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_free_text.h"
#include "bw_table.h"
#include "e_content_type.h"

bool bw_page_content::check_for_save(bool ask)
{
    return bw_admin_page::check_for_save(ask);
}

bool bw_page_content::check_name(QString bwid, QString name, int row)
{
    stop_sparkle();
    bool ok = true;
    if (name.size() < 2)
    {
        emit msg_display(name_length_message(name));
        ok = false;
    }
    else if (!bw_free_text::acceptable(name))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        ok = false;
    }
    else
    {
        const QString lower = name.toLower();
        for (const content_entry& entry : content_list)
        {
            if (entry.name_lower == lower && entry.bwid != bwid)
            {
                emit msg_display(page_spec.get_tag(QStringLiteral("name_not_unique_warning")));
                ok = false;
                break;
            }
        }
    }
    if (!ok && row >= 0 && found_table)
    {
        // Every row of the item: a sorted table may have moved the edited one.
        const bool was_filling = filling;
        filling = true;
        const int index = content_index(bwid);
        const QString stored = index >= 0 ? content_list.at(index).name : QString();
        for (int r = 0; r < found_table->rowCount(); ++r)
        {
            const QTableWidgetItem* id = found_table->item(r, 0);
            QTableWidgetItem* cell = found_table->item(r, 2);
            if (id && cell && id->text() == bwid && cell->text() != stored)
                cell->setText(stored);
        }
        filling = was_filling;
    }
    return ok;
}

void bw_page_content::check_queue_entry(change_queue_entry& entry)
{
    drop_borrowed_access(entry);
    drop_removed_rows(entry);
    if (entry.change_list.contains(QLatin1String(">name<"))
        && !check_name(entry.bwid, entry.change_data.get_tag(QStringLiteral("name")), -1))
        drop_queued_tag(entry, QStringLiteral("name"));
    // Compared when it was queued, and neither the list nor the change moved since.
    if (entry.compared_at != 0 && entry.compared_at == list_changes
        && entry.compared_list.isSharedWith(entry.change_list)
        && entry.compared_data.isSharedWith(entry.change_data.data))
        return;
    const int index = content_index(entry.bwid);
    if (index < 0)
        return;
    drop_values_held(entry, content_list.at(index).record);
}

QString bw_page_content::row_list_element(const QString& element) const
{
    if (element == QLatin1String("pass_rules"))
        return QStringLiteral("rule_list");
    if (element == QLatin1String("bwcats"))
        return QStringLiteral("cat_list");
    return QString();
}

void bw_page_content::drop_removed_rows(change_queue_entry& entry)
{
    const int index = content_index(entry.bwid);
    if (index < 0)
        return;
    const bw_tag_record sent = with_unsent_edits(entry.bwid, content_list.at(index).record);
    bool told = false;
    for (const QString& element : {QStringLiteral("pass_rules"), QStringLiteral("bwcats")})
    {
        const QString list = row_list_element(element);
        // Rows kept without a list are not known to be gone.
        if (!sent.get_tag(element).contains(QLatin1Char('<') + list + QLatin1Char('>')))
            continue;
        const QStringList rows = sent.get_tag_list_skip_empty(element + QLatin1Char('.') + list, QStringLiteral(","));
        for (const QString& key : queued_keys(entry))
        {
            if (!row_gone(entry, element, key, rows))
                continue;
            // Named before it goes, as the screen showed it.
            note_change(entry.bwid, element + QLatin1Char('.') + key.mid(element.size() + 1).section(QLatin1Char('.'), 0, 0),
                        QString(), QStringLiteral("row_removed_under_edit_warning"));
            drop_queued_tag(entry, key);
            told = true;
        }
    }
    if (told)
        tell_kept_edits();
}

void bw_page_content::remove_orphan_rows()
{
    const QStringList echoed = echoed_row_keys;
    echoed_row_keys.clear();
    if (echoed.isEmpty() || !content_table || read_only || !server_connection)
        return;
    QStringList done;
    for (const QString& item : echoed)
    {
        const QString bwid = item.section(QLatin1Char('\n'), 0, 0);
        const QString element = item.section(QLatin1Char('\n'), 1).section(QLatin1Char('.'), 0, 0);
        if (done.contains(bwid + QLatin1Char('\n') + element) || deleted_records.contains(bwid))
            continue;
        done.append(bwid + QLatin1Char('\n') + element);
        // The item's own rows as stored, not a lender's copies.
        const bw_tag_record own(content_table->get_record(bwid));
        const QString list = row_list_element(element);
        const QString before = own.get_tag(element);
        if (!before.contains(QLatin1Char('<') + list + QLatin1Char('>')))
            continue;
        bw_tag_record rows(before);
        const QStringList listed = rows.get_tag_list_skip_empty(list, QStringLiteral(","));
        // Row ids hold a hyphen; the list and the rows' own fields do not.
        static const QRegularExpression child(QStringLiteral("<([A-Za-z0-9_]+-[A-Za-z0-9_\\-]*)>"));
        QStringList orphans;
        for (auto match = child.globalMatch(before); match.hasNext();)
        {
            const QString id = match.next().captured(1);
            if (!listed.contains(id) && !orphans.contains(id))
                orphans.append(id);
        }
        if (orphans.isEmpty())
            continue;
        for (const QString& id : qAsConst(orphans))
        {
            // This person's change inside the row went with it.
            for (const QString& other : echoed)
            {
                if (other.startsWith(bwid + QLatin1Char('\n') + element + QLatin1Char('.') + id))
                {
                    note_change(bwid, element + QLatin1Char('.') + id, QString(),
                                QStringLiteral("row_removed_under_save_warning"));
                    break;
                }
            }
            rows.remove_tag(id);
        }
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("Rows outside their list taken out after crossing saves: ") + bwid + QLatin1Char(' ')
                                      + element,
                                  log_editor);
        // Sent at once and alone: the person's unsent edits wait for their own save.
        change_queue_entry repair;
        repair.bwid = bwid;
        repair.change_list = QStringLiteral("<tag>") + element + QStringLiteral("</tag>");
        repair.change_data.set_tag(element, rows.data);
        repair.base_values.insert(element, before);
        QVector<change_queue_entry> waiting;
        waiting.swap(change_queue);
        change_queue.append(repair);
        note_sent_changes(20000);
        write_change_command(command_buffer);
        change_queue.swap(waiting);
        queue_positions.rebuild(change_queue);
        emit call_to_connection_signal(command_buffer, 20000);
    }
}

QStringList bw_page_content::drop_borrowed_access(change_queue_entry& entry)
{
    const int index = content_index(entry.bwid);
    if (index < 0)
        return {};
    // The groups the item's page shows locked while borrowed, each with the
    // keys that belong to it: the lender's values stand, so an edit of them
    // (made before the borrow was chosen) is not sent.
    struct borrowed_group
    {
        const char* borrow_key;
        QStringList prefixes;   // a key is the prefix itself or lies below it
    };
    static const QList<borrowed_group> groups = {
        {"access_borrow", role_prefixes},
        {"pass_categories_borrow", {QStringLiteral("pass_category")}},
        {"availability_borrow", {QStringLiteral("availability")}},
        {"advanced_borrow",
         {QStringLiteral("resume"), QStringLiteral("proxy"), QStringLiteral("valid_for_type"), QStringLiteral("valid_for"),
          QStringLiteral("valid_until"), QStringLiteral("valid_from")}},
    };
    const QStringList keys = queued_keys(entry);
    QStringList borrowed;
    for (const borrowed_group& group : groups)
    {
        // The borrow as it will stand after this save.
        const QString borrow_key = QString::fromLatin1(group.borrow_key);
        const QString borrow = keys.contains(borrow_key) ? entry.change_data.get_tag(borrow_key)
                                                         : content_list.at(index).record.get_tag(borrow_key);
        if (borrow.size() <= 3)
            continue;
        for (const QString& key : qAsConst(keys))
        {
            for (const QString& prefix : group.prefixes)
            {
                if ((key == prefix || key.startsWith(prefix + QLatin1Char('.'))) && !borrowed.contains(key))
                    borrowed.append(key);
            }
        }
    }
    for (const QString& key : qAsConst(borrowed))
    {
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("Change of a borrowed setting refused: ") + entry.bwid
                                      + QLatin1Char(' ') + key,
                                  log_editor);
        drop_queued_tag(entry, key);
    }
    return borrowed;
}

void bw_page_content::queue_dropped()
{
    if (!editor)
        return;
    // The editor's lists start again from the confirmed record.
    editor->settings_changes_dropped();
    // Row moves made since the tables were filled are undone with the queue.
    if (editor->categories_table && !editor->categories_row_order.isEmpty())
        editor->categories_table->verticalHeader()->restoreState(editor->categories_row_order);
    if (editor->results_rules_table && !editor->rules_row_order.isEmpty())
    {
        editor->results_rules_table->verticalHeader()->restoreState(editor->rules_row_order);
        // The saved order holds the row heights of before: the texts get their own again.
        editor->results_rules_table->fit_rows();
    }
}

void bw_page_content::sending_changes()
{
    if (!server_connection)
        return;
    for (QPushButton* button : {save_button.data(), individual_save_button.data(), access_save_button.data()})
    {
        if (button)
            button->setDisabled(true);
    }
    if (editor && editor->save_button)
        editor->save_button->setDisabled(true);
}

bool bw_page_content::finish_save(bool sent, bool ask)
{
    bool result = sent;
    if (editor && editor->check_for_screen_save(ask))
        result = true;
    if (!result && editor)
        editor->publish_after_save();
    return result;
}

void bw_page_content::read_only_save()
{
    // A publish waiting for this save point goes ahead: nothing can be sent.
    if (editor)
        editor->publish_after_save();
}

void bw_page_content::clear_page()
{
    bw_admin_page::clear_page();
    found_list.clear();
    found_rows.clear();
    course_order.clear();
    content_list.clear();
    content_positions.clear();
    account_list.clear();
    account_names.clear();
    user_group_list.clear();
    content_table = nullptr;
    usergroups_table = nullptr;
    accounts_table = nullptr;
    apply_individual_access_display_level();
    for (bw_form_control* list : {&individual_course_content_box, &roles[0].content_box, &roles[1].content_box,
                                  &roles[2].content_box})
        show_choice_ticks(*list, QString()); // locked with the tabs that hold them
    for (QPushButton* button : {access_previous_button.data(), access_next_button.data()})
    {
        if (button)
            button->setDisabled(true);
    }
    if (linked_user_groups)
    {
        linked_user_groups->clear();
        linked_user_groups->hide();
    }
    for (bw_form_control* control : {&find_name, &find_description, &find_account, &find_availability, &find_status,
                                     &find_any_text, &find_development_status})
        control->clear();
    for (QLabel* label : {access_title_label.data(), results_title_label.data()})
    {
        if (label)
            label->clear();
    }
    if (editor && editor->tree)
        editor->tree->setHeaderLabel(page_spec.get_tag(QStringLiteral("scns_versions_and_screens.column_label")));
    if (editor)
        editor->clear_editor(true);
}

void bw_page_content::content_tab_changed(int new_tab)
{
    if (new_tab > 0)
        last_content_tab = new_tab;
    check_for_save(true);
    if (individual_change_history.code_table)
    {
        individual_change_history.code_table->setRowCount(0);
        individual_change_history.code_table->hide();
    }
}

void bw_page_content::create_content(QString which, int)
{
    static const QStringList kinds = {QStringLiteral("exam"), QStringLiteral("survey"), QStringLiteral("lesson"),
                                      QStringLiteral("course"), QStringLiteral("message")};
    if (!kinds.contains(which))
        return;
    bw_tag_record record(database_settings.get_tag(QStringLiteral("default_") + which
                                                   + QStringLiteral("_content_record")));
    record.set_tag(QStringLiteral("name"), page_spec.get_tag(QStringLiteral("create_") + which
                                                            + QStringLiteral("_name_label")));
    if (which == QLatin1String("course") && find_sort_by_course.check_box)
        find_sort_by_course.check_box->setChecked(false);
    if (record.get_tag(QStringLiteral("account_id")).isEmpty())
    {
        QString account = user_account();
        if (account.isEmpty())
            account = QStringLiteral("first_account");
        record.set_tag(QStringLiteral("account_id"), QStringLiteral("<a>") + account + QStringLiteral("</a>"));
    }
    for (QPushButton* button : {find_create_button.data(), view_create_button.data()})
    {
        if (button)
            button->setDisabled(true);
    }
    if (which == QLatin1String("exam") || which == QLatin1String("survey") || which == QLatin1String("lesson"))
    {
        bw_tag_record screen(page_spec.get_tag(QStringLiteral("blank_screen_template")));
        screen.set_tag(QStringLiteral("screen_id"), QStringLiteral("001"));
        screen.remove_tag(QStringLiteral("template_screen_size"));
        record.set_tag(QStringLiteral("first_bw_screen"), screen.data);
        // Six characters always, from the system's generator: two items made in
        // the same second must differ, and the preview's generator is left alone.
        static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        QString cuid;
        for (int i = 0; i < 6; ++i)
            cuid += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
        record.set_tag(QStringLiteral("cuid"), cuid);
    }
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_new_content</cmd><new_content>") + record.data
                                       + QStringLiteral("</new_content>"),
                                   20000);
}

int bw_page_content::global_edit_apply(const QString& action, const QString& chosen, const QStringList& bwids)
{
    QString value = chosen;
    QString key;
    if (action == QLatin1String("set_status"))
        key = QStringLiteral("status");
    else if (action == QLatin1String("set_development_status"))
        key = QStringLiteral("development_status");
    else if (action == QLatin1String("set_type"))
        key = QStringLiteral("c_type");
    else if (action == QLatin1String("set_account"))
    {
        key = QStringLiteral("account_id");
        value = QStringLiteral("<a>") + chosen + QStringLiteral("</a>");
    }
    else
        return 0;

    // Each record is queued as it is read, while it is at hand.
    change_batch batch(*this, key, value, true, bwids.size());
    int queued = 0;
    // Queues the record at a place of the list, for each row that names it.
    auto consider = [&](int index, int times) {
        const content_entry& entry = content_list.at(index);
        // The texts the entry keeps are the record's own: its text is not read.
        const QString stored = key == QLatin1String("development_status") ? entry.development_status
                               : key == QLatin1String("account_id")       ? entry.account_id
                                                                          : entry.record.get_tag(key);
        if (stored == value)
            return;
        if (key == QLatin1String("status") && value == QLatin1String("1") && content_kinds::has_screens(entry.c_type)
            && entry.record.get_tag(QStringLiteral("version0")).isEmpty())
            return;
        if (key == QLatin1String("c_type"))
        {
            // Only a super user turns items into or out of courses and messages.
            const int target = value.toInt();
            if (user_type != 5 && (!content_kinds::has_screens(entry.c_type) || target == 0 || target == 4))
                return;
        }
        for (int n = 0; n < times; ++n)
            batch.add(entry.bwid);
        queued += times;
    };

    // The records are read, and queued, in the order of the list: a table of
    // thousands sorted by name would visit them all over memory, and every
    // later step (the check before saving, the command, the clearing) walks
    // the queue again. Each block of the command stands alone. A record named
    // by several rows (a grouped find) is queued as often.
    // Where a row's id cell says its record stands, the record is checked
    // there in the pass over the list; rows naming a place are counted apart
    // from those looked up, so a wrong place moves only its own rows.
    QVector<int> looked_up(content_list.size(), 0); // rows per place, by their bwid
    QVector<int> hinted(content_list.size(), 0);    // rows per place, by their id cells
    QVector<int> hinted_row(content_list.size(), -1); // the first of those
    const bool hints = range_positions.size() == bwids.size();
    for (int row = 0; row < bwids.size(); ++row)
    {
        const int hint = hints ? range_positions.at(row) : -1;
        // Two rows of one record share its bwid's text; another text is looked up.
        if (hint >= 0 && hint < hinted.size()
            && (hinted_row.at(hint) < 0 || bwids.at(hinted_row.at(hint)).isSharedWith(bwids.at(row))))
        {
            if (hinted_row.at(hint) < 0)
                hinted_row[hint] = row;
            ++hinted[hint];
            continue;
        }
        const int index = content_index(bwids.at(row));
        if (index >= 0)
            ++looked_up[index];
    }
    for (int index = 0; index < content_list.size(); ++index)
    {
        int times = looked_up.at(index);
        if (hinted.at(index) > 0)
        {
            const QString& named = bwids.at(hinted_row.at(index));
            const QString& listed = content_list.at(index).bwid;
            if (listed.isSharedWith(named) || listed == named)
                times += hinted.at(index);
            else
            {
                // The place holds another record: the rows go where theirs stands.
                const int found = content_index(named);
                if (found > index)
                    looked_up[found] += hinted.at(index);
                else if (found >= 0)
                    consider(found, hinted.at(index));
            }
        }
        if (times > 0)
            consider(index, times);
    }
    return queued;
}

bool bw_page_content::global_edit_other(const QString& action, bool selected)
{
    if (action != QLatin1String("export_list_as_text"))
        return false;
    export_found_list(selected);
    return true;
}

void bw_page_content::export_found_list(bool selected)
{
    const QString text =
        found_list_text(selected, {2, 3, 4, 5}, QStringLiteral("Name\tType\tStatus\tOrganization"));
    if (text.isEmpty())
        return;
    QString file;
    if (!save_export(text, file))
        emit msg_display(page_spec.get_tag(QStringLiteral("export_list.write_failed_warning")) + QLatin1Char(' ')
                         + file);
}
