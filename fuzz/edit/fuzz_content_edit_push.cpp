// Pushed content-edit items, as the server sends them, applied to an opened
// item: nothing crashes, the updating flag comes back as it was, and every
// object a screen holds is named in that screen's object list.
//
// Input: the item text. A first byte 'u' clears the updating flag before the
// item is applied (an item arriving while the author edits).
#include "bw_edit.h"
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

struct editor_fixture
{
    QTemporaryDir folder;
    std::unique_ptr<bw_table> table;
    std::unique_ptr<bw_edit> editor;

    // Screens go as the editor lets them go: disposed, then deleted later.
    void tear_down()
    {
        if (editor)
        {
            editor->display_versions_and_screens(QStringLiteral("<bwid>c-0</bwid><c_type>1</c_type>"));
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 20)
            {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        editor.reset();
    }

    void set_up()
    {
        tear_down();
        table.reset();
        QDir(folder.path() + QStringLiteral("/content_edit")).removeRecursively();
        QDir().mkpath(folder.path() + QStringLiteral("/content_edit"));
        table = std::make_unique<bw_table>(nullptr, folder.path() + QStringLiteral("/content_edit/"), 100,
                                           QStringLiteral("screen"), encryption_plain, true);
        for (int n = 1; n <= 3; ++n)
            table->write_record(screen(n));
        bw_tag_record spec;
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        editor = std::make_unique<bw_edit>(nullptr, spec.get_tag(QStringLiteral("content_spec")), QString());
        editor->set_editable(true);
        editor->set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), QString(),
                                table.get(), {QStringLiteral("bw_special_template"), QStringLiteral("c-1")});
        editor->display_versions_and_screens(
            QStringLiteral("<bwid>c-1</bwid><name>F</name><c_type>1</c_type><cuid>f</cuid>"
                           "<screen_list>screen-1,screen-2,screen-3</screen_list>"));
    }
};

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
    static editor_fixture fixture;
    bw_time_scale::set_factor(0.01);
    fixture.set_up();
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
