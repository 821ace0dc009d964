// A candidate takes the every-kind test in chromium, served as the editor's
// preview: by the finish button and by the timer; the posted run is checked
// field by field.
#include "built_site.h"
#include "node_script.h"

#include "bw_tag_record.h"
#include "bw_test_page_server.h"

#include <QtTest>

class tst_runner_take : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void posted_run_data();
    void posted_run();
    void runs_without_a_post_data();
    void runs_without_a_post();

private:
    QTemporaryDir m_site;
    shared_browser m_browser;
};

void tst_runner_take::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
    // The drag item's first target on a layer above the drag item's own.
    const QString failed = build_site(5, m_site.path(),
                                      {{QStringLiteral("screens/1.txt"),
                                        QStringLiteral("<bw_object-s1><otype>2</otype>"),
                                        QStringLiteral("<bw_object-s1><otype>2</otype><layer>3</layer>")}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_take::posted_run_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QStringList>("expected");   // key=value per element of "bwdata"

    // Hand-worked from the fixture's marks. Shown first: 3.14 against DP2:3.14,
    // "ab" against "a b" (flexible) and "ab" (exact) score 100 each, the text
    // field 0. The normal page: button 1 and the hotspot 100, the second button
    // refused 0, true 100, the third menu option 0, Pariss (flexible Paris) 100,
    // 15 in 10-20 100, the drag on its target 100: 600 against a maximum of 450
    // without a limit. Shown last: false 100. Times from the fake clock.
    QTest::newRow("finished by the candidate")
        << QStringLiteral("candidate")
        << QStringList{
               "screen_scores=[0,0,300],[450,0,600],[0,0,100]",
               "screen_times=7000,7000,5000",
               "qalist=[3.14,ab,ab,Say__bw_space____bw_d_quote__hi__bw_d_quote____bw_comma____bw_space__it__bw_s_quote__s"
               "__bw_space__1__bw_plus__1],[1,0,1,1,3,Pariss,15,0],[2]",
               "palist=[2,Ann__bw_space__O__bw_s_quote__Neil__bw_comma____bw_space____bw_plus__1]",
               "screen_confidence=-1,3,1",
               "t_record="};
    // Nothing answered: every element scores its no-answer mark (all 0); the
    // whole thirty minutes are spent on the first screen.
    QTest::newRow("ended by the timer")
        << QStringLiteral("timer")
        << QStringList{"screen_scores=[0,0,0],[450,0,0],[0,0,0]",
                       "screen_times=1800000,0,0",
                       "qalist=[,,,],[0,0,0,0,0,,,-1],[0]",
                       "palist=[1,Bo]",
                       "screen_confidence=-1,-1,-1",
                       "t_record="};
    // The server gives the candidate 120 seconds more.
    QTest::newRow("ended by the timer with extra time")
        << QStringLiteral("timer_extra")
        << QStringList{"screen_times=1920000,0,0", "qalist=[,,,],[0,0,0,0,0,,,-1],[0]"};
}

void tst_runner_take::posted_run()
{
    QFETCH(QString, run);
    QFETCH(QStringList, expected);
    bw_test_page_server server(m_site.path());
    server.set_screen_number_list(QStringLiteral("0,1,2"));
    if (run == QLatin1String("timer_extra"))
        server.index_replacements.append(qMakePair(QByteArray("var g_extratime = 0;"), QByteArray("var g_extratime = 120;")));
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("take_test.js"),
                                        {QStringLiteral("--url"), server.url(QString()), QStringLiteral("--run"), run,
                                         QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));

    QCOMPARE(server.posts.size(), 1);
    const bw_test_page_server::post& post = server.posts.first();
    QCOMPARE(post.path, QStringLiteral("/end_exam.html"));
    QStringList names;
    for (const auto& field : post.fields)
        names << field.first;
    QCOMPARE(names, (QStringList{"cmd", "bwdata", "bwrun", "bwend"}));
    QCOMPARE(post.value("cmd"), QStringLiteral("end_exam.html"));
    // The run's token, as the start page gave it.
    QCOMPARE(post.value("bwrun"), QStringLiteral("run"));
    const bw_tag_record data(post.value("bwdata"));
    for (const QString& entry : expected)
    {
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        QCOMPARE(key + QLatin1Char('=') + data.get_tag(key), entry);
    }
    // The start page was asked for as "/" and got the run's screens.
    QVERIFY(server.requests.contains(QStringLiteral("GET /index.html")));
}

void tst_runner_take::runs_without_a_post_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("a small window shows the screen-size page") << QStringLiteral("small");
    QTest::newRow("forward only") << QStringLiteral("forward_only");
}

void tst_runner_take::runs_without_a_post()
{
    QFETCH(QString, run);
    bw_test_page_server server(m_site.path());
    server.set_screen_number_list(QStringLiteral("0,1,2"));
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("take_test.js"),
                                        {QStringLiteral("--url"), server.url(QString()), QStringLiteral("--run"),
                                         run, QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QVERIFY(server.posts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_runner_take)
#include "tst_runner_take.moc"
