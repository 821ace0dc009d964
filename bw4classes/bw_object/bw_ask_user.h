#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// The one way items and screens ask the user something. By default each
// question is the Qt dialog the editor uses; a replacement installed with
// install() answers instead (tests script their answers this way), so no
// caller ever opens a dialog of its own.
//
//   QString file = bw_ask_user::current().open_file_name(nullptr, title, folder, filter);
//   int value = 0;
//   if (bw_ask_user::current().integer(nullptr, title, label, 10, -2000, 4000, 1, value)) ...
class bw_ask_user
{
public:
    virtual ~bw_ask_user() = default;

    // The installed replacement, or the Qt dialogs.
    static bw_ask_user& current();
    // Not owned; nullptr restores the Qt dialogs.
    static void install(bw_ask_user* replacement);

    // A file to open; "" when the user cancels.
    virtual QString open_file_name(QWidget* parent, QString caption, QString folder, QString filter);
    // A file to write; "" when the user cancels.
    virtual QString save_file_name(QWidget* parent, QString caption, QString path, QString filter);
    // An integer from minimum to maximum; false when the user cancels.
    virtual bool integer(QWidget* parent, QString title, QString label, int value, int minimum, int maximum,
                         int step, int& result);
    // A line of text; false when the user cancels.
    virtual bool text(QWidget* parent, QString title, QString label, QString value, QString& result);
    // A warning with one OK button.
    virtual void warning(QWidget* parent, QString title, QString message);
    // A yes/no question with Yes as the default; true for yes.
    virtual bool question(QWidget* parent, QString title, QString message);
    // A warning asked as a yes/no question with No as the default; true for
    // yes. Every question whose Yes loses or changes work goes here, so a
    // replacement sees by the call which button Enter would press.
    virtual bool warning_question(QWidget* parent, QString title, QString message);
    // A folder to write into, which may not exist yet; "" when the user cancels.
    virtual QString folder_name(QWidget* parent, QString caption, QString folder);
    // The entry chosen from a menu shown at a screen point; nullptr for none.
    virtual QAction* menu_at(QMenu* menu, QPoint screen_point);
    // A colour from the standard colour dialog; an invalid colour when the user cancels.
    virtual QColor colour(QWidget* parent, QColor initial);
};
