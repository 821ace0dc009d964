// Fuzzed plain clipboard text, enciphered as a copy would be, pasted into a
// shown screen that holds a few objects; what was pasted is copied and pasted
// once more. No crash, no leak, never more objects than the limit, and every
// object made by a paste has a well-formed id of its own.

#include "bw_screen.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace
{
QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_paste";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

const QString screen_record = QStringLiteral(
    "<bwid>S1</bwid><screen_type>0</screen_type><object_list>"
    "<bw_object-00000000-0000-4000-8000-000000000001><otype>2</otype><position><left>10</left><top>10</top>"
    "<width>40</width><height>40</height></position></bw_object-00000000-0000-4000-8000-000000000001>"
    "<bw_object-00000000-0000-4000-8000-000000000002><otype>9</otype><bwml>0<bws>0<bws>drag</bwml>"
    "<position><left>100</left><top>10</top><width>80</width><height>30</height></position><marks_array><sid>"
    "bw_object-00000000-0000-4000-8000-000000000001</sid><mk>100</mk><tg>2</tg></marks_array>"
    "</bw_object-00000000-0000-4000-8000-000000000002>"
    "</object_list>");

void check(bw_screen& screen)
{
    static const QRegularExpression form(QStringLiteral(
        "^bw_object-[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (screen.objects.size() > bw_screen::object_limit)
        std::abort();
    QSet<QString> ids;
    for (const QPointer<bw_object>& object : screen.objects)
    {
        if (!object || !form.match(object->id).hasMatch() || ids.contains(object->id))
            std::abort();
        ids.insert(object->id);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    bw_time_scale::set_factor(0.001);
    // A low limit: a few dozen objects reach it, where 500 took seconds per
    // input under the sanitizers.
    bw_screen::object_limit = 20;
    const QString plain = bw_tag_record::utf8_text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    auto* edit_scene = new QGraphicsScene(0, 0, 800, 600);
    auto* preview_scene = new QGraphicsScene(0, 0, 800, 600);
    {
        auto* screen = new bw_screen(nullptr, screen_record, QString(), QString(), edit_scene, preview_scene, "C1 S", false);
        screen->show_screen(true);
        bw_encrypt cipher;
        cipher.initialize();
        if (cipher.not_initialized)
            std::abort();
        QGuiApplication::clipboard()->setText(cipher.encrypt_text(plain));
        screen->paste_object();
        check(*screen);
        screen->copy_object(false);
        screen->paste_object();
        check(*screen);
        screen->paste_targets();
        screen->select_all();
        screen->copy_object(true);
        check(*screen);
        screen->show_screen(false);
        delete screen;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete edit_scene;
    delete preview_scene;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
