/*
 * Sends each question to one shared object: current() picks the installed replacement or else the
 * built-in one, whose virtual methods open modal Qt dialogs and return once the user has answered.
 */
#include "bw_ask_user.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

namespace
{
bw_ask_user qt_dialogs;
bw_ask_user* installed = nullptr;
}

bw_ask_user& bw_ask_user::current()
{
    return installed ? *installed : qt_dialogs;
}

void bw_ask_user::install(bw_ask_user* replacement)
{
    // Only the pointer is stored, so a replacement must stay alive until another one, or nullptr,
    // is installed.
    installed = replacement;
}

QString bw_ask_user::open_file_name(QWidget* parent, QString caption, QString folder, QString filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString bw_ask_user::save_file_name(QWidget* parent, QString caption, QString path, QString filter)
{
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

bool bw_ask_user::integer(QWidget* parent, QString title, QString label, int value, int minimum, int maximum,
                          int step, int& result)
{
    bool ok = false;
    const int chosen = QInputDialog::getInt(parent, title, label, value, minimum, maximum, step, &ok);
    // On cancel result keeps the caller's value, so the returned flag has to be tested to tell a
    // cancel from an answer.
    if (ok)
        result = chosen;
    return ok;
}

bool bw_ask_user::text(QWidget* parent, QString title, QString label, QString value, QString& result)
{
    bool ok = false;
    const QString chosen = QInputDialog::getText(parent, title, label, QLineEdit::Normal, value, &ok);
    if (ok)
        result = chosen;
    return ok;
}

void bw_ask_user::warning(QWidget* parent, QString title, QString message)
{
    QMessageBox::warning(parent, title, message, QMessageBox::Ok);
}

bool bw_ask_user::question(QWidget* parent, QString title, QString message)
{
    return QMessageBox::question(parent, title, message, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool bw_ask_user::warning_question(QWidget* parent, QString title, QString message)
{
    // The last argument makes No the button that Enter presses, unlike question().
    return QMessageBox::warning(parent, title, message, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString bw_ask_user::folder_name(QWidget* parent, QString caption, QString folder)
{
    QFileDialog dialog(parent, caption, folder);
    // Save mode together with Directory lets the user type the name of a folder that does not
    // exist yet, which an open dialog would turn down.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QAction* bw_ask_user::menu_at(QMenu* menu, QPoint screen_point)
{
    // exec() blocks until the menu closes. The returned action is not a copy, so use it while its
    // owner still exists.
    return menu ? menu->exec(screen_point) : nullptr;
}

QColor bw_ask_user::colour(QWidget* parent, QColor initial)
{
    // Qt takes the initial colour before the parent, the reverse of this method's order.
    return QColorDialog::getColor(initial, parent, QString());
}
