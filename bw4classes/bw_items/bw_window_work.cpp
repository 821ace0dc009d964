/*
 * Aborts the program when picture work runs on the window's thread while the check is on and no
 * exemption holds. path and exempt objects mark scopes: their constructors record a step or a
 * reason, their destructors undo it, and picture_work() reads both.
 */
#include "bw_window_work.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Read once: the check is asked at every picture.
int checking = -1;
// Touched on the window's thread only.
std::vector<const char*> steps;
// Null means that no exemption is in force.
const char* current_exemption = nullptr;

bool on_the_window_thread()
{
    // A program without a window (the worker, the build utility) has none.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}
} // namespace

void bw_window_work::set_checked(bool on)
{
    checking = on ? 1 : 0;
}

bool bw_window_work::checked()
{
    // A negative value means not decided yet, so a call to set_checked() made earlier wins over
    // the environment.
    if (checking < 0)
        checking = qEnvironmentVariableIntValue("BW_WINDOW_WORK_CHECK") == 1 ? 1 : 0;
    return checking == 1;
}

QString bw_window_work::message(const char* what)
{
    QStringList path;
    for (const char* step : steps)
        path.append(QLatin1String(step));
    return QStringLiteral("picture work on the window's thread while a view shows the scene: %1, on the path %2")
        .arg(QLatin1String(what), path.isEmpty() ? QStringLiteral("(not named)") : path.join(QStringLiteral(" > ")));
}

void bw_window_work::picture_work(const char* what)
{
    if (!checked() || !on_the_window_thread() || current_exemption)
        return;
    const QByteArray text = message(what).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    std::abort();
}

bw_window_work::path::path(const char* name)
{
    if (!on_the_window_thread())
        return;
    named = true;
    // Only the pointer is kept, so the text must outlive this object, as a string literal does.
    steps.push_back(name);
}

bw_window_work::path::~path()
{
    // Off the window's thread nothing was pushed, so nothing may be popped.
    if (named && !steps.empty())
        steps.pop_back();
}

bw_window_work::exempt::exempt(const char* reason)
{
    if (!on_the_window_thread())
        return;
    marked = true;
    // Restoring the previous reason keeps an outer exemption in force after an inner one ends.
    previous = current_exemption;
    current_exemption = reason;
}

bw_window_work::exempt::~exempt()
{
    if (marked)
        current_exemption = previous;
}
