// The users page's find: filters of the find tab over the user list into the found table.
#include "bw_page_users.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "bw_found_item.h"
#include "bw_table.h"

namespace
{
QString combo_data(const bw_form_control& control)
{
    return control.combo_box ? control.combo_box->currentData().toString() : QString();
}

QString line_text(const bw_form_control& control)
{
    return control.line_edit ? control.line_edit->text().simplified().toLower() : QString();
}

int combo_number(const bw_form_control& control, int fallback)
{
    bool ok = false;
    const int value = combo_data(control).toShort(&ok);
    return ok ? value : fallback;
}
} // namespace

void bw_page_users::find_button_slot(bool)
{
    find_users_slot();
}

void bw_page_users::find_users_slot()
{
    filling = true;
    check_for_save(true);
    stop_sparkle();
    if (tab_widget)
        tab_widget->setTabEnabled(1, false);
    shown_record.data.clear();
    clear_view_tab();

    const QString first = line_text(find_first_name);
    const QString last = line_text(find_last_name);
    const QString username = find_username.line_edit ? find_username.line_edit->text().simplified() : QString();
    QStringList usernames;
    if (username.contains(QLatin1Char(',')))
    {
        for (const QString& part : username.split(QLatin1Char(','), Qt::SkipEmptyParts))
            usernames.append(part.trimmed());
    }
    const QString username_lower = username.toLower();
    const QString student = line_text(find_student_number);
    const QString any_text = find_any_text.line_edit ? find_any_text.line_edit->text().trimmed().toLower() : QString();
    const int type_filter = combo_number(find_user_type, -1);
    const int status_filter = combo_number(find_status, -2);
    const QString group = combo_data(find_user_group);
    QString account = combo_data(find_accounts);
    if (account == QLatin1String("any_account"))
        account.clear();
    const QString linked = combo_data(find_linked_content);
    const QString group_mark = QStringLiteral("<g>") + group + QStringLiteral("</g>");
    const QString linked_mark = QStringLiteral("<c>") + linked + QStringLiteral("</c>");

    found_list.clear();
    for (int i = 0; i < user_list.size(); ++i)
    {
        const user_record& user = user_list.at(i);
        if (user.bwid.isEmpty())
            continue;
        if (user_type <= 2 ? user.user_type >= user_type : user.user_type > user_type)
            continue;
        if (type_filter > 0 && user.user_type != type_filter)
            continue;
        if (status_filter >= -1 && user.status != status_filter)
            continue;
        if (!first.isEmpty() && !user.first_name_lower.contains(first))
            continue;
        if (!last.isEmpty() && !user.last_name_lower.contains(last))
            continue;
        if (!usernames.isEmpty() ? !usernames.contains(user.username)
                                 : (!username.isEmpty() && !user.username.toLower().contains(username_lower)))
            continue;
        if (group == QLatin1String("bw_no_user_group") ? !user.user_groups.isEmpty()
                                                        : (!group.isEmpty() && !user.user_groups.contains(group_mark)))
            continue;
        if (!account.isEmpty() && user.account_id != account)
            continue;
        if (!student.isEmpty() && !user.studentno_lower.contains(student))
            continue;
        if (!linked.isEmpty() && !user.linked_content.contains(linked_mark))
            continue;
        if (!any_text.isEmpty())
        {
            // The password never takes part: a match would give it away.
            bw_tag_record record(users_table ? users_table->get_record_at(i) : QString());
            record.set_tag(QStringLiteral("password"), QString());
            if (!record.data.toLower().contains(any_text))
                continue;
        }
        found_list.append(i);
    }
    set_found_number(found_list.size());
    const int rows = found_rows(found_list.size());

    if (found_table)
    {
        remove_all_cell_widgets();
        const QSignalBlocker quiet(found_table);
        found_items.clear();
        found_table->clearContents();
        found_table->setSortingEnabled(false);
        found_table->setRowCount(rows);
        found_table->scrollToTop();
        auto right = [this](const char* key) {
            return user_type != 5 && logged_on_user.get_tag_int(QLatin1String(key)) == 1;
        };
        const bool type_r = right("edit_rs.user_type_r");
        const bool username_r = right("edit_rs.username_r");
        const bool details_r = right("edit_rs.user_details_r");
        const bool password_r = right("edit_rs.user_password_r");
        // Each cell gets its flags and state before it enters the table, so
        // the model hears of it once.
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        auto make = [](const QString& text, bool none, Qt::Alignment align) {
            auto* item = new bw_found_item(text);
            item->setTextAlignment(align);
            if (none)
                item->setFlags(Qt::NoItemFlags);
            return item;
        };
        for (int row = 0; row < rows; ++row)
        {
            const user_record& user = user_list.at(found_list.at(row));
            const bool locked = read_only || user.bwid == logged_on.bwid;
            QTableWidgetItem* id_cell = make(user.bwid, true, left);
            found_items.insert(user.bwid, id_cell);
            found_table->setItem(row, 0, id_cell);
            QTableWidgetItem* tick = make(QString(), locked, Qt::AlignCenter);
            if (!locked)
            {
                tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                tick->setCheckState(Qt::Unchecked);
            }
            found_table->setItem(row, 1, tick);
            found_table->setItem(row, 2, make(user.first_name, locked || details_r, left));
            found_table->setItem(row, 3, make(user.last_name, locked || details_r, left));
            found_table->setItem(row, 4, make(user.username, locked || username_r, left));
            found_table->setItem(row, 5, make(QStringLiteral("****"), locked || password_r, left));
            const QString title = user.user_type >= 0 && user.user_type < type_titles.size()
                                      ? type_titles.at(user.user_type)
                                      : QString();
            QTableWidgetItem* type_cell = make(title, locked || type_r, Qt::AlignCenter);
            if (!(locked || type_r))
                type_cell->setFlags(Qt::ItemIsEnabled);
            found_table->setItem(row, 6, type_cell);
        }
        found_table->setSortingEnabled(true);
        // The buttons go in after the sort, which then moves only items: each
        // row's button carries the bwid of the row it lands on.
        for (int row = 0; row < rows; ++row)
        {
            if (const QTableWidgetItem* id_cell = found_table->item(row, 0))
                set_view_button(row, id_cell->text());
        }
    }
    filling = false;
}
