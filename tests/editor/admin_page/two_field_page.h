/*
 * Drives the bw_admin_page frame from an in-memory list of records, with its texts and settings
 * coming from spec() and names(). set_up builds the records and fill copies them into the found
 * table; display_individual then puts one of them into the view tab and remembers its position in
 * current_index. shown_bwid and shown_value read back through that position, so they follow
 * whatever records holds at the time. What the user types in the view tab goes to
 * record_individual_change, and a global edit goes to add_change_to_queue; neither path here
 * writes to records.
 */
#pragma once

#include <QGridLayout>
#include <QLineEdit>

#include "bw_admin_page.h"
#include "e_form_control_type.h"

// The administration frame on the smallest page: records with a name and a
// description, one find control per level up to 1, a status action at the top
// find level (2), and a view tab with the two fields.
class two_field_page : public bw_admin_page
{
    Q_OBJECT

public:
    // The one source for the table, the view tab and the lookups. current_index is a position in
    // this list, so replacing the list changes what that index refers to.
    QList<bw_tag_record> records;
    bw_form_control find_name;
    bw_form_control find_description;
    bw_form_control global_edit_status;
    bw_form_control individual_name;
    bw_form_control individual_description;
    // Grows by one each time a record is found and displayed, repeats included; set_up does not
    // clear it.
    QStringList shown;              // bwids shown, in order

    // The element names are keys used elsewhere in the class: find_name or individual_name must
    // match the names given to make_control, and none_selected or save_now those given in names().
    // The option value set_status must also match global_edit_apply.
    static QString spec()
    {
        return QStringLiteral(
            "<application_title>Editor</application_title>"
            "<details_have_changed_warning>Save?</details_have_changed_warning>"
            "<pushed_over_unsent_warning>__field__ is \"__value__\" on the server</pushed_over_unsent_warning>"
            "<pushed_secret_over_unsent_warning>__field__ changed on the server</pushed_secret_over_unsent_warning>"
            "<own_save_replaced_warning>your save replaced __field__ \"__value__\"</own_save_replaced_warning>"
            "<pushed_over_saved_warning>a colleague set __field__ to \"__value__\"</pushed_over_saved_warning>"
            "<deleted_on_server_warning>\"__name__\" deleted; your changes are not sent</deleted_on_server_warning>"
            "<deleted_on_server_unchanged_warning>\"__name__\" deleted</deleted_on_server_unchanged_warning>"
            "<found_number_label>Found:</found_number_label>"
            "<find_name><label>Name</label></find_name><find_description><label>Description</label></find_description>"
            "<individual_name><label>Name</label></individual_name>"
            "<individual_description><label>Description</label><display_level>1</display_level></individual_description>"
            "<global_edit_what_to_change><opt><name>Status</name><value>set_status</value></opt>"
            "<opt><name>Other</name><value>other</value></opt></global_edit_what_to_change>"
            "<global_edit_range><opt><name>ticked</name><value>selected</value></opt>"
            "<opt><name>all</name><value>all</value></opt></global_edit_range>"
            "<global_edit_status><opt><name>active</name><value>1</value></opt></global_edit_status>"
            "<global_edit_change_button><button_label>Change</button_label></global_edit_change_button>"
            "<none_selected>none ticked</none_selected><none_found>none found</none_found>"
            "<affected>in range</affected><none_affected>nothing changed</none_affected><save_now>save now?</save_now>"
            "<save_now_one>1 record changed, save it now?</save_now_one>"
            "<no_selection>nothing shown</no_selection>");
    }

    // Each field ending in _key holds the name of an element in spec(), not the text itself, so
    // renaming an element there means changing it here too.
    static frame_names names()
    {
        frame_names n;
        n.root_element = QStringLiteral("two_dl");
        n.change_command = QStringLiteral("editor_two_change");
        n.block_element = QStringLiteral("two");
        n.history_type = QStringLiteral("two");
        n.history_timeout = 40000;
        n.no_selection_key = QStringLiteral("no_selection");
        n.top_find_level = 2;
        n.view_column = 4;
        n.default_individual_maximum = 1;
        n.empty_selection_key = QStringLiteral("none_selected");
        n.empty_find_key = QStringLiteral("none_found");
        n.affected_key = QStringLiteral("affected");
        n.none_affected_key = QStringLiteral("none_affected");
        n.save_question_key = QStringLiteral("save_now");
        return n;
    }

    // The controls are made before the two apply calls at the end, because show_find_controls
    // works on find_name and find_description.
    explicit two_field_page(QString display = QString()) : bw_admin_page(nullptr, spec(), display, names())
    {
        build_frame({QStringLiteral("h_name"), QStringLiteral("h_description"), QStringLiteral("h_details")},
                    QStringLiteral("widths"), 7);
        find_name = make_control(e_form_control_type::line_edit, QStringLiteral("find_name"));
        find_description = make_control(e_form_control_type::line_edit, QStringLiteral("find_description"));
        find_grid->addWidget(find_name.line_edit, 0, 0);
        find_grid->addWidget(find_description.line_edit, 0, 1);
        global_edit_status = make_control(e_form_control_type::combo_box, QStringLiteral("global_edit_status"));
        global_edit_values = {global_edit_status};
        // set_status is paired with 0, the position of global_edit_status in the list above. The
        // spec's second option, "other", has no entry.
        global_edit_value_of = {{QStringLiteral("set_status"), 0}};
        individual_name = make_control(e_form_control_type::line_edit, QStringLiteral("individual_name"));
        individual_description = make_control(e_form_control_type::line_edit, QStringLiteral("individual_description"));
        view_grid->addWidget(individual_name.line_edit, 0, 0);
        view_grid->addWidget(individual_description.line_edit, 0, 1);
        individual_group = {individual_name, individual_description};
        // textEdited fires for the user's typing but not for setText, so display_individual can
        // load a record into these fields without recording a change. The key "name" is the same
        // tag the records use.
        connect(individual_name.line_edit.data(), &QLineEdit::textEdited, this,
                [this](const QString& text) { record_individual_change(QStringLiteral("name"), text); });
        connect(individual_description.line_edit.data(), &QLineEdit::textEdited, this,
                [this](const QString& text) { record_individual_change(QStringLiteral("description"), text); });
        // The order fixes the tab indexes: find is 0 and view is 1, which the setTabEnabled(1,
        // ...) calls here and in display_individual rely on. The view tab stays disabled until a
        // record has been found and displayed.
        tab_widget->addTab(find_tab, QStringLiteral("find"));
        tab_widget->addTab(view_tab, QStringLiteral("view"));
        tab_widget->setTabEnabled(1, false);
        apply_find_detail_level();
        apply_individual_display_level();
    }

    // Logs a user on with these records, writable unless read_only.
    void set_up(const QStringList& bwids, int maximum_find = 2, bool read_only_user = false)
    {
        records.clear();
        // A bwid of "a" gives the name "Name a", the description "d" and the status 0, so a global
        // edit to status 1 changes every fresh record and one to 0 changes none. The bwid goes
        // into the markup as it is, so it must not contain tag characters.
        for (const QString& bwid : bwids)
            records.append(bw_tag_record(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>Name ") + bwid
                                         + QStringLiteral("</name><description>d</description><status>0</status>")));
        read_only = read_only_user;
        max_find_detail = maximum_find;
        apply_find_detail_level();
        fill();
    }

    void fill()
    {
        // Marks the cell changes below as the program's own rather than the user's; it must be
        // cleared again at the end.
        filling = true;
        // With sorting on, setItem on the sorted column could move the row at once, and the later
        // cells of the same record would land in another row.
        found_table->setSortingEnabled(false);
        found_table->clearContents();
        found_table->setRowCount(records.size());
        for (int row = 0; row < records.size(); ++row)
        {
            auto* id = new QTableWidgetItem(records.at(row).get_tag(QStringLiteral("bwid")));
            id->setFlags(Qt::NoItemFlags);
            found_table->setItem(row, 0, id);
            auto* tick = new QTableWidgetItem();
            tick->setCheckState(Qt::Unchecked);
            found_table->setItem(row, 1, tick);
            found_table->setItem(row, 2, new QTableWidgetItem(records.at(row).get_tag(QStringLiteral("name"))));
            found_table->setItem(row, 3, new QTableWidgetItem(records.at(row).get_tag(QStringLiteral("description"))));
            set_view_button(row, records.at(row).get_tag(QStringLiteral("bwid")));
        }
        set_found_number(records.size());
        filling = false;
    }

    // Gives the first match when a bwid occurs twice, and -1 when it is absent; callers must test
    // for -1 before indexing records.
    int index_of(const QString& bwid) const
    {
        for (int i = 0; i < records.size(); ++i)
        {
            if (records.at(i).get_tag(QStringLiteral("bwid")) == bwid)
                return i;
        }
        return -1;
    }

protected:
    // Level 0 shows the name alone; levels 1 and 2 both show name and description.
    void show_find_controls(int level) override
    {
        find_name.show_and_enable();
        if (level >= 1)
            find_description.show_and_enable();
        else
            find_description.hide_and_disable();
    }

    // An unknown bwid sets current_index to -1, so shown_bwid and shown_value return empty
    // strings, while the two fields keep their earlier text and shown gains nothing.
    void display_individual(QString bwid) override
    {
        const int index = index_of(bwid);
        filling = true;
        current_index = index;
        if (index >= 0)
        {
            shown.append(bwid);
            individual_name.line_edit->setText(records.at(index).get_tag(QStringLiteral("name")));
            individual_description.line_edit->setText(records.at(index).get_tag(QStringLiteral("description")));
            tab_widget->setTabEnabled(1, true);
            previous_button->setEnabled(true);
            next_button->setEnabled(true);
        }
        apply_individual_display_level();
        filling = false;
    }

    QString shown_bwid() const override
    {
        // The upper bound matters because set_up replaces records without resetting current_index:
        // after showing the third of three records, a set_up with one leaves index 2 past the end,
        // and the result is empty.
        return current_index >= 0 && current_index < records.size()
                   ? records.at(current_index).get_tag(QStringLiteral("bwid"))
                   : QString();
    }

    QString shown_value(const QString& key) const override
    {
        return current_index >= 0 && current_index < records.size() ? records.at(current_index).get_tag(key)
                                                                     : QString();
    }

    // Returns how many changes were queued. With fresh records a and b, setting status "1" on a, b
    // and an unknown c queues two and returns 2; any action but set_status returns 0.
    int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids) override
    {
        if (action != QLatin1String("set_status"))
            return 0;
        int changed = 0;
        for (const QString& bwid : bwids)
        {
            const int index = index_of(bwid);
            // The comparison is with the value in records, not with changes already queued, so a
            // bwid listed twice is queued and counted twice.
            if (index < 0 || records.at(index).get_tag(QStringLiteral("status")) == value)
                continue;
            add_change_to_queue(bwid, QStringLiteral("status"), value);
            ++changed;
        }
        return changed;
    }
};
