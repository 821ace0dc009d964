#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QtGlobal>

// A private virtual X server (Xvfb) for tests that must act on the editor's
// windows as a person would: find them, close them, take their picture.
class x_session
{
public:
    x_session();
    ~x_session();
    x_session(const x_session&) = delete;
    x_session& operator=(const x_session&) = delete;

    // Starts Xvfb on a display number it picks itself; false (with the reason)
    // when Xvfb is missing or does not come up.
    bool start(QString* reason);
    QString display_name() const;   // ":N"

    // The shown top-level windows of a process whose title is the given one;
    // dialogs_only keeps those that stand for another window (a dialog with a parent).
    QList<qulonglong> windows_of(qint64 pid, const QString& title, bool dialogs_only = false);
    // Asks a window to close, as its close button would (WM_DELETE_WINDOW).
    bool close_window(qulonglong window);
    // The window's picture; null when it cannot be read.
    QImage grab(qulonglong window);

private:
    QProcess server;
    QString display_number;
    void* display = nullptr;   // Display*
};
