// Opening a content item of 50 and of 500 screens of 20 objects each from the
// local content-edit table, measured in one run:
// - opening 500 screens costs at most 11 times opening 50;
// - opening 500 costs at most 1.5 times constructing the same 500 screens from
//   the same record texts alone (with the same style, on the same scenes).
// The screens of the item open before are disposed of outside the measurement.
// Medians of alternated rounds; the ratios are printed, a miss is named and
// the program exits with a failure status.
#include "bench_prelude.h"
#include "bw_edit.h"
#include "bw_screen.h"
#include "bw_table.h"
#include "bw_tag_record.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

QString screen_record(const QString& content_id, int screen)
{
    return bench_screen_record(
        content_id, screen, [](int i) { return i % 3 == 0 ? 1 : 2; },
        [](int i) {
            return i % 3 == 0 ? QStringLiteral("<bwml>0<bws>0<bws>Question text of the screen<bwb>1<bws>1<bws>More words</bwml>")
                              : QString();
        });
}

// Disposed screens go 50 ms (scaled) later; let every timer of theirs run.
void settle()
{
    bench_settle(200);
    // glibc's allocator sorts the chunks freed by a disposal at its next large
    // request (jemalloc has no such step); make that request here, so the
    // disposal's cost stays outside the measurement as said above, and not in
    // the next open.
    void* volatile block = std::malloc(4096);
    std::free(block);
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
    const QList<int> sizes{50, 500};
    QHash<int, QString> content;
    QHash<int, QStringList> texts;
    table.begin_batch();
    for (int n : sizes)
    {
        const QString id = QStringLiteral("c-%1").arg(n);
        QStringList list;
        for (int s = 0; s < n; ++s)
        {
            const QString text = screen_record(id, s);
            table.write_record(text);
            texts[n] << text;
            list << QStringLiteral("screen-%1-%2").arg(id).arg(s);
        }
        content[n] = QStringLiteral("<bwid>") + id + QStringLiteral("</bwid><name>Bench</name><c_type>1</c_type>"
                                                                 "<cuid>b</cuid><screen_size>800x600</screen_size><screen_list>")
                     + list.join(QLatin1Char(',')) + QStringLiteral("</screen_list>");
    }
    table.end_batch();

    bw_edit editor(nullptr, spec, QString());
    editor.set_editable(true);
    editor.set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), QString(), &table,
                           {QStringLiteral("bw_special_template"), QStringLiteral("c-50"), QStringLiteral("c-500")});

    const QString empty = QStringLiteral("<bwid>c-0</bwid><name>Empty</name><c_type>1</c_type><screen_list></screen_list>");
    std::vector<double> open_50, open_500, construct_500;
    const int rounds = 7;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round)
    {
        for (int n : sizes)
        {
            // The screens held before go first, outside the measurement.
            editor.display_versions_and_screens(empty);
            settle();
            timer.start();
            editor.display_versions_and_screens(content[n]);
            const double ms = timer.nsecsElapsed() / 1e6;
            (n == 50 ? open_50 : open_500).push_back(ms);
            settle();
        }
        // The same screens made from the same texts, nothing else.
        std::vector<bw_screen*> made;
        made.reserve(500);
        timer.start();
        for (const QString& text : qAsConst(texts[500]))
        {
            auto* screen = new bw_screen(&editor, text, editor.spec.data, editor.user_record.data, editor.edit_scene,
                                         editor.preview_scene, QStringLiteral("b ") + bw_tag_record(text).get_tag(QStringLiteral("screen_id")),
                                         false);
            screen->set_style(editor.visual_style_folder, editor.visual_style_settings.data);
            made.push_back(screen);
        }
        construct_500.push_back(timer.nsecsElapsed() / 1e6);
        for (bw_screen* screen : made)
            delete screen;
        settle();
    }

    const double m50 = bench_median(open_50);
    const double m500 = bench_median(open_500);
    const double alone = bench_median(construct_500);
    const double growth = m500 / m50;
    const double overhead = m500 / alone;
    std::printf("open 50 screens: %.1f ms, open 500 screens: %.1f ms, construct 500 alone: %.1f ms\n", m50, m500, alone);
    std::printf("500 / 50: %.2f (at most 11)\n", growth);
    std::printf("open 500 / construct 500: %.2f (at most 1.5)\n", overhead);
    int status = 0;
    if (growth > 11)
    {
        std::printf("MISS: opening 500 screens costs %.2f times opening 50\n", growth);
        status = 1;
    }
    if (overhead > 1.5)
    {
        std::printf("MISS: opening 500 screens costs %.2f times constructing them\n", overhead);
        status = 1;
    }
    return status;
}
