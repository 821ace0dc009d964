// The content page at 1,000 and 10,000 records (courses linking the items,
// 50 accounts, lenders and borrowers): set-up with its lender and borrower
// resolution, find and fill (plain and grouped), sorting by name, a
// push of 500 changes, and a global edit of every row with its save; each is
// the best of three runs. The growth from 1,000 to 10,000 should stay within
// 11 times (sorting 14 times), and a plain fill within 3 times a bare table
// filled with the same cells and a view button per row; showing an item
// within 2 times (only its lookups grow).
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

#include <cstdio>
#include <functional>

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

figures measure(int records)
{
    tables t(records);
    bw_page_content page(nullptr, page_text(), QString());
    page.resize(1000, 700);
    figures f;
    auto set_up = [&] {
        page.set_up_for_user(QStringLiteral("<user_title>C</user_title>"), 5, QStringLiteral("<account_id></account_id>"),
                             t.content.get(), t.edit.get(), t.groups.get(), t.accounts.get());
    };
    f.set_up = bench_best_of_three([] {}, set_up);
    int borrowed = 0;
    for (const content_entry& entry : page.content_list)
        borrowed += entry.record.get_tag_int(QStringLiteral("lend_settings")) == 0
                    && entry.record.get_tag(QStringLiteral("availability.mon")) == QLatin1String("1");
    if (borrowed == 0)
        std::printf("set-up resolved no borrower: the figures below do not measure it\n");
    auto grouped = [&](bool on) {
        const QSignalBlocker quiet(page.find_sort_by_course.check_box);
        page.find_sort_by_course.check_box->setChecked(on);
    };
    f.fill_plain = bench_best_of_three([&] { grouped(false); }, [&] { page.find_content_slot(); });
    f.fill_grouped = bench_best_of_three([&] { grouped(true); }, [&] { page.find_content_slot(); });
    grouped(false);
    page.find_content_slot();
    f.sort = bench_best_of_three([&] { page.found_table->sortItems(3, Qt::DescendingOrder); },
                           [&] { page.found_table->sortItems(2, Qt::AscendingOrder); });

    // An exam of the middle of the list, shown with its view and access tabs.
    const QString shown = QStringLiteral("c-%1").arg(records / 2 + 1);
    f.show = bench_best_of_three([&] { page.find_content_slot(); }, [&] { page.view_button_slot(shown); });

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
    f.push = bench_best_of_three([] {}, [&] { page.update_data(types, changes); });

    page.find_advanced_detail = 3;
    page.apply_find_detail_level();
    page.global_edit_what_to_change.combo_box->setCurrentIndex(
        page.global_edit_what_to_change.combo_box->findData(QStringLiteral("set_development_status")));
    page.global_edit_range.combo_box->setCurrentIndex(page.global_edit_range.combo_box->findData(QStringLiteral("all")));
    int value = 0;
    f.global_edit = bench_best_of_three(
        [&] {
            page.global_edit_development_status.combo_box->setCurrentIndex(value++ % 3);
        },
        [&] { page.global_edit_button_slot(true); });

    // A bare table of the same cells with a view button per row.
    QTableWidget bare(0, 7);
    bare.resize(1000, 700);
    // Like the page's fill, the bare one first drops the rows it showed.
    f.bare = bench_best_of_three([] {}, [&] {
        bench_fill_like(bare, *page.found_table, 6,
                        [&bare](int row) { return new bw_view_button(QString(), &bare, QString::number(row)); });
    });
    return f;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(bw_tag_record::program_folder());
    bench_yes_to_all answers;
    bw_ask_user::install(&answers);

    const figures small = measure(1000);
    const figures large = measure(10000);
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
    std::printf("%d target(s) missed\n", misses);
    bw_ask_user::install(nullptr);
    return misses == 0 ? 0 : 1;
}
