// The screen change queue, saving and pushed updates, measured in one run:
// - recording 10,000 changes of one screen (1,000 tags, each changed ten
//   times) costs at most 11 times recording 1,000 (100 tags, ten times each);
// - saving 1,000 queued changes over 50 screens of 50 KB costs at most 3
//   times reading each queued tag once from its screen's saved data, and
//   saving 10,000 at most 11 times saving 1,000;
// - a pushed screen_list reversing 500 screens costs at most 11 times
//   reversing 50, and at most a tenth of opening the item of 500;
// - 1,000 pushed object changes cost at most 11 times 100.
// Medians of rounds of processor time; the ratios are printed, a miss is named and the program
// exits with a failure status.
#include "bench_prelude.h"
#include "bw_edit.h"
#include "bw_screen.h"
#include "bw_table.h"
#include "bw_tag_record.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

QString screen_record(const QString& content_id, int screen, int padding)
{
    return bench_screen_record(content_id, screen, [](int) { return 2; }, [padding](int) {
        return QStringLiteral("<note>") + QString(padding, QLatin1Char('x')) + QStringLiteral("</note>");
    });
}

// Processor time in ms: the machine may be shared while the bench runs, and
// a longer measure is more often put aside for another program than a short one.
double processor_ms()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double timed(const std::function<void()>& setup, const std::function<void()>& work, int rounds = 5)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        setup();
        const double start = processor_ms();
        work();
        times.push_back(processor_ms() - start);
    }
    return bench_median(times);
}

// Runs the event loop out of what an open left to it, as the running editor
// does before a push arrives; left waiting, those timers slow every later
// timer start of the program.
void settle()
{
    bench_settle(100);
}

int status = 0;

void report(const char* what, double ratio, double limit)
{
    std::printf("%s: %.2f (at most %.2f)\n", what, ratio, limit);
    if (ratio > limit)
    {
        std::printf("MISS: %s\n", what);
        status = 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("allocator: %s\n", bench_allocator());
    bw_time_scale::set_factor(0.01);

    const QString spec = bench_installed_tag(QStringLiteral("content_spec"));

    QTemporaryDir folder;
    const std::unique_ptr<bw_table> made_table = bench_content_edit_table(folder.path());
    bw_table& table = *made_table;
    // c-big: 50 screens of about 50 KB; c-50 and c-500 small screens.
    QHash<QString, QString> content;
    QHash<QString, QStringList> ids;
    table.begin_batch();
    for (const auto& item : {std::make_pair(QStringLiteral("c-big"), 50), std::make_pair(QStringLiteral("c-50"), 50),
                             std::make_pair(QStringLiteral("c-500"), 500)})
    {
        const int padding = item.first == QLatin1String("c-big") ? 2400 : 40;
        for (int s = 0; s < item.second; ++s)
        {
            table.write_record(screen_record(item.first, s, padding));
            ids[item.first] << QStringLiteral("screen-%1-%2").arg(item.first).arg(s);
        }
        content[item.first] = QStringLiteral("<bwid>") + item.first
                              + QStringLiteral("</bwid><name>Bench</name><c_type>1</c_type><cuid>b</cuid>"
                                               "<screen_size>800x600</screen_size><screen_list>")
                              + ids[item.first].join(QLatin1Char(',')) + QStringLiteral("</screen_list>");
    }
    table.end_batch();

    bw_edit editor(nullptr, spec, QString());
    editor.set_editable(true);
    editor.set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), QString(), &table,
                           {QStringLiteral("bw_special_template"), QStringLiteral("c-big"), QStringLiteral("c-50"),
                            QStringLiteral("c-500")});

    // Recording.
    editor.display_versions_and_screens(content[QStringLiteral("c-50")]);
    settle();
    const QString one = ids[QStringLiteral("c-50")].first();
    auto record = [&](int tags) {
        for (int round = 0; round < 10; ++round)
            for (int t = 0; t < tags; ++t)
                editor.add_change_to_queue(one, QStringLiteral("b 000"),
                                           QStringLiteral("bw_object-x%1.position.left").arg(t),
                                           QString::number(round), QString(), QString());
    };
    auto clear = [&]() {
        editor.change_sets.clear();
        editor.change_set_index.clear();
    };
    // Small amounts: each measure repeats its work, cleared in between.
    const double record_1000 = timed([]() {}, [&]() {
        for (int i = 0; i < 10; ++i)
        {
            clear();
            record(100);
        }
    }, 9);
    const double record_10000 = timed([]() {}, [&]() {
        for (int i = 0; i < 10; ++i)
        {
            clear();
            record(1000);
        }
    }, 9);
    std::printf("record 1,000 changes: %.2f ms, 10,000: %.2f ms\n", record_1000, record_10000);
    report("recording 10,000 / 1,000", record_10000 / record_1000, 11);

    // Saving.
    editor.display_versions_and_screens(content[QStringLiteral("c-big")]);
    settle();
    const QStringList big = ids[QStringLiteral("c-big")];
    auto queue = [&](int per_screen) {
        clear();
        for (const QString& bwid : big)
            for (int t = 0; t < per_screen; ++t)
                editor.add_change_to_queue(bwid, QStringLiteral("b"), QStringLiteral("t%1").arg(t),
                                           QStringLiteral("v"), QString(), QString());
    };
    const double save_1000 = timed([&]() { queue(20); }, [&]() { editor.check_for_screen_save(false); });
    const double save_10000 = timed([&]() { queue(200); }, [&]() { editor.check_for_screen_save(false); });
    QStringList sink;
    const double read_1000 = timed([&]() { queue(20); },
                                   [&]() {
                                       for (const screen_change_set& set : editor.change_sets)
                                       {
                                           bw_screen* screen = nullptr;
                                           for (const QPointer<bw_screen>& s : editor.version_list.first().screens)
                                               if (s && s->screen_id == set.bwid)
                                                   screen = s;
                                           for (const QString& tag : set.tags())
                                               sink << screen->saved_data.get_tag(tag);
                                       }
                                   });
    std::printf("save 1,000 changes: %.2f ms, 10,000: %.2f ms, reading 1,000 queued tags: %.2f ms\n", save_1000,
                save_10000, read_1000);
    report("saving 1,000 / reading them", save_1000 / read_1000, 3);
    report("saving 10,000 / 1,000", save_10000 / save_1000, 11);
    clear();

    // A pushed screen_list reversing the screens.
    auto reverse = [&](const QString& item) {
        QStringList order = editor.screen_list;
        std::reverse(order.begin(), order.end());
        editor.content_record.set_tag(QStringLiteral("screen_list"), order.join(QLatin1Char(',')));
        editor.update_content_edit(QStringLiteral("<bwid>") + item
                                   + QStringLiteral("</bwid><tags_changed><tag>screen_list</tag></tags_changed>"));
    };
    editor.display_versions_and_screens(content[QStringLiteral("c-50")]);
    settle();
    const double reverse_50 = timed([]() {}, [&]() {
        for (int i = 0; i < 20; ++i)
            reverse(QStringLiteral("c-50"));
    }, 9);
    const double open_500 = timed([&]() { editor.display_versions_and_screens(content[QStringLiteral("c-50")]); },
                                  [&]() { editor.display_versions_and_screens(content[QStringLiteral("c-500")]); }, 3);
    settle();
    const double reverse_500 = timed([]() {}, [&]() {
        for (int i = 0; i < 20; ++i)
            reverse(QStringLiteral("c-500"));
    }, 9) / 20;
    const double reverse_50_one = reverse_50 / 20;
    std::printf("reverse 50: %.2f ms, reverse 500: %.2f ms, open 500: %.2f ms\n", reverse_50_one, reverse_500, open_500);
    report("screen_list 500 / 50", reverse_500 / reverse_50_one, 11);
    report("screen_list 500 / opening 500", reverse_500 / open_500, 0.1);

    // Pushed object changes on one screen.
    const QString target = ids[QStringLiteral("c-500")].first();
    auto pushes = [&](int count) {
        for (int i = 0; i < count; ++i)
            editor.update_content_edit(
                QStringLiteral("<bwid>") + target
                + QStringLiteral("</bwid><tags_changed><tag>bw_object-%1-%2.position.left</tag></tags_changed>"
                                 "<data_changed><bw_object-%1-%2><position><left>%3</left></position></bw_object-%1-%2>"
                                 "</data_changed>")
                      .arg(0)
                      .arg(i % 20, 4, 10, QLatin1Char('0'))
                      .arg(i));
    };
    const double push_100 = timed([]() {}, [&]() { pushes(100); });
    const double push_1000 = timed([]() {}, [&]() { pushes(1000); });
    std::printf("push 100 object changes: %.2f ms, 1,000: %.2f ms\n", push_100, push_1000);
    report("pushed object changes 1,000 / 100", push_1000 / push_100, 11);
    return status;
}
