// A new author's exam, made from the installed files only, built by the real
// bw4build: no page holds a placeholder or a label left empty, and the
// preview's results page, filled by the preview server from the installed
// texts, shows every label.
#include "bw_preview_serve.h"
#include "bw_test_built_pages.h"
#include "bw_test_build_host.h"
#include "bw_test_installed_exam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace
{
// A JavaScript array of the control page, as JSON.
// (The per-page arrays keep their names; the texts' names are scrambled.)
QJsonArray page_array(const QString& page, const QString& name)
{
    const QRegularExpression declaration(QStringLiteral("var ") + name + QStringLiteral(" = (\\[.*?\\]);\\s*\\n"));
    const auto m = declaration.match(page);
    if (!m.hasMatch())
        return {};
    return QJsonDocument::fromJson(m.captured(1).replace(QLatin1Char('\''), QLatin1Char('"')).toUtf8()).array();
}

QString value_text(const QJsonValue& v)
{
    return v.isString() ? v.toString() : QString::number(v.toDouble());
}
}

class tst_new_author_build : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void built_pages_data();
    void built_pages();
    void preview_results_page();

private:
    QTemporaryDir m_exam;
    QString build(int type, bw_test_build_host& host);
};

void tst_new_author_build::initTestCase()
{
    QVERIFY(m_exam.isValid());
    const QString failed = bw_test_installed_exam::write(m_exam.path());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

QString tst_new_author_build::build(int type, bw_test_build_host& host)
{
    return bw_test_installed_exam::build(m_exam.path(), type, host);
}

void tst_new_author_build::built_pages_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("preview") << 5;
    QTest::newRow("export") << 7;
}

void tst_new_author_build::built_pages()
{
    QFETCH(int, type);
    bw_test_build_host host;
    const QString failed = build(type, host);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString wrong = bw_test_built_pages::check(host.file_names, host.file_data, type,
                                                     bw_test_installed_exam::specification());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The run the control page would post for an unanswered test.
void tst_new_author_build::preview_results_page()
{
    bw_test_build_host host;
    const QString failed = build(5, host);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QTemporaryDir site;
    QCOMPARE(host.write_files(site.path()), QString());
    const QString control = QString::fromUtf8(host.file_data.at(host.file_names.indexOf(QStringLiteral("control.html"))));
    const QJsonArray initial = page_array(control, QStringLiteral("g_screen_initial_values"));
    const QJsonArray limits = page_array(control, QStringLiteral("g_screen_max_min_list"));
    QVERIFY(!initial.isEmpty());
    QCOMPARE(initial.size(), limits.size());
    QStringList scores, answers, times, confidence;
    for (int s = 0; s < initial.size(); ++s)
    {
        const QJsonArray l = limits.at(s).toArray();
        scores << QStringLiteral("[%1,%2,0]").arg(value_text(l.at(0)), value_text(l.at(1)));
        QStringList values;
        for (const QJsonValue& v : initial.at(s).toArray())
            values << value_text(v);
        answers << QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
        times << QStringLiteral("65000");
        confidence << QStringLiteral("-1");
    }
    const QString run_data = QStringLiteral("<screen_scores>") + scores.join(QLatin1Char(',')) +
                             QStringLiteral("</screen_scores><screen_times>") + times.join(QLatin1Char(',')) +
                             QStringLiteral("</screen_times><qalist>") + answers.join(QLatin1Char(',')) +
                             QStringLiteral("</qalist><palist></palist><screen_confidence>") +
                             confidence.join(QLatin1Char(',')) + QStringLiteral("</screen_confidence><t_record></t_record>");

    bw_preview_serve serve;
    serve.texts_record.data = bw_test_installed_exam::specification();
    serve.settings.data = bw_test_installed_exam::database_settings();
    QFile record(m_exam.filePath(QStringLiteral("content_record.txt")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    serve.content.data = QString::fromUtf8(record.readAll());
    serve.user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    QVERIFY(serve.load_folder(site.path()));
    QVERIFY(serve.listen());

    QNetworkAccessManager network;
    auto wait = [](QNetworkReply* reply) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            done.wait(30000);
        return reply->readAll();
    };
    QNetworkReply* start = network.get(QNetworkRequest(QUrl(serve.url(QStringLiteral("/")))));
    QVERIFY(!wait(start).isEmpty());
    start->deleteLater();
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("cmd"), QStringLiteral("end_exam.html"));
    form.addQueryItem(QStringLiteral("bwdata"), QString(run_data).replace(QLatin1Char('+'), QStringLiteral("%2B")));
    form.addQueryItem(QStringLiteral("bwend"), QStringLiteral("bwend"));
    QNetworkRequest post(QUrl(serve.url(QStringLiteral("/"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network.post(post, form.toString(QUrl::FullyEncoded).toUtf8());
    const QString page = QString::fromUtf8(wait(reply));
    reply->deleteLater();
    QVERIFY2(!serve.run.result.get_tag(QStringLiteral("total")).isEmpty(), qPrintable(page));

    const auto left = bw_test_built_pages::placeholder().match(page);
    QVERIFY2(!left.hasMatch(), qPrintable(left.captured() + QStringLiteral(" in\n") + page));
    // A label is never missing before its colon or its figure.
    static const QRegularExpression bare(QStringLiteral("(^|>|;)\\s*:|<td>\\s*</td><td><b>|<th>\\s*</th><th>\\S"),
                                         QRegularExpression::MultilineOption);
    const auto empty = bare.match(page);
    QVERIFY2(!empty.hasMatch(), qPrintable(empty.captured() + QStringLiteral(" in\n") + page));
    QVERIFY2(!page.contains(QLatin1String("::")), qPrintable(page));
    const bw_tag_record spec(bw_test_installed_exam::specification());
    for (const char* key : {"score_text", "percent_text", "maximum", "minimum", "category_text", "screen_time_text",
                            "version_text", "started_text", "ended_text", "minutes", "seconds"})
    {
        const QString label = spec.get_tag(QStringLiteral("ob_results_text.") + QLatin1String(key));
        QVERIFY2(!label.isEmpty() && page.contains(label), key);
    }
}

QTEST_GUILESS_MAIN(tst_new_author_build)
#include "tst_new_author_build.moc"
