// The users page's find: filters of the find tab over the user list into the found table.
#include "bw_page_users.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "bw_found_item.h"
#include "bw_table.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace
{
// Reads the find controls, tests each user in user_list against them and rebuilds the found table
// from those that pass. found_list keeps indexes into user_list, and found_items leads from a bwid
// to its cell in column 0. find_users_slot sorts the new cells before they enter the table and
// puts them in with signals blocked, then reports them together. filling stays set throughout, so
// these writes are not taken for edits. The small helpers give an empty text or a fallback when a
// control is absent, which leaves that filter out.
QString combo_data(const bw_form_control& control)
{
    return control.combo_box ? control.combo_box->currentData().toString() : QString();
}

// Lower-cased because the result is compared with the users' lower-case fields.
QString line_text(const bw_form_control& control)
{
    return control.line_edit ? control.line_edit->text().simplified().toLower() : QString();
}

// Empty or non-numeric data, or a number outside the range of a short, gives the fallback.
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
    // "ann1, bob2" looks for exactly those two usernames, while "ann" alone matches any username
    // that contains it. A lone comma leaves the list empty and is searched for as plain text.
    if (username.contains(QLatin1Char(',')))
    {
        for (const QString& part : username.split(QLatin1Char(','), Qt::SkipEmptyParts))
            usernames.append(part.trimmed());
    }
    const QString username_lower = username.toLower();
    const QString student = line_text(find_student_number);
    const QString any_text = find_any_text.line_edit ? find_any_text.line_edit->text().trimmed().toLower() : QString();
    // The fallbacks lie outside the values that the filters act on: a type counts from 1 up, but a
    // status from -1 up, so its "no filter" has to be -2.
    const int type_filter = combo_number(find_user_type, -1);
    const int status_filter = combo_number(find_status, -2);
    const QString group = combo_data(find_user_group);
    QString account = combo_data(find_accounts);
    if (account == QLatin1String("any_account"))
        account.clear();
    const QString linked = combo_data(find_linked_content);
    // The closing tag makes the match exact: "<g>1</g>" is not found in "<g>12</g>", where a bare
    // 1 would be.
    const QString group_mark = QStringLiteral("<g>") + group + QStringLiteral("</g>");
    const QString linked_mark = QStringLiteral("<c>") + linked + QStringLiteral("</c>");

    found_list.clear();
    for (int i = 0; i < user_list.size(); ++i)
    {
        const user_record& user = user_list.at(i);
        if (user.bwid.isEmpty() || deleted_records.contains(user.bwid))
            continue;
        // Types up to 2 find only users below their own type; higher types also find their equals.
        // Type 2 therefore does not see another type 2, but type 4 sees another type 4.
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
        // The special choice bw_no_user_group keeps only users without a group; an empty choice
        // leaves groups out of the test.
        if (group == QLatin1String("bw_no_user_group") ? !user.user_groups.isEmpty()
                                                        : (!group.isEmpty() && !user.user_groups.contains(group_mark)))
            continue;
        if (!account.isEmpty() && user.account_id != account)
            continue;
        if (!student.isEmpty() && !user.studentno_lower.contains(student))
            continue;
        if (!linked.isEmpty() && !user.linked_content.contains(linked_mark))
            continue;
        // The record is fetched by the same index i, so users_table must be in the same order as
        // user_list. This test comes last, so a record is read only for users who pass all the
        // other filters.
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
    // The rows below index found_list directly, so this number must not exceed its size.
    const int rows = found_rows(found_list.size());

    if (found_table)
    {
        remove_all_cell_widgets();
        const QSignalBlocker quiet(found_table);
        // Emptied before clearContents, which deletes the items these entries point to.
        found_items.clear();
        found_items.reserve(rows);
        found_table->clearContents();
        // With sorting on, an inserted item could move its row at once, and the next cells would
        // land in another user's row.
        found_table->setSortingEnabled(false);
        found_table->setRowCount(rows);
        found_table->scrollToTop();
        // A right set to 1 locks the matching cells; a logged-on type of 5 is exempt.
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
        // The cells are made first and the rows put in the order the header's
        // sort would give them (the same stable sort by the same comparison),
        // so turning sorting back on need not sort, and the model tells its
        // views of the new cells once instead of once per cell.
        constexpr int filled_columns = 7;
        std::vector<std::array<QTableWidgetItem*, filled_columns>> cells(size_t(qMax(rows, 0)));
        for (int row = 0; row < rows; ++row)
        {
            const user_record& user = user_list.at(found_list.at(row));
            // The logged-on user's own row is locked as well, so it cannot be ticked or edited
            // here.
            const bool locked = read_only || user.bwid == logged_on.bwid;
            auto& line = cells[size_t(row)];
            line[0] = make(user.bwid, true, left);
            found_items.insert(user.bwid, line[0]);
            QTableWidgetItem* tick = make(QString(), locked, Qt::AlignCenter);
            if (!locked)
            {
                // A locked row gets no check state at all, so no box is drawn in it.
                tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                tick->setCheckState(Qt::Unchecked);
            }
            line[1] = tick;
            line[2] = make(user.first_name, locked || details_r, left);
            line[3] = make(user.last_name, locked || details_r, left);
            line[4] = make(user.username, locked || username_r, left);
            // Must stay the same text as the mask in the editing code, which compares a cell with
            // it to tell a new password from an untouched one.
            line[5] = make(QStringLiteral("****"), locked || password_r, left);
            const QString title = user.user_type >= 0 && user.user_type < type_titles.size()
                                      ? type_titles.at(user.user_type)
                                      : QString();
            QTableWidgetItem* type_cell = make(title, locked || type_r, Qt::AlignCenter);
            // Enabled but not editable: a click opens the type combo and no text editor.
            if (!(locked || type_r))
                type_cell->setFlags(Qt::ItemIsEnabled);
            line[6] = type_cell;
        }
        QHeaderView* header = found_table->horizontalHeader();
        const int sort_column = header->sortIndicatorSection();
        const Qt::SortOrder order = header->sortIndicatorOrder();
        std::vector<int> placed(cells.size());
        std::iota(placed.begin(), placed.end(), 0);
        // Rows without a cell in the sort column keep their order, as the table's sort leaves them.
        if (sort_column >= 0 && sort_column < filled_columns)
        {
            // Sorts row numbers, not cells: Bob, Ann and Cat in ascending order give placed as 1,
            // 0, 2. Descending order swaps the operands instead of reversing the result, so equal
            // rows keep their order.
            std::stable_sort(placed.begin(), placed.end(), [&cells, sort_column, order](int a, int b) {
                const QTableWidgetItem& first = *cells[size_t(a)][size_t(sort_column)];
                const QTableWidgetItem& second = *cells[size_t(b)][size_t(sort_column)];
                return order == Qt::AscendingOrder ? first < second : second < first;
            });
        }
        QAbstractItemModel* model = found_table->model();
        {
            const QSignalBlocker quiet_model(model);
            for (int row = 0; row < rows; ++row)
            {
                // placed holds each row number once, so every cell is handed over exactly once and
                // the table then owns it.
                const auto& line = cells[size_t(placed[size_t(row)])];
                for (int column = 0; column < filled_columns; ++column)
                    found_table->setItem(row, column, line[size_t(column)]);
            }
        }
        // Sent after the blocker's scope has ended, or the views would not hear it. Without rows
        // there is no last index to report.
        if (rows > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, filled_columns - 1));
        resume_sorting_in_order(found_table);
        // The buttons go in after the sort, which then moves only items: each
        // row's button carries the bwid of the row it lands on.
        // Unless the table sorts by the view column (each id cell then moves
        // its row), the model reports the id cells once too.
        const int view_column = frame.view_column;
        const bool quiet_ids = sort_column != view_column && view_column >= 0
                               && view_column < found_table->columnCount();
        {
            // A blocker given a null pointer does nothing, so the model then reports each cell as
            // usual.
            const QSignalBlocker quiet_model(quiet_ids ? model : nullptr);
            for (int row = 0; row < rows; ++row)
            {
                if (const QTableWidgetItem* id_cell = found_table->item(row, 0))
                    set_view_button(row, id_cell->text());
            }
        }
        if (quiet_ids && rows > 0)
            emit model->dataChanged(model->index(0, view_column), model->index(rows - 1, view_column));
    }
    // Reached with or without a table. An early return added above would leave filling set, and
    // user_cell_changed would then ignore all typing.
    filling = false;
}
