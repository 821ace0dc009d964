// The content page's view and access tabs: construction, showing one item, display levels and the choice lists.
#include "bw_page_content.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_shown_text.h"
#include "bw_tree_item.h"
#include "e_content_status.h"
#include "e_content_type.h"
#include "e_form_control_type.h"

// Indexed by role number: 0 candidate, 1 tutor, 2 learning manager. The roles array, the three
// course-availability boxes and the C, M and S tabs follow the same order, so a change here must
// be made in each of them. Readers add a dot and a key, so role 1 reads "tutor_access.dependent".
const QStringList bw_page_content::role_prefixes = {QStringLiteral("candidate_access"), QStringLiteral("tutor_access"),
                                                     QStringLiteral("learning_manager_access")};

namespace
{
// Position 0 is Sunday. The same number is the day's column in the access grid and its place in
// available_days, so this order must match day_keys in build_access_tab. Record keys are made from
// it, as in "availability.wed" for day 3.
const char* const day_names[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Without a focus policy a click leaves the keyboard focus where it was, so pressing the button
// does not by itself end the editing of a field.
QPushButton* top_button(const QString& text, QWidget* parent, bool narrow)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    if (narrow)
        button->setMaximumWidth(40);
    return button;
}

// The single space keeps grid row 0 open above the first controls, and the height limit stops that
// row from taking spare space.
QLabel* spacer_label(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral(" "), parent);
    label->setMaximumHeight(30);
    return label;
}

// Shows or hides a control by the tab's level and the kinds it belongs to.
void apply_kind_level(bw_form_control& control, int level, int c_type)
{
    // Tags above 3 are handled as 2, so a control tagged 5 belongs to courses and messages. Tag 1
    // meets no case below and stays with the level for every kind.
    const int tagged = control.tagged > 3 ? 2 : control.tagged;
    // Whatever is neither 0 nor 4 counts as a test here, including the -1 that shown_kind gives
    // when no item is shown.
    const bool course = c_type == 0;
    const bool message = c_type == 4;
    const bool test = !course && !message;
    bool by_level = true;
    switch (tagged)
    {
    case 0: by_level = test; break;
    case 2: by_level = course || message; break;
    case 3: by_level = course; break;
    default: break;
    }
    // The kind outranks the level: a control tagged 3 is hidden for a message (kind 4) even at the
    // highest level, while for a course the level decides.
    if (by_level)
        control.apply_display_level(level);
    else
        control.set_hidden(true);
}

// The overload is named because currentIndexChanged can exist with more than one argument type.
// The signal also comes when the program sets the index, not just on a person's choice, so code
// that fills the controls raises filling around its writes.
void connect_combo(QComboBox* combo, bw_page_content* page, void (bw_page_content::*slot)(int))
{
    if (combo)
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), page, slot);
}

void connect_spin(QSpinBox* spin, bw_page_content* page, void (bw_page_content::*slot)(int))
{
    if (spin)
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), page, slot);
}
} // namespace

// Makes each control from its definition in the page's specification, puts it in the grid and
// connects it. The previous, next and history buttons, view_grid, view_tab and view_bottom_row
// must exist before this runs, since they are used without a check. build_individual_groups has to
// come later, because it copies the controls made here.
void bw_page_content::build_view_tab()
{
    using type = e_form_control_type;
    QGridLayout* grid = view_grid;
    grid->setSpacing(10);

    // Previous and next follow the course order or the found rows, not the frame's record list.
    disconnect(previous_button.data(), nullptr, this, nullptr);
    disconnect(next_button.data(), nullptr, this, nullptr);
    connect(previous_button.data(), &QPushButton::clicked, this, &bw_page_content::display_previous_content);
    connect(next_button.data(), &QPushButton::clicked, this, &bw_page_content::display_next_content);
    previous_button->setText(page_spec.get_tag(QStringLiteral("individual_previous_content_label")));
    previous_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_previous_content_tooltip")));
    next_button->setText(page_spec.get_tag(QStringLiteral("individual_next_content_label")));
    next_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_next_content_tooltip")));
    history_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_history_button_tooltip")));

    grid->addWidget(spacer_label(view_tab), 0, 0);
    // The name field is connected by textEdited, which comes from typing and not from text set by
    // the program, so showing an item does not reach ic_name_slot that way.
    individual_name = make_control(type::line_edit, QStringLiteral("individual_name"));
    place(individual_name, individual_name.line_edit, grid, 1, 0, 1);
    if (individual_name.line_edit)
        connect(individual_name.line_edit.data(), &QLineEdit::textEdited, this, &bw_page_content::ic_name_slot);
    show_queued_text_when_left(individual_name.line_edit, QStringLiteral("name"));
    individual_sort_order = make_control(type::spin_box, QStringLiteral("individual_sort_order"), QStringLiteral(" "));
    place(individual_sort_order, individual_sort_order.spin_box, grid, 1, 2, 1);
    connect_spin(individual_sort_order.spin_box, this, &bw_page_content::ic_sort_order_slot);
    individual_development_status =
        make_control(type::combo_box, QStringLiteral("individual_development_status"), QStringLiteral(" "));
    place(individual_development_status, individual_development_status.combo_box, grid, 1, 4, 1);
    connect_combo(individual_development_status.combo_box, this, &bw_page_content::ic_development_status_slot);
    individual_status = make_control(type::combo_box, QStringLiteral("individual_status"), QStringLiteral(" "));
    place(individual_status, individual_status.combo_box, grid, 1, 6, 1);
    connect_combo(individual_status.combo_box, this, &bw_page_content::ic_status_slot);
    individual_type = make_control(type::combo_box, QStringLiteral("individual_type"), QStringLiteral(" "));
    place(individual_type, individual_type.combo_box, grid, 1, 8, 1);
    connect_combo(individual_type.combo_box, this, &bw_page_content::ic_type_slot);
    // The view tab's own controls answer to no dispatch by name.
    for (QWidget* widget : {static_cast<QWidget*>(individual_sort_order.spin_box.data()),
                            static_cast<QWidget*>(individual_development_status.combo_box.data()),
                            static_cast<QWidget*>(individual_status.combo_box.data()),
                            static_cast<QWidget*>(individual_type.combo_box.data())})
    {
        // With an empty name the widget never matches in focus_object_name, which then goes on to
        // look at its parents.
        if (widget)
            widget->setObjectName(QString());
    }

    individual_description = make_control(type::text_edit, QStringLiteral("individual_description"));
    if (individual_description.label)
        grid->addWidget(individual_description.label, 2, 0, Qt::AlignRight | Qt::AlignTop);
    individual_notes = make_control(type::text_edit, QStringLiteral("individual_notes"));
    individual_course_content_box = make_control(type::list_table, QStringLiteral("individual_course_content_box"));
    // Description, notes and the course's content list share one box instead of grid columns. A
    // hidden widget takes no room in a box layout, so when the item's kind or the level hides one
    // of them the others spread into its place, at 2 to 2 to 3.
    auto* row_box = new QHBoxLayout();
    if (individual_description.text_edit)
    {
        row_box->addWidget(individual_description.text_edit, 2, Qt::AlignTop);
        // Unlike the name field's textEdited, textChanged also comes when the program sets the
        // text, so this slot is reached during a display too.
        connect(individual_description.text_edit.data(), &QTextEdit::textChanged, this,
                &bw_page_content::ic_description_slot);
    }
    if (individual_notes.label)
        row_box->addWidget(individual_notes.label, 0, Qt::AlignTop);
    if (individual_notes.text_edit)
    {
        row_box->addWidget(individual_notes.text_edit, 2, Qt::AlignTop);
        connect(individual_notes.text_edit.data(), &QTextEdit::textChanged, this, &bw_page_content::ic_notes_slot);
    }
    if (individual_course_content_box.list_table)
    {
        row_box->addWidget(individual_course_content_box.list_table, 3);
        connect(individual_course_content_box.list_table.data(), &QTableWidget::cellChanged, this,
                &bw_page_content::ic_course_content_slot);
    }
    grid->addLayout(row_box, 2, 1, 2, 5);
    individual_accounts_box = make_control(type::list_table, QStringLiteral("individual_accounts_box"));
    if (individual_accounts_box.label)
        grid->addWidget(individual_accounts_box.label, 2, 6, Qt::AlignRight | Qt::AlignTop);
    if (individual_accounts_box.list_table)
    {
        // The table moves one column left when it has no caption: with one it covers columns 7 to
        // 10, without one 6 to 9.
        grid->addWidget(individual_accounts_box.list_table, 2, individual_accounts_box.label ? 7 : 6, 2, 4);
        connect(individual_accounts_box.list_table.data(), &QTableWidget::cellChanged, this,
                &bw_page_content::ic_account_id_slot);
    }
    grid->setRowMinimumHeight(4, 10);

    individual_pass_category_label = make_control(type::label, QStringLiteral("individual_pass_category_label"));
    grid->addWidget(individual_pass_category_label.text_label, 5, 0, 1, 10);
    individual_pass_category =
        make_control(type::pass_category_table, QStringLiteral("individual_pass_category"));
    if (individual_pass_category.pass_category_table)
        grid->addWidget(individual_pass_category.pass_category_table, 6, 0, 2, 10);
    grid->setRowMinimumHeight(8, 10);
    individual_advanced_label = make_control(type::label, QStringLiteral("individual_advanced_label"));
    grid->addWidget(individual_advanced_label.text_label, 9, 0, 1, 10);

    individual_valid_for_type =
        make_control(type::combo_box, QStringLiteral("individual_valid_for_type"), QStringLiteral(" "));
    if (individual_valid_for_type.combo_box)
        individual_valid_for_type.combo_box->setObjectName(QString());
    if (individual_valid_for_type.label)
        grid->addWidget(individual_valid_for_type.label, 10, 0, Qt::AlignRight);
    individual_valid_for = make_control(type::spin_box, QStringLiteral("individual_valid_for"));
    bw_form_control::singular_suffix(individual_valid_for.spin_box,
                                     page_spec.get_tag(QStringLiteral("valid_for_day_suffix")));
    individual_valid_from = make_control(type::date_edit, QStringLiteral("individual_valid_from"));
    individual_valid_until = make_control(type::date_edit, QStringLiteral("individual_valid_until"));
    // These labels take the place of the edits for two of the validity types:
    // valid_for_type_details shows the days label for type 3 and the two default labels for type
    // 4.
    valid_for_days_label.build(view_tab, type::label, QString());
    valid_from_default_label.build(view_tab, type::label, QString());
    valid_until_default_label.build(view_tab, type::label, QString());
    // The controls of all validity types stand side by side in one row. valid_for_type_details
    // hides them and brings back those of the chosen type, and the hidden ones take no space.
    auto* validity_box = new QHBoxLayout();
    for (const bw_form_control* control : {&individual_valid_for_type, &individual_valid_for, &individual_valid_from,
                                           &individual_valid_until, &valid_for_days_label, &valid_from_default_label,
                                           &valid_until_default_label})
    {
        // The type's own caption is already in grid column 0, and adding it here would move it.
        // The comparison is by address, which works because the list holds pointers to the members
        // themselves.
        if (control != &individual_valid_for_type && control->label)
            validity_box->addWidget(control->label);
        if (QWidget* widget = control_widget(*control))
            validity_box->addWidget(widget);
    }
    grid->addLayout(validity_box, 10, 1, 1, 5);
    connect_combo(individual_valid_for_type.combo_box, this, &bw_page_content::ic_valid_for_type_slot);
    connect_spin(individual_valid_for.spin_box, this, &bw_page_content::ic_valid_for_slot);
    if (individual_valid_from.date_edit)
        connect(individual_valid_from.date_edit.data(), &QDateEdit::dateChanged, this,
                &bw_page_content::ic_valid_from_slot);
    if (individual_valid_until.date_edit)
        connect(individual_valid_until.date_edit.data(), &QDateEdit::dateChanged, this,
                &bw_page_content::ic_valid_until_slot);
    individual_proxy = make_control(type::check_box, QStringLiteral("individual_proxy"));
    place(individual_proxy, individual_proxy.check_box, grid, 10, 6, 2);
    if (individual_proxy.check_box)
        connect(individual_proxy.check_box.data(), &QCheckBox::stateChanged, this, &bw_page_content::ic_proxy_slot);

    individual_inherited_label = make_control(type::label, QStringLiteral("individual_inherited_label"));
    grid->addWidget(individual_inherited_label.text_label, 11, 0, 1, 10);
    individual_lend_settings = make_control(type::check_box, QStringLiteral("individual_lend_settings"));
    // Across the row: in two columns its text made the name column wider
    // than the window at the highest level.
    place(individual_lend_settings, individual_lend_settings.check_box, grid, 12, 0, 6);

    auto* borrow_grid = new QGridLayout();
    // One row for each borrowing choice: the member to fill, the two names given to make_control,
    // and the place in the grid. Columns go in steps of two to leave room for a caption beside
    // each combo. The six share one slot, and their object names are kept, unlike those of the
    // combos cleared above.
    const struct
    {
        bw_form_control* control;
        const char* key;
        const char* name;
        int row;
        int column;
    } borrows[] = {
        {&individual_advanced_borrow, "individual_advanced_borrow", "advanced_borrow", 0, 0},
        {&individual_pass_categories_borrow, "individual_pass_categories_borrow", "pass_categories_borrow", 0, 2},
        {&individual_availability_borrow, "individual_availability_borrow", "availability_borrow", 1, 0},
        {&individual_access_borrow, "individual_access_borrow", "access_borrow", 1, 2},
        {&individual_pass_rules_borrow, "individual_pass_rules_borrow", "pass_rules_borrow", 2, 0},
        {&individual_options_and_buttons_borrow, "individual_options_and_buttons_borrow", "options_and_buttons_borrow",
         2, 2}};
    for (const auto& borrow : borrows)
    {
        *borrow.control =
            make_control(type::combo_box, QString::fromLatin1(borrow.key), QString::fromLatin1(borrow.name));
        place(*borrow.control, borrow.control->combo_box, borrow_grid, borrow.row, borrow.column, 1);
        connect_combo(borrow.control->combo_box, this, &bw_page_content::ic_access_value_slot);
    }
    grid->addLayout(borrow_grid, 13, 0, 1, 10);
    // The empty row 15 takes the spare height, so the rows above stay together at the top when the
    // window grows.
    grid->setRowStretch(15, 1);

    show_user_groups_button =
        new QPushButton(page_spec.get_tag(QStringLiteral("individual_show_user_groups_button_label")), view_tab);
    show_user_groups_button->setToolTip(page_spec.get_tag(QStringLiteral("individual_show_user_groups_button_tooltip")));
    show_user_groups_button->setFocusPolicy(Qt::NoFocus);
    connect(show_user_groups_button.data(), &QPushButton::clicked, this,
            &bw_page_content::show_linked_user_groups_slot);
    // Position 0 puts the button to the left of what the bottom row already holds.
    view_bottom_row->insertWidget(0, show_user_groups_button);
}

// Builds the tab with its own navigation and level buttons, then the seven days, the course boxes
// and one page for each role. Previous and next go to the same slots as on the view tab, so both
// tabs move through one sequence. title_label must exist already, because its font is taken over.
void bw_page_content::build_access_tab()
{
    using type = e_form_control_type;
    access_tab = new QWidget(this);
    auto* layout = new QVBoxLayout(access_tab);
    auto* top_row = new QHBoxLayout();
    access_previous_button =
        top_button(page_spec.get_tag(QStringLiteral("individual_previous_content_label")), access_tab, false);
    access_next_button =
        top_button(page_spec.get_tag(QStringLiteral("individual_next_content_label")), access_tab, false);
    access_minus_button = top_button(QStringLiteral("-"), access_tab, true);
    access_plus_button = top_button(QStringLiteral("+"), access_tab, true);
    // Nothing is shown yet, so these start disabled. display_individual enables previous and next,
    // and apply_individual_access_display_level enables minus once the level is above 0.
    for (QPushButton* button : {access_previous_button.data(), access_next_button.data(), access_minus_button.data()})
        button->setDisabled(true);
    access_title_label = new QLabel(access_tab);
    access_title_label->setFont(title_label->font());
    access_title_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    top_row->addWidget(access_previous_button);
    top_row->addWidget(access_next_button);
    top_row->addStretch(5);
    top_row->addWidget(access_title_label);
    top_row->addStretch(5);
    top_row->addWidget(access_minus_button);
    top_row->addWidget(access_plus_button);
    layout->addLayout(top_row);
    connect(access_previous_button.data(), &QPushButton::clicked, this, &bw_page_content::display_previous_content);
    connect(access_next_button.data(), &QPushButton::clicked, this, &bw_page_content::display_next_content);
    connect(access_minus_button.data(), &QPushButton::clicked, this,
            &bw_page_content::individual_access_hide_button_slot);
    connect(access_plus_button.data(), &QPushButton::clicked, this,
            &bw_page_content::individual_access_show_button_slot);

    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->addWidget(spacer_label(access_tab), 0, 0);
    individual_available_label = make_control(type::label, QStringLiteral("individual_available_label"));
    grid->addWidget(individual_available_label.text_label, 1, 0);
    const QStringList day_keys = {QStringLiteral("individual_available_sun"), QStringLiteral("individual_available_mon"),
                                  QStringLiteral("individual_available_tue"), QStringLiteral("individual_available_wed"),
                                  QStringLiteral("individual_available_thu"), QStringLiteral("individual_available_fri"),
                                  QStringLiteral("individual_available_sat")};
    // The three lists are appended to below, so they are emptied first. show_view_values uses a
    // position in available_days as an index into day_names, and an eighth entry would read past
    // the end of the names.
    available_days.clear();
    available_starts.clear();
    available_ends.clear();
    for (int day = 0; day < 7; ++day)
    {
        // The name is also the key in the item's record: day 3 gives "availability.wed", and its
        // times use "availability.wed_start" and "availability.wed_end".
        const QString name = QStringLiteral("availability.") + QString::fromLatin1(day_names[day]);
        bw_form_control combo = make_control(type::combo_box, day_keys.at(day), name);
        place(combo, combo.combo_box, grid, 2, day, 1, true);
        connect_combo(combo.combo_box, this, &bw_page_content::ic_available_value_slot);
        available_days.append(combo);
        bw_form_control start = make_control(type::time_edit, QStringLiteral("individual_available_start_time_edit"),
                                             name + QStringLiteral("_start"));
        bw_form_control end = make_control(type::time_edit, QStringLiteral("individual_available_end_time_edit"),
                                           name + QStringLiteral("_end"));
        for (bw_form_control* edit : {&start, &end})
        {
            // One definition for seven edits: their captions would repeat.
            if (edit->label)
                edit->label->deleteLater();
            // The pointer is cleared before the control is copied into the lists, so no copy
            // refers to the label, which deleteLater removes once control is back in the event
            // loop.
            edit->label = nullptr;
            if (edit->time_edit)
                connect(edit->time_edit.data(), &QTimeEdit::timeChanged, this,
                        &bw_page_content::ic_available_time_slot);
        }
        grid->addWidget(start.time_edit, 4, day);
        grid->addWidget(end.time_edit, 5, day);
        available_starts.append(start);
        available_ends.append(end);
    }
    grid->setRowMinimumHeight(6, 10);
    individual_access_label = make_control(type::label, QStringLiteral("individual_access_label"));
    grid->addWidget(individual_access_label.text_label, 7, 0);
    individual_course_c_availability = make_control(type::check_box, QStringLiteral("individual_course_c_availability"));
    place(individual_course_c_availability, individual_course_c_availability.check_box, grid, 8, 2, 2);
    individual_course_m_availability = make_control(type::check_box, QStringLiteral("individual_course_m_availability"));
    place(individual_course_m_availability, individual_course_m_availability.check_box, grid, 8, 4, 2);
    individual_course_s_availability = make_control(type::check_box, QStringLiteral("individual_course_s_availability"));
    place(individual_course_s_availability, individual_course_s_availability.check_box, grid, 8, 6, 1);
    if (individual_course_c_availability.check_box)
        connect(individual_course_c_availability.check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_content::ic_availability_c_slot);
    if (individual_course_m_availability.check_box)
        connect(individual_course_m_availability.check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_content::ic_availability_m_slot);
    if (individual_course_s_availability.check_box)
        connect(individual_course_s_availability.check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_content::ic_availability_s_slot);
    individual_access_tabs = make_control(type::tab_widget, QStringLiteral("individual_access_tabs"));
    if (individual_access_tabs.tab_widget)
    {
        grid->addWidget(individual_access_tabs.tab_widget, 9, 0, 2, 7);
        const QStringList titles = {QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("S")};
        for (int role = 0; role < 3; ++role)
        {
            // The page needs no parent here because addTab makes the tab widget its owner. Tabs
            // are added in role order, so a tab's index is its role number, and display_individual
            // relies on that when it disables tabs 1 and 2.
            auto* page = new QWidget();
            individual_access_tabs.tab_widget->addTab(page, titles.at(role));
            build_role_tab(role, page);
        }
        individual_access_tabs.tab_widget->setCurrentIndex(0);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(0);
    access_save_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_save_button_label")), access_tab);
    access_save_button->setFocusPolicy(Qt::NoFocus);
    connect(access_save_button.data(), &QPushButton::clicked, this, &bw_admin_page::save_button_slot);
    bottom->addWidget(access_save_button);
    layout->addLayout(bottom);
}

// Fills roles[role] and its page through three helpers, one for each sort of control. The
// definition keys are the same for the three roles, so one definition serves three controls, and
// only the entry in roles and the parent page tell them apart.
void bw_page_content::build_role_tab(int role, QWidget* page)
{
    using type = e_form_control_type;
    // This must be a reference: the helpers assign the new controls through it, and with a copy
    // the member would stay empty.
    role_access_controls& r = roles[role];
    auto* grid = new QGridLayout(page);
    // make_control builds on the page; the role page takes the widgets over.
    auto combo = [&](bw_form_control& control, const char* key, const char* name, int row, int column, int span) {
        control = make_control(type::combo_box, QString::fromLatin1(key), QString::fromLatin1(name));
        if (control.label)
            control.label->setParent(page);
        if (control.combo_box)
            control.combo_box->setParent(page);
        place(control, control.combo_box, grid, row, column, span);
        connect_combo(control.combo_box, this, &bw_page_content::ic_access_value_slot);
    };
    auto spin = [&](bw_form_control& control, const char* key, const char* name, int row, int column, int span) {
        control = make_control(type::spin_box, QString::fromLatin1(key), QString::fromLatin1(name));
        if (control.label)
            control.label->setParent(page);
        if (control.spin_box)
            control.spin_box->setParent(page);
        place(control, control.spin_box, grid, row, column, span);
        connect_spin(control.spin_box, this, &bw_page_content::ic_access_value_slot);
    };
    // The slot is a parameter because the three link fields each have their own, whereas the
    // combos and spin boxes of a role share ic_access_value_slot.
    auto line = [&](bw_form_control& control, const char* key, int row, void (bw_page_content::*slot)(QString)) {
        control = make_control(type::line_edit, QString::fromLatin1(key));
        if (control.label)
            control.label->setParent(page);
        if (control.line_edit)
        {
            control.line_edit->setParent(page);
            control.line_edit->setMaxLength(1000);
            connect(control.line_edit.data(), &QLineEdit::textEdited, this, slot);
            // Left, a link shows the fields a save sends: typed with too few
            // fields, or with a comma inside a value, its text reads otherwise.
            QObject* self = this;
            // editingFinished comes on Enter as well as when the focus leaves. The pointer is
            // captured as a QObject so that the cast inside can tell whether the page part of the
            // object still exists.
            connect(control.line_edit.data(), &QLineEdit::editingFinished, this, [self, role] {
                // A page taking its widgets down loses the focus too: it is a page no more by then.
                auto* content = qobject_cast<bw_page_content*>(self);
                // Nothing is rewritten during a display, and the index is checked because
                // show_external_summaries reads content_list at current_index without a check of
                // its own.
                if (!content || content->filling || content->current_index < 0
                    || content->current_index >= content->content_list.size())
                    return;
                // The test above has already left when filling was on, so setting it to false
                // afterwards restores what was there.
                content->filling = true;
                content->show_external_summaries(role);
                content->filling = false;
            });
        }
        place(control, control.line_edit, grid, row, 0, 4);
    };
    // The left side runs down rows 0 to 8. On the right the dependency settings take rows 0 to 2
    // and the content list rows 3 to 8, and the three external links lie below in rows 9 to 11. A
    // new setting has to fit round these spans.
    combo(r.available, "individual_ca_available", "availability", 0, 0, 1);
    spin(r.dependent, "individual_ca_dependent", "dependent", 0, 2, 2);
    combo(r.view_result, "individual_ca_view_result", "view_result", 1, 0, 1);
    combo(r.dependent_level, "individual_ca_dependent_level", "dependent_level", 1, 2, 2);
    combo(r.verification, "individual_ca_verification", "verification", 2, 0, 1);
    spin(r.dependent_time_number, "individual_ca_dependent_time_number", "dependent_time_number", 2, 2, 1);
    combo(r.dependent_time_period, "individual_ca_dependent_time_period", "dep_time_period", 2, 4, 1);
    combo(r.verification_options, "individual_ca_verification_options", "verification_options", 3, 0, 1);
    r.content_box = make_control(type::list_table, QStringLiteral("individual_ca_content_box"));
    if (r.content_box.label)
        r.content_box.label->setParent(page);
    if (r.content_box.list_table)
    {
        r.content_box.list_table->setParent(page);
        // Tracked first, by the table itself: sender() walks every connection to the page.
        QTableWidget* table = r.content_box.list_table;
        connect(table, &QTableWidget::cellChanged, this,
                [this, table](int row, int column) { track_choice_tick(table, row, column); });
        // Qt calls slots in the order they were connected, so the set of ticked rows already holds
        // the change when this slot runs.
        connect(table, &QTableWidget::cellChanged, this, &bw_page_content::ic_access_dep_content_slot);
        if (r.content_box.label)
        {
            grid->addWidget(r.content_box.label, 3, 2, Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(r.content_box.list_table, 3, 3, 6, 3);
        }
        else
            grid->addWidget(r.content_box.list_table, 3, 2, 6, 3);
    }
    combo(r.ap_override, "individual_ca_ap_override", "ap_override", 4, 0, 1);
    combo(r.override_options, "individual_ca_override_options", "ap_override_options", 5, 0, 1);
    combo(r.pdf_certificate, "individual_ca_pdf_certificate", "pdf_results_certificate", 6, 0, 1);
    combo(r.pdf_display_results_text, "individual_ca_pdf_display_results_text", "pdf_results_text", 7, 0, 1);
    combo(r.pdf_results_text_detail, "individual_ca_pdf_results_text_detail", "pdf_results_detail", 8, 0, 1);
    line(r.external_access, "individual_ca_external_access", 9, &bw_page_content::ic_access_external_slot);
    line(r.external_result, "individual_ca_external_result", 10, &bw_page_content::ic_result_external_slot);
    line(r.external_amend, "individual_ca_external_amend", 11, &bw_page_content::ic_amend_external_slot);
}

// Collects copies of the controls into groups for clearing, locking, explaining and display
// levels. A copy points at the same widgets as the member, so acting on a group acts on the tab.
// It must run after both tabs are built, since a copy taken earlier would point at nothing.
void bw_page_content::build_individual_groups()
{
    advanced_group = {individual_proxy, individual_valid_for_type, individual_valid_for, individual_valid_from,
                      individual_valid_until};
    // This group is built by appending, unlike its neighbours that start with an assignment, so it
    // is emptied first and a second run does not double it.
    availability_group.clear();
    for (const QVector<bw_form_control>* list : {&available_days, &available_starts, &available_ends})
    {
        for (const bw_form_control& control : *list)
            availability_group.append(control);
    }
    pass_category_group = {individual_pass_category};
    const QList<bw_form_control> borrow_controls = {individual_availability_borrow,   individual_access_borrow,
                                                    individual_advanced_borrow,       individual_pass_categories_borrow,
                                                    individual_pass_rules_borrow, individual_options_and_buttons_borrow};
    const QList<bw_form_control> course_boxes = {individual_course_c_availability, individual_course_m_availability,
                                                 individual_course_s_availability};
    // Only the candidate role's controls join the editable group. The other two roles need no
    // entry, because display_individual disables their whole tabs when the settings are locked.
    const role_access_controls& first = roles[0];
    // The course content and dependent content lists lock by lock_choice_list.
    editable_group = {individual_description, individual_notes,    individual_accounts_box,
                      individual_proxy, individual_valid_for_type,
                      individual_valid_for,   individual_valid_from, individual_valid_until,
                      individual_lend_settings};
    editable_group += borrow_controls;
    editable_group += availability_group;
    editable_group += course_boxes;
    editable_group += {first.available,         first.dependent,         first.dependent_level,
                       first.verification,      first.dependent_time_number, first.dependent_time_period,
                       first.verification_options, first.ap_override,
                       first.override_options,  first.pdf_certificate,   first.pdf_display_results_text,
                       first.pdf_results_text_detail, first.external_access};

    // This group is cleared and locked as one. The role controls are left out because
    // show_role_access locks them with the access borrowing taken into account, and the content
    // lists because lock_choice_list keeps track of their state.
    individual_group = {individual_name,          individual_sort_order,     individual_development_status,
                        individual_status,        individual_type,           individual_description,
                        individual_notes,         individual_accounts_box,
                        individual_pass_category_label, individual_pass_category, individual_advanced_label,
                        individual_proxy,         individual_valid_for_type, individual_valid_for,
                        individual_valid_from,    individual_valid_until,    individual_inherited_label,
                        individual_lend_settings};
    individual_group += borrow_controls;
    individual_group.append(individual_available_label);
    individual_group += availability_group;
    individual_group.append(individual_access_label);
    individual_group += course_boxes;

    // The validity details and the borrowing combos are missing on purpose: valid_for_type_details
    // and apply_lend_settings decide whether those are seen, and the plain level rule would work
    // against them.
    view_level_group = {individual_name,          individual_sort_order,     individual_development_status,
                        individual_status,        individual_type,           individual_description,
                        individual_notes,         individual_accounts_box,   individual_course_content_box,
                        individual_pass_category_label, individual_pass_category, individual_advanced_label,
                        individual_proxy,         individual_valid_for_type, individual_inherited_label,
                        individual_lend_settings};
    // The days are here but not their start and end times, whose visibility hangs on each day's
    // choice and is set by apply_availability_times.
    access_level_group = {individual_available_label};
    for (const bw_form_control& day : available_days)
        access_level_group.append(day);
    access_level_group.append(individual_access_label);
    access_level_group += course_boxes;
    access_level_group.append(individual_access_tabs);
    for (const role_access_controls& role : roles)
        access_level_group += {role.external_access, role.external_result, role.external_amend};
}

QString bw_page_content::shown_record_value(const QString& key) const
{
    return shown_value(key);
}

// Gives -1 when current_index points at no entry, so a caller can ask for the kind without
// checking the index first. 0 is a course and 4 a message.
int bw_page_content::shown_kind() const
{
    return current_index >= 0 && current_index < content_list.size() ? content_list.at(current_index).c_type : -1;
}

// Writes the role's three links as lines of captions and values, parted by commas. The index must
// be valid on entry. A tag with no value still leaves its caption, as in "Port:,", so the number
// and order of the fields stay the same.
void bw_page_content::show_external_summaries(int role)
{
    const QString p = role_prefixes.value(role) + QLatin1Char('.');
    // The links as a save sends them: this person's unsent edits over the stored record.
    const bw_tag_record record = with_unsent_edits(shown_bwid(), content_list.at(current_index).record);
    auto v = [&](const char* key) { return record.get_tag(p + QString::fromLatin1(key)); };
    role_access_controls& r = roles[role];
    r.external_access.set_value(QString(),
                                QStringLiteral("Active:") + v("external_approval") + QStringLiteral(",Host:")
                                    + v("external_host") + QStringLiteral(",External System Name:")
                                    + v("external_system_name") + QStringLiteral(",Call:") + v("external_call")
                                    + QStringLiteral(",Port:") + v("external_port") + QStringLiteral(",Content ID:")
                                    + v("external_id") + QStringLiteral(",Response Tag:") + v("external_response_tag")
                                    + QStringLiteral(",Yes Value:") + v("external_yes_tag")
                                    + QStringLiteral(",Feedback Tag:") + v("external_feedback_tag"));
    // With "yes", "/r" and "ok" stored this reads "Active:yes,Call:/r,Accepted Value:ok,". The
    // comma at the end belongs to the text here and in the amend line, but not in the access line
    // above.
    r.external_result.set_value(QString(), QStringLiteral("Active:") + v("external_result") + QStringLiteral(",Call:")
                                               + v("external_result_call") + QStringLiteral(",Accepted Value:")
                                               + v("external_result_yes_tag") + QStringLiteral(","));
    r.external_amend.set_value(QString(), QStringLiteral("Active:") + v("external_amend") + QStringLiteral(",Call:")
                                              + v("external_amend_call") + QStringLiteral(",Accepted Value:")
                                              + v("external_amend_yes_tag") + QStringLiteral(","));
}

// Shows the role's values and then sets the locks. The content list has a lock of its own because
// the candidate's list can be locked while the rest of the role stays open, as happens without a
// server connection.
void bw_page_content::show_role_access(int role, bool locked, bool list_locked)
{
    show_role_values(role);
    role_access_controls& r = roles[role];
    bw_form_control* course_box[] = {&individual_course_c_availability, &individual_course_m_availability,
                                     &individual_course_s_availability};
    for (bw_form_control* control :
         {&r.available, &r.view_result, &r.pdf_display_results_text, &r.pdf_results_text_detail, &r.verification,
          &r.verification_options, &r.ap_override, &r.override_options, &r.pdf_certificate, &r.dependent,
          &r.dependent_level, &r.dependent_time_number, &r.dependent_time_period, &r.external_access,
          &r.external_result, &r.external_amend})
        control->set_disabled(locked);
    // The course-availability box writes the role's "view": borrowed with the rest.
    course_box[role]->set_disabled(locked);
    lock_choice_list(r.content_box, list_locked);
}

// Translates the role's tags into what the controls offer. Several controls stand for two tags at
// once, so a change to a choice here has to agree with the code that writes those tags. The index
// must be valid, and the content list must be filled before its ticks can be shown.
void bw_page_content::show_role_values(int role)
{
    const QString p = role_prefixes.value(role) + QLatin1Char('.');
    const bw_tag_record record = record_as_shown(content_list.at(current_index));
    auto v = [&](const char* key) { return record.get_tag(p + QString::fromLatin1(key)); };
    role_access_controls& r = roles[role];
    // "no" in the view tag outranks the stored availability: with view "no" and available "yes"
    // the combo gets "view_unseen" and the course box "0". An empty view tag counts as seen, so
    // the box gets "1".
    const bool unseen = v("view") == QLatin1String("no");
    r.available.set_value(QString(), unseen ? QStringLiteral("view_unseen") : v("available"));
    bw_form_control* course_box[] = {&individual_course_c_availability, &individual_course_m_availability,
                                     &individual_course_s_availability};
    course_box[role]->set_value(QString(), unseen ? QStringLiteral("0") : QStringLiteral("1"));
    // The step-through tag wins: when it is "yes" the combo shows "yes_and_step", whatever
    // view_result holds.
    r.view_result.set_value(QString(), v("allow_results_step_through") == QLatin1String("yes")
                                           ? QStringLiteral("yes_and_step")
                                           : v("view_result"));
    r.pdf_display_results_text.set_value(QString(), v("pdf_display_results_text"));
    r.pdf_results_text_detail.set_value(QString(), v("pdf_results_text_detail"));
    r.verification.set_value(QString(), v("verification"));
    // One choice stands for two tags, joined by an underscore: password "yes" and identity line
    // "no" select "yes_no". With both empty the value is a lone "_".
    r.verification_options.set_value(QString(),
                                     v("verification_password") + QLatin1Char('_') + v("verification_id_line"));
    r.ap_override.set_value(QString(), v("access_problem_override_verification"));
    // Joined in the same way: the demand for an explanation comes first and the password block
    // second, and the order matters for finding the choice.
    r.override_options.set_value(QString(), v("access_problem_demand_explanation") + QLatin1Char('_')
                                                + v("access_problem_block_verification_password"));
    r.pdf_certificate.set_value(QString(), v("pdf_results_certificate"));
    r.dependent.set_value(QString(), v("dependent"));
    r.dependent_level.set_value(QString(), v("dependent_level"));
    r.dependent_time_number.set_value(QString(), v("dependent_time_number"));
    r.dependent_time_period.set_value(QString(), v("dependent_time_period"));
    show_choice_ticks(r.content_box, v("dependent_content"));
    show_external_summaries(role);
}

// The argument has two meanings. With a course order it is a position: for the order A, B, C the
// id "2" shows C and sets navigation_position to 2, while "3" or a text that is no number shows
// nothing. Without a course order it is the bwid itself.
void bw_page_content::view_button_slot(QString id)
{
    filling = true;
    stop_sparkle();
    // This has to come before the controls are cleared, while they still hold the values of the
    // item being left.
    check_for_save(true);
    for (bw_form_control& control : individual_group)
        control.clear();
    QString bwid = id;
    if (!course_order.isEmpty())
    {
        bool ok = false;
        const int position = id.toInt(&ok);
        if (!ok || position < 0 || position >= course_order.size())
        {
            filling = false;
            return;
        }
        navigation_position = position;
        bwid = course_order.at(position);
    }
    display_individual(bwid);
    release_notice_if_left();
    if (current_index < 0 || !tab_widget)
        return;
    // The tab change below is the program's own, so listeners to the tab widget's signals are not
    // told of it. The page itself still switches.
    const QSignalBlocker quiet(tab_widget);
    int tab = tab_widget->indexOf(view_tab);
    // An item with screens opens on the content tab used last, provided that tab exists and is
    // enabled. With last_content_tab at 3 a test opens on tab 3, while a course opens on the view
    // tab. Should the view tab not be found, indexOf gives -1 and the first tab is taken.
    if (content_kinds::has_screens(shown_kind()) && last_content_tab > 0 && last_content_tab < tab_widget->count()
        && tab_widget->isTabEnabled(last_content_tab))
        tab = last_content_tab;
    tab_widget->setCurrentIndex(tab < 0 ? 0 : tab);
}

// The View tab's controls of the item, from its record as shown.
void bw_page_content::show_view_values(const bw_tag_record& record)
{
    // The fallback is used when the tag is empty, so an item without a sort order shows 50. A null
    // fallback lets the empty value through, which clears the control.
    auto stored = [&](const char* key, const char* fallback) {
        const QString value = record.get_tag(QString::fromLatin1(key));
        return value.isEmpty() && fallback ? QString::fromLatin1(fallback) : value;
    };
    individual_name.set_value(QString(), stored("name", nullptr));
    individual_description.set_value(QString(), stored("description", nullptr));
    // Line breaks in the notes are stored as the word "bwreturn", so they are turned back into
    // real ones for the editor.
    individual_notes.set_value(QString(), stored("notes", nullptr).replace(QStringLiteral("bwreturn"),
                                                                          QStringLiteral("\n")));
    individual_status.set_value(QString(), stored("status", nullptr));
    individual_development_status.set_value(QString(), stored("development_status", nullptr));
    individual_type.set_value(QString(), stored("c_type", nullptr));
    // The last argument names the tag round each account in the stored list, the same "<a>" form
    // that display_individual compares for ownership.
    individual_accounts_box.set_value(QString(), stored("account_id", nullptr), QStringLiteral("a"));
    individual_sort_order.set_value(QString(), stored("sort_order", "50"));
    individual_proxy.set_value(QString(), stored("proxy", nullptr));
    individual_valid_for_type.set_value(QString(), stored("valid_for_type", "0"));
    individual_valid_for.set_value(QString(), stored("valid_for", "0"));
    individual_valid_until.set_value(QString(), stored("valid_until", "20200101"));
    individual_valid_from.set_value(QString(), stored("valid_from", "20000101"));
    individual_pass_category.set_value(QString(), stored("pass_category", nullptr));
    // Ticks go through show_choice_ticks, which unticks just the rows it knows to be ticked, so a
    // long list is not walked for each item shown.
    show_choice_ticks(individual_course_content_box, stored("linked_content", nullptr));
    individual_lend_settings.set_value(QString(), stored("lend_settings", nullptr));
    show_borrow(individual_availability_borrow, stored("availability_borrow", nullptr));
    show_borrow(individual_access_borrow, stored("access_borrow", nullptr));
    show_borrow(individual_pass_categories_borrow, stored("pass_categories_borrow", nullptr));
    show_borrow(individual_advanced_borrow, stored("advanced_borrow", nullptr));
    show_borrow(individual_pass_rules_borrow, stored("pass_rules_borrow", nullptr));
    show_borrow(individual_options_and_buttons_borrow, stored("options_and_buttons_borrow", nullptr));
    // The three lists are filled together in build_access_tab, so the length of the first holds
    // for the other two. Before that build the loop does nothing.
    for (int day = 0; day < available_days.size(); ++day)
    {
        const QString key = QStringLiteral("availability.") + QString::fromLatin1(day_names[day]);
        available_days[day].set_value(QString(), record.get_tag(key));
        available_starts[day].set_value(QString(), record.get_tag(key + QStringLiteral("_start")));
        available_ends[day].set_value(QString(), record.get_tag(key + QStringLiteral("_end")));
    }
}

// Writes the shown item's values into both tabs again without loading the item. It does nothing
// when no item is shown or when the item is marked as deleted.
void bw_page_content::show_stored_values()
{
    const QString bwid = shown_bwid();
    if (current_index < 0 || bwid.isEmpty() || deleted_records.contains(bwid))
        return;
    // The View and Access tabs: the editor's tabs start again from the stored
    // record through queue_dropped, and a display would load the item again.
    const bool was_filling = filling;
    // The former value is put back at the end, so a call from within a display does not switch
    // filling off too early.
    filling = true;
    show_view_values(record_as_shown(content_list.at(current_index)));
    for (int role = 0; role < 3; ++role)
        show_role_values(role);
    filling = was_filling;
}

void bw_page_content::show_again(const QString& bwid)
{
    // The view button's argument is a place in the course order while the
    // find sorts by course: the bwid is shown here, its place kept for previous and next.
    display_individual(bwid);
    // A bwid outside the course order gives -1, from which next goes to the first item and
    // previous to the last. One that occurs twice takes its first place.
    if (!course_order.isEmpty())
        navigation_position = int(course_order.indexOf(bwid));
}

// Finds the item, works out what the person may change, fills the tabs from its record, hands it
// to the editor and applies the display levels last. The order matters, since later locks narrow
// earlier ones and the levels read values already set. The bwid is taken by value, so it stays
// good if the list it came from changes meanwhile.
void bw_page_content::display_individual(QString bwid)
{
    filling = true;
    stop_sparkle();
    check_for_save(true);
    // Raised a second time so that the rest of the display runs with it on, whatever
    // check_for_save left behind.
    filling = true;
    for (QPushButton* button : {previous_button.data(), next_button.data(), access_previous_button.data(),
                                access_next_button.data()})
    {
        if (button)
            button->setEnabled(true);
    }
    // The change history and the linked groups belong to the item being left, so they are emptied
    // and hidden and do not stand under the next item's name.
    if (individual_change_history.code_table)
    {
        individual_change_history.code_table->setRowCount(0);
        individual_change_history.code_table->hide();
    }
    if (linked_user_groups)
    {
        linked_user_groups->clear();
        linked_user_groups->hide();
    }
    const int index = content_index(bwid);
    // Set even when the item is not found: a negative index means nothing is shown, and
    // view_button_slot and the display level methods then leave early.
    current_index = index;
    if (index < 0)
    {
        filling = false;
        return;
    }
    // A copy: showing the item reaches the editor and the connection, and a
    // create pushed meanwhile may move the list's entries.
    const content_entry entry = content_list.at(index);
    const bw_tag_record& record = entry.record;

    // The first rule that fits decides. Read-only locks for everyone, the content restriction
    // locks for user types below 5, and types from 4 up may then edit. Others must be the sole
    // account: for account 12 "<a>12</a>" unlocks, but "<a>12</a><a>15</a>" does not, since the
    // whole text is compared.
    bool locked = true;
    if (read_only)
        locked = true;
    else if (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_content")) == 1 && user_type < 5)
        locked = true;
    else if (user_type >= 4)
        locked = false;
    else
        locked = record.get_tag(QStringLiteral("account_id"))
                 != QStringLiteral("<a>") + user_account() + QStringLiteral("</a>");

    // The general lock comes first and the borrowed groups only add to it. The other way round,
    // this loop would open borrowed settings again in an item the person may edit.
    for (bw_form_control& control : individual_group)
        control.set_disabled(locked);
    // A setting counts as borrowed when its value is longer than three characters, so an empty
    // value or "no" leaves the group open.
    auto borrowed = [&](const char* key) { return record.get_tag(QString::fromLatin1(key)).size() > 3; };
    if (borrowed("availability_borrow"))
        for (bw_form_control& control : availability_group)
            control.set_disabled(true);
    if (borrowed("pass_categories_borrow"))
        for (bw_form_control& control : pass_category_group)
            control.set_disabled(true);
    if (borrowed("advanced_borrow"))
        for (bw_form_control& control : advanced_group)
            control.set_disabled(true);
    // Borrowed access is carried as a flag and not applied to a group, because the role controls
    // get their lock from show_role_access below.
    const bool access_locked = locked || borrowed("access_borrow");

    for (QPushButton* button : {individual_save_button.data(), access_save_button.data()})
    {
        if (button)
            button->setDisabled(locked);
    }
    if (editor && editor->save_button)
        editor->save_button->setDisabled(locked);
    // The tab widget stays enabled for a locked item too, so the role pages can be opened and
    // read. Their controls are locked one by one.
    individual_access_tabs.set_disabled(false);

    const bool test = content_kinds::has_screens(entry.c_type);
    if (tab_widget && tab_widget->count() >= 5)
    {
        // Positions are tab numbers. Tab 3 follows local_content_edit, and a course or a message
        // loses tabs 3 and 4. Entry 0 is not applied, as the loop below starts at 1.
        bool enabled[5] = {true, true, true, local_content_edit, true};
        if (entry.c_type == 0 || entry.c_type == 4)
        {
            enabled[3] = false;
            enabled[4] = false;
            last_content_tab = 1;
        }
        // A tab taken away under the person (a colleague made the item a
        // course) leaves them on the view tab, as opening the item would,
        // not on whichever neighbour the tab widget falls back to.
        const int was_on = tab_widget->currentIndex();
        for (int tab = 1; tab <= 4; ++tab)
            tab_widget->setTabEnabled(tab, enabled[tab]);
        // The tab in use was read before any tab was disabled, because disabling the current one
        // makes the widget move by itself. A person on tab 3 when the item has become a course is
        // brought to tab 1.
        if (was_on > 0 && was_on <= 4 && !enabled[was_on])
            tab_widget->setCurrentIndex(1);
        if (!enabled[3] && (last_content_tab == 3 || last_content_tab == 4))
            last_content_tab = 1;
    }
    // The accounts stay closed to user types below 4 even in their own item. This follows the
    // general lock, which may just have opened the control.
    if (user_type < 4)
        individual_accounts_box.set_disabled(true);

    // The locks above were worked out from the entry's own record. The titles and the controls
    // from here on take their values from record_as_shown.
    const bw_tag_record shown = record_as_shown(entry);
    const QString name = shown.get_tag(QStringLiteral("name"));
    for (QLabel* label : {title_label.data(), access_title_label.data(), results_title_label.data()})
    {
        // A plain QLabel would guess whether a name holds markup and might show it as rich text,
        // so the name goes through bw_shown_text.
        bw_shown_text::set_label(label, name, bw_shown_text::outside_text);
    }
    if (editor && editor->tree)
        editor->tree->setHeaderLabel(name);

    show_view_values(shown);
    // The type of a course or a message can be changed by user type 5 alone. This too must follow
    // the general lock, or that would open the combo again.
    if (user_type != 5 && (entry.c_type == 0 || entry.c_type == 4))
        individual_type.set_disabled(true);

    // The candidate list is locked without a server too: locked once here, since
    // each lock change of a list of thousands of items costs a walk of the list.
    const bool settings_locked = locked || !server_connection;
    // Only role 0 adds the settings lock to its list. The other two roles are covered by their
    // tabs, which are disabled further down under the same condition.
    for (int role = 0; role < 3; ++role)
        show_role_access(role, access_locked, access_locked || (role == 0 && settings_locked));

    if (editor)
    {
        // A course or a message empties the editor. A test is loaded from its stored data, and
        // only if content may be edited here.
        if (entry.c_type == 0 || entry.c_type == 4)
            editor->clear_editor(false);
        else if (test && local_content_edit)
            editor->display_versions_and_screens(record.data);
    }

    lock_choice_list(individual_course_content_box, settings_locked);
    // What the personal database greys says why; locked for another reason, it adds nothing.
    const QString why = !locked && !server_connection ? page_spec.get_tag(QStringLiteral("server_only_setting_tooltip"))
                                                      : QString();
    for (bw_form_control& control : editable_group)
        control.explain_disabled(why);
    // The Take first list and the retake columns: only a server offers them.
    bw_form_control::explain_disabled(roles[0].content_box.list_table, access_locked ? QString() : why);
    // A course's list of content is greyed there too: the table says why, not
    // only its label.
    bw_form_control::explain_disabled(individual_course_content_box.list_table, why);
    if (QTableWidget* table = individual_pass_category.pass_category_table)
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 3; column <= 8; ++column)
                bw_form_control::explain_disabled_cell(table->item(row, column), why);
    QWidget* results_page = tab_widget && tab_widget->count() > 4 ? tab_widget->widget(4) : nullptr;
    if (settings_locked)
    {
        // The first control in the group is the description, which no borrowing locks, so its
        // state shows whether the item as a whole is already locked. If it is, the walk through
        // the group is spared. If it is still open, the missing server is the reason and the group
        // is locked now.
        if (!editable_group.isEmpty() && editable_group.first().is_enabled())
            for (bw_form_control& control : editable_group)
                control.set_disabled(true);
        if (history_button)
            history_button->setDisabled(true);
        if (individual_access_tabs.tab_widget)
        {
            // Tabs 1 and 2 are the tutor's and the learning manager's. The candidate's tab is
            // brought to the front, so the person is not left on a disabled page.
            individual_access_tabs.tab_widget->setTabEnabled(1, false);
            individual_access_tabs.tab_widget->setTabEnabled(2, false);
            individual_access_tabs.tab_widget->setCurrentIndex(0);
        }
        if (results_page)
            results_page->setDisabled(true);
    }
    else
    {
        // What the branch above disabled stays disabled from one item to the next, so it has to be
        // opened again here.
        if (individual_access_tabs.tab_widget)
        {
            individual_access_tabs.tab_widget->setTabEnabled(1, true);
            individual_access_tabs.tab_widget->setTabEnabled(2, true);
        }
        if (history_button)
            history_button->setEnabled(true);
        if (results_page)
            results_page->setEnabled(true);
    }

    // The results tab's report choice, greyed with the tab, and a greyed
    // role tab say why, as the greyed settings do.
    bw_form_control::explain_disabled(results_report_combo, settings_locked ? why : QString());
    // An enabled tab gets an empty text, which removes the reason left by an earlier item. Tab 0
    // is left out because nothing here disables it.
    if (individual_access_tabs.tab_widget)
        for (int role = 1; role < individual_access_tabs.tab_widget->count(); ++role)
            individual_access_tabs.tab_widget->setTabToolTip(
                role, individual_access_tabs.tab_widget->isTabEnabled(role) ? QString() : why);

    // The levels come after the values, because apply_availability_times reads the index of each
    // day's combo to decide whether its times are seen.
    apply_individual_display_level();
    apply_individual_access_display_level();
    // The choice goes back too, so choosing the same report again asks for it again.
    if (results_report_combo)
        results_report_combo->setCurrentIndex(0);
    filling = false;
    // Called directly, since a combo already at 0 sends no signal when set to 0 again, and the
    // report of the former item would otherwise remain.
    results_report_select(0);
}

// Shows the controls that belong to the item's kind and the chosen level. The minus and plus
// buttons are set before the early return, so they are right even when no item is shown.
void bw_page_content::apply_individual_display_level()
{
    const bool was_filling = filling;
    filling = true;
    // Callers may step past either end and are brought back here: with a maximum of 4 a level of 5
    // becomes 4, and -1 becomes 0. The inner qMax keeps the range valid should the maximum be
    // negative.
    individual_display_level = qBound(0, individual_display_level, qMax(0, max_individual_display));
    if (individual_minus_button)
        individual_minus_button->setDisabled(individual_display_level <= 0);
    if (individual_plus_button)
        individual_plus_button->setDisabled(individual_display_level >= max_individual_display);
    if (view_level_group.isEmpty() || current_index < 0 || current_index >= content_list.size())
    {
        filling = was_filling;
        return;
    }
    const int kind = shown_kind();
    for (bw_form_control& control : view_level_group)
        apply_kind_level(control, individual_display_level, kind);
    valid_for_type_details(int(content_list.at(current_index).record.get_tag_int(QStringLiteral("valid_for_type"))));
    apply_lend_settings();
    filling = was_filling;
}

void bw_page_content::apply_individual_access_display_level()
{
    const bool was_filling = filling;
    filling = true;
    // The maximum is worked out again on each call, so it follows the user type: 2 for type 5 and
    // 1 for the others. A type 4 person who presses plus at level 1 gets 2, which is cut back to
    // 1.
    max_individual_access_display = user_type == 5 ? 2 : 1;
    individual_access_display_level = qBound(0, individual_access_display_level, max_individual_access_display);
    if (access_level_group.isEmpty() || current_index < 0 || current_index >= content_list.size())
    {
        filling = was_filling;
        return;
    }
    const int kind = shown_kind();
    for (bw_form_control& control : access_level_group)
        apply_kind_level(control, individual_access_display_level, kind);
    if (access_minus_button)
        access_minus_button->setDisabled(individual_access_display_level <= 0);
    if (access_plus_button)
        access_plus_button->setDisabled(individual_access_display_level >= max_individual_access_display);
    apply_availability_times();
    filling = was_filling;
}

void bw_page_content::individual_access_show_button_slot(bool)
{
    stop_sparkle();
    // The step is not checked here. The call below brings the level back into range and disables
    // the button at the end of it.
    ++individual_access_display_level;
    apply_individual_access_display_level();
}

void bw_page_content::individual_access_hide_button_slot(bool)
{
    stop_sparkle();
    --individual_access_display_level;
    apply_individual_access_display_level();
}

// Decides on the six borrowing combos as one. They are in no level group, so this has to run again
// whenever the level or the shown item changes.
void bw_page_content::apply_lend_settings()
{
    if (current_index < 0 || current_index >= content_list.size())
        return;
    const content_entry& entry = content_list.at(current_index);
    // Three conditions must hold: the item has screens, the level is at least 4, and the item does
    // not lend its own settings. An item that lends is offered nothing to borrow.
    const bool shown = content_kinds::has_screens(entry.c_type) && individual_display_level >= 4
                       && entry.record.get_tag_int(QStringLiteral("lend_settings")) != 1;
    for (bw_form_control* control : {&individual_availability_borrow, &individual_access_borrow,
                                     &individual_pass_categories_borrow, &individual_advanced_borrow,
                                     &individual_pass_rules_borrow, &individual_options_and_buttons_borrow})
        control->set_hidden(!shown);
}

// Shows the start and end times of the days whose choice calls for them. Before the access tab is
// built the lists are empty and the method leaves at once, which lets the level code call it at
// any time.
void bw_page_content::apply_availability_times()
{
    if (available_days.size() < 7 || available_starts.size() < 7 || !available_days.at(0).combo_box
        || !available_starts.at(0).time_edit)
        return;
    const bool times = current_index >= 0 && content_kinds::has_screens(shown_kind());
    for (int day = 0; day < 7; ++day)
    {
        // Index 2, the third entry of the day's combo, is the one that comes with times. The test
        // is on position, so the order of the combo's entries matters.
        const bool show = times && available_days.at(day).combo_box
                          && available_days.at(day).combo_box->currentIndex() == 2;
        available_starts[day].set_hidden(!show);
        available_ends[day].set_hidden(!show);
    }
}

// Shows the fields that go with one validity type, given as a position in the combo, by hiding
// them all first and bringing back those that fit. They are in no level group, so their visibility
// is decided here.
void bw_page_content::valid_for_type_details(int position)
{
    if (!individual_valid_for_type.combo_box || current_index < 0 || current_index >= content_list.size())
        return;
    bool ok = false;
    const QString data = individual_valid_for_type.combo_box->itemData(position).toString();
    // The type is the number kept as the entry's data. A position with no entry gives an empty
    // text, which is no number, and the method leaves with the fields as they were.
    int kind = data.toShort(&ok);
    if (!ok)
        return;
    const int c_type = shown_kind();
    // The value -2 matches no case below, so a course or a message shows none of the detail
    // fields.
    if (c_type == 0 || c_type == 4)
        kind = -2;
    QList<bw_form_control*> details = {&individual_valid_for, &individual_valid_from, &individual_valid_until,
                                       &valid_for_days_label, &valid_from_default_label, &valid_until_default_label};
    for (bw_form_control* control : details)
        control->hide_and_disable();
    // The details follow the level at which the type combo itself appears. Below it they stay
    // hidden, and nothing is recorded.
    if (individual_display_level < page_spec.get_tag_int(QStringLiteral("individual_valid_for_type.display_level")))
        return;
    QList<bw_form_control*> shown;
    switch (kind)
    {
    case 1: shown = {&individual_valid_for}; break;
    case 2: shown = {&individual_valid_from, &individual_valid_until}; break;
    case 3: shown = {&valid_for_days_label}; break;
    case 4: shown = {&valid_from_default_label, &valid_until_default_label}; break;
    default: break;
    }
    const bool borrowed = content_list.at(current_index).record.get_tag(QStringLiteral("advanced_borrow")).size() > 3;
    for (bw_form_control* control : shown)
    {
        control->set_hidden(false);
        control->set_disabled(borrowed);
    }
    // The combo's own data is recorded and not kind, which has been replaced by -2 for a course or
    // a message.
    record_individual_change(QStringLiteral("valid_for_type"), data);
}

// Builds both choices from one walk through the content: active items for the roles' dependency
// lists, and items not deleted for a course's list. The lists end with no ticks, and the ticks of
// the shown item come back only through show_choice_ticks.
void bw_page_content::fill_content_choice_lists()
{
    QStringList active;
    QStringList not_deleted;
    for (const content_entry& entry : content_list)
    {
        // An item deleted on the server is offered no more.
        if (!content_kinds::has_screens(entry.c_type) || deleted_records.contains(entry.bwid))
            continue;
        // The name comes first so that the sort below goes by name, with the bwid deciding between
        // equal names. choice_entry_parts relies on exactly this form to read an entry quickly.
        const QString text = QStringLiteral("<name>") + entry.name + QStringLiteral("</name><bwid>") + entry.bwid
                             + QStringLiteral("</bwid>");
        // Status 1 goes into both lists, status 0 into the course list alone, and a negative
        // status into neither.
        if (entry.status == 1)
            active.append(text);
        if (entry.status >= 0)
            not_deleted.append(text);
    }
    active.sort();
    not_deleted.sort();
    const bool was_filling = filling;
    filling = true;
    for (role_access_controls& role : roles)
        fill_choice_list(role.content_box, active);
    fill_choice_list(individual_course_content_box, not_deleted);
    filling = was_filling;
}

// Reduces a selection of several tree items to one kind. The first item of kind 4 or 5 decides at
// once. Otherwise 1 wins over 2, and 0 means nothing that counts is selected. A selection of 2, 1,
// 2 gives 1, and one of 2, 4 gives 4.
int bw_page_content::selected_tree_item_kind() const
{
    if (!editor || !editor->tree)
        return 0;
    int result = 0;
    for (QTreeWidgetItem* item : editor->tree->selectedItems())
    {
        const auto* tree_item = dynamic_cast<const bw_tree_item*>(item);
        // An item that is not a bw_tree_item has no item_type, so the type number of the Qt item
        // is used in its place.
        const int kind = tree_item ? tree_item->item_type : item->type();
        if (kind == 4 || kind == 5)
            return kind;
        if (kind == 1)
            result = 1;
        else if (kind == 2 && result != 1)
            result = 2;
    }
    return result;
}

// Finds the name of the control a person is working in, provided it begins with the prefix. An
// empty prefix accepts any name that is not empty. Called as a slot's helper, it takes the sender
// into account, and otherwise it goes by the application's focus.
QString bw_page_content::focus_object_name(const QString& prefix) const
{
    QWidget* widget = QApplication::focusWidget();
    if (auto* changed = qobject_cast<QWidget*>(sender()))
    {
        // The focus within the changed control's own window: a wheel turns a
        // menu or a number and gives it the focus there while another window,
        // a notice, may be the active one. A control changed while the focus
        // is on another was changed by no person: the focus names the other.
        widget = changed->window()->focusWidget();
        // The focus may lie on an inner part of the changed control, so a descendant is accepted
        // as well as the control itself.
        if (widget != changed && !changed->isAncestorOf(widget))
            return QString();
    }
    if (!widget)
        return QString();
    auto fits = [&](const QString& name) {
        return prefix.isEmpty() ? !name.isEmpty() : name.startsWith(prefix);
    };
    // Looks at the widget, its parent and its grandparent and no further, so that a focused inner
    // part is traced to the named control around it without reaching distant containers.
    for (int step = 0; step < 3; ++step)
    {
        if (fits(widget->objectName()))
            return widget->objectName();
        widget = widget->parentWidget();
        if (!widget)
            return QString();
    }
    return QString();
}

// Steps back through the course order if there is one, and otherwise through the found rows. Both
// run in a circle.
void bw_page_content::display_previous_content(bool)
{
    stop_sparkle();
    if (!course_order.isEmpty())
    {
        // With four items, position 2 goes to 1, while 0 and -1 go to 3. A position beyond the
        // end, left from a longer order, also goes to the last item.
        navigation_position = navigation_position <= 0 || navigation_position > course_order.size()
                                  ? course_order.size() - 1
                                  : navigation_position - 1;
        display_individual(course_order.at(navigation_position));
        return;
    }
    const QString bwid = shown_bwid();
    if (found_table && found_table->rowCount() > 0 && bwid.isEmpty() && current_index > 0)
    {
        // An index past the list (the first-run question sets entry 1 before
        // anything is shown, and a new database may hold one item): the found
        // row before it, so the item that is there is shown.
        const int row = qMin(current_index, found_table->rowCount()) - 1;
        if (const QTableWidgetItem* item = found_table->item(row, 0))
            display_individual(item->text());
        return;
    }
    if (!found_table || found_table->rowCount() < 2 || bwid.isEmpty())
        return;
    int row = found_row_of(bwid);
    // A negative row means the item is not among the found ones, and it is treated like the first
    // row: the last row is shown next.
    row = row <= 0 ? found_table->rowCount() - 1 : row - 1;
    if (const QTableWidgetItem* item = found_table->item(row, 0))
        display_individual(item->text());
}

// The counterpart of display_previous_content, with the same choice between course order and found
// rows.
void bw_page_content::display_next_content(bool)
{
    stop_sparkle();
    if (!course_order.isEmpty())
    {
        // With four items, position 1 goes to 2, while 3 goes round to 0. The -1 that show_again
        // leaves for an item outside the order also leads to 0.
        navigation_position = navigation_position < 0 || navigation_position >= course_order.size() - 1
                                  ? 0
                                  : navigation_position + 1;
        display_individual(course_order.at(navigation_position));
        return;
    }
    const QString bwid = shown_bwid();
    if (!found_table || found_table->rowCount() < 2 || bwid.isEmpty())
        return;
    int row = found_row_of(bwid);
    row = row < 0 || row >= found_table->rowCount() - 1 ? 0 : row + 1;
    if (const QTableWidgetItem* item = found_table->item(row, 0))
        display_individual(item->text());
}

// Fills a list in full the first time and later changes only the rows that differ. Either way no
// row is ticked afterwards, and a locked list stays locked.
void bw_page_content::fill_choice_list(bw_form_control& control, const QStringList& entries)
{
    QTableWidget* table = control.list_table;
    if (!table)
        return;
    choice_list& state = choice_state[table];
    // The quick way needs the remembered entries to match the table row by row. If the counts
    // differ the table was changed elsewhere, and a full fill is made.
    if (state.filled && table->rowCount() == state.entries.size())
    {
        refill_choice_list(control, entries);
        return;
    }
    {
        // New rows carry no ticks: the tick slots have nothing to hear from thousands of them.
        const QSignalBlocker quiet(table);
        control.fill_list(entries, QStringLiteral("bwid"));
    }
    state.entries = entries;
    state.filled = true;
    index_choice_rows(state, table);
    state.ticked.clear();
    // New rows are tickable: a list that was locked is locked again.
    const bool was_locked = state.locked == 1;
    // The remembered lock is reset to what the new rows really are. Left at 1, it would make
    // lock_choice_list see no change and return without locking them.
    state.locked = 0;
    if (was_locked)
        lock_choice_list(control, true);
}

void bw_page_content::choice_entry_parts(const QString& text, QString& bwid, QString& name)
{
    // An entry as the lists are filled with: "<name>N</name><bwid>B</bwid>".
    // With no "<" in N or B its parts are read straight off; otherwise as the
    // full fill reads them.
    static const QLatin1String name_open("<name>"), middle("</name><bwid>"), bwid_close("</bwid>");
    const int at = text.indexOf(middle);
    // Four "<" are just those of the four tags, so a fifth means one in the name or the bwid. For
    // "<name>Fire</name><bwid>c12</bwid>" the middle is found at 10, which gives the name "Fire"
    // from 6, and "c12" from 23.
    if (at >= name_open.size() && text.startsWith(name_open) && text.endsWith(bwid_close)
        && text.count(QLatin1Char('<')) == 4)
    {
        name = text.mid(name_open.size(), at - name_open.size());
        const int from = at + middle.size();
        bwid = text.mid(from, text.size() - bwid_close.size() - from);
        return;
    }
    const bw_tag_record entry(text);
    bwid = entry.get_tag(QStringLiteral("bwid"));
    name = entry.get_tag(QStringLiteral("name"));
}

// Maps each bwid to its row, so that show_choice_ticks finds a row without searching the table. It
// must be rebuilt whenever rows change places or number.
void bw_page_content::index_choice_rows(choice_list& state, const QTableWidget* table)
{
    state.rows.clear();
    state.rows.reserve(table->rowCount());
    // The walk goes upwards so that the topmost row wins for a repeated bwid: with the same one in
    // rows 2 and 7, the entry for 7 is replaced by 2.
    for (int row = table->rowCount() - 1; row >= 0; --row)
    {
        if (const QTableWidgetItem* id = table->item(row, 0))
            state.rows.insert(id->text(), row);
    }
}

void bw_page_content::refill_choice_list(bw_form_control& control, const QStringList& entries)
{
    // Ends as a full fill would: every row of the new list, none ticked, each
    // tickable unless the list is locked. A push changes few entries, so only
    // the rows whose entry differs are written, not thousands made again.
    QTableWidget* table = control.list_table;
    choice_list& state = choice_state[table];
    table->scrollToTop();
    const int before = state.entries.size();
    bool changed = before != entries.size();
    {
        const QSignalBlocker quiet(table);
        // The rows' texts and ticks change in place: the view repaints once at the end.
        const QSignalBlocker quiet_rows(table->model());
        // Old ticks are removed first, while the remembered row numbers still fit the table. After
        // the resize or the new texts they would point at other items or at no row.
        for (int row : qAsConst(state.ticked))
        {
            if (QTableWidgetItem* tick = table->item(row, 1))
                tick->setCheckState(Qt::Unchecked);
        }
        changed = changed || !state.ticked.isEmpty();
        state.ticked.clear();
    }
    if (entries.size() != before)
    {
        const QSignalBlocker quiet(table);
        // Only the table's own signals are blocked here, not the model's. The view and its headers
        // learn of added and removed rows from the model, so blocking that as well would leave
        // them with the old count.
        table->setRowCount(entries.size());
    }
    // These flags are for newly made rows. Rows that stay keep the flags they have, which already
    // match the list's lock.
    const Qt::ItemFlags tickable = state.locked == 1 ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    bool rows_moved = false;
    {
        const QSignalBlocker quiet(table);
        const QSignalBlocker quiet_rows(table->model());
        for (int row = 0; row < entries.size(); ++row)
        {
            // Rows are compared by position. When A, B, C becomes A, X, B, C, row 0 is skipped,
            // rows 1 and 2 get new texts and row 3 is made new.
            if (row < before && state.entries.at(row) == entries.at(row))
                continue;
            rows_moved = true;
            QString bwid;
            QString name;
            choice_entry_parts(entries.at(row), bwid, name);
            QTableWidgetItem* code = table->item(row, 0);
            QTableWidgetItem* shown = table->item(row, 1);
            if (!code)
            {
                code = new QTableWidgetItem();
                code->setFlags(Qt::NoItemFlags);
                table->setItem(row, 0, code);
            }
            if (!shown)
            {
                shown = new QTableWidgetItem();
                // An item without a check state shows no box at all, so it is set even though it
                // is unticked.
                shown->setCheckState(Qt::Unchecked);
                shown->setFlags(tickable);
                table->setItem(row, 1, shown);
            }
            if (code->text() != bwid)
                code->setText(bwid);
            if (shown->text() != name)
                shown->setText(name);
        }
    }
    if (rows_moved || entries.size() != before)
        index_choice_rows(state, table);
    // The new entries are stored only now, because the loop above compares against the old ones.
    state.entries = entries;
    if (changed || rows_moved)
        table->viewport()->update();
}

// Ticks the rows named in a list of "c" tags. With "<c>a1</c><c>b2</c>", a1 in row 4 and b2 not in
// the table, row 4 alone is ticked and b2 is passed over. The table must be filled first, since
// the rows are looked up in the index.
void bw_page_content::show_choice_ticks(bw_form_control& control, const QString& list)
{
    QTableWidget* table = control.list_table;
    if (!table)
        return;
    // Quiet: these writes are no user's ticks, and the slots would track them again.
    const QSignalBlocker quiet(table);
    choice_list& state = choice_state[table];
    // Only the remembered rows are unticked. A tick missing from this set would stay on the screen
    // for the next item.
    for (int row : state.ticked)
    {
        if (QTableWidgetItem* tick = table->item(row, 1))
            tick->setCheckState(Qt::Unchecked);
    }
    state.ticked.clear();
    const bw_tag_record record(list);
    int position = 0;
    // Reading ends at the first empty tag, and the limit of 1000 ends the loop in any case.
    for (int n = 0; n < 1000; ++n)
    {
        const QString bwid = record.read_tag_at(QStringLiteral("c"), position);
        if (bwid.isEmpty())
            break;
        const int row = state.rows.value(bwid, -1);
        if (QTableWidgetItem* tick = row >= 0 ? table->item(row, 1) : nullptr)
        {
            tick->setCheckState(Qt::Checked);
            state.ticked.insert(row);
        }
    }
    table->viewport()->update();
}

// Locks or unlocks the rows and remembers the state, so asking for the same state again costs
// nothing. A list locked by another path would leave that memory wrong, which is why these lists
// are kept out of the groups that are locked directly.
void bw_page_content::lock_choice_list(bw_form_control& control, bool locked)
{
    QTableWidget* table = control.list_table;
    if (!table)
        return;
    choice_list& state = choice_state[table];
    if (state.locked == int(locked))
        return;
    {
        // Only the rows' flags change, never a tick: no row's change needs to
        // reach the tick slots or the view one by one; the table repaints once.
        const QSignalBlocker quiet_rows(table->model());
        const QSignalBlocker quiet(table);
        control.set_disabled(locked);
    }
    table->viewport()->update();
    state.locked = int(locked);
}

// Keeps the set of ticked rows in step with the ticks a person makes. show_choice_ticks and
// refill_choice_list clear only the rows in this set. Column 0 holds the bwid, so changes there
// are ignored.
void bw_page_content::track_choice_tick(const QTableWidget* table, int row, int column)
{
    if (!table || column != 1)
        return;
    const QTableWidgetItem* tick = table->item(row, 1);
    choice_list& state = choice_state[table];
    if (tick && tick->checkState() != Qt::Unchecked)
        state.ticked.insert(row);
    else
        state.ticked.remove(row);
}
