#pragma once

// The every-kind fixture built by the real bw4build through the build host,
// written into a folder as an export would be.
#include "bw_test_build_host.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>

inline QString every_kind_fixture()
{
    return QStringLiteral(BW_FIXTURES "/all_kinds");
}

// One change to a copy of the fixture: in file (inside the fixture folder),
// from becomes to.
struct fixture_edit
{
    QString file;
    QString from;
    QString to;
};

// A copy of the every-kind fixture with the edits made, in folder; empty on
// success, else why not.
inline QString edited_fixture(const QString& folder, const QList<fixture_edit>& edits)
{
    const QDir source(every_kind_fixture());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        const QString target = folder + QLatin1Char('/') + source.relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(path, target))
            return QStringLiteral("cannot copy ") + path;
    }
    for (const fixture_edit& edit : edits)
    {
        QFile file(folder + QLatin1Char('/') + edit.file);
        // An edit without a from writes a new file.
        if (edit.from.isEmpty())
        {
            if (!file.open(QIODevice::WriteOnly) || file.write(edit.to.toUtf8()) < 0)
                return QStringLiteral("cannot write ") + edit.file;
            continue;
        }
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("no ") + edit.file;
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        if (!text.contains(edit.from))
            return edit.file + QStringLiteral(" holds no ") + edit.from;
        text.replace(edit.from, edit.to);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
            return QStringLiteral("cannot write ") + edit.file;
    }
    return QString();
}

// A feedback screen after the normal one (pages q0 first, q1 normal, q2
// feedback, q3 last): buttons b1 (100) and b2 (50), seven texts tA to tG
// shown by one feedback rule each: f1 the screen at its maximum, f2 the screen
// below it, f3 b1 at its minimum, f4 b2 at 50, f5 the screen between 120 and
// 40, f6 always, f7 only when no other holds. The control bar gets the
// show-answer and pause buttons instead of the two menus.
inline QList<fixture_edit> feedback_fixture_edits()
{
    QString objects = QStringLiteral(
        "<bw_object-b1><otype>4</otype><mark_if_selected>100</mark_if_selected><position><left>30</left><top>60</top>"
        "<width>120</width><height>40</height></position></bw_object-b1>"
        "<bw_object-b2><otype>4</otype><mark_if_selected>50</mark_if_selected><position><left>30</left><top>160</top>"
        "<width>120</width><height>40</height></position></bw_object-b2>");
    const char* rules[] = {
        "<fb_target>0</fb_target><fb_condition>0</fb_condition>",
        "<fb_target>0</fb_target><fb_condition>1</fb_condition>",
        "<fb_target>1</fb_target><fb_condition>2</fb_condition><control_link>bw_object-b1</control_link>",
        "<fb_target>1</fb_target><fb_condition>3</fb_condition><fb_mark_1>50</fb_mark_1><control_link>bw_object-b2</control_link>",
        "<fb_target>0</fb_target><fb_condition>4</fb_condition><fb_mark_1>120</fb_mark_1><fb_mark_2>40</fb_mark_2>",
        "<fb_target>2</fb_target><fb_condition>0</fb_condition>",
        "<fb_target>3</fb_target><fb_condition>0</fb_condition>"};
    for (int k = 0; k < 7; ++k)
    {
        const QString letter(QChar('A' + k));
        const QString top = QString::number(20 + 50 * k);
        objects += QStringLiteral("<bw_object-t%1><otype>1</otype><position><left>330</left><top>%2</top><width>200</width>"
                                  "<height>30</height></position><bwml>0<bws>0<bws>Feedback %1</bwml></bw_object-t%1>")
                       .arg(letter, top);
        objects += QStringLiteral("<bw_object-f%1><otype>10</otype>%2<display_link_0>bw_object-t%3</display_link_0>"
                                  "<position><left>580</left><top>%4</top><width>20</width><height>20</height></position>"
                                  "</bw_object-f%1>")
                       .arg(QString::number(k + 1), QLatin1String(rules[k]), letter, top);
    }
    return {
        {QStringLiteral("screens/5.txt"), QString(),
         QStringLiteral("<bwid>scr_feedback</bwid><screen_id>FB</screen_id><content_id>C9</content_id>"
                        "<screen_type>0</screen_type><maximum_score>150</maximum_score><minimum_score>0</minimum_score>"
                        "<object_list>") +
             objects + QStringLiteral("</object_list><results_text_list>bw_object-b1;bw_object-b2</results_text_list>")},
        {QStringLiteral("content_record.txt"), QStringLiteral("scr_prep,scr_last"), QStringLiteral("scr_prep,scr_feedback,scr_last")},
        {QStringLiteral("content_record.txt"), QStringLiteral("<cheat_button>0</cheat_button><pause_button>0</pause_button>"),
         QStringLiteral("<cheat_button>1</cheat_button><pause_button>1</pause_button>")},
        // Room on the bar for the two buttons.
        {QStringLiteral("content_record.txt"), QStringLiteral("<show_unfinished_menu>1</show_unfinished_menu>"),
         QStringLiteral("<show_unfinished_menu>0</show_unfinished_menu>")},
        {QStringLiteral("content_record.txt"), QStringLiteral("<show_confidence_menu>1</show_confidence_menu>"),
         QStringLiteral("<show_confidence_menu>0</show_confidence_menu>")}};
}

// Builds with the publish type into folder; empty on success, else why not.
// With edits, the build reads an edited copy of the fixture.
inline QString build_site(int publish_type, const QString& folder, const QList<fixture_edit>& edits = {})
{
    QTemporaryDir copy;
    if (!edits.isEmpty())
    {
        const QString failed = edited_fixture(copy.path(), edits);
        if (!failed.isEmpty())
            return failed;
    }
    bw_test_build_host host;
    host.fixture_folder = edits.isEmpty() ? every_kind_fixture() : copy.path();
    host.publish_type = publish_type;
    host.start();
    if (!host.wait_for_end(120000))
        return QStringLiteral("bw4build did not end");
    if (!host.finished)
        return QStringLiteral("the build did not finish: ") + host.failed_info;
    const QString failed = host.write_files(folder);
    if (!failed.isEmpty())
        return failed;
    // A copy to look at by hand.
    const QString keep = qEnvironmentVariable("BW_BROWSER_KEEP_SITE");
    if (!keep.isEmpty())
        host.write_files(keep);
    return QString();
}

inline QString screenshots_folder()
{
    const QString folder = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}
