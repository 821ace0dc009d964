// A screen built from a fuzzed record and style, shown, run in the preview
// with its answers shown and its results text built, pushed a fuzzed
// "object_list", then undone, redone, discarded and disposed. Input: the
// record, the style settings and the pushed list, separated by lines "----".
// No crash, no leak, never more objects than the limit, and the list the
// screen writes names every object it holds.

#include "bw_screen.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QGraphicsScene>

#include <cstdint>
#include <cstdlib>

namespace
{
QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_screen";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void check(bw_screen& screen)
{
    if (screen.objects.size() > bw_screen::object_limit)
        std::abort();
    const QString list = screen.object_list_text();
    for (const QPointer<bw_object>& object : screen.objects)
        if (object && !list.contains("<" + object->id + ">"))
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    bw_time_scale::set_factor(0.001);
    // A low limit: a few dozen objects reach it, where 500 took seconds per
    // input under the sanitizers.
    bw_screen::object_limit = 20;
    const QString input = bw_tag_record::utf8_text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList parts = input.split(QStringLiteral("\n----\n"));
    const QString record = parts.value(0);
    const QString style = parts.value(1);
    const QString pushed = parts.value(2);

    auto* edit_scene = new QGraphicsScene(0, 0, 800, 600);
    auto* preview_scene = new QGraphicsScene(0, 0, 800, 600);
    {
        auto* screen = new bw_screen(nullptr, record, QString(), QString(), edit_scene, preview_scene, "C1 S", false);
        screen->set_style(QStringLiteral("/nonexistent/"), style);
        screen->show_screen(true);
        check(*screen);
        // The preview: runs, shown answers and the results text in each form.
        for (int mode : {3, 2, 3})
        {
            screen->set_run_mode(mode);
            screen->show_answers(2);
            screen->show_answers(2);
            screen->show_answers(0);
        }
        for (int display = 0; display < 4; ++display)
            screen->build_results_text(display % 2 == 1, display, display != 2, display != 1, false);
        screen->set_feedback_display(1);
        screen->set_feedback_display(0);
        screen->build_results_text(false, 0, false, false, true);
        screen->show_answers(2);
        check(*screen);
        const QString old_list = screen->current_data.get_tag("object_list");
        screen->push_undo_record(screen->screen_id, "object_list", pushed, "object_list", old_list);
        screen->update_data("object_list", pushed, true);
        check(*screen);
        screen->set_edit_point();
        screen->undo();
        check(*screen);
        screen->redo();
        check(*screen);
        screen->select_all();
        screen->align_left();
        screen->distribute_v();
        screen->group_objects();
        screen->delete_object();
        screen->discard_changes();
        check(*screen);
        screen->drag_image_data();
        screen->picture_image_data();
        screen->show_screen(false);
        delete screen;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete edit_scene;
    delete preview_scene;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
