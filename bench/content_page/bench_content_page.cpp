// The content page at 1,000 and 10,000 records (courses linking the items,
// 50 accounts, lenders and borrowers): set-up with its lender and borrower
// resolution, find and fill (plain and grouped), sorting by name, a push of
// 500 changes, and a global edit of every row with its save; each figure is
// the best of three runs, from the median of three rounds taken at both sizes.
// The growth from 1,000 to 10,000 should stay within 11 times (sorting 14
// times), and a plain fill within 3 times a bare table filled with the same
// cells and a view button per row; showing an item within 2 times (only its
// lookups grow).
#include "bench_prelude.h"
#include "bw_ask_user.h"
#include "bw_page_content.h"
#include "bw_table.h"
#include "bw_view_button.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
struct tables : bench_tables
{
    std::unique_ptr<bw_table> content, edit, groups, accounts;

    explicit tables(int records)
    {
        QStringList items;
        const int courses = records / 20;
        for (int i = 0; i < records; ++i)
        {
            const bool course = i < courses;
            QString linked;
            if (course)
            {
                for (int k = 0; k < 19; ++k)
                    linked += QStringLiteral("<c>c-%1</c>").arg(courses + i * 19 + k);
            }
            // One test in 50 lends its settings; every other test borrows
            // three kinds of them from one, so set-up resolves both.
            QString lending;
            if (!course && i % 50 == 0)
                lending = QStringLiteral("<lend_settings>1</lend_settings><availability><mon>1</mon></availability>"
                                         "<pass_rules><r1>50</r1></pass_rules><bwcats><cat_list>k1</cat_list>"
                                         "<k1><cat_name>Lent</cat_name></k1></bwcats>");
            else if (!course && i % 2 == 1)
                lending = QStringLiteral("<availability_borrow>c-%1</availability_borrow>"
                                         "<access_borrow>c-%1</access_borrow><pass_rules_borrow>c-%1</pass_rules_borrow>")
                              .arg(qMax((courses + 49) / 50 * 50, i / 50 * 50));
            items.append(QStringLiteral("<bwid>c-%1</bwid><name>Item %2</name><c_type>%3</c_type><status>1</status>"
                                        "<version0>v</version0><account_id><a>ac-%4</a></account_id>"
                                        "<description>A description of some length for item %1</description>"
                                        "<linked_content>%5</linked_content>")
                             .arg(i)
                             .arg((i * 7919) % records, 6, 10, QLatin1Char('0'))
                             .arg(course ? 0 : 1 + i % 3)
                             .arg(i % 50)
                             .arg(linked)
                         + lending);
        }
        QStringList account_records;
        for (int a = 0; a < 50; ++a)
            account_records.append(QStringLiteral("<bwid>ac-%1</bwid><name>Account %1</name>").arg(a));
        make(content, "content_records", items, 1000);
        make(edit, "content_edit", {}, 1000);
        make(groups, "usergroups", {}, 1000);
        make(accounts, "accounts", account_records, 1000);
    }
};

QString page_text()
{
    return QStringLiteral("<content_spec>") + bench_installed_tag(QStringLiteral("content_spec"))
           + QStringLiteral("</content_spec><application_title>Bench</application_title>");
}

struct figures
{
    double set_up = 0, fill_plain = 0, fill_grouped = 0, sort = 0, push = 0, global_edit = 0, bare = 0, show = 0;
};

// One page over tables of its own, with the state its measures leave.
struct page_run
{
    int records;
    tables t;
    bw_page_content page;
    QTableWidget bare;
    figures f;
    int value = 0;
    // The last command the page sent, read after the measures.
    QString sent;

    explicit page_run(int count)
        : records(count), t(count), page(nullptr, page_text(), QString()), bare(0, 7)
    {
        page.resize(1000, 700);
        bare.resize(1000, 700);
        QObject::connect(&page, &bw_page_content::call_to_connection_signal,
                         [this](const QString& command, int) { sent = command; });
    }

    void set_up()
    {
        page.set_up_for_user(QStringLiteral("<user_title>C</user_title>"), 5, QStringLiteral("<account_id></account_id>"),
                             t.content.get(), t.edit.get(), t.groups.get(), t.accounts.get());
    }

    void grouped(bool on)
    {
        const QSignalBlocker quiet(page.find_sort_by_course.check_box);
        page.find_sort_by_course.check_box->setChecked(on);
    }

    void check_borrowers() const
    {
        int borrowed = 0;
        for (const content_entry& entry : page.content_list)
            borrowed += entry.record.get_tag_int(QStringLiteral("lend_settings")) == 0
                        && entry.record.get_tag(QStringLiteral("availability.mon")) == QLatin1String("1");
        if (borrowed == 0)
            std::printf("set-up resolved no borrower at %d records: the figures below do not measure it\n", records);
    }

    // Each global edit sets another value on every item: its save sends them all.
    bool check_global_edit() const
    {
        const int blocks = int(sent.count(QStringLiteral("<bwid>")));
        if (blocks == records)
            return true;
        std::printf("the global edit's save sent %d of %d items at %d records: its figure does not measure it\n",
                    blocks, records, records);
        return false;
    }

    // An exam of the middle of the list, shown with its view and access tabs.
    QString shown() const { return QStringLiteral("c-%1").arg(records / 2 + 1); }

    void push()
    {
        QStringList types;
        QStringList changes;
        for (int i = 0; i < 500; ++i)
        {
            types.append(QStringLiteral("content_records"));
            changes.append(QStringLiteral("<bwid>c-%1</bwid><tags_changed><tag>name</tag><tag>status</tag></tags_changed>"
                                          "<data_changed><name>Pushed %1</name><status>%2</status></data_changed>")
                               .arg((i * 37) % records)
                               .arg(i % 2));
        }
        page.update_data(types, changes);
    }

    void choose_global_edit()
    {
        page.find_advanced_detail = 3;
        page.apply_find_detail_level();
        page.global_edit_what_to_change.combo_box->setCurrentIndex(
            page.global_edit_what_to_change.combo_box->findData(QStringLiteral("set_development_status")));
        page.global_edit_range.combo_box->setCurrentIndex(
            page.global_edit_range.combo_box->findData(QStringLiteral("all")));
    }

    // A bare table of the same cells with a view button per row; like the
    // page's fill, it first drops the rows it showed.
    void fill_bare()
    {
        bench_fill_like(bare, *page.found_table, 6,
                        [this](int row) { return new bw_view_button(QString(), &bare, QString::number(row)); });
    }
};

// The best of three runs at 1,000 records, then at 10,000, three rounds over;
// the figures are those of the round whose ratio is the median. The machine's
// speed moves while the benchmark runs: a ratio of figures taken far apart
// measured that as much as the growth.
void measure(page_run& small, page_run& large, double figures::*field, const std::function<void(page_run&)>& prepare,
             const std::function<void(page_run&)>& work)
{
    std::vector<std::pair<double, double>> rounds;
    for (int round = 0; round < 3; ++round)
    {
        const double a = bench_best_of_three([&] { prepare(small); }, [&] { work(small); });
        const double b = bench_best_of_three([&] { prepare(large); }, [&] { work(large); });
        rounds.emplace_back(a, b);
    }
    std::sort(rounds.begin(), rounds.end(), [](const auto& x, const auto& y) {
        return x.second / qMax(x.first, 0.001) < y.second / qMax(y.first, 0.001);
    });
    small.f.*field = rounds[1].first;
    large.f.*field = rounds[1].second;
}

void measure_all(page_run& small, page_run& large)
{
    const auto nothing = [](page_run&) {};
    measure(small, large, &figures::set_up, nothing, [](page_run& r) { r.set_up(); });
    small.check_borrowers();
    large.check_borrowers();
    const auto find = [](page_run& r) { r.page.find_content_slot(); };
    measure(small, large, &figures::fill_plain, [](page_run& r) { r.grouped(false); }, find);
    measure(small, large, &figures::fill_grouped, [](page_run& r) { r.grouped(true); }, find);
    for (page_run* r : {&small, &large})
    {
        r->grouped(false);
        r->page.find_content_slot();
    }
    measure(small, large, &figures::sort, [](page_run& r) { r.page.found_table->sortItems(3, Qt::DescendingOrder); },
            [](page_run& r) { r.page.found_table->sortItems(2, Qt::AscendingOrder); });
    measure(small, large, &figures::show, find, [](page_run& r) { r.page.view_button_slot(r.shown()); });
    measure(small, large, &figures::push, nothing, [](page_run& r) { r.push(); });
    small.choose_global_edit();
    large.choose_global_edit();
    measure(small, large, &figures::global_edit,
            [](page_run& r) { r.page.global_edit_development_status.combo_box->setCurrentIndex(r.value++ % 3); },
            [](page_run& r) { r.page.global_edit_button_slot(true); });
    measure(small, large, &figures::bare, nothing, [](page_run& r) { r.fill_bare(); });
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(bw_tag_record::program_folder());
    bench_yes_to_all answers;
    bw_ask_user::install(&answers);

    page_run small_run(1000);
    page_run large_run(10000);
    measure_all(small_run, large_run);
    const figures& small = small_run.f;
    const figures& large = large_run.f;
    struct row
    {
        const char* name;
        double a, b, limit;
    };
    const row rows[] = {{"set-up, lenders, borrowers", small.set_up, large.set_up, 11},
                        {"find and fill, plain", small.fill_plain, large.fill_plain, 11},
                        {"find and fill, grouped", small.fill_grouped, large.fill_grouped, 11},
                        {"sort by name", small.sort, large.sort, 14},
                        {"push of 500 changes", small.push, large.push, 11},
                        {"showing an item", small.show, large.show, 2},
                        {"global edit and save", small.global_edit, large.global_edit, 11}};
    int misses = 0;
    std::printf("allocator: %s\n", bench_allocator());
    std::printf("%-26s %12s %12s %8s %8s\n", "content page (best of 3)", "1,000 ms", "10,000 ms", "ratio", "limit");
    for (const row& r : rows)
    {
        const double ratio = r.b / qMax(r.a, 0.001);
        const bool miss = ratio > r.limit;
        misses += miss ? 1 : 0;
        std::printf("%-26s %12.2f %12.2f %8.2f %8.0f%s\n", r.name, r.a, r.b, ratio, r.limit, miss ? "  MISSED" : "");
    }
    for (const auto& [count, f] : {std::pair<int, figures>{1000, small}, std::pair<int, figures>{10000, large}})
    {
        const double ratio = f.fill_plain / qMax(f.bare, 0.001);
        const bool miss = ratio > 3;
        misses += miss ? 1 : 0;
        std::printf("plain fill of %d against a bare table: %.2f ms / %.2f ms = %.2f (limit 3)%s\n", count,
                    f.fill_plain, f.bare, ratio, miss ? "  MISSED" : "");
    }
    for (const page_run* r : {&small_run, &large_run})
        misses += r->check_global_edit() ? 0 : 1;
    std::printf("%d target(s) missed\n", misses);
    bw_ask_user::install(nullptr);
    return misses == 0 ? 0 : 1;
}
