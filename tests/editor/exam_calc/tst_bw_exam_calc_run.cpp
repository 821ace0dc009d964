// One whole preview run from hand-written files: the screens picked, the
// result record byte for byte and the three results texts.
#include "exam_calc_test_kit.h"

#include <QtTest>

// Carries one preview_run_record through screen selection, scoring and text filling, comparing the
// outcome of each stage with literals or expected files. The order matters: select_screens writes
// the screen list into the run, then calculate_result fills in the result and the three texts that
// fill_result_texts edits in place.
class tst_bw_exam_calc_run : public QObject
{
    Q_OBJECT

private slots:
    void whole_run();

private:
    static QString read(const QString& name);
    calc_log logs;
};

// A file that can't be opened yields "missing " plus its name, so the comparison fails and shows
// which file is absent; an empty string could match an empty text.
QString tst_bw_exam_calc_run::read(const QString& name)
{
    QFile file(QStringLiteral(BW_EXAM_CALC_DATA "/whole_run/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing ") + name;
    return QString::fromUtf8(file.readAll());
}

void tst_bw_exam_calc_run::whole_run()
{
    preview_run_record run;
    run.screens_info.data = read(QStringLiteral("screens_info.txt"));
    bw_exam_calc picker;
    picker.select_screens(run);
    QCOMPARE(run.screen_number_list, QStringLiteral("1,2,3,4"));

    run.content_record.data = element("name", "Quiz");
    run.run_data.data = read(QStringLiteral("run_data.txt"));
    run.user_display_name = QStringLiteral("Ann Lee");
    run.start_time = 20260101100000;
    run.end_time = 20260101101500;
    // A preset id and preset times keep the record repeatable, since a run without an id gets a
    // generated one.
    run.ruid = QStringLiteral("r-fixed");
    run.try_again_state = 1;
    user_record user;
    user.first_name = QStringLiteral("Ann");
    user.last_name = QStringLiteral("Lee");
    user.bwid = QStringLiteral("u-1");

    // A second calculator takes over here, so whatever selection settled has to travel in the run
    // itself.
    bw_exam_calc calc;
    QCOMPARE(calc.calculate_result(false, run, user), QStringLiteral("u-1"));
    QCOMPARE(run.result.data, read(QStringLiteral("result.txt")));
    QCOMPARE(run.try_again_state, 3);
    QCOMPARE(run.failed_screen_list, QStringLiteral("1,3"));
    calc.fill_result_texts(run.pre_test_results_text, run);
    calc.fill_result_texts(run.passed_results_text, run);
    calc.fill_result_texts(run.failed_results_text, run);
    QCOMPARE(run.pre_test_results_text, read(QStringLiteral("pre_test_text.txt")));
    QCOMPARE(run.passed_results_text, read(QStringLiteral("passed_text.txt")));
    QCOMPARE(run.failed_results_text, read(QStringLiteral("failed_text.txt")));
    QCOMPARE(logs.messages(), QStringList());
}

QTEST_GUILESS_MAIN(tst_bw_exam_calc_run)
#include "tst_bw_exam_calc_run.moc"
