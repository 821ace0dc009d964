// Preview runs through the preview server with the real calculator and
// scripted draws: screen selection on the start page, scoring of a posted run,
// the stored result of a finished one, and the results page.
#include "preview_http_test_kit.h"

#include <QUrl>

// Drives a preview server in process: a test hands it a request object, reads back the reply
// bytes, and then checks the run record that the server keeps in owner. A usual path is a GET of
// the start page, which begins or prepares a run with a token, then a GET of its control frame
// where the page has one, then a POST of the answers that scores the run, then a GET of the
// results page. The tests with stored results skip that path, write the run record themselves and
// only render it. Served pages, texts and random draws are set by the tests, so the replies can be
// compared as whole strings.
class tst_bw_preview_http_run : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and for a function with a _data slot before
    // each of its rows, so rows share no run and no served files.
    void init();
    void cleanup();

    void start_page_starts_a_new_run();
    void scoring_then_the_stored_result();
    void a_replaced_run_is_refused();
    void a_start_page_never_run_replaces_nothing();
    void a_run_is_of_the_build_that_served_it();
    // Qt Test pairs a slot with its rows by name: the rows come from the slot whose name is the
    // test's plus _data. Rename the two together.
    void untold_pages_never_replace_a_begun_run_data();
    void untold_pages_never_replace_a_begun_run();
    void a_start_let_go_for_room_is_told_so();
    void results_page_data();
    void results_page();
    void results_page_fills_once_data();
    void results_page_fills_once();

private:
    // The three pointers are made in init() and are valid only until cleanup(). Tests change the
    // records behind owner directly and see the server's effect on owner->run.
    test_owner* owner = nullptr;
    test_preview* preview = nullptr;
    QObject* editor = nullptr;

    // Gives only the body, cut after the first blank line, which ends an HTTP head. A status
    // cannot be seen through it, so the tests of refused requests use whole_answer() instead.
    QByteArray answer(const QByteArray& method, const QByteArray& target, const QByteArray& body = QByteArray())
    {
        const QByteArray reply = whole_answer(method, target, body);
        return reply.mid(reply.indexOf("\r\n\r\n") + 4);
    }
    // Gives the reply with its status line and headers. The request is filled in by hand and
    // passed straight to the server object, with no socket or HTTP parsing here, so the tests need
    // no open port.
    QByteArray whole_answer(const QByteArray& method, const QByteArray& target, const QByteArray& body = QByteArray(),
                            const QList<QByteArray>& headers = {})
    {
        bw_http_request request;
        request.method = method;
        request.target = target;
        request.body = body;
        for (const QByteArray& line : headers)
        {
            const int colon = line.indexOf(':');
            request.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
        }
        // The posted bodies are form fields, so the type is added here for each request with a
        // body; callers list only the headers their case is about.
        if (!body.isEmpty())
            request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        bool close_after = true;
        return preview->answer_request(request, close_after);
    }
    // BW_WHOLE_RUN must be a string literal supplied by the build, since it is joined to the slash
    // at compile time. A file that cannot be opened gives a null string rather than a failure at
    // this point.
    static QString read_fixture(const QString& name)
    {
        QFile file(QStringLiteral(BW_WHOLE_RUN "/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Both values are percent-encoded because run data holds characters such as < and / and may
    // hold & or =, which would otherwise split the fields: <qalist> is sent as %3Cqalist%3E. Tests
    // append "&bwrun=" and a token to the result when the post is to name its run.
    static QByteArray form(const QString& cmd, const QString& bwdata)
    {
        return "cmd=" + QUrl::toPercentEncoding(cmd) + "&bwdata=" + QUrl::toPercentEncoding(bwdata) + "&bwend=bwend";
    }
};

namespace
{
// Three screens in random order, shared by most tests. The start page test relies on the numbers
// being exactly 0, 1 and 2.
const QString screens_info = QStringLiteral(
    "<normal_screens>0,1,2</normal_screens><display_first_screens></display_first_screens>"
    "<display_last_screens></display_last_screens><screen_selection_type>0</screen_selection_type>"
    "<random_order>1</random_order>");
}

void tst_bw_preview_http_run::init()
{
    // The log is cleared first, so that what an earlier test left in it is not taken for this
    // one's.
    clear_editor_log();
    editor = new QObject;
    owner = new test_owner;
    owner->content.data = QStringLiteral("<name>Quiz</name><bwid>c1</bwid>");
    owner->user.data = QStringLiteral("<first_name>Ada</first_name><last_name>Byron</last_name>");
    owner->settings.data = QStringLiteral("<date_format_long_no_day>yyyy-MM-dd hh:mm</date_format_long_no_day>");
    // The texts are short markers such as TT and SEL, which lets the expected pages further down
    // be written out in full and shows which text landed where. Changing one here changes those
    // strings too.
    owner->texts_record.data = QStringLiteral(
        "<ob_results_text><passed_screens>Passed</passed_screens><failed_screens>Failed</failed_screens>"
        "<try_again_title>TT</try_again_title><try_again_text>TX</try_again_text>"
        "<try_again_button_text>TB</try_again_button_text><keep_result_button_text>KB</keep_result_button_text>"
        "<keep_result_confirmation>KC</keep_result_confirmation><selected_bold>SEL</selected_bold>"
        "<no_answer>NONE</no_answer><screen_score_mismatch>MISMATCH</screen_score_mismatch></ob_results_text>");
    preview = new test_preview(editor, *owner);
    // The two lists are matched by position: the first path gets the first body. The screen list
    // stands twice in the start page to show that a placeholder is filled at both places and not
    // just the first.
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/screens_info"),
                               QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("run __screen_number_list__ / __screen_number_list__"),
                               screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>__overall_score__ of __overall_max__: __results_text__"
                                                 "</bw_main_page>")});
}

void tst_bw_preview_http_run::cleanup()
{
    delete editor;
    delete owner;
}

void tst_bw_preview_http_run::start_page_starts_a_new_run()
{
    // Values left over from a finished run. The start page must reset the state to 0, empty the
    // list and set a new start time, which the checks below look for one by one.
    owner->run.try_again_state = 3;
    owner->run.try_again_screen_number_list = QStringLiteral("1");
    // The run before, started when the build opened the browser.
    owner->run.start_time = 20200101000000;
    // Times are kept as whole numbers of the form yyyyMMddhhmmss. With fields of fixed width from
    // year down to second, a later time is always a larger number, so >= compares them rightly.
    // One second is taken off as a margin.
    const qint64 before = QDateTime::currentDateTime().addSecs(-1).toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong();
    // Shuffle keys: the highest key goes... wherever the calculator puts it;
    // the same draws give the same run.
    preview->values = {300, 100, 200};
    const QByteArray first = answer("GET", "/");
    const QString list = owner->run.screen_number_list;
    QCOMPARE(first, "run " + list.toUtf8() + " / " + list.toUtf8());
    // The order is the calculator's affair, so only the set of numbers is checked: sorted, it must
    // be 0, 1, 2 with none missing or doubled.
    QStringList sorted = list.split(QLatin1Char(','));
    sorted.sort();
    QCOMPARE(sorted, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(owner->run.try_again_state, 0);
    QVERIFY(owner->run.try_again_screen_number_list.isEmpty());
    QVERIFY2(owner->run.start_time >= before, qPrintable(QString::number(owner->run.start_time)));
    QCOMPARE(owner->run.screens_info.data, screens_info);
    // The path is matched without its query, and "/" and "/index.html" are the same page. The
    // reply equals the first one because the second run gets the same scripted draws.
    QCOMPARE(answer("GET", "/index.html?again"), first);
    // One calculator for each start page served. Later tests use this count to tell scoring from
    // merely showing a stored result.
    QCOMPARE(preview->calculators, 2);
}

void tst_bw_preview_http_run::scoring_then_the_stored_result()
{
    // The calculator's hand-worked whole run, through the server.
    preview->set_served_files(
        {QStringLiteral("/index.html"), QStringLiteral("/screens_info"), QStringLiteral("/end_exam.html")},
        {QByteArrayLiteral("__screen_number_list__"), read_fixture(QStringLiteral("screens_info.txt")).toUtf8(),
         QByteArrayLiteral("<bw_main_page>__overall_score__ of __overall_max__ (__percent_str__) __category_scores__"
                           "__warning__</bw_main_page><bw_category_template>[__cat_name__ __cat_score__]"
                           "</bw_category_template>")});
    // The name is changed from the one in init() so that it fits the fixtures, and it must be set
    // before the post, after which user_display_name is checked to be Ann Lee.
    owner->user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    QCOMPARE(answer("GET", "/"), QByteArray("1,2,3,4"));
    QCOMPARE(owner->run.try_again_state, 0);
    const QString run_data = read_fixture(QStringLiteral("run_data.txt"));
    const QByteArray page = answer("POST", "/", form(QStringLiteral("end_exam.html"), run_data));
    // The start page took the first calculator and the scoring the second.
    QCOMPARE(preview->calculators, 2);
    QCOMPARE(owner->run.run_data.data, run_data);
    QCOMPARE(owner->run.user_display_name, QStringLiteral("Ann Lee"));
    QCOMPARE(owner->run.content_record.data, owner->content.data);
    // Any real time since the year 2000 in the 14-digit form is above this bound, while an unset 0
    // is not.
    QVERIFY(owner->run.end_time > 20000000000000);
    // State 3 marks a final run, with no further try offered. The run was at 0 when it started.
    QCOMPARE(owner->run.try_again_state, 3);
    QCOMPARE(owner->run.failed_screen_list, QStringLiteral("1,3"));
    QCOMPARE(owner->run.passed_results_text, read_fixture(QStringLiteral("passed_text.txt")));
    QCOMPARE(owner->run.failed_results_text, read_fixture(QStringLiteral("failed_text.txt")));
    // The percentage is not the plain ratio of the two scores, as 4.40 / 5.50 would give 80; leave
    // it as worked out for the fixture. The category part is the template filled for one category,
    // and the red line is the installed mismatch text put in by the warning.
    QCOMPARE(QString::fromUtf8(page),
             QStringLiteral("4.40 of 5.50 (81.66) [Maths 3.40]<p><b style=\"color: #ff0000;\">MISMATCH 4 - Numbers"
                            "</b></p>\n"));

    // Final: posting again changes nothing and shows the stored result.
    const qint64 ended = owner->run.end_time;
    // The second post carries different answers on purpose. Had it been scored, the run data, the
    // end time and the calculator count would all differ from those noted before.
    const QByteArray again = answer("POST", "/", form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[0]</qalist>")));
    QCOMPARE(again, page);
    QCOMPARE(owner->run.run_data.data, run_data);
    QCOMPARE(owner->run.end_time, ended);
    QCOMPARE(preview->calculators, 2);
}

// Two tabs of one preview: the second start page replaces the first tab's
// run, whose post and results page are then refused with the installed
// message; the run goes on with the second tab's.
void tst_bw_preview_http_run::a_replaced_run_is_refused()
{
    // The message holds raw angle brackets so that the reply can be checked for escaping: <again>
    // must reach the page as &lt;again&gt;.
    owner->texts_record.data = QStringLiteral("<ob_results_text><run_replaced>Started <again></run_replaced>"
                                              "<run_of_earlier_start>Editor restarted</run_of_earlier_start></ob_results_text>");
    // This start page has no control frame, so fetching it is enough to make its run the current
    // one. The next tests serve a page with a frame, where the switch waits until the frame is
    // asked for.
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/screens_info"), QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("run __run_token__"), screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>result</bw_main_page>")});
    // A page of a run the editor started before it was started again: no
    // other tab started anything.
    QByteArray earlier = whole_answer("POST", "/", form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1]</qalist>"))
                                                      + "&bwrun=0123456789abcdef");
    QVERIFY2(earlier.startsWith("HTTP/1.1 409 Conflict") && earlier.contains("<p>Editor restarted</p>"), earlier.constData());
    // A refused post must leave the run record untouched, so the answers sent with it are not
    // stored.
    QVERIFY(owner->run.run_data.data.isEmpty());
    QByteArray page = answer("GET", "/");
    const QByteArray first = owner->run.run_token.toUtf8();
    QVERIFY(first.size() >= 8);
    QCOMPARE(page, "run " + first);
    page = answer("GET", "/");
    const QByteArray second = owner->run.run_token.toUtf8();
    QVERIFY(second != first);
    QCOMPARE(page, "run " + second);

    const QByteArray refused = "HTTP/1.1 409 Conflict";
    const QByteArray message = "<p>Started &lt;again&gt;</p>";
    const QByteArray post = form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1],[1],[1]</qalist>"));
    QByteArray reply = whole_answer("POST", "/", post + "&bwrun=" + first);
    QVERIFY2(reply.startsWith(refused), reply.constData());
    QVERIFY2(reply.contains(message), reply.constData());
    QCOMPARE(owner->run.try_again_state, 0);
    QVERIFY(owner->run.run_data.data.isEmpty());
    // Two start pages made two calculators; the refused post must not have made a third.
    QCOMPARE(preview->calculators, 2);
    reply = whole_answer("GET", "/end_exam.html?bwrun=" + first);
    QVERIFY2(reply.startsWith(refused) && reply.contains(message), reply.constData());

    // The run's own pages, and pages that name no run, as ever.
    reply = whole_answer("POST", "/", post + "&bwrun=" + second);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 OK"), reply.constData());
    QVERIFY(owner->run.try_again_state > 0);
    // The accepted post adds the third calculator, for its scoring.
    QCOMPARE(preview->calculators, 3);
    QCOMPARE(answer("GET", "/end_exam.html?bwrun=" + second), QByteArray("result"));
    QCOMPARE(answer("GET", "/end_exam.html"), QByteArray("result"));
}

// The start page fetched by what never runs it (its source viewed or saved,
// a program other than a browser) starts no run: the tab's run goes on and
// is scored. A start page whose control frame is asked for with its token
// (a tab that runs it) replaces the run, and a start older than the current
// run's never takes it back.
void tst_bw_preview_http_run::a_start_page_never_run_replaces_nothing()
{
    owner->texts_record.data = QStringLiteral("<ob_results_text><run_replaced>Started again</run_replaced></ob_results_text>");
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/control.html"), QStringLiteral("/screens_info"),
                               QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("<iframe src=\"control.html\"></iframe> run __run_token__"),
                               QByteArrayLiteral("control"), screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>result</bw_main_page>")});
    // The served start page ends in a space and the token, so the text after the last space is the
    // token. Text added after __run_token__ in the template would break this.
    const auto token_of = [](const QByteArray& page) { return page.mid(page.lastIndexOf(' ') + 1); };
    // The tab: its start page, then its control frame with the page's token.
    QByteArray page = answer("GET", "/");
    const QByteArray first = token_of(page);
    QVERIFY(first.size() >= 8);
    // The server adds the token to the frame's address itself, as the template has only
    // src="control.html". That is how the later request for the frame can tell which start page is
    // being run.
    QCOMPARE(page, "<iframe src=\"control.html?bwrun=" + first + "\"></iframe> run " + first);
    QCOMPARE(answer("GET", "/control.html?bwrun=" + first), QByteArray("control"));
    QCOMPARE(owner->run.run_token.toUtf8(), first);
    QVERIFY(!owner->run.screen_number_list.isEmpty());

    // Fetched again, twice, and never run.
    const QByteArray fetched = token_of(answer("GET", "/"));
    QVERIFY(fetched != first);
    // Each fetch hands out a token of its own, even while the current run stays as it is.
    QVERIFY(token_of(answer("GET", "/index.html")) != fetched);
    QCOMPARE(owner->run.run_token.toUtf8(), first);

    const QByteArray post = form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1],[1],[1]</qalist>"));
    QByteArray reply = whole_answer("POST", "/", post + "&bwrun=" + first);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 OK"), reply.constData());
    QVERIFY(owner->run.try_again_state > 0);
    QCOMPARE(answer("GET", "/end_exam.html?bwrun=" + first), QByteArray("result"));

    // A second tab that runs its start page replaces the run; the first
    // tab's post is refused, and the start fetched before it takes nothing.
    const QByteArray second = token_of(answer("GET", "/"));
    QCOMPARE(answer("GET", "/control.html?bwrun=" + second), QByteArray("control"));
    QCOMPARE(owner->run.run_token.toUtf8(), second);
    // The first run had been scored, so 0 here shows that the second one begins afresh and does
    // not take over the old score.
    QCOMPARE(owner->run.try_again_state, 0);
    // The frame is still served to the older page, but its run does not become current: fetched
    // was handed out before second, and the order of the start pages decides, not the order of the
    // frame requests.
    QCOMPARE(answer("GET", "/control.html?bwrun=" + fetched), QByteArray("control"));
    QCOMPARE(owner->run.run_token.toUtf8(), second);
    reply = whole_answer("POST", "/", post + "&bwrun=" + first);
    QVERIFY2(reply.startsWith("HTTP/1.1 409 Conflict") && reply.contains("Started again"), reply.constData());
    reply = whole_answer("POST", "/", post + "&bwrun=" + fetched);
    QVERIFY2(reply.startsWith("HTTP/1.1 409 Conflict"), reply.constData());
    // Neither refused post may have scored the second tab's run.
    QCOMPARE(owner->run.try_again_state, 0);
}

// The view that built a preview opens another item before the candidate
// finishes: the run, its score and its results page are still the built
// item's. So is a run that goes on over a later build's files.
void tst_bw_preview_http_run::a_run_is_of_the_build_that_served_it()
{
    // Survey is in place while the files are set and the start page is fetched. The item is
    // switched only after the control frame has begun the run, so a page titled Planet exam would
    // mean that the name was read from the view at scoring time.
    owner->content.data = QStringLiteral("<name>Survey</name><bwid>c1</bwid>");
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/control.html"), QStringLiteral("/screens_info"),
                               QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("<iframe src=\"control.html\"></iframe> run __run_token__"),
                               QByteArrayLiteral("control"), screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>__title__</bw_main_page>")});
    const QByteArray page = answer("GET", "/");
    const QByteArray token = page.mid(page.lastIndexOf(' ') + 1);
    QCOMPARE(answer("GET", "/control.html?bwrun=" + token), QByteArray("control"));
    owner->content.data = QStringLiteral("<name>Planet exam</name><bwid>c2</bwid>");
    const QByteArray post = form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1],[1],[1]</qalist>"))
                            + "&bwrun=" + token;
    QCOMPARE(answer("POST", "/", post), QByteArray("Survey"));
    QCOMPARE(owner->run.content_record.get_tag(QStringLiteral("name")), QStringLiteral("Survey"));

    // Built again from the other item while the run goes on: the run's page
    // still names what it was built from.
    preview->set_served_files({QStringLiteral("/end_exam.html")}, {QByteArrayLiteral("<bw_main_page>__title__</bw_main_page>")});
    QCOMPARE(answer("GET", "/end_exam.html?bwrun=" + token), QByteArray("Survey"));
}

void tst_bw_preview_http_run::untold_pages_never_replace_a_begun_run_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<bool>("begun");
    QTest::addColumn<int>("status");
    // Whether the request makes the last fetched start page the current run. This is expected only
    // where the request is accepted and no run has begun.
    QTest::addColumn<bool>("latest_taken");

    // Browsers set Sec-Fetch-Site themselves to tell how the asking page relates to the target.
    // The rows send it and Origin separately, so each header must be enough on its own to have a
    // request refused.
    const QList<QByteArray> other_site = {"Sec-Fetch-Site: cross-site"};
    const QList<QByteArray> other_origin = {"Origin: http://example.test"};
    QTest::newRow("results page from another site") << QByteArray("GET") << other_site << true << 403 << false;
    QTest::newRow("results page from another site, no run begun") << QByteArray("GET") << other_site << false << 403 << false;
    QTest::newRow("post from another site, no origin") << QByteArray("POST") << other_site << true << 403 << false;
    QTest::newRow("post from another origin") << QByteArray("POST") << other_origin << true << 403 << false;
    QTest::newRow("results page of this machine") << QByteArray("GET") << QList<QByteArray>() << true << 200 << false;
    QTest::newRow("post of this machine") << QByteArray("POST") << QList<QByteArray>() << true << 200 << false;
    QTest::newRow("results page, no run begun") << QByteArray("GET") << QList<QByteArray>() << false << 200 << true;
    QTest::newRow("post, no run begun") << QByteArray("POST") << QList<QByteArray>() << false << 200 << true;
}

// A results page or post that names no run: another site's is refused; a
// local one never replaces the run going on, and takes the latest start
// only while no run has begun, as a page of this port that names no run
// expects.
void tst_bw_preview_http_run::untold_pages_never_replace_a_begun_run()
{
    QFETCH(QByteArray, method);
    QFETCH(QList<QByteArray>, headers);
    QFETCH(bool, begun);
    QFETCH(int, status);
    QFETCH(bool, latest_taken);

    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/control.html"), QStringLiteral("/screens_info"),
                               QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("<iframe src=\"control.html\"></iframe> run __run_token__"),
                               QByteArrayLiteral("control"), screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>result</bw_main_page>")});
    const auto token_of = [](const QByteArray& page) { return page.mid(page.lastIndexOf(' ') + 1); };
    // Stays empty in the rows where no run has begun, and is then also the token expected in the
    // record if the latest start is not taken.
    QByteArray going_on;
    if (begun)
    {
        going_on = token_of(answer("GET", "/"));
        QCOMPARE(answer("GET", "/control.html?bwrun=" + going_on), QByteArray("control"));
        QCOMPARE(owner->run.run_token.toUtf8(), going_on);
    }
    // A start page fetched and never run (by a program, or another site's
    // page that cannot read it).
    const QByteArray fetched = token_of(answer("GET", "/"));
    // With no run begun this only says that a token was handed out at all; otherwise it says that
    // the new start differs from the run going on.
    QVERIFY(fetched != going_on);

    const QByteArray reply = method == "GET"
                                 ? whole_answer("GET", "/end_exam.html", QByteArray(), headers)
                                 : whole_answer("POST", "/", form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1]</qalist>")),
                                                headers);
    QVERIFY2(reply.startsWith("HTTP/1.1 " + QByteArray::number(status)), reply.constData());
    // For example, a plain GET with no run begun must leave the fetched token in the record, while
    // the same GET from another site must leave it empty.
    QCOMPARE(owner->run.run_token.toUtf8(), latest_taken ? fetched : going_on);
    // Refusal has to come before any scoring: no state change and no stored answers.
    if (status == 403)
    {
        QCOMPARE(owner->run.try_again_state, 0);
        QVERIFY(owner->run.run_data.data.isEmpty());
    }
    // The run going on is still its tab's: its own post is scored.
    if (begun)
    {
        // Named by its token, the tab's post is accepted even after the untold request and the
        // extra start page, whatever the row did in between.
        const QByteArray own = whole_answer("POST", "/", form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1]</qalist>"))
                                                              + "&bwrun=" + going_on);
        QVERIFY2(own.startsWith("HTTP/1.1 200 OK"), own.constData());
    }
}

// A program fetches start pages while a tab's control frame has not yet
// asked: the tab's start is let go for room, and its Finish says so, not
// that the preview was started again.
void tst_bw_preview_http_run::a_start_let_go_for_room_is_told_so()
{
    // Two different texts, so that the checks can tell a start dropped for room from a run that
    // another start replaced.
    owner->texts_record.data = QStringLiteral("<ob_results_text><run_replaced>Started again</run_replaced>"
                                              "<run_start_let_go>Let go</run_start_let_go></ob_results_text>");
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/control.html"), QStringLiteral("/screens_info"),
                               QStringLiteral("/end_exam.html")},
                              {QByteArrayLiteral("<iframe src=\"control.html\"></iframe> run __run_token__"),
                               QByteArrayLiteral("control"), screens_info.toUtf8(),
                               QByteArrayLiteral("<bw_main_page>result</bw_main_page>")});
    const auto token_of = [](const QByteArray& page) { return page.mid(page.lastIndexOf(' ') + 1); };
    // An earlier tab's run goes on.
    const QByteArray earlier = token_of(answer("GET", "/"));
    QCOMPARE(answer("GET", "/control.html?bwrun=" + earlier), QByteArray("control"));
    // A new tab's start page, then as many fetched as are kept.
    const QByteArray tab = token_of(answer("GET", "/"));
    // The tab's start and these make one more than the server keeps, so the oldest of them, the
    // tab's, is dropped. Using the server's own constant keeps this true if the number changes.
    for (int i = 0; i < bw_preview_http::started_runs_kept; ++i)
        answer("GET", "/");
    // The late frame request is answered as usual, but it can no longer begin the tab's run, so
    // the earlier run stays current.
    QCOMPARE(answer("GET", "/control.html?bwrun=" + tab), QByteArray("control"));
    QCOMPARE(owner->run.run_token.toUtf8(), earlier);

    const QByteArray post = form(QStringLiteral("end_exam.html"), QStringLiteral("<qalist>[1]</qalist>"));
    QByteArray reply = whole_answer("POST", "/", post + "&bwrun=" + tab);
    QVERIFY2(reply.startsWith("HTTP/1.1 409 Conflict") && reply.contains("<p>Let go</p>"), reply.constData());
    reply = whole_answer("GET", "/end_exam.html?bwrun=" + tab);
    QVERIFY2(reply.startsWith("HTTP/1.1 409 Conflict") && reply.contains("<p>Let go</p>"), reply.constData());
    QCOMPARE(owner->run.try_again_state, 0);
    // A page another start replaced is still told that.
    const QByteArray next = token_of(answer("GET", "/"));
    QCOMPARE(answer("GET", "/control.html?bwrun=" + next), QByteArray("control"));
    reply = whole_answer("POST", "/", post + "&bwrun=" + earlier);
    QVERIFY2(reply.startsWith("HTTP/1.1 409 Conflict") && reply.contains("<p>Started again</p>"), reply.constData());
}

void tst_bw_preview_http_run::results_page_data()
{
    // The columns are the served template, the stored result record, the run's state and the page
    // expected from them. State 3 is a final run and state 2 one that still offers another try.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no bw_main_page: the whole page") << QStringLiteral("<p>__overall_score__/__overall_max__ __percent_str__</p>")
                                                     << QStringLiteral("<total>7.50</total><max>10.00</max><percent_str>75%</percent_str>")
                                                     << 3 << QStringLiteral("<p>7.50/10.00 75%</p>");
    // Only what stands inside bw_main_page is shown; the <x> element after it must not appear.
    QTest::newRow("main page element") << QStringLiteral("<bw_main_page>__overall_min__ v__version_number__</bw_main_page><x>y</x>")
                                       << QStringLiteral("<min>-1.00</min><content_version>4</content_version>") << 3
                                       << QStringLiteral("-1.00 v4");
    // Each non-empty line of the warning becomes its own red paragraph, so the blank line between
    // one and two gives none. The placeholder inside the warning is replaced by its installed
    // text.
    QTest::newRow("three red warnings")
        << QStringLiteral("__warning__") << QStringLiteral("<warning>one\n\ntwo __screen_score_mismatch__\nthree\n</warning>")
        << 3
        << QStringLiteral("<p><b style=\"color: #ff0000;\">one</b></p>\n<p><b style=\"color: #ff0000;\">two MISMATCH</b></p>\n"
                          "<p><b style=\"color: #ff0000;\">three</b></p>\n");
    // Names and notes are escaped, but the bwsep62marker within the note becomes a real line
    // break: x&y, marker, z' gives x&amp;y<br/>z&#39;. The break must come out as markup and not
    // be escaped with the rest.
    QTest::newRow("escaped names and notes")
        << QStringLiteral("__title__|__user_display_name__|__result_description__|__custom_result_note__")
        << QStringLiteral("<result_description>A<b></result_description><custom_result_note>x&ybwsep62markerz'"
                          "</custom_result_note>")
        << 3 << QStringLiteral("&lt;Quiz&gt; &amp;|Ada &quot;A&quot; Byron|A&lt;b&gt;|x&amp;y<br/>z&#39;");
    QTest::newRow("note hidden while a try again is offered")
        << QStringLiteral("[__custom_result_note__]") << QStringLiteral("<custom_result_note>n</custom_result_note>") << 2
        << QStringLiteral("[]");
    // The page is built from the template in screens_info, with the texts of the installed record
    // and 1,2 from the failed screen list.
    QTest::newRow("try again page")
        << QStringLiteral("__try_again__")
        << QString() << 2 << QStringLiteral("<div>TT TX 1,2 TB KB KC</div>");
    QTest::newRow("no try again when final") << QStringLiteral("[__try_again__]") << QString() << 3 << QStringLiteral("[]");
    // The five element tags go and their contents stay, joined as they stood: a, then "b SEL", c,
    // d and "e NONE".
    QTest::newRow("markers removed, contents kept")
        << QStringLiteral("<bw_all_scores>a</bw_all_scores><bw_results_detail>b __selected__</bw_results_detail>"
                          "<bw_confidence_data>c</bw_confidence_data><bw_feedback_data>d</bw_feedback_data>"
                          "<bw_max_min_data>e __no_answer__</bw_max_min_data>")
        << QString() << 3 << QStringLiteral("ab SELcde NONE");
    // The stored 20260304050600 is shown through the format set in init(), which has no seconds.
    QTest::newRow("times in the database's format") << QStringLiteral("__started__ to __ended__") << QString() << 3
                                                    << QStringLiteral("2026-03-04 05:06 to 2026-03-04 06:07");
    // The text shown before the results comes first, followed by a line break, then each part
    // under its own heading.
    QTest::newRow("passed and failed texts") << QStringLiteral("__results_text__") << QString() << 3
                                             << QStringLiteral("PRE\n<h2>Passed</h2>\nPASS<h2>Failed</h2>\nFAIL");
}

void tst_bw_preview_http_run::results_page()
{
    QFETCH(QString, page);
    QFETCH(QString, result);
    QFETCH(int, state);
    QFETCH(QString, expected);
    owner->user.data = QStringLiteral("<first_name>Ada \"A\"</first_name><last_name>Byron</last_name>");
    preview_run_record& run = owner->run;
    // The record is filled in directly and no start page is fetched, so the run is requested
    // without a token. The angle brackets in the name are left raw for the escaping row.
    run.content_record.data = QStringLiteral("<name><Quiz> &</name>");
    run.try_again_state = state;
    run.result.data = result;
    run.screens_info.data = QStringLiteral(
        "<try_again_button_template><div>__try_again_title__ __try_again_text__ __try_again_list__ "
        "__try_again_button_text__ __keep_result_button_text__ __keep_result_confirmation__</div>"
        "</try_again_button_template>");
    // Set for all the rows, though it shows only where the state offers another try.
    run.failed_screen_list = QStringLiteral("1,2");
    run.start_time = 20260304050600;
    run.end_time = 20260304060700;
    run.pre_test_results_text = QStringLiteral("PRE");
    run.passed_results_text = QStringLiteral("PASS");
    run.failed_results_text = QStringLiteral("FAIL");
    preview->set_served_files({QStringLiteral("/end_exam.html")}, {page.toUtf8()});
    // A GET of the end page shows the run as it stands, without scoring.
    QCOMPARE(QString::fromUtf8(answer("GET", "/end_exam.html")), expected);
    // No calculator at all: rendering uses just the stored values.
    QCOMPARE(preview->calculators, 0);
}

void tst_bw_preview_http_run::results_page_fills_once_data()
{
    QTest::addColumn<QString>("content_name");
    QTest::addColumn<QString>("first_name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");

    // Each row puts a placeholder's own spelling into a stored value. It must come out literally,
    // which fails if the page is filled by replacing one word after another over text already
    // filled in.
    QTest::newRow("content name holds the results text's word")
        << QStringLiteral("__results_text__") << QStringLiteral("Ada") << QStringLiteral("Maths") << 3
        << QStringLiteral("[__results_text__][Ada Byron][(Maths:)][RES\nSEL][]");
    // The name keeps its __selected__ as typed, while the same mark within the results text turns
    // into SEL. Marks are thus filled in the results text but not in names.
    QTest::newRow("user name holds the name's own word and an answer mark")
        << QStringLiteral("Quiz") << QStringLiteral("__user_display_name__ __selected__") << QStringLiteral("Maths") << 3
        << QStringLiteral("[Quiz][__user_display_name__ __selected__ Byron][(Maths:)][RES\nSEL][]");
    QTest::newRow("category name holds the row's and the page's words")
        << QStringLiteral("Quiz") << QStringLiteral("Ada") << QStringLiteral("__cat_text__ __title__") << 3
        << QStringLiteral("[Quiz][Ada Byron][(__cat_text__ __title__:)][RES\nSEL][]");
    // State 2 is needed here, as the try-again part is empty in a final run. The words inside the
    // names stay as they are, while the same words in the template become TT and 1,2.
    QTest::newRow("names hold the try-again words")
        << QStringLiteral("__try_again_list__") << QStringLiteral("__try_again_title__") << QStringLiteral("Maths") << 2
        << QStringLiteral("[__try_again_list__][__try_again_title__ Byron][(Maths:)][RES\nSEL][TT 1,2]");
}

void tst_bw_preview_http_run::results_page_fills_once()
{
    QFETCH(QString, content_name);
    QFETCH(QString, first_name);
    QFETCH(QString, category);
    QFETCH(int, state);
    QFETCH(QString, expected);
    owner->user.data = QStringLiteral("<first_name>") + first_name + QStringLiteral("</first_name><last_name>Byron</last_name>");
    preview_run_record& run = owner->run;
    run.content_record.data = QStringLiteral("<name>") + content_name + QStringLiteral("</name>");
    run.try_again_state = state;
    // The category has a name but no text, so the template (__cat_name__:__cat_text__) gives
    // (Maths:) with nothing after the colon.
    run.result.data = QStringLiteral("<categories><category><cat_name>") + category +
                      QStringLiteral("</cat_name></category></categories>");
    // The replacement runs in the test, not in the server: it leaves __try_again_title__
    // __try_again_list__ as the template. The server then fills the title with the installed text,
    // which happens to be TT again.
    run.screens_info.data =
        QStringLiteral("<try_again_button_template>TT __try_again_list__</try_again_button_template>")
            .replace(QStringLiteral("TT"), QStringLiteral("__try_again_title__"));
    run.failed_screen_list = QStringLiteral("1,2");
    run.pre_test_results_text = QStringLiteral("RES");
    // With no failed text set, the expected page has no Passed or Failed headings, only RES, a
    // line break and this text with its mark filled.
    run.passed_results_text = QStringLiteral("__selected__");
    const QString page = QStringLiteral("<bw_main_page>[__title__][__user_display_name__][__category_scores__]"
                                        "[__results_text__][__try_again__]</bw_main_page>"
                                        "<bw_category_template>(__cat_name__:__cat_text__)</bw_category_template>");
    preview->set_served_files({QStringLiteral("/end_exam.html")}, {page.toUtf8()});
    QCOMPARE(QString::fromUtf8(answer("GET", "/end_exam.html")), expected);
}

// Runs the slots under a core application, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_bw_preview_http_run)
#include "tst_bw_preview_http_run.moc"
