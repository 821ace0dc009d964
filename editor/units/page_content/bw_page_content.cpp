// The content page's construction: find tab, found table, create menu, tabs and the embedded editor.
#include "bw_page_content.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QVBoxLayout>

#include "bw_action.h"
#include "bw_edit.h"
#include "e_form_control_type.h"

namespace
{
// A free function rather than a method, because the constructor passes its result to bw_admin_page
// before this class's own members exist. It holds what the shared frame needs to act as the
// content page: element and command names, limits, and the keys of its warning texts.
bw_admin_page::frame_names content_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("content_dl");
    names.change_command = QStringLiteral("editor_content_change");
    names.block_element = QStringLiteral("content");
    names.history_type = QStringLiteral("content");
    names.history_timeout = 40000;
    names.no_selection_key = QStringLiteral("no_selected_content_warning");
    names.top_find_level = 3;
    // Columns count from 0. An item's own cells fill 0 to 5 of the found table, so this is the
    // column right after them.
    names.view_column = 6;
    names.default_individual_maximum = 3;
    names.empty_selection_key = QStringLiteral("global_edit_number_of_selected_content_affected_warning");
    names.empty_find_key = QStringLiteral("global_edit_number_of_found_content_affected_warning");
    names.affected_key = QStringLiteral("global_edit_number_of_content_affected_warning");
    names.none_affected_key = QStringLiteral("global_edit_content_none_affected_warning");
    names.save_question_key = QStringLiteral("global_edit_content_save_warning");
    return names;
}

} // namespace

bw_page_content::bw_page_content(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, content_frame())
{
    // The default 3 is a tab position: build_tabs adds find as 0, view as 1, access as 2, the
    // editor as 3 and results as 4, so it opens on the editor. A change in that order changes what
    // a stored number means.
    last_content_tab = int(display_record.get_tag_int(QStringLiteral("last_content_tab"), 3));
    individual_access_display_level =
        int(display_record.get_tag_int(QStringLiteral("individual_access_display_level"), 0));

    build_frame({QStringLiteral("table_header_name"), QStringLiteral("table_header_type"),
                 QStringLiteral("table_header_status"), QStringLiteral("table_header_account"),
                 QStringLiteral("table_header_details")},
                QStringLiteral("find_content_table_widths"), 7);
    // The order of these calls matters. build_find_tab puts widgets into find_grid, the bottom
    // rows and view_tab without making them, so build_frame must have run. build_tabs adds the
    // editor as a page, so build_editor comes before it.
    build_find_tab();
    build_editor();
    build_tabs();
    connect_pass_categories_and_lending();

    // The display levels come last because they show and hide controls, which must all have been
    // made by then.
    apply_find_detail_level();
    apply_individual_display_level();
    apply_individual_access_display_level();
}

bw_page_content::~bw_page_content()
{
    // Before the bars it animates: a running group stopped after them touches freed widgets.
    delete results_animation_group.data();
    // A QPointer turns null when its object is destroyed, so if the list has already gone this
    // deletes null, which does nothing.
    delete linked_user_groups.data();
}

// Puts a control and its caption into the grid. With the caption beside it, the widget starts one
// column further right and column_span counts the widget alone: find_any_text at column 0 with
// span 3 has its caption in column 0 and its field in 1 to 3, so the next control can start at 4.
// With the caption above, the control takes two rows, row and row + 1.
void bw_page_content::place(bw_form_control& control, QWidget* widget, QGridLayout* grid, int row, int column,
                            int column_span, bool caption_above)
{
    // Without a widget nothing is placed, not even the caption, so no label stands alone in the
    // grid.
    if (!widget)
        return;
    if (control.label && caption_above)
    {
        grid->addWidget(control.label, row, column);
        grid->addWidget(widget, row + 1, column, 1, column_span);
    }
    else if (control.label)
    {
        grid->addWidget(control.label, row, column, Qt::AlignRight);
        grid->addWidget(widget, row, column + 1, 1, column_span);
    }
    else
        grid->addWidget(widget, row, column, 1, column_span);
}

void bw_page_content::add_labelled_check_box(bw_form_control& control, QGridLayout* grid, const QString& key, int row,
                                             int column, int column_span, int code)
{
    control = make_control(e_form_control_type::check_box, key);
    place(control, control.check_box, grid, row, column, column_span);
    // Code 2 connects the sorting slot at once. build_find_tab passes 0 for its sort box, because
    // it must restore the box's state first and connects the slot itself afterwards.
    if (code == 2 && control.check_box)
        connect(control.check_box.data(), &QCheckBox::stateChanged, this, &bw_page_content::sort_by_course_change);
}

// The code is left unnamed because it has no effect here: this helper makes and places the box but
// connects nothing, so a caller that needs a reaction to a choice must connect it.
void bw_page_content::add_labelled_combo_box(bw_form_control& control, QGridLayout* grid, const QString& key, int row,
                                             int column, int column_span, int, bool caption_above)
{
    control = make_control(e_form_control_type::combo_box, key);
    place(control, control.combo_box, grid, row, column, column_span, caption_above);
}

void bw_page_content::add_labelled_line_edit(bw_form_control& control, QGridLayout* grid, const QString& key, int row,
                                             int column, int column_span, int code)
{
    control = make_control(e_form_control_type::line_edit, key);
    place(control, control.line_edit, grid, row, column, column_span);
    // Code 1 marks a search field: it gets the search style, and Return in it starts the find just
    // as a search from the keyboard should, without the find button.
    if (code == 1 && control.line_edit)
    {
        control.line_edit->setStyleSheet(search_style());
        connect(control.line_edit.data(), &QLineEdit::returnPressed, this, &bw_page_content::find_content_slot);
    }
}

// Lays out the find tab on eight columns. Rows 0 to 2 hold the search conditions in caption and
// field pairs, with the plus and minus buttons in columns 6 and 7; row 3 holds the found count,
// the sort box and the find button; row 4 the separator; row 5 the global edit. Afterwards it
// connects the slots and makes the create menu.
void bw_page_content::build_find_tab()
{
    QGridLayout* grid = find_grid;
    add_labelled_line_edit(find_name, grid, QStringLiteral("find_name"), 0, 0, 1, 1);
    add_labelled_line_edit(find_description, grid, QStringLiteral("find_description"), 0, 2, 1, 1);
    add_labelled_combo_box(find_type, grid, QStringLiteral("find_type"), 0, 4, 1, 0);
    grid->addWidget(find_minus_button, 0, 6);
    grid->addWidget(find_plus_button, 0, 7);
    add_labelled_combo_box(find_account, grid, QStringLiteral("find_account"), 1, 0, 1, 0);
    add_labelled_combo_box(find_availability, grid, QStringLiteral("find_availability"), 1, 2, 1, 0);
    add_labelled_combo_box(find_status, grid, QStringLiteral("find_status"), 1, 4, 1, 0);
    add_labelled_line_edit(find_any_text, grid, QStringLiteral("find_any_text"), 2, 0, 3, 1);
    add_labelled_combo_box(find_development_status, grid, QStringLiteral("find_development_status"), 2, 4, 1, 0);
    grid->addWidget(found_number_label, 3, 0);
    add_labelled_check_box(find_sort_by_course, grid, QStringLiteral("find_sort_by_course"), 3, 3, 1, 0);
    grid->addWidget(find_button, 3, 6, 1, 2);
    grid->addWidget(separator_line, 4, 0, 1, 8);
    place(global_edit_what_to_change, global_edit_what_to_change.combo_box, grid, 5, 0, 2);
    place(global_edit_range, global_edit_range.combo_box, grid, 5, 3, 1);
    // The four value boxes share one place, row 5 from column 4, so no more than one may be
    // visible at a time or they would cover each other.
    add_labelled_combo_box(global_edit_status, grid, QStringLiteral("global_edit_status"), 5, 4, 2, 0);
    add_labelled_combo_box(global_edit_development_status, grid, QStringLiteral("global_edit_development_status"), 5, 4,
                           2, 0);
    add_labelled_combo_box(global_edit_type, grid, QStringLiteral("global_edit_type"), 5, 4, 2, 0);
    add_labelled_combo_box(global_edit_account, grid, QStringLiteral("global_edit_account"), 5, 4, 2, 0);
    place(global_edit_change_button, global_edit_change_button.push_button, grid, 5, 6, 2);

    global_edit_values = {global_edit_status, global_edit_development_status, global_edit_type, global_edit_account};
    // The numbers are positions in global_edit_values, so the list and this map must change
    // together: "set_type" gives 2, which is global_edit_type.
    global_edit_value_of = {{QStringLiteral("set_status"), 0},
                            {QStringLiteral("set_development_status"), 1},
                            {QStringLiteral("set_type"), 2},
                            {QStringLiteral("set_account"), 3}};

    // The box's state is restored before its slot is connected: no fill at construction.
    if (find_sort_by_course.check_box)
    {
        // Only a stored 1 ticks the box; display_settings writes "1" or "0" under the same key.
        find_sort_by_course.check_box->setChecked(display_record.get_tag_int(QStringLiteral("sort_by_course")) == 1);
        connect(find_sort_by_course.check_box.data(), &QCheckBox::stateChanged, this,
                &bw_page_content::sort_by_course_change);
    }
    connect(find_button.data(), &QPushButton::clicked, this, &bw_page_content::find_button_slot);
    connect(found_table.data(), &QTableWidget::cellClicked, this, &bw_page_content::found_content_cell_clicked);

    // Create menu, shared by the find tab's and the view tab's create buttons.
    create_menu = new QMenu(this);
    const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("exam"), QStringLiteral("create_button_exam_label")},
        {QStringLiteral("lesson"), QStringLiteral("create_button_lesson_label")},
        {QStringLiteral("survey"), QStringLiteral("create_button_survey_label")},
        {QStringLiteral("course"), QStringLiteral("create_button_course_label")},
        {QStringLiteral("message"), QStringLiteral("create_button_message_label")}};
    for (const auto& kind : kinds)
    {
        // Each action is given its kind's word and a 0, in step with the two arguments of
        // create_content, so one slot serves the whole menu.
        auto* action = new bw_action(page_spec.get_tag(kind.second), this, kind.first, 0);
        connect(action, &bw_action::view_signal, this, &bw_page_content::create_content);
        create_menu->addAction(action);
    }
    find_create_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_button_label")), find_tab);
    view_create_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_button_label")), view_tab);
    // setMenu does not take ownership, so both buttons can share the menu, which belongs to the
    // page. With no focus policy, a click on either button leaves the keyboard focus in the field
    // being edited.
    for (QPushButton* button : {find_create_button.data(), view_create_button.data()})
    {
        button->setToolTip(page_spec.get_tag(QStringLiteral("create_button_tooltip")));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMenu(create_menu);
    }
    find_bottom_row->addWidget(find_create_button);
    find_bottom_row->addStretch(5);
    find_bottom_row->addWidget(save_button);
    view_bottom_row->insertWidget(1, view_create_button);
}

void bw_page_content::build_editor()
{
    // The editor's display state comes from "screens_tab", the tag display_settings fills from the
    // editor again, so it goes round unchanged in form.
    editor = new bw_edit(this, page_spec.data, display_record.get_tag(QStringLiteral("screens_tab")));
    editor->title_text = connection_name;
    // A save in flight or an edit not sent stays shown when the item is shown again.
    editor->next_version_settings = [this](const bw_tag_record& stored) {
        // The edits are looked up by the bwid inside the stored record, so an item gets its own
        // unsent edits, not those of whichever item is shown.
        return with_unsent_edits(stored.get_tag(QStringLiteral("bwid")), stored);
    };
    connect(editor.data(), &bw_edit::call_to_connection_signal, this, &bw_page_content::call_to_connection_slot);
    connect(editor.data(), &bw_edit::add_change_to_content_record_queue, this, &bw_admin_page::add_change_to_queue);
    connect(editor.data(), &bw_edit::check_for_content_save, this, &bw_page_content::check_for_save);
    connect(editor.data(), &bw_edit::msg_display, this, &bw_admin_page::msg_display);
    connect(editor.data(), &bw_edit::show_progress, this, &bw_page_content::show_progress);
    connect(editor.data(), &bw_edit::move_progress, this, &bw_page_content::move_progress);
}

void bw_page_content::build_tabs()
{
    build_view_tab();
    build_access_tab();
    // The groups hold bw_form_control values, not pointers, so the view and access controls must
    // have been made before they are gathered.
    build_individual_groups();

    build_results_tab();
    // Item names come from other users: never rendered as markup.
    for (QLabel* label : {title_label.data(), access_title_label.data(), results_title_label.data()})
    {
        if (label)
            label->setTextFormat(Qt::PlainText);
    }

    // The order of these addTab calls fixes the tab numbers that last_content_tab and the tooltip
    // call for tab 1 rely on.
    tab_widget->addTab(find_tab, page_spec.get_tag(QStringLiteral("find_contents_tab_label")));
    tab_widget->addTab(view_tab, page_spec.get_tag(QStringLiteral("view_tab_label")));
    tab_widget->setTabToolTip(1, page_spec.get_tag(QStringLiteral("view_content_tab_tooltip")));
    tab_widget->addTab(access_tab, page_spec.get_tag(QStringLiteral("access_tab_label")));
    tab_widget->addTab(editor, page_spec.get_tag(QStringLiteral("screen_tab_label")));
    tab_widget->addTab(results_tab, page_spec.get_tag(QStringLiteral("results_tab_label")));
    // Starts at 1 so that the find tab stays usable; the others have nothing to show until an item
    // is opened.
    for (int tab = 1; tab < tab_widget->count(); ++tab)
        tab_widget->setTabEnabled(tab, false);
    // Connected after the tabs are added, because QTabWidget emits currentChanged when it gets its
    // first tab, and the slot would otherwise run during construction.
    connect(tab_widget.data(), &QTabWidget::currentChanged, this, &bw_page_content::content_tab_changed);
}

// Each control has the lowest level at which it appears, and levels add up: level 0 shows four,
// level 1 adds account, availability and status, and level 2 adds any text and development status.
// A control above the level is disabled as well as hidden.
void bw_page_content::show_find_controls(int level)
{
    const QList<QPair<bw_form_control*, int>> controls = {
        {&find_name, 0},   {&find_description, 0},        {&find_type, 0},     {&find_sort_by_course, 0},
        {&find_account, 1}, {&find_availability, 1},      {&find_status, 1},   {&find_any_text, 2},
        {&find_development_status, 2}};
    for (const auto& control : controls)
    {
        if (control.second <= level)
            control.first->show_and_enable();
        else
            control.first->hide_and_disable();
    }
}

// Writes the current state into display_record, then returns the whole record inside its root
// element, so tags not touched here are kept. The keys must match those read when the page is
// built.
QString bw_page_content::display_settings()
{
    display_record.set_tag(QStringLiteral("individual_display_level"), QString::number(individual_display_level));
    display_record.set_tag(QStringLiteral("individual_access_display_level"),
                           QString::number(individual_access_display_level));
    display_record.set_tag(QStringLiteral("find_advanced_detail"), QString::number(find_advanced_detail));
    display_record.set_tag(QStringLiteral("last_content_tab"), QString::number(last_content_tab));
    // A missing check box is stored as "0", the same as an unticked one.
    display_record.set_tag(QStringLiteral("sort_by_course"),
                           find_sort_by_course.check_box && find_sort_by_course.check_box->isChecked()
                               ? QStringLiteral("1")
                               : QStringLiteral("0"));
    // If the editor has already been destroyed, "screens_tab" keeps the value it had in the
    // record.
    if (editor)
        display_record.set_tag(QStringLiteral("screens_tab"), editor->display_settings());
    return QStringLiteral("<content_dl>") + display_record.data + QStringLiteral("</content_dl>\n");
}

// Passes the embedded editor's requests on through the page's own signal, so a listener connected
// to the page receives them too, with text and timeout unchanged.
void bw_page_content::call_to_connection_slot(const QString message, const int timeout)
{
    emit call_to_connection_signal(message, timeout);
}
