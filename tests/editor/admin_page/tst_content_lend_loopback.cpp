// Lending and pass categories as a user meets them: the test server on a
// loopback port, a real connection and a real dock; an exam that two others
// borrow from stops lending and is saved (one command, a block per item), the
// echoes take it out of the borrow combos; a pass category's colour is chosen
// in its cell and saved.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_content.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "scripted_answers.h"
#include "test_connect.h"

// Each test starts its own server, connection and dock through a session, so counts of requests
// begin at zero. The specification text and the temporary folder are shared by all three tests.
class tst_content_lend_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    // The page belongs to the dock; this is a plain pointer to it, null until start() has
    // succeeded.
    struct session : bw_test_dock_session
    {
        bw_page_content* page = nullptr;
    };

    // An active exam of account ac-1. The three texts are filled in by one arg() call, so a
    // percent sign inside one of them would not be taken for a place marker.
    static QString item(const QString& bwid, const QString& name, const QString& extra)
    {
        return QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>1</c_type><status>1</status>"
                              "<account_id><a>ac-1</a></account_id>%3")
            .arg(bwid, name, extra);
    }

    // Fills the test database first, then starts the session and waits for the page to list
    // content. The order matters: the log-on hands out what the database and the log-on data hold
    // at that moment. Returns false if the start or the wait fails.
    bool start(session& s)
    {
        bw_test_database& data = s.server.database();
        QString colours;
        // Sixteen colours whose value shows their number as a hexadecimal digit: 3 gives 203333, 5
        // gives 205555 and 10 gives 20aaaa. The tests read a cell's background and know from it
        // which colour was stored.
        for (int i = 0; i < 16; ++i)
            colours += QStringLiteral("<colour_%1><value>%2</value><label>Colour %1</label></colour_%1>")
                           .arg(i)
                           .arg(QStringLiteral("20%1%1%1%1").arg(i, 1, 16));
        data.settings = QStringLiteral("<bwid>settings</bwid><user_title>Candidate</user_title>") + colours;
        data.set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name>");
        data.set_record("content_records",
                        item("exam-lender", "Lending exam",
                             "<lend_settings>1</lend_settings><availability><mon>2</mon></availability>"
                             "<pass_category><level_1><pass>1</pass><colour>3</colour></level_1></pass_category>"));
        data.set_record("content_records",
                        item("exam-borrower1", "First borrower", "<availability_borrow>exam-lender</availability_borrow>"));
        data.set_record("content_records",
                        item("exam-borrower2", "Second borrower",
                             "<access_borrow>exam-lender</access_borrow><pass_rules_borrow>exam-lender"
                             "</pass_rules_borrow>"));
        data.set_record("content_records", item("exam-other", "Other exam", QString()));
        // Does not lend yet, so it is missing from the first offer. Its colour 5 and its two
        // descriptions differ from those of the other exams, so they can be recognised when
        // borrowed.
        data.set_record("content_records",
                        item("exam-second", "Second exam",
                             "<lend_settings>0</lend_settings><pass_category><level_1><pass>1</pass><colour>5</colour>"
                             "<result_description>Distinction</result_description></level_1><level_2><colour>1"
                             "</colour><result_description>Credit</result_description></level_2></pass_category>"));
        s.server.log_on().user_type = 5;
        if (!s.start(specification, folder.path()))
            return false;
        s.page = s.dock->page_content;
        // The start alone does not mean that the records have arrived; tests that open an item
        // need rows in the table.
        return bw_sync_fixture::wait_for([&] { return s.page->found_table->rowCount() > 0; });
    }

    // Opens an item as a user does, by the view button in its row of the search result. A check
    // that fails in here ends this helper only, so the test itself goes on.
    static void open(bw_page_content* page, const QString& bwid)
    {
        page->find_content_slot();
        for (int row = 0; row < page->found_table->rowCount(); ++row)
        {
            if (page->found_table->item(row, 0)->text() == bwid)
            {
                bw_view_button* button = page->view_button(row);
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // Catches the case where no row had the bwid: the loop then clicks nothing and the page
        // would still show the item before.
        QCOMPARE(page->content_list.value(page->current_index).bwid, bwid);
        QWidget* window = page->window();
        window->resize(1280, 900);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The combos and tables the tests click are on this tab.
        page->tab_widget->setCurrentIndex(1);
    }

    static QStringList offered(const QComboBox* combo)
    {
        QStringList ids;
        for (int i = 0; i < combo->count(); ++i)
            ids.append(combo->itemData(i).toString());
        return ids;
    }

private slots:
    void initTestCase()
    {
        // The specification is read by a relative name from the program's folder. If it cannot be
        // opened, the failure in initTestCase keeps the tests from running.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(0.01);
    }

    void a_lender_stops_lending()
    {
        scripted_answers answers;
        session s;
        QVERIFY(start(s));
        bw_page_content* page = s.page;
        // Only one of the five exams lends at the start; exam-second has lend_settings at 0. The 0
        // in front is the entry for an item's own settings.
        QCOMPARE(offered(page->individual_availability_borrow.combo_box), (QStringList{"0", "exam-lender"}));
        // Set-up copied the lender's availability into its borrower.
        QCOMPARE(page->content_list.at(page->content_index("exam-borrower1")).record.get_tag("availability.mon"),
                 QStringLiteral("2"));
        open(page, "exam-lender");
        // Set after opening the item and then applied, so that the combo checked next is hidden
        // because the exam lends and not because of the display level.
        page->individual_display_level = 4;
        page->apply_individual_display_level();
        QVERIFY(page->individual_access_borrow.combo_box->isHidden());
        QCheckBox* lend = page->individual_lend_settings.check_box;
        QVERIFY(lend->isChecked());
        // A check box reacts only on its indicator and label. The click goes near the left edge,
        // since the middle of a wide box may lie beyond both.
        QTest::mouseClick(lend, Qt::LeftButton, Qt::NoModifier, QPoint(8, lend->height() / 2));
        QVERIFY(!lend->isChecked());
        page->individual_save_button->click();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        const QString command = s.server.requests_for("editor_content_change").first().message;
        // The closing change_list right after the tag shows that the block carries this one key.
        // The lender's block comes first, then the borrowers in list order.
        QVERIFY(command.contains("<content0><bwid>exam-lender</bwid><change_list><tag>lend_settings</tag></change_list>"));
        QVERIFY(command.contains("<content1><bwid>exam-borrower1</bwid><change_list><tag>availability_borrow</tag>"
                                 "</change_list>"));
        QVERIFY(command.contains("<content2><bwid>exam-borrower2</bwid><change_list><tag>access_borrow</tag>"
                                 "<tag>pass_rules_borrow</tag></change_list>"));
        // Three blocks, 0 to 2: exam-other and exam-second borrow nothing and must not be in the
        // command.
        QVERIFY(!command.contains("<content3>"));

        // The echoes: the lender leaves the offer, the borrowers keep their own settings.
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return offered(page->individual_availability_borrow.combo_box) == QStringList{"0"}; }));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->content_list.at(page->content_index("exam-borrower2")).record.get_tag("pass_rules_borrow")
                   == "0";
        }));
        // Checked without waiting: this borrower's block stands before that of exam-borrower2,
        // whose echo has just been seen.
        QCOMPARE(page->content_list.at(page->content_index("exam-borrower1")).record.get_tag("availability_borrow"),
                 QStringLiteral("0"));
        QVERIFY(page->change_queue.isEmpty());
        // No longer lending, the exam may borrow: its combos are back.
        QVERIFY(!page->individual_access_borrow.combo_box->isHidden());
    }

    // An item borrows its pass categories: it shows the lender's, locked, and
    // sends none of its own, also after logging off and on.
    void a_borrower_shows_the_lenders_categories()
    {
        scripted_answers answers;
        session s;
        QVERIFY(start(s));
        bw_page_content* page = s.page;
        // The steps below need visible widgets, as focus, typing and the popup do not work on a
        // page that is not in front.
        s.dock->combo_change(QStringLiteral("page_content"));
        // A second exam starts lending.
        open(page, "exam-second");
        QCheckBox* lend = page->individual_lend_settings.check_box;
        QVERIFY(!lend->isChecked());
        QTest::mouseClick(lend, Qt::LeftButton, Qt::NoModifier, QPoint(8, lend->height() / 2));
        page->individual_save_button->click();
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->individual_pass_categories_borrow.combo_box->findData("exam-second") > 0; }));
        // The first command. The count is used again below, where the save of the borrower has to
        // be exactly the second.
        QCOMPARE(s.server.count("editor_content_change"), 1);

        open(page, "exam-other");
        page->individual_display_level = 4;
        page->apply_individual_display_level();
        QTableWidget* table = page->individual_pass_category.pass_category_table;
        QVERIFY(table->isEnabled());

        // An edit of its own categories, then the borrow, in one save.
        QTableWidgetItem* description = table->item(0, 2);
        table->scrollToItem(description);
        table->editItem(description);
        // Waits until the cell's editor has taken the focus from the table. Keys sent earlier
        // would go to the wrong widget.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != table);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Own words"));
        // Tab closes the cell's editor and commits the text, which puts the edit in the queue
        // before the borrow is chosen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Own words"));
        QVERIFY(!page->change_queue.isEmpty());
        QComboBox* borrow = page->individual_pass_categories_borrow.combo_box;
        QVERIFY(borrow->isVisible());
        // The page tells the borrow combos apart by the focus, so the combo must have it when the
        // choice is made.
        borrow->setFocus();
        QTRY_VERIFY(borrow->hasFocus());
        const int lender = borrow->findData(QStringLiteral("exam-second"));
        QVERIFY(lender > 0);
        // Chosen through the open list with a real click. The row's place is given in coordinates
        // of the list's viewport, so the click goes there.
        borrow->showPopup();
        QAbstractItemView* choices = borrow->view();
        QTRY_VERIFY(choices->isVisible());
        const QModelIndex item = choices->model()->index(lender, 0);
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, Qt::NoModifier, choices->visualRect(item).center());
        QCOMPARE(borrow->currentData().toString(), QStringLiteral("exam-second"));
        page->individual_save_button->click();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 2; }));
        const QString command = s.server.requests_for("editor_content_change").last().message;
        QVERIFY(command.contains("<tag>pass_categories_borrow</tag>"));
        // The dot keeps pass_categories_borrow from matching. The edit made before the borrow is
        // left out of the command, and the database check below confirms that its text was not
        // stored.
        QVERIFY2(!command.contains("pass_category."), qPrintable(command));
        QVERIFY(!s.server.database().record("content_records", "exam-other").contains("Own words"));

        // The echo: the lender's categories, locked.
        QVERIFY(bw_sync_fixture::wait_for([&] { return table->item(0, 2)->text() == QLatin1String("Distinction"); }));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Credit"));
        QVERIFY(!table->isEnabled());
        // Level 1 of exam-second has colour 5, hence 205555.
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#205555"));
        // A click on the locked table opens nothing, and nothing is sent.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(0, 1)).center());
        // On an open table this click would put a colour combo into the cell, as
        // a_pass_category_colour shows.
        QVERIFY(!table->cellWidget(0, 1));
        // False means that there was nothing to save; the count of two commands confirms it.
        QVERIFY(!page->check_for_save(false));
        QCOMPARE(s.server.count("editor_content_change"), 2);

        // Logged off and on, the item still shows the lender's categories, locked.
        s.connection->change_state(disconnected);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.connection->state == disconnected; }));
        QVERIFY(bw_sync_fixture::log_on_and_sync(*s.connection));
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->content_index("exam-other") >= 0; }));
        // The page and its table outlive the log-off, so the pointers taken at the start are still
        // good; only the item has to be opened again.
        open(page, "exam-other");
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Distinction"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Credit"));
        QVERIFY(!table->isEnabled());
    }

    void a_pass_category_colour()
    {
        scripted_answers answers;
        session s;
        QVERIFY(start(s));
        bw_page_content* page = s.page;
        open(page, "exam-lender");
        QTableWidget* table = page->individual_pass_category.pass_category_table;
        // The stored colour 3 of level 1.
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#203333"));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(0, 1)).center());
        auto* combo = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
        QVERIFY(combo);
        // The cell's combo lists the colours by number, so its index is the stored value: 3 before
        // the change, 5 after it.
        QCOMPARE(combo->currentIndex(), 3);
        // The list opens with the click. It is closed first, and the choice is then made directly
        // on the combo.
        combo->hidePopup();
        combo->setCurrentIndex(5);
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#205555"));
        // The cell takes its new background at once, while the combo may be removed a little
        // later, so its removal is polled.
        QTRY_VERIFY(!table->cellWidget(0, 1));
        page->individual_save_button->click();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        // Only the changed key is sent, with its value nested as in the record; the level's pass
        // value and the other levels are not part of the command.
        QVERIFY(s.server.requests_for("editor_content_change")
                    .first()
                    .message.contains("<change_list><tag>pass_category.level_1.colour</tag></change_list>"
                                      "<change_data><pass_category><level_1><colour>5</colour>"));
        // The echo shows the stored colour again.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            // The index is looked up in each poll and checked before use, so a moment in which the
            // item is not in the list counts as not yet and does not crash.
            const int index = page->content_index("exam-lender");
            return index >= 0 && page->content_list.at(index).record.get_tag("pass_category.level_1.colour") == "5";
        }));
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#205555"));
    }
};

QTEST_MAIN(tst_content_lend_loopback)
#include "tst_content_lend_loopback.moc"
