// The user's own page as a new user meets it: the test server on a loopback
// port with a live service of made-up people, a real connection and a real
// dock; the panels fill, the server pushes, and a super user pauses, finishes,
// opens a user, throws a user off and sets a reject message.
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_factory.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_live.h"
#include "bw_time_scale.h"
#include "open_page_me.h"
#include "test_connect.h"

namespace
{
// The dock's own page with its members in reach.
class open_factory : public bw_page_factory
{
public:
    open_page_me* made = nullptr;
    bw_page_me* make_page_me(QWidget* parent, QString spec) override
    {
        made = new open_page_me(parent, spec);
        made->now = QDateTime();
        return made;
    }
};

const char* const live_settings = "<date_format_long_no_day>d MMM yyyy hh:mm</date_format_long_no_day>"
                                  "<date_format_time_only>hh:mm</date_format_time_only>"
                                  "<show_live_button>2</show_live_button><show_status_button>2</show_status_button>"
                                  "<db_type>1</db_type><can_force_finish>3</can_force_finish>";

void save_picture(QWidget* widget, const QString& name)
{
    const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(screenshots));
    QVERIFY(widget->grab().save(screenshots + QLatin1Char('/') + name));
}
} // namespace

class tst_page_me_loopback : public QObject
{
    Q_OBJECT

    QString specification;
    QTemporaryDir folder;

    struct session : bw_test_dock_session
    {
        open_factory factory;
        open_page_me* page = nullptr;
        bw_test_server_live* live = nullptr;
    };

    bool start(session& s, int user_type, const QString& account)
    {
        bw_test_people::fill(s.server.database(), 40);
        s.server.database().settings += QLatin1String(live_settings);
        s.live = &bw_test_server_live::of(s.server);
        s.live->fill(30, 10, 40, 3);
        s.server.log_on().user_type = user_type;
        s.server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><account_id>") + account
                                         + QStringLiteral("</account_id><first_name>Test</first_name>"
                                                          "<last_name>Owner</last_name>");
        if (!s.start(specification, folder.path(), &s.factory))
            return false;
        s.page = s.factory.made;
        if (!s.page)
            return false;
        if (!bw_sync_fixture::wait_for([&] { return !s.page->user_rows.isEmpty(); }))
            return false;
        s.dock->resize(1300, 1000);
        s.dock->show();
        return QTest::qWaitForWindowExposed(s.dock.get());
    }

    // Where the bar's own text begins, in its parent's coordinates: the first
    // column of dark pixels inside its frame.
    static int bar_text_left(QProgressBar* bar)
    {
        const QImage image = bar->grab().toImage();
        for (int x = 3; x < image.width() - 3; ++x)
        {
            for (int y = 3; y < image.height() - 3; ++y)
            {
                if (qGray(image.pixel(x, y)) < 110)
                    return bar->x() + x;
            }
        }
        return bar->x() + bar->width();
    }

    static int row_of(const QList<live_row>& rows, const QString& bwid)
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            if (rows.at(i).bwid == bwid)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(1.0);
    }

    void start_page_picture()
    {
        open_page_me page(nullptr, open_page_me::installed_spec());
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        save_picture(&page, QStringLiteral("page_me_start.png"));
        // Nothing to scroll, no scroll bar.
        const QScrollBar* bar = page.verticalScrollBar();
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isVisible());
    }

    void super_user_watches_pauses_and_throws_off()
    {
        me_answers answers;
        session s;
        QVERIFY(start(s, 5, QStringLiteral("ac-1")));
        open_page_me* page = s.page;

        // Every panel filled from the log-on and the status information.
        QCOMPARE(page->live_rows.size(), 30);
        QCOMPARE(page->paused_rows.size(), 10);
        QCOMPARE(page->user_rows.size(), 32);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->server_rows.size() == 3; }));
        QCOMPARE(page->users_panel.heading->title, QStringLiteral("Logged-on users: 32, guests: 8"));
        QVERIFY(page->system_widgets.live_pulse_bar);
        QCOMPARE(page->server_rows.at(0).mean_label->text(), QStringLiteral("15.00 ms *"));
        // A paused row never shows its pause button.
        QTRY_VERIFY(!page->paused_rows.first().pause_button->isVisible());
        QVERIFY(page->paused_rows.first().finish_button->isVisible());
        // The whole page, the part below the fold too.
        save_picture(page->widget(), QStringLiteral("page_me_full.png"));

        // At the first start's window size (the dock goes no narrower than its
        // widest page) a row's texts and its bar's own text stay apart.
        s.dock->resize(1130, 870);
        for (const QList<live_row>* rows : {&page->live_rows, &page->paused_rows})
        {
            const live_row& row = rows->first();
            QTRY_VERIFY(row.progress_bar->geometry().right() < page->viewport()->width());
            for (QLabel* label : {row.exam_label.data(), row.last_contact_label.data()})
            {
                const int text_end = label->x() + label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(text_end < bar_text_left(row.progress_bar),
                         qPrintable(label->text() + QStringLiteral(" / ") + row.progress_bar->text()));
            }
        }
        save_picture(page->widget(), QStringLiteral("page_me_1130.png"));

        // Pushes: an update, a log-off and a pause.
        const QString first = bw_test_people::user_bwid(0);
        s.live->tests[0].progress = QStringLiteral("88");
        QVERIFY(s.live->push_update(first));
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->live_rows.at(row_of(page->live_rows, first)).progress_bar->value() == 8800; }));
        const QString second = bw_test_people::user_bwid(1);
        QVERIFY(s.live->push_log_off(second));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->live_rows.at(row_of(page->live_rows, second)).log_on_label->text().contains(
                QLatin1String("Logged off"));
        }));
        const QString third = bw_test_people::user_bwid(2);
        QVERIFY(s.live->push_pause(third));
        QVERIFY(bw_sync_fixture::wait_for([&] { return row_of(page->paused_rows, third) >= 0; }));
        QCOMPARE(row_of(page->live_rows, third), -1);
        QCOMPARE(page->paused_panel.heading->title, QStringLiteral("Paused tests: 11"));

        // Expand a row, pause it and answer Yes: the row moves when the server says so.
        const QString target = bw_test_people::user_bwid(3);
        live_row* row = &page->live_rows[row_of(page->live_rows, target)];
        QTest::mouseClick(row->name_button, Qt::LeftButton);
        QVERIFY(row->started_label->isVisible());
        QVERIFY(row->pause_button->isVisible());
        answers.answers = {true};
        QTest::mouseClick(row->pause_button, Qt::LeftButton);
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(row_of(page->live_rows, target) >= 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return row_of(page->paused_rows, target) >= 0; }));
        QCOMPARE(s.server.count(QStringLiteral("force_pause")), 1);
        QCOMPARE(row_of(page->live_rows, target), -1);
        // The paused row is built as the rows the page came with: name, test and
        // state, last contact over the bar, and the Finish button.
        {
            const live_row& paused = page->paused_rows.at(row_of(page->paused_rows, target));
            QTRY_VERIFY(paused.exam_label->isVisible());
            QCOMPARE(paused.name_button->text(), s.live->tests.at(s.live->test_index(target)).udn);
            QVERIFY(paused.name_button->isVisible());
            QCOMPARE(paused.exam_label->text(), QStringLiteral("Maths: Paused"));
            QVERIFY(paused.last_contact_label->isVisible());
            QVERIFY(paused.last_contact_label->text().startsWith(QLatin1String("Last contact today")));
            QVERIFY(paused.finish_button->isVisible());
            QVERIFY(!paused.pause_button->isVisible());
            // The texts are not under the bar.
            for (QLabel* label : {paused.exam_label.data(), paused.last_contact_label.data()})
            {
                const QPoint centre = label->geometry().topLeft() + QPoint(4, label->height() / 2);
                QCOMPARE(label->parentWidget()->childAt(centre), static_cast<QWidget*>(label));
            }
        }
        // Asked again for a test already paused, the server changes nothing and counts a repeat.
        answers.answers = {true};
        page->pause_exam(target, 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.live->repeats == 1; }));
        QCOMPARE(page->paused_rows.size(), 12);
        s.live->repeats = 0;

        // Finish another and answer No: nothing goes.
        const QString other = bw_test_people::user_bwid(4);
        row = &page->live_rows[row_of(page->live_rows, other)];
        QTest::mouseClick(row->name_button, Qt::LeftButton);
        answers.answers = {false};
        QTest::mouseClick(row->finish_button, Qt::LeftButton);
        QCOMPARE(answers.questions.size(), 3);
        QCOMPARE(s.server.count(QStringLiteral("force_finish")), 0);

        // A user's name opens the users page.
        const user_row* named = nullptr;
        for (const user_row& u : page->user_rows)
        {
            if (u.name_label->has_id)
                named = &u;
        }
        QVERIFY(named);
        const QString named_bwid = named->bwid;
        QTest::mouseClick(named->name_label, Qt::LeftButton);
        QCOMPARE(s.dock->page_stack->currentWidget()->objectName(), QStringLiteral("page_users"));
        s.dock->combo_change(QStringLiteral("page_me"));

        // Throw that user off: the log-off push and the next status information drop the row.
        answers.answers = {true};
        for (const user_row& u : page->user_rows)
        {
            if (u.bwid == named_bwid)
                QTest::mouseClick(u.icon_label, Qt::LeftButton);
        }
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count(QStringLiteral("throw_off_server")) == 1; }));
        QVERIFY(s.live->push_status());
        QVERIFY(bw_sync_fixture::wait_for([&] {
            for (const user_row& u : page->user_rows)
            {
                if (u.bwid == named_bwid)
                    return false;
            }
            return true;
        }));

        // A reject message: the server row turns red with the next status information.
        struct typing : me_answers
        {
            bool text(QWidget*, QString, QString, QString value, QString& result) override
            {
                result = value;
                return true;
            }
        } typist;
        QTest::mouseClick(page->server_rows.at(1).id_label, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return s.server.count(QStringLiteral("set_server_reject_message")) == 1; }));
        QVERIFY(s.live->push_status());
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->server_rows.at(1).id_label->styleSheet().contains(QLatin1String("red")); }));
        QCOMPARE(s.live->repeats, 0);
        QVERIFY(!s.live->servers.at(1).no_new_log_ons_msg.isEmpty());
    }

    // Disconnect, a test finishes on the server meanwhile, and another user
    // logs on through the same connection: the page shows only what the
    // server reports for this log-on.
    void a_new_log_on_shows_what_the_server_reports_now()
    {
        session s;
        QVERIFY(start(s, 5, QStringLiteral("ac-1")));
        open_page_me* page = s.page;
        const QString ended = bw_test_people::user_bwid(0);
        QVERIFY(row_of(page->live_rows, ended) >= 0);

        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(s.dock->connect_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.connection->state == disconnected; }));
        QVERIFY(page->live_rows.isEmpty());

        // Meanwhile on the server: the test ends, and a database manager will log on.
        s.live->push_finish(ended);
        s.server.log_on().user_type = 4;
        s.server.log_on().user_details = QStringLiteral("<bwid>u-manager</bwid><account_id>ac-2</account_id>"
                                                        "<first_name>Lee</first_name><last_name>Manager</last_name>");
        // The connection chosen again in the dock: nothing of the last log-on.
        s.dock->connection_menu_change(s.connection->connection_record.get_tag(QStringLiteral("connection_id")));
        QVERIFY(page->live_rows.isEmpty());
        QVERIFY(page->paused_rows.isEmpty());
        QVERIFY(page->user_rows.isEmpty());

        QTest::mouseClick(s.dock->connect_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return s.connection->state == connected && !s.connection->synchronising; }));
        QVERIFY(s.wait_for_status());
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->user_rows.isEmpty(); }));

        QCOMPARE(row_of(page->live_rows, ended), -1);
        QStringList running;
        for (const bw_test_server_live::test& t : qAsConst(s.live->tests))
        {
            if (!t.paused)
                running.append(t.bwid);
        }
        QStringList shown;
        for (const live_row& row : qAsConst(page->live_rows))
            shown.append(row.bwid);
        shown.sort();
        running.sort();
        QCOMPARE(shown, running);
        QCOMPARE(page->live_panel.heading->title, QStringLiteral("Tests in progress: %1").arg(running.size()));

        // The users one under the other, without gaps where others were left out.
        QCOMPARE(page->users_panel.heading->title, QStringLiteral("Logged-on users: %1").arg(page->user_rows.size()));
        QTRY_VERIFY(page->user_rows.last().name_label->isVisible());
        QList<int> tops;
        for (const user_row& row : qAsConst(page->user_rows))
            tops.append(row.name_label->y());
        std::sort(tops.begin(), tops.end());
        for (int i = 1; i < tops.size(); ++i)
            QVERIFY2(tops.at(i) - tops.at(i - 1) <= page->user_rows.first().name_label->height() + 8,
                     qPrintable(QStringLiteral("gap above row %1: %2").arg(i).arg(tops.at(i) - tops.at(i - 1))));
        save_picture(page->widget(), QStringLiteral("page_me_new_log_on.png"));
    }

    void learning_manager_sees_the_own_account()
    {
        session s;
        QVERIFY(start(s, 3, QStringLiteral("ac-2")));
        open_page_me* page = s.page;
        QVERIFY(!page->live_rows.isEmpty());
        for (const live_row& row : page->live_rows)
            QCOMPARE(row.data.get_tag(QStringLiteral("account_id")), QStringLiteral("ac-2"));
        for (const live_row& row : page->paused_rows)
            QCOMPARE(row.data.get_tag(QStringLiteral("account_id")), QStringLiteral("ac-2"));
        for (const user_row& row : page->user_rows)
            QCOMPARE(row.data.get_tag(QStringLiteral("account_id")), QStringLiteral("ac-2"));
        // The count is the service's; the heading says how many of them the list shows.
        QCOMPARE(page->users_panel.heading->title, QStringLiteral("Logged-on users: %1, shown here: %2")
                                                       .arg(page->users_panel.count_1)
                                                       .arg(page->user_rows.size()));
        QVERIFY(page->server_rows.isEmpty());
        QVERIFY(!page->status_panel.widget);
    }
};

QTEST_MAIN(tst_page_me_loopback)
#include "tst_page_me_loopback.moc"
