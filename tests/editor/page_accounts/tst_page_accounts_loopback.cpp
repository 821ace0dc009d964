// The accounts page as a new user meets it: the test server on a loopback
// port with made-up people, a real connection and a real dock; accounts
// found with their expiry colours, an expiry changed in the table with the
// date editor and saved, the server's push updating the row; an account
// opened, given a logo and more result credits with a reason; four accounts
// imported from a file and created; two ticked accounts given a maximum of
// users by global edit.
#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "accounts_session.h"
#include "bw_account_picture.h"
#include "bw_test_server_accounts.h"
#include "bw_test_server_accounts_create.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"

class tst_page_accounts_loopback : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // Real time: every stay-alive round trip sets the dock's pages up again,
        // and one of those in the middle of typing would run a find of its own.
        bw_time_scale::set_factor(1.0);
    }

    void find_and_change_an_expiry_in_the_table()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;
        bw_test_server_accounts& accounts = bw_test_server_accounts::of(s.server);

        // The find lists every account, coloured by its expiry.
        QCOMPARE(s.page->found_number_label->text(), page->page_spec.get_tag("found_number_label") + " 4");
        QCOMPARE(s.cell_colour("ac-1", 6), QStringLiteral("#ff8888"));
        QCOMPARE(s.cell_colour("ac-2", 6), QStringLiteral("#ffff00"));
        QCOMPARE(s.cell_colour("ac-3", 6), QString());
        s.picture(QStringLiteral(BW_SCREENSHOT_DIR), QStringLiteral("accounts_find_tab.png"));

        // A name search narrows it down.
        page->find_acn_name.line_edit->setText(QStringLiteral("brack"));
        QTest::keyClick(page->find_acn_name.line_edit, Qt::Key_Return);
        QCOMPARE(page->found_table->rowCount(), 1);
        page->find_acn_name.line_edit->clear();
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 4);

        // The special account opens no date editor.
        s.click_cell(QStringLiteral("any_account"), 6);
        QVERIFY(!page->expiry_editor());

        // Move the soon-expiring account on by a year with the date editor.
        s.click_cell(QStringLiteral("ac-2"), 6);
        QDateEdit* editor = page->expiry_editor();
        QVERIFY(editor);
        QCOMPARE(editor->date(), QDate::currentDate().addDays(10));
        const QDate later = QDate::currentDate().addDays(375);
        editor->setFocus();
        editor->setDate(later);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(s.cell(QStringLiteral("ac-2"), 6), later.toString(QStringLiteral("yyyy-MM-dd")));
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_accounts_change") == 1; }));
        QCOMPARE(s.server.requests_for("editor_accounts_change").first().message,
                 QStringLiteral("<cmd>editor_accounts_change</cmd><account0><bwid>ac-2</bwid><change_list><tag>expiry</tag>"
                                "</change_list><change_data><expiry>")
                     + later.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("</expiry>\n</change_data></account0>"));
        QCOMPARE(bw_tag_record(accounts.stored(QStringLiteral("ac-2"))).get_tag(QStringLiteral("expiry")),
                 later.toString(QStringLiteral("yyyyMMdd")));

        // The server's push takes the colour away and opens saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.cell_colour("ac-2", 6).isEmpty(); }));
        QCOMPARE(page->account_list.at(page->account_index(QStringLiteral("ac-2"))).expiry,
                 later.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        QTRY_VERIFY(page->save_button->isEnabled());
        QVERIFY(page->change_queue.isEmpty());
        QCOMPARE(accounts.history.size(), 1);
        QCOMPARE(s.server.count("editor_accounts_change"), 1);
    }

    void open_an_account_load_a_logo_and_raise_credits()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;

        // Open an account from its row's view button.
        QWidget* view = page->view_button(page->found_row_of(QStringLiteral("ac-3")));
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(page->tab_widget->currentIndex(), 1);
        QCOMPARE(page->title_label->text(), QStringLiteral("Fernhollow School"));

        // Load a wide logo: it is stored scaled to fit.
        QImage picture(400, 100, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 200));
        const QString logo_file = folder.path() + QStringLiteral("/logo.png");
        QVERIFY(picture.save(logo_file));
        answers.open_name = logo_file;
        QTest::mouseClick(page->logo_button, Qt::LeftButton);
        // It shows once its picture has come.
        QTRY_COMPARE(page->logo_label->pixmap(Qt::ReturnByValue).size(), QSize(200, 50));

        // A reason first, then the credits raised.
        QTest::keyClicks(page->individual_log_entry.line_edit, QStringLiteral("Fifty more bought"));
        page->individual_results_credits.spin_box->setValue(150);
        QTest::mouseClick(page->individual_save_button, Qt::LeftButton);
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_accounts_change") == 1; }));
        const bw_tag_record stored(bw_test_server_accounts::of(s.server).stored(QStringLiteral("ac-3")));
        QCOMPARE(stored.get_tag(QStringLiteral("result_credits")), QStringLiteral("150"));
        QCOMPARE(stored.get_tag(QStringLiteral("result_credits_log_entry")),
                 QStringLiteral("Fifty more bought - Adjusted to: 150"));
        const QString logo = stored.get_tag(QStringLiteral("logo_data"));
        QVERIFY(logo.contains(QLatin1String("src=\"bw_account_logo.png\" width=\"200\" height=\"50\"")));
        const QImage kept = bw_account_picture::logo_image(logo);
        QCOMPARE(kept.size(), QSize(200, 50));
        QCOMPARE(kept.pixelColor(100, 25), QColor(20, 120, 200));

        // The push brings the stored values back to the view.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->account_list.at(page->account_index(QStringLiteral("ac-3"))).result_credits == 150;
        }));
        QCOMPARE(page->individual_results_credits.spin_box->value(), 150);
        QCOMPARE(page->logo_button->text(), page->page_spec.get_tag(QStringLiteral("individual_logo_button.label_unload")));
        QTRY_VERIFY(page->individual_save_button->isEnabled());
        QVERIFY(page->change_queue.isEmpty());
        QCOMPARE(s.server.count("editor_accounts_change"), 1);
    }

    void import_create_and_global_edit()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;
        bw_test_server_accounts_create& create = bw_test_server_accounts_create::of(s.server);

        // Four accounts from a text file, one name quoted round a comma.
        QFile file(folder.path() + QStringLiteral("/new_accounts.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Harbour Institute,25\nNorthgate Academy,40\n\"Smith, Jones and Co\",5\nriverside school,12\n");
        file.close();
        answers.open_name = file.fileName();
        page->tab_widget->setCurrentIndex(2);
        QTest::mouseClick(page->import_button, Qt::LeftButton);
        QCOMPARE(page->create_table->rowCount(), 4);
        QTest::mouseClick(page->create_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_accounts") == 1; }));
        QCOMPARE(create.created.size(), 4);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->account_list.size() == 8; }));
        QTRY_COMPARE(page->create_table->rowCount(), 1);
        QVERIFY(page->create_button->isEnabled());

        // The next find lists them.
        page->tab_widget->setCurrentIndex(0);
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 8);
        QCOMPARE(s.cell(create.created.at(2), 2), QStringLiteral("Smith, Jones and Co"));
        QCOMPARE(s.cell(create.created.at(3), 2), QStringLiteral("Riverside school"));
        QCOMPARE(s.cell(create.created.at(0), 6), QDate::currentDate().addDays(365).toString(QStringLiteral("yyyy-MM-dd")));

        // Two ticked accounts get a maximum of 75 users; both questions answered Yes.
        QTest::mouseClick(page->find_plus_button, Qt::LeftButton);
        QTest::mouseClick(page->find_plus_button, Qt::LeftButton);
        QVERIFY(!page->found_table->isColumnHidden(1));
        const QStringList ticked{create.created.at(0), QStringLiteral("ac-3")};
        for (const QString& bwid : ticked)
            page->found_table->item(page->found_row_of(bwid), 1)->setCheckState(Qt::Checked);
        QComboBox* what = page->global_edit_what_to_change.combo_box;
        what->setCurrentIndex(what->findData(QStringLiteral("set_max_users")));
        QVERIFY(page->global_edit_numbers.spin_box->isVisibleTo(page));
        QComboBox* range = page->global_edit_range.combo_box;
        range->setCurrentIndex(range->findData(QStringLiteral("selected")));
        page->global_edit_numbers.spin_box->setValue(75);
        answers.questions.clear();
        QTest::mouseClick(page->global_edit_change_button.push_button, Qt::LeftButton);
        QCOMPARE(answers.questions.size(), 2);
        QVERIFY(answers.questions.first().startsWith(QLatin1String("2 ")));
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_accounts_change") == 1; }));
        for (const QString& bwid : ticked)
            QCOMPARE(bw_tag_record(bw_test_server_accounts::of(s.server).stored(bwid)).get_tag("maximum_users"),
                     QStringLiteral("75"));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->account_list.at(page->account_index(QStringLiteral("ac-3"))).maximum_users == 75
                   && page->account_list.at(page->account_index(create.created.at(0))).maximum_users == 75;
        }));
        QCOMPARE(page->account_list.at(page->account_index(QStringLiteral("ac-2"))).maximum_users, 40);
        QCOMPARE(s.server.count("editor_new_accounts"), 1);
        QCOMPARE(s.server.count("editor_accounts_change"), 1);
    }
};

QTEST_MAIN(tst_page_accounts_loopback)
#include "tst_page_accounts_loopback.moc"
