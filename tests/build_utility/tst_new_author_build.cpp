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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_new_author_build : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void built_pages_data();
    void built_pages();
    void preview_results_page();
    void paragraph_of_a_missing_style_built();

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
    const QString run_data = bw_test_built_pages::unanswered_run(control);
    QVERIFY(!run_data.isEmpty());

    bw_preview_serve serve;
    serve.texts_record.data = bw_test_installed_exam::specification();
    serve.settings.data = bw_test_installed_exam::database_settings();
    QFile record(m_exam.filePath(QStringLiteral("content_record.txt")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    serve.content.data = QString::fromUtf8(record.readAll());
    serve.user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    QVERIFY(serve.load_folder(site.path()));
    QVERIFY(serve.listen());

    const QString page = bw_test_built_pages::served_results_page(serve.url(QStringLiteral("/")), run_data);
    QVERIFY2(!serve.run.result.get_tag(QStringLiteral("total")).isEmpty(), qPrintable(page));

    const QString wrong = bw_test_built_pages::check_results_page(page, bw_test_installed_exam::specification());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A paragraph whose style the visual style lacks (the content moved to a
// style of fewer paragraph styles) is shown by the editor in style 0, and so
// it is published: the built page holds both paragraphs.
void tst_new_author_build::paragraph_of_a_missing_style_built()
{
    QTemporaryDir exam;
    QVERIFY(exam.isValid());
    QVERIFY(bw_test_installed_exam::write(exam.path()).isEmpty());
    QFile screen(exam.filePath(QStringLiteral("screens/001.txt")));
    QVERIFY(screen.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(screen.readAll());
    screen.close();
    const QRegularExpression first_bwml(QStringLiteral("<bwml>.*?</bwml>"));
    QVERIFY(text.contains(first_bwml));
    text.replace(text.indexOf(first_bwml), first_bwml.match(text).capturedLength(),
                 QStringLiteral("<bwml>0<bws>0<bws>First paragraph<bwb>7<bws>0<bws>Second paragraph</bwml>"));
    QVERIFY(screen.open(QIODevice::WriteOnly | QIODevice::Truncate));
    screen.write(text.toUtf8());
    screen.close();

    bw_test_build_host host;
    const QString failed = bw_test_installed_exam::build(exam.path(), 5, host);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    bool first = false;
    bool second = false;
    for (const QByteArray& data : qAsConst(host.file_data))
    {
        first = first || data.contains("First paragraph");
        second = second || data.contains("Second paragraph");
    }
    QVERIFY(first);
    QVERIFY(second);
}

QTEST_GUILESS_MAIN(tst_new_author_build)
#include "tst_new_author_build.moc"
