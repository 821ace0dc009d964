// The user groups page's construction: find tab, view tab, create tab and the tab change.
#include "bw_page_user_groups.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "bw_table.h"
#include "e_form_control_type.h"

namespace
{
// The names and limits that adapt the general admin page to user groups. They come from a free
// function because the base class constructor needs them, before any member of this page exists.
bw_admin_page::frame_names user_groups_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("user_groups_dl");
    names.change_command = QStringLiteral("editor_user_groups_change");
    names.block_element = QStringLiteral("group");
    names.history_type = QStringLiteral("usergroups");
    names.history_timeout = 20000;
    names.no_selection_key = QStringLiteral("no_selected_user_group_warning");
    names.top_find_level = 3;
    names.view_column = 5;
    names.tick_sort_column = 2;
    names.default_individual_maximum = 1;
    names.empty_selection_key = QStringLiteral("global_edit_number_of_selected_groups_affected_warning");
    names.empty_find_key = QStringLiteral("global_edit_number_of_found_groups_affected_warning");
    names.affected_key = QStringLiteral("global_edit_number_of_groups_affected_warning");
    names.none_affected_key = QStringLiteral("global_edit_groups_none_affected_warning");
    names.save_question_key = QStringLiteral("global_edit_groups_save_warning");
    return names;
}

} // namespace

// Builds the three tabs first and adds them afterwards, since create_tab does not exist until
// build_create_tab has run. The detail levels are applied last, when the controls of all tabs are
// there.
bw_page_user_groups::bw_page_user_groups(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, user_groups_frame()), page_text_original(spec)
{
    // The starting value for imports. display_settings compares with the same folder to see
    // whether another one has been chosen since.
    last_import_directory = bw_tag_record::folder_path(1);
    build_frame({QStringLiteral("table_header_name"), QStringLiteral("table_header_description"),
                 QStringLiteral("table_header_account"), QStringLiteral("table_header_details")},
                QStringLiteral("groups_table_widths"), 3);
    build_find_tab();
    build_view_tab();
    build_create_tab();

    tab_widget->addTab(find_tab, page_spec.get_tag(QStringLiteral("find_groups_tab_label")));
    tab_widget->addTab(view_tab, page_spec.get_tag(QStringLiteral("view_group_tab_label")));
    tab_widget->setTabToolTip(1, page_spec.get_tag(QStringLiteral("view_group_tab_tooltip")));
    // Tab 1 is the view tab because of the order of the addTab calls: find 0, view 1, create 2.
    // Adding a tab before it would make these two calls hit the wrong one.
    tab_widget->setTabEnabled(1, false);
    tab_widget->addTab(create_tab, page_spec.get_tag(QStringLiteral("create_user_groups_tab_label")));
    // Connected after the tabs are added, because adding the first tab to an empty tab widget
    // already changes the current index and would run the save check during construction.
    connect(tab_widget.data(), &QTabWidget::currentChanged, this, &bw_page_user_groups::user_groups_tab_changed);
    connect(found_table.data(), &QTableWidget::cellClicked, this, &bw_page_user_groups::user_cell_clicked);

    apply_find_detail_level();
    apply_individual_display_level();
}

bw_page_user_groups::~bw_page_user_groups() = default;

// Lays out an eight-column grid from top to bottom: search fields, the find button with the number
// found, a separator, and in row 6 the controls for changing many groups at once.
void bw_page_user_groups::build_find_tab()
{
    QGridLayout* grid = find_grid;
    const int line = e_form_control_type::line_edit;
    const int combo = e_form_control_type::combo_box;
    find_ug_name = place_control(line, grid, QStringLiteral("find_ug_name"), 0, 0, 1);
    find_ug_description = place_control(line, grid, QStringLiteral("find_ug_description"), 0, 2, 3);
    grid->addWidget(find_minus_button, 0, 6);
    grid->addWidget(find_plus_button, 0, 7);
    find_ug_accounts = place_control(combo, grid, QStringLiteral("find_ug_accounts"), 2, 0, 1);
    find_ug_status = place_control(combo, grid, QStringLiteral("find_ug_status"), 2, 2, 1);
    find_ug_linked_content = place_control(combo, grid, QStringLiteral("find_ug_linked_content"), 2, 4, 3);
    find_ug_any_text = place_control(line, grid, QStringLiteral("find_ug_any_text"), 3, 0, 7);
    // Enter starts the search from the text fields; the combo boxes are not part of this loop.
    for (bw_form_control* control : {&find_ug_name, &find_ug_description, &find_ug_any_text})
    {
        // A control can come without its line edit, and is then passed over.
        if (!control->line_edit)
            continue;
        control->line_edit->setStyleSheet(search_style());
        connect(control->line_edit.data(), &QLineEdit::returnPressed, this,
                &bw_page_user_groups::find_user_groups_slot);
    }
    grid->addWidget(found_number_label, 4, 0);
    grid->addWidget(find_button, 4, 6, 1, 2);
    grid->addWidget(separator_line, 5, 0, 1, 8);

    // control_widget can give null, in which case the place in row 6 stays empty.
    if (QWidget* widget = control_widget(global_edit_what_to_change))
        grid->addWidget(widget, 6, 0, 1, 2);
    if (QWidget* widget = control_widget(global_edit_range))
        grid->addWidget(widget, 6, 3);
    // The three value controls share one place in row 6, so they would cover each other if more
    // than one were visible.
    global_edit_account = place_control(combo, grid, QStringLiteral("global_edit_account_empty"), 6, 4, 2);
    global_edit_status = place_control(combo, grid, QStringLiteral("global_edit_status"), 6, 4, 2);
    global_edit_linked_content =
        place_control(combo, grid, QStringLiteral("global_edit_linked_content_empty"), 6, 4, 2);
    if (QWidget* widget = control_widget(global_edit_change_button))
        grid->addWidget(widget, 6, 6, 1, 2);
    // The numbers in global_edit_value_of are positions in this list, so the two must be changed
    // together. "set_account" gives 1, which is global_edit_account. Adding and removing linked
    // content both use position 2.
    global_edit_values = {global_edit_status, global_edit_account, global_edit_linked_content};
    global_edit_value_of = {{QStringLiteral("set_status"), 0},
                            {QStringLiteral("set_account"), 1},
                            {QStringLiteral("add_linked_content"), 2},
                            {QStringLiteral("remove_linked_content"), 2}};

    // The stretch takes the free width, which pushes the save button to the end of the row.
    find_bottom_row->addStretch(5);
    find_bottom_row->addWidget(save_button);
    connect(find_button.data(), &QPushButton::clicked, this, &bw_page_user_groups::find_button_slot);
    // cellChanged is also emitted when code changes an item, so filling the table reaches
    // user_cell_changed unless signals are blocked.
    connect(found_table.data(), &QTableWidget::cellChanged, this, &bw_page_user_groups::user_cell_changed);
}

// Fills the view tab: points the frame's step buttons at this page's slots, places the fields and
// the two list tables, moves the history and save buttons into the grid, and connects the edit
// slots last.
void bw_page_user_groups::build_view_tab()
{
    previous_button->setText(page_spec.get_tag(QStringLiteral("individual_previous_group_label")));
    next_button->setText(page_spec.get_tag(QStringLiteral("individual_next_group_label")));
    // The frame's buttons step through the found table; these names are the page's.
    disconnect(previous_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_previous_record);
    // Both of the frame's connections are taken off before the page's are made. Left in place, one
    // click would run the frame's slot as well as the page's.
    disconnect(next_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_next_record);
    connect(previous_button.data(), &QPushButton::clicked, this, &bw_page_user_groups::display_previous_group);
    connect(next_button.data(), &QPushButton::clicked, this, &bw_page_user_groups::display_next_group);

    QGridLayout* grid = view_grid;
    grid->setSpacing(10);
    // An empty first row, at most 30 pixels high, keeps a gap above the fields.
    auto* blank = new QLabel(QStringLiteral(" "), view_tab);
    blank->setMaximumHeight(30);
    grid->addWidget(blank, 0, 0);
    individual_name = place_control(e_form_control_type::line_edit, grid, QStringLiteral("individual_name"), 1, 0, 1);
    individual_description =
        place_control(e_form_control_type::line_edit, grid, QStringLiteral("individual_description"), 1, 2, 1);
    individual_status =
        place_control(e_form_control_type::combo_box, grid, QStringLiteral("individual_status"), 1, 4, 1);
    // The two list tables are made without being placed, because they need their own layout: the
    // label at the top of its cell and the table over two rows and two columns.
    individual_accounts_box = make_control(e_form_control_type::list_table, QStringLiteral("individual_accounts_box"));
    individual_linked_content_box =
        make_control(e_form_control_type::list_table, QStringLiteral("individual_linked_content_box"));
    if (individual_accounts_box.label)
        grid->addWidget(individual_accounts_box.label, 2, 0, Qt::AlignRight | Qt::AlignTop);
    if (individual_accounts_box.list_table)
        grid->addWidget(individual_accounts_box.list_table, 2, 1, 2, 2);
    if (individual_linked_content_box.label)
        grid->addWidget(individual_linked_content_box.label, 2, 3, Qt::AlignRight | Qt::AlignTop);
    if (individual_linked_content_box.list_table)
        grid->addWidget(individual_linked_content_box.list_table, 2, 4, 2, 2);
    // Gives the list tables most of the spare height: 20 parts against 1 for the history table in
    // row 5.
    grid->setRowStretch(2, 20);
    // The two list tables share the width with the fields above them.
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);

    // The buttons leave the bottom row before they go into the grid, as a widget should be in one
    // layout at a time. removeWidget does not delete them.
    view_bottom_row->removeWidget(history_button);
    view_bottom_row->removeWidget(individual_save_button);
    grid->addWidget(history_button, 4, 0, 1, 2);
    grid->addWidget(individual_save_button, 4, 5);
    if (individual_change_history.code_table)
    {
        grid->addWidget(individual_change_history.code_table, 5, 0, 1, 6);
        grid->setRowStretch(5, 1);
    }

    // The view-control list, in the order name, status, accounts, linked content, description.
    individual_group = {individual_name, individual_status, individual_accounts_box, individual_linked_content_box,
                        individual_description};
    // The fields start disabled. The list holds copies of the controls that point at the same
    // widgets, so disabling through it reaches the members' widgets. It therefore has to be filled
    // after the controls are made, or the copies would hold null pointers.
    for (bw_form_control& control : individual_group)
        control.set_disabled(true);

    // textEdited is emitted for the user's typing and not for setText, so showing a group's name
    // does not count as an edit.
    if (individual_name.line_edit)
        connect(individual_name.line_edit.data(), &QLineEdit::textEdited, this, &bw_page_user_groups::ic_name_slot);
    if (individual_description.line_edit)
        connect(individual_description.line_edit.data(), &QLineEdit::textEdited, this,
                &bw_page_user_groups::ic_description_slot);
    show_queued_text_when_left(individual_name.line_edit, QStringLiteral("name"));
    show_queued_text_when_left(individual_description.line_edit, QStringLiteral("description"));
    // Unlike textEdited, currentIndexChanged is also emitted when code sets the index, so showing
    // a group can reach this slot.
    if (individual_status.combo_box)
        connect(individual_status.combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_page_user_groups::ic_status_slot);
    // The same holds for cellChanged: filling the table from code emits it as well.
    if (individual_accounts_box.list_table)
        connect(individual_accounts_box.list_table.data(), &QTableWidget::cellChanged, this,
                &bw_page_user_groups::ic_account_id_slot);
    if (individual_linked_content_box.list_table)
        connect(individual_linked_content_box.list_table.data(), &QTableWidget::cellChanged, this,
                &bw_page_user_groups::ic_linked_content_slot);
}

// Builds the create tab: the table for new groups on top, and below it the import button, the
// account menu and the create button in one row.
void bw_page_user_groups::build_create_tab()
{
    create_tab = new QWidget(this);
    auto* grid = new QGridLayout(create_tab);
    const QStringList headers{QStringLiteral("bwid"), QStringLiteral(" "),
                              page_spec.get_tag(QStringLiteral("table_header_name")),
                              page_spec.get_tag(QStringLiteral("table_header_description"))};
    create_table = new bw_table_widget(1, headers.size(), create_tab, headers, 4,
                                       page_spec.get_tag(QStringLiteral("groups_table_widths")));
    create_table->setRowCount(1);
    grid->addWidget(create_table, 0, 0, 1, 4);
    import_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_import_button_label")), create_tab);
    import_button->setToolTip(page_spec.get_tag(QStringLiteral("create_import_button_tooltip")));
    grid->addWidget(import_button, 1, 0);
    create_account_menu = make_control(e_form_control_type::combo_box, QStringLiteral("create_account_menu"));
    // With a label the menu goes to column 2, without one it moves up to column 1. The create
    // button stays in column 3 either way.
    if (create_account_menu.label)
    {
        grid->addWidget(create_account_menu.label, 1, 1, Qt::AlignRight);
        if (create_account_menu.combo_box)
            grid->addWidget(create_account_menu.combo_box, 1, 2);
    }
    else if (create_account_menu.combo_box)
        grid->addWidget(create_account_menu.combo_box, 1, 1);
    create_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_button_label")), create_tab);
    create_button->setToolTip(page_spec.get_tag(QStringLiteral("create_button_tooltip")));
    grid->addWidget(create_button, 1, 3);
    // Without a focus policy the buttons do not take the keyboard focus from the table when
    // clicked.
    for (QPushButton* button : {import_button.data(), create_button.data()})
        button->setFocusPolicy(Qt::NoFocus);
    // cellClicked reports mouse clicks, while currentCellChanged also covers moves with the
    // keyboard, so the table needs both.
    connect(create_table.data(), &QTableWidget::cellClicked, this, &bw_page_user_groups::create_cell_clicked);
    connect(create_table.data(), &QTableWidget::currentCellChanged, this,
            &bw_page_user_groups::create_table_cell_move);
    connect(import_button.data(), &QPushButton::clicked, this, &bw_page_user_groups::create_import_slot);
    connect(create_button.data(), &QPushButton::clicked, this, &bw_page_user_groups::create_user_groups_slot);
}

// Each control is paired with the lowest detail level at which it appears. Level 0 shows name and
// description, level 1 adds status, accounts and linked content, and level 2 adds the any-text
// field. At level 1 that last field is hidden, as 2 is greater than 1.
void bw_page_user_groups::show_find_controls(int level)
{
    const QList<QPair<bw_form_control*, int>> controls = {
        {&find_ug_name, 0},   {&find_ug_description, 0},    {&find_ug_status, 1},
        {&find_ug_accounts, 1}, {&find_ug_linked_content, 1}, {&find_ug_any_text, 2}};
    for (const auto& control : controls)
    {
        if (control.second <= level)
            control.first->show_and_enable();
        else
            control.first->hide_and_disable();
    }
}

// Runs for a change to any tab, as the new index is not used. The save check comes before the
// history is cleared.
void bw_page_user_groups::user_groups_tab_changed(int)
{
    check_for_save(true);
    clear_change_history();
}

// Switches the table and both buttons together; the account menu is left as it is. The casts give
// the list one common type, which the braces need.
void bw_page_user_groups::set_create_enabled(bool enabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(create_table.data()), static_cast<QWidget*>(import_button.data()),
                            static_cast<QWidget*>(create_button.data())})
    {
        if (widget)
            widget->setEnabled(enabled);
    }
}

// read_only locks saving for everybody, type 5 included. The restriction on editing user groups
// locks it just for lower types: with the value 1 a type 4 user cannot save, but a type 5 user
// can.
bool bw_page_user_groups::save_locked() const
{
    return read_only
           || (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_user_groups")) == 1 && user_type < 5);
}

// With the buttons off, a second click cannot send the same changes again while the answer is
// awaited.
void bw_page_user_groups::sending_changes()
{
    // Saving comes back with the server's echo.
    set_save_buttons_enabled(false);
}

QString bw_page_user_groups::shown_bwid() const
{
    return shown_record.get_tag(QStringLiteral("bwid"));
}

QString bw_page_user_groups::shown_value(const QString& key) const
{
    return shown_record.get_tag(key);
}

// The import folder is stored only if it differs from the default, and before the base class is
// called, since the returned settings come from there.
QString bw_page_user_groups::display_settings()
{
    if (found_table && last_import_directory != bw_tag_record::folder_path(1))
        display_record.set_tag(QStringLiteral("last_import_directory"), last_import_directory);
    return bw_admin_page::display_settings();
}
