#pragma once

// What the benchmarks share: the measures (median, best of three), running
// the event loop out between two measures, the installed specification, and
// local tables and screen records made for a run.

#include "bw_ask_user.h"

#include <QString>
#include <QTableWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class bw_table;

// Says yes to every question a page asks while it is measured.
class bench_yes_to_all : public bw_ask_user
{
public:
    bool question(QWidget*, QString, QString) override { return true; }
};

double bench_median(std::vector<double> values);

// "jemalloc" when the benchmark runs on it, as the editor does, else "glibc":
// figures of the two are not comparable.
const char* bench_allocator();

// The fastest of three runs of `work` in ms, `prepare` before each outside the
// measure; what the last action posted is handled before the next, as between
// two clicks of the running editor.
double bench_best_of_three(const std::function<void()>& prepare, const std::function<void()>& work);

// Runs the event loop for that long, deleting what was left for later
// (screens taken down finish on their timers).
void bench_settle(int milliseconds);

// A tag of the installed application specification.
QString bench_installed_tag(const QString& key);

// Fills `plain` with the texts of the first `columns` cells of every row of
// `found` and a widget of make_widget(row) in the column after them, first
// dropping the rows it showed, as a page's fill does: the bare table a page's
// fill is measured against.
template <typename widget_maker>
void bench_fill_like(QTableWidget& plain, const QTableWidget& found, int columns, widget_maker make_widget)
{
    const int rows = found.rowCount();
    plain.clearContents();
    plain.setRowCount(0);
    plain.setRowCount(rows);
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const QTableWidgetItem* source = found.item(row, column);
            plain.setItem(row, column, new QTableWidgetItem(source ? source->text() : QString()));
        }
        plain.setCellWidget(row, columns, make_widget(row));
    }
}

// Local tables of a run, each in a folder of its own, written in one batch.
struct bench_tables
{
    QTemporaryDir folder;

    bw_table* make(std::unique_ptr<bw_table>& t, const QString& name, const QStringList& records, int block_records);
};

// The content-edit table of the screens, enciphered as the editor keeps it, in that folder.
std::unique_ptr<bw_table> bench_content_edit_table(const QString& folder);

// A content-edit record of a screen of `objects` objects (20 by default),
// object i of type otype(i) at a spread position, its data ending with
// extra(i).
QString bench_screen_record(const QString& content_id, int screen, const std::function<int(int)>& otype,
                            const std::function<QString(int)>& extra, int objects = 20);
