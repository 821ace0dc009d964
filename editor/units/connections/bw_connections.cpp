/*
 * Shows the editor's connections as a list above a tabbed form, and lets the user edit, start,
 * stop, add and delete them. A list row, an index into connections and the array_position a
 * connection reports are the same number, so one index finds all three. display_connection fills
 * the form from a connection's record; each later edit goes through a change slot straight back
 * into that record, with no confirming or cancelling step. State changes travel the other way,
 * from connection_changed to update_connection_display, which redraws the row and, for the row in
 * the form, locks or frees the controls. current_row ties the two together: at -1 no row is shown
 * and the record-changing slots do nothing.
 */
#include "bw_connections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "bw4editor.h"

namespace
{
// write_log is a member of the record class, so an empty record is made just to reach it; nothing
// is kept between calls.
void log_line(e_log_level level, const QString& text)
{
    bw_tag_record log;
    log.write_log(level, text, log_editor);
}

// The controls that set_fields_disabled switches, by object name.
const char* const form_fields[] = {"connection_name", "address",        "username",       "password",
                                   "proxy_address",   "remember_password", "auto_log_on",  "proxy_port",
                                   "port",            "delete_button",  "proxy_type",     "proxy_username",
                                   "proxy_password",  "clear_cache_button", "sync_content_edit_data",
                                   "check_published_images"};

// The tagged text of a record has no escaping: these would end an element early.
bool breaks_tagged_text(const QString& value)
{
    return value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('>'));
}
}

// The order of the steps matters: the widgets come first because everything after uses them, then
// the list is filled, and only then are its signals connected, so filling it cannot start
// display_connection.
bw_connections::bw_connections(QWidget* parent, QList<bw_connect*> connections_in, QString database_folder_in,
                               QString specification_in)
    : QDialog(parent), database_folder(database_folder_in), specification(specification_in)
{
    // Kept as guarded pointers, which turn null when a connection is destroyed elsewhere. That is
    // why code that takes an entry from this list tests it before use.
    for (bw_connect* connection : connections_in)
        connections.append(connection);

    build_widgets();
    current_row = -1;

    // This has to be wired before create_new_connection can run below, because that emits the
    // signal for the connection it makes. With a parent of another class the cast gives null and
    // nothing is wired here.
    if (auto* window = qobject_cast<bw4editor*>(parent))
        connect(this, &bw_connections::new_connection_object, window, &bw4editor::new_connection_to_add);

    // A connection that is gone still gets a row, with empty text. Skipping it would shift the
    // rows after it away from their indexes in connections.
    for (const QPointer<bw_connect>& connection : qAsConst(connections))
        connection_list->addItem(connection ? connection->connection_record.get_tag(QStringLiteral("connection_name"))
                                            : QString());
    connect(connection_list, &QListWidget::currentRowChanged, this, &bw_connections::display_connection);

    // Each connection may have changed state before the dialog existed, so its present state is
    // drawn once by hand after its signal is connected. current_row is still -1 here, so only the
    // list rows change, not the form.
    for (int i = 0; i < connections.size(); ++i) {
        bw_connect* connection = connections.at(i);
        if (!connection)
            continue;
        connect(connection, &bw_connect::connection_changed, this, &bw_connections::update_connection_display);
        update_connection_display(connection->state, static_cast<ushort>(i));
    }

    // With nothing to show, a first connection is made at once so that the form has a record to
    // write to. create_new_connection selects and displays its own row, so the steps below are not
    // needed.
    if (connections.isEmpty()) {
        create_new_connection(false);
        return;
    }
    const int last = connections.size() - 1;
    // currentRowChanged is emitted only when the row really changes. If the list already stood on
    // this row the slot did not run, so the form is filled by a direct call instead.
    connection_list->setCurrentRow(last);
    if (current_row != last)
        display_connection(last);
}

bw_connections::~bw_connections() = default;

QString bw_connections::text(const QString& key) const
{
    return specification.get_tag(key);
}

// Builds the controls and puts in their ranges and options before any of their signals are
// connected. Setting a spin box range or adding the first option to a combo box can itself signal
// a change, which would otherwise reach the slots before the form is ready.
void bw_connections::build_widgets()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(500, 370);
    // The smallest and largest widths are equal, so the width is fixed at 500; the height starts
    // at 370 and can move between 350 and 450.
    setMinimumSize(500, 350);
    setMaximumSize(500, 450);
    setWindowTitle(text(QStringLiteral("dialog_window_title")));

    auto* layout = new QVBoxLayout(this);
    connection_list = new QListWidget(this);
    layout->addWidget(connection_list);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs);

    // A label and its control on one grid row; the control's tool tip key is
    // the label key with "_tooltip" for "_label".
    auto add_row = [this](QGridLayout* grid, int row, const QString& label_key, QWidget* control,
                          const QString& name) {
        grid->addWidget(new QLabel(text(label_key)), row, 0);
        grid->addWidget(control, row, 1);
        // set_fields_disabled finds controls by this name. It must match the entry in form_fields
        // exactly, or the control stays editable while the rest of the form is locked.
        control->setObjectName(name);
        QString tooltip_key = label_key;
        // Six is the length of "_label", so "dialog_port_label" becomes "dialog_port_tooltip". A
        // key with another ending would keep its full text and just get the suffix added.
        if (tooltip_key.endsWith(QLatin1String("_label")))
            tooltip_key.chop(6);
        control->setToolTip(text(tooltip_key + QStringLiteral("_tooltip")));
    };
    // The position of an option is the number stored in the record, so the order of the keys is
    // part of the stored format. Moving an option would change the meaning of records already
    // saved; a new one belongs at the end.
    auto add_combo = [this](const QStringList& option_keys) {
        auto* combo = new QComboBox;
        for (const QString& key : option_keys)
            combo->addItem(text(key));
        return combo;
    };
    auto add_spin = [] {
        auto* spin = new QSpinBox;
        // The limits are the usable TCP port numbers. A stored value outside them is shown as the
        // nearest limit, but the record keeps its own number until the user changes the box.
        spin->setRange(1, 65535);
        return spin;
    };

    // The connection itself.
    auto* connection_tab = new QWidget;
    auto* connection_grid = new QGridLayout(connection_tab);
    connection_name = new QLineEdit;
    address = new QLineEdit;
    username = new QLineEdit;
    password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    add_row(connection_grid, 0, QStringLiteral("dialog_connection_name_label"), connection_name,
            QStringLiteral("connection_name"));
    add_row(connection_grid, 1, QStringLiteral("dialog_connection_address_label"), address, QStringLiteral("address"));
    add_row(connection_grid, 2, QStringLiteral("dialog_connection_username_label"), username,
            QStringLiteral("username"));
    add_row(connection_grid, 3, QStringLiteral("dialog_connection_password_label"), password,
            QStringLiteral("password"));
    // Left out of form_fields on purpose of use: set_fields_disabled switches it only when asked,
    // so that a locked form can still offer a way to disconnect.
    connect_button = new QPushButton(text(QStringLiteral("dialog_connect_button_label")));
    connect_button->setObjectName(QStringLiteral("connect_button"));
    connection_grid->addWidget(connect_button, 4, 1, Qt::AlignLeft);
    connection_grid->setRowStretch(5, 1);
    tabs->addTab(connection_tab, text(QStringLiteral("dialog_tab_connection_label")));

    // Details.
    auto* details_tab = new QWidget;
    auto* details_layout = new QVBoxLayout(details_tab);
    sync_content_edit_data = new QCheckBox(text(QStringLiteral("sync_edit_data_label")));
    sync_content_edit_data->setObjectName(QStringLiteral("sync_content_edit_data"));
    sync_content_edit_data->setToolTip(text(QStringLiteral("sync_edit_data_tooltip")));
    check_published_images = new QCheckBox(text(QStringLiteral("check_published_images_label")));
    check_published_images->setObjectName(QStringLiteral("check_published_images"));
    check_published_images->setToolTip(text(QStringLiteral("check_published_images_tooltip")));
    // It has no object name, so set_fields_disabled does not touch it. update_connection_display
    // makes it visible for a local connection and hides it for the others.
    update_check_box = new QCheckBox(text(QStringLiteral("do_not_check_for_updates")));
    update_check_box->setToolTip(text(QStringLiteral("do_not_check_for_updates_tooltip")));
    clear_cache_button = new QPushButton(text(QStringLiteral("clear_cache.button_label")));
    clear_cache_button->setObjectName(QStringLiteral("clear_cache_button"));
    clear_cache_button->setToolTip(text(QStringLiteral("clear_cache.tooltip")));
    details_layout->addWidget(sync_content_edit_data);
    details_layout->addWidget(check_published_images);
    details_layout->addWidget(update_check_box);
    details_layout->addWidget(clear_cache_button, 0, Qt::AlignLeft);
    details_layout->addStretch(1);
    tabs->addTab(details_tab, text(QStringLiteral("dialog_tab_details_label")));

    // Advanced: general and proxy, with their tabs on the right-hand side.
    advanced_tabs = new QTabWidget;
    advanced_tabs->setTabPosition(QTabWidget::East);

    auto* general_tab = new QWidget;
    auto* general_grid = new QGridLayout(general_tab);
    // Option index 1 is the one that forgets: update_connection_display empties the stored
    // password on disconnection when remember_password is 1.
    remember_password =
        add_combo({QStringLiteral("dialog_remem_password_opt_1"), QStringLiteral("dialog_remem_password_opt_2")});
    auto_log_on = add_combo({QStringLiteral("dialog_start_up_opt_1"), QStringLiteral("dialog_start_up_opt_2")});
    port = add_spin();
    add_row(general_grid, 0, QStringLiteral("dialog_security_label"), remember_password,
            QStringLiteral("remember_password"));
    add_row(general_grid, 1, QStringLiteral("dialog_start_up_label"), auto_log_on, QStringLiteral("auto_log_on"));
    add_row(general_grid, 2, QStringLiteral("dialog_port_label"), port, QStringLiteral("port"));
    // Not in form_fields, so another connection can be added while the fields of the shown one are
    // locked.
    new_connection_button = new QPushButton(text(QStringLiteral("dialog_new_connection_label")));
    new_connection_button->setToolTip(text(QStringLiteral("dialog_new_connection_tooltip")));
    delete_button = new QPushButton(text(QStringLiteral("dialog_delete_connection_label")));
    delete_button->setObjectName(QStringLiteral("delete_button"));
    delete_button->setToolTip(text(QStringLiteral("dialog_delete_connection_tooltip")));
    auto* button_row = new QHBoxLayout;
    button_row->addWidget(new_connection_button);
    button_row->addWidget(delete_button);
    button_row->addStretch(1);
    general_grid->addLayout(button_row, 3, 0, 1, 2);
    general_grid->setRowStretch(4, 1);
    advanced_tabs->addTab(general_tab, text(QStringLiteral("dialog_tab_general_label")));

    auto* proxy_tab = new QWidget;
    auto* proxy_grid = new QGridLayout(proxy_tab);
    proxy_type = add_combo({QStringLiteral("dialog_proxy_opt_1"), QStringLiteral("dialog_proxy_opt_2"),
                            QStringLiteral("dialog_proxy_opt_3"), QStringLiteral("dialog_proxy_opt_4")});
    proxy_address = new QLineEdit;
    proxy_port = add_spin();
    proxy_username = new QLineEdit;
    proxy_password = new QLineEdit;
    proxy_password->setEchoMode(QLineEdit::Password);
    add_row(proxy_grid, 0, QStringLiteral("dialog_proxy_label"), proxy_type, QStringLiteral("proxy_type"));
    add_row(proxy_grid, 1, QStringLiteral("dialog_proxy_address_label"), proxy_address,
            QStringLiteral("proxy_address"));
    add_row(proxy_grid, 2, QStringLiteral("dialog_proxy_port_label"), proxy_port, QStringLiteral("proxy_port"));
    add_row(proxy_grid, 3, QStringLiteral("dialog_proxy_username_label"), proxy_username,
            QStringLiteral("proxy_username"));
    add_row(proxy_grid, 4, QStringLiteral("dialog_proxy_password_label"), proxy_password,
            QStringLiteral("proxy_password"));
    proxy_grid->setRowStretch(5, 1);
    advanced_tabs->addTab(proxy_tab, text(QStringLiteral("dialog_tab_proxy_label")));
    tabs->addTab(advanced_tabs, text(QStringLiteral("dialog_tab_advanced_label")));

    // textEdited reports only what the user types, so setText in display_connection and store_text
    // does not come back through these slots. Combo boxes, spin boxes and check boxes signal
    // changes made by code as well, and for those the current_row test in the slots is essential.
    connect(connection_name, &QLineEdit::textEdited, this, &bw_connections::connection_name_change);
    connect(address, &QLineEdit::textEdited, this, &bw_connections::address_change);
    connect(username, &QLineEdit::textEdited, this, &bw_connections::username_change);
    connect(password, &QLineEdit::textEdited, this, &bw_connections::password_change);
    connect(remember_password, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_connections::remember_password_change);
    connect(auto_log_on, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_connections::auto_log_on_change);
    connect(proxy_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_connections::proxy_type_change);
    connect(port, QOverload<int>::of(&QSpinBox::valueChanged), this, &bw_connections::port_change);
    connect(proxy_port, QOverload<int>::of(&QSpinBox::valueChanged), this, &bw_connections::proxy_port_change);
    connect(proxy_address, &QLineEdit::textEdited, this, &bw_connections::proxy_address_change);
    connect(proxy_username, &QLineEdit::textEdited, this, &bw_connections::proxy_username_change);
    connect(proxy_password, &QLineEdit::textEdited, this, &bw_connections::proxy_password_change);
    connect(sync_content_edit_data, &QCheckBox::stateChanged, this, &bw_connections::sync_content_edit_data_change);
    connect(check_published_images, &QCheckBox::stateChanged, this, &bw_connections::check_published_images_change);
    connect(update_check_box.data(), &QCheckBox::stateChanged, this, &bw_connections::do_not_check_for_updates);
    connect(connect_button, &QPushButton::clicked, this, &bw_connections::connect_clicked);
    connect(clear_cache_button, &QPushButton::clicked, this, &bw_connections::clear_cache_clicked);
    connect(delete_button, &QPushButton::clicked, this, &bw_connections::delete_clicked);
    connect(new_connection_button, &QPushButton::clicked, this, &bw_connections::create_new_connection);
    for (QLineEdit* field : {connection_name, address, username, password})
        connect(field, &QLineEdit::returnPressed, this, &bw_connections::move_focus);
}

// Gives null when no row is shown, when the row is out of range and when the connection has been
// destroyed. Callers must test the result.
bw_connect* bw_connections::shown_connection() const
{
    if (current_row < 0 || current_row >= connections.size())
        return nullptr;
    return connections.at(current_row);
}

// Takes the old row out of use before looking at the new one. An early return therefore leaves
// current_row at -1 and no row in bold, and the record-changing slots stay idle until a valid row
// is displayed.
void bw_connections::display_connection(int row)
{
    if (current_row >= 0 && current_row < connection_list->count()) {
        QListWidgetItem* item = connection_list->item(current_row);
        QFont font = item->font();
        font.setWeight(QFont::Normal);
        item->setFont(font);
    }
    current_row = -1;

    // A list widget reports -1 when it has no current item, so this value can arrive through the
    // signal as well as from a direct call.
    if (row < 0) {
        log_line(log_critical,
                 QStringLiteral("display_connection in the connections dialog was passed a number less than zero: ") +
                     QString::number(row));
        return;
    }
    if (row >= connections.size()) {
        log_line(log_critical, QStringLiteral("display_connection in the connections dialog was passed a number "
                                              "larger than or equal to the number of connections: ") +
                                   QString::number(row));
        return;
    }
    bw_connect* connection = connections.at(row);
    if (!connection)
        return;

    // current_row is -1 while the controls are filled, so their change slots store nothing.
    const bw_tag_record& record = connection->connection_record;
    connection_name->setText(record.get_tag(QStringLiteral("connection_name")));
    address->setText(record.get_tag(QStringLiteral("address")));
    username->setText(record.get_tag(QStringLiteral("username")));
    password->setText(record.get_tag(QStringLiteral("password")));
    proxy_address->setText(record.get_tag(QStringLiteral("proxy_address")));
    proxy_username->setText(record.get_tag(QStringLiteral("proxy_username")));
    proxy_password->setText(record.get_tag(QStringLiteral("proxy_password")));

    // The database setting overrides the user's choice in the display only: the combo box shows
    // index 1 while the record keeps its own value, because nothing is stored during filling.
    qint64 remember = record.get_tag_int(QStringLiteral("remember_password"));
    if (connection->local_data.db_settings.get_tag_int(QStringLiteral("editor_do_not_save_password")) == 1)
        remember = 1;
    remember_password->setCurrentIndex(static_cast<int>(remember));
    auto_log_on->setCurrentIndex(static_cast<int>(record.get_tag_int(QStringLiteral("auto_log_on"), 1)));
    proxy_type->setCurrentIndex(static_cast<int>(record.get_tag_int(QStringLiteral("proxy_type"))));
    // The fallback ports 80 and 8080 are the same numbers that create_new_connection writes into a
    // new record.
    port->setValue(static_cast<int>(record.get_tag_int(QStringLiteral("port"), 80)));
    proxy_port->setValue(static_cast<int>(record.get_tag_int(QStringLiteral("proxy_port"), 8080)));
    // The record holds the Qt check state, not a yes or no: 2 is checked and 0 unchecked. Any
    // number but 2 shows as unchecked, so a stored 1 does not tick the box. The two boxes differ
    // in their fallback, checked here and unchecked for the images.
    sync_content_edit_data->setCheckState(
        record.get_tag_int(QStringLiteral("sync_edit_data"), Qt::Checked) == Qt::Checked ? Qt::Checked
                                                                                         : Qt::Unchecked);
    check_published_images->setCheckState(
        record.get_tag_int(QStringLiteral("check_published_images"), Qt::Unchecked) == Qt::Checked ? Qt::Checked
                                                                                                   : Qt::Unchecked);

    // Set only after the last control is filled, and before the call below, which compares its
    // position with current_row to decide whether the form is to change too.
    current_row = static_cast<qint16>(row);
    update_connection_display(connection->state, static_cast<ushort>(row));
    QListWidgetItem* item = connection_list->item(row);
    if (item) {
        QFont font = item->font();
        font.setWeight(QFont::Bold);
        item->setFont(font);
    }
}

// Runs both as the slot of every listed connection and as a direct call after a rename or a new
// selection. A position for another row changes that row's text, and possibly its record, but
// leaves the form alone.
void bw_connections::update_connection_display(e_cs_state new_state, ushort array_position)
{
    // Both lengths are tested because connections is briefly one longer than the list while
    // create_new_connection is adding its entry.
    if (array_position >= connections.size() || array_position >= connection_list->count())
        return;
    bw_connect* connection = connections.at(array_position);
    if (!connection)
        return;
    QListWidgetItem* item = connection_list->item(array_position);
    bw_tag_record& record = connection->connection_record;
    const QString name = record.get_tag(QStringLiteral("connection_name"));
    // Only the row shown in the form changes the form.
    const bool shown = array_position == current_row;

    // A local connection has no states to show: its row is the bare name, and the form is locked
    // together with the connect button.
    if (connection->local_data.is_local) {
        item->setText(name);
        if (shown) {
            set_fields_disabled(true, true);
            update_check_box->setVisible(true);
        }
        return;
    }
    if (shown)
        update_check_box->setVisible(false);

    QString state_key;
    switch (static_cast<int>(new_state)) {
    case deleted:
        state_key = QStringLiteral("dialog_deleted_label");
        break;
    case disconnecting_for_quit:
    case disconnecting:
        state_key = QStringLiteral("dialog_disconnecting_label");
        break;
    case connecting:
        state_key = QStringLiteral("dialog_connecting_label");
        break;
    case connected:
        state_key = QStringLiteral("dialog_connected_label");
        break;
    case checking_connection:
        state_key = QStringLiteral("dialog_checking_connection_label");
        break;
    case disconnected_for_quit:
    case disconnected:
        state_key = QStringLiteral("dialog_disconnected_label");
        // This applies to rows that are not in the form as well, so the password leaves the record
        // whenever such a connection disconnects and has to be typed again for the next log on.
        if (record.get_tag_int(QStringLiteral("remember_password")) == 1)
            record.set_tag(QStringLiteral("password"), QString());
        break;
    default:
        log_line(log_warning, QStringLiteral("Unhandled switch in update_connection_display: ") +
                                  QString::number(static_cast<int>(new_state)));
        break;
    }
    // An unhandled state leaves the key empty, and the row then shows the name without a trailing
    // space.
    item->setText(state_key.isEmpty() ? name : name + QLatin1Char(' ') + text(state_key));

    if (!shown)
        return;
    // The connection decides the button's text and whether it can be pressed. This comes before
    // the switch, because the states for quitting then disable the button whatever the connection
    // said.
    connect_button->setText(connection->button_text);
    connect_button->setEnabled(connection->button_enabled);
    switch (static_cast<int>(new_state)) {
    case 0:
    case disconnected:
        // Brings the field into line with the record emptied above. Clearing by code does not emit
        // textEdited, so password_change is not called.
        if (record.get_tag_int(QStringLiteral("remember_password")) == 1)
            password->clear();
        set_fields_disabled(false, false);
        break;
    case disconnecting_for_quit:
    case disconnected_for_quit:
        set_fields_disabled(true, true);
        break;
    // The fields are locked but the button keeps the setting copied from the connection just
    // above.
    case deleted:
    case disconnecting:
    case connecting:
    case connected:
        set_fields_disabled(true, false);
        break;
    // A check in progress leaves the fields as the previous state set them.
    case checking_connection:
        break;
    default:
        log_line(log_warning, QStringLiteral("Unhandled switch in (push button) update_connection_display: ") +
                                  QString::number(static_cast<int>(new_state)));
        break;
    }
}

void bw_connections::set_fields_disabled(bool disabled, bool with_connect_button)
{
    // The search goes through all nested tabs of the dialog, and a name without a control is
    // passed over.
    for (const char* name : form_fields)
        if (QWidget* field = findChild<QWidget*>(QLatin1String(name)))
            field->setDisabled(disabled);
    if (with_connect_button)
        connect_button->setDisabled(disabled);
}

// Returns true only when the value is in the record. On refusal the field goes back to the stored
// text, so field and record do not drift apart.
bool bw_connections::store_text(QLineEdit* field, const QString& element, const QString& new_value)
{
    bw_connect* connection = shown_connection();
    if (!connection)
        return false;
    if (breaks_tagged_text(new_value)) {
        const QString stored = connection->connection_record.get_tag(element);
        // Moves the cursor back by the length the edit added. With "abc" stored and "<>" pasted
        // after the "a", the field holds "a<>bc" with the cursor at 3; 3 - (5 - 3) = 1 puts it
        // after the "a" again. qBound keeps the result inside the stored text for edits that
        // replaced a selection.
        const int cursor = field->cursorPosition() - (new_value.size() - stored.size());
        field->setText(stored);
        field->setCursorPosition(qBound(0, cursor, stored.size()));
        emit warning_message(text(QStringLiteral("dialog_angle_brackets_warning")));
        return false;
    }
    connection->connection_record.set_tag(element, new_value);
    return true;
}

void bw_connections::connection_name_change(QString new_value)
{
    if (current_row == -1 || !store_text(connection_name, QStringLiteral("connection_name"), new_value))
        return;
    // shown_connection cannot be null here, since store_text has just stored through it. The call
    // rebuilds the row from the new name and keeps its state text.
    update_connection_display(shown_connection()->state, static_cast<ushort>(current_row));
    // Every dock refreshes its list of connections.
    emit new_connection_object(nullptr);
}

void bw_connections::address_change(QString new_value)
{
    // The result of store_text can be ignored here and in the similar text slots: a refused value
    // has already been put back and reported, and nothing else depends on the new one.
    if (current_row != -1)
        store_text(address, QStringLiteral("address"), new_value);
}

void bw_connections::username_change(QString new_value)
{
    if (current_row != -1)
        store_text(username, QStringLiteral("username"), new_value);
}

void bw_connections::password_change(QString new_value)
{
    if (current_row != -1)
        store_text(password, QStringLiteral("password"), new_value);
}

void bw_connections::proxy_address_change(QString new_value)
{
    if (current_row != -1)
        store_text(proxy_address, QStringLiteral("proxy_address"), new_value);
}

void bw_connections::proxy_username_change(QString new_value)
{
    if (current_row != -1)
        store_text(proxy_username, QStringLiteral("proxy_username"), new_value);
}

void bw_connections::proxy_password_change(QString new_value)
{
    if (current_row != -1)
        store_text(proxy_password, QStringLiteral("proxy_password"), new_value);
}

void bw_connections::remember_password_change(int new_value)
{
    bw_connect* connection = current_row == -1 ? nullptr : shown_connection();
    if (!connection)
        return;
    // When the database forbids saved passwords the choice is not stored and the user is told why.
    // A username containing "(s)" is exempt; it is read from the record, which follows the field
    // with every accepted edit.
    if (connection->local_data.db_settings.get_tag_int(QStringLiteral("editor_do_not_save_password")) == 1 &&
        !connection->connection_record.get_tag(QStringLiteral("username")).contains(QStringLiteral("(s)"))) {
        emit warning_message(text(QStringLiteral("no_password_warning")));
        return;
    }
    connection->connection_record.set_tag_int(QStringLiteral("remember_password"), new_value);
}

void bw_connections::auto_log_on_change(int new_value)
{
    // The option index is stored as it is, and display_connection later hands the same number back
    // to the combo box.
    if (bw_connect* connection = current_row == -1 ? nullptr : shown_connection())
        connection->connection_record.set_tag_int(QStringLiteral("auto_log_on"), new_value);
}

void bw_connections::proxy_type_change(int new_value)
{
    if (bw_connect* connection = current_row == -1 ? nullptr : shown_connection())
        connection->connection_record.set_tag_int(QStringLiteral("proxy_type"), new_value);
}

void bw_connections::port_change(int new_value)
{
    // A spin box reports each step of typing by default, so entering 8080 into an emptied box
    // stores 8, 80, 808 and then 8080. Nothing should treat a single call as the final port.
    if (bw_connect* connection = current_row == -1 ? nullptr : shown_connection())
        connection->connection_record.set_tag_int(QStringLiteral("port"), new_value);
}

void bw_connections::proxy_port_change(int new_value)
{
    if (bw_connect* connection = current_row == -1 ? nullptr : shown_connection())
        connection->connection_record.set_tag_int(QStringLiteral("proxy_port"), new_value);
}

void bw_connections::sync_content_edit_data_change(int state)
{
    bw_connect* connection = current_row == -1 ? nullptr : shown_connection();
    if (!connection)
        return;
    // Stores 2 or 0, the form display_connection compares with. The warning below follows every
    // change by the user, but not the filling of the form, because current_row is -1 then.
    connection->connection_record.set_tag_int(QStringLiteral("sync_edit_data"), state);
    emit warning_message(text(QStringLiteral("content_sync_change_warning")));
}

void bw_connections::check_published_images_change(int state)
{
    if (bw_connect* connection = current_row == -1 ? nullptr : shown_connection())
        connection->connection_record.set_tag_int(QStringLiteral("check_published_images"), state);
}

void bw_connections::do_not_check_for_updates(int state)
{
    // Passed on as a signal and not stored in a record, so this slot needs no shown connection.
    emit edit_update_check(state);
}

void bw_connections::connect_clicked(bool checked)
{
    Q_UNUSED(checked)
    bw_connect* connection = shown_connection();
    if (!connection)
        return;
    // Return in the password field gets here without passing the button, so this switch, not the
    // button's enabled state, decides what can happen. Only the two settled states lead to an
    // action; in between, the call is just logged.
    switch (static_cast<int>(connection->state)) {
    case disconnected:
        connection->change_state(connected);
        // By id: new connections all start with the same name.
        emit connection_from_dialog(connection->connection_record.get_tag(QStringLiteral("connection_id")));
        break;
    case connected:
        connection->change_state(disconnected);
        break;
    default:
        log_line(log_warning, QStringLiteral("Unhandled switch in connect_clicked: ") +
                                  QString::number(static_cast<int>(connection->state)));
        break;
    }
}

void bw_connections::move_focus()
{
    // sender() is set only while a signal is being delivered, so this must stay a slot; called
    // directly, it would match no field. Return walks from name to address, username and password,
    // and from the password it connects.
    const QObject* from = sender();
    if (from == connection_name)
        address->setFocus();
    else if (from == address)
        username->setFocus();
    else if (from == username)
        password->setFocus();
    else if (from == password)
        connect_clicked(false);
}

// The row count taken at the start becomes the new connection's index in both lists and the
// array_position it reports, so nothing may be added to either list in between.
void bw_connections::create_new_connection(bool checked)
{
    Q_UNUSED(checked)
    const int rows = connection_list->count();
    const QString name = text(QStringLiteral("dialog_new_connection_label"));
    // The record starts with every element the form edits except the two check boxes of the
    // details tab, which show their fallbacks until changed. auto_log_on depends on the rows
    // already there: with 0 or 1 the new record gets 0, from the third connection on it gets 1.
    const QString record =
        QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name>\n\t<connection_id>") +
        bw_tag_record::unique_id(QStringLiteral("cnid")) + QStringLiteral("</connection_id>\n\t") +
        QStringLiteral("<address></address>\n\t<port>80</port>\n\t<username></username>\n\t<password></password>\n\t"
                       "<remember_password>0</remember_password>\n\t") +
        (rows <= 1 ? QStringLiteral("<auto_log_on>0</auto_log_on>\n\t") : QStringLiteral("<auto_log_on>1</auto_log_on>\n\t")) +
        QStringLiteral("<proxy_type>0</proxy_type>\n\t<proxy_address></proxy_address>\n\t<proxy_port>8080</proxy_port>"
                       "\n\t<proxy_username></proxy_username>\n\t<proxy_password></proxy_password>\n");

    auto* connection = new bw_connect(this, record, static_cast<ushort>(rows), database_folder,
                                      specification.get_tag(QStringLiteral("connection_strings")));
    // Comes before the list item is added, because display_connection refuses a row that is not
    // yet in connections.
    connections.append(connection);
    // Carries the new object, unlike the null sent after a rename, which only asks for a refresh.
    emit new_connection_object(connection);
    connection_list->addItem(name);
    connection_list->setCurrentRow(rows);
    if (current_row != rows)
        display_connection(rows);
    // Connected after the row exists and has been displayed; display_connection has already drawn
    // the state once, so the slot is needed only for later changes.
    connect(connection, &bw_connect::connection_changed, this, &bw_connections::update_connection_display);

    // The name field is on the first tab, which has to be in front before the field can usefully
    // take the focus.
    tabs->setCurrentIndex(0);
    connection_name->setFocus();
}

void bw_connections::delete_clicked(bool checked)
{
    Q_UNUSED(checked)
    bw_connect* connection = shown_connection();
    if (!connection)
        return;
    // Remembered before the question, which runs its own event loop, so the row struck out below
    // is the one that was shown when the button was pressed.
    const int row = current_row;
    if (QMessageBox::question(this, text(QStringLiteral("application_title")),
                              text(QStringLiteral("deleting_connection_warning")), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // Neither the list row nor the entry in connections is removed. Later connections therefore
    // keep their indexes, and the deleted one stays visible, struck out.
    connection->change_state(deleted);
    if (QListWidgetItem* item = connection_list->item(row)) {
        QFont font = item->font();
        font.setStrikeOut(true);
        font.setWeight(QFont::Normal);
        item->setFont(font);
    }
    // The display for the deleted state locks the fields but leaves the connect button to the
    // connection; this call disables the button as well.
    set_fields_disabled(true, true);
}

void bw_connections::clear_cache_clicked(bool checked)
{
    Q_UNUSED(checked)
    bw_connect* connection = shown_connection();
    if (!connection)
        return;
    // No is the default button, so pressing Return without reading the question clears nothing.
    if (QMessageBox::question(this, text(QStringLiteral("application_title")), text(QStringLiteral("clear_cache_warning")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    connection->clear_cache();
    emit warning_message(text(QStringLiteral("clear_cache.completed_message")));
}

// A line edit passes Return on after emitting returnPressed, so the key arrives here as well once
// move_focus has run. Handing it to QDialog could press a button in addition to moving the focus.
void bw_connections::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own handling is never run: Escape must not close it and
    // Return must not press a default button.
    if (event->key() == Qt::Key_F1)
        emit pref_help();
    // Reached for every key, F1 included, so the dialog does not mark any key that gets here as
    // handled.
    event->ignore();
}
