/*
 * Lays out a results summary as a grid with columns for name, figure and bar, and later refills it
 * from a tagged text. build_panel has to come first: it makes the widgets, including a fixed stock
 * of hidden category rows, and fill_panel then only sets, shows and hides them. The widgets are
 * reached through the results_summary_widgets passed in, so one bw_results can serve several
 * summaries. Bars take their value at once or add an animation to the caller's group, which is not
 * started here.
 */
#include "bw_results.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QSpacerItem>

namespace
{

// The stock of rows is also the limit: with six pass categories in a results text, the first five
// are shown, because filling makes no new rows.
const int pass_category_count = 5;
const int screen_category_count = 100;
// Full scale of a bar, fine enough for smooth growth: a bar value of 7550 fills 75.5 percent of
// it.
const int bar_maximum = 10000;

// An empty grid still reports one row; the first row added goes to row 0.
int next_free_row(QGridLayout* grid)
{
    return grid->count() == 0 ? 0 : grid->rowCount();
}

// The row keeps its place in the grid, and fill_figure_row shows it again when there is a figure
// for it.
void hide_row(const results_figure_row& row)
{
    if (row.name_label != nullptr)
        row.name_label->hide();
    if (row.value_label != nullptr)
        row.value_label->hide();
    if (row.bar != nullptr)
        row.bar->hide();
}

QString bar_style(const QString& style_sheet, const QString& colour)
{
    // replace changes a string in place, so it works on a copy and the template keeps its
    // placeholder for the next colour.
    QString style = style_sheet;
    return style.replace("__colour__", colour);
}

} // namespace

bw_results::bw_results(QObject* parent) : QObject(parent)
{
}

void bw_results::add_figure_row(results_summary_widgets& summary, results_figure_row& row, QString name,
                                bool with_bar, bw_tag_record spec)
{
    if (summary.panel == nullptr || summary.grid == nullptr)
        return;
    // Taken once, before anything is added: the first widget placed raises the row count, and
    // name, figure and bar must share one row.
    const int r = next_free_row(summary.grid);
    // A widget the row already has is placed as it is, so name only counts for a new label.
    if (row.name_label == nullptr)
        row.name_label = new QLabel(name, summary.panel);
    summary.grid->addWidget(row.name_label, r, 0);
    if (row.value_label == nullptr)
        row.value_label = new QLabel(summary.panel);
    summary.grid->addWidget(row.value_label, r, 1);
    if (!with_bar)
        return;
    if (row.bar == nullptr)
        row.bar = new QProgressBar(summary.panel);
    summary.grid->addWidget(row.bar, r, 2);
    row.bar->setRange(0, bar_maximum);
    row.bar->setTextVisible(false);
    row.bar->setValue(0);
    row.bar->setMaximumHeight(17);
    // The default colour stands until a figure brings a colour of its own.
    row.bar->setStyleSheet(bar_style(spec.get_tag("progress_bar_style_sheet"), spec.get_tag("default_green")));
}

// The order of the calls is the order on screen, since each row goes below the last. The category
// lists should be empty on entry, because the new rows are appended to them.
void bw_results::build_panel(results_summary_widgets& summary, QWidget* parent, bw_tag_record spec)
{
    // -1 stands for no explanation row; fill_panel sets a row height only from 0 up.
    summary.explanation_row = -1;
    summary.panel = new QWidget(parent);
    summary.grid = new QGridLayout(summary.panel);
    QGridLayout* grid = summary.grid;

    add_figure_row(summary, summary.percent_correct, spec.get_tag("percent_correct_label"), true, spec);
    add_figure_row(summary, summary.pass_rate, spec.get_tag("pass_rate_label"), true, spec);

    if (summary.pass_categories_label == nullptr)
        summary.pass_categories_label = new QLabel(spec.get_tag("pass_cats_label"), summary.panel);
    grid->addWidget(summary.pass_categories_label, next_free_row(grid), 0);
    // Stays hidden until fill_panel has filled at least one row below it.
    summary.pass_categories_label->hide();
    for (int i = 0; i < pass_category_count; ++i)
    {
        results_figure_row row;
        add_figure_row(summary, row, QString(), true, spec);
        hide_row(row);
        // The list holds a copy of the row that points to the same widgets; the panel, as their
        // parent, deletes them.
        summary.pass_category_rows.append(row);
    }

    add_figure_row(summary, summary.num_results, spec.get_tag("num_results_label"), false, spec);

    if (summary.screen_categories_label == nullptr)
        summary.screen_categories_label = new QLabel(spec.get_tag("screen_cats_label"), summary.panel);
    grid->addWidget(summary.screen_categories_label, next_free_row(grid), 0);
    summary.screen_categories_label->hide();
    for (int i = 0; i < screen_category_count; ++i)
    {
        results_figure_row row;
        add_figure_row(summary, row, QString(), true, spec);
        hide_row(row);
        summary.screen_category_rows.append(row);
    }

    int r = next_free_row(grid);
    if (summary.explanation_label == nullptr)
        summary.explanation_label = new QLabel(spec.get_tag("explanation_label"), summary.panel);
    // Aligned to the top so that the heading stays level with the first line when the explanation
    // wraps.
    grid->addWidget(summary.explanation_label, r, 0, Qt::AlignTop);
    if (summary.explanation == nullptr)
        summary.explanation = new QLabel(summary.panel);
    summary.explanation->setWordWrap(true);
    grid->addWidget(summary.explanation, r, 1, 1, 2, Qt::AlignTop);
    // Remembered because fill_panel sizes this row by the length of its text.
    summary.explanation_row = r;

    r = next_free_row(grid);
    // The button takes its id here, so button_id must be set before build_panel is called.
    if (summary.results_button == nullptr)
        summary.results_button =
            new bw_push_button(spec.get_tag("results_button_label"), summary.panel, summary.button_id, 0);
    grid->addWidget(summary.results_button, r, 1, 1, 2, Qt::AlignLeft);

    r = next_free_row(grid);
    if (summary.footer_label == nullptr)
        summary.footer_label = new QLabel(summary.panel);
    grid->addWidget(summary.footer_label, r, 1, 1, 2);

    // Stretch below the rows keeps them packed at the top.
    r = next_free_row(grid);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 0, 1, 3);
    grid->setRowStretch(r, 9);
}

void bw_results::fill_figure_row(results_figure_row& row, QString figure, QPointer<QAnimationGroup> group,
                                 QString style_sheet)
{
    const bw_tag_record record(figure);
    if (row.name_label != nullptr)
    {
        // An empty label keeps the present name, such as the one build_panel gave the
        // percent_correct row.
        const QString name = record.get_tag("label");
        if (!name.isEmpty())
            row.name_label->setText(name);
        row.name_label->show();
    }
    if (row.value_label != nullptr)
    {
        row.value_label->setText(record.get_tag("figure"));
        row.value_label->show();
    }
    if (row.bar == nullptr)
        return;
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 12000 becomes
    // 10000 and -5 becomes 0.
    const int target = int(qBound<qint64>(0, record.get_tag_int("bar", 0), bar_maximum));
    if (group != nullptr)
    {
        auto* animation = new QPropertyAnimation(row.bar, "value");
        animation->setStartValue(0);
        animation->setEndValue(target);
        animation->setDuration(1000);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        // The group takes ownership of the animation, so clearing the group deletes it.
        group->addAnimation(animation);
        // Empties the bar now; until the group is started it would otherwise still show the
        // previous result.
        row.bar->setValue(0);
    }
    else
    {
        row.bar->setValue(target);
    }
    const QString colour = record.get_tag("colour");
    if (!colour.isEmpty())
        row.bar->setStyleSheet(bar_style(style_sheet, colour));
    row.bar->show();
}

void bw_results::fill_panel(results_summary_widgets& summary, QString results,
                            QPointer<QParallelAnimationGroup> group, QString style_sheet)
{
    // Wrapped again as a guard of the base type. A group that is already gone arrives as null, and
    // the bars then take their values at once.
    fill_panel(summary, results, QPointer<QAnimationGroup>(group.data()), style_sheet);
}

void bw_results::fill_panel(results_summary_widgets& summary, QString results, QAnimationGroup* group,
                            QString style_sheet)
{
    fill_panel(summary, results, QPointer<QAnimationGroup>(group), style_sheet);
}

void bw_results::fill_panel(results_summary_widgets& summary, QString results, QPointer<QAnimationGroup> group,
                            QString style_sheet)
{
    const bw_tag_record record(results);
    fill_figure_row(summary.percent_correct, record.get_tag("percent_correct"), group, style_sheet);
    fill_figure_row(summary.pass_rate, record.get_tag("pass_rate"), group, style_sheet);

    // Every category row is hidden first, so none is left from a longer result: after five
    // categories and then two, rows three to five stay hidden.
    for (const results_figure_row& row : summary.screen_category_rows)
        hide_row(row);
    for (const results_figure_row& row : summary.pass_category_rows)
        hide_row(row);

    // One category list: its rows from the repeated elements, up to the first
    // missing or empty one; the heading only when a row was filled.
    auto fill_categories = [&](QList<results_figure_row>& rows, QLabel* heading, const QString& list_key,
                               const QString& element_key) {
        const bw_tag_record list(record.get_tag(list_key));
        int position = 0;
        int filled = 0;
        // filled is both the count and the next row to use: three elements fill rows 0 to 2 and
        // leave filled at 3, which shows the heading.
        while (filled < rows.size())
        {
            const QString figure = list.read_tag_at(element_key, position);
            if (figure.isEmpty())
                break;
            fill_figure_row(rows[filled], figure, group, style_sheet);
            ++filled;
        }
        if (heading != nullptr)
            heading->setVisible(filled > 0);
    };

    fill_categories(summary.pass_category_rows, summary.pass_categories_label, "pass_categories", "pass_cat");
    // This figure is plain text without inner tags or a bar, so it does not go through
    // fill_figure_row.
    if (summary.num_results.value_label != nullptr)
        summary.num_results.value_label->setText(record.get_tag("num_results"));
    fill_categories(summary.screen_category_rows, summary.screen_categories_label, "screen_categories",
                    "screen_cat");

    const QString explanation = record.get_tag("explanation");
    if (summary.explanation != nullptr)
        summary.explanation->setText(explanation);
    // The minimum height grows with the text: 300 characters give 300 / 15 + 10 = 30 pixels, an
    // empty text gives 10.
    if (summary.explanation_row >= 0 && summary.grid != nullptr)
        summary.grid->setRowMinimumHeight(summary.explanation_row, explanation.size() / 15 + 10);
    // Each fill empties the footer, so a text for it has to be set afterwards.
    if (summary.footer_label != nullptr)
        summary.footer_label->clear();
}
