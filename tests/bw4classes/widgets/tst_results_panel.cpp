/*
 * Builds results panels from a small tagged specification, fills them with tagged result texts and
 * compares the rows, bars and animations that come out. First build_panel creates the widgets in a
 * results_summary_widgets record, then fill_panel writes names, figures and bar values into it and
 * either hands the bars to an animation group or sets them directly. The helpers at the top write
 * the result texts, so a test varies just the number of categories or the explanation. The last
 * test also saves a picture of a filled panel.
 */
#include "bw_results.h"
#include "bw_splitter.h"
#include "bw_splitter_handle.h"
#include "results_report_widgets.h"
#include "question_analysis_widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// A page section with the texts the panel reads.
const QString page_spec =
    "<percent_correct_label>Percentage correct</percent_correct_label><pass_rate_label>Pass rate</pass_rate_label>"
    "<pass_cats_label>Pass categories</pass_cats_label><num_results_label>Number of results</num_results_label>"
    "<screen_cats_label>Screen categories</screen_cats_label><explanation_label>Explanation</explanation_label>"
    "<results_button_label>Individual results</results_button_label>"
    "<progress_bar_style_sheet>QProgressBar::chunk { background-color: __colour__; }</progress_bar_style_sheet>"
    "<default_green>#00aa00</default_green>";

// Bars run from 0 to 10000, so a bar value counts hundredths of a percent: 6450 stands for 64.5 %.
// Empty labels and colours are left out altogether, which lets a test check that the old name or
// colour stays.
QString figure(const QString& label, const QString& shown, int bar, const QString& colour = QString())
{
    QString text = "<figure>" + shown + "</figure><bar>" + QString::number(bar) + "</bar>";
    if (!label.isEmpty())
        text += "<label>" + label + "</label>";
    if (!colour.isEmpty())
        text += "<colour>" + colour + "</colour>";
    return text;
}

// A count of 0 leaves an empty list tag. Index i gives the name i + 1, the figure i * 10 and the
// bar i * 1000, so the second element is "Category 2", "10 %" and 1000. From the twelfth element
// on, the bar value exceeds the maximum of 10000.
QString categories(const QString& list, const QString& element, int count)
{
    QString text = "<" + list + ">";
    for (int i = 0; i < count; ++i)
        text += "<" + element + ">" + figure(QString("Category %1").arg(i + 1), QString("%1 %").arg(i * 10), i * 1000)
                + "</" + element + ">";
    return text + "</" + list + ">";
}

// Neither figure carries a label, and percent correct has no colour either, so the panel must keep
// what build_panel gave them.
QString results_text(int pass_categories, int screen_categories, const QString& explanation = QString())
{
    return "<percent_correct>" + figure(QString(), "64.5 %", 6450) + "</percent_correct>"
           + "<pass_rate>" + figure(QString(), "75 %", 7500, "#d08000") + "</pass_rate>"
           + categories("pass_categories", "pass_cat", pass_categories) + "<num_results>40</num_results>"
           + categories("screen_categories", "screen_cat", screen_categories)
           + "<explanation>" + explanation + "</explanation>";
}

// Asks isHidden and not isVisible, because the pages counted here are never shown, and a child of
// an unshown window is not visible even if nothing hid it. The name label stands for its whole
// row.
int shown_rows(const QList<results_figure_row>& rows)
{
    int shown = 0;
    for (const results_figure_row& row : rows)
        shown += row.name_label->isHidden() ? 0 : 1;
    return shown;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class tst_results_panel : public QObject
{
    Q_OBJECT

private slots:
    void new_records_are_empty();
    void build_panel_lays_out_the_rows();
    void category_counts_data();
    void category_counts();
    void bars_reach_their_values_when_the_group_ends();
    void without_a_group_bars_are_set_at_once();
    void colour_and_name_kept_when_absent();
    void explanation_row_height_data();
    void explanation_row_height();
    void fewer_categories_hide_the_surplus();
    void unbuilt_summary_changes_nothing();
    void filled_panel_picture();
};

// A record has to show by itself that nothing was built. The row number starts at -1 because 0
// would be a real grid row.
void tst_results_panel::new_records_are_empty()
{
    results_summary_widgets summary;
    QVERIFY(summary.panel.isNull());
    QVERIFY(summary.pass_category_rows.isEmpty());
    QCOMPARE(summary.explanation_row, -1);
    QVERIFY(summary.button_id.isEmpty());
    results_report_widgets report;
    QVERIFY(report.header.isNull());
    QVERIFY(report.header_extra.isNull());
    QCOMPARE(report.all_versions_first.explanation_row, -1);
    QVERIFY(report.content_id.isEmpty());
    question_analysis_widgets questions;
    QVERIFY(questions.handle.isNull());
    QVERIFY(questions.question_labels.isEmpty());
}

// Checks the state between build and fill: 5 pass and 100 screen category rows exist already but
// stay hidden until results need them, and the bars stand at 0 with the default green in place of
// __colour__.
void tst_results_panel::build_panel_lays_out_the_rows()
{
    QWidget page;
    bw_results results(&page);
    results_summary_widgets summary;
    // Must be set before build_panel, which passes it on to the results button.
    summary.button_id = "0_2";
    results.build_panel(summary, &page, bw_tag_record(page_spec));

    QVERIFY(summary.panel != nullptr);
    QCOMPARE(summary.panel->parentWidget(), &page);
    QCOMPARE(summary.grid->columnCount(), 3);
    QCOMPARE(summary.percent_correct.name_label->text(), QString("Percentage correct"));
    QCOMPARE(summary.pass_rate.name_label->text(), QString("Pass rate"));
    QCOMPARE(summary.pass_category_rows.size(), 5);
    QCOMPARE(summary.screen_category_rows.size(), 100);
    QVERIFY(summary.num_results.bar.isNull());
    QCOMPARE(summary.num_results.name_label->text(), QString("Number of results"));
    QVERIFY(summary.pass_categories_label->isHidden());
    QVERIFY(summary.screen_categories_label->isHidden());
    QCOMPARE(shown_rows(summary.pass_category_rows), 0);
    QCOMPARE(shown_rows(summary.screen_category_rows), 0);
    QVERIFY(summary.screen_category_rows.at(99).bar->isHidden());

    QProgressBar* bar = summary.percent_correct.bar;
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 10000);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(bar->maximumHeight(), 17);
    QCOMPARE(bar->styleSheet(), QString("QProgressBar::chunk { background-color: #00aa00; }"));

    // Rows in order: 2 figures, heading, 5 categories, number, heading, 100 categories,
    // explanation, button, footer, spacer.
    int row = -1, column = -1, row_span = 0, column_span = 0;
    const auto position = [&](QWidget* widget) {
        summary.grid->getItemPosition(summary.grid->indexOf(widget), &row, &column, &row_span, &column_span);
        return QList<int>{row, column, row_span, column_span};
    };
    QCOMPARE(position(summary.percent_correct.name_label), (QList<int>{0, 0, 1, 1}));
    QCOMPARE(position(summary.pass_rate.bar), (QList<int>{1, 2, 1, 1}));
    QCOMPARE(position(summary.pass_categories_label), (QList<int>{2, 0, 1, 1}));
    // Figures take rows 0 and 1, the heading row 2 and five categories rows 3 to 7, so the number
    // stands in row 8. The next heading in row 9 and a hundred categories in rows 10 to 109 put
    // the explanation in row 110. Another number of prebuilt rows would shift whatever follows
    // them.
    QCOMPARE(position(summary.num_results.value_label), (QList<int>{8, 1, 1, 1}));
    QCOMPARE(position(summary.explanation), (QList<int>{110, 1, 1, 2}));
    QCOMPARE(summary.explanation_row, 110);
    QVERIFY(summary.explanation->wordWrap());
    QCOMPARE(position(summary.results_button), (QList<int>{111, 1, 1, 2}));
    QCOMPARE(position(summary.footer_label), (QList<int>{112, 1, 1, 2}));
    QCOMPARE(summary.grid->rowStretch(113), 9);

    QCOMPARE(summary.results_button->text(), QString("Individual results"));
    QCOMPARE(summary.results_button->id, QString("0_2"));
    QCOMPARE(summary.results_button->value, 0);
}

void tst_results_panel::category_counts_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<int>("pass_rows");
    QTest::addColumn<int>("screen_rows");
    QTest::newRow("no categories") << results_text(0, 0) << 0 << 0;
    QTest::newRow("3 pass categories") << results_text(3, 2) << 3 << 2;
    // The panel can show as many categories as build_panel made rows for; the sixth and seventh
    // are dropped without an error.
    QTest::newRow("7 pass categories fill 5") << results_text(7, 0) << 5 << 0;
    QTest::newRow("120 screen categories fill 100") << results_text(0, 120) << 0 << 100;
    // Reading stops at the first empty element, so B behind the gap is not shown and one row
    // remains. The text also lacks percent_correct and pass_rate, which a fill has to cope with.
    QTest::newRow("an empty pass_cat ends the list")
        << "<pass_categories><pass_cat>" + figure("A", "1", 1) + "</pass_cat><pass_cat></pass_cat><pass_cat>"
               + figure("B", "2", 2) + "</pass_cat></pass_categories>"
        << 1 << 0;
}

// Each data row gets a fresh panel. With 3 pass and 2 screen categories the group holds 2 + 3 + 2
// = 7 animations. The two figures count even when the text lacks them: the row with the empty
// pass_cat expects 2 + 1 = 3.
void tst_results_panel::category_counts()
{
    QFETCH(QString, results);
    QFETCH(int, pass_rows);
    QFETCH(int, screen_rows);
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    // Declared after the page, so it is destroyed first and takes its animations along while their
    // bars still exist.
    QParallelAnimationGroup group;
    filler.fill_panel(summary, results, QPointer<QAnimationGroup>(&group), page_spec);
    QCOMPARE(shown_rows(summary.pass_category_rows), pass_rows);
    QCOMPARE(shown_rows(summary.screen_category_rows), screen_rows);
    QCOMPARE(summary.pass_categories_label->isHidden(), pass_rows == 0);
    QCOMPARE(summary.screen_categories_label->isHidden(), screen_rows == 0);
    // Two figures plus every bar of a filled category row.
    QCOMPARE(group.animationCount(), 2 + pass_rows + screen_rows);
    if (pass_rows > 1)
    {
        QCOMPARE(summary.pass_category_rows.at(1).name_label->text(), QString("Category 2"));
        QCOMPARE(summary.pass_category_rows.at(1).value_label->text(), QString("10 %"));
    }
}

// The old value 5000 shows that a fill puts the bar back to 0 before animating. The results then
// test the limits: a missing bar tag counts as 0, 25000 is cut to 10000 and -40 is raised to 0.
void tst_results_panel::bars_reach_their_values_when_the_group_ends()
{
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    summary.percent_correct.bar->setValue(5000);
    const QString results = "<percent_correct>" + figure(QString(), "100 %", 10000) + "</percent_correct>"
                            + "<pass_rate><figure>0 %</figure></pass_rate>"
                            + "<pass_categories><pass_cat>" + figure("High", "x", 25000) + "</pass_cat><pass_cat>"
                            + figure("Low", "y", -40) + "</pass_cat></pass_categories>";
    QPointer<QParallelAnimationGroup> group = new QParallelAnimationGroup;
    filler.fill_panel(summary, results, group, page_spec);
    QCOMPARE(summary.percent_correct.bar->value(), 0); // the bar starts empty
    QCOMPARE(group->duration(), 1000);
    auto* animation = qobject_cast<QPropertyAnimation*>(group->animationAt(0));
    QVERIFY(animation != nullptr);
    QCOMPARE(animation->propertyName(), QByteArray("value"));
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::InOutQuad);

    // A stopped property animation writes nothing to its bar, so the group is started before its
    // time is moved to the end.
    group->start();
    group->setCurrentTime(group->duration()); // the end, without waiting a second
    QCOMPARE(summary.percent_correct.bar->value(), 10000);
    QCOMPARE(summary.pass_rate.bar->value(), 0);
    QCOMPARE(summary.pass_category_rows.at(0).bar->value(), 10000); // clamped
    QCOMPARE(summary.pass_category_rows.at(1).bar->value(), 0);
    group->stop();
    // The group has no parent, so the test frees it; clear deletes the animations inside while the
    // bars still live.
    group->clear();
    delete group.data();
}

// With no group to run them, the bars must hold their final values as soon as fill_panel returns.
// The second half passes null, plain pointers and a guarded pointer of a derived group type.
void tst_results_panel::without_a_group_bars_are_set_at_once()
{
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    filler.fill_panel(summary, results_text(2, 0), QPointer<QAnimationGroup>(), page_spec);
    QCOMPARE(summary.percent_correct.bar->value(), 6450);
    QCOMPARE(summary.pass_rate.bar->value(), 7500);
    QCOMPARE(summary.pass_category_rows.at(1).bar->value(), 1000);
    QCOMPARE(summary.num_results.value_label->text(), QString("40"));
    QCOMPARE(summary.num_results.name_label->text(), QString("Number of results"));

    // Every form a page may hold its group in.
    filler.fill_panel(summary, results_text(0, 0), nullptr, page_spec);
    QCOMPARE(summary.percent_correct.bar->value(), 6450);
    QParallelAnimationGroup parallel;
    filler.fill_panel(summary, results_text(0, 0), &parallel, page_spec);
    filler.fill_panel(summary, results_text(0, 0), QPointer<QParallelAnimationGroup>(&parallel), page_spec);
    QSequentialAnimationGroup sequential;
    filler.fill_panel(summary, results_text(0, 0), &sequential, page_spec);
    // Two fills went into the parallel group and one into the sequential one, with two bars each:
    // 2 * 2 = 4, and 2. A fill adds to what the group holds, so emptying a reused group is up to
    // its owner.
    QCOMPARE(parallel.animationCount(), 4);
    QCOMPARE(sequential.animationCount(), 2);
}

// For names and colours a missing tag means keep, unlike a missing bar value, which counts as 0.
// The first fill sets #d08000 on the pass rate; the second brings the name Passed and no colour,
// so #d08000 stays; the third has a figure alone, so Passed stays while the value becomes 12 %.
void tst_results_panel::colour_and_name_kept_when_absent()
{
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    const QString sheet = "QProgressBar::chunk { background-color: __colour__; }";
    filler.fill_panel(summary, results_text(0, 0), QPointer<QAnimationGroup>(), sheet);
    QCOMPARE(summary.percent_correct.bar->styleSheet(), QString("QProgressBar::chunk { background-color: #00aa00; }"));
    QCOMPARE(summary.pass_rate.bar->styleSheet(), QString("QProgressBar::chunk { background-color: #d08000; }"));
    QCOMPARE(summary.percent_correct.name_label->text(), QString("Percentage correct"));

    filler.fill_panel(summary, "<pass_rate>" + figure("Passed", "10 %", 1000) + "</pass_rate>",
                      QPointer<QAnimationGroup>(), sheet);
    QCOMPARE(summary.pass_rate.bar->styleSheet(), QString("QProgressBar::chunk { background-color: #d08000; }"));
    QCOMPARE(summary.pass_rate.name_label->text(), QString("Passed"));
    filler.fill_panel(summary, "<pass_rate><figure>12 %</figure></pass_rate>", QPointer<QAnimationGroup>(), sheet);
    QCOMPARE(summary.pass_rate.name_label->text(), QString("Passed"));
    QCOMPARE(summary.pass_rate.value_label->text(), QString("12 %"));
}

// An empty text and one of 14 characters share the height 10, while 300 characters reach 30: a
// short explanation never collapses the row to nothing.
void tst_results_panel::explanation_row_height_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("height");
    QTest::newRow("300 characters") << 300 << 30;
    QTest::newRow("empty") << 0 << 10;
    QTest::newRow("14 characters") << 14 << 10;
}

void tst_results_panel::explanation_row_height()
{
    QFETCH(int, length);
    QFETCH(int, height);
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    summary.footer_label->setText("Retrieving the report...");
    filler.fill_panel(summary, results_text(0, 0, QString(length, 'e')), QPointer<QAnimationGroup>(), page_spec);
    QCOMPARE(summary.grid->rowMinimumHeight(summary.explanation_row), height);
    QCOMPARE(summary.explanation->text().size(), length);
    QVERIFY(summary.footer_label->text().isEmpty());
}

// Widgets are reused between fills, so a shorter second result has to hide what the first one
// showed: counted from 0, pass rows 2 to 4 and screen rows 4 to 29.
void tst_results_panel::fewer_categories_hide_the_surplus()
{
    QWidget page;
    bw_results filler(&page);
    results_summary_widgets summary;
    filler.build_panel(summary, &page, bw_tag_record(page_spec));
    filler.fill_panel(summary, results_text(5, 30), QPointer<QAnimationGroup>(), page_spec);
    QCOMPARE(shown_rows(summary.screen_category_rows), 30);
    filler.fill_panel(summary, results_text(2, 4), QPointer<QAnimationGroup>(), page_spec);
    QCOMPARE(shown_rows(summary.pass_category_rows), 2);
    QCOMPARE(shown_rows(summary.screen_category_rows), 4);
    // Row 10 was filled by the first result. Since shown_rows looks at the name label alone, the
    // bar and the figure are checked here.
    QVERIFY(summary.screen_category_rows.at(10).bar->isHidden());
    QVERIFY(summary.screen_category_rows.at(10).value_label->isHidden());
}

// Covers both ways a summary can lack widgets: never built, or built in a page that has since been
// destroyed. Either way fill_panel must return without adding animations, and add_figure_row must
// make no row for a summary that was not built.
void tst_results_panel::unbuilt_summary_changes_nothing()
{
    bw_results filler(nullptr);
    results_summary_widgets summary;
    QParallelAnimationGroup group;
    filler.fill_panel(summary, results_text(3, 3, "x"), QPointer<QParallelAnimationGroup>(&group), page_spec);
    QCOMPARE(group.animationCount(), 0);
    results_figure_row row;
    filler.add_figure_row(summary, row, "name", true, bw_tag_record(page_spec));
    QVERIFY(row.name_label.isNull());

    // Rows whose widgets went with their parent are skipped.
    {
        // The summary is declared outside and outlives this page, whose destructor deletes the
        // panel at the closing brace.
        QWidget page;
        filler.build_panel(summary, &page, bw_tag_record(page_spec));
    }
    filler.fill_panel(summary, results_text(3, 3, "x"), QPointer<QAnimationGroup>(&group), page_spec);
    QCOMPARE(group.animationCount(), 0);
}

// Needs specification.txt beside the program, and writes results_panel.png into the current
// directory. The other tests do without files and use page_spec.
void tst_results_panel::filled_panel_picture()
{
    // The installed texts, as a page would hold them in its section.
    bw_tag_record installed;
    QVERIFY(installed.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt"));
    const bw_tag_record spec(installed.get_tag("widgets_spec"));
    QVERIFY(spec.get_tag("progress_bar_style_sheet").contains("__colour__"));
    QVERIFY(!spec.get_tag("default_green").isEmpty());

    QWidget window;
    window.resize(560, 520);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new bw_splitter(&window);
    splitter->setOrientation(Qt::Vertical);
    layout->addWidget(splitter);
    auto* header = new QLabel("Results of Algebra 1");
    header->setAlignment(Qt::AlignCenter);
    splitter->addWidget(header);

    bw_results filler(&window);
    results_report_widgets report;
    report.current_all.button_id = "0_0";
    filler.build_panel(report.current_all, splitter, spec);
    splitter->addWidget(report.current_all.panel);
    // A splitter's handle n stands in front of its widget n. The header is widget 0 and the panel
    // widget 1, so handle 1 is the title bar above the panel.
    auto* handle = qobject_cast<bw_splitter_handle*>(splitter->handle(1));
    QVERIFY(handle != nullptr);
    handle->set_text_and_colour(spec.get_tag("current_all"), "e0ffe0");

    const QString results =
        "<percent_correct><label>Percentage correct</label><figure>64.5 %</figure><bar>6450</bar></percent_correct>"
        "<pass_rate><figure>75 %</figure><bar>7500</bar></pass_rate>"
        "<pass_categories><pass_cat><label>Distinction</label><figure>20 %</figure><bar>2000</bar>"
        "<colour>#3070d0</colour></pass_cat><pass_cat><label>Pass</label><figure>55 %</figure><bar>5500</bar></pass_cat>"
        "<pass_cat><label>Fail</label><figure>25 %</figure><bar>2500</bar><colour>#d04040</colour></pass_cat>"
        "</pass_categories><num_results>40</num_results>"
        "<screen_categories><screen_cat><label>Number</label><figure>80 %</figure><bar>8000</bar></screen_cat>"
        "<screen_cat><label>Shape</label><figure>45 %</figure><bar>4500</bar></screen_cat></screen_categories>"
        "<explanation>Forty results of the current version, all attempts counted.</explanation>";
    QPointer<QParallelAnimationGroup> group = new QParallelAnimationGroup(&window);
    filler.fill_panel(report.current_all, results, group, spec.get_tag("progress_bar_style_sheet"));
    group->start();
    group->setCurrentTime(group->duration());
    QCOMPARE(report.current_all.pass_category_rows.at(2).bar->value(), 2500);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grab(); // the first paint measures the title bar
    splitter->setSizes({40, 480});
    const QString path = QDir::current().filePath("results_panel.png");
    QVERIFY(window.grab().save(path));
    qInfo("Picture of a filled results panel: %s", qPrintable(path));
}

// Supplies main and the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_results_panel)
#include "tst_results_panel.moc"
