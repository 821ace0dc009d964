// The users page's construction: find tab, found table, view tab fields, results area, create tab and tabs.
#include "bw_page_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "bw_label.h"
#include "e_form_control_type.h"

namespace
{
// Builds the users page on top of bw_admin_page: the constructor hands the base the names from
// users_frame, has the frame built, then fills the find, view and create tabs and joins them in
// one tab widget. The find and view builders place controls in grids and buttons that the frame
// supplies, so they depend on it being there first. Controls are described by text keys, and
// place_labelled_control turns a key into a placed control. Later code reaches many controls by
// position, in individual_controls, global_edit_values and results_filters, so the build order is
// part of the contract. show_find_controls then shows or hides the find fields by level.
bw_admin_page::frame_names users_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("users_dl");
    names.change_command = QStringLiteral("editor_users_change");
    names.block_element = QStringLiteral("user");
    names.history_type = QStringLiteral("users");
    names.history_timeout = 40000;
    names.no_selection_key = QStringLiteral("no_selected_user_warning");
    names.top_find_level = 4;
    // This and tick_sort_column name table columns by position, counted from 0. A change to the
    // header list in the constructor has to be matched here and in show_find_controls, which works
    // on columns 6 and 7.
    names.view_column = 8;
    names.tick_sort_column = 3;
    names.default_individual_maximum = 2;
    names.empty_selection_key = QStringLiteral("global_edit_number_of_selected_users_affected_warning");
    names.empty_find_key = QStringLiteral("global_edit_number_of_found_users_affected_warning");
    names.affected_key = QStringLiteral("global_edit_number_of_users_affected_warning");
    names.none_affected_key = QStringLiteral("global_edit_users_none_affected_warning");
    names.save_question_key = QStringLiteral("global_edit_users_save_warning");
    return names;
}

// One cell of the view tab. The key is a plain literal, so the whole table is constant data;
// build_view_tab turns it into a QString when it makes the control.
struct field_definition
{
    const char* key;
    int type;
    // Columns given to the field. For list_table and entry_table the value has no effect, because
    // place_labelled_control puts 2 in its place.
    int span;
};

// The view tab's rows of four; rows 4 to 7 join the display-level group only
// when their switch asks.
const field_definition individual_fields[7][4] = {
    {{"individual_title", e_form_control_type::line_edit, 1},
     {"individual_first_name", e_form_control_type::line_edit, 1},
     {"individual_middle_name", e_form_control_type::line_edit, 1},
     {"individual_last_name", e_form_control_type::line_edit, 1}},
    {{"individual_username", e_form_control_type::line_edit, 1},
     {"individual_password", e_form_control_type::line_edit, 1},
     {"individual_user_type", e_form_control_type::combo_box, 1},
     {"individual_status", e_form_control_type::combo_box, 1}},
    {{"individual_accounts", e_form_control_type::combo_box, 1},
     {"individual_extra_time", e_form_control_type::spin_box, 1},
     {"individual_email", e_form_control_type::line_edit, 1},
     {"individual_student_number", e_form_control_type::line_edit, 1}},
    {{"individual_user_groups_box", e_form_control_type::list_table, 2},
     {"individual_linked_content_box", e_form_control_type::list_table, 2},
     {"individual_privileges_box", e_form_control_type::list_table, 2},
     {"individual_email_results", e_form_control_type::entry_table, 2}},
    {{"individual_address", e_form_control_type::line_edit, 1},
     {"individual_town", e_form_control_type::line_edit, 1},
     {"individual_county", e_form_control_type::line_edit, 1},
     {"individual_postcode", e_form_control_type::line_edit, 1}},
    {{"individual_gender", e_form_control_type::combo_box, 1},
     {"individual_date_of_birth", e_form_control_type::date_edit, 1},
     {"individual_registered_date", e_form_control_type::date_edit, 1},
     {"individual_other_menu_1", e_form_control_type::combo_box, 1}},
    {{"individual_other_line_1", e_form_control_type::line_edit, 1},
     {"individual_other_line_2", e_form_control_type::line_edit, 1},
     {"individual_other_line_3", e_form_control_type::line_edit, 1},
     {"individual_other_menu_2", e_form_control_type::combo_box, 1}}};

// Read as row_switches[row - 3], so the entries must follow the order of the last four rows of
// individual_fields: row index 3 takes the first switch, row index 6 the last.
const char* const row_switches[4] = {"display_groups_content_and_privileges", "display_user_address",
                                     "display_user_personal_details", "display_user_other_details"};

} // namespace

// The order of the body matters: frame, tab contents, signal wiring, tabs, then the display
// levels. page_text_original keeps the spec as it was passed in, apart from the base's page_spec,
// so that placeholders can be filled in again from an unchanged text.
bw_page_users::bw_page_users(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, users_frame()), page_text_original(spec)
{
    // The page starts read-only, so a check of this flag made before a user's rights are entered
    // finds editing closed.
    logged_on.read_only = true;
    last_import_directory = bw_tag_record::folder_path(1);

    // Comes first because build_find_tab and build_view_tab use find_grid, view_grid and several
    // buttons that they do not create themselves.
    build_frame({QStringLiteral("table_header_first_name"), QStringLiteral("table_header_last_name"),
                 QStringLiteral("table_header_username"), QStringLiteral("table_header_password"),
                 QStringLiteral("table_header_user_type"), QStringLiteral("table_header_email"),
                 QStringLiteral("table_header_details")},
                QStringLiteral("user_table_widths"), 1);
    build_find_tab();
    build_view_tab();
    build_create_tab();
    // Wiring follows building: this call needs the table and buttons from build_create_tab, and
    // connect_individual_fields needs the controls that build_view_tab collected.
    connect_create_tab();
    install_cell_editors();
    connect_individual_fields();

    // The order of the addTab calls fixes the tab numbers: 0 find, 1 view, 2 create. The tooltip
    // and the disabling below address the view tab as 1, so a tab inserted before it would shift
    // them to the wrong one.
    tab_widget->addTab(find_tab, page_spec.get_tag(QStringLiteral("find_users_tab_label")));
    tab_widget->addTab(view_tab, page_spec.get_tag(QStringLiteral("view_user_tab_label")));
    tab_widget->setTabToolTip(1, page_spec.get_tag(QStringLiteral("view_user_tab_tooltip")));
    // No user is shown yet, so the view tab cannot be opened at first.
    tab_widget->setTabEnabled(1, false);
    tab_widget->addTab(create_tab, page_spec.get_tag(QStringLiteral("create_users_tab_label")));
    // Connected after the tabs are added, because QTabWidget emits currentChanged when its first
    // tab becomes current, and the slot would then run on a half-built page.
    connect(tab_widget.data(), &QTabWidget::currentChanged, this, &bw_page_users::users_tab_changed);

    // Read by position: 0 is deleted, 1 inactive, 2 active. Reordering the list would give the
    // wrong caption to a status looked up by its index.
    status_labels = QStringList{page_spec.get_tag(QStringLiteral("individual_status_deleted_label")),
                     page_spec.get_tag(QStringLiteral("individual_status_inactive_label")),
                     page_spec.get_tag(QStringLiteral("individual_status_active_label"))};

    // The levels are applied once the controls exist. Virtual calls made from this constructor
    // reach the overrides of bw_page_users, but not those of a class derived from it.
    apply_find_detail_level();
    apply_individual_display_level();
    // The timer is set up but not started here. Once started it calls link_glow_slot every 220 ms,
    // between four and five times a second.
    glow_timer = new QTimer(this);
    glow_timer->setInterval(220);
    connect(glow_timer.data(), &QTimer::timeout, this, &bw_page_users::link_glow_slot);
    animation_group = new QParallelAnimationGroup(this);
    connect(animation_group.data(), &QParallelAnimationGroup::finished, this, &bw_page_users::animation_finished);
}

// Nothing is deleted by hand: glow_timer and animation_group have the page as their parent, so Qt
// deletes them with it, and the page's own QPointers do not own what they point to.
bw_page_users::~bw_page_users() = default;

// Passes its arguments on to place_control, except that a list or entry table gets a span of 2
// whatever the caller asked for. A caller that wants a wider table has to change the rule here.
bw_form_control bw_page_users::place_labelled_control(int type, QGridLayout* grid, const QString& key, int row,
                                                      int column, int column_span)
{
    const bool list = type == e_form_control_type::list_table || type == e_form_control_type::entry_table;
    return place_control(type, grid, key, row, column, list ? 2 : column_span);
}

// Lays out an eight-column grid: filters in rows 0 to 3, the count and find button in row 4, a
// separator in row 5 and the global-edit row in row 6. Each filter's row matches its minimum level
// in show_find_controls, so a lower level empties whole rows from the bottom.
void bw_page_users::build_find_tab()
{
    QGridLayout* grid = find_grid;
    const int line = e_form_control_type::line_edit;
    const int combo = e_form_control_type::combo_box;
    find_first_name = place_labelled_control(line, grid, QStringLiteral("find_first_name"), 0, 0, 1);
    find_last_name = place_labelled_control(line, grid, QStringLiteral("find_last_name"), 0, 2, 1);
    find_username = place_labelled_control(line, grid, QStringLiteral("find_username"), 0, 4, 1);
    grid->addWidget(find_minus_button, 0, 6);
    grid->addWidget(find_plus_button, 0, 7);
    find_user_type = place_labelled_control(combo, grid, QStringLiteral("find_user_type"), 1, 0, 1);
    find_status = place_labelled_control(combo, grid, QStringLiteral("find_status"), 1, 2, 1);
    find_user_group = place_labelled_control(combo, grid, QStringLiteral("find_user_group"), 1, 4, 3);
    find_accounts = place_labelled_control(combo, grid, QStringLiteral("find_accounts"), 2, 0, 1);
    find_student_number = place_labelled_control(line, grid, QStringLiteral("find_student_number"), 2, 2, 1);
    find_linked_content = place_labelled_control(combo, grid, QStringLiteral("find_linked_content"), 2, 4, 3);
    // The spans allow for a label in the first column: starting at column 0, one label column and
    // a field of 7 reach column 7, the last of the grid.
    find_any_text = place_labelled_control(line, grid, QStringLiteral("find_any_text"), 3, 0, 7);
    for (bw_form_control* control :
         {&find_first_name, &find_last_name, &find_username, &find_student_number, &find_any_text})
    {
        // A control can come back without a line edit, and the style call below would then go
        // through a null pointer.
        if (!control->line_edit)
            continue;
        // Enter in one of these five fields starts the search through find_users_slot, while the
        // button goes through find_button_slot.
        control->line_edit->setStyleSheet(search_style());
        connect(control->line_edit.data(), &QLineEdit::returnPressed, this, &bw_page_users::find_users_slot);
    }
    grid->addWidget(found_number_label, 4, 0);
    grid->addWidget(find_button, 4, 6, 1, 2);
    grid->addWidget(separator_line, 5, 0, 1, 8);

    // A control's label, when its definition has one, goes into the grid too:
    // one left out lies at the page's top-left, over the tabs.
    auto place_plain = [grid](bw_form_control& control, int column, int span) {
        // These controls exist already and are just given a place; one without a widget is
        // skipped. With a label at column 0 and span 2, the label takes column 0 and the widget
        // columns 1 and 2; without a label the widget takes columns 0 and 1.
        QWidget* widget = control_widget(control);
        if (!widget)
            return;
        if (control.label)
        {
            grid->addWidget(control.label, 6, column, Qt::AlignRight);
            grid->addWidget(widget, 6, column + 1, 1, span);
        }
        else
            grid->addWidget(widget, 6, column, 1, span);
    };
    place_plain(global_edit_what_to_change, 0, 2);
    place_plain(global_edit_range, 3, 1);
    // The seven value controls from here on share one place, row 6 from column 4. They would lie
    // on top of each other if more than one were visible.
    global_edit_user_groups = place_labelled_control(combo, grid, QStringLiteral("global_edit_user_groups"), 6, 4, 2);
    global_edit_extra_time = place_labelled_control(e_form_control_type::spin_box, grid,
                                                    QStringLiteral("global_edit_extra_time"), 6, 4, 2);
    global_edit_yes_no = place_labelled_control(e_form_control_type::check_box, grid,
                                                QStringLiteral("global_edit_yes_no"), 6, 4, 2);
    global_edit_account = place_labelled_control(combo, grid, QStringLiteral("global_edit_account_empty"), 6, 4, 2);
    global_edit_status = place_labelled_control(combo, grid, QStringLiteral("global_edit_status"), 6, 4, 2);
    global_edit_user_type = place_labelled_control(combo, grid, QStringLiteral("global_edit_user_type_empty"), 6, 4, 2);
    global_edit_linked_content =
        place_labelled_control(combo, grid, QStringLiteral("global_edit_linked_content_empty"), 6, 4, 2);
    place_plain(global_edit_change_button, 6, 2);

    // One value control shows for each action; the flag actions share the check box.
    global_edit_values = {global_edit_user_groups, global_edit_extra_time, global_edit_yes_no, global_edit_account,
                          global_edit_status,      global_edit_user_type,  global_edit_linked_content};
    // The numbers are positions in global_edit_values, so both lists must change together:
    // set_status maps to 4, which is global_edit_status. Two actions may share a control, as
    // adding to and removing from a user group both use 0.
    global_edit_value_of = {{QStringLiteral("add_to_usergroup"), 0},    {QStringLiteral("remove_from_usergroup"), 0},
                            {QStringLiteral("set_extra_time"), 1},      {QStringLiteral("set_account"), 3},
                            {QStringLiteral("set_status"), 4},          {QStringLiteral("set_user_type"), 5},
                            {QStringLiteral("add_linked_content"), 6},  {QStringLiteral("remove_linked_content"), 6}};
    // Position 2 is global_edit_yes_no. A new flag action gets its check box by being listed in
    // global_edit_flag_actions, with no entry needed above.
    for (const QString& action : global_edit_flag_actions())
        global_edit_value_of.insert(action, 2);

    find_bottom_row->addStretch(5);
    find_bottom_row->addWidget(save_button);
    connect(find_button.data(), &QPushButton::clicked, this, &bw_page_users::find_button_slot);
}

// Fills the grid from individual_fields, with one control appended per cell, so a field's place in
// individual_controls is its row times 4 plus its slot. individual_email, in row 2 and slot 2, is
// at 10. Grid row 0 holds a blank label, fields take rows 1 to 7, buttons row 8, the change
// history row 9 and the results row 10.
void bw_page_users::build_view_tab()
{
    QGridLayout* grid = view_grid;
    grid->setSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral(" "), view_tab), 0, 0);
    individual_group.clear();
    individual_controls.clear();
    for (int row = 0; row < 7; ++row)
    {
        // The row < 3 test must come first: it puts the first three rows in the group without a
        // switch and keeps row - 3 from becoming a negative index. A later row joins when its
        // switch reads exactly 1.
        const bool grouped = row < 3 || page_spec.get_tag_int(QLatin1String(row_switches[row - 3])) == 1;
        for (int slot = 0; slot < 4; ++slot)
        {
            const field_definition& field = individual_fields[row][slot];
            const QString key = QLatin1String(field.key);
            bw_form_control control;
            if (key == QLatin1String("individual_email"))
            {
                // The e-mail field shares its cell with the e-mail details button.
                control = make_control(field.type, key);
                if (control.label)
                    grid->addWidget(control.label, row + 1, 4, Qt::AlignRight);
                auto* holder = new QHBoxLayout();
                if (control.line_edit)
                    holder->addWidget(control.line_edit);
                email_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_email_button_label")),
                                               view_tab);
                email_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_email_button_tooltip")));
                email_button->setFocusPolicy(Qt::NoFocus);
                email_button->hide();
                holder->addWidget(email_button);
                // The holder layout is created without a parent; addLayout hands it to the grid,
                // which then owns it.
                grid->addLayout(holder, row + 1, 5);
            }
            else
                control = place_labelled_control(field.type, grid, key, row + 1, slot * 2, field.span);
            individual_controls.append(control);
            // Fields outside the group are still built and kept in individual_controls, so
            // positions there do not depend on the switches.
            if (grouped)
                individual_group.append(control);
        }
    }

    // The frame's bottom row moves into the grid: four buttons of two columns each.
    history_button->setParent(view_tab);
    save_as_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_save_as_button_label")), view_tab);
    save_as_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_save_as_button_tooltip")));
    activity_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_activity_button_label")), view_tab);
    for (QPushButton* button : {save_as_button.data(), activity_button.data()})
    {
        // Without a focus policy a click leaves the keyboard focus in the field being edited. The
        // buttons start hidden and need an explicit show.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    // removeWidget takes a button out of the row's layout but neither deletes it nor changes its
    // parent, so both can be placed in the grid afterwards.
    view_bottom_row->removeWidget(history_button);
    view_bottom_row->removeWidget(individual_save_button);
    grid->addWidget(history_button, 8, 0, 1, 2);
    grid->addWidget(activity_button, 8, 2, 1, 2);
    grid->addWidget(save_as_button, 8, 4, 1, 2);
    grid->addWidget(individual_save_button, 8, 6, 1, 2);
    max_individual_display = int(page_spec.get_tag_int(QStringLiteral("individual_max_display_level"), 2));
    if (individual_change_history.code_table)
        grid->addWidget(individual_change_history.code_table, 9, 0, 1, 8);
    build_results_area(grid);
    // Gives spare height to the results row, so the field rows above stay compact when the window
    // grows.
    grid->setRowStretch(10, 10);
}

// Builds a scroll area in row 10 of the view grid, holding from top to bottom a clickable heading,
// the filters and an empty result_list_layout for the results. The heading and filters scroll with
// the results, since they share the inner widget.
void bw_page_users::build_results_area(QGridLayout* grid)
{
    results_scroll_area = new QScrollArea(view_tab);
    results_scroll_area->setWidgetResizable(true);
    results_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    results_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_scroll_area->setBackgroundRole(QPalette::Base);
    auto* inner = new QWidget(results_scroll_area);
    results_layout = new QVBoxLayout(inner);
    // The local variable keeps the bw_label type for connecting its clicked signal; results_label
    // is declared as a plain QLabel pointer, which has no such signal.
    auto* label = new bw_label(page_spec.get_tag(QStringLiteral("results_display_label_text")), inner, QStringLiteral("n"));
    connect(label, &bw_label::clicked, this, &bw_page_users::results_display_expand);
    results_label = label;
    QFont label_font = font();
    // pointSize returns -1 for a font sized in pixels, and adding 4 to that would give 3. The
    // lower bound of 1 makes it 5 instead; an ordinary 10-point font becomes 14.
    label_font.setPointSize(qMax(1, label_font.pointSize()) + 4);
    results_label->setFont(label_font);
    results_label->setMaximumHeight(50);
    results_layout->addWidget(results_label);
    auto* filters = new QGridLayout();
    // Positions in this list are not the screen order: 0 type, 1 shortcut, 2 start date, 3 end
    // date, 4 cancelled. The connections below use these numbers, so a new filter belongs at the
    // end.
    results_filters = {
        place_labelled_control(e_form_control_type::combo_box, filters, QStringLiteral("results_display_type"), 0, 0, 1),
        place_labelled_control(e_form_control_type::combo_box, filters, QStringLiteral("results_shortcut"), 1, 2, 1),
        place_labelled_control(e_form_control_type::date_edit, filters, QStringLiteral("results_start_date"), 0, 2, 1),
        place_labelled_control(e_form_control_type::date_edit, filters, QStringLiteral("results_end_date"), 0, 4, 1),
        place_labelled_control(e_form_control_type::check_box, filters, QStringLiteral("results_display_cancelled"), 1,
                               5, 1)};
    results_layout->addLayout(filters);
    if (results_filters.at(0).combo_box)
        connect(results_filters.at(0).combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_page_users::ic_results_type_slot);
    if (results_filters.at(1).combo_box)
        connect(results_filters.at(1).combo_box.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &bw_page_users::results_shortcut_slot);
    if (results_filters.at(4).check_box)
        connect(results_filters.at(4).check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_users::results_display_cancelled_slot);
    result_list_layout = new QVBoxLayout();
    // Stretch 10 against the 1 of the spacer below gives the result list most of the spare height,
    // while the spacer keeps short contents towards the top.
    results_layout->addLayout(result_list_layout, 10);
    results_layout->addStretch(1);
    // The scroll area takes ownership of the inner widget. It is set after the layout has been
    // installed, as QScrollArea requires for the contents to show.
    results_scroll_area->setWidget(inner);
    grid->addWidget(results_scroll_area, 10, 0, 1, 8);
}

// Builds the table for new users with a row of import and create controls beneath it. Nothing is
// connected here; connect_create_tab does that and so has to run afterwards.
void bw_page_users::build_create_tab()
{
    create_tab = new QWidget(this);
    auto* grid = new QGridLayout(create_tab);
    // Two leading columns come before the seven titled ones, nine in total: 0 bwid, 1 blank, 2
    // first name, 3 last name, 4 username, 5 password, 6 user type, 7 email, 8 details.
    QStringList headers{QStringLiteral("bwid"), QStringLiteral(" ")};
    for (const char* key : {"table_header_first_name", "table_header_last_name", "table_header_username",
                            "table_header_password", "table_header_user_type", "table_header_email",
                            "table_header_details"})
        headers.append(page_spec.get_tag(QLatin1String(key)));
    // The table starts with no rows, and its column count comes from the header list, so a title
    // added above needs no second change here.
    create_table = new bw_table_widget(0, headers.size(), create_tab, headers, 2,
                                       page_spec.get_tag(QStringLiteral("user_table_widths")));
    grid->addWidget(create_table, 0, 0, 1, 5);
    import_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_import_button_label")), create_tab);
    import_button->setToolTip(page_spec.get_tag(QStringLiteral("create_import_button_tooltip")));
    grid->addWidget(import_button, 1, 0);
    create_email_users = make_control(e_form_control_type::check_box, QStringLiteral("create_email_users"));
    if (create_email_users.check_box)
        grid->addWidget(create_email_users.check_box, 1, 1);
    create_account_menu = make_control(e_form_control_type::combo_box, QStringLiteral("create_account_menu"));
    if (create_account_menu.combo_box)
        grid->addWidget(create_account_menu.combo_box, 1, 2);
    create_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_button_label")), create_tab);
    create_button->setToolTip(page_spec.get_tag(QStringLiteral("create_button_tooltip")));
    grid->addWidget(create_button, 1, 4);
    // Clicking either button leaves the focus where it was, so a click alone does not make an open
    // cell editor lose focus. Code that reads the table must not count on the click to finish an
    // edit.
    for (QPushButton* button : {import_button.data(), create_button.data()})
        button->setFocusPolicy(Qt::NoFocus);
}

// Shows each find control whose minimum level is at or below the given one, and hides and disables
// the rest. At level 1 the name, username, type, status and group filters show; any text needs
// level 3. The found table's type column follows the same level.
void bw_page_users::show_find_controls(int level)
{
    // Minimum level of each find control.
    const QList<QPair<bw_form_control*, int>> controls = {
        {&find_first_name, 0},    {&find_last_name, 0},      {&find_username, 0},
        {&find_user_type, 1},     {&find_status, 1},         {&find_user_group, 1},
        {&find_accounts, 2},      {&find_student_number, 2}, {&find_linked_content, 2},
        {&find_any_text, 3}};
    for (const auto& control : controls)
    {
        if (control.second <= level)
            control.first->show_and_enable();
        else
            control.first->hide_and_disable();
    }
    // The find controls can be switched without a found table; just the column handling is
    // skipped.
    if (!found_table)
        return;
    const bool type_hidden = level <= 0;
    // The columns are touched when one of them is not in the wanted state. Without this test each
    // call would make the table another pixel narrower.
    if (found_table->isColumnHidden(6) != type_hidden || !found_table->isColumnHidden(7))
    {
        found_table->setColumnHidden(6, type_hidden);
        found_table->setColumnHidden(7, true);
        // Hiding a column does not change the table's size, so the one-pixel change is what gives
        // the table a resize event after its visible columns have changed.
        found_table->resize(found_table->width() - 1, found_table->height());
    }
}

