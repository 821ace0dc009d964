// The choice of connection: the connection combo, the connect button, and the
// joins to the connection shown with the facts handed to the pages.
#include "bw_dock.h"

#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "bw_connect.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_analysis.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"

namespace
{
// Makes or undoes one join; make_connections undoes exactly what it made.
template <typename sender_type, typename signal_type, typename receiver_type, typename slot_type>
void link(bool make, sender_type* sender, signal_type signal, receiver_type* receiver, slot_type slot)
{
    // Either end may be null, since pages and status controls are held by QPointer and a page may
    // not have been built. This test lets join pass page_me.data() or status_progress.data()
    // without checking them first.
    if (!sender || !receiver)
        return;
    // With Qt::UniqueConnection a repeated join adds nothing, so a signal is not delivered twice.
    // Qt supports that flag for member function pointers but not for lambdas, so the slot passed
    // in has to stay a member function.
    if (make)
        QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, receiver, slot);
}
}

// Null has two meanings here: no connection is on show (current_connection is -1 or out of range),
// or the one on show has been deleted. Callers must test the result, and fetch it again after
// anything that runs an event loop.
bw_connect* bw_dock::current() const
{
    if (current_connection < 0 || current_connection >= connections.size())
        return nullptr;
    return connections.at(current_connection).data();
}

// Taken off while the combo is refilled and put back afterwards, so that only a later change of
// item reaches connection_combo_change.
void bw_dock::join_connection_combo(bool make)
{
    link(make, connection_combo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
         &bw_dock::connection_combo_change);
}

void bw_dock::join_page_combo(bool make)
{
    link(make, page_combo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_dock::view_change);
}

void bw_dock::update_connections(bw_connect* connection)
{
    // A null connection is accepted and leaves the list as it is; the menu is then simply rebuilt.
    if (connection)
        connections.append(connection);
    update_connections_menu();
}

// Rebuilds the combo from the list and finds the shown connection again by connection_id, since
// its position may have moved. The joins and the pages are left alone. The signal must be off
// throughout: Qt makes the first item added to an empty combo the current one, which would
// otherwise run connection_menu_change, clear the pages and switch connection.
void bw_dock::update_connections_menu()
{
    join_connection_combo(false);
    connection_combo->clear();
    // Stays -1 if no entry carries connection_id; the combo then shows no selection and current()
    // returns null.
    current_connection = -1;
    const QString application_title = specification.get_tag(QStringLiteral("application_title"));
    for (int i = 0; i < connections.size(); ++i)
    {
        bw_connect* connection = connections.at(i);
        // A connection that is gone keeps its item so positions stay those of the list.
        const QString name =
            connection ? connection->connection_record.get_tag(QStringLiteral("connection_name")) : QString();
        connection_combo->addItem(QIcon(), name);
        if (connection && connection->connection_record.get_tag(QStringLiteral("connection_id")) == connection_id)
        {
            current_connection = static_cast<qint16>(i);
            if (message_box)
                message_box->setWindowTitle(application_title + QStringLiteral(": ") + name);
        }
    }
    // Item positions equal list positions, because deleted connections keep an item too, so the
    // index can be used for both.
    connection_combo->setCurrentIndex(current_connection);
    join_connection_combo(true);
    emit tell_window_minimum_size(minimumSize());
}

void bw_dock::connection_combo_change(int index)
{
    // The item's position names the connection: names need not be unique.
    if (index < 0 || index >= connections.size() || !connections.at(index))
        return;
    connection_menu_change(connections.at(index)->connection_record.get_tag(QStringLiteral("connection_id")));
}

// Switches the dock to another connection, named by its id or by its name. The save check runs
// while the pages still hold their records; clear_pages then empties them, and make_connections
// moves the joins and facts over to the new connection.
void bw_dock::connection_menu_change(QString selected_item)
{
    check_for_save(true);
    clear_pages();

    // Ids first: every new connection starts with the same name.
    int found = -1;
    for (int i = 0; i < connections.size() && found < 0; ++i)
    {
        if (connections.at(i)
            && connections.at(i)->connection_record.get_tag(QStringLiteral("connection_id")) == selected_item)
            found = i;
    }
    // Reached with found still -1 only if no id matched. Among connections of the same name the
    // first in list order is taken.
    for (int i = 0; i < connections.size() && found < 0; ++i)
    {
        if (connections.at(i)
            && connections.at(i)->connection_record.get_tag(QStringLiteral("connection_name")) == selected_item)
            found = i;
    }
    if (found < 0)
        return;
    // The joins have to exist before the connection is asked for its live information, or nothing
    // it emits would reach the pages.
    make_connections(found);
    if (bw_connect* connection = current())
        connection->emit_live_info();
}

// Logs the shown connection on or off according to its state. A local connection has no log-on, so
// the press does nothing there. Logging off is confirmed first; logging on is not.
void bw_dock::connection_button_press(bool)
{
    bw_connect* connection = current();
    if (!connection || connection->local_data.is_local)
        return;

    if (connection->state == connected)
    {
        display_message(QString());
        // exec runs its own event loop, in which the dock itself can be deleted. This guard turns
        // null in that case, and no member may be touched after that.
        QPointer<bw_dock> self(this);
        // The connection's name comes from the user's configuration file.
        QPointer<QMessageBox> question = new QMessageBox(
            QMessageBox::Question,
            specification.get_tag(QStringLiteral("application_title")) + QStringLiteral(": ")
                + connection->connection_record.get_tag(QStringLiteral("connection_name")),
            bw_shown_text::shown(connection->connection_record.get_tag(QStringLiteral("connection_name")))
                + QStringLiteral(" - ") + specification.get_tag(QStringLiteral("dock_disconnect_question")),
            QMessageBox::Yes | QMessageBox::No, this);
        // A message box otherwise guesses the format of its text, and a name containing markup
        // would be shown as rich text.
        question->setTextFormat(Qt::PlainText);
        question->setDefaultButton(QMessageBox::Yes);
        const int answer = question->exec();
        // The box goes with the dock if the dock is closed while it is open.
        delete question.data();
        if (!self || answer != QMessageBox::Yes)
            return;
        // The connection may have changed or gone while the question was open.
        connection = current();
        // Fetched again because the pointer taken before the question may be stale.
        if (!connection)
            return;
    }

    switch (connection->state)
    {
    case disconnected:
        connection->change_state(connected);
        break;
    case connected:
        // The order matters: the save check needs the records still on the pages and the line
        // still open, clear_pages then removes the records, and the state changes last.
        check_for_save(true);
        clear_pages();
        connection->change_state(disconnected);
        break;
    default:
        // Any other state, such as checking_connection, is logged and left unchanged.
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("Unhandled switch in connection_button_press: ")
                                      + QString::number(static_cast<int>(connection->state)),
                                  log_editor);
        break;
    }
}

// The button needs both consents: the main window's, kept in connecting_allowed, and the
// connection's own button_enabled. Keeping the flag lets get_connection_state apply the same rule
// at each later refresh. With no connection on show the button is off.
void bw_dock::allow_connecting(bool allowed)
{
    connecting_allowed = allowed;
    bw_connect* connection = current();
    connect_button->setEnabled(allowed && connection && connection->button_enabled);
}

// The connection must not be null. Logged on to a server, the title becomes the name, " - ", the
// dock_title text and the username; in any other state, checking_connection included, it is the
// name alone.
void bw_dock::set_window_title(bw_connect* connection)
{
    const QString name = connection->connection_record.get_tag(QStringLiteral("connection_name"));
    // Only a logged-on connection names its user: after a failed or ended
    // log-on nobody is logged on.
    if (connection->local_data.is_local || connection->state != connected)
        setWindowTitle(name);
    else
        setWindowTitle(name + QStringLiteral(" - ") + specification.get_tag(QStringLiteral("dock_title"))
                       + QLatin1Char(' ') + connection->connection_record.get_tag(QStringLiteral("username")));
}

// Hands the pages the plain values they keep about the connection. On leaving, names are emptied,
// the folders of the log views and the editor are emptied, and local_content_edit goes off. Values
// written only under showing keep their last content until the next connection overwrites them.
void bw_dock::write_facts(bw_connect* connection, bool showing)
{
    // Leaving needs nothing of the connection, which may already be gone.
    showing = showing && connection;
    const QString name =
        showing ? connection->connection_record.get_tag(QStringLiteral("connection_name")) : QString();
    const QString folder = showing ? connection->local_data.local_folder : QString();
    const bool is_local = showing && connection->local_data.is_local;

    if (page_me)
    {
        page_me->connection_name = name;
        if (showing)
        {
            page_me->user_type = connection->user_type;
            page_me->user_account_id = connection->user_details.get_tag(QStringLiteral("account_id"));
            page_me->user_bwid = connection->user_details.get_tag(QStringLiteral("bwid"));
            page_me->read_only = read_only_of(connection->user_details);
            page_me->db_name = connection->local_data.db_name;
            page_me->service_name = connection->local_data.service_name;
        }
    }
    if (page_database)
    {
        page_database->connection_name = name;
        if (showing)
            page_database->data_folder = folder;
    }
    if (page_logs)
    {
        for (const QPointer<bw_log_view>& view : qAsConst(page_logs->log_views))
            if (view)
                view->data_folder = folder;
    }
    if (page_users)
        page_users->connection_name = name;
    if (page_user_groups)
        page_user_groups->connection_name = name;
    if (page_accounts)
        page_accounts->connection_name = name;
    if (page_content)
    {
        page_content->connection_name = name;
        if (page_content->editor)
            page_content->editor->title_text = name;
        if (showing)
        {
            // A page counts as working against a server exactly when the connection is not local.
            page_content->server_connection = !is_local;
            // The tag defaults to 2, so a server connection without it may edit locally. With
            // sync_edit_data at 0 a server connection gives false, while a local one still gives
            // true.
            page_content->local_content_edit =
                connection->connection_record.get_tag_int(QStringLiteral("sync_edit_data"), 2) == 2 || is_local;
        }
        else
        {
            page_content->local_content_edit = false;
        }
        if (bw_edit* editor = page_content->editor)
        {
            editor->data_folder = folder;
            if (showing)
            {
                editor->server_connection = !is_local;
                // Here the default is 0, so the check stays off unless the record says 2.
                editor->check_published_images =
                    connection->connection_record.get_tag_int(QStringLiteral("check_published_images"), 0) == 2;
            }
        }
    }
}

// Makes or undoes every join between a connection and this dock by running through one list, so a
// join added here is also undone here. The connection must not be null. Requests go from the pages
// to send, arriving data goes from the connection to each page, and text_pulse goes from page to
// page_me.
void bw_dock::join(bw_connect* connection, bool make)
{
    // Registers this dock under its own address, so the connection can ask whether saves are still
    // pending here. The lambda holds a QPointer and answers false once the dock is gone.
    if (make)
        connection->saves_awaiting_echo.insert(this, [dock = QPointer<const bw_dock>(this)] {
            return dock && dock->saves_awaiting_echo();
        });
    else
        connection->saves_awaiting_echo.remove(this);
    // Each connection_update leads to a full refresh of the status controls, the page combo and
    // the offered pages.
    link(make, connection, &bw_connect::connection_update, this, &bw_dock::get_connection_state);
    link(make, connection, &bw_connect::time_out_pulse, status_progress.data(), &QProgressBar::setValue);
    link(make, connection, &bw_connect::data_change_signal, this, &bw_dock::data_change_slot);
    if (page_me)
    {
        link(make, page_me.data(), &bw_page_me::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::time_out_pulse, page_me.data(), &bw_page_me::connection_progress);
        link(make, connection, &bw_connect::text_pulse, page_me.data(), &bw_page_me::connection_info);
        link(make, connection, &bw_connect::data_available_signal, page_me.data(), &bw_page_me::data_available_slot);
    }
    if (page_help)
        link(make, page_help.data(), &bw_page_help::call_to_connection_signal, connection, &bw_connect::send);
    if (page_database)
        link(make, page_database.data(), &bw_page_database::call_to_connection_signal, connection, &bw_connect::send);
    if (page_logs)
    {
        link(make, page_logs.data(), &bw_page_logs::call_to_connection_signal, connection, &bw_connect::send);
        // The log views take the data directly from the connection, not by way of page_logs.
        for (const QPointer<bw_log_view>& view : qAsConst(page_logs->log_views))
            link(make, connection, &bw_connect::data_available_signal, view.data(), &bw_log_view::data_available_slot);
    }
    if (page_users)
    {
        link(make, page_users.data(), &bw_page_users::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_users.data(),
             &bw_page_users::data_available_slot);
        // Both ends are pages of this dock, yet the join is made and undone together with the
        // connection's. If page_me is missing, link skips it.
        link(make, page_users.data(), &bw_page_users::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_user_groups)
    {
        link(make, page_user_groups.data(), &bw_page_user_groups::call_to_connection_signal, connection,
             &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_user_groups.data(),
             &bw_page_user_groups::data_available_slot);
        link(make, page_user_groups.data(), &bw_page_user_groups::text_pulse, page_me.data(),
             &bw_page_me::connection_info);
    }
    if (page_accounts)
    {
        link(make, page_accounts.data(), &bw_page_accounts::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_accounts.data(),
             &bw_page_accounts::data_available_slot);
        link(make, page_accounts.data(), &bw_page_accounts::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_content)
    {
        link(make, page_content.data(), &bw_page_content::call_to_connection_signal, connection, &bw_connect::send);
        link(make, page_content.data(), &bw_page_content::call_to_sync_update, connection,
             &bw_connect::activity_timer_slot);
        link(make, connection, &bw_connect::data_available_signal, page_content.data(),
             &bw_page_content::data_available_slot);
        link(make, connection, &bw_connect::upload_change, page_content.data(), &bw_page_content::upload_update);
        link(make, page_content.data(), &bw_page_content::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_analysis)
    {
        link(make, page_analysis.data(), &bw_page_analysis::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_analysis.data(),
             &bw_page_analysis::data_available_slot);
    }
}

// Moves the dock from the connection on show to the one at index. The old one is released first,
// while current_connection still points to it; then the new one is joined, its facts are written
// and the display is refreshed.
void bw_dock::make_connections(int index)
{
    if (current_connection >= 0)
    {
        bw_connect* old = current();
        // If the old connection has been deleted, Qt has already ended its joins. The joins from
        // page to page_me survive, and Qt::UniqueConnection keeps the next join from doubling
        // them.
        if (old)
            join(old, false);
        // Also run with a null old connection, so the pages drop its name and folders either way.
        write_facts(old, false);
    }

    current_connection = static_cast<qint16>(index);
    bw_connect* connection = current();
    // With an index out of range, or a deleted connection, the dock stays unjoined and
    // connection_id keeps its former value.
    if (!connection)
        return;
    connection_id = connection->connection_record.get_tag(QStringLiteral("connection_id"));

    join(connection, true);
    write_facts(connection, true);
    // The dock's messages speak for the connection it shows now.
    if (message_box)
        message_box->setWindowTitle(specification.get_tag(QStringLiteral("application_title")) + QStringLiteral(": ")
                                    + connection->connection_record.get_tag(QStringLiteral("connection_name")));

    int progress = 0;
    if (connection->synchronising)
    {
        // The whole-number division comes first: 4 packs expected and 3 received give 75 * 3 =
        // 225, while 7 of 7 give 42 * 7 = 294. With no packs expected the progress stays 0, which
        // also avoids dividing by zero.
        if (connection->packs_expected >= 1)
            progress = static_cast<int>((300 / connection->packs_expected) * connection->packs_received);
    }
    else
    {
        progress = connection->visible_ticks;
    }

    // Comes before page_me is displayed below, because the refresh fills its page list and user
    // facts.
    get_connection_state();
    status_progress->setValue(progress);

    if (page_me)
    {
        page_me->connection_progress(progress);
        page_me->connection_info(connection->advice_text);
        // page_me is displayed only once its data is complete: logged on with synchronising
        // finished, or local, where there is nothing to wait for.
        if ((connection->state == connected && !connection->synchronising) || connection->local_data.is_local)
            page_me->display_page();
    }

    set_window_title(connection);
}
