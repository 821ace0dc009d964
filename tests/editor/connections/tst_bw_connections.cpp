// The connections dialog inside a main window of its own: new records, field
// edits, the password policy, refused characters, deleting, clearing the
// cache, connecting and disconnecting against the loopback test server by
// button and by the Return chain, key handling, and pictures of its tabs.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "bw4editor.h"
#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_encrypt.h"
#include "bw_message.h"
#include "bw_server.h"
#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "editor_folder_files.h"

namespace
{
// Builds the fields of one saved connection, without the enclosing connection element. The id
// follows from the name, so "Exams" gets cnid-Exams, and two records of one name share an id
// unless the test replaces it. The values go in as they are, and whatever is passed in more is
// appended after the last field, so it has to be complete elements.
QString record_of(const QString& name, const QString& address = QStringLiteral("127.0.0.1"),
                  quint16 port = 9, const QString& more = QString())
{
    // Both switches are stored as list indexes: remember_password 0 keeps the password, and
    // auto_log_on 1 means no log-on at the start, so a window opened with this record stays
    // disconnected until a test acts.
    return QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name><connection_id>cnid-") +
           name + QStringLiteral("</connection_id><address>") + address + QStringLiteral("</address><port>") +
           QString::number(port) +
           QStringLiteral("</port><username>bob</username><password>secret</password>"
                          "<remember_password>0</remember_password><auto_log_on>1</auto_log_on>") +
           more;
}

// Wraps the records in the form the configuration stores. No records give an empty db_connections
// element, which is how the tests start with an empty list.
QString connection_list(const QStringList& records)
{
    // The line breaks stand between elements and not inside a value, so they do not change what is
    // read back from a record.
    QString text = QStringLiteral("<db_connections>\n");
    for (const QString& record : records)
        text += QStringLiteral("<connection>") + record + QStringLiteral("</connection>\n");
    return text + QStringLiteral("</db_connections>");
}

// Answers every question box with the chosen button and keeps its title,
// text and default button.
class question_answerer : public QObject
{
public:
    // Read anew at each tick, so a test can change it between two questions while the same
    // answerer keeps running.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // One entry per answered box in the form title|text|No or title|text|Yes, where the last part
    // names the default button. Tests compare the size too, to show that a question was put once.
    QStringList asked;

    // A modal box holds up the click that opened it until it is answered, so the test cannot
    // answer it on its next line. The timer fires inside the box's own event loop and answers from
    // there. The object therefore has to exist before the click that raises the question.
    question_answerer()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            // There may be no modal widget, or one of another type. The cast gives null in both
            // cases, and the tick then does nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Recorded before the click, because the click closes the box and lets the waiting
            // test code go on to read the list.
            asked.append(box->windowTitle() + QLatin1Char('|') + box->text() +
                         (box->defaultButton() == box->button(QMessageBox::No) ? QStringLiteral("|No")
                                                                               : QStringLiteral("|Yes")));
            // button() returns null for a button the box does not have, so the click depends on
            // the result.
            if (QAbstractButton* button = box->button(answer))
                button->click();
        });
        timer.start();
    }

private:
    // A member, so the polling stops when the answerer goes out of scope at the end of its test.
    QTimer timer;
};
}

// Each test writes a configuration, starts a real main window on it and works on the dialog that
// the window opens. The outcome is then read in up to four places: the dialog's widgets, the
// connection objects shared with the window, the docks, and the configuration file after closing.
// Folders, specification and cipher are set up once; window and data are new for each test.
class tst_bw_connections : public QObject
{
    Q_OBJECT

private:
    // Stands in for the installation folder. It is kept for the whole run, while the files in it
    // that differ between tests are written again.
    QTemporaryDir program_dir;
    // Passed to each window as its database folder, and emptied after each test.
    QTemporaryDir database_dir;
    // The installed specification as read at the start. Expected labels are looked up here, so a
    // changed wording needs no change in the tests.
    bw_tag_record spec;
    bw_encrypt cipher;
    QString data_folder;
    // Owned here and destroyed in cleanup(), so no two tests share a window.
    std::unique_ptr<bw4editor> window;
    // A QPointer turns null by itself when the dialog is destroyed, so it cannot dangle between
    // two tests.
    QPointer<bw_connections> dialog;

    // Ends in a slash because callers append file names directly.
    QString program_folder() const { return program_dir.path() + QLatin1Char('/'); }
    QString text(const char* key) const { return spec.get_tag(QLatin1String(key)); }
    // The connection strings are nested one level down: the first lookup takes out the
    // connection_strings element, and the second searches only inside it.
    QString connection_text(const char* key) const
    {
        return bw_tag_record(spec.get_tag(QStringLiteral("connection_strings"))).get_tag(QLatin1String(key));
    }

    // A started window (local server listening) with the dialog open.
    void open(const QString& configuration_more, bool personal_database = false)
    {
        // The two flags stop the first-run steps and the update check. The caller's part, usually
        // a db_connections list, is added after them.
        const QString configuration = QStringLiteral("<not_first_run>1</not_first_run>"
                                                     "<do_not_check_for_updates>1</do_not_check_for_updates>") +
                                      configuration_more;
        // Encrypted with the same cipher the tests later use to read the file back, and written
        // before the window exists, so the window finds it when it starts.
        QVERIFY(write_file(data_folder + QStringLiteral("configuration.bwc"),
                           cipher.encrypt_text(configuration).toUtf8()));
        // Also before the window is made, as the personal database setting decides which rows the
        // dialog gets.
        write_specification(personal_database);
        window.reset(new bw4editor(nullptr, Qt::Window, database_dir.path() + QLatin1Char('/'), QRect(0, 0, 1280, 1024)));
        window->show();
        // The local server comes up while events are processed, so this waits for up to ten
        // seconds instead of checking once. The dialog's menu entry is checked only after that.
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        QVERIFY(window->connections_action->isEnabled());
        window->connections_action->trigger();
        // Fetched after the trigger, since it is the menu entry that opens the dialog.
        dialog = window->connections_dialog;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
    }

    // The installed specification, with the personal database shown or not and
    // the update service on a loopback port nobody listens on.
    void write_specification(bool personal_database)
    {
        // The personal database setting is written out in both cases, so a test without that row
        // states this explicitly. The update port comes from free_port() each time and is not a
        // fixed number.
        const QString settings = (personal_database ? QStringLiteral("<show_local_db>1</show_local_db>")
                                                    : QStringLiteral("<show_local_db>0</show_local_db>")) +
                                 QStringLiteral("<update_host>127.0.0.1</update_host><update_port>") +
                                 QString::number(free_port()) + QStringLiteral("</update_port>\n");
        // Keeps a specification.bwc from an earlier window from standing beside the text file
        // written next.
        QFile::remove(program_folder() + QStringLiteral("specification.bwc"));
        QVERIFY(write_file(program_folder() + QStringLiteral("specification.txt"), (settings + spec.data).toUtf8()));
    }

    // The whole row text, which for a server is the name, a blank and a state label, as in "Exams
    // " followed by the disconnected label.
    QString row_text(int row) const { return dialog->connection_list->item(row)->text(); }
    // Gives an empty string when there is no message box or it is hidden, so comparing with
    // QString() checks that no message is on show.
    QString message_text() const
    {
        return window->message_box && window->message_box->isVisible() ? window->message_box->label->text()
                                                                       : QString();
    }
    // True only if every listed control is enabled. This is not the opposite of fields_disabled():
    // when some are on and some off, both return false. A test should therefore ask for the state
    // it expects and not negate the other one.
    bool fields_enabled() const
    {
        // These are object names, and each has to exist in the dialog because the result of
        // findChild is used directly. The connect and new-connection buttons are left out, since
        // they follow rules of their own and are checked separately.
        for (const char* name : {"connection_name", "address", "username", "password", "proxy_address",
                                 "remember_password", "auto_log_on", "proxy_port", "port", "delete_button",
                                 "proxy_type", "proxy_username", "proxy_password", "clear_cache_button",
                                 "sync_content_edit_data", "check_published_images"})
            if (!dialog->findChild<QWidget*>(QLatin1String(name))->isEnabled())
                return false;
        return true;
    }
    bool fields_disabled() const
    {
        // The same names as in fields_enabled(). A control added to one list belongs in the other
        // too, or the two checks would cover different forms.
        for (const char* name : {"connection_name", "address", "username", "password", "proxy_address",
                                 "remember_password", "auto_log_on", "proxy_port", "port", "delete_button",
                                 "proxy_type", "proxy_username", "proxy_password", "clear_cache_button",
                                 "sync_content_edit_data", "check_published_images"})
            if (dialog->findChild<QWidget*>(QLatin1String(name))->isEnabled())
                return false;
        return true;
    }
    // Selects through the list widget, as a user would, and then checks that the dialog followed.
    // The row counts the personal database, so with it present the first server is row 1.
    void show_row(int row)
    {
        dialog->connection_list->setCurrentRow(row);
        QCOMPARE(int(dialog->current_row), row);
    }

private slots:
    // The order matters: the cipher table is copied and the program folder set before the cipher
    // is initialized and the data folder is worked out from it.
    void initTestCase()
    {
        QVERIFY(program_dir.isValid() && database_dir.isValid());
        const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QVERIFY(copy_cipher_table(program_folder()));
        QDir().mkpath(program_folder() + QStringLiteral("resources"));
        // Copied file by file, because QFile::copy handles single files. The folder has to exist
        // first, hence the mkpath before the loop.
        for (const QString& name : QDir(bin + QStringLiteral("resources")).entryList(QDir::Files))
            QFile::copy(bin + QStringLiteral("resources/") + name, program_folder() + QStringLiteral("resources/") + name);
        bw_tag_record::set_program_folder(program_dir.path());
        // Read from beside the test program and not from the temporary folder, where
        // write_specification() stores a changed copy for each window.
        spec.read_text_file(bin + QStringLiteral("specification.txt"));
        // With an empty specification the expected labels would be empty too, and many comparisons
        // would pass without checking anything.
        QVERIFY(!spec.is_empty());
        cipher.initialize();
        data_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");
    }

    // The program folder is static state that outlives this object, and the temporary folder it
    // names is deleted with the object.
    void cleanupTestCase() { bw_tag_record::set_program_folder(QString()); }

    // Runs before each test and each data row. Removing the data folder drops the configuration
    // saved by the previous window, so no connection carries over.
    void init()
    {
        QDir(data_folder).removeRecursively();
        QVERIFY(QDir().mkpath(data_folder));
        QVERIFY(write_file(program_folder() + QStringLiteral("settings.txt"), settings_file_text(database_dir.path())));
        // Asked for again each time, so a new window does not depend on the ports file of the
        // previous one.
        QVERIFY(write_file(program_folder() + QStringLiteral("ports.txt"), ports_file_text()));
    }

    // The window goes first, so that nothing in it still works in the database folder when that is
    // removed. The folder is then made again under the same path, which the next window will use.
    void cleanup()
    {
        window.reset();
        QDir(database_dir.path()).removeRecursively();
        QDir().mkpath(database_dir.path());
    }

    // ---------------------------------------------------------------- layout

    void dialog_frame()
    {
        open(connection_list({record_of(QStringLiteral("Exams"))}));
        QCOMPARE(dialog->windowTitle(), text("dialog_window_title"));
        // Masked with the two flags in question, so other flags that the platform or Qt adds do
        // not matter.
        QCOMPARE(dialog->windowFlags() & (Qt::Dialog | Qt::WindowCloseButtonHint),
                 Qt::WindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint));
        // The least and greatest width are both 500, so only the height can change, from 350 to
        // 450, and it starts at 370.
        QCOMPARE(dialog->minimumSize(), QSize(500, 350));
        QCOMPARE(dialog->maximumSize(), QSize(500, 450));
        QCOMPARE(dialog->size(), QSize(500, 370));
        // Centred on the window.
        QCOMPARE(dialog->x(), window->x() + (window->width() - dialog->width()) / 2);
        // Half of the spare height goes above the dialog: in a window 1024 high that is (1024 -
        // 370) / 2 = 327.
        QCOMPARE(dialog->y(), window->y() + (window->height() - dialog->height()) / 2);

        QCOMPARE(dialog->tabs->objectName(), QStringLiteral("tabs"));
        QCOMPARE(dialog->tabs->count(), 3);
        QCOMPARE(dialog->tabs->tabText(0), text("dialog_tab_connection_label"));
        QCOMPARE(dialog->tabs->tabText(1), text("dialog_tab_details_label"));
        QCOMPARE(dialog->tabs->tabText(2), text("dialog_tab_advanced_label"));
        QCOMPARE(dialog->advanced_tabs->tabPosition(), QTabWidget::East);
        QCOMPARE(dialog->advanced_tabs->tabText(0), text("dialog_tab_general_label"));
        QCOMPARE(dialog->advanced_tabs->tabText(1), text("dialog_tab_proxy_label"));
        // The connect button takes its text from the strings of the connection, not from those of
        // the dialog, because it changes with the connection's state.
        QCOMPARE(dialog->connect_button->text(), connection_text("connect_label"));
        QVERIFY(dialog->connect_button->toolTip().isEmpty());
        QCOMPARE(dialog->new_connection_button->text(), text("dialog_new_connection_label"));
        QCOMPARE(dialog->new_connection_button->toolTip(), text("dialog_new_connection_tooltip"));
        QCOMPARE(dialog->update_check_box->text(), text("do_not_check_for_updates"));
        // It has no object name, so it cannot be looked up with findChild like the other controls,
        // and the tests reach it through the member.
        QVERIFY(dialog->update_check_box->objectName().isEmpty());
        QCOMPARE(dialog->password->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->proxy_password->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->port->maximum(), 65535);
        QCOMPARE(dialog->proxy_port->minimum(), 1);
        QCOMPARE(dialog->proxy_type->count(), 4);
        // The specification numbers its options from 1 and the combo box from 0, so index 3
        // belongs to option 4. The same shift applies to the two checks below.
        QCOMPARE(dialog->proxy_type->itemText(3), text("dialog_proxy_opt_4"));
        QCOMPARE(dialog->remember_password->itemText(1), text("dialog_remem_password_opt_2"));
        QCOMPARE(dialog->auto_log_on->itemText(1), text("dialog_start_up_opt_2"));

        // Closing only hides it; the menu entry brings back the same dialog.
        dialog->close();
        QVERIFY(!dialog->isVisible());
        window->connections_action->trigger();
        QCOMPARE(window->connections_dialog.data(), dialog.data());
        QVERIFY(dialog->isVisible());
    }

    // An empty text_key marks a control whose text is not compared, such as an edit field or a
    // list. A key with a dot, like clear_cache.tooltip, names an element inside another.
    void controls_data()
    {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("text_key");
        QTest::addColumn<QString>("tooltip_key");
        QTest::newRow("name") << "connection_name" << "" << "dialog_connection_name_tooltip";
        QTest::newRow("address") << "address" << "" << "dialog_connection_address_tooltip";
        QTest::newRow("user name") << "username" << "" << "dialog_connection_username_tooltip";
        QTest::newRow("password") << "password" << "" << "dialog_connection_password_tooltip";
        QTest::newRow("sync") << "sync_content_edit_data" << "sync_edit_data_label" << "sync_edit_data_tooltip";
        QTest::newRow("images") << "check_published_images" << "check_published_images_label"
                                << "check_published_images_tooltip";
        QTest::newRow("clear cache") << "clear_cache_button" << "clear_cache.button_label" << "clear_cache.tooltip";
        QTest::newRow("remember") << "remember_password" << "" << "dialog_security_tooltip";
        QTest::newRow("start up") << "auto_log_on" << "" << "dialog_start_up_tooltip";
        QTest::newRow("port") << "port" << "" << "dialog_port_tooltip";
        QTest::newRow("delete") << "delete_button" << "dialog_delete_connection_label"
                                << "dialog_delete_connection_tooltip";
        QTest::newRow("proxy") << "proxy_type" << "" << "dialog_proxy_tooltip";
        QTest::newRow("proxy address") << "proxy_address" << "" << "dialog_proxy_address_tooltip";
        QTest::newRow("proxy port") << "proxy_port" << "" << "dialog_proxy_port_tooltip";
        QTest::newRow("proxy user name") << "proxy_username" << "" << "dialog_proxy_username_tooltip";
        QTest::newRow("proxy password") << "proxy_password" << "" << "dialog_proxy_password_tooltip";
    }

    void controls()
    {
        QFETCH(QString, object_name);
        QFETCH(QString, text_key);
        QFETCH(QString, tooltip_key);
        open(connection_list({record_of(QStringLiteral("Exams"))}));
        const QList<QWidget*> found = dialog->findChildren<QWidget*>(object_name);
        // Exactly one match: a second widget of the same name would make the findChild calls in
        // the other tests ambiguous.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->toolTip(), spec.get_tag(tooltip_key));
        // A key missing from the specification would give an empty string on both sides of the
        // comparison above, so the tooltip must also have content.
        QVERIFY(!found.first()->toolTip().isEmpty());
        if (!text_key.isEmpty())
            QCOMPARE(found.first()->property("text").toString(), spec.get_tag(text_key));
    }

    // --------------------------------------------------------- new records

    void new_connection_data()
    {
        QTest::addColumn<bool>("personal_database");
        QTest::addColumn<int>("servers");
        // "0" is the first entry of the start-up list, log on at start, and "1" the second. The
        // rows show the rule: with no row or one row before the new one the answer is "0", and
        // with two it is "1", whether or not one of them is the personal database.
        QTest::addColumn<QString>("auto_log_on");
        QTest::newRow("empty list: made at once, logs on at start") << false << 0 << "0";
        QTest::newRow("only the personal database: logs on at start") << true << 0 << "0";
        QTest::newRow("one server and no personal database: logs on at start") << false << 1 << "0";
        QTest::newRow("personal database and a server: does not") << true << 1 << "1";
        QTest::newRow("two servers: does not") << false << 2 << "1";
    }

    void new_connection()
    {
        QFETCH(bool, personal_database);
        QFETCH(int, servers);
        QFETCH(QString, auto_log_on);

        QStringList records;
        // Gives server0, server1 and so on, so both names and ids differ.
        for (int n = 0; n < servers; ++n)
            records.append(record_of(QStringLiteral("server") + QString::number(n)));
        open(connection_list(records), personal_database);
        // The bool counts as 0 or 1, so the personal database and one server make 2, which is also
        // the index the new record will get.
        const int before = personal_database + servers;
        // With an empty list the dialog has already made a record on opening, and a click here
        // would add a second one.
        if (before > 0) {
            // The last row is shown.
            QCOMPARE(int(dialog->current_row), before - 1);
            // The bold font marks the row that is shown.
            QCOMPARE(dialog->connection_list->currentItem()->font().weight(), int(QFont::Bold));
            // Leaves the first tab, so that the later check for index 0 proves that the new record
            // brought it back.
            dialog->tabs->setCurrentIndex(2);
            dialog->new_connection_button->click();
        }
        // Dialog and window each have a list. Both must have grown by one, and the check below
        // requires the same object at their ends.
        QCOMPARE(dialog->connections.size(), before + 1);
        QCOMPARE(window->connections.size(), before + 1);
        bw_connect* made = dialog->connections.last();
        QCOMPARE(window->connections.last(), made);
        // The dialog is the QObject parent, so the new connection is destroyed with it.
        QCOMPARE(made->parent(), dialog.data());
        QCOMPARE(int(made->array_position), before);
        QCOMPARE(int(dialog->current_row), before);

        const QString id = made->connection_record.get_tag(QStringLiteral("connection_id"));
        // The prefix cnid- followed by a UUID in lower-case hexadecimal without braces. The value
        // differs each time, so only its form is checked and the actual id is put into the
        // expected text below.
        QVERIFY2(QRegularExpression(QStringLiteral("^cnid-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        // The record is compared as whole text, including line breaks, tabs and the order of
        // elements. A field added to new records has to be added here in the same place.
        const QString expected =
            QStringLiteral("<connection_name>") + text("dialog_new_connection_label") +
            QStringLiteral("</connection_name>\n\t<connection_id>") + id +
            QStringLiteral("</connection_id>\n\t<address></address>\n\t<port>80</port>\n\t<username></username>\n\t"
                           "<password></password>\n\t<remember_password>0</remember_password>\n\t<auto_log_on>") +
            auto_log_on +
            QStringLiteral("</auto_log_on>\n\t<proxy_type>0</proxy_type>\n\t<proxy_address></proxy_address>\n\t"
                           "<proxy_port>8080</proxy_port>\n\t<proxy_username></proxy_username>\n\t"
                           "<proxy_password></proxy_password>\n");
        QCOMPARE(made->connection_record.data, expected);

        // Shown in the form on the first tab, named in every dock.
        QCOMPARE(row_text(before), text("dialog_new_connection_label") + QLatin1Char(' ') +
                                       text("dialog_disconnected_label"));
        QCOMPARE(dialog->tabs->currentIndex(), 0);
        // focusWidget() of the dialog tells which child has the focus within it, even when the
        // dialog is not the active window.
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->connection_name));
        QCOMPARE(dialog->connection_name->text(), text("dialog_new_connection_label"));
        QCOMPARE(dialog->port->value(), 80);
        QCOMPARE(dialog->proxy_port->value(), 8080);
        QCOMPARE(dialog->auto_log_on->currentIndex(), auto_log_on.toInt());
        // The new record has neither of these two elements. A missing sync setting therefore shows
        // as ticked, and a missing check_published_images as not ticked.
        QVERIFY(dialog->sync_content_edit_data->isChecked());
        QVERIFY(!dialog->check_published_images->isChecked());
        QVERIFY(fields_enabled());
        // The docks list the connections in the same order, so the index of the record is also its
        // index in each combo box.
        for (bw_dock* dock : window->docks)
            QCOMPARE(dock->connection_combo->itemText(before), text("dialog_new_connection_label"));

        // Its state changes reach the dialog.
        made->change_state(2);
        // State 2 is deleted. The test calls only the connection, so the new row text shows that
        // the dialog was told of the change.
        QCOMPARE(row_text(before), text("dialog_new_connection_label") + QLatin1Char(' ') + text("dialog_deleted_label"));
    }

    // --------------------------------------------------------- field edits

    void field_edits_data()
    {
        // The control's object name and the element it is stored in are separate columns because
        // they differ for one control: sync_content_edit_data is stored as sync_edit_data.
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("stored");
        QTest::newRow("address") << "address" << "exams.example" << "address" << "exams.example";
        QTest::newRow("user name") << "username" << "carol (s)" << "username" << "carol (s)";
        QTest::newRow("password") << "password" << "new pass" << "password" << "new pass";
        QTest::newRow("proxy address") << "proxy_address" << "proxy.example" << "proxy_address" << "proxy.example";
        QTest::newRow("proxy user name") << "proxy_username" << "pat" << "proxy_username" << "pat";
        QTest::newRow("proxy password") << "proxy_password" << "p4ss" << "proxy_password" << "p4ss";
        // The chosen index differs from the one in the starting record, here 1 against 0. This is
        // needed because a combo box reports nothing when its current index is set again.
        QTest::newRow("remember password: no") << "remember_password" << "1" << "remember_password" << "1";
        QTest::newRow("log on at start: yes") << "auto_log_on" << "0" << "auto_log_on" << "0";
        QTest::newRow("proxy type: SOCKS 5") << "proxy_type" << "3" << "proxy_type" << "3";
        QTest::newRow("port") << "port" << "8443" << "port" << "8443";
        QTest::newRow("port at its top") << "port" << "65535" << "port" << "65535";
        QTest::newRow("proxy port") << "proxy_port" << "3128" << "proxy_port" << "3128";
        // Check boxes are stored as Qt::CheckState numbers: 0 is unticked and 2 is ticked, so the
        // row below uses 2 and not 1.
        QTest::newRow("keep content locally: off") << "sync_content_edit_data" << "0" << "sync_edit_data" << "0";
        QTest::newRow("check published images: on") << "check_published_images" << "2" << "check_published_images"
                                                     << "2";
    }

    void field_edits()
    {
        QFETCH(QString, object_name);
        QFETCH(QString, input);
        QFETCH(QString, element);
        QFETCH(QString, stored);

        open(connection_list({record_of(QStringLiteral("Exams"))}));
        QWidget* control = dialog->findChild<QWidget*>(object_name);
        QVERIFY(control);
        // The type of the widget decides how the input is applied. Text is typed key by key, as a
        // user would do it, while the others get their value set and report the change themselves.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->clear();
            QTest::keyClicks(edit, input);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setCurrentIndex(input.toInt());
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            spin->setValue(input.toInt());
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setCheckState(static_cast<Qt::CheckState>(input.toInt()));
        }
        bw_connect* connection = window->connections.first();
        // Read straight after the edit, with no save or confirmation between, so an edit has to
        // reach the record at once.
        QCOMPARE(connection->connection_record.get_tag(element), stored);

        // Shown again as stored.
        dialog->display_connection(0);
        // The form has just been filled from the record again, so this checks the way back: the
        // stored text has to give the same value in the control.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(edit->text(), stored);
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            QCOMPARE(combo->currentIndex(), stored.toInt());
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            QCOMPARE(spin->value(), stored.toInt());
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            QCOMPARE(int(box->checkState()), stored.toInt());

        // Only the keep-content switch warns.
        QCOMPARE(message_text(), element == QLatin1String("sync_edit_data") ? text("content_sync_change_warning")
                                                                             : QString());
    }

    void renaming_refreshes_the_docks()
    {
        open(connection_list({record_of(QStringLiteral("Exams")), record_of(QStringLiteral("Surveys"))}));
        show_row(0);
        // With the old name selected, the first letter typed replaces it. Otherwise the new name
        // would be joined to "Exams".
        dialog->connection_name->selectAll();
        QTest::keyClicks(dialog->connection_name, QStringLiteral("Finals"));
        QCOMPARE(window->connections.at(0)->connection_record.get_tag(QStringLiteral("connection_name")),
                 QStringLiteral("Finals"));
        QCOMPARE(row_text(0), QStringLiteral("Finals ") + text("dialog_disconnected_label"));
        // The rename changes the existing connection; it does not add one under the new name.
        QCOMPARE(window->connections.size(), 2);
        for (bw_dock* dock : window->docks)
            QCOMPARE(dock->connection_combo->itemText(0), QStringLiteral("Finals"));
    }

    void edits_go_nowhere_without_a_shown_row()
    {
        open(connection_list({record_of(QStringLiteral("Exams"))}));
        const QString before = window->connections.first()->connection_record.data;
        // There is one connection, so index 5 is out of range, and the dialog must then show no
        // row, which it marks with -1. Passing -1 later gives the same result.
        dialog->display_connection(5);
        QCOMPARE(int(dialog->current_row), -1);
        QTest::keyClicks(dialog->address, QStringLiteral("x"));
        dialog->port->setValue(1234);
        dialog->display_connection(-1);
        QCOMPARE(int(dialog->current_row), -1);
        QTest::keyClicks(dialog->username, QStringLiteral("y"));
        // The whole record is compared, so a stray write to any element would show, not just one
        // to the edited fields.
        QCOMPARE(window->connections.first()->connection_record.data, before);
    }

    void angle_brackets_are_refused_data()
    {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("element");
        // For these seven controls the object name is also the element name, so one string fills
        // both columns.
        for (const char* name : {"connection_name", "address", "username", "password", "proxy_address",
                                 "proxy_username", "proxy_password"})
            QTest::newRow(name) << name << name;
    }

    void angle_brackets_are_refused()
    {
        QFETCH(QString, object_name);
        QFETCH(QString, element);
        // The extra elements give the three proxy fields a value. Without them those fields would
        // be empty, and there would be no middle into which to insert text.
        open(connection_list({record_of(QStringLiteral("Exams"), QStringLiteral("127.0.0.1"), 9,
                                        QStringLiteral("<proxy_address>px</proxy_address><proxy_username>pu"
                                                       "</proxy_username><proxy_password>pp</proxy_password>"))}));
        auto* edit = dialog->findChild<QLineEdit*>(object_name);
        QVERIFY(edit);
        bw_connect* connection = window->connections.first();
        const QString stored = connection->connection_record.get_tag(element);
        const QString record = connection->connection_record.data;
        // Moves the cursor to the end without selecting, so the key adds to the value and does not
        // replace it.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("<"));
        QCOMPARE(connection->connection_record.data, record);
        QCOMPARE(edit->text(), stored);
        QCOMPARE(message_text(), text("dialog_angle_brackets_warning"));
        // Clears the first warning. Otherwise the text still on show would satisfy the check after
        // the second attempt, even if that raised none.
        window->message_box->show_text(QString());

        // Pasted in the middle of a value: refused whole.
        edit->setCursorPosition(1);
        // In "Exams" this would give "Ea>bxams". The valid letters around the bracket must not go
        // in either, so the old value has to be back unchanged.
        edit->insert(QStringLiteral("a>b"));
        QCOMPARE(connection->connection_record.data, record);
        QCOMPARE(edit->text(), stored);
        QCOMPARE(message_text(), text("dialog_angle_brackets_warning"));

        // Other characters still go in, and the saved list stays whole.
        QTest::keyClicks(edit, QStringLiteral("&;\""));
        // Looks for the three characters anywhere in the value, so the check does not depend on
        // where the refused insertion left the cursor.
        QVERIFY(connection->connection_record.get_tag(element).contains(QStringLiteral("&;\"")));
        // Closing writes the configuration, so the file is read only after this line.
        window->close();
        bw_tag_record saved;
        saved.read_text_file(data_folder + QStringLiteral("configuration.bwc"));
        // The file is unpacked level by level: decrypted text, then the list, then its first
        // connection. Had one of the typed characters broken the structure, the id or the value
        // could not be found again.
        const bw_tag_record configuration(cipher.decrypt_text(saved.data.toUtf8()));
        const bw_tag_record list(configuration.get_tag(QStringLiteral("db_connections")));
        const bw_tag_record saved_record(list.get_tag(QStringLiteral("connection")));
        QCOMPARE(saved_record.get_tag(QStringLiteral("connection_id")), QStringLiteral("cnid-Exams"));
        QCOMPARE(saved_record.get_tag(element), connection->connection_record.get_tag(element));
    }

    // ------------------------------------------------------ password policy

    void password_policy_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("forbidden");
        // The remember_password value in the record before the dialog shows it. The next two
        // columns are list indexes, where 0 means keep the password and 1 means do not, and stored
        // is the record's value at the end.
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("warned");
        QTest::newRow("allowed: the choice is kept") << "bob" << false << "0" << 0 << 1 << "1" << false;
        QTest::newRow("forbidden: shown as not saved, a change refused with a warning")
            << "bob" << true << "1" << 1 << 0 << "1" << true;
        // The form shows index 1 although the record says "0", and neither of the two choices made
        // by the test changes that "0". The ban acts on what is shown and refuses edits without
        // rewriting the record.
        QTest::newRow("forbidden: a saved password shown as not saved")
            << "bob" << true << "0" << 1 << 1 << "0" << true;
        // The ending (s) in the user name lifts the refusal: choosing 0 turns the stored "1" into
        // "0" without a warning. The form still starts at 1 while the setting is on.
        QTest::newRow("forbidden, but a (s) user name may save it")
            << "root(s)" << true << "1" << 1 << 0 << "0" << false;
        QTest::newRow("forbidden, a (s) user name may also not save it")
            << "root(s)" << true << "0" << 1 << 1 << "1" << false;
    }

    void password_policy()
    {
        QFETCH(QString, username);
        QFETCH(bool, forbidden);
        QFETCH(QString, initial);
        QFETCH(int, shown);
        QFETCH(int, choice);
        QFETCH(QString, stored);
        QFETCH(bool, warned);

        QString record = record_of(QStringLiteral("Exams"));
        record.replace(QStringLiteral("<username>bob</username>"),
                       QStringLiteral("<username>") + username + QStringLiteral("</username>"));
        record.replace(QStringLiteral("<remember_password>0</remember_password>"),
                       QStringLiteral("<remember_password>") + initial + QStringLiteral("</remember_password>"));
        open(connection_list({record, record_of(QStringLiteral("Other"))}));
        bw_connect* connection = window->connections.first();
        // The setting is put directly into the connection's local data, so the rule can be tested
        // without connecting to a server.
        if (forbidden)
            connection->local_data.db_settings.data =
                QStringLiteral("<editor_do_not_save_password>1</editor_do_not_save_password>");
        // The setting was made after the window had opened, so the form for row 0 has to be filled
        // again. Going to row 1 first ensures that selecting row 0 is a change, as the list
        // reports nothing when its current row is set again.
        show_row(1);
        show_row(0);
        QCOMPARE(dialog->remember_password->currentIndex(), shown);

        // A choice the other way from the one shown, then the one asked for.
        dialog->remember_password->setCurrentIndex(1 - choice);
        // Drops a warning raised by the first choice, so the final check sees only what the second
        // one caused.
        window->message_box->show_text(QString());
        dialog->remember_password->setCurrentIndex(choice);
        QCOMPARE(connection->connection_record.get_tag(QStringLiteral("remember_password")), stored);
        QCOMPARE(message_text(), warned ? text("no_password_warning") : QString());
    }

    void a_password_not_to_be_kept_goes_at_disconnection()
    {
        QString record = record_of(QStringLiteral("Exams"));
        // Index 1 means the password is not to be kept. The second record keeps the default 0 and
        // serves as the contrast.
        record.replace(QStringLiteral("<remember_password>0</remember_password>"),
                       QStringLiteral("<remember_password>1</remember_password>"));
        open(connection_list({record, record_of(QStringLiteral("Kept"))}));
        // Shown disconnected: the password that is not to be kept is gone already.
        QVERIFY(window->connections.at(0)->connection_record.get_tag(QStringLiteral("password")).isEmpty());
        show_row(0);
        QVERIFY(dialog->password->text().isEmpty());
        QTest::keyClicks(dialog->password, QStringLiteral("typed"));
        // A password that is not to be kept still reaches the record while it is typed, since the
        // connection needs it to log on.
        QCOMPARE(window->connections.at(0)->connection_record.get_tag(QStringLiteral("password")),
                 QStringLiteral("typed"));
        // Reports row 0 as disconnected again, which has to empty the password both in the field
        // and in the record.
        dialog->update_connection_display(disconnected, 0);
        QVERIFY(dialog->password->text().isEmpty());
        QVERIFY(window->connections.at(0)->connection_record.get_tag(QStringLiteral("password")).isEmpty());
        // A remembered one stays.
        dialog->update_connection_display(disconnected, 1);
        QCOMPARE(window->connections.at(1)->connection_record.get_tag(QStringLiteral("password")),
                 QStringLiteral("secret"));
    }

    // -------------------------------------------------------------- states

    void state_display_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("suffix_key");
        QTest::addColumn<int>("fields");   // 1 enabled, 0 disabled, -1 as they were
        // False for the two quitting states: there the connect button has to be off even though
        // the connection itself says that it is enabled.
        QTest::addColumn<bool>("connect_follows_the_connection");
        QTest::newRow("2 deleted") << 2 << "dialog_deleted_label" << 0 << true;
        QTest::newRow("3 disconnecting for quit") << 3 << "dialog_disconnecting_label" << 0 << false;
        QTest::newRow("4 disconnected for quit") << 4 << "dialog_disconnected_label" << 0 << false;
        QTest::newRow("5 disconnecting") << 5 << "dialog_disconnecting_label" << 0 << true;
        QTest::newRow("6 disconnected") << 6 << "dialog_disconnected_label" << 1 << true;
        QTest::newRow("7 connecting") << 7 << "dialog_connecting_label" << 0 << true;
        QTest::newRow("8 connected") << 8 << "dialog_connected_label" << 0 << true;
        QTest::newRow("9 checking") << 9 << "dialog_checking_connection_label" << -1 << true;
        // States without a label leave the bare name, with no blank after it, and do not touch the
        // fields.
        QTest::newRow("1 unhandled") << 1 << "" << -1 << true;
        QTest::newRow("10 unhandled") << 10 << "" << -1 << true;
    }

    void state_display()
    {
        QFETCH(int, state);
        QFETCH(QString, suffix_key);
        QFETCH(int, fields);
        QFETCH(bool, connect_follows_the_connection);

        open(connection_list({record_of(QStringLiteral("Exams"))}));
        bw_connect* connection = window->connections.first();
        // Set by hand to values the dialog could not produce itself, so finding them on the button
        // proves that it copies them from the connection.
        connection->button_text = QStringLiteral("button text");
        connection->button_enabled = true;
        QVERIFY(fields_enabled());
        // Only the display is told of the state. The connection's own state does not change, so no
        // log-on or deletion is started.
        dialog->update_connection_display(static_cast<e_cs_state>(state), 0);
        QCOMPARE(row_text(0), suffix_key.isEmpty() ? QStringLiteral("Exams")
                                                   : QStringLiteral("Exams ") + spec.get_tag(suffix_key));
        QCOMPARE(dialog->connect_button->text(), QStringLiteral("button text"));
        QCOMPARE(dialog->connect_button->isEnabled(), connect_follows_the_connection);
        // The fields were enabled before the call, so "as they were" and "enabled" lead to the
        // same check.
        if (fields == 1 || fields == -1)
            QVERIFY(fields_enabled());
        else
            QVERIFY(fields_disabled());
        // isHidden() asks whether the box itself was hidden. isVisible() would also be false if
        // just its tab were not in front.
        QVERIFY(dialog->update_check_box->isHidden());
    }

    void personal_database_row()
    {
        open(connection_list({record_of(QStringLiteral("Exams"))}), true);
        show_row(0);
        // The personal database is row 0 and shows its label alone, without a state.
        QCOMPARE(row_text(0), bw_tag_record(spec.get_tag(QStringLiteral("main_app_strings")))
                                  .get_tag(QStringLiteral("local_db_label")));
        QVERIFY(fields_disabled());
        QVERIFY(!dialog->connect_button->isEnabled());
        // A new connection can be made from here even though this row itself cannot be edited or
        // connected.
        QVERIFY(dialog->new_connection_button->isEnabled());
        QVERIFY(!dialog->update_check_box->isHidden());
        show_row(1);
        QVERIFY(fields_enabled());
        QVERIFY(dialog->update_check_box->isHidden());
        // A change on another row leaves the shown row's form alone.
        show_row(0);
        // Disconnected would enable the fields if row 1 were shown. As row 0 is, only the text of
        // row 1 may change.
        dialog->update_connection_display(disconnected, 1);
        QVERIFY(fields_disabled());
        QVERIFY(!dialog->update_check_box->isHidden());
    }

    void update_check_box_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("switched off") << "1" << true;
        QTest::newRow("on") << "0" << false;
        // An empty value here means that the element is left out of the configuration altogether,
        // not that it is stored empty.
        QTest::newRow("never set") << "" << false;
    }

    void update_check_box()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        // Built here and not through open(), because open() writes the update switch as 1, which
        // would decide the result in advance.
        const QString configuration = QStringLiteral("<not_first_run>1</not_first_run>") +
                                      (stored.isEmpty() ? QString()
                                                        : QStringLiteral("<do_not_check_for_updates>") + stored +
                                                              QStringLiteral("</do_not_check_for_updates>"));
        QVERIFY(write_file(data_folder + QStringLiteral("configuration.bwc"),
                           cipher.encrypt_text(configuration).toUtf8()));
        write_specification(false);
        window.reset(new bw4editor(nullptr, Qt::Window, database_dir.path() + QLatin1Char('/'), QRect(0, 0, 1280, 1024)));
        // Opened before the update check's timer, so no request goes out.
        window->display_connections();
        dialog = window->connections_dialog;
        QCOMPARE(dialog->update_check_box->isChecked(), ticked);
        // Filling the form must not count as an edit: a setting that was never made has to stay
        // unset until the user clicks.
        QCOMPARE(window->configuration.get_tag(QStringLiteral("do_not_check_for_updates")), stored);
        // From "1" the two clicks give "0" and then "1". From "0", or with nothing stored, they
        // give "1" and then "0".
        dialog->update_check_box->click();
        QCOMPARE(window->configuration.get_tag(QStringLiteral("do_not_check_for_updates")),
                 ticked ? QStringLiteral("0") : QStringLiteral("1"));
        dialog->update_check_box->click();
        QCOMPARE(window->configuration.get_tag(QStringLiteral("do_not_check_for_updates")),
                 ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // ------------------------------------------------------------- delete

    void delete_asks_first()
    {
        open(connection_list({record_of(QStringLiteral("Exams")), record_of(QStringLiteral("Surveys"))}));
        show_row(0);
        // Made before the click, since the click does not return until the question is answered.
        question_answerer answerer;
        answerer.answer = QMessageBox::No;
        dialog->delete_button->click();
        // The default button is No, so pressing Return by habit does not delete. The one-entry
        // list also shows that the question came once.
        QCOMPARE(answerer.asked, QStringList{text("application_title") + QLatin1Char('|') +
                                             text("deleting_connection_warning") + QStringLiteral("|No")});
        QCOMPARE(window->connections.at(0)->state, disconnected);
        QVERIFY(fields_enabled());

        answerer.answer = QMessageBox::Yes;
        dialog->delete_button->click();
        // The count covers both questions, so 2 means that the second click asked once more.
        QCOMPARE(answerer.asked.size(), 2);
        bw_connect* gone = window->connections.at(0);
        QCOMPARE(gone->state, deleted);
        const QFont font = dialog->connection_list->item(0)->font();
        QVERIFY(font.strikeOut());
        // The deleted row is the one shown, which would normally be bold. The struck-out font
        // takes the place of that mark.
        QCOMPARE(font.weight(), int(QFont::Normal));
        QCOMPARE(row_text(0), QStringLiteral("Exams ") + text("dialog_deleted_label"));
        QVERIFY(fields_disabled());
        QVERIFY(!dialog->connect_button->isEnabled());
        // Still listed for the rest of the run.
        QCOMPARE(dialog->connection_list->count(), 2);
        QCOMPARE(window->connections.size(), 2);

        window->close();
        bw_tag_record saved;
        saved.read_text_file(data_folder + QStringLiteral("configuration.bwc"));
        const QString list = bw_tag_record(cipher.decrypt_text(saved.data.toUtf8()))
                                 .get_tag(QStringLiteral("db_connections"));
        // The connection is dropped when the list is saved, not at the click. The ids are searched
        // for, as a name could also occur in another value.
        QVERIFY(!list.contains(QStringLiteral("cnid-Exams")));
        QVERIFY(list.contains(QStringLiteral("cnid-Surveys")));
    }

    void clear_cache_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void clear_cache()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        open(connection_list({record_of(QStringLiteral("Exams"))}));
        bw_connect* connection = window->connections.first();
        const QString folder = connection->local_data.local_folder;
        QVERIFY(!folder.isEmpty());
        // The folder need not exist for a connection that has not been used yet, so it is made
        // before the file is put into it.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write_file(folder + QStringLiteral("cache.bwc"), "sync log"));
        dialog->tabs->setCurrentIndex(1);
        question_answerer answerer;
        answerer.answer = static_cast<QMessageBox::StandardButton>(answer);
        dialog->clear_cache_button->click();
        QCOMPARE(answerer.asked, QStringList{text("application_title") + QLatin1Char('|') +
                                             text("clear_cache_warning") + QStringLiteral("|No")});
        // The file has to be gone after Yes and still there after No, so its existence is the
        // opposite of cleared.
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("cache.bwc")), !cleared);
        QCOMPARE(message_text(), cleared ? text("clear_cache.completed_message") : QString());
    }

    // ----------------------------------------------- connect and disconnect

    void connect_and_disconnect_data()
    {
        QTest::addColumn<bool>("by_return");
        QTest::newRow("connect button") << false;
        QTest::newRow("Return chain") << true;
    }

    void connect_and_disconnect()
    {
        QFETCH(bool, by_return);
        bw_test_server server;
        QVERIFY(server.start());
        // The first record points to the test server's actual port, while the second keeps the
        // default port and is never connected.
        open(connection_list({record_of(QStringLiteral("Exams"), bw_test_server::address(), server.port()),
                              record_of(QStringLiteral("Other"))}));
        show_row(0);
        bw_connect* connection = window->connections.at(0);
        // The docks show the other connection until the dialog connects this one.
        window->docks.first()->connection_combo->setCurrentIndex(1);

        // Starts the connection in one of two ways. With Return, each field passes the focus to
        // the next, from name to address, user name and password, and Return in the password field
        // does what the button does.
        auto press = [&] {
            if (!by_return) {
                dialog->connect_button->click();
                return;
            }
            QTest::keyClick(dialog->connection_name, Qt::Key_Return);
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->address));
            QTest::keyClick(dialog->address, Qt::Key_Return);
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->username));
            QTest::keyClick(dialog->username, Qt::Key_Return);
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->password));
            QTest::keyClick(dialog->password, Qt::Key_Return);
        };

        press();
        // Connecting needs several exchanges with the server, so this keeps events running until
        // the state is reached or ten seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(connection->state, connected, 10000);
        // Exactly one log-on: a Return handled both by the field and by a default button would
        // show here as a second one.
        QCOMPARE(server.count(QStringLiteral("database_log_on")), 1);
        QCOMPARE(row_text(0), QStringLiteral("Exams ") + text("dialog_connected_label"));
        QVERIFY(fields_disabled());
        QVERIFY(dialog->connect_button->isEnabled());
        QCOMPARE(dialog->connect_button->text(), connection_text("disconnect_label"));
        // The first dock was switched to the connection.
        QCOMPARE(window->docks.first()->connection_combo->currentText(), QStringLiteral("Exams"));

        if (by_return) {
            // Fields are disabled while connected: the chain ends at the password.
            dialog->password->setEnabled(true);
            // The same key now disconnects, because it acts on the connect button, whose meaning
            // depends on the state.
            QTest::keyClick(dialog->password, Qt::Key_Return);
        } else {
            dialog->connect_button->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(connection->state, disconnected, 10000);
        // The server must have been told of the log-off, so the connection was not simply dropped.
        QCOMPARE(server.count(QStringLiteral("log_off")), 1);
        QCOMPARE(row_text(0), QStringLiteral("Exams ") + text("dialog_disconnected_label"));
        QVERIFY(fields_enabled());
        QCOMPARE(dialog->connect_button->text(), connection_text("connect_label"));
    }

    void connecting_shows_that_connection_though_another_has_its_name()
    {
        bw_test_server server;
        QVERIFY(server.start());
        // Two new connections keep the same name until renamed.
        QString first = record_of(QStringLiteral("Exams"));
        QString second = record_of(QStringLiteral("Exams"), bw_test_server::address(), server.port());
        // Only the ids are changed. Both names stay "Exams", so a lookup by name would find the
        // wrong one of the two, row 0.
        first.replace(QStringLiteral("cnid-Exams"), QStringLiteral("cnid-first"));
        second.replace(QStringLiteral("cnid-Exams"), QStringLiteral("cnid-second"));
        open(connection_list({first, second, record_of(QStringLiteral("Other"))}));
        QCOMPARE(window->connections.at(1)->connection_record.get_tag(QStringLiteral("connection_id")),
                 QStringLiteral("cnid-second"));
        bw_dock* dock = window->docks.first();
        // Puts the dock on the third connection, so that the later switch to the second is a
        // visible change.
        dock->connection_combo->setCurrentIndex(2);
        QCOMPARE(dock->connection_id, QStringLiteral("cnid-Other"));

        // Set up before the click, because a spy records only the signals sent after it was made.
        QSignalSpy chosen(dialog.data(), &bw_connections::connection_from_dialog);
        show_row(1);
        dialog->connect_button->click();
        QCOMPARE(chosen.count(), 1);
        // The signal carries the connection's id, which stays unique where the name does not.
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("cnid-second"));
        // The dock shows the connection that was connected, not the first of its name.
        QCOMPARE(dock->connection_id, QStringLiteral("cnid-second"));
        QCOMPARE(int(dock->current_connection), 1);
        QCOMPARE(dock->connection_combo->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window->connections.at(1)->state, connected, 10000);
        // The first record of the same name must not have been connected along with it.
        QCOMPARE(window->connections.at(0)->state, disconnected);
    }

    void log_on_details_are_asked_for()
    {
        QString record = record_of(QStringLiteral("Exams"));
        // Only the password is empty. The other details are there, so the password is the field
        // that has to get the focus in the end.
        record.replace(QStringLiteral("<password>secret</password>"), QStringLiteral("<password></password>"));
        open(connection_list({record, record_of(QStringLiteral("Other"))}));
        // The start is the reverse of what is expected later: another row, another tab and a
        // hidden dialog. Each check below then proves a change.
        show_row(1);
        dialog->tabs->setCurrentIndex(2);
        dialog->close();
        // A log-on without a password: the connection asks the window for the details.
        window->connections.at(0)->change_state(8);
        QVERIFY(dialog->isVisible());
        QCOMPARE(int(dialog->current_row), 0);
        QCOMPARE(dialog->connection_list->currentRow(), 0);
        QCOMPARE(dialog->tabs->currentIndex(), 0);
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->password));
    }

    // -------------------------------------------------------------- keys

    void keys()
    {
        open(connection_list({record_of(QStringLiteral("Exams"))}));
        // Keys reach the dialog as the active window, not the main window's shortcuts.
        QApplication::setActiveWindow(dialog.data());
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.data()));
        QSignalSpy help(dialog.data(), &bw_connections::pref_help);
        // Escape must neither hide the dialog nor ask for help, whether it is pressed on the
        // dialog itself or in one of its fields.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QTest::keyClick(dialog->address, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(help.count(), 0);
        QTest::keyClick(dialog->address, Qt::Key_F1);
        // One signal for one key press, although the key was pressed in a child field. The next
        // press goes to the dialog directly and raises the count to 2.
        QCOMPARE(help.count(), 1);
        QTest::keyClick(dialog.data(), Qt::Key_F1);
        QCOMPARE(help.count(), 2);
        // Return outside the first tab's fields presses nothing.
        dialog->tabs->setCurrentIndex(2);
        QTest::keyClick(dialog->proxy_address, Qt::Key_Return);
        // Return in a proxy field is not part of the chain, so no connection may start and the
        // dialog stays open.
        QCOMPARE(window->connections.first()->state, disconnected);
        QVERIFY(dialog->isVisible());
    }

    // ----------------------------------------------------------- pictures

    void pictures_of_the_tabs()
    {
        open(connection_list({record_of(QStringLiteral("Exams"), QStringLiteral("exams.example"), 80),
                              record_of(QStringLiteral("Surveys"), QStringLiteral("surveys.example"), 8080)}),
             true);
        show_row(1);
        // Waits until the window system shows the dialog, so the pictures have its final layout.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // A folder beside the one holding the test program, so the pictures remain after the
        // temporary folders are gone.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test_pictures");
        QVERIFY(QDir().mkpath(folder));
        // Draws the dialog as it stands, so the caller selects row and tabs first. The name is put
        // between a fixed start and ending: "details" is saved as connections_details.png.
        auto save = [&](const QString& name) {
            const QPixmap picture = dialog->grab();
            QVERIFY(!picture.isNull());
            QVERIFY(picture.save(folder + QStringLiteral("/connections_") + name + QStringLiteral(".png")));
        };
        dialog->tabs->setCurrentIndex(0);
        save(QStringLiteral("connection"));
        dialog->tabs->setCurrentIndex(1);
        save(QStringLiteral("details"));
        dialog->tabs->setCurrentIndex(2);
        // The third tab holds tabs of its own, and the inner one is set as well, so the picture
        // does not depend on what was open before.
        dialog->advanced_tabs->setCurrentIndex(0);
        save(QStringLiteral("advanced_general"));
        dialog->advanced_tabs->setCurrentIndex(1);
        save(QStringLiteral("advanced_proxy"));
        // The details tab is taken a second time for the personal database, where its fields are
        // disabled.
        show_row(0);
        dialog->tabs->setCurrentIndex(1);
        save(QStringLiteral("personal_database_details"));
    }
};

// Supplies main() with an application object and runs the slots above. The class is declared in a
// source file and not in a header, so its generated meta-object code has to be included below,
// after the class.
QTEST_MAIN(tst_bw_connections)
#include "tst_bw_connections.moc"
