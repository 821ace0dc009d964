// The administrator's main job as a new administrator does it, with the
// program as it installs: a first-time home, the installed specification and
// seed only, the real main window driven through its menus and widgets by
// mouse and key events, against the loopback test server holding the
// administrator's data set (the one bw_test_server_app --admin-data serves).
// A new connection typed into File > Connections and connected as a super
// user; a user, a group, an account and a content item found, viewed, edited
// and saved; pass categories borrowed from an exam that lends them; a
// result's score amended; a live test paused and a paused one finished from
// the me page; a log-off and log-on; a new start; the tutor's log-on and me
// page. Every page fits the window on its first visit after each start and
// log-on. Each change is read back from the server's tables and from the
// window. Every lookup of a text that the installed specification lacks fails
// the test. Pictures of each step go to build/screenshots/.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabBar>
#include <QTableWidgetItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_server.h"
#include "bw_table_widget.h"
#include "bw_tag_record.h"
#include "bw_test_admin_data.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_live.h"
#include "bw_test_server_user_results.h"
#include "bw_view_button.h"
#include "cut_texts.h"
#include "live_row.h"
#include "main_job_setup.h"
#include "main_window_fixture.h"
#include "missing_text_watch.h"
#include "result_panel.h"
#include "tab_clicks.h"
#include "yes_person.h"

namespace
{
// What the test waits at most for one step of the window to show, on a
// loaded machine.
constexpr int slow = 20000;

// The administrator answers every question Yes and keeps every warning.
using administrator = yes_person;

// The me page's rows, reached through pointers to its members.
struct me_rows : bw_page_me
{
    using bw_page_me::live_panel;
    using bw_page_me::live_rows;
    using bw_page_me::page_splitter;
    using bw_page_me::paused_panel;
    using bw_page_me::paused_rows;
    using bw_page_me::users_panel;
};

int row_of(const QList<live_row>& rows, const QString& bwid)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).bwid == bwid)
            return i;
    return -1;
}

QString held(bw_test_server& server, const QString& table, const QString& bwid, const QString& key)
{
    return bw_tag_record(server.database().record(table, bwid)).get_tag(key);
}
} // namespace

class tst_admin_main_job : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    bw_test_server server;
    std::unique_ptr<bw4editor> window;
    administrator person;
    QString screenshots;
    int step = 0;
    bw_tag_record spec;

    // The person 7's new first name, group ug-1's, account ac-2's and the lesson's new names.
    const QString new_first_name = QStringLiteral("Holly");
    const QString new_group_name = QStringLiteral("Dawn class");
    const QString new_account_name = QStringLiteral("Brackwater Sea Academy");
    const QString new_content_name = QStringLiteral("Map and compass lesson");

    bw_dock* dock() const { return window->docks.isEmpty() ? nullptr : window->docks.first(); }
    QString spec_text(const QString& key) const { return spec.get_tag(key); }

    void picture(const QString& name)
    {
        QDir().mkpath(screenshots);
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            shown = window.get();
        shown->grab().save(screenshots + QStringLiteral("/admin_job_%1_%2.png").arg(++step, 2, 10, QLatin1Char('0')).arg(name));
    }

    void no_missing_texts(const char* where)
    {
        QVERIFY2(missing_text_watch::missing.isEmpty(), qPrintable(QString::fromLatin1(where) + QStringLiteral(": ")
                                                     + missing_text_watch::missing.join(QStringLiteral(", "))));
    }

    void start_editor()
    {
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1400, 1000)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        window->activateWindow();
    }

    static void click(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Replaces a line's text as a person does: a click into it, the whole
    // text selected with the keys, the new text typed, Tab.
    static void retype(QLineEdit* line, const QString& text)
    {
        click(line);
        QTest::keyClick(line, Qt::Key_End);
        QTest::keyClick(line, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Tab);
    }

    // Chooses an entry of the menu that the next action pops up.
    void choose_in_next_menu(const QString& text, bool* chosen)
    {
        *chosen = false;
        QTimer::singleShot(50, [text, chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == text)
                {
                    *chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
    }

    // File > an entry, through the menu bar.
    void file_menu(const QString& key)
    {
        QMenuBar* bar = window->menuBar();
        QAction* file = bar->actions().at(0);
        bool chosen = false;
        choose_in_next_menu(spec_text(key), &chosen);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
        QTRY_VERIFY2(chosen, qPrintable(key));
    }

    // Turns the dock to a page with the arrow keys on its page combo.
    void open_page(const QString& title_key)
    {
        QComboBox* combo = dock()->page_combo;
        QVERIFY(combo);
        // The pages are offered once the log-on has told the user's rights.
        QTRY_VERIFY2_WITH_TIMEOUT(combo->findText(spec_text(title_key)) >= 0, qPrintable(title_key), slow);
        const int index = combo->findText(spec_text(title_key));
        combo->setFocus();
        for (int n = 0; n < combo->count() && combo->currentIndex() != index; ++n)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(combo->currentIndex(), index);
    }

    // Answers No to the message box that comes up next (the welcome
    // question of a first start), with a click.
    void answer_no_to_a_box(bool* asked)
    {
        *asked = false;
        auto* poll = new QTimer(this);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, this, [this, poll, asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            picture(QStringLiteral("welcome_question"));
            *asked = true;
            if (QAbstractButton* no = box->button(QMessageBox::No))
                QTest::mouseClick(no, Qt::LeftButton, Qt::NoModifier, no->rect().center());
        });
        poll->start();
    }

    // Clicks the tabs of the dialog that hold a control until it shows.
    static void bring_to_sight(QWidget* dialog, QWidget* control)
    {
        QVERIFY(control);
        for (int round = 0; round < 3 && !control->isVisible(); ++round)
            for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
                for (int tab = 0; tab < tabs->count(); ++tab)
                    if (tabs->isVisible() && tabs->currentIndex() != tab && tabs->widget(tab)->isAncestorOf(control))
                        click_tab(tabs, tab);
        QTRY_VERIFY2(control->isVisible(), qPrintable(control->objectName()));
    }

    bw_connect* server_connection() const
    {
        for (bw_connect* connection : window->connections)
            if (connection && connection->connection_record.get_tag(QStringLiteral("address")) == bw_test_server::address())
                return connection;
        return nullptr;
    }

    // The connection is up and its download in the users page once every
    // made-up person is listed.
    bool users_listed() const
    {
        bw_connect* connection = server_connection();
        bw_page_users* users = dock() ? dock()->page_users.data() : nullptr;
        return connection && connection->state == connected && users && users->found_table
               && users->found_table->rowCount() == bw_test_admin_data::people;
    }

    // File > Connections and the server's row chosen in its list.
    bw_connections* server_row_in_the_dialog()
    {
        if (!window->connections_dialog || !window->connections_dialog->isVisible())
            file_menu(QStringLiteral("connections_menu_label"));
        if (!QTest::qWaitFor([&] { return window->connections_dialog && window->connections_dialog->isVisible(); }, slow))
            return nullptr;
        bw_connections* dialog = window->connections_dialog;
        QListWidget* list = dialog->connection_list;
        for (int n = 0; n < list->count(); ++n)
            if (list->item(n)->text() == QLatin1String("Test harbour"))
            {
                list->scrollToItem(list->item(n));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(n)).center());
            }
        if (!QTest::qWaitFor([&] { return dialog->connection_name->text() == QLatin1String("Test harbour"); }, slow))
            return nullptr;
        return dialog;
    }

    // File > Connections, the server's row, and Connect (the password typed
    // again when it was not kept); a connection up already is chosen in the
    // dock's connection list instead.
    void connect_through_the_dialog()
    {
        bw_connect* connection = server_connection();
        QVERIFY(connection);
        if (connection->state == disconnected)
        {
            bw_connections* dialog = server_row_in_the_dialog();
            QVERIFY(dialog);
            bring_to_sight(dialog, dialog->password);
            if (dialog->password->text().isEmpty())
                retype(dialog->password, bw_test_admin_data::owner_password());
            bring_to_sight(dialog, dialog->connect_button);
            click(dialog->connect_button);
            QTRY_VERIFY_WITH_TIMEOUT(connection->state == connected, slow);
            dialog->close();
        }
        QComboBox* combo = dock()->connection_combo;
        const int index = combo->findText(QStringLiteral("Test harbour"));
        QVERIFY(index >= 0);
        combo->setFocus();
        for (int n = 0; n < combo->count() && combo->currentIndex() != index; ++n)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(combo->currentIndex(), index);
        open_page(QStringLiteral("page_users_name"));
        QTRY_VERIFY_WITH_TIMEOUT(users_listed(), slow);
    }

    void view_in(bw_admin_page* page, const QString& bwid)
    {
        const int find = page->tab_widget->indexOf(page->find_tab);
        if (page->tab_widget->currentIndex() != find)
            click_tab(page->tab_widget, find);
        click(page->find_button);
        const int row = page->found_row_of(bwid);
        QVERIFY2(row >= 0, qPrintable(bwid));
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        QWidget* button = page->view_button(row);
        QTRY_VERIFY(button && button->isVisible());
        click(button);
        const int view = page->tab_widget->indexOf(page->view_tab);
        QTRY_VERIFY(page->current_index >= 0 && page->tab_widget->isTabEnabled(view));
        if (page->tab_widget->currentIndex() != view)
            click_tab(page->tab_widget, view);
    }

    // Every tab of the page at the window's first size shows its texts
    // whole, at each detail its "+" and "-" give; the tab and the details are
    // left as they were.
    void whole_at_every_detail(bw_admin_page* page, const QString& where)
    {
        QCOMPARE(window->size(), QSize(1130, 870));
        QTabWidget* tabs = page->tab_widget;
        const int was = tabs->currentIndex();
        QStringList found;
        const auto level_button = [](QWidget* tab, const QString& sign) -> QPushButton* {
            for (QPushButton* button : tab->findChildren<QPushButton*>())
                if (button->text() == sign && button->isVisible())
                    return button;
            return nullptr;
        };
        for (int tab = 0; tab < tabs->count(); ++tab)
        {
            if (!tabs->isTabEnabled(tab) || !tabs->isTabVisible(tab))
                continue;
            click_tab(tabs, tab);
            const QString here = where + QStringLiteral(" > ") + plain_name(tabs->tabText(tab));
            auto* outer = dock()->findChild<QScrollArea*>(QStringLiteral("page_scroll"));
            found.append(cut_texts(window.get(), outer, here));
            int pressed = 0;
            for (QPushButton* plus = level_button(tabs->widget(tab), QStringLiteral("+")); plus && plus->isEnabled() && pressed < 8;
                 ++pressed)
            {
                click(plus);
                QApplication::processEvents();
                found.append(cut_texts(window.get(), outer, here + QStringLiteral(" (+") + QString::number(pressed + 1)
                                                                 + QLatin1Char(')')));
            }
            if (pressed > 0)
                picture(QString(here).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+"))).toLower()
                        + QStringLiteral("_highest"));
            for (QPushButton* minus = level_button(tabs->widget(tab), QStringLiteral("-")); minus && pressed > 0; --pressed)
            {
                QVERIFY(minus->isEnabled());
                click(minus);
            }
        }
        click_tab(tabs, was);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Each page the page combo offers, on its first visit: the tab it opens
    // on fits the window at its first size, with no scroll bar, every text
    // whole and no control covered. The page on show before is shown again.
    void every_page_fits_on_its_first_visit(const QString& when)
    {
        QCOMPARE(window->size(), QSize(1130, 870));
        QComboBox* combo = dock()->page_combo;
        const QString was = combo->currentText();
        auto* outer = dock()->findChild<QScrollArea*>(QStringLiteral("page_scroll"));
        QVERIFY(outer);
        QStringList found;
        for (int n = 0; n < combo->count(); ++n)
        {
            const QString title = combo->itemText(n);
            combo->setFocus();
            for (int k = 0; k < combo->count() && combo->currentIndex() != n; ++k)
                QTest::keyClick(combo, combo->currentIndex() < n ? Qt::Key_Down : Qt::Key_Up);
            QTRY_COMPARE(combo->currentIndex(), n);
            // The layout settles (a loaded machine may still hold a page set
            // up again, or its layout, in its queue); a page that stays too
            // large, cut or covered is a fault.
            const QString here = when + QStringLiteral(", ") + title;
            QStringList faults;
            const bool settled = QTest::qWaitFor(
                [&] {
                    faults.clear();
                    if (outer->verticalScrollBar()->maximum() > 0)
                        faults.append(here + QStringLiteral(": the page is ")
                                      + QString::number(outer->verticalScrollBar()->maximum())
                                      + QStringLiteral(" px taller than the window"));
                    faults.append(cut_texts(window.get(), outer, here));
                    return faults.isEmpty();
                },
                2000);
            Q_UNUSED(settled);
            found.append(faults);
            if (outer->verticalScrollBar()->maximum() > 0 || outer->horizontalScrollBar()->maximum() > 0)
                picture(QStringLiteral("first_visit_")
                        + QString(here).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+"))).toLower());
        }
        const int back = combo->findText(was);
        combo->setFocus();
        for (int k = 0; k < combo->count() && combo->currentIndex() != back; ++k)
            QTest::keyClick(combo, combo->currentIndex() < back ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(combo->currentIndex(), back);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    static int panel_of(bw_page_users* page, const QString& ruid)
    {
        for (int n = 0; n < page->result_panels.size(); ++n)
            if (page->result_panels.at(n).ruid == ruid)
                return n;
        return -1;
    }

    // Clicks a link once the page's animations have run out, as a person sees them.
    static void click_settled(bw_page_users* page, QWidget* link)
    {
        QTRY_VERIFY(!page->animation_group || page->animation_group->state() == QAbstractAnimation::Stopped);
        click(link);
    }

    static QString person_bwid() { return bw_test_people::user_bwid(7); }
    static QString borrower_bwid() { return bw_test_people::content_bwid(1); }

    // The view tab at its highest detail, with "+" as a person reaches it.
    static void highest_view_detail(bw_admin_page* page)
    {
        for (int n = 0; n < 8 && page->individual_plus_button->isEnabled(); ++n)
            click(page->individual_plus_button);
        QVERIFY(!page->individual_plus_button->isEnabled());
    }

    // An item found by words of its name and viewed.
    void find_and_view(bw_page_content* content, const QString& words, const QString& bwid)
    {
        click_tab(content->tab_widget, content->tab_widget->indexOf(content->find_tab));
        retype(content->find_name.line_edit, words);
        view_in(content, bwid);
    }

    // The quiz shows the lender's pass categories, greyed: they are not its own to change.
    void borrowed_categories_shown(bw_page_content* content, const char* when)
    {
        find_and_view(content, QStringLiteral("tide tables"), borrower_bwid());
        highest_view_detail(content);
        QTableWidget* table = content->individual_pass_category.pass_category_table;
        QVERIFY(table);
        const QStringList levels = bw_test_admin_data::lender_levels();
        QTRY_VERIFY2(table->rowCount() >= levels.size() && table->item(0, 2)
                         && table->item(0, 2)->text() == levels.first(),
                     when);
        for (int row = 0; row < levels.size(); ++row)
            QCOMPARE(table->item(row, 2)->text(), levels.at(row));
        QVERIFY2(table->isVisible() && !table->isEnabled(), when);
        QCOMPARE(content->individual_pass_categories_borrow.combo_box->currentData().toString(),
                 bw_test_admin_data::lender_bwid());
    }

    // What the window shows of every change, after a log-on or a new start.
    void window_shows_the_changes(const char* when)
    {
        open_page(QStringLiteral("page_users_name"));
        bw_page_users* users = dock()->page_users;
        view_in(users, person_bwid());
        QTRY_VERIFY2(users->title_label->text().startsWith(new_first_name + QLatin1Char(' ')),
                     qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + users->title_label->text()));

        open_page(QStringLiteral("page_usergroups_name"));
        bw_page_user_groups* groups = dock()->page_user_groups;
        click(groups->find_button);
        QTRY_COMPARE(groups->found_table->rowCount(), 4);
        const int group_row = groups->found_row_of(QStringLiteral("ug-1"));
        QVERIFY(group_row >= 0);
        QCOMPARE(groups->found_table->item(group_row, 2)->text(), new_group_name);

        open_page(QStringLiteral("page_accounts_name"));
        bw_page_accounts* accounts = dock()->page_accounts;
        click(accounts->find_button);
        const int account_row = accounts->found_row_of(QStringLiteral("ac-2"));
        QVERIFY(account_row >= 0);
        QCOMPARE(accounts->found_table->item(account_row, 2)->text(), new_account_name);

        open_page(QStringLiteral("page_content_name"));
        bw_page_content* content = dock()->page_content;
        find_and_view(content, QStringLiteral("map"), bw_test_people::content_bwid(3));
        QTRY_COMPARE(content->individual_name.line_edit->text(), new_content_name);
        borrowed_categories_shown(content, when);
        picture(QStringLiteral("changes_shown"));
        no_missing_texts(when);
    }

private slots:
    void initTestCase()
    {
        screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(fixture.make_program_folder(false));
        begin_main_job(fixture, spec, &person);
        QVERIFY(!QTest::currentTestFailed());
        bw_test_admin_data::fill(server);
        QVERIFY(server.start());
    }

    void cleanupTestCase() { end_main_job(window); }

    // A first start, the welcome question answered No; File > Connections,
    // a new connection typed in, Connect: the download lists the people.
    void new_connection_typed_in()
    {
        bool asked = false;
        answer_no_to_a_box(&asked);
        start_editor();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        every_page_fits_on_its_first_visit(QStringLiteral("after a first start"));

        file_menu(QStringLiteral("connections_menu_label"));
        QTRY_VERIFY(window->connections_dialog && window->connections_dialog->isVisible());
        bw_connections* dialog = window->connections_dialog;
        const int before = dialog->connections.size();
        // A list holding a connection already (the personal database) gets a new one with the button.
        if (before > 0)
        {
            bring_to_sight(dialog, dialog->new_connection_button);
            click(dialog->new_connection_button);
        }
        QTRY_COMPARE(dialog->connections.size(), before + 1);
        bring_to_sight(dialog, dialog->connection_name);
        retype(dialog->connection_name, QStringLiteral("Test harbour"));
        retype(dialog->address, bw_test_server::address());
        retype(dialog->username, bw_test_admin_data::owner_name());
        retype(dialog->password, bw_test_admin_data::owner_password());
        bring_to_sight(dialog, dialog->port);
        click(dialog->port);
        QTest::keyClick(dialog->port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->port, QString::number(server.port()));
        QTest::keyClick(dialog->port, Qt::Key_Tab);
        QTRY_COMPARE(dialog->port->value(), int(server.port()));
        bring_to_sight(dialog, dialog->connect_button);
        picture(QStringLiteral("connection_typed"));
        click(dialog->connect_button);
        QTRY_VERIFY_WITH_TIMEOUT(server.last_session().logged_on, slow);
        QCOMPARE(server.last_session().username, bw_test_admin_data::owner_name());
        dialog->close();
        open_page(QStringLiteral("page_users_name"));
        QTRY_VERIFY_WITH_TIMEOUT(users_listed(), slow);
        picture(QStringLiteral("users_page"));
        every_page_fits_on_its_first_visit(QStringLiteral("after the log-on"));
        no_missing_texts("connection");
    }

    // Users page: a person found and viewed, the first name retyped, saved.
    void user_edited()
    {
        bw_page_users* users = dock()->page_users;
        view_in(users, person_bwid());
        QLineEdit* first = users->individual_control(QStringLiteral("first_name"))->line_edit;
        QCOMPARE(first->text(), bw_test_people::first_name(7));
        retype(first, new_first_name);
        click(users->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(server.count(QStringLiteral("editor_users_change")) == 1, slow);
        const QString sent = server.requests_for(QStringLiteral("editor_users_change")).first().message;
        QVERIFY2(sent.contains(QLatin1String("<change_list><tag>first_name</tag></change_list>")), qPrintable(sent));
        QTRY_COMPARE_WITH_TIMEOUT(held(server, QStringLiteral("users"), person_bwid(), QStringLiteral("first_name")),
                                  new_first_name, slow);
        // The password is as it was.
        QCOMPARE(held(server, QStringLiteral("users"), person_bwid(), QStringLiteral("password")), bw_test_people::password(7));
        QTRY_VERIFY_WITH_TIMEOUT(users->title_label->text().startsWith(new_first_name + QLatin1Char(' ')), slow);
        picture(QStringLiteral("user_saved"));
        whole_at_every_detail(users, QStringLiteral("users"));
        no_missing_texts("user");
    }

    // A result of person 0 amended: only the score sent and stored, the
    // outcome as it was.
    void result_score_amended()
    {
        bw_page_users* users = dock()->page_users;
        view_in(users, bw_test_people::user_bwid(0));
        const QString ruid = bw_test_admin_data::first_result();
        QTRY_VERIFY_WITH_TIMEOUT(panel_of(users, ruid) >= 0 && users->result_panels.at(panel_of(users, ruid)).name_link
                                     && users->result_panels.at(panel_of(users, ruid)).name_link->isVisible(),
                                 slow);
        result_panel& panel = users->result_panels[panel_of(users, ruid)];
        click_settled(users, panel.name_link);
        QTRY_VERIFY(panel.amend_link && panel.amend_link->isVisible());
        click_settled(users, panel.amend_link);
        QTRY_VERIFY(panel.amend_send_link && panel.amend_send_link->isVisible());
        QCOMPARE(panel.amend_percent->value(), 64.0);
        click(panel.amend_percent);
        QTest::keyClick(panel.amend_percent, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(panel.amend_percent, QStringLiteral("71"));
        QTest::keyClick(panel.amend_percent, Qt::Key_Tab);
        QTRY_COMPARE(panel.amend_percent->value(), 71.0);
        QTest::keyClicks(panel.amend_explanation, QStringLiteral("Marked again by hand"));
        QTRY_VERIFY(!users->animation_group || users->animation_group->state() == QAbstractAnimation::Stopped);
        QTest::mouseDClick(panel.amend_send_link, Qt::LeftButton, Qt::NoModifier, panel.amend_send_link->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(server.count(QStringLiteral("amend_result")) == 1, slow);
        const bw_tag_record sent(server.requests_for(QStringLiteral("amend_result")).first().message);
        QCOMPARE(sent.get_tag(QStringLiteral("percent_int_manual")), QStringLiteral("7100"));
        QVERIFY2(!sent.data.contains(QLatin1String("pass_level_manual")), qPrintable(sent.data));
        const bw_tag_record stored(bw_test_server_user_results::of(server).result(ruid));
        QCOMPARE(stored.get_tag(QStringLiteral("percent_int_manual")), QStringLiteral("7100"));
        QCOMPARE(stored.get_tag(QStringLiteral("pass_level")), QStringLiteral("2"));
        QVERIFY(stored.get_tag(QStringLiteral("pass_level_manual")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(panel.amender_value && panel.amender_value->isVisible(), slow);
        QVERIFY2(panel.amended_changed_value->text().contains(QLatin1String("71")), qPrintable(panel.amended_changed_value->text()));
        picture(QStringLiteral("result_amended"));
        no_missing_texts("amend");
    }

    // User Groups page: every group found, one viewed, renamed and saved.
    void group_edited()
    {
        open_page(QStringLiteral("page_usergroups_name"));
        bw_page_user_groups* groups = dock()->page_user_groups;
        click(groups->find_button);
        QTRY_COMPARE(groups->found_table->rowCount(), 4);
        view_in(groups, QStringLiteral("ug-1"));
        retype(groups->individual_name.line_edit, new_group_name);
        click(groups->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(server, QStringLiteral("usergroups"), QStringLiteral("ug-1"), QStringLiteral("name"))
                                     == new_group_name,
                                 slow);
        QTRY_COMPARE_WITH_TIMEOUT(groups->title_label->text(), new_group_name, slow);
        picture(QStringLiteral("group_saved"));
        whole_at_every_detail(groups, QStringLiteral("user groups"));
        no_missing_texts("group");
    }

    // Accounts page: an account viewed, renamed and saved.
    void account_edited()
    {
        open_page(QStringLiteral("page_accounts_name"));
        bw_page_accounts* accounts = dock()->page_accounts;
        view_in(accounts, QStringLiteral("ac-2"));
        retype(accounts->individual_name.line_edit, new_account_name);
        click(accounts->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(server, QStringLiteral("accounts"), QStringLiteral("ac-2"), QStringLiteral("name"))
                                     == new_account_name,
                                 slow);
        QTRY_COMPARE_WITH_TIMEOUT(accounts->title_label->text(), new_account_name, slow);
        picture(QStringLiteral("account_saved"));
        whole_at_every_detail(accounts, QStringLiteral("accounts"));
        no_missing_texts("account");
    }

    // A message of a page on the server's connection is titled with that
    // connection's name: Create on an empty create tab says there is nothing
    // to create.
    void message_names_the_connection()
    {
        open_page(QStringLiteral("page_accounts_name"));
        bw_page_accounts* accounts = dock()->page_accounts;
        click_tab(accounts->tab_widget, accounts->tab_widget->indexOf(accounts->create_tab));
        click(accounts->create_button);
        bw_message* box = dock()->message_box;
        QTRY_VERIFY(box && box->isVisible());
        picture(QStringLiteral("message_box"));
        QCOMPARE(box->label->text(), spec_text(QStringLiteral("create_no_accounts_warning")));
        QCOMPARE(box->windowTitle(), spec_text(QStringLiteral("application_title")) + QStringLiteral(": Test harbour"));
        for (QPushButton* ok : box->findChildren<QPushButton*>())
            click(ok);
        QTRY_VERIFY(!box->isVisible());
        click_tab(accounts->tab_widget, accounts->tab_widget->indexOf(accounts->find_tab));
        no_missing_texts("message box");
    }

    // The accounts' found table: an account without an expiry date says so,
    // marked as expired, rather than showing a red "0".
    void account_without_expiry_says_so()
    {
        open_page(QStringLiteral("page_accounts_name"));
        bw_page_accounts* accounts = dock()->page_accounts;
        click(accounts->find_button);
        const int row = accounts->found_row_of(QStringLiteral("ac-1"));
        QVERIFY(row >= 0);
        QVERIFY(held(server, QStringLiteral("accounts"), QStringLiteral("ac-1"), QStringLiteral("expiry")).isEmpty());
        QTableWidgetItem* expiry = accounts->found_table->item(row, 6);
        QVERIFY(expiry);
        QCOMPARE(expiry->text(), spec_text(QStringLiteral("no_expiry_label")));
        QVERIFY(!expiry->text().isEmpty());
        QCOMPARE(expiry->toolTip(), spec_text(QStringLiteral("no_expiry_tooltip")));
        // Its view says the same, and counts what it holds as the found table does.
        QVERIFY(held(server, QStringLiteral("accounts"), QStringLiteral("ac-1"), QStringLiteral("number_of_users")).isEmpty());
        view_in(accounts, QStringLiteral("ac-1"));
        QDateEdit* date = accounts->individual_expiry.date_edit;
        QTRY_VERIFY(date && date->isVisible());
        picture(QStringLiteral("account_without_expiry"));
        QCOMPARE(date->text(), spec_text(QStringLiteral("no_expiry_label")));
        QLabel* in_use = accounts->individual_number_of_users.text_label;
        QVERIFY(in_use);
        QCOMPARE(in_use->text(), QStringLiteral("0 users, 0 results"));
        click_tab(accounts->tab_widget, accounts->tab_widget->indexOf(accounts->find_tab));
        no_missing_texts("no expiry");
    }

    // A date partly typed and ended by the save key, the focus still in the
    // date: the date completed is what the server holds, in an account's
    // Expiry (empty before) and in the found table's Expiry cell (a part left
    // out keeps the date's own).
    void typed_expiry_ended_by_the_save_key()
    {
        open_page(QStringLiteral("page_accounts_name"));
        bw_page_accounts* accounts = dock()->page_accounts;
        const QString account = QStringLiteral("ac-3");
        const QString year = QString::number(QDate::currentDate().year() + 2);
        auto type_and_save = [this](QWidget* date, const QString& typed) {
            // The save key reaches the window that is active, as a person's does.
            QTRY_VERIFY(QTest::qWaitFor([this] {
                window->activateWindow();
                return QApplication::activeWindow() == window.get();
            }));
            click(date);
            QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(date, typed);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && (focus == date || date->isAncestorOf(focus)),
                     qPrintable(focus ? focus->metaObject()->className() + QStringLiteral(" ") + focus->objectName()
                                      : QStringLiteral("no focus")));
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        };

        view_in(accounts, account);
        QDateEdit* date = accounts->individual_expiry.date_edit;
        QTRY_VERIFY(date && date->isVisible());
        QCOMPARE(date->text(), spec_text(QStringLiteral("no_expiry_label")));
        type_and_save(date, year + QStringLiteral("-6-3"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(held(server, QStringLiteral("accounts"), account, QStringLiteral("expiry")),
                                  year + QStringLiteral("0603"), slow);

        click_tab(accounts->tab_widget, accounts->tab_widget->indexOf(accounts->find_tab));
        click(accounts->find_button);
        const int row = accounts->found_row_of(account);
        QVERIFY(row >= 0);
        QTableWidgetItem* cell = accounts->found_table->item(row, 6);
        QTRY_COMPARE(cell->text(), year + QStringLiteral("-06-03"));
        accounts->found_table->scrollToItem(cell);
        QTest::mouseClick(accounts->found_table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          accounts->found_table->visualItemRect(cell).center());
        QTRY_VERIFY(accounts->found_table->cellWidget(row, 6));
        type_and_save(accounts->found_table->cellWidget(row, 6), year + QStringLiteral("-7"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(held(server, QStringLiteral("accounts"), account, QStringLiteral("expiry")),
                                  year + QStringLiteral("0703"), slow);
        no_missing_texts("typed expiry");
    }

    // The users page's Organization filter names what it finds at first:
    // every organization, for a super user.
    void organization_filter_says_any()
    {
        open_page(QStringLiteral("page_users_name"));
        bw_page_users* users = dock()->page_users;
        click_tab(users->tab_widget, users->tab_widget->indexOf(users->find_tab));
        QComboBox* filter = users->find_accounts.combo_box;
        QVERIFY(filter);
        int pressed = 0;
        for (; !filter->isVisible() && pressed < 4; ++pressed)
            click(users->find_plus_button);
        QTRY_VERIFY(filter->isVisible());
        QCOMPARE(filter->currentText(), spec_text(QStringLiteral("find_any_account_label")));
        QVERIFY(!filter->currentText().isEmpty());
        click(users->find_button);
        QTRY_COMPARE(users->found_table->rowCount(), bw_test_admin_data::people);
        for (; pressed > 0; --pressed)
            click(users->find_minus_button);
        no_missing_texts("organization filter");
    }

    // Content page: a lesson found by name, viewed, renamed and saved.
    void content_edited()
    {
        open_page(QStringLiteral("page_content_name"));
        bw_page_content* content = dock()->page_content;
        click_tab(content->tab_widget, 0);
        retype(content->find_name.line_edit, QStringLiteral("map reading"));
        const QString lesson = bw_test_people::content_bwid(3);
        view_in(content, lesson);
        retype(content->individual_name.line_edit, new_content_name);
        click(content->individual_save_button);
        QTRY_VERIFY_WITH_TIMEOUT(held(server, QStringLiteral("content_records"), lesson, QStringLiteral("name"))
                                     == new_content_name,
                                 slow);
        // The rest of the record as it was.
        QCOMPARE(held(server, QStringLiteral("content_records"), lesson, QStringLiteral("c_type")), QStringLiteral("3"));
        picture(QStringLiteral("content_saved"));
        whole_at_every_detail(content, QStringLiteral("content"));
        no_missing_texts("content");
    }

    // The lesson's view tab at its highest detail: a pass valid for a number
    // of days, one typed, reads "1 day"; thirty read "30 days". The number
    // and the choice are put back as they were.
    void one_day_reads_day()
    {
        open_page(QStringLiteral("page_content_name"));
        bw_page_content* content = dock()->page_content;
        click_tab(content->tab_widget, 0);
        retype(content->find_name.line_edit, QStringLiteral("map and compass"));
        view_in(content, bw_test_people::content_bwid(3));
        int pressed = 0;
        for (; pressed < 8 && content->individual_plus_button->isVisible()
               && content->individual_plus_button->isEnabled();
             ++pressed)
            click(content->individual_plus_button);
        QComboBox* kind = content->individual_valid_for_type.combo_box;
        QTRY_VERIFY(kind && kind->isVisible() && kind->isEnabled());
        const int was = kind->currentIndex();
        const int days = kind->findData(QStringLiteral("1"));
        QVERIFY(days >= 0);
        kind->setFocus();
        for (int n = 0; n < kind->count() && kind->currentIndex() != days; ++n)
            QTest::keyClick(kind, kind->currentIndex() < days ? Qt::Key_Down : Qt::Key_Up);
        QSpinBox* number = content->individual_valid_for.spin_box;
        QTRY_VERIFY(number && number->isVisible() && number->isEnabled());
        const int days_before = number->value();
        click(number);
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("1"));
        QTest::keyClick(number, Qt::Key_Tab);
        QTRY_COMPARE(number->value(), 1);
        picture(QStringLiteral("one_day"));
        QCOMPARE(number->text(), QStringLiteral("1") + spec_text(QStringLiteral("valid_for_day_suffix")));
        QVERIFY2(!number->text().endsWith(QLatin1String("days")), qPrintable(number->text()));
        click(number);
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("30"));
        QTest::keyClick(number, Qt::Key_Tab);
        QTRY_COMPARE(number->value(), 30);
        QVERIFY2(number->text().endsWith(QLatin1String(" days")), qPrintable(number->text()));
        click(number);
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QString::number(days_before));
        QTest::keyClick(number, Qt::Key_Tab);
        QTRY_COMPARE(number->value(), days_before);
        kind->setFocus();
        for (int n = 0; n < kind->count() && kind->currentIndex() != was; ++n)
            QTest::keyClick(kind, kind->currentIndex() < was ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(kind->currentIndex(), was);
        for (; pressed > 0; --pressed)
            click(content->individual_minus_button);
        no_missing_texts("one day");
    }

    // Content page: a quiz found by name borrows the pass categories of the
    // exam that lends them, chosen in its combo and saved; the quiz then
    // shows the lender's categories, greyed.
    void pass_categories_borrowed()
    {
        bw_page_content* content = dock()->page_content;
        find_and_view(content, QStringLiteral("tide tables"), borrower_bwid());
        highest_view_detail(content);
        QTableWidget* table = content->individual_pass_category.pass_category_table;
        QVERIFY(table && table->isEnabled());
        QComboBox* borrow = content->individual_pass_categories_borrow.combo_box;
        QVERIFY(borrow);
        const int lender = borrow->findData(bw_test_admin_data::lender_bwid());
        QVERIFY(lender > 0);
        // Scrolled to, as a person's wheel brings it up, and chosen in its list.
        for (QWidget* up = borrow->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
            {
                scroll->ensureWidgetVisible(borrow);
                break;
            }
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
        // The list opened with a click, the lender reached with the arrow keys and taken with Return.
        click(borrow);
        QAbstractItemView* choices = borrow->view();
        QTRY_VERIFY(choices->isVisible());
        for (int n = 0; n < borrow->count() && choices->currentIndex().row() != lender; ++n)
            QTest::keyClick(choices, choices->currentIndex().row() < lender ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(choices->currentIndex().row(), lender);
        QTest::keyClick(choices, Qt::Key_Return);
        QTRY_VERIFY(!choices->isVisible());
        QTRY_COMPARE(borrow->currentData().toString(), bw_test_admin_data::lender_bwid());
        click(content->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(server, QStringLiteral("content_records"), borrower_bwid(),
                                       QStringLiteral("pass_categories_borrow")),
                                  bw_test_admin_data::lender_bwid(), slow);
        borrowed_categories_shown(content, "after the save");
        picture(QStringLiteral("pass_categories_borrowed"));
        no_missing_texts("borrow");
    }

    // Me page: a running test paused, its row moved to the paused list whole;
    // a paused test finished, its row gone.
    void live_tests_paused_and_finished()
    {
        open_page(QStringLiteral("page_me_name"));
        bw_page_me* me = dock()->page_me;
        QList<live_row>& live = me->*(&me_rows::live_rows);
        QList<live_row>& paused = me->*(&me_rows::paused_rows);
        QTRY_COMPARE_WITH_TIMEOUT(live.size(), bw_test_admin_data::running_tests, slow);
        QCOMPARE(paused.size(), bw_test_admin_data::paused_tests);
        auto& model = bw_test_server_live::of(server);

        const QString running = bw_test_people::user_bwid(1);
        live_row* row = &live[row_of(live, running)];
        click(row->name_button);
        QTRY_VERIFY(row->pause_button && row->pause_button->isVisible());
        click(row->pause_button);
        QTRY_VERIFY_WITH_TIMEOUT(server.count(QStringLiteral("force_pause")) == 1, slow);
        QTRY_VERIFY_WITH_TIMEOUT(row_of(paused, running) >= 0, slow);
        QVERIFY(model.tests.at(model.test_index(running)).paused);
        QCOMPARE(row_of(live, running), -1);
        // Built as every paused row is: its test, last contact and Finish.
        const live_row& moved = paused.at(row_of(paused, running));
        QTRY_VERIFY_WITH_TIMEOUT(moved.exam_label && !moved.exam_label->text().isEmpty(), slow);
        QVERIFY(moved.name_button && !moved.name_button->text().isEmpty());
        QVERIFY(moved.last_contact_label && !moved.last_contact_label->text().isEmpty());
        QVERIFY(moved.finish_button);
        picture(QStringLiteral("test_paused"));

        const QString held_back = bw_test_people::user_bwid(bw_test_admin_data::running_tests);
        row = &paused[row_of(paused, held_back)];
        // A paused row shows its Finish button; the name opens a row that does not.
        if (!row->finish_button || !row->finish_button->isVisible())
            click(row->name_button);
        QTRY_VERIFY(row->finish_button && row->finish_button->isVisible());
        click(row->finish_button);
        QTRY_VERIFY_WITH_TIMEOUT(server.count(QStringLiteral("force_finish")) == 1, slow);
        QCOMPARE(model.test_index(held_back), -1);
        QTRY_COMPARE_WITH_TIMEOUT(row_of(paused, held_back), -1, slow);
        picture(QStringLiteral("test_finished"));
        no_missing_texts("me page");
    }

    // Disconnect and Connect in File > Connections: the lists come from the
    // server again and hold every change.
    void log_off_and_on()
    {
        bw_connect* connection = server_connection();
        QVERIFY(connection);
        bw_connections* dialog = server_row_in_the_dialog();
        QVERIFY(dialog);
        bring_to_sight(dialog, dialog->connect_button);
        click(dialog->connect_button);
        QTRY_VERIFY_WITH_TIMEOUT(connection->state == disconnected, slow);
        QTRY_VERIFY_WITH_TIMEOUT(!server.last_session().logged_on, slow);
        picture(QStringLiteral("logged_off"));
        dialog->close();
        const int log_ons = server.sessions().size();
        connect_through_the_dialog();
        QVERIFY(server.sessions().size() > log_ons);
        window_shows_the_changes("after a new log-on");

        // The me page lists only what the server holds now.
        open_page(QStringLiteral("page_me_name"));
        bw_page_me* me = dock()->page_me;
        QList<live_row>& live = me->*(&me_rows::live_rows);
        QList<live_row>& paused = me->*(&me_rows::paused_rows);
        QTRY_COMPARE_WITH_TIMEOUT(live.size(), bw_test_admin_data::running_tests - 1, slow);
        QTRY_COMPARE_WITH_TIMEOUT(paused.size(), bw_test_admin_data::paused_tests, slow);
        QVERIFY(row_of(paused, bw_test_people::user_bwid(1)) >= 0);
        QCOMPARE(row_of(paused, bw_test_people::user_bwid(bw_test_admin_data::running_tests)), -1);
    }

    // File > Quit and a new start: the connection is kept, and after the
    // log-on the window shows every change.
    void restart()
    {
        file_menu(QStringLiteral("quit_menu_label_windows"));
        QTRY_VERIFY_WITH_TIMEOUT(window->loop_end_requested, 30000);
        window.reset();
        start_editor();
        QVERIFY(!QApplication::activeModalWidget());
        every_page_fits_on_its_first_visit(QStringLiteral("after a restart"));
        connect_through_the_dialog();
        every_page_fits_on_its_first_visit(QStringLiteral("after the log-on of a restart"));
        window_shows_the_changes("after a new start");
        // One save per change, nothing sent twice.
        QCOMPARE(server.count(QStringLiteral("editor_users_change")), 1);
        QCOMPARE(server.count(QStringLiteral("amend_result")), 1);
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));
    }

    // The tutor logs on in the same window: the me page lists only the
    // tutor's organization, and each list is as tall as its rows, with no
    // blank space under a short one.
    void tutor_me_page_lists_fit()
    {
        bw_connect* connection = server_connection();
        QVERIFY(connection);
        bw_connections* dialog = server_row_in_the_dialog();
        QVERIFY(dialog);
        bring_to_sight(dialog, dialog->connect_button);
        click(dialog->connect_button);
        QTRY_VERIFY_WITH_TIMEOUT(connection->state == disconnected, slow);
        bring_to_sight(dialog, dialog->username);
        retype(dialog->username, bw_test_admin_data::tutor_name());
        retype(dialog->password, bw_test_admin_data::tutor_password());
        bring_to_sight(dialog, dialog->connect_button);
        click(dialog->connect_button);
        QTRY_VERIFY_WITH_TIMEOUT(connection->state == connected, slow);
        QTRY_COMPARE_WITH_TIMEOUT(server.last_session().username, bw_test_admin_data::tutor_name(), slow);
        dialog->close();
        open_page(QStringLiteral("page_me_name"));
        bw_page_me* me = dock()->page_me;
        QList<live_row>& live = me->*(&me_rows::live_rows);
        QTRY_VERIFY_WITH_TIMEOUT(!live.isEmpty(), slow);
        QTest::qWait(200);
        picture(QStringLiteral("tutor_me_page"));
        QStringList blank;
        for (auto member : {&me_rows::live_panel, &me_rows::paused_panel, &me_rows::users_panel})
        {
            const me_panel& panel = me->*member;
            if (!panel.widget || !panel.widget->isVisible() || !panel.grid)
                continue;
            int bottom = 0;
            for (int i = 0; i < panel.grid->count(); ++i)
                if (QWidget* shown = panel.grid->itemAt(i)->widget())
                    if (shown->isVisible())
                        bottom = qMax(bottom, shown->geometry().bottom());
            const int under = panel.widget->height() - bottom;
            if (under > 40)
                blank.append((panel.heading ? panel.heading->title : QString()) + QStringLiteral(": ")
                             + QString::number(under) + QStringLiteral(" px blank under its rows"));
        }
        QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QLatin1Char('\n'))));
        // A page with nothing to scroll shows no scroll bar.
        const QScrollBar* bar = me->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0 || !bar->isVisible(), qPrintable(QString::number(bar->maximum())));
        every_page_fits_on_its_first_visit(QStringLiteral("after the tutor's log-on"));
    }
};

QTEST_MAIN(tst_admin_main_job)
#include "tst_admin_main_job.moc"
