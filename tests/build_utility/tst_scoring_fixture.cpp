// The editor's result fixtures built by the real bw4build as a preview: the
// hand-written screens information beside each fixture must be what the build
// writes, and the hand-written run data must line up with the built pages,
// since the result calculation is checked on those two files alone.
#include "bw_tag_record.h"
#include "bw_test_build_host.h"
#include "bw_test_screens_info.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Builds each fixture once and checks its hand-written files against the result. initTestCase puts
// together an input folder per fixture from the fixture's own records and the shared settings,
// runs the build and stores the screens information in a map keyed by fixture folder; the tests
// read it through built_for. Two tests compare the hand-written screens information with the built
// text, and two compare the lists in the run data with the built pages. Three tests run once per
// fixture, while the last takes its rows from the scoring fixture's answers.json.
const QString editor_data = QStringLiteral(BW_EDIT_DATA);
// Fixture folders under the editor's test data, each a content record, its
// screen records in screens/, and the hand-written screens_info.txt and
// run_data.txt.
const char* const fixture_folders[] = {"scoring", "results/rules_and_categories"};
// Has to stay below editor_data: constants of one source file are initialised in the order they
// are written.
const QString scoring = editor_data + QStringLiteral("/scoring");
// The fixture brings content and screens only; the rest of a build's input
// (settings with the results template, texts, visual style) is the
// every-kind fixture's.
const QString inputs = QStringLiteral(BW_TEST_DATA "/all_kinds");

// A file that can't be opened reads as an empty text, so callers that depend on the content check
// for emptiness or for a minimum size.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QFile::copy refuses to overwrite, so an existing target is removed first. The result of the
// removal doesn't matter, since there may be no such file.
bool copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A record as the editor sends it: without the file's last line end.
bool copy_record(const QString& from, const QString& to)
{
    QFile out(to);
    // write returns -1 on an error and otherwise the number of bytes, so 0 for an empty record
    // still counts as success.
    return out.open(QIODevice::WriteOnly) && out.write(read(from).trimmed().toUtf8()) >= 0;
}

// The top-level element names of a screens information text, in order:
// each element is written whole and followed by a newline.
QStringList element_names(const QString& text)
{
    // In <a>1</a> followed by a newline, the name is a, its end tag starts at 4, and 4 + 1 + 3 = 8
    // is the position just after the element. Jumping there skips nested elements, so only the
    // outer names are listed. Text that doesn't start with a tag, or a tag without its end, stops
    // the walk with the names found so far.
    QStringList names;
    int at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char('<'))
    {
        const int close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            break;
        const QString name = text.mid(at + 1, close - at - 1);
        const int end = text.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), close);
        if (end < 0)
            break;
        names << name;
        at = end + name.size() + 3;
        while (at < text.size() && text.at(at) == QLatin1Char('\n'))
            ++at;
    }
    return names;
}

// The scoring fixture names its record content.txt, the others as the server does.
QString content_file(const QString& folder)
{
    const QString plain = folder + QStringLiteral("/content.txt");
    return QFile::exists(plain) ? plain : folder + QStringLiteral("/content_record.txt");
}

// A run data file holds one run, or several each in a "run" element.
QStringList runs_of(const QString& text)
{
    const bw_tag_record file(text);
    QStringList runs;
    // read_tag_at moves the position past the element it returns, which is what lets the loop
    // advance. An empty result ends it, so a run element without content would end the list too.
    qint64 at = 0;
    for (QString run = file.read_tag_at(QStringLiteral("run"), at); !run.isEmpty(); run = file.read_tag_at(QStringLiteral("run"), at))
        runs << run;
    // Without run elements the whole text counts as the single run, so the list returned is never
    // empty.
    if (runs.isEmpty())
        runs << text;
    return runs;
}

// Shared by the _data slots of the tests that run per fixture. The folder serves both as the row's
// name and as the key for built_for.
void add_fixture_rows()
{
    QTest::addColumn<QString>("fixture");
    for (const char* name : fixture_folders)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Collects the distinct placeholders, so order and repetition don't count. The match is greedy and
// underscores belong to the name: two placeholders need some other character between them, or they
// are found as one.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("__[a-z_0-9]+__"));
    QSet<QString> found;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(0));
    return found;
}
}

class tst_scoring_fixture : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, and runs none of them if it fails. The tests
    // can therefore rely on a build for each fixture.
    void initTestCase();
    void screens_info_as_written_by_hand_data() { add_fixture_rows(); }
    void screens_info_as_written_by_hand();
    void results_texts_hold_the_elements_data() { add_fixture_rows(); }
    void results_texts_hold_the_elements();
    void run_data_fits_the_pages_data() { add_fixture_rows(); }
    void run_data_fits_the_pages();
    void run_data_lines_up_data();
    void run_data_lines_up();

private:
    // The built screens information of the row's fixture (empty when its
    // build gave none).
    QString built_for(const QString& fixture);

    // Holds one numbered subfolder of build input per fixture and is deleted with the test object.
    QTemporaryDir folder;
    // Screens information text by fixture folder, filled in initTestCase and only read afterwards.
    QMap<QString, QString> built;
};

void tst_scoring_fixture::initTestCase()
{
    QVERIFY(folder.isValid());
    int number = 0;
    for (const char* name : fixture_folders)
    {
        const QString fixture = QString::fromLatin1(name);
        const QString source = editor_data + QLatin1Char('/') + fixture;
        QVERIFY2(QDir(source + QStringLiteral("/screens")).exists(), name);
        // The fixtures get the folders 0/, 1/ and so on, because a fixture name may itself contain
        // a slash. The closing slash is needed, as file names are appended directly to base.
        const QString base = folder.path() + QLatin1Char('/') + QString::number(number++) + QLatin1Char('/');
        // mkpath creates the missing parents as well, so this makes both base and its screens
        // folder.
        QVERIFY(QDir().mkpath(base + QStringLiteral("screens")));
        QVERIFY(copy_record(content_file(source), base + QStringLiteral("content_record.txt")));
        for (const QString& file : QDir(source + QStringLiteral("/screens")).entryList(QDir::Files, QDir::Name))
            QVERIFY(copy_record(source + QStringLiteral("/screens/") + file, base + QStringLiteral("screens/") + file));
        QVERIFY(copy(inputs + QStringLiteral("/database_settings.txt"), base + QStringLiteral("database_settings.txt")));
        QVERIFY(copy(inputs + QStringLiteral("/specification.txt"), base + QStringLiteral("specification.txt")));

        bw_test_build_host host;
        // The input folders and the publishing type have to be set before start.
        host.fixture_folder = base;
        host.style_folder = inputs + QStringLiteral("/style/");
        host.publish_type = 5;
        host.start();
        QVERIFY2(host.wait_for_end(120000), name);
        // A build can end without success, so reaching the end and finishing are checked apart;
        // the host's failure text goes into the message.
        QVERIFY2(host.finished, qPrintable(fixture + QLatin1Char(' ') + host.failed_info));
        // file_names and file_data run in parallel: the position of a name is also the position of
        // its data.
        const int at = int(host.file_names.indexOf(QStringLiteral("screens_info")));
        QVERIFY2(at >= 0, name);
        const QString text = QString::fromUtf8(host.file_data.at(at));
        QVERIFY2(!text.isEmpty(), name);
        built.insert(fixture, text);
        // Kept beside the test for a look when a comparison fails.
        QFile out(QDir::currentPath() + QLatin1Char('/') + QString(fixture).replace(QLatin1Char('/'), QLatin1Char('_'))
                  + QStringLiteral("_screens_info.txt"));
        // A failure to write this copy is ignored, since no check reads it.
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
    }
    // run_data_lines_up asks for this fixture by name rather than through a row, so it has to stay
    // in fixture_folders.
    QVERIFY(built.contains(QStringLiteral("scoring")));
}

QString tst_scoring_fixture::built_for(const QString& fixture)
{
    // value returns an empty string for an unknown fixture and, unlike the index operator, adds no
    // entry to the map.
    return built.value(fixture);
}

void tst_scoring_fixture::screens_info_as_written_by_hand()
{
    QFETCH(QString, fixture);
    // This local text hides the member map of the same name for the rest of the method.
    const QString built = built_for(fixture);
    QVERIFY2(!built.isEmpty(), "the fixture built no screens information");
    const QString hand_text = read(editor_data + QLatin1Char('/') + fixture + QStringLiteral("/screens_info.txt"));
    const bw_tag_record hand(hand_text);
    const bw_tag_record build(built);
    const QStringList hand_names = element_names(hand_text);
    // Guards against a missing or malformed hand-written file: with no names the loop below would
    // pass without comparing anything.
    QVERIFY(hand_names.size() > 10);
    const QStringList built_names = element_names(built);
    // The hand-written file leaves out what the calculation never reads, but
    // what it holds stands in the build's order.
    int last = -1;
    for (const QString& name : hand_names)
    {
        const int position = int(built_names.indexOf(name));
        // A missing name has position -1 and fails as well, since last starts at -1. With a, b, c
        // built, the hand-written a, c gives 0 and 2 and passes, while c, a gives 2 and then 0 and
        // fails. A name written twice also fails, because indexOf finds the first place again.
        QVERIFY2(position > last, qPrintable(name));
        last = position;
        // The results texts come from the results template; their elements
        // are compared on their own.
        if (name == QLatin1String("results_text"))
            continue;
        QCOMPARE(build.get_tag(name), hand.get_tag(name));
    }
}

void tst_scoring_fixture::results_texts_hold_the_elements()
{
    QFETCH(QString, fixture);
    const QString built = built_for(fixture);
    QVERIFY2(!built.isEmpty(), "the fixture built no screens information");
    const bw_test_screens_info hand(read(editor_data + QLatin1Char('/') + fixture + QStringLiteral("/screens_info.txt")));
    const bw_test_screens_info build(built);
    const QStringList hand_texts = hand.results_texts();
    const QStringList built_texts = build.results_texts();
    // The sizes are compared first because the loop uses one index for both lists. It also needs
    // an element types entry for each hand-written results text.
    QCOMPARE(built_texts.size(), hand_texts.size());
    for (int s = 0; s < hand_texts.size(); ++s)
    {
        const QString where = QStringLiteral("page %1").arg(s);
        QCOMPARE(bw_test_screens_info::title(built_texts.at(s)), bw_test_screens_info::title(hand_texts.at(s)));
        const int elements = int(bw_test_screens_info::element_types(hand.element_types_entries().at(s)).size());
        // The upper bound is included, so a page with two element types is asked for the numbers
        // 0, 1 and 2. A number found in only one of the two texts fails before its options are
        // compared.
        for (int i = 0; i <= elements; ++i)
        {
            bool hand_found = false;
            bool built_found = false;
            const QStringList hand_options = bw_test_screens_info::options(hand_texts.at(s), i, &hand_found);
            const QStringList built_options = bw_test_screens_info::options(built_texts.at(s), i, &built_found);
            QVERIFY2(hand_found == built_found, qPrintable(where + QStringLiteral(" element %1").arg(i)));
            QCOMPARE(built_options, hand_options);
        }
        // Checked in one direction only: the built text may hold placeholders that the
        // hand-written one leaves out.
        const QSet<QString> built_placeholders = placeholders(built_texts.at(s));
        for (const QString& placeholder : placeholders(hand_texts.at(s)))
            QVERIFY2(built_placeholders.contains(placeholder), qPrintable(where + QLatin1Char(' ') + placeholder));
    }
}

void tst_scoring_fixture::run_data_fits_the_pages()
{
    QFETCH(QString, fixture);
    const QString built = built_for(fixture);
    QVERIFY2(!built.isEmpty(), "the fixture built no screens information");
    const QString source = editor_data + QLatin1Char('/') + fixture;
    const bw_test_screens_info info(built);
    const int pages = int(info.element_types_entries().size());
    // A preparation screen gets a page of its own, outside the question pages
    // that the run data counts.
    QStringList questions = bw_tag_record(read(content_file(source))).get_tag_list(QStringLiteral("screen_list"), QStringLiteral(","));
    for (const QString& file : QDir(source + QStringLiteral("/screens")).entryList(QDir::Files))
    {
        const bw_tag_record screen(read(source + QStringLiteral("/screens/") + file));
        if (screen.get_tag_int(QStringLiteral("screen_type")) == 1)
            questions.removeAll(screen.get_tag(QStringLiteral("bwid")));
    }
    QCOMPARE(questions.size(), pages);
    const QStringList runs = runs_of(read(source + QStringLiteral("/run_data.txt")));
    for (int r = 0; r < runs.size(); ++r)
    {
        const bw_tag_record data(runs.at(r));
        const QString where = QStringLiteral("run %1").arg(r);
        // As the calculation splits them.
        const QStringList answers = data.get_tag(QStringLiteral("qalist")).split(QStringLiteral("],["));
        QVERIFY2(answers.size() == pages, qPrintable(where));
        // Cutting at the closing bracket turns [100,0,50],[200,0,0] into two parts. The empty part
        // after the last bracket has to be skipped, or the count would be one too high.
        QVERIFY2(data.get_tag(QStringLiteral("screen_scores")).split(QLatin1Char(']'), Qt::SkipEmptyParts).size() == pages,
                 qPrintable(where));
        QVERIFY2(data.get_tag_list(QStringLiteral("screen_times"), QStringLiteral(",")).size() == pages, qPrintable(where));
        QVERIFY2(data.get_tag_list(QStringLiteral("screen_confidence"), QStringLiteral(",")).size() == pages,
                 qPrintable(where));
        for (int page = 0; page < pages; ++page)
        {
            QString own = answers.at(page);
            own.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            // An empty text still splits into one part, which would be counted as an answer, so a
            // page without answers is passed over.
            if (own.isEmpty())
                continue;
            const QList<int> types = bw_test_screens_info::element_types(info.element_types_entries().at(page));
            // One answer is expected per element type. Every comma separates answers, so an answer
            // can't contain one itself.
            QVERIFY2(own.split(QLatin1Char(',')).size() == types.size(), qPrintable(where + QStringLiteral(" page %1").arg(page)));
        }
    }
}

void tst_scoring_fixture::run_data_lines_up_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("minimum");

    // Unreadable or invalid JSON ends up as an empty array here, which the next check catches. The
    // row values have to be JSON strings, because toString gives an empty text for a number.
    const QJsonArray rows =
        QJsonDocument::fromJson(read(scoring + QStringLiteral("/answers.json")).toUtf8()).object().value(QStringLiteral("rows")).toArray();
    QVERIFY(!rows.isEmpty());
    const bw_tag_record runs(read(scoring + QStringLiteral("/run_data.txt")));
    int at = 0;
    for (const QJsonValue& value : rows)
    {
        const QJsonObject row = value.toObject();
        // Runs and rows are paired by order alone. With too few runs the later rows get an empty
        // run, which can't match the row name checked in the test; a run left over is caught after
        // the loop.
        const QString run = runs.read_tag_at(QStringLiteral("run"), at);
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << run << row.value(QStringLiteral("screen")).toString() << row.value(QStringLiteral("score")).toString()
            << row.value(QStringLiteral("maximum")).toString() << row.value(QStringLiteral("minimum")).toString();
    }
    QVERIFY2(runs.read_tag_at(QStringLiteral("run"), at).isEmpty(), "more runs than rows");
}

void tst_scoring_fixture::run_data_lines_up()
{
    QFETCH(QString, run);
    QFETCH(QString, screen);
    QFETCH(QString, score);
    QFETCH(QString, maximum);
    QFETCH(QString, minimum);

    const bw_tag_record data(run);
    // The run names its own row, so a run inserted or moved in only one of the two files shows up
    // here instead of as a wrong score.
    QCOMPARE(data.get_tag(QStringLiteral("row")), QString::fromUtf8(QTest::currentDataTag()));
    const bw_test_screens_info info(built_for(QStringLiteral("scoring")));
    // The row's screen is the page of its position in the content's screen list.
    const QStringList screen_list = bw_tag_record(read(scoring + QStringLiteral("/content.txt")))
                                        .get_tag_list(QStringLiteral("screen_list"), QStringLiteral(","));
    const int page = int(screen_list.indexOf(screen));
    // indexOf gives -1 for a screen that isn't in the list, and page is used as an index below.
    QVERIFY(page >= 0);
    const int pages = int(info.element_types_entries().size());
    // No preparation screens are taken out here, so the scoring fixture's list may name question
    // screens only.
    QCOMPARE(screen_list.size(), pages);

    // As the calculation splits them.
    const QStringList answers = data.get_tag(QStringLiteral("qalist")).split(QStringLiteral("],["));
    QCOMPARE(answers.size(), pages);
    const QStringList reported = data.get_tag(QStringLiteral("screen_scores")).split(QLatin1Char(']'), Qt::SkipEmptyParts);
    QCOMPARE(reported.size(), pages);
    QCOMPARE(data.get_tag_list(QStringLiteral("screen_times"), QStringLiteral(",")).size(), pages);
    QCOMPARE(data.get_tag_list(QStringLiteral("screen_confidence"), QStringLiteral(",")).size(), pages);

    QString own = answers.at(page);
    own.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QList<int> types = bw_test_screens_info::element_types(info.element_types_entries().at(page));
    // The tested page isn't passed over when empty: it needs as many answers as it has element
    // types.
    QCOMPARE(own.split(QLatin1Char(',')).size(), types.size());
    QString figures = reported.at(page);
    // Parts after the first begin with a comma and a bracket, which have to go together. Removing
    // only the bracket from ,[200,0,0 would leave a leading comma and give four parts instead of
    // three.
    figures.remove(QStringLiteral(",[")).remove(QLatin1Char('['));
    const QStringList parts = figures.split(QLatin1Char(','));
    QCOMPARE(parts.size(), 3);
    // The figures stand in the order maximum, minimum, score. They are compared as text, so
    // answers.json has to write them exactly as hundredths_to_decimal returns them.
    QCOMPARE(bw_tag_record::hundredths_to_decimal(parts.at(0)), maximum);
    QCOMPARE(bw_tag_record::hundredths_to_decimal(parts.at(1)), minimum);
    QCOMPARE(bw_tag_record::hundredths_to_decimal(parts.at(2)), score);
}

QTEST_GUILESS_MAIN(tst_scoring_fixture)
#include "tst_scoring_fixture.moc"
