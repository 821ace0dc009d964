// The editor's scoring table through the calculator, from the fixture's
// screens information and run data alone: each row's run reports the row's
// figures, so the calculation agrees exactly when it completes without a
// score-mismatch warning and files the screen by its score.
#include "exam_calc_test_kit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{
QString read(const QString& name)
{
    QFile file(QStringLiteral(BW_SCORING_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}

class tst_bw_exam_calc_scoring_fixture : public QObject
{
    Q_OBJECT

private slots:
    void agreement_data();
    void agreement();

private:
    calc_log logs;
};

void tst_bw_exam_calc_scoring_fixture::agreement_data()
{
    QTest::addColumn<QString>("run_data");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("full_marks");

    const QJsonArray rows =
        QJsonDocument::fromJson(read(QStringLiteral("answers.json")).toUtf8()).object().value(QStringLiteral("rows")).toArray();
    QVERIFY(!rows.isEmpty());
    const QStringList screens =
        bw_tag_record(read(QStringLiteral("content.txt"))).get_tag_list(QStringLiteral("screen_list"), QStringLiteral(","));
    const bw_tag_record runs(read(QStringLiteral("run_data.txt")));
    int at = 0;
    for (const QJsonValue& value : rows)
    {
        const QJsonObject row = value.toObject();
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << runs.read_tag_at(QStringLiteral("run"), at)
            << int(screens.indexOf(row.value(QStringLiteral("screen")).toString()))
            << (row.value(QStringLiteral("score")) == row.value(QStringLiteral("maximum")));
    }
}

void tst_bw_exam_calc_scoring_fixture::agreement()
{
    QFETCH(QString, run_data);
    QFETCH(int, page);
    QFETCH(bool, full_marks);
    QVERIFY(!run_data.isEmpty());
    QVERIFY(page >= 0);

    logs.clear();
    preview_run_record run;
    run.screens_info.data = read(QStringLiteral("screens_info.txt"));
    run.content_record.data = QStringLiteral("<name>Scoring agreement</name>");
    run.run_data.data = run_data;
    run.screen_number_list = QString::number(page);
    run.try_again_state = 1;
    user_record user;
    user.first_name = QStringLiteral("Ann");

    bw_exam_calc calc;
    calc.calculate_result(false, run, user);
    QCOMPARE(logs.messages(), QStringList());
    // Totals are written only when the walk completes.
    QVERIFY2(!run.result.get_tag(QStringLiteral("total")).isEmpty(), qPrintable(run.result.data));
    QCOMPARE(run.result.get_tag(QStringLiteral("warning")), QString());
    // With classifying on (the default), a screen below its maximum files its
    // text with the failed ones.
    QCOMPARE(run.passed_results_text.isEmpty(), !full_marks);
    QCOMPARE(run.failed_results_text.isEmpty(), full_marks);
}

QTEST_GUILESS_MAIN(tst_bw_exam_calc_scoring_fixture)
#include "tst_bw_exam_calc_scoring_fixture.moc"
