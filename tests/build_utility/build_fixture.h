/*
 * Turns a fixture folder into a start_message and finds a built file's text in a main_app_probe.
 * The message's text() has to go through the probe's receive before file_text can find anything.
 */
#pragma once

#include "main_app_probe.h"
#include "start_message.h"

#include <QDir>
#include <QFile>
#include <QString>

// The start message of a fixture folder (content_record.txt,
// database_settings.txt, specification.txt, screens/, style/), and the text
// of a built file.
namespace build_fixture
{
inline QString read(const QString& path)
{
    // A file that is missing or can't be opened reads as empty text, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline start_message start(const QString& folder, const QString& type)
{
    start_message start;
    // Sorted by name as text, so 10.txt comes before 2.txt; this order becomes the order of the
    // screens in the message.
    for (const QString& name : QDir(folder + "/screens").entryList(QDir::Files, QDir::Name))
        start.screens << read(folder + "/screens/" + name);
    start.content_record = read(folder + "/content_record.txt");
    start.database_settings = read(folder + "/database_settings.txt");
    start.specification = read(folder + "/specification.txt");
    start.style_folder = folder + "/style/";
    start.style_settings = read(folder + "/style/style.txt");
    start.publish_type = type;
    return start;
}

inline QString file_text(const main_app_probe& app, const QString& name)
{
    // Names and data are parallel lists; an unknown name gives -1, which must not reach at().
    const int at = app.m_file_names.indexOf(name);
    return at < 0 ? QString() : QString::fromUtf8(app.m_file_data.at(at));
}

// A screen record with its objects.
inline QString screen(const QString& bwid, int type, const QString& objects = QString())
{
    return QStringLiteral("<bwid>%1</bwid><screen_id>S %1</screen_id><screen_type>%2</screen_type><object_list>%3</object_list>")
        .arg(bwid)
        .arg(type)
        .arg(objects);
}
}
