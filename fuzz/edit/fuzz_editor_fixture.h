// A content editor opened on an item of three screens, made afresh for each
// fuzz input and taken down before the input returns: what an editor leaves to
// be deleted later needs Qt's own statics, which are gone by the time statics
// of ours would be destroyed at exit.
#pragma once

#include "bw_edit.h"
#include "bw_picture_fetch.h"
#include "bw_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct fuzz_editor_fixture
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
        // A closed view's picture thread may still finish a picture: ended
        // with the input, as the editor is.
        bw_picture_fetch::end_all();
    }

    // `screen` gives the record of screen n (1 to 3), `screen_list` the item's
    // order of them, `settings` the database settings the editor is set up with.
    void set_up(const std::function<QString(int)>& screen, const QString& screen_list, const QString& settings)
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
        editor->set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), settings,
                                table.get(), {QStringLiteral("bw_special_template"), QStringLiteral("c-1")});
        editor->display_versions_and_screens(
            QStringLiteral("<bwid>c-1</bwid><name>F</name><c_type>1</c_type><cuid>f</cuid><screen_list>")
            + screen_list + QStringLiteral("</screen_list>"));
    }
};
