// Every date field of every page, as a person types a date into it: over the
// whole date shown, a date in the field's range is the date taken, and a
// date past its range is refused with a message naming the range, the date
// unchanged. The toolkit's own edit dropped the first part of a typed date
// wherever a range was set (2027-06-30 over 2026-12-22 gave 2026-06-30).
#include <QDateEdit>
#include <QDir>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_date_edit.h"
#include "bw_dock.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_time_scale.h"
#include "scripted_answers.h"

class tst_typed_dates_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    // Ctrl+A and the date's text, key by key, then Tab away.
    static void type_date(QDateEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
        bw_time_scale::set_factor(0.01);
    }

    void every_date_field_takes_a_typed_date_whole()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        s.server.database().set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name><expiry>20261222</expiry>");
        s.server.log_on().user_type = 5;
        QVERIFY(s.start(specification, folder.path()));
        QVERIFY(s.wait_for_status());
        bw_dock& dock = *s.dock;
        QStringList covered;
        QStringList left_to_the_toolkit;
        for (int index = 0; index < dock.page_stack->count(); ++index)
        {
            QWidget* page = dock.page_stack->widget(index);
            dock.page_stack->setCurrentWidget(page);
            for (QDateEdit* plain : page->findChildren<QDateEdit*>())
            {
                const QString name = page->objectName() + "/" + plain->objectName();
                auto* edit = qobject_cast<bw_date_edit*>(plain);
                QVERIFY2(edit, qPrintable(name + " is not the shared date edit"));
                // Reached as the person would reach it: on show and enabled.
                for (QWidget* w = edit; w && w != dock.page_stack; w = w->parentWidget())
                {
                    w->setEnabled(true);
                    w->show();
                }
                if (auto* tabs = qobject_cast<QTabWidget*>(edit->parentWidget()))
                    tabs->setCurrentWidget(edit);
                dock.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dock));
                QApplication::setActiveWindow(&dock);
                const QString format = edit->displayFormat();
                if (!format.contains("yyyy") || format.contains("MMMM") || format.contains("ddd"))
                {
                    left_to_the_toolkit.append(name + " (" + format + ")");
                    continue;
                }
                const QDate first = edit->first_date();
                const QDate last = edit->maximumDate();
                QVERIFY2(first.isValid() && last.isValid() && first < last, qPrintable(name));
                // Shown: a date of the range, then another typed over it.
                const QDate shown = qMax(first, QDate(2026, 12, 22));
                edit->setDate(shown);
                const QDate wanted = qMin(last, shown.addYears(1).addMonths(-6).addDays(8));
                QVERIFY2(wanted != shown, qPrintable(name));
                QList<QDate> changes;
                auto watch = connect(edit, &QDateEdit::dateChanged, [&](const QDate& d) { changes.append(d); });
                type_date(edit, edit->locale().toString(wanted, format));
                QVERIFY2(edit->date() == wanted, qPrintable(name + ": " + edit->date().toString(Qt::ISODate)
                                                             + " instead of " + wanted.toString(Qt::ISODate)));
                QCOMPARE(changes, QList<QDate>{wanted});

                // Past the range: refused, named, unchanged.
                QString refused;
                auto told = connect(edit, &bw_date_edit::typed_date_refused, [&](const QString& m) { refused = m; });
                changes.clear();
                type_date(edit, edit->locale().toString(last.addYears(1), format));
                QVERIFY2(edit->date() == wanted, qPrintable(name));
                QVERIFY2(changes.isEmpty(), qPrintable(name));
                QVERIFY2(refused.contains(edit->locale().toString(first, format))
                             && refused.contains(edit->locale().toString(last, format)),
                         qPrintable(name + ": " + refused));
                QCOMPARE(edit->text(), edit->locale().toString(wanted, format));
                disconnect(watch);
                disconnect(told);
                covered.append(name);
            }
        }
        qInfo("date fields typed into: %s", qPrintable(covered.join(", ")));
        qInfo("left to the toolkit (no four-digit year): %s", qPrintable(left_to_the_toolkit.join(", ")));
        for (const char* field : {"global_edit_expiry_date", "individual_expiry", "create_import_end_date",
                                  "default_valid_from", "individual_valid_from", "individual_valid_until",
                                  "results_start_date", "results_end_date", "individual_date_of_birth"})
        {
            bool reached = false;
            for (const QString& name : covered)
                reached = reached || name.endsWith(QLatin1String(field));
            QVERIFY2(reached, field);
        }
        // Server Logs: a From and a To on each log tab.
        QVERIFY2(covered.filter("page_logs/").size() >= 2, qPrintable(covered.join(", ")));
    }
};

QTEST_MAIN(tst_typed_dates_loopback)
#include "tst_typed_dates_loopback.moc"
