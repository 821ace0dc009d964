// The frame page, the style sheet, the end page, both control pages, the
// control data and the rewriting of the script, built in-process from the
// installed templates.
#include "main_app_probe.h"
#include "page_scripts.h"
#include "start_message.h"

#include <QDir>
#include <QtTest>

namespace
{
const QString fixture = QStringLiteral(BW_TEST_DATA "/all_kinds");

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

start_message fixture_start(const QString& type)
{
    start_message start;
    for (const QString& name : QDir(fixture + "/screens").entryList(QDir::Files, QDir::Name))
        start.screens << read(fixture + "/screens/" + name);
    start.content_record = read(fixture + "/content_record.txt");
    start.database_settings = read(fixture + "/database_settings.txt");
    start.specification = read(fixture + "/specification.txt");
    start.style_folder = fixture + "/style/";
    start.style_settings = read(fixture + "/style/style.txt");
    start.publish_type = type;
    return start;
}

QString file_text(const main_app_probe& app, const QString& name)
{
    const int at = app.m_file_names.indexOf(name);
    return at < 0 ? QString() : QString::fromUtf8(app.m_file_data.at(at));
}
}

class tst_control_pages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void every_script_parses_data();
    void every_script_parses();
};

void tst_control_pages::initTestCase()
{
    QVERIFY2(!page_scripts::node().isEmpty(), "node (Debian's nodejs) is needed to check the built scripts");
}

void tst_control_pages::every_script_parses_data()
{
    QTest::addColumn<QString>("type");
    for (const char* type : {"1", "3", "5", "7", "8", "9"})
        QTest::newRow(type) << QString::fromLatin1(type);
}

void tst_control_pages::every_script_parses()
{
    QFETCH(QString, type);
    main_app_probe app;
    app.receive(fixture_start(type).text());
    for (const char* name : {"index.html", "control.html", "control_preview.html"})
    {
        const QString page = file_text(app, QLatin1String(name));
        if (type == QLatin1String("7") && QLatin1String(name) == QLatin1String("control_preview.html"))
        {
            QVERIFY(page.isEmpty());
            continue;
        }
        const QStringList scripts = page_scripts::of(page);
        QVERIFY2(!scripts.isEmpty(), name);
        for (const QString& script : scripts)
        {
            const QString error = page_scripts::check(script);
            QVERIFY2(error.isEmpty(), qPrintable(QLatin1String(name) + QLatin1String(": ") + error));
        }
    }
}

QTEST_GUILESS_MAIN(tst_control_pages)
#include "tst_control_pages.moc"
