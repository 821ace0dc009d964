// The content page's find, found table, in-cell editors and showing an item.
#include "bw_page_content.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMap>
#include <QSet>
#include <QTimer>

#include "bw_edit.h"
#include "bw_found_item.h"
#include "bw_screen_tree.h"
#include "bw_time_scale.h"
#include "e_content_status.h"
#include "e_content_type.h"

#include <algorithm>

namespace
{
// A combo's current data as a 16-bit number; `any` when missing or not one.
int combo_number(const bw_form_control& control, int any)
{
    // The fallback also covers data that does not fit 16 bits: "40000" gives the value of any,
    // just as text or an empty string does.
    if (!control.combo_box || control.combo_box->currentIndex() < 0)
        return any;
    bool ok = false;
    const short value = control.combo_box->currentData().toString().toShort(&ok);
    return ok ? value : any;
}

QString combo_text(const bw_form_control& control)
{
    // An empty result means no filter to find_content_slot.
    return control.combo_box && control.combo_box->currentIndex() >= 0 ? control.combo_box->currentData().toString()
                                                                        : QString();
}

// Availability filters 1 to 9: the role key and the value it must hold.
const char* const availability_keys[] = {"candidate_access.available", "tutor_access.available",
                                         "learning_manager_access.available"};
// The order is part of the filter numbering: find_content_slot takes the remainder of (filter - 1)
// / 3 as the index here and the quotient as the index of the role. Moving an entry changes what a
// filter finds.
const char* const availability_values[] = {"yes", "see_usergroup_membership", "see_individual_membership"};

// With no flags the cell can't be selected, edited or ticked, and found_content_cell_clicked
// ignores it. The caller owns the item until it puts it in a table.
bw_found_item* inert_item(const QString& text)
{
    auto* item = new bw_found_item(text);
    item->setFlags(Qt::NoItemFlags);
    return item;
}
} // namespace

// The caller must test for a negative index before using it on content_list, as cell_choice does.
int bw_page_content::content_index(const QString& bwid) const
{
    return content_positions.find(content_list, bwid);
}

void bw_page_content::index_content_list()
{
    content_positions.rebuild(content_list);
}

QIcon bw_page_content::kind_icon(int c_type)
{
    // The five icons are loaded at the first call and kept. A type outside 0 to 4, such as a
    // heading may have, gets an empty icon instead of reading past the list.
    if (kind_icons.isEmpty())
    {
        for (int kind = 0; kind <= 4; ++kind)
            kind_icons.append(QIcon(content_kinds::icon(kind)));
    }
    return c_type >= 0 && c_type < kind_icons.size() ? kind_icons.at(c_type) : QIcon();
}

// Empty when no item is shown, which unshow_item marks with a current_index of -1. The upper bound
// also covers an index left over from a longer list.
QString bw_page_content::shown_bwid() const
{
    return current_index >= 0 && current_index < content_list.size() ? content_list.at(current_index).bwid
                                                                       : QString();
}

QString bw_page_content::shown_value(const QString& key) const
{
    return current_index >= 0 && current_index < content_list.size() ? content_list.at(current_index).record.get_tag(key)
                                                                       : QString();
}

QString bw_page_content::accounts_text(const QString& account_list) const
{
    return user_group_entry::accounts_text(account_list, account_names, page_spec);
}

void bw_page_content::find_button_slot(bool)
{
    find_content_slot();
}

// Puts the page in the state of having no item: the item's tabs locked, titles and controls
// emptied, navigation disabled. Pending edits have to be dealt with before the call, because the
// link to the item is gone afterwards.
void bw_page_content::unshow_item()
{
    if (tab_widget)
    {
        // Tab 0 is left enabled, so the user can still reach it with no item shown.
        for (int tab = 1; tab < tab_widget->count(); ++tab)
            tab_widget->setTabEnabled(tab, false);
    }
    for (QLabel* label : {title_label.data(), access_title_label.data(), results_title_label.data()})
    {
        if (label)
            label->clear();
    }
    if (editor && editor->tree)
        editor->tree->setHeaderLabel(page_spec.get_tag(QStringLiteral("scns_versions_and_screens.column_label")));
    // From here on shown_bwid and shown_value return empty strings.
    current_index = -1;
    for (bw_form_control& control : individual_group)
    {
        control.clear();
        control.set_disabled(true);
    }
    for (bw_form_control* list : {&individual_course_content_box, &roles[0].content_box, &roles[1].content_box,
                                  &roles[2].content_box})
        show_choice_ticks(*list, QString()); // locked with the tabs that hold them
    if (previous_button)
        previous_button->setDisabled(true);
    if (next_button)
        next_button->setDisabled(true);
    for (QPushButton* button : {access_previous_button.data(), access_next_button.data()})
    {
        if (button)
            button->setDisabled(true);
    }
}

// Runs the filters over content_list and collects the positions of the matches in found_list, in
// list order; fill_found_table then turns them into rows. An entry has to pass all the filters
// that are set, and a filter left at its "any" value lets it through.
void bw_page_content::find_content_slot()
{
    filling = true;
    stop_sparkle();
    // Has to come before unshow_item, which resets current_index and clears the controls. The
    // filling flag is raised again after it, so it is up whatever this call leaves behind;
    // fill_found_table lowers it when the rows are in.
    check_for_save(true);
    filling = true;
    unshow_item();

    // Spaces are collapsed and case dropped to suit name_lower: "  Fire   Safety" searches for
    // "fire safety".
    const QString name = find_name.line_edit ? find_name.line_edit->text().simplified().toLower() : QString();
    const int kind = combo_number(find_type, -100);
    // The grouped view lists courses through their found items that are not courses. A search for
    // kind 0 finds courses alone and would give an empty table there, so grouping is switched off,
    // without a signal because the table is filled below anyway.
    if (kind == 0 && find_sort_by_course.check_box)
    {
        const QSignalBlocker quiet(find_sort_by_course.check_box);
        find_sort_by_course.check_box->setChecked(false);
    }
    // Status -1 is a real value, so "any" is -2 here, and the test below applies the filter from
    // -1 upwards.
    const int status = combo_number(find_status, -2);
    const QString development = combo_text(find_development_status);
    const int availability = combo_number(find_availability, 0);
    const QString account = combo_text(find_account);
    const QString any_text = find_any_text.line_edit ? find_any_text.line_edit->text().trimmed().toLower() : QString();

    found_list.clear();
    for (int i = 0; i < content_list.size(); ++i)
    {
        const content_entry& entry = content_list.at(i);
        if (entry.bwid.isEmpty())
            continue;
        if (status >= -1 && entry.status != status)
            continue;
        if (kind != -100 && entry.c_type != kind)
            continue;
        // A substring test, so a filter text also matches a longer status that contains it.
        if (!development.isEmpty()
            && !entry.development_status.contains(development))
            continue;
        if (availability >= 1 && availability <= 9)
        {
            // Filter 5 gives role 1 and wanted 1, so tutor_access.available must be
            // "see_usergroup_membership". Filter 9 gives 2 and 2, the last entry of both arrays.
            const int role = (availability - 1) / 3;
            const int wanted = (availability - 1) % 3;
            if (entry.record.get_tag(QLatin1String(availability_keys[role]))
                != QLatin1String(availability_values[wanted]))
                continue;
        }
        if (!name.isEmpty() && !entry.name_lower.contains(name))
            continue;
        // An "<a>" list, never a substring: one id may begin with another.
        if (!account.isEmpty() && account != QLatin1String("any_account")
            && !entry.account_id.contains(QLatin1String("<a>") + account + QLatin1String("</a>")))
            continue;
        // Searches the whole record text, tag names included. It stands last so that the
        // lower-case copy of the record is made just for entries that passed the other filters.
        if (!any_text.isEmpty() && !entry.record.data.toLower().contains(any_text))
            continue;
        // Positions are stored, not ids, so found_list is valid only while content_list keeps its
        // order.
        found_list.append(i);
    }
    set_found_number(found_list.size());
    fill_found_table();
}

// Rebuilds the table from found_list without searching again. First display is filled with
// content_list positions in row order, with -99 for the heading of items outside any course. Then
// a plan is made for each row, the plans are sorted if the table is not grouped, and the cells go
// in. Sorting, signals and repainting are held back meanwhile and resumed at the end in an order
// that matters.
void bw_page_content::fill_found_table()
{
    filling = true;
    stop_sparkle();
    const bool grouped = find_sort_by_course.check_box && find_sort_by_course.check_box->isChecked();
    course_order.clear();
    navigation_list.clear();
    navigation_position = -1;
    if (!found_table)
        return;
    // Thousands of rows and view buttons: one repaint when they are all in.
    found_table->setUpdatesEnabled(false);
    disconnect(found_table.data(), &QTableWidget::cellChanged, this, &bw_page_content::found_content_cell_changed);
    // Open cell editors go before the contents do, so that no editor record still points at a row
    // that is about to be replaced.
    remove_all_cell_widgets();
    found_rows.clear();
    // The index holds pointers to cells that clearContents deletes. It is emptied now and rebuilt
    // by found_row_index when next asked for.
    found_rows_stale = true;
    found_table->clearContents();
    // With sorting on, a row would move as soon as its sort cell was set, and its remaining cells
    // would land in another row.
    found_table->setSortingEnabled(false);

    QList<int> display;
    if (!grouped)
        display = found_list;
    else
    {
        // Found items that are not courses, by bwid, in found-list order.
        QHash<QString, int> found_items;
        for (int order = 0; order < found_list.size(); ++order)
        {
            const content_entry& item = content_list.at(found_list.at(order));
            // If an id occurs twice in the found list, its first place counts.
            if (item.c_type != 0 && !found_items.contains(item.bwid))
                found_items.insert(item.bwid, order);
        }
        QStringList groups;
        // Goes through all content, not just what was found: a course heads its found items even
        // if it doesn't match the filters itself. Courses with a status of 0 or less, or without
        // linked content, are left out.
        for (int c = 0; c < content_list.size(); ++c)
        {
            const content_entry& course = content_list.at(c);
            if (course.c_type != 0 || course.status <= 0 || course.linked_content.isEmpty())
                continue;
            const bw_tag_record links(course.linked_content);
            // Keyed by found order, so a course that links the same item twice lists it once.
            QMap<int, int> members;     // found order -> position
            int at = 0;
            for (int n = 0; n < 100000; ++n)
            {
                // The read position moves on with each call, and the first empty id ends the list.
                const QString id = links.read_tag_at(QStringLiteral("c"), at);
                if (id.isEmpty())
                    break;
                const auto found = found_items.constFind(id);
                if (found != found_items.constEnd())
                    members.insert(*found, found_list.at(*found));
            }
            if (members.isEmpty())
                continue;
            // The name comes first so that a plain text sort orders the courses by name, and the
            // positions travel behind it. A course "Safety" at 12 with found items at 3 and 7
            // becomes "Safety<n>12</n><c>3</c><c>7</c>".
            QString text = course.name + QStringLiteral("<n>") + QString::number(c) + QStringLiteral("</n>");
            for (int position : members)
                text += QStringLiteral("<c>") + QString::number(position) + QStringLiteral("</c>");
            groups.append(text);
        }
        // The comparison is case sensitive, so "Zoo" comes before "apple".
        groups.sort();
        QSet<int> placed;
        for (const QString& group_text : groups)
        {
            const bw_tag_record group(group_text);
            display.append(int(group.get_tag_int(QStringLiteral("n"))));
            QStringList items;
            int at = 0;
            for (int n = 0; n < 1000; ++n)
            {
                const QString position = group.read_tag_at(QStringLiteral("c"), at);
                if (position.isEmpty())
                    break;
                // The same device as for courses: sorted by name, then the position is read back
                // from the tag.
                items.append(content_list.at(position.toInt()).name + QStringLiteral("<c>") + position
                             + QStringLiteral("</c>"));
            }
            items.sort();
            for (const QString& item : items)
            {
                const int position = int(bw_tag_record(item).get_tag_int(QStringLiteral("c")));
                display.append(position);
                // An item linked from several courses gets a row under each of them. This set just
                // keeps it out of the group at the end.
                placed.insert(position);
            }
        }
        QStringList loose;
        for (int position : found_list)
        {
            // Courses are left out here as well, so a found course with no found items has no row
            // in the grouped view.
            if (!placed.contains(position) && content_list.at(position).c_type != 0)
                loose.append(content_list.at(position).name + QStringLiteral("<c>") + QString::number(position)
                             + QStringLiteral("</c>"));
        }
        if (!loose.isEmpty())
        {
            // Not a position but the mark for the heading row, added when at least one item
            // follows it.
            display.append(-99);
            loose.sort();
            for (const QString& item : loose)
                display.append(int(bw_tag_record(item).get_tag_int(QStringLiteral("c"))));
        }
    }

    found_table->setRowCount(display.size());
    found_table->scrollToTop();
    // Wrapped like a stored account list, because the lock test compares whole lists. An item
    // shared by the user's account and another one therefore stays locked for user types below 4.
    const QString own_account = QStringLiteral("<a>") + user_account() + QStringLiteral("</a>");
    const bool cannot_edit = logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_content")) == 1
                             && user_type != 5;
    // The row plans point at this local entry, so it has to outlive them. Its status of -2 lies
    // outside the named range and leaves the status cell empty.
    content_entry heading;
    heading.name = page_spec.get_tag(QStringLiteral("not_in_course_label"));
    heading.c_type = int(e_content_type::not_in_course);
    heading.status = -2;
    heading.account_id = QStringLiteral("<a></a>");

    // The rows are put in the table in the order its own sort would give
    // them: a sort of the filled table moves every cell and rebuilds the
    // model's index lists, and each cell written to the table would tell the
    // view and the cell-changed signals one by one. Only the cells of the
    // sort column are made before the order is known; the others are made
    // as their row goes in, while the row's memory is still at hand.
    struct row_plan
    {
        // Points into content_list or at the heading, so the list must not change while the plans
        // are in use.
        const content_entry* entry;
        int position; // in the content list; -1 on the heading
        bool is_heading;
        bool locked;
        QString view_id; // empty on the heading
        QTableWidgetItem* sort_cell = nullptr;
    };
    QVector<row_plan> rows;
    rows.reserve(display.size());
    for (int row = 0; row < display.size(); ++row)
    {
        const bool is_heading = display.at(row) == -99;
        const content_entry& entry = is_heading ? heading : content_list.at(display.at(row));
        bool locked = read_only || cannot_edit || is_heading;
        if (!locked && user_type < 4)
            locked = entry.account_id != own_account;
        // A grouped item can have several rows, so its button carries the place in course_order
        // instead of the bwid. The heading takes no number: course, item, heading, item get "0",
        // "1", empty and "2".
        if (grouped && !is_heading)
            course_order.append(entry.bwid);
        rows.append({&entry, is_heading ? -1 : display.at(row), is_heading, locked,
                     is_heading ? QString() : grouped ? QString::number(course_order.size() - 1) : entry.bwid});
    }
    // Fifty accounts over thousands of rows: each list's text, and whether it
    // holds several accounts, is worked out once.
    struct owners
    {
        QString text;
        bool several;
    };
    QHash<QString, owners> accounts_texts;
    // Makes one new cell for columns 0 to 5, the last through the default branch. The table
    // becomes its owner at setItem; until then a sort cell belongs to its plan.
    auto make_cell = [&](const row_plan& plan, int column) -> QTableWidgetItem* {
        const content_entry& entry = *plan.entry;
        const bool locked = plan.locked;
        switch (column)
        {
        case 0:
        {
            bw_found_item* id = inert_item(entry.bwid);
            id->set_list_position(plan.position);
            return id;
        }
        case 1:
        {
            auto* tick = new bw_found_item();
            tick->setCheckState(Qt::Unchecked);
            tick->setTextAlignment(Qt::AlignCenter);
            if (locked)
                tick->setFlags(Qt::NoItemFlags);
            return tick;
        }
        case 2:
        {
            auto* name = new bw_found_item(kind_icon(entry.c_type), entry.name);
            name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (grouped && (plan.is_heading || entry.c_type == 0))
            {
                QFont bold = name->font();
                bold.setWeight(75);
                name->setFont(bold);
            }
            if (locked)
                name->setFlags(Qt::NoItemFlags);
            return name;
        }
        case 3:
        {
            auto* type = new bw_found_item(type_names.value(entry.c_type));
            // Other users than type 5 can change the type just where the content has screens. The
            // combo in found_content_cell_clicked narrows their choice further.
            const bool kind_editable = user_type == 5 || content_kinds::has_screens(entry.c_type);
            type->setFlags(!locked && kind_editable ? Qt::ItemIsEnabled : Qt::NoItemFlags);
            return type;
        }
        case 4:
        {
            // status_names starts at status -1, hence the shift by one: -1 reads name 0 and 2
            // reads name 3.
            auto* status = new bw_found_item(
                entry.status >= -1 && entry.status <= 2 ? status_names.value(entry.status + 1) : QString());
            // Enabled but not editable: a click reaches the handler that opens the combo, while
            // nothing can be typed into the cell.
            status->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            return status;
        }
        default:
        {
            auto known = accounts_texts.constFind(entry.account_id);
            if (known == accounts_texts.constEnd())
                known = accounts_texts.insert(entry.account_id, {accounts_text(entry.account_id),
                                                                 entry.account_id.count(QLatin1String("<a>")) > 1});
            auto* accounts = new bw_found_item(plan.is_heading ? QString() : known->text);
            // account_edit writes a list with a single account, which would replace all the owners
            // of a shared item, so a cell with several accounts can't be opened.
            accounts->setFlags(locked || known->several ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            return accounts;
        }
        }
    };

    // Grouped rows keep their course order; a column the rows have no cells
    // in is left to the table's own sort.
    QHeaderView* header = found_table->horizontalHeader();
    const int sort_column = header->sortIndicatorSection();
    // Columns 0 to 5 are the ones make_cell fills; column 6 holds the view buttons.
    const bool in_order = !grouped && sort_column >= 0 && sort_column < 6;
    if (in_order)
    {
        QVector<QTableWidgetItem*> cells;
        cells.reserve(rows.size());
        for (row_plan& plan : rows)
        {
            plan.sort_cell = make_cell(plan, sort_column);
            cells.append(plan.sort_cell);
        }
        // The table's sort: stable, by its cells' own comparison. Sorting by
        // this column again, after another, compares ranks.
        const QVector<int> order = bw_found_item::sort_order(
            cells, header->sortIndicatorOrder() == Qt::AscendingOrder, sort_column >= 2);
        QVector<row_plan> sorted;
        sorted.reserve(rows.size());
        // The order holds old row numbers: if it starts with 4, the plan of row 4 goes first. A
        // plan is moved out and left empty, so no number may occur twice.
        for (int at : order)
            sorted.append(std::move(rows[at]));
        rows = std::move(sorted);
    }
    {
        // The view is repainted once below; nothing listens for single cells while filling.
        const QSignalBlocker quiet(found_table->model());
        for (int row = 0; row < rows.size(); ++row)
        {
            const row_plan& plan = rows.at(row);
            // The sort cell made earlier is used here, since making another would leave the first
            // without an owner. Grouped rows have no sort cell, so all six are made now.
            for (int column = 0; column < 6; ++column)
                found_table->setItem(row, column,
                                     column == sort_column && plan.sort_cell ? plan.sort_cell : make_cell(plan, column));
            if (plan.view_id.isEmpty())
                found_table->setItem(row, 6, inert_item(QString()));
            else
                set_view_button(row, plan.view_id);
        }
    }
    // With the model's signals blocked the view has heard nothing of the new cells, so it has to
    // be told to repaint.
    found_table->viewport()->update();
    // Empty unless grouped, because course_order is filled for grouped rows alone.
    navigation_list = course_order;
    // The rows are in order already, so sorting resumes without another pass. Enabling it the
    // plain way sorts the table at once, which is wanted when the order was left to the table.
    // Grouped rows keep sorting off, or a click on a header would break up the courses.
    if (in_order)
        resume_sorting_in_order(found_table);
    else if (!grouped)
        found_table->setSortingEnabled(true);
    connect(found_table.data(), &QTableWidget::cellChanged, this, &bw_page_content::found_content_cell_changed);
    found_table->setUpdatesEnabled(true);
    sparkle_view_buttons();
    // From here on a changed name cell counts as an edit by the user.
    filling = false;
}

// Gives the cells of columns 0 to 5 for a bwid, one vector for each row that shows it, since a
// grouped item may appear under several courses. It is rebuilt on the first call after a refill.
// The pointers are good until the table is filled again, so callers should not keep them.
const QHash<QString, QList<QVector<QTableWidgetItem*>>>& bw_page_content::found_row_index()
{
    if (!found_rows_stale)
        return found_rows;
    found_rows_stale = false;
    found_rows.clear();
    if (!found_table)
        return found_rows;
    // Sorting moves whole rows: a row's cells still belong together.
    const int rows = found_table->rowCount();
    found_rows.reserve(rows);
    for (int row = 0; row < rows; ++row)
    {
        QTableWidgetItem* id = found_table->item(row, 0);
        // The heading row has an empty id and stays out of the index.
        if (!id || id->text().isEmpty())
            continue;
        found_rows[id->text()].append({id, found_table->item(row, 1), found_table->item(row, 2),
                                       found_table->item(row, 3), found_table->item(row, 4), found_table->item(row, 5)});
    }
    return found_rows;
}

void bw_page_content::sparkle_view_buttons()
{
    bw_admin_page::sparkle_view_buttons();
}

// Turns a typed name into a queued change. Other columns are ignored here, because their combos
// queue changes themselves in cell_choice and account_edit.
void bw_page_content::found_content_cell_changed(int row, int column)
{
    if (filling || read_only || !found_table)
        return;
    stop_sparkle();
    QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    if (column != 2 || !cell || !id || id->text().isEmpty())
        return;
    QString text = cell->text().simplified();
    // A name that fails the check is not queued.
    if (!check_name(id->text(), text, row))
        return;
    // The guard is needed because an empty name has no first character to raise.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    add_change_to_queue(id->text(), QStringLiteral("name"), text);
}

void bw_page_content::open_cell_combo(cell_editor_record& record, int row, int column, QComboBox* combo)
{
    const QTableWidgetItem* cell = found_table->item(row, column);
    // Gives -1 when no entry has the cell's text, and the combo then opens with nothing selected.
    // The callers connect their slots after this, so the preselection isn't taken for a choice.
    const int current = combo->findText(cell ? cell->text() : QString());
    combo->setCurrentIndex(current);
    // cell_choice and account_edit find the cell to update through this row and column.
    record.editor_row = row;
    record.editor_column = column;
    record.combo_editor = combo;
    set_cell_widget(row, column, combo);
}

// Opens a combo in the type, status or account cell that was clicked. Editors from an earlier
// click are removed first, even if the new click opens none, so at most one of these combos is
// open.
void bw_page_content::found_content_cell_clicked(int row, int column)
{
    remove_all_cell_widgets();
    if (tab_widget)
    {
        for (int tab = 1; tab < tab_widget->count(); ++tab)
            tab_widget->setTabEnabled(tab, false);
    }
    if (filling || read_only || !found_table)
        return;
    const QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    if (!cell || cell->flags() == Qt::NoItemFlags || !id)
        return;
    const QString bwid = id->text();
    // The entry carries its item's id along with the value, so the slot need not look the id up in
    // the row. Status 2 of item "x" is "<s>2</s><bwid>x</bwid>".
    auto data = [&bwid](int value) {
        return QStringLiteral("<s>") + QString::number(value) + QStringLiteral("</s><bwid>") + bwid
               + QStringLiteral("</bwid>");
    };

    QComboBox* combo = nullptr;
    if (column == 3)
    {
        combo = new QComboBox();
        for (int kind = 0; kind <= 4; ++kind)
        {
            // Kinds 0 and 4 are offered to user type 5 alone.
            if ((kind == 0 || kind == 4) && user_type != 5)
                continue;
            combo->addItem(type_names.value(kind), data(kind));
        }
        open_cell_combo(type_editor, row, column, combo);
        // A new choice runs the slot twice, once for each signal. The second run finds the cell
        // already showing the chosen text and queues nothing more.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_content::type_edit);
        // Choosing the entry already shown changes no index; the combo still has to go.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &bw_page_content::type_edit);
    }
    else if (column == 4)
    {
        combo = new QComboBox();
        // This is the order in the menu, not that of the numbers; the names are again looked up
        // one place higher.
        for (int status : {1, 2, 0, -1})
            combo->addItem(status_names.value(status + 1), data(status));
        open_cell_combo(status_editor, row, column, combo);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_content::status_edit);
        // Choosing the entry already shown changes no index; the combo still has to go.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &bw_page_content::status_edit);
    }
    else if (column == 5 && user_type >= 4)
    {
        combo = new QComboBox();
        for (const account_entry& account : account_list)
            combo->addItem(account.name, QStringLiteral("<account_bwid>") + account.bwid
                                             + QStringLiteral("</account_bwid><bwid>") + bwid + QStringLiteral("</bwid>"));
        open_cell_combo(account_editor, row, column, combo);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_content::account_edit);
        // Choosing the entry already shown changes no index; the combo still has to go.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &bw_page_content::account_edit);
    }
    if (combo && isVisible())
        combo->showPopup();
}

void bw_page_content::cell_editor_done()
{
    // The slots run inside the combo's own signal, so the combo is removed a moment later instead
    // of being destroyed while it is still sending.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_content::remove_all_cell_widgets);
}

// Shared by the status and type combos, with key naming the field to change. The cell is updated
// and the change queued just if the number is in range and the text differs. The combo is taken
// away in either case.
void bw_page_content::cell_choice(cell_editor_record& record, int selection, const QString& key)
{
    // A negative row means that no editor is open for this record.
    if (record.editor_row < 0)
        return;
    stop_sparkle();
    auto* combo = qobject_cast<QComboBox*>(record.combo_editor.data());
    if (!filling && !read_only && combo && found_table && selection >= 0)
    {
        const QString data = combo->itemData(selection).toString();
        QString text = combo->itemText(selection);
        const bw_tag_record choice(data);
        const QString bwid = choice.get_tag(QStringLiteral("bwid"));
        const QString value = choice.get_tag(QStringLiteral("s"));
        bool ok = false;
        const int number = value.toInt(&ok);
        // Status runs from -1 to 2 and c_type from 0 to 4. Text that isn't a number fails both
        // tests.
        const bool in_range = key == QLatin1String("status") ? ok && number >= -1 && number <= 2
                                                             : ok && number >= 0 && number <= 4;
        QTableWidgetItem* cell = found_table->item(record.editor_row, record.editor_column);
        if (!data.isEmpty() && in_range && !bwid.isEmpty() && cell)
        {
            if (key == QLatin1String("status") && (number == 1 || number == 2))
            {
                const int index = content_index(bwid);
                // Content with screens can't be given status 1 or 2 while its record has no
                // version0. Putting the cell's own text back makes the comparison below equal, so
                // nothing is queued.
                if (index >= 0 && content_kinds::has_screens(content_list.at(index).c_type)
                    && content_list.at(index).record.get_tag(QStringLiteral("version0")).isEmpty())
                {
                    emit msg_display(page_spec.get_tag(QStringLiteral("publish.status_and_publish_warning")));
                    text = cell->text();
                }
            }
            if (cell->text() != text)
            {
                // Keeps the table from reporting the new text as a cell change, as the change is
                // queued directly below. The model's signals still reach the view, so the cell is
                // repainted.
                const QSignalBlocker quiet(found_table);
                cell->setText(text);
                add_change_to_queue(bwid, key, value);
            }
        }
    }
    cell_editor_done();
}

void bw_page_content::status_edit(int selection)
{
    cell_choice(status_editor, selection, QStringLiteral("status"));
}

void bw_page_content::type_edit(int selection)
{
    cell_choice(type_editor, selection, QStringLiteral("c_type"));
}

// Works like cell_choice, but the value is an account id, so it is checked against the known
// accounts instead of a range.
void bw_page_content::account_edit(int selection)
{
    if (account_editor.editor_row < 0)
        return;
    stop_sparkle();
    auto* combo = qobject_cast<QComboBox*>(account_editor.combo_editor.data());
    if (!filling && !read_only && combo && found_table && selection >= 0)
    {
        const bw_tag_record choice(combo->itemData(selection).toString());
        const QString text = combo->itemText(selection);
        const QString bwid = choice.get_tag(QStringLiteral("bwid"));
        const QString account = choice.get_tag(QStringLiteral("account_bwid"));
        QTableWidgetItem* cell = found_table->item(account_editor.editor_row, account_editor.editor_column);
        if (account_names.contains(account) && !bwid.isEmpty() && cell && cell->text() != text)
        {
            const QSignalBlocker quiet(found_table);
            cell->setText(text);
            add_change_to_queue(bwid, QStringLiteral("account_id"),
                                QStringLiteral("<a>") + account + QStringLiteral("</a>"));
        }
    }
    cell_editor_done();
}

// Clears the editors of the whole page, including those inside the content editor. The three
// records are reset along with the widgets, so that none of them refers to a combo that is gone.
void bw_page_content::remove_all_cell_widgets()
{
    bw_admin_page::remove_all_cell_widgets();
    status_editor.reset();
    account_editor.reset();
    type_editor.reset();
    remove_pass_category_editor();
    if (editor)
        editor->remove_all_cell_widgets();
}

void bw_page_content::sort_by_course_change(int)
{
    // Changes made by code while the table is being filled must not start another fill.
    if (filling)
        return;
    // The found items stay the same and just their arrangement changes, so no new search is
    // needed.
    fill_found_table();
}

// Ends in-cell editing so that text still being typed reaches the cells. A table view commits its
// open editor when the current cell moves, which is what the calls below bring about.
void bw_page_content::commit_cell_edits()
{
    if (found_table && found_table->rowCount() > 0)
    {
        // Two different cells are needed: if the first is already the current one, setting it
        // moves nothing, but the second call then does.
        found_table->setCurrentCell(0, 6);
        found_table->setCurrentCell(0, 5);
    }
    if (editor)
    {
        editor->end_object_editing();
        if (editor->results_rules_table && editor->results_rules_table->rowCount() > 0
            && editor->results_rules_table->columnCount() > 2)
        {
            // The same double move as above, guarded because an empty table has no cell to go to.
            editor->results_rules_table->setCurrentCell(0, 3);
            editor->results_rules_table->setCurrentCell(0, 1);
        }
        if (editor->categories_table && editor->categories_table->rowCount() > 0
            && editor->categories_table->columnCount() > 2)
        {
            editor->categories_table->setCurrentCell(0, 1);
            editor->categories_table->setCurrentCell(0, 4);
        }
    }
}

