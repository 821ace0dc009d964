// The users page at 1,000 and 10,000 made-up people in a real local table,
// each figure the best of three runs:
//   set-up within 3 times reading the same records alone at 10,000 people,
//   and within 7 times at 1,000: there the figure is mostly a fixed share
//   (the page's widgets and the find that fills its table, about 1.2 ms)
//   against reading 1,000 records, which takes about 0.28 ms since a read
//   stopped building an error message each time; it measured 4.5 to 6 and a
//   figure past 7 is a regression;
//   a find (limit 300) at 10,000 within 12 times the same at 1,000;
//   a find with the limit raised to every row within 2 times filling a plain
//   table with the same rows and one plain button each;
//   an any-text find within 2 times reading and lower-casing every record alone;
//   an echo of 1,000 one-tag changes at 10,000 within 1.5 times at 1,000.
#include "bench_prelude.h"
#include "bw_ask_user.h"
#include "bw_page_users.h"
#include "bw_table.h"
#include "bw_test_people.h"
#include "bw_view_button.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace
{
struct tables : bench_tables
{
    std::unique_ptr<bw_table> users, accounts, groups, content;

    explicit tables(int people)
    {
        make(users, "users", bw_test_people::users(people), 100);
        make(accounts, "accounts", bw_test_people::accounts(), 100);
        make(groups, "usergroups", bw_test_people::groups(), 100);
        make(content, "content_records", bw_test_people::content(), 100);
    }
};

QString page_text()
{
    return bench_installed_tag(QStringLiteral("user_spec")) + QStringLiteral("<application_title>Bench</application_title>");
}

struct figures
{
    double set_up = 0, read_alone = 0, find = 0, find_all = 0, plain_fill = 0, view_fill = 0, any_text = 0,
           lower_alone = 0, echo = 0;
};

figures measure(int people)
{
    tables t(people);
    bw_page_users page(nullptr, page_text(), QString());
    page.resize(1100, 700);
    figures f;
    QString settings = bw_test_people::type_titles();
    auto set_up = [&] {
        page.set_up_for_user(settings, 5, QStringLiteral("<bwid>u-owner</bwid>"), t.users.get(), t.accounts.get(),
                             t.groups.get(), t.content.get());
    };
    f.set_up = bench_best_of_three([] {}, set_up);
    qint64 sink = 0;
    f.read_alone = bench_best_of_three([] {}, [&] {
        for (qint64 row = 0; row < t.users->row_count; ++row)
            sink += t.users->get_record_at(row).size();
    });

    f.find = bench_best_of_three([] {}, [&] { page.find_users_slot(); });

    page.find_any_text.line_edit->setText(QStringLiteral("lowmere college"));
    f.any_text = bench_best_of_three([] {}, [&] { page.find_users_slot(); });
    page.find_any_text.line_edit->clear();
    f.lower_alone = bench_best_of_three([] {}, [&] {
        for (qint64 row = 0; row < t.users->row_count; ++row)
            sink += t.users->get_record_at(row).toLower().contains(QStringLiteral("lowmere college")) ? 1 : 0;
    });

    settings += QStringLiteral("<number_of_users_to_return_in_a_search>") + QString::number(people)
                + QStringLiteral("</number_of_users_to_return_in_a_search>");
    set_up();
    f.find_all = bench_best_of_three([] {}, [&] { page.find_users_slot(); });
    QTableWidget plain(0, 9);
    plain.resize(1100, 700);
    f.plain_fill = bench_best_of_three([] {}, [&] {
        bench_fill_like(plain, *page.found_table, 8, [&plain](int) { return new QPushButton(&plain); });
    });
    // The same with the page's own view buttons, to tell the button's share.
    f.view_fill = bench_best_of_three([] {}, [&] {
        bench_fill_like(plain, *page.found_table, 8,
                        [&plain](int row) { return new bw_view_button(QString(), &plain, QString::number(row)); });
    });

    // The echo lands on a found table of the usual size.
    settings = bw_test_people::type_titles();
    set_up();
    QStringList types;
    QStringList changes;
    int round = 0;
    f.echo = bench_best_of_three(
        [&] {
            types.clear();
            changes.clear();
            ++round;
            for (int i = 0; i < 1000; ++i)
            {
                types.append(QStringLiteral("users"));
                changes.append(QStringLiteral("<bwid>%1</bwid><tags_changed><tag>last_name</tag></tags_changed>"
                                              "<data_changed><last_name>Echo %2</last_name></data_changed>")
                                   .arg(bw_test_people::user_bwid((i * 7) % people))
                                   .arg(round));
            }
        },
        [&] { page.update_data(types, changes); });
    if (sink == -1)
        std::printf("\n");
    return f;
}

bool report(const char* what, double a, double b, double limit, const char* against)
{
    const double ratio = a / qMax(b, 0.001);
    const bool miss = ratio > limit;
    std::printf("%-44s %10.2f ms %-30s %10.2f ms  ratio %6.2f  limit %4.1f%s\n", what, a, against, b, ratio, limit,
                miss ? "  MISSED" : "");
    return miss;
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
    int misses = 0;
    std::printf("users page, best of 3 runs, allocator: %s\n", bench_allocator());
    for (const auto& [count, f] : {std::pair<int, figures>{1000, small}, std::pair<int, figures>{10000, large}})
    {
        std::printf("-- %d people\n", count);
        // At 1,000 people the set-up's fixed share outweighs the reading (see above).
        misses += report("set-up", f.set_up, f.read_alone, count == 1000 ? 7 : 3, "against reading the records") ? 1 : 0;
        // Set-up ends with a find that fills the found table: its share on its own.
        std::printf("%-44s %10.2f ms (set-up less the find it runs, ratio %.2f)\n", "", f.set_up - f.find,
                    (f.set_up - f.find) / qMax(f.read_alone, 0.001));
        misses += report("find of every row", f.find_all, f.plain_fill, 2, "against a plain table") ? 1 : 0;
        std::printf("%-44s %10.2f ms (the plain table with view buttons instead)\n", "", f.view_fill);
        misses += report("any-text find", f.any_text, f.lower_alone, 2, "against lower-casing records") ? 1 : 0;
    }
    std::printf("-- growth from 1,000 to 10,000\n");
    misses += report("find, limit 300", large.find, small.find, 12, "against 1,000") ? 1 : 0;
    misses += report("echo of 1,000 one-tag changes", large.echo, small.echo, 1.5, "against 1,000") ? 1 : 0;
    std::printf("%d target(s) missed\n", misses);
    bw_ask_user::install(nullptr);
    return misses == 0 ? 0 : 1;
}
