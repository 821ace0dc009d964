/*
 * Makes a small exam from the specification, seed settings and style found beside the test
 * program, and has a build host build it. write() lays out the content record, settings,
 * specification and one file per screen in a folder; build() then points the host at that folder,
 * so write() has to succeed first. Both return an empty string on success and a reason otherwise.
 * The seed settings, style and blank screen are checked before the first file is written.
 */
#include "bw_test_installed_exam.h"

#include "bw_encrypt.h"
#include "bw_test_build_host.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// Looks beside the program, not in the working directory. A file that cannot be opened gives an
// empty string, just as an empty file does, so callers test for emptiness.
QString program_file(const QString& name)
{
    QFile file(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool write_text(const QString& path, const QString& text)
{
    // Creates missing parent folders, such as "screens" under the exam folder. A failure here
    // shows up when the file is opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// A new object as the editor makes it from its template, moved where the
// author put it.
QString placed(const bw_tag_record& spec, const char* template_key, int left, int top, const QString& extra = QString())
{
    bw_tag_record object(spec.get_tag(QLatin1String(template_key)));
    object.set_tag(QStringLiteral("position.left"), QString::number(left));
    object.set_tag(QStringLiteral("position.top"), QString::number(top));
    // Added to the end as it is, so it must already be complete tagged text.
    object.data += extra;
    return object.data;
}
}

QString bw_test_installed_exam::build(const QString& exam_folder, int publish_type, bw_test_build_host& host)
{
    // The host gets its folders and publish type before start(), which takes no arguments.
    host.fixture_folder = exam_folder;
    host.style_folder = style_folder();
    host.publish_type = publish_type;
    host.start();
    // A wait that gives up and an end without the finished flag are both failures; the host's own
    // reason is added to the message.
    if (!host.wait_for_end(120000) || !host.finished)
        return QStringLiteral("the build did not finish: ") + host.failed_info;
    return QString();
}

QString bw_test_installed_exam::specification()
{
    return program_file(QStringLiteral("specification.txt"));
}

QString bw_test_installed_exam::database_settings()
{
    const QString coded = program_file(QStringLiteral("resources/pdb/db.bweset"));
    bw_encrypt cipher;
    cipher.initialize();
    // A failed decryption gives an empty string instead of garbled settings; write() then stops at
    // its results template check.
    bool ok = false;
    const QString plain = cipher.decrypt_text(coded.toUtf8(), &ok);
    return ok ? plain : QString();
}

QString bw_test_installed_exam::style_folder()
{
    // The closing slash lets callers append a file name directly.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources/pdb/styles/default/");
}

QString bw_test_installed_exam::write(const QString& folder, const options& chosen)
{
    const bw_tag_record spec(specification());
    if (spec.is_empty())
        return QStringLiteral("no installed specification beside the test");
    const bw_tag_record settings(database_settings());
    // The key has to be spelled just as it is in the seed. A settings file that is absent or
    // cannot be deciphered ends here too.
    if (settings.get_tag(QStringLiteral("results_tempate.t1_data")).isEmpty())
        return QStringLiteral("no results template in the personal database's seed");
    if (!QFile::exists(style_folder() + QStringLiteral("style.txt")))
        return QStringLiteral("no installed style");

    // The record the content page sends for a new exam.
    bw_tag_record content(settings.get_tag(QStringLiteral("default_exam_content_record")));
    if (content.is_empty())
        return QStringLiteral("no new-exam record in the personal database's seed");
    content.set_tag(QStringLiteral("name"), spec.get_tag(QStringLiteral("create_exam_name_label")));
    // Each screen's content_id below repeats this id, so the two have to change together.
    content.set_tag(QStringLiteral("bwid"), QStringLiteral("c-new"));
    content.set_tag(QStringLiteral("cuid"), QStringLiteral("abc123"));
    if (chosen.every_bar_item)
    {
        for (const char* key : {"cheat_button", "time_limit", "time_limit_show_countdown"})
            content.set_tag(QStringLiteral("options_and_buttons.") + QLatin1String(key), QStringLiteral("1"));
        content.set_tag(QStringLiteral("options_and_buttons.show_confidence_menu"), QStringLiteral("1"));
    }

    const QString blank = spec.get_tag(QStringLiteral("blank_screen_template"));
    if (blank.isEmpty())
        return QStringLiteral("no blank screen template");
    QStringList screen_ids;
    // The bound is inclusive because more_screens leaves out the first screen: 0 makes one screen,
    // 1 makes two.
    for (int k = 0; k <= chosen.more_screens; ++k)
    {
        bw_tag_record screen(blank);
        // One counter gives all three names: for k = 0 the id is screen-new-1, the screen_id is
        // 001 and the file is screens/001.txt.
        const QString id = QStringLiteral("screen-new-%1").arg(k + 1);
        screen.set_tag(QStringLiteral("screen_id"), QStringLiteral("%1").arg(k + 1, 3, 10, QLatin1Char('0')));
        screen.remove_tag(QStringLiteral("template_screen_size"));
        screen.data = QStringLiteral("<bwid>") + id + QStringLiteral("</bwid>") + screen.data +
                      QStringLiteral("<content_id>c-new</content_id>");
        // The names given here are used again below: the drag item's marks point to bw_object-s1
        // as its target, and results_text_list names five of the objects. The second select button
        // has its mark changed from 100 to 0, so selecting it earns nothing. That replacement
        // needs the template to hold exactly this text; otherwise the button keeps the template's
        // mark.
        const QString objects =
            QStringLiteral("<bw_object-q>") + placed(spec, "new_text_area_template", 20, 10) + QStringLiteral("</bw_object-q>") +
            QStringLiteral("<bw_object-b1>") + placed(spec, "new_select_template", 20, 60) + QStringLiteral("</bw_object-b1>") +
            QStringLiteral("<bw_object-b2>") +
            placed(spec, "new_select_template", 80, 60).replace(QStringLiteral("<mark_if_selected>100</mark_if_selected>"),
                                                                QStringLiteral("<mark_if_selected>0</mark_if_selected>")) +
            QStringLiteral("</bw_object-b2>") +
            QStringLiteral("<bw_object-e1>") + placed(spec, "new_field_template", 20, 110) + QStringLiteral("</bw_object-e1>") +
            QStringLiteral("<bw_object-m1>") + placed(spec, "new_menu_template", 200, 110) + QStringLiteral("</bw_object-m1>") +
            QStringLiteral("<bw_object-s1>") + placed(spec, "new_shape_template", 200, 150) + QStringLiteral("</bw_object-s1>") +
            QStringLiteral("<bw_object-d1>") +
            placed(spec, "new_drag_template", 20, 170,
                   QStringLiteral("<marks_array><sid>bw_object-s1</sid><mk>100</mk><tg>2</tg></marks_array>")) +
            QStringLiteral("</bw_object-d1>");
        screen.set_tag(QStringLiteral("object_list"), objects);
        // What the editor works out and adds to the screens it sends to the
        // build: the screen's maximum and minimum (select button 1, the
        // field's answer, the menu's first entry and the drag item's target,
        // 1.00 each) and the drag item's picture.
        screen.set_tag(QStringLiteral("maximum_score"), QStringLiteral("400"));
        // Scores are in hundredths: the maximum of 400 is four marks of 1.00. A changed mark on
        // any object above means changing that total as well.
        screen.set_tag(QStringLiteral("minimum_score"), QStringLiteral("0"));
        screen.data += QStringLiteral("<bwd1_drag_image>iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/"
                                      "AAX+Av4N70a4AAAAAElFTkSuQmCC</bwd1_drag_image><bwd1_drag_adjustment>0"
                                      "</bwd1_drag_adjustment><bwd1_height>40</bwd1_height><bwd1_width>100</bwd1_width>");
        // The text area and the shape take no answer and are left out; the second select button is
        // listed although it earns nothing.
        screen.set_tag(QStringLiteral("results_text_list"),
                       QStringLiteral("bw_object-b1;bw_object-b2;bw_object-e1;bw_object-m1;bw_object-d1"));
        if (!write_text(folder + QStringLiteral("/screens/%1.txt").arg(k + 1, 3, 10, QLatin1Char('0')), screen.data))
            return QStringLiteral("cannot write a screen");
        screen_ids << id;
    }
    // Filled in after the loop, in the order the screens were made: "screen-new-1,screen-new-2"
    // for the default options.
    content.set_tag(QStringLiteral("screen_list"), screen_ids.join(QLatin1Char(',')));
    // Ahead of the options' own element of that name, which a lookup would
    // find first.
    if (!chosen.screen_size.isEmpty())
        content.data = QStringLiteral("<screen_size>") + chosen.screen_size + QStringLiteral("</screen_size>") + content.data;

    // Stops at the first file that fails; the screens and files already written stay in the
    // folder.
    if (!write_text(folder + QStringLiteral("/content_record.txt"), content.data) ||
        !write_text(folder + QStringLiteral("/database_settings.txt"), settings.data) ||
        !write_text(folder + QStringLiteral("/specification.txt"), spec.data))
        return QStringLiteral("cannot write the exam's files");
    return QString();
}
