/*
 * Drives the log viewer widget without a server: a search is started through find_slot, the
 * request it emits is caught by a signal spy, and a hand-built reply is passed to
 * data_available_slot. The string helpers build replies in the tagged form the viewer parses, and
 * the reading helpers turn spies, tables and folders into lists that can be compared. The
 * specification text is loaded once and shared, while each test gets a fresh temporary folder for
 * cached days. Within a test the order matters: spy first, then search, then reply, because a
 * reply is shown only for days the last search asked for.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_log_view.h"
#include "bw_page_logs.h"
#include "bw_table_widget.h"
#include "bw_test_server_service.h"

class tst_bw_log_view : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and then only read; every viewer and page here is built from it,
    // and the expected holding message is looked up in it too.
    QString spec;
    // Replaced by init before each test, which deletes the previous directory with its cache
    // files, so no test sees days cached by another.
    std::unique_ptr<QTemporaryDir> folder;

    static QString day(QDate date) { return date.toString(QStringLiteral("yyyyMMdd")); }

    // The text goes in unescaped. An empty text still makes a complete block, which is how a day
    // without records is answered.
    static QString block(QString name, QString text)
    {
        return QStringLiteral("<fname>") + name + QStringLiteral("</fname><fdata>") + text + QStringLiteral("</fdata>");
    }

    // The separator stands only between blocks, so a reply with one block contains none. The tag
    // must equal the number of the viewer that is to accept the reply.
    static QString reply(QString tag, QStringList blocks)
    {
        return QStringLiteral("<cmd>ed_log_request</cmd><log_tag>") + tag + QStringLiteral("</log_tag><log_file_data>") +
               blocks.join(QStringLiteral("bw_lgfile_65_bw")) + QStringLiteral("</log_file_data>");
    }

    // Each record begins with its own break mark, so several records are joined with a plain + and
    // need nothing between them. Five fields are held apart by four separators.
    static QString record(QString time, QString category, QString server, QString level, QString message)
    {
        const QString sep = QStringLiteral("bwlogsep");
        return QStringLiteral("\nbwlogbrk") + time + sep + category + sep + server + sep + level + sep + message;
    }

    // A viewer on log type "sync" over the given days.
    std::unique_ptr<bw_log_view> make_view(QDate from, QDate to, QString data_folder)
    {
        // The last argument, 0, comes back as the log_tag in this viewer's requests, so replies
        // meant for it carry the tag "0".
        auto view = std::make_unique<bw_log_view>(nullptr, spec, 0);
        view->data_folder = data_folder;
        // findData gives -1 when the entry is missing, which would leave the box with no choice,
        // so the specification has to offer "sync".
        view->log_type.combo_box->setCurrentIndex(view->log_type.combo_box->findData(QStringLiteral("sync")));
        view->start_date.date_edit->setDate(from);
        view->end_date.date_edit->setDate(to);
        return view;
    }

    // The day names a request asks for; empty when nothing was sent.
    static QStringList asked(QSignalSpy& spy)
    {
        // takeFirst must not be called on an empty list, so the case of no request is answered
        // first.
        if (spy.isEmpty())
            return {};
        // Taking the signal out of the spy means the next call sees only a later request;
        // cache_rules relies on this when it checks that the spy is empty.
        const QString command = spy.takeFirst().at(0).toString();
        return bw_tag_record(command).get_tag_list_skip_empty(QStringLiteral("bwlogs"), QStringLiteral("bwlg55"));
    }

    // A cell without an item reads as an empty string, so a row that has no details still counts
    // as one entry in the list.
    static QStringList column(bw_log_view& view, int c)
    {
        QStringList texts;
        for (int row = 0; row < view.table->rowCount(); ++row)
            texts << (view.table->item(row, c) ? view.table->item(row, c)->text() : QString());
        return texts;
    }

    // QDirIterator promises no order, so the list is sorted to make it comparable. A path that
    // does not exist gives an empty list.
    QStringList files_in(QString path) const
    {
        QStringList files;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(path).relativeFilePath(it.next());
        files.sort();
        return files;
    }

private slots:
    // When a check fails here, Qt Test runs none of the tests, as they could not build a viewer
    // without the specification.
    void initTestCase()
    {
        bw_tag_record installed;
        QVERIFY(installed.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt")));
        spec = installed.get_tag(QStringLiteral("logs_spec"));
        QVERIFY(!spec.isEmpty());
    }

    // Qt Test calls this before each test function, and for record_display before each of its data
    // rows.
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void request_for_the_days_not_cached()
    {
        const QDate first(2026, 3, 1);
        auto view = make_view(first, first.addDays(2), folder->path() + QStringLiteral("/data/"));
        QSignalSpy sent(view.get(), &bw_log_view::call_to_connection_signal);
        view->find_slot();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(1).toInt(), 20000);
        QCOMPARE(sent.at(0).at(0).toString(),
                 QStringLiteral("<cmd>editor_log_request</cmd><log_tag>0</log_tag><bwlogs>sync_20260301bwlg55"
                                "sync_20260302bwlg55sync_20260303</bwlogs>"));
        // Until a reply arrives the table has a single row, with the holding message in column 4.
        QCOMPARE(view->table->rowCount(), 1);
        QCOMPARE(view->table->item(0, 4)->text(), bw_tag_record(spec).get_tag(QStringLiteral("holding_msg")));

        // A start after the end gives no days and asks nothing.
        view->start_date.date_edit->setDate(first.addDays(5));
        // The start is now 6 March and the end still 3 March. The spy keeps its one earlier
        // signal, so a size of 1 means nothing new was sent.
        view->find_slot();
        QCOMPARE(sent.size(), 1);
        QVERIFY(view->day_names.isEmpty());
    }

    void none_disables_the_search()
    {
        auto view = make_view(QDate(2026, 3, 1), QDate(2026, 3, 1), QString());
        QVERIFY(view->find_control.push_button->isEnabled());
        // No search is run here: changing the selection is enough to switch the controls off.
        view->log_type.combo_box->setCurrentIndex(view->log_type.combo_box->findData(QStringLiteral("none")));
        QVERIFY(!view->find_control.push_button->isEnabled());
        QVERIFY(!view->start_date.date_edit->isEnabled());
    }

    // Days are counted from the current date because the cache treats past days differently from
    // today and later ones; fixed dates would change sides as time passes.
    void cache_rules()
    {
        const QDate today = QDate::currentDate();
        const QString data = folder->path() + QStringLiteral("/data/");
        const QString past = QStringLiteral("sync_") + day(today.addDays(-2));
        const QString empty_past = QStringLiteral("sync_") + day(today.addDays(-1));
        const QString now = QStringLiteral("sync_") + day(today);
        const QString future = QStringLiteral("sync_") + day(today.addDays(1));
        auto view = make_view(today.addDays(-2), today.addDays(1), data);
        QSignalSpy sent(view.get(), &bw_log_view::call_to_connection_signal);
        view->find_slot();
        QCOMPARE(asked(sent), (QStringList{past, empty_past, now, future}));

        // Eight blocks answer four asked days. The extra names test the cache: those with a slash,
        // a backslash or ".." must give no file, while sync_20200101 is stored although it was not
        // asked, yet not shown. Records belong to a day by the block's name, not by their own
        // time, so the fixed times do no harm.
        view->data_available_slot(
            QStringLiteral("log_files"),
            reply(QStringLiteral("0"),
                  {block(past, record(QStringLiteral("20260302143005"), QStringLiteral("sync"), QStringLiteral("srv1"),
                                      QStringLiteral("2"), QStringLiteral("Disk low"))),
                   block(empty_past, QString()),
                   block(now, record(QStringLiteral("20260302150000"), QStringLiteral("sync"), QStringLiteral("srv1"),
                                     QStringLiteral("0"), QStringLiteral("today"))),
                   block(future, QString()), block(QStringLiteral("../../up_20200101"), QStringLiteral("x")),
                   block(QStringLiteral("a\\b_20200101"), QStringLiteral("x")),
                   block(QStringLiteral("a..b_20200101"), QStringLiteral("x")),
                   block(QStringLiteral("sync_20200101"), QStringLiteral("not asked"))}));
        // Today is shown; only past days with plain names are kept.
        QCOMPARE(column(*view, 5), (QStringList{QStringLiteral("Disk low"), QStringLiteral("today")}));
        // The scan starts at the temporary folder, above data, because "../../up_20200101"
        // resolved from data/logs would land there. The empty past day has a file as well, which
        // is what keeps it from being asked again. Dates of fixed width sort by name in time
        // order, so 2020 comes first.
        QCOMPARE(files_in(folder->path()),
                 (QStringList{QStringLiteral("data/logs/sync_20200101.bwlog"),
                              QStringLiteral("data/logs/") + past + QStringLiteral(".bwlog"),
                              QStringLiteral("data/logs/") + empty_past + QStringLiteral(".bwlog")}));
        QFile cached(data + QStringLiteral("logs/") + past + QStringLiteral(".bwlog"));
        QVERIFY(cached.open(QIODevice::ReadOnly));
        // The file is stored enciphered, so the message must not be found in its raw bytes.
        QVERIFY(!cached.readAll().contains("Disk low"));
        // Masking with the two read bits and comparing with an empty set checks that neither group
        // nor others can read the file.
        QCOMPARE(cached.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        cached.close();

        // Again: only today and the future day are asked.
        view->find_slot();
        QCOMPARE(asked(sent), (QStringList{now, future}));

        // Past days only: nothing asked, shown from the cache at once.
        view->end_date.date_edit->setDate(today.addDays(-1));
        // Both days left in the range have cache files, so the rows appear without a reply.
        // Today's row goes, since today is no longer in the range.
        view->find_slot();
        QVERIFY(sent.isEmpty());
        QCOMPARE(column(*view, 5), QStringList{QStringLiteral("Disk low")});

        // A cache file that does not decipher is dropped and its day asked again.
        QVERIFY(cached.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cached.write("not a cipher text at all %%%");
        cached.close();
        // The empty past day still comes from its file, so only the damaged day is requested. The
        // file is removed by the search itself, before any reply.
        view->find_slot();
        QCOMPARE(asked(sent), QStringList{past});
        QVERIFY(!cached.exists());
    }

    void no_data_folder_no_cache()
    {
        const QDate past = QDate::currentDate().addDays(-3);
        auto view = make_view(past, past, QString());
        QSignalSpy sent(view.get(), &bw_log_view::call_to_connection_signal);
        // The second round is the real check: had the first reply been cached, this past day would
        // not be asked again.
        for (int round = 0; round < 2; ++round)
        {
            view->find_slot();
            QCOMPARE(asked(sent), QStringList{QStringLiteral("sync_") + day(past)});
            view->data_available_slot(QStringLiteral("log_files"),
                                      reply(QStringLiteral("0"), {block(QStringLiteral("sync_") + day(past), QString())}));
        }
        QCOMPARE(files_in(folder->path()), QStringList());
        // An empty data folder joined with "logs/" would be a path relative to the working
        // directory, so that place is checked too. The directory the test runs in must not already
        // have a logs folder.
        QVERIFY(!QDir(QStringLiteral("logs")).exists());
    }

    void record_display_data()
    {
        // Column names and types must match the QFETCH calls in record_display, which Qt Test
        // pairs with this function by name.
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("row");   // date, server, severity, details
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QColor>("colour");
        // The time 20260302143005 is shown as 14:30 in the cell and 02:30 pm in the tooltip, the
        // seconds being dropped. Level 2 gives "Error" and an orange background.
        QTest::newRow("a full record")
            << record(QStringLiteral("20260302143005"), QStringLiteral("sync"), QStringLiteral("srv1"),
                      QStringLiteral("2"), QStringLiteral("Disk low"))
            << QStringList{QStringLiteral("2026-03-02 14:30"), QStringLiteral("srv1"), QStringLiteral("Error"),
                           QStringLiteral("Disk low")}
            << QStringLiteral("02:30 pm, Monday, 2 March, 2026") << QColor(QStringLiteral("#ff9600"));
        // Level 7 has no name, so the severity cell falls back to the category, "sync", and an
        // invalid QColor stands for no background.
        QTest::newRow("severity beyond the names shows the category")
            << record(QStringLiteral("20260302143005"), QStringLiteral("sync"), QStringLiteral("srv1"),
                      QStringLiteral("7"), QStringLiteral("m"))
            << QStringList{QStringLiteral("2026-03-02 14:30"), QStringLiteral("srv1"), QStringLiteral("sync"),
                           QStringLiteral("m")}
            << QStringLiteral("02:30 pm, Monday, 2 March, 2026") << QColor();
        // The row checked is the second record, found by its text "short". Its time, "2026", is
        // too short to be a date, so it is shown as it stands with no tooltip, and the level "x"
        // counts as 0, "Information".
        QTest::newRow("critical, a level that is not a number reads 0")
            << record(QStringLiteral("20260302143005"), QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("3"),
                      QStringLiteral("m")) +
                   record(QStringLiteral("2026"), QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("x"),
                          QStringLiteral("short"))
            << QStringList{QStringLiteral("2026"), QStringLiteral("s"), QStringLiteral("Information"),
                           QStringLiteral("short")}
            << QString() << QColor();
        // The first record stops after its third field, with no level or message. The complete
        // record behind it must still be read, and is the one compared.
        QTest::newRow("a record of four fields is left out")
            << QStringLiteral("\nbwlogbrk20260302143005bwlogsepcbwlogseps") +
                   record(QStringLiteral("20260302143005"), QStringLiteral("c"), QStringLiteral("s"),
                          QStringLiteral("1"), QStringLiteral("kept"))
            << QStringList{QStringLiteral("2026-03-02 14:30"), QStringLiteral("s"), QStringLiteral("Warning"),
                           QStringLiteral("kept")}
            << QStringLiteral("02:30 pm, Monday, 2 March, 2026") << QColor(QStringLiteral("#ffff00"));
    }

    void record_display()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, row);
        QFETCH(QString, tooltip);
        QFETCH(QColor, colour);
        const QDate past(2026, 3, 2);
        auto view = make_view(past, past, QString());
        // The search has to come first: it sets the day names against which the reply's blocks are
        // matched.
        view->find_slot();
        view->data_available_slot(QStringLiteral("log_files"),
                                  reply(QStringLiteral("0"), {block(QStringLiteral("sync_20260302"), records)}));
        // The table is sorted by date at the end; the last row is the one to check.
        const int last = view->table->rowCount() - 1;
        QVERIFY(last >= 0);
        // Picks the row whose details equal the expected text. If none matches, the last row is
        // used and the comparison below fails, showing what was there.
        int shown = last;
        for (int r = 0; r <= last; ++r)
            if (view->table->item(r, 5)->text() == row.at(3))
                shown = r;
        QStringList got;
        // Columns 2 to 5 are date, server, severity and details, in the order of the expected
        // list.
        for (int c = 2; c < 6; ++c)
            got << view->table->item(shown, c)->text();
        QCOMPARE(got, row);
        QCOMPARE(view->table->item(shown, 2)->toolTip(), tooltip);
        const QBrush background = view->table->item(shown, 4)->background();
        // A brush with no style still reports black as its colour, so the style is tested first
        // and an unset background is turned into an invalid colour.
        QCOMPARE(background.style() == Qt::NoBrush ? QColor() : background.color(), colour);
    }

    void filter_rows_copy_and_clear()
    {
        bw_page_logs page(nullptr, spec);
        bw_log_view& view = *page.log_views.at(0);
        view.log_type.combo_box->setCurrentIndex(view.log_type.combo_box->findData(QStringLiteral("sync")));
        view.start_date.date_edit->setDate(QDate(2026, 3, 2));
        view.end_date.date_edit->setDate(QDate(2026, 3, 2));
        view.find_slot();
        // The times rise from 10:00 to 12:00, so the records land in rows 0, 1 and 2, which the
        // checks by row number rely on. The second message has three lines and a double space for
        // the height and filter checks.
        const QString text = record(QStringLiteral("20260302100000"), QStringLiteral("c"), QStringLiteral("s1"),
                                    QStringLiteral("0"), QStringLiteral("all fine")) +
                             record(QStringLiteral("20260302110000"), QStringLiteral("c"), QStringLiteral("s2"),
                                    QStringLiteral("2"), QStringLiteral("DISK  low\nfor a long while\nand more")) +
                             record(QStringLiteral("20260302120000"), QStringLiteral("c"), QStringLiteral("s3"),
                                    QStringLiteral("1"), QStringLiteral("disk low again"));
        view.data_available_slot(QStringLiteral("log_files"),
                                 reply(QStringLiteral("0"), {block(QStringLiteral("sync_20260302"), text)}));
        QCOMPARE(view.table->rowCount(), 3);
        // All rows start at the same height, even the one with three lines of text.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(view.table->rowHeight(row), 30);

        QTest::keyClicks(view.filter_control.line_edit, QStringLiteral("  Disk   LOW "));
        // The typed text is trimmed, its inner runs of spaces are reduced to one and it is put in
        // lower case before it is compared with the rows.
        QCOMPARE(view.filter, QStringLiteral("disk low"));
        QVERIFY(view.table->isRowHidden(0));
        QVERIFY(view.table->isRowHidden(1));   // "DISK  low" keeps its two spaces
        QVERIFY(!view.table->isRowHidden(2));
        view.filter_control.line_edit->selectAll();
        // Deleting by key press sends the same change signals as typing, and the empty filter
        // brings all three rows back.
        QTest::keyClick(view.filter_control.line_edit, Qt::Key_Delete);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!view.table->isRowHidden(row));

        view.view_tick.check_box->click();
        // With the box ticked, heights follow the text, so the message of three lines stands
        // taller than the one of a single line.
        QVERIFY(view.table->rowHeight(1) > view.table->rowHeight(0));

        // Two rows copied: four texts each, the hidden columns hold nothing.
        view.table->clearSelection();
        // Extended selection allows two separate ranges at once; row 1 between them stays out of
        // the copied text.
        view.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 5), true);
        view.table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 5), true);
        view.edit_call(QStringLiteral("c"));
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("2026-03-02 10:00\ts1\tInformation\tall fine\n"
                                "2026-03-02 12:00\ts3\tWarning\tdisk low again"));
        // A marker is put on the clipboard so that any write by the "v" call would show.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        view.edit_call(QStringLiteral("v"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // The filter last typed stays in force after the page is cleared.
        QTest::keyClicks(view.filter_control.line_edit, QStringLiteral("again"));
        page.clear_page();
        QVERIFY(view.filter_control.line_edit->text().isEmpty());
        QCOMPARE(view.log_type.combo_box->currentIndex(), 0);
        // Clearing removes the items but keeps the three rows, so a cell lookup gives null
        // afterwards. The input is emptied while the stored filter does not follow it.
        QCOMPARE(view.table->rowCount(), 3);
        QVERIFY(!view.table->item(0, 5));
        QCOMPARE(view.filter, QStringLiteral("again"));
    }

    void each_viewer_takes_its_own_replies()
    {
        bw_page_logs page(nullptr, spec);
        // The spy listens to the page, not to the viewers, so it also proves that the page passes
        // their requests on.
        QSignalSpy sent(&page, &bw_page_logs::call_to_connection_signal);
        for (int i = 0; i < 2; ++i)
        {
            // Both viewers ask for the same type and day, leaving the tag as the only thing that
            // tells their replies apart.
            bw_log_view& view = *page.log_views.at(i);
            view.log_type.combo_box->setCurrentIndex(view.log_type.combo_box->findData(QStringLiteral("sync")));
            view.start_date.date_edit->setDate(QDate(2026, 3, 2));
            view.end_date.date_edit->setDate(QDate(2026, 3, 2));
            view.find_slot();
        }
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(1).at(0).toString().contains(QStringLiteral("<log_tag>1</log_tag>")));
        const QString one = reply(QStringLiteral("1"), {block(QStringLiteral("sync_20260302"),
                                                             record(QStringLiteral("20260302100000"), QStringLiteral("c"),
                                                                    QStringLiteral("s"), QStringLiteral("0"),
                                                                    QStringLiteral("for viewer one")))});
        // Every viewer is handed the same reply, tagged 1. qAsConst keeps the loop from detaching,
        // and so copying, the list.
        for (const QPointer<bw_log_view>& view : qAsConst(page.log_views))
            view->data_available_slot(QStringLiteral("log_files"), one);
        QCOMPARE(column(*page.log_views.at(1), 5), QStringList{QStringLiteral("for viewer one")});
        // Viewer 0 must still wait on its holding row, whose details cell is empty. Viewer 2 never
        // searched, and the reply must not give it any days.
        QCOMPARE(column(*page.log_views.at(0), 5), QStringList{QString()});
        QCOMPARE(page.log_views.at(0)->table->item(0, 4)->text(), bw_tag_record(spec).get_tag(QStringLiteral("holding_msg")));
        QVERIFY(page.log_views.at(2)->day_names.isEmpty());
    }
};

// The macro creates the QApplication that widgets and the clipboard need. The moc output is
// included below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_bw_log_view)
#include "tst_bw_log_view.moc"
