// A seeded random candidate, hostile text among its answers: many runs of the
// built control page's own scoring code in node, each posted as a browser
// posts it and scored by the result calculation; a few runs in chromium
// against the preview server. The page's score of every screen and its total
// must be the calculation's.
#include "node_script.h"
#include "preview_site.h"

#include "bw_exam_calc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

// The site is built once and both slots read it. The node slot works out the expected total,
// limits and failed screens from the page's own figures and compares them with a direct call of
// the calculation. The chromium slot lets the preview server do the scoring and looks only at the
// record it is left with.
class tst_runner_random : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runs_in_node();
    void runs_in_chromium();

private:
    QTemporaryDir m_site;
    shared_browser m_browser;
};

namespace
{
// The body a browser posts for the run data, read as the preview server reads it.
bw_tag_record posted_run_data(const QString& data)
{
    // The data is percent-encoded so that an ampersand, equals sign or percent sign inside an
    // answer cannot end the field early: "a&b" travels as "a%26b". The encoded bytes are plain
    // ASCII, so fromLatin1 loses nothing.
    const QString request =
        QStringLiteral("POST /end_exam.html HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                       "cmd=end_exam.html&bwdata=") +
        QString::fromLatin1(QUrl::toPercentEncoding(data)) + QStringLiteral("&bwend=bwend");
    // Two records are unpacked here: the outer one holds the form's fields, and the text of its
    // bwdata field is itself a tagged record, the one the calculation takes.
    return bw_tag_record(bw_tag_record(bw_tag_record::form_body_to_tags(request)).get_tag(QStringLiteral("bwdata")));
}
}

void tst_runner_random::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the slots, so neither of them checks for node
    // or the site again.
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString failed = build_site(5, m_site.path(), feedback_fixture_edits());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_random::runs_in_node()
{
    QTemporaryDir out;
    const QString runs_file = out.path() + QStringLiteral("/runs.json");
    const node_result result = run_node(
        QStringLiteral("random_candidate.js"),
        {QStringLiteral("--control"), m_site.path() + QStringLiteral("/control.html"), QStringLiteral("--runs"),
         QStringLiteral("300"), QStringLiteral("--seed"), QStringLiteral("58"), QStringLiteral("--out"), runs_file});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QFile file(runs_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray runs = QJsonDocument::fromJson(file.readAll()).array();
    // Text that does not parse as JSON gives an empty array, and the loop below would then pass
    // without checking a run. The count rules that out.
    QCOMPARE(runs.size(), 300);
    QFile info(m_site.path() + QStringLiteral("/screens_info"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QString screens_info = QString::fromUtf8(info.readAll());

    for (const QJsonValue& v : runs)
    {
        const QJsonObject r = v.toObject();
        const QString which = QStringLiteral("run %1: ").arg(r.value("run").toInt());
        preview_run_record run;
        run.screens_info.data = screens_info;
        run.content_record.data = QStringLiteral("<name>Every kind</name>");
        QStringList order;
        qint64 max = 0;
        qint64 min = 0;
        qint64 score = 0;
        QStringList failed;
        const QJsonArray scores = r.value("scores").toArray();
        // The scores are indexed by screen number, not by place in the run: an order of 2,0 reads
        // entry 2 and then entry 0. Each entry is maximum, minimum, score, summed as whole
        // hundredths so that no rounding enters the comparison.
        for (const QJsonValue& s : r.value("order").toArray())
        {
            order << QString::number(s.toInt());
            const QJsonArray screen = scores.at(s.toInt()).toArray();
            max += screen.at(0).toInt();
            min += screen.at(1).toInt();
            score += screen.at(2).toInt();
            // Anything short of the maximum counts as failed, so 150 of 200 is listed, while 0 on
            // a screen with a maximum of 0 is not. The list keeps the order of the run, and the
            // last comparison depends on that.
            if (screen.at(2).toInt() < screen.at(0).toInt())
                failed << QString::number(s.toInt());
        }
        run.screen_number_list = order.join(QLatin1Char(','));
        run.run_data = posted_run_data(r.value("data").toString());
        run.try_again_state = 1;
        // The run record and the calculator are made anew for each run, so no result or warning
        // carries over from the one before.
        bw_exam_calc calc;
        calc.calculate_result(false, run, user_record());
        // Abandoned, the result has no total; a screen scored otherwise than
        // the page scored it is a warning.
        QVERIFY2(run.result.get_tag(QStringLiteral("total")) == bw_tag_record::hundredths_to_decimal(score),
                 qPrintable(which + QStringLiteral("total ") + run.result.get_tag(QStringLiteral("total")) +
                            QStringLiteral(", the page's ") + bw_tag_record::hundredths_to_decimal(score)));
        QVERIFY2(run.result.get_tag(QStringLiteral("warning")).isEmpty(),
                 qPrintable(which + run.result.get_tag(QStringLiteral("warning"))));
        QCOMPARE(run.result.get_tag(QStringLiteral("max")), bw_tag_record::hundredths_to_decimal(max));
        QCOMPARE(run.result.get_tag(QStringLiteral("min")), bw_tag_record::hundredths_to_decimal(min));
        QCOMPARE(run.failed_screen_list, failed.join(QLatin1Char(',')));
    }
}

void tst_runner_random::runs_in_chromium()
{
    // The browser is started here and not in initTestCase, so the node slot can run where no
    // browser starts.
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
    bw_preview_serve serve;
    const QString serving = serve_every_kind(serve, m_site.path(), QStringLiteral("Ann"));
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result =
        run_node(QStringLiteral("random_candidate.js"), {QStringLiteral("--url"), serve.url(), QStringLiteral("--runs"),
                                                         QStringLiteral("24"), QStringLiteral("--seed"), QStringLiteral("59")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // The total is checked first because a run that was never scored would have an empty warning
    // too. The server has one run record, read once after the script ends, so these checks see
    // what it holds then and not each of the 24 runs.
    QVERIFY(!serve.run.result.get_tag(QStringLiteral("total")).isEmpty());
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("warning")), QString());
}

QTEST_GUILESS_MAIN(tst_runner_random)
#include "tst_runner_random.moc"
