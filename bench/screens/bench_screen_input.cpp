// How loading a screen and pasting into one grow with the number of objects:
// a record of n shapes (each offset by one point from the last, as a long
// input may hold them) is loaded, shown, run in the preview, given a pushed
// object list of n shapes, undone, redone, aligned, grouped and deleted; and
// a clipboard of n shapes, and one of n answer objects, is pasted into a
// shown screen, then copied and pasted again (the screen keeps at most 500).
// Printed for 100, 200 and 400 objects with the ratio of 400 to 100; target:
// at most 6 for each (4 is linear), or the program fails.
#include "bw_encrypt.h"
#include "bw_screen.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGraphicsScene>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
QString shapes(int n, int shift)
{
    QString list;
    for (int i = 0; i < n; ++i)
    {
        const QString id = QStringLiteral("bw_object-%1").arg(i + shift);
        list += QStringLiteral("\n<") + id + QStringLiteral("><otype>2</otype><layer>1</layer><position><left>")
                + QString::number(i) + QStringLiteral("</left><top>") + QString::number(i % 7)
                + QStringLiteral("</top><width>80</width><height>30</height></position></") + id + QStringLiteral(">\n");
    }
    return list;
}

// n shapes, or n answer objects of the kinds that carry a marks panel.
QString clipboard(int n, bool answers)
{
    const int kinds[] = {4, 5, 7, 8, 9};
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QStringLiteral("<otype>") + QString::number(answers ? kinds[i % 5] : 2)
                     + QStringLiteral("</otype><position><left>") + QString::number(20 * (i % 30))
                     + QStringLiteral("</left><top>") + QString::number(20 * (i / 30))
                     + QStringLiteral("</top><width>20</width><height>20</height></position><new_object_id>__bw_ob_id_")
                     + QString::number(i) + QStringLiteral("__</new_object_id>");
    return parts.join(QStringLiteral("\n<bw_ob_divider>"));
}

double load_and_edit(int n)
{
    QGraphicsScene edit(0, 0, 800, 600);
    QGraphicsScene preview(0, 0, 800, 600);
    const QString record = QStringLiteral("<bwid>S3</bwid><object_list>") + shapes(n, 0) + QStringLiteral("</object_list>");
    const QString pushed = shapes(n, 100000);
    QElapsedTimer timer;
    timer.start();
    auto* screen = new bw_screen(nullptr, record, QString(), QString(), &edit, &preview, "C1 S", false);
    screen->set_style(QStringLiteral("/nonexistent/"), QStringLiteral("fff"));
    screen->show_screen(true);
    for (int mode : {3, 2, 3})
    {
        screen->set_run_mode(mode);
        screen->show_answers(2);
        screen->show_answers(0);
    }
    screen->build_results_text(false, 0, true, true, false);
    const QString old_list = screen->current_data.get_tag("object_list");
    screen->push_undo_record(screen->screen_id, "object_list", pushed, "object_list", old_list);
    screen->update_data("object_list", pushed, true);
    screen->set_edit_point();
    screen->undo();
    screen->redo();
    screen->select_all();
    screen->align_left();
    screen->distribute_v();
    screen->group_objects();
    screen->delete_object();
    screen->discard_changes();
    screen->show_screen(false);
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return timer.nsecsElapsed() / 1e9;
}

double paste_objects(int n, bool answers)
{
    QGraphicsScene edit(0, 0, 800, 600);
    QGraphicsScene preview(0, 0, 800, 600);
    auto* screen = new bw_screen(nullptr, QStringLiteral("<bwid>S1</bwid><object_list></object_list>"), QString(),
                                 QString(), &edit, &preview, "C1 S", false);
    screen->show_screen(true);
    bw_encrypt cipher;
    cipher.initialize();
    QGuiApplication::clipboard()->setText(cipher.encrypt_text(clipboard(n, answers)));
    QElapsedTimer timer;
    timer.start();
    screen->paste_object();
    screen->copy_object(false);
    screen->paste_object();
    const double seconds = timer.nsecsElapsed() / 1e9;
    screen->show_screen(false);
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

double paste(int n)
{
    return paste_objects(n, false);
}

double paste_answers(int n)
{
    return paste_objects(n, true);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bw_time_scale::set_factor(0.001);
    bool ok = true;
    for (const auto& [name, run] : {std::make_pair("load and edit", &load_and_edit), std::make_pair("paste", &paste),
                              std::make_pair("paste answer objects", &paste_answers)})
    {
        double at[3] = {};
        const int sizes[3] = {100, 200, 400};
        for (int k = 0; k < 3; ++k)
        {
            std::vector<double> rounds;
            for (int r = 0; r < 3; ++r)
                rounds.push_back(run(sizes[k]));
            at[k] = median(rounds);
        }
        const double ratio = at[0] > 0 ? at[2] / at[0] : 0;
        std::printf("%s: 100 objects %.3f s, 200 %.3f s, 400 %.3f s, ratio 400/100 %.2f (target at most 6)\n", name,
                    at[0], at[1], at[2], ratio);
        ok = ok && ratio <= 6;
    }
    return ok ? 0 : 1;
}
