// Pushed content-edit items, as the server sends them, applied to an opened
// item: nothing crashes, the updating flag comes back as it was, and every
// object a screen holds is named in that screen's object list.
//
// Input: the item text. A first byte 'u' clears the updating flag before the
// item is applied (an item arriving while the author edits).
#include "bw_edit.h"
#include "fuzz_editor_fixture.h"
#include "bw_object.h"
#include "bw_screen.h"
#include "bw_table.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

QString screen(int n)
{
    return QStringLiteral("<bwid>screen-%1</bwid><content_id>c-1</content_id><status>1</status><screen_id>00%1"
                          "</screen_id><object_list><bw_object-%1a><otype>2</otype><position><left>10</left>"
                          "<top>10</top><width>50</width><height>50</height></position></bw_object-%1a></object_list>")
        .arg(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_content_edit_push";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // A fresh editor per input, taken down before returning: the animations
    // its screens stop on the way out need Qt's own statics, which are gone
    // by the time statics of ours would be destroyed at exit.
    static fuzz_editor_fixture fixture;
    bw_time_scale::set_factor(0.01);
    fixture.set_up(screen, QStringLiteral("screen-1,screen-2,screen-3"),
                   QString());
    bw_edit& editor = *fixture.editor;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    bool flag = true;
    if (bytes.startsWith('u'))
    {
        flag = false;
        bytes.remove(0, 1);
    }
    editor.updating = flag;
    editor.update_content_edit(QString::fromUtf8(bytes));
    if (editor.updating != flag)
        std::abort();
    for (const version_entry& version : editor.version_list)
        for (const QPointer<bw_screen>& s : version.screens)
        {
            if (!s)
                continue;
            const QString list = s->current_data.get_tag(QStringLiteral("object_list"));
            for (const QPointer<bw_object>& object : s->objects)
                if (object && !list.contains(QLatin1Char('<') + object->id + QLatin1Char('>')))
                    std::abort();
        }
    fixture.tear_down();
    return 0;
}
