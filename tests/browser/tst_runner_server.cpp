// A version for the assessment server (type 9) in chromium against the
// recording page server: stay-alive, pause and raise-issue posts in the
// documented form, and a run resumed from the start page's run-time values.
#include "built_site.h"
#include "node_script.h"

#include "bw_tag_record.h"
#include "bw_test_page_server.h"

#include <QtTest>

// Both slots share one built site and one browser, but each makes its own page server, so the
// posts it counts are its own. A slot fills the start page, listens, runs server_test.js in its
// own mode and then reads the recorded posts.
class tst_runner_server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void live_posts();
    void resumed_run();

private:
    // The run-time values of the start page, as the server fills them.
    static void fill_start_page(bw_test_page_server& server, const QList<QPair<QByteArray, QByteArray>>& values);
    QTemporaryDir m_site;
    shared_browser m_browser;
};

void tst_runner_server::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
    // The edit switches the content record's pause button on, which the pause post in live_posts
    // needs.
    const QString failed = build_site(9, m_site.path(),
                                      {{QStringLiteral("content_record.txt"), QStringLiteral("<pause_button>0</pause_button>"),
                                        QStringLiteral("<pause_button>1</pause_button>")}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// Adds the values both runs share and then the caller's own. The two sets have no key in common,
// and the values are appended to the server's list, so call this once for a server, before it
// listens.
void tst_runner_server::fill_start_page(bw_test_page_server& server, const QList<QPair<QByteArray, QByteArray>>& values)
{
    QList<QPair<QByteArray, QByteArray>> all = {
        {"__title__", "Every kind"}, {"__user_display_name__", "Gus"}, {"__try_again_screen_number_list__", "[]"},
        {"__t_record__", "t1"}, {"__extratime__", "0"}, {"__view_result__", ""}, {"__screen_scores__", ""}};
    all += values;
    for (const auto& value : all)
        server.index_replacements.append(value);
    // The replies are keyed by the bare command, while the recorded paths carry a leading slash.
    for (const char* command : {"stay_alive", "pause_exam", "raise_issue"})
        server.command_replies.insert(QLatin1String(command), QByteArray("ok"));
    server.set_screen_number_list(QStringLiteral("0,1,2"));
}

void tst_runner_server::live_posts()
{
    bw_test_page_server server(m_site.path());
    // A run not yet begun: status 0, with no answers, times or position to restore.
    fill_start_page(server, {{"__exam_status__", "0"}, {"__qalist__", ""}, {"__pre_screen_answers__", ""},
                             {"__screen_confidence__", ""}, {"__screen_times__", ""}, {"__screen_position__", ""}});
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("server_test.js"), {QStringLiteral("--url"), server.url(QString()),
                                                                           QStringLiteral("--run"), QStringLiteral("live")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));

    QStringList paths;
    for (const auto& post : server.posts)
    {
        paths << post.path;
        QStringList names;
        for (const auto& field : post.fields)
            names << field.first;
        // The lists are compared in order, so a field that is added, missing or moved fails, not
        // just a wrong name.
        QCOMPARE(names, (QStringList{"cmd", "bwdata", "bwend"}));
        QCOMPARE(QLatin1Char('/') + post.value(QStringLiteral("cmd")), post.path);
    }
    // This also fixes the number of posts at three, so the indexes 0 to 2 used below exist.
    QCOMPARE(paths, (QStringList{"/stay_alive", "/pause_exam", "/raise_issue"}));
    // The run data as at the end of a run, with the run position: the first
    // question page, a minute on it, its third field answered.
    for (int k = 0; k < 2; ++k)
    {
        // Only the first two posts, stay-alive and pause, carry the run data. Answers have one
        // bracketed group for each of the three screens and times one entry each, in milliseconds,
        // so a minute on the first page is 60000,0,0.
        const bw_tag_record data(server.posts.at(k).value(QStringLiteral("bwdata")));
        QCOMPARE(data.get_tag(QStringLiteral("screen_position")), QStringLiteral("1"));
        QCOMPARE(data.get_tag(QStringLiteral("qalist")), QStringLiteral("[,,ab,],[0,0,0,0,0,,,-1],[0]"));
        QCOMPARE(data.get_tag(QStringLiteral("screen_times")), QStringLiteral("60000,0,0"));
        QCOMPARE(data.get_tag(QStringLiteral("t_record")), QStringLiteral("t1"));
    }
    // The issue post has its own small record. The screen is number 0 but its position is 1, as
    // positions count from one. The message keeps its escapes after the form is decoded: it reads
    // "Picture, missing +1", with the comma, spaces and plus sign each written as a word.
    QCOMPARE(server.posts.at(2).value(QStringLiteral("bwdata")),
             QStringLiteral("<screen>0</screen><screen_position>1</screen_position><message>Picture__bw_comma____bw_space__"
                            "missing__bw_space____bw_plus__1</message>"));
}

void tst_runner_server::resumed_run()
{
    bw_test_page_server server(m_site.path());
    // A run left on its second page: status 1, position 2, a minute spent on the first page and
    // two on the second, with answers already given there.
    fill_start_page(server, {{"__exam_status__", "1"},
                             {"__qalist__", "[,,,],[1,0,0,0,0,Pariss,,-1],[0]"},
                             {"__pre_screen_answers__", "[1,Di]"},
                             {"__screen_confidence__", "-1,2,-1"},
                             {"__screen_times__", "60000,120000,0"},
                             {"__screen_position__", "2"}});
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("server_test.js"), {QStringLiteral("--url"), server.url(QString()),
                                                                           QStringLiteral("--run"), QStringLiteral("resume")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(server.posts.size(), 1);
    const bw_tag_record data(server.posts.first().value(QStringLiteral("bwdata")));
    // The first two groups must come back exactly as the start page gave them. Only the last
    // differs, from [0] to [2], the answer given after resuming.
    QCOMPARE(data.get_tag(QStringLiteral("qalist")), QStringLiteral("[,,,],[1,0,0,0,0,Pariss,,-1],[2]"));
    // The start page's pre-screen answers return unchanged under another tag, palist.
    QCOMPARE(data.get_tag(QStringLiteral("palist")), QStringLiteral("[1,Di]"));
    QCOMPARE(data.get_tag(QStringLiteral("screen_confidence")), QStringLiteral("-1,2,-1"));
    // Time is added to the stored figure and does not restart: 120000 plus 3000 gives 123000 for
    // the second page, while the other two entries stay as they were. The match is exact, with no
    // tolerance.
    QCOMPARE(data.get_tag(QStringLiteral("screen_times")), QStringLiteral("60000,123000,0"));
}

QTEST_GUILESS_MAIN(tst_runner_server)
#include "tst_runner_server.moc"
