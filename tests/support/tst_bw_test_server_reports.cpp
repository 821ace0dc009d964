// The test server's report store: a stored report comes back under its own
// item, folder and suffix only, with the request's fields echoed.
#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "bw_test_server_reports.h"

#include <QtTest>

// Rows from answer_data run one by one through answer, each against a fresh server, so nothing
// stored for one row can be found by the next. The request goes straight to the store's answer
// call, and the reply is read back as a tag record.
class tst_bw_test_server_reports : public QObject
{
    Q_OBJECT

private slots:
    void answer_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("analysed");
        const QString head = QStringLiteral("<cmd>report_request</cmd>");
        QTest::newRow("stored summary") << head + "<folder>results</folder><c_bwid>c-1</c_bwid><suffix>_e</suffix>"
                                                  "<target>content</target>"
                                        << 1 << "12";
        // Differs from the stored c-1 report only in its suffix, _0_1 against _e, so found must be
        // 0 and analysed empty.
        QTest::newRow("other suffix") << head + "<folder>results</folder><c_bwid>c-1</c_bwid><suffix>_0_1</suffix>"
                                                "<target>content</target>"
                                      << 0 << "";
        QTest::newRow("other folder") << head + "<folder>questions</folder><c_bwid>c-1</c_bwid><suffix>_e</suffix>"
                                                "<target>content</target>"
                                      << 0 << "";
        QTest::newRow("other item") << head + "<folder>results</folder><c_bwid>c-2</c_bwid><suffix>_e</suffix>"
                                              "<target>reports</target>"
                                    << 0 << "";
        // The request has no suffix element at all and must still match the report stored under a
        // null suffix.
        QTest::newRow("no suffix") << head + "<folder>security</folder><c_bwid>Cancellations</c_bwid>"
                                             "<target>reports</target>"
                                   << 1 << "3";
    }

    void answer()
    {
        QFETCH(QString, request);
        QFETCH(int, found);
        QFETCH(QString, analysed);
        bw_test_server server;
        auto& reports = bw_test_server_reports::of(server);
        // Both reports are stored for every row, so found 0 means that the key did not match and
        // not that the store was empty.
        reports.store(QStringLiteral("c-1"), QStringLiteral("results"), QStringLiteral("_e"),
                      QStringLiteral("<analysed>12</analysed>"));
        reports.store(QStringLiteral("Cancellations"), QStringLiteral("security"), QString(),
                      QStringLiteral("<analysed>3</analysed>"));
        bw_test_request r;
        r.message = request;
        r.command = bw_tag_record(request).get_tag(QStringLiteral("cmd"));
        QVERIFY(bw_test_server_reports::handles(r.command));
        const bw_test_reply reply = reports.answer(r);
        QCOMPARE(reply.messages.size(), 1);
        const bw_tag_record sent(request);
        const bw_tag_record got(reply.messages.first().text);
        QCOMPARE(got.get_tag(QStringLiteral("cmd")), QStringLiteral("ed_report_request"));
        // The echo is checked for rows that find nothing too, so a reply must name the report it
        // could not give.
        for (const char* echoed : {"c_bwid", "folder", "suffix", "target"})
            QCOMPARE(got.get_tag(QLatin1String(echoed)), sent.get_tag(QLatin1String(echoed)));
        // The fallback of -1 equals neither expected value, so a reply without a found element
        // fails and is not taken for 0.
        QCOMPARE(got.get_tag_int(QStringLiteral("found"), -1), found);
        QCOMPARE(got.get_tag(QStringLiteral("analysed")), analysed);
        // The store keeps the raw message of a request whether or not a report was found.
        QCOMPARE(reports.requests, QStringList{request});
    }
};

QTEST_GUILESS_MAIN(tst_bw_test_server_reports)
#include "tst_bw_test_server_reports.moc"
