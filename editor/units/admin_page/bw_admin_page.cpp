// The frame's construction, its find and display levels, clearing and display settings.
#include "bw_admin_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "bw_ask_user.h"
#include "bw_page_tabs.h"
#include "bw_shown_text.h"
#include "e_form_control_type.h"

// Only the settings are read here. The widgets come later, in build_frame, which is why many
// methods below test their pointers before use. Both levels are taken as stored, without a range
// check; apply_find_detail_level and apply_individual_display_level bring them into range.
bw_admin_page::bw_admin_page(QWidget* parent, QString page_text, QString display_settings, frame_names names)
    : QWidget(parent), frame(std::move(names)), page_spec(page_text)
{
    // Holds only what lies inside the root element; display_settings sets the two levels in it and
    // wraps it in that element again.
    display_record.data = bw_tag_record(display_settings).get_tag(frame.root_element);
    find_advanced_detail = int(display_record.get_tag_int(QStringLiteral("find_advanced_detail"), 0));
    individual_display_level = int(display_record.get_tag_int(QStringLiteral("individual_display_level"), 0));
    max_individual_display = frame.default_individual_maximum;
}

bw_admin_page::~bw_admin_page()
{
    // The found table dies after this page's own part, as a child of the
    // widget: its rows removed then must not reach the page's members.
    if (id_cell_rows_model)
        disconnect(id_cell_rows_model, nullptr, this, nullptr);
}

QString bw_admin_page::question_title() const
{
    return page_spec.get_tag(QStringLiteral("application_title")) + QStringLiteral(": ") + connection_name;
}

bool bw_admin_page::ask_question(const QString& text)
{
    return bw_ask_user::current().question(this, question_title(), text);
}

// The control's definition stands in page_spec under key, which also serves as the object name
// when none is given. Which widget pointers are set depends on the type, so callers test the one
// they need.
bw_form_control bw_admin_page::make_control(int type, const QString& key, const QString& object_name)
{
    bw_form_control control;
    control.build(this, type, page_spec.get_tag(key), object_name.isEmpty() ? key : object_name);
    // A typed date or number refused is told on the page's message line too.
    if (control.date_edit)
        connect(control.date_edit.data(), &bw_date_edit::typed_date_refused, this, &bw_admin_page::msg_display);
    if (control.spin_box)
        connect(control.spin_box.data(), &bw_spin_box::typed_number_refused, this, &bw_admin_page::msg_display);
    return control;
}

// Gives the first widget the control has, or null. The label and code_table are not among those
// tried, so a control with only these counts as having no widget; build_frame puts its code_table
// into the layout itself.
QWidget* bw_admin_page::control_widget(const bw_form_control& control)
{
    for (QWidget* widget :
         {static_cast<QWidget*>(control.line_edit.data()), static_cast<QWidget*>(control.text_edit.data()),
          static_cast<QWidget*>(control.combo_box.data()), static_cast<QWidget*>(control.spin_box.data()),
          static_cast<QWidget*>(control.date_edit.data()), static_cast<QWidget*>(control.time_edit.data()),
          static_cast<QWidget*>(control.check_box.data()), static_cast<QWidget*>(control.list_table.data()),
          static_cast<QWidget*>(control.entry_table.data()), static_cast<QWidget*>(control.pass_category_table.data()),
          static_cast<QWidget*>(control.push_button.data()), static_cast<QWidget*>(control.text_label.data()),
          static_cast<QWidget*>(control.tab_widget.data())})
    {
        if (widget)
            return widget;
    }
    return nullptr;
}

QString bw_admin_page::search_style()
{
    // The picture's magnifier is 18 px wide: the text starts after it.
    return QStringLiteral("background-image: url(resources/search.png); background-repeat: no-repeat; "
                          "padding-left: 20px;");
}

// A labelled control takes one column more than column_span: at column 2 with span 3 the label
// sits in 2 and the widget in 3 to 5, while an unlabelled one fills 2 to 4. A control without a
// widget is returned unplaced.
bw_form_control bw_admin_page::place_control(int type, QGridLayout* grid, const QString& key, int row, int column,
                                             int column_span)
{
    bw_form_control control = make_control(type, key);
    QWidget* widget = control_widget(control);
    if (!widget)
        return control;
    if (control.label)
    {
        grid->addWidget(control.label, row, column, Qt::AlignRight);
        grid->addWidget(widget, row, column + 1, 1, column_span);
    }
    else
        grid->addWidget(widget, row, column, 1, column_span);
    return control;
}

namespace
{
QPushButton* level_button(const QString& text, const QString& tool_tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMaximumWidth(40);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tool_tip);
    return button;
}
} // namespace

// Builds the contents of the find and view tabs and connects their buttons, but puts neither tab
// into tab_widget and leaves find_grid, view_grid and find_bottom_row empty; these are to be
// filled after the call. header_keys and widths_key name texts in page_spec, not the texts
// themselves.
void bw_admin_page::build_frame(const QStringList& header_keys, const QString& widths_key, int table_kind)
{
    main_layout = new QVBoxLayout(this);
    // The tabs reach the page's top and foot: the content editor's layout
    // tab needs every line of the first size for a screen and its
    // properties row.
    const QMargins margins = main_layout->contentsMargins();
    main_layout->setContentsMargins(margins.left(), 0, margins.right(), 0);
    tab_widget = new bw_page_tabs(this);
    main_layout->addWidget(tab_widget);

    // Find tab.
    find_tab = new QWidget(this);
    auto* find_layout = new QVBoxLayout(find_tab);
    find_frame = new QFrame(find_tab);
    find_frame->setFrameShape(QFrame::StyledPanel);
    find_grid = new QGridLayout(find_frame);
    find_grid->setSpacing(10);
    find_minus_button = level_button(QStringLiteral("-"), page_spec.get_tag(QStringLiteral("find_minus_button_tooltip")),
                                     find_frame);
    find_minus_button->setDisabled(true);
    find_plus_button = level_button(QStringLiteral("+"), page_spec.get_tag(QStringLiteral("find_plus_button_tooltip")),
                                    find_frame);
    found_number_label = new QLabel(find_frame);
    set_found_number(0);
    find_button = new QPushButton(page_spec.get_tag(QStringLiteral("find_button_name")), find_frame);
    find_button->setFocusPolicy(Qt::NoFocus);
    separator_line = new QFrame(find_frame);
    separator_line->setFrameShape(QFrame::HLine);
    global_edit_what_to_change = make_control(e_form_control_type::combo_box, QStringLiteral("global_edit_what_to_change"));
    // Long enough to list every choice without scrolling, and at least 1 when there are none.
    if (global_edit_what_to_change.combo_box)
        global_edit_what_to_change.combo_box->setMaxVisibleItems(qMax(1, global_edit_what_to_change.combo_box->count()));
    global_edit_range = make_control(e_form_control_type::combo_box, QStringLiteral("global_edit_range"));
    global_edit_change_button = make_control(e_form_control_type::push_button, QStringLiteral("global_edit_change_button"));
    if (global_edit_change_button.push_button)
    {
        global_edit_change_button.push_button->setFocusPolicy(Qt::NoFocus);
        connect(global_edit_change_button.push_button.data(), &QPushButton::clicked, this,
                &bw_admin_page::global_edit_button_slot);
    }
    find_layout->addWidget(find_frame);

    // Columns 0 and 1 are fixed, so the page's own columns start at 2: two header keys give four
    // columns. apply_find_detail_level shows column 1 only from the top find level on.
    QStringList headers{QStringLiteral("bwid"), QStringLiteral(" ")};
    for (const QString& key : header_keys)
        headers.append(page_spec.get_tag(key));
    found_table = new bw_table_widget(0, headers.size(), find_tab, headers, table_kind,
                                      page_spec.get_tag(widths_key));
    find_layout->addWidget(found_table, 1);
    // Mouse events over the cells reach the viewport, not the table itself, so the filter must sit
    // there.
    found_table->viewport()->installEventFilter(this);
    find_bottom_row = new QHBoxLayout();
    save_button = new QPushButton(page_spec.get_tag(QStringLiteral("save_button_label")), find_tab);
    save_button->setFocusPolicy(Qt::NoFocus);
    find_layout->addLayout(find_bottom_row);

    connect(find_minus_button.data(), &QPushButton::clicked, this, &bw_admin_page::find_hide_show_minus_slot);
    connect(find_plus_button.data(), &QPushButton::clicked, this, &bw_admin_page::find_hide_show_plus_slot);
    connect(save_button.data(), &QPushButton::clicked, this, &bw_admin_page::save_button_slot);
    connect(found_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &bw_admin_page::header_clicked);
    // The model sends this before a sort moves its rows, so the view buttons are dropped while the
    // rows still stand in their old order.
    connect(found_table->model(), &QAbstractItemModel::layoutAboutToBeChanged, this,
            &bw_admin_page::drop_view_buttons);

    // View tab.
    view_tab = new QWidget(this);
    auto* view_layout = new QVBoxLayout(view_tab);
    auto* top_row = new QHBoxLayout();
    previous_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_previous_label")), view_tab);
    next_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_next_label")), view_tab);
    // Off until open_view_tab turns them on, since there is no record to step from yet.
    for (QPushButton* button : {previous_button.data(), next_button.data()})
    {
        button->setFocusPolicy(Qt::NoFocus);
        button->setDisabled(true);
    }
    title_label = new QLabel(view_tab);
    // The heading names what a server sent (a user, a group, an account): plain text.
    title_label->setTextFormat(Qt::PlainText);
    QFont title_font = font();
    // pointSize is -1 for a font sized in pixels, and setPointSize needs a value above zero: 10
    // gives 14, -1 gives 5.
    title_font.setPointSize(qMax(1, title_font.pointSize()) + 4);
    title_label->setFont(title_font);
    title_label->setAlignment(Qt::AlignCenter);
    individual_minus_button = level_button(QStringLiteral("-"),
                                           page_spec.get_tag(QStringLiteral("individual_hide_button_tooltip")), view_tab);
    individual_plus_button = level_button(QStringLiteral("+"),
                                          page_spec.get_tag(QStringLiteral("individual_show_button_tooltip")), view_tab);
    top_row->addWidget(previous_button);
    top_row->addWidget(next_button);
    top_row->addWidget(title_label, 1);
    top_row->addWidget(individual_minus_button);
    top_row->addWidget(individual_plus_button);
    view_layout->addLayout(top_row);
    view_grid = new QGridLayout();
    view_layout->addLayout(view_grid, 1);
    view_bottom_row = new QHBoxLayout();
    history_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_history_button_label")), view_tab);
    history_button->setFocusPolicy(Qt::NoFocus);
    history_button->hide();
    individual_save_button = new QPushButton(page_spec.get_tag(QStringLiteral("individual_save_button_label")), view_tab);
    individual_save_button->setFocusPolicy(Qt::NoFocus);
    view_bottom_row->addWidget(history_button);
    view_bottom_row->addStretch(5);
    view_bottom_row->addWidget(individual_save_button);
    view_layout->addLayout(view_bottom_row);
    individual_change_history = make_control(e_form_control_type::code_table, QStringLiteral("individual_change_history"));
    if (individual_change_history.code_table)
    {
        view_layout->addWidget(individual_change_history.code_table);
        individual_change_history.code_table->hide();
    }

    connect(previous_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_previous_record);
    connect(next_button.data(), &QPushButton::clicked, this, &bw_admin_page::display_next_record);
    connect(individual_minus_button.data(), &QPushButton::clicked, this, &bw_admin_page::individual_hide_button_slot);
    connect(individual_plus_button.data(), &QPushButton::clicked, this, &bw_admin_page::individual_show_button_slot);
    connect(individual_save_button.data(), &QPushButton::clicked, this, &bw_admin_page::save_button_slot);
    connect(history_button.data(), &QPushButton::clicked, this, &bw_admin_page::show_change_history_slot);
}

void bw_admin_page::stop_sparkle()
{
    if (sparkle)
        sparkle->stop();
}

void bw_admin_page::set_found_number(int count)
{
    found_count = count;
    if (found_number_label)
        found_number_label->setText(page_spec.get_tag(QStringLiteral("found_number_label")) + QLatin1Char(' ')
                                    + QString::number(count));
}

// Brings the find tab into line with find_advanced_detail: the two buttons, the page's own
// controls and, at frame.top_find_level or above, the global edit controls and column 1. Callers
// change the level or its maximum first and then call this.
void bw_admin_page::apply_find_detail_level()
{
    stop_sparkle();
    // The slots step the level without a check and rely on this: with a maximum of 1, plus at
    // level 1 gives 2, which is set back to 1. The inner qMax keeps the upper bound from falling
    // below the lower.
    find_advanced_detail = qBound(0, find_advanced_detail, qMax(0, max_find_detail));
    if (find_minus_button)
        find_minus_button->setDisabled(find_advanced_detail <= 0);
    if (find_plus_button)
        find_plus_button->setDisabled(find_advanced_detail >= max_find_detail);
    show_find_controls(find_advanced_detail);

    const bool top = find_advanced_detail >= frame.top_find_level;
    if (separator_line)
        separator_line->setVisible(top);
    if (top)
    {
        if (global_edit_what_to_change.combo_box)
        {
            QComboBox* combo = global_edit_what_to_change.combo_box;
            // Going back to the first choice must not run global_edit_what_change. build_frame
            // does not connect it, so the connection is first made here, and dropping it before
            // each connect keeps it from being doubled.
            disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                       &bw_admin_page::global_edit_what_change);
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &bw_admin_page::global_edit_what_change);
        }
        global_edit_what_to_change.show_and_enable();
        global_edit_range.show_and_enable();
        global_edit_change_button.show_and_enable();
        // The change handler did not run, so the first choice's value control is shown by hand:
        // all are hidden, then the one global_edit_value_of gives for that choice, if it has one.
        for (bw_form_control& control : global_edit_values)
            control.hide_and_disable();
        const QString first = global_edit_what_to_change.combo_box
                                  ? global_edit_what_to_change.combo_box->currentData().toString()
                                  : QString();
        if (global_edit_value_of.contains(first))
            global_edit_values[global_edit_value_of.value(first)].show_and_enable();
    }
    else
    {
        global_edit_what_to_change.hide_and_disable();
        global_edit_range.hide_and_disable();
        global_edit_change_button.hide_and_disable();
        for (bw_form_control& control : global_edit_values)
            control.hide_and_disable();
    }
    // Equal means wrong: hidden at the top level, or shown below it. A table already right is left
    // alone, so no needless resize is made.
    if (found_table && found_table->isColumnHidden(1) == top)
    {
        found_table->setColumnHidden(1, !top);
        // A resize makes the table spread its column widths again.
        found_table->resize(found_table->width() - 1, found_table->height());
    }
}

void bw_admin_page::apply_individual_display_level()
{
    // The old value is put back at the end, not false, because clear_page calls this while filling
    // is true and it has to stay so.
    const bool was_filling = filling;
    filling = true;
    individual_display_level = qBound(0, individual_display_level, qMax(0, max_individual_display));
    // With no record current the controls keep the state they were left in.
    if (current_index >= 0)
    {
        for (bw_form_control& control : individual_group)
            control.apply_display_level(individual_display_level);
    }
    if (individual_minus_button)
        individual_minus_button->setDisabled(individual_display_level <= 0);
    if (individual_plus_button)
        individual_plus_button->setDisabled(individual_display_level >= max_individual_display);
    filling = was_filling;
}

void bw_admin_page::find_hide_show_minus_slot(bool)
{
    --find_advanced_detail;
    apply_find_detail_level();
}

void bw_admin_page::find_hide_show_plus_slot(bool)
{
    ++find_advanced_detail;
    apply_find_detail_level();
}

void bw_admin_page::individual_hide_button_slot(bool)
{
    stop_sparkle();
    --individual_display_level;
    apply_individual_display_level();
}

void bw_admin_page::individual_show_button_slot(bool)
{
    stop_sparkle();
    ++individual_display_level;
    apply_individual_display_level();
}

// Takes the page back to having no database settings, user or records. It returns with filling
// still true, so whatever sets the page up next starts in that state. The two display levels are
// kept, except where the maxima set here cut them.
void bw_admin_page::clear_page()
{
    // Before the user and the records go: the saves still unanswered are named.
    keep_lost_saves();
    ++list_changes;
    command_buffer = QString();
    stored_table = nullptr;
    database_settings.data.clear();
    logged_on_user.data.clear();
    user_type = 0;
    read_only = true;
    filling = true;
    current_index = -1;
    tick_state = 0;
    max_find_detail = 1;
    max_individual_display = frame.default_individual_maximum;
    navigation_list.clear();
    navigation_position = -1;
    // Both calls bound their level by its maximum, so the maxima are set above. current_index is
    // already -1, which keeps the second call from touching the individual_group controls, cleared
    // further down.
    apply_find_detail_level();
    apply_individual_display_level();
    stop_sparkle();
    remove_all_cell_widgets();
    if (found_table)
    {
        found_table->clearContents();
        found_table->setRowCount(0);
    }
    if (individual_change_history.code_table)
    {
        individual_change_history.code_table->setRowCount(0);
        individual_change_history.code_table->hide();
    }
    set_found_number(0);
    global_edit_what_to_change.clear();
    global_edit_change_button.clear();
    if (global_edit_range.combo_box && global_edit_range.combo_box->count() > 0)
        global_edit_range.combo_box->setCurrentIndex(0);
    change_queue.clear();
    sent_unconfirmed.clear();
    sent_bases.clear();
    crossed_in_flight.clear();
    saved_in_session.clear();
    deleted_records.clear();
    if (title_label)
        title_label->clear();
    release_notice_if_left();
    if (previous_button)
        previous_button->setDisabled(true);
    if (next_button)
        next_button->setDisabled(true);
    for (bw_form_control& control : individual_group)
    {
        control.clear();
        control.set_disabled(true);
    }
    if (tab_widget)
    {
        // Disabling the tab on show would make the tab widget pick another, so the first tab is
        // chosen before the rest are disabled; it is the one left enabled. open_view_tab enables
        // tab 1 again.
        tab_widget->setCurrentIndex(0);
        for (int tab = 1; tab < tab_widget->count(); ++tab)
            tab_widget->setTabEnabled(tab, false);
    }
    // The saves not confirmed, told until the person dismisses it: no record is shown now.
    tell_kept_edits();
    notice_bwid.clear();
}

QString bw_admin_page::display_settings()
{
    // A page that has not built the frame yet keeps what it was given.
    if (found_table)
    {
        display_record.set_tag(QStringLiteral("individual_display_level"), QString::number(individual_display_level));
        display_record.set_tag(QStringLiteral("find_advanced_detail"), QString::number(find_advanced_detail));
    }
    // This is the form the constructor reads back: it takes the root element out of the text it is
    // given, so frame.root_element must be the same at both ends.
    return QLatin1Char('<') + frame.root_element + QLatin1Char('>') + display_record.data + QStringLiteral("</")
           + frame.root_element + QStringLiteral(">\n");
}

// Hooks' defaults: a page without its own rules.
void bw_admin_page::show_find_controls(int) {}
void bw_admin_page::commit_cell_edits() {}
void bw_admin_page::check_queue_entry(change_queue_entry&) {}
void bw_admin_page::queue_dropped() {}
void bw_admin_page::sending_changes() {}
bool bw_admin_page::finish_save(bool sent, bool)
{
    return sent;
}
void bw_admin_page::read_only_save() {}
void bw_admin_page::display_individual(QString) {}

// An empty bwid means that no record is on show, and show_place_again then does nothing, whatever
// the tab.
bw_admin_page::place bw_admin_page::place_on_show() const
{
    place kept;
    kept.bwid = shown_bwid();
    if (tab_widget)
        kept.tab = tab_widget->currentIndex();
    return kept;
}

void bw_admin_page::show_place_again(const place& kept)
{
    if (kept.bwid.isEmpty() || !tab_widget)
        return;
    // This may run inside a set-up of the page still under way (a refresh
    // while a save question of that set-up is open), which writes its
    // controls only while filling: showing the record ends filling, so it is
    // set back.
    const bool was_filling = filling;
    // A record already on show is not loaded again. Otherwise show_again is tried, and as it
    // returns nothing, comparing shown_bwid afterwards tells whether the record could be shown.
    if (shown_bwid() != kept.bwid)
        show_again(kept.bwid);
    filling = was_filling;
    // Gone from the list (deleted, or out of the person's reach now): nothing is shown.
    if (shown_bwid() != kept.bwid)
        return;
    // The kept tab may have been disabled since, as clear_page disables all but the first.
    if (kept.tab >= 0 && kept.tab < tab_widget->count() && tab_widget->isTabEnabled(kept.tab))
    {
        // Slots connected to the tab widget's change signal do not run for this switch, which puts
        // back an earlier place and is not a new choice by the person.
        const QSignalBlocker quiet(tab_widget);
        tab_widget->setCurrentIndex(kept.tab);
    }
}

void bw_admin_page::show_again(const QString& bwid)
{
    view_button_slot(bwid);
}
QString bw_admin_page::shown_bwid() const
{
    // A page that shows records has to override this: while it is empty, show_place_again cannot
    // bring a record back and show_change_history_data drops what it is given.
    return QString();
}
QString bw_admin_page::shown_value(const QString&) const
{
    return QString();
}
QStringList bw_admin_page::global_edit_targets(const QStringList& bwids) const
{
    return bwids;
}
int bw_admin_page::global_edit_apply(const QString&, const QString&, const QStringList&)
{
    return 0;
}
bool bw_admin_page::global_edit_other(const QString&, bool)
{
    return false;
}
void bw_admin_page::update_data(QStringList, QStringList) {}
void bw_admin_page::data_available_slot(QString, QString) {}

// The table is hidden as well as emptied, since an empty one would still take room below the
// record; show_change_history_data shows it again.
void bw_admin_page::clear_change_history()
{
    if (!individual_change_history.code_table)
        return;
    individual_change_history.code_table->clearContents();
    individual_change_history.code_table->setRowCount(0);
    individual_change_history.code_table->hide();
}

void bw_admin_page::show_change_history_data(const QString& data)
{
    const QString bwid = shown_bwid();
    // The history is shown only if it holds the shown bwid as a whole element: with 12 on show,
    // data for 123 is dropped, and so is data for a record the person has since left.
    if (bwid.isEmpty() || !data.contains(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>")))
        return;
    individual_change_history.set_value(QStringLiteral("</change>"), data, QString(), user_type == 5 ? -20 : 0);
    if (individual_change_history.code_table)
        individual_change_history.code_table->show();
}

// Reverses what clear_page did to tab 1 and the two step buttons. The pointers are tested one by
// one because the frame may not be built yet.
void bw_admin_page::open_view_tab()
{
    if (tab_widget)
        tab_widget->setTabEnabled(1, true);
    for (QPushButton* button : {previous_button.data(), next_button.data()})
    {
        if (button)
            button->setEnabled(true);
    }
}

// Does less than clear_page: the found table, the queued changes and the enabled state of the tab
// stay as they are. The controls are left disabled, so showing a record has to enable them again.
void bw_admin_page::clear_view_tab()
{
    if (title_label)
        title_label->clear();
    current_index = -1;
    release_notice_if_left();
    for (bw_form_control& control : individual_group)
    {
        control.clear();
        control.set_disabled(true);
    }
    if (previous_button)
        previous_button->setDisabled(true);
    if (next_button)
        next_button->setDisabled(true);
}

// Both buttons run save_button_slot, so they are switched together.
void bw_admin_page::set_save_buttons_enabled(bool enabled)
{
    for (QPushButton* button : {save_button.data(), individual_save_button.data()})
    {
        if (button)
            button->setEnabled(enabled);
    }
}

// Caps the rows at the database's search limit and never goes below 0: 450 found with no limit
// stored gives 300, 20 gives 20, and a negative limit gives 0. The result is never above a
// non-negative found, so narrowing it to int loses nothing.
int bw_admin_page::found_rows(int found) const
{
    return int(qMax<qint64>(
        0, qMin<qint64>(found,
                        database_settings.get_tag_int(QStringLiteral("number_of_users_to_return_in_a_search"), 300))));
}

// Leaves the given number of blank rows to be filled, with sorting off: a sorting table moves a
// row as soon as its sort column is set, and the rest of that row's values would land in another.
// Sorting stays off until the caller turns it on.
void bw_admin_page::empty_found_table(int rows)
{
    if (!found_table)
        return;
    remove_all_cell_widgets();
    found_table->setSortingEnabled(false);
    found_table->clearContents();
    // Going through 0 drops the old rows, so none of their heights or hidden states pass to the
    // new ones.
    found_table->setRowCount(0);
    found_table->setRowCount(rows);
    found_table->scrollToTop();
}

void bw_admin_page::show_title(const QString& name)
{
    bw_shown_text::set_label(title_label, name, bw_shown_text::outside_text);
}
