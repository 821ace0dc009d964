#pragma once

#include <QString>

class bw_test_build_host;

// A new author's exam made from what the program installs and nothing else:
// the personal database's seed settings and style, the installed
// specification's new-exam record, blank screen and new-object templates.
// Written as a folder that bw_test_build_host builds (its style folder is the
// installed one).
class bw_test_installed_exam
{
public:
    struct options
    {
        // "640x480" and the like; empty: the size a new exam gets.
        QString screen_size;
        // Every item the control bar can hold: show-answer button, count-down,
        // confidence menu, as well as what a new exam shows.
        bool every_bar_item = false;
        // Screens after the first, each with the same objects.
        int more_screens = 1;
    };

    // Empty on success, else why not.
    static QString write(const QString& folder, const options& chosen);
    static QString write(const QString& folder) { return write(folder, options()); }
    // Builds the exam written into exam_folder with the real bw4build, the
    // installed style beside it; empty on success, else why not. The built
    // files are left in host.
    static QString build(const QString& exam_folder, int publish_type, bw_test_build_host& host);
    // The installed specification, as the editor sends it to the build.
    static QString specification();
    // The personal database's seed settings, deciphered.
    static QString database_settings();
    // The personal database's default style beside the binaries, ending in "/".
    static QString style_folder();
};
