/*
 * Runs a private Xvfb process and talks to it as an ordinary Xlib client. start has to succeed
 * first, as it launches the server, reads the display number and opens the connection the other
 * calls use; without a connection they return an empty or false result. windows_of finds window
 * ids by process and title, and these ids are what close_window and grab take. A window can vanish
 * between two calls, so X errors are ignored and each step goes by its return value.
 */
#include "x_session.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstring>

// Xlib comes last: its macros (Bool, Status, None ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
Display* as_display(void* display)
{
    return static_cast<Display*>(display);
}

// Xlib's default handler ends the process on such an error. With this one the failing call just
// returns its failure value. The handler holds for the whole process.
int ignore_x_errors(Display*, XErrorEvent*)
{
    // A window may go away between listing and asking about it.
    return 0;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, read in the local encoding.
// A window with neither gives an empty title.
QString window_title(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title.
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

// Gives -1 when the window does not state its process, which matches no real process id.
qint64 window_pid(Display* display, Window window)
{
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    qint64 pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the cast
        // to unsigned long.
        if (items == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}
}

x_session::x_session() = default;

x_session::~x_session()
{
    // The connection closes while the server still runs; Xlib treats a lost server as fatal and
    // would end the test process.
    if (display)
        XCloseDisplay(as_display(display));
    if (server.state() != QProcess::NotRunning) {
        // Xvfb gets five seconds to end by itself before it is killed; the second wait lets the
        // killed process finish.
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
}

// The reason is written on each failure, so it must not be null. A server already launched when a
// later step fails is stopped by the destructor.
bool x_session::start(QString* reason)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        *reason = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // -displayfd: Xvfb picks a free display and writes its number to stdout.
    server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    if (!server.waitForStarted(10000)) {
        *reason = QStringLiteral("Xvfb did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    // The number can arrive in pieces, so reading goes on until the line break: a lone 1 may be
    // the start of 12. The wait ends after 20 seconds or when Xvfb stops.
    while (!out.contains('\n') && clock.elapsed() < 20000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    display_number = QString::fromLatin1(out).trimmed();
    if (display_number.isEmpty()) {
        *reason = QStringLiteral("Xvfb did not tell its display");
        return false;
    }
    XSetErrorHandler(ignore_x_errors);
    display = XOpenDisplay(display_name().toLatin1().constData());
    if (!display) {
        *reason = QStringLiteral("cannot open display ") + display_name();
        return false;
    }
    return true;
}

QString x_session::display_name() const
{
    return QLatin1Char(':') + display_number;
}

// Looks only at direct children of the root window. That is enough here, as start runs no window
// manager that would put windows inside frames.
QList<qulonglong> x_session::windows_of(qint64 pid, const QString& title, bool dialogs_only)
{
    QList<qulonglong> found;
    Display* x = as_display(display);
    if (!x)
        return found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return found;
    for (unsigned int n = 0; n < count; ++n) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, children[n], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (window_pid(x, children[n]) != pid)
            continue;
        Window owner = 0;
        // A window without the transient-for hint stands for no other window and is passed over
        // when only dialogs are wanted.
        if (dialogs_only && !XGetTransientForHint(x, children[n], &owner))
            continue;
        if (window_title(x, children[n]) == title)
            found.append(children[n]);
    }
    if (children)
        XFree(children);
    return found;
}

// True means that the message was sent, not that the window closed; the program may still refuse
// or ask first.
bool x_session::close_window(qulonglong window)
{
    Display* x = as_display(display);
    if (!x)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, Window(window), False, NoEventMask, &event) != 0;
    // No answer is awaited, so without the flush the message could stay in Xlib's buffer.
    XFlush(x);
    return sent;
}

QImage x_session::grab(qulonglong window)
{
    Display* x = as_display(display);
    if (!x)
        return QImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, Window(window), &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return QImage();
    XImage* image = XGetImage(x, Window(window), 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage picture;
    // Only 32-bit pixels fit Format_RGB32; another layout gives a null picture. The QImage first
    // borrows the XImage's memory, so copy must come before XDestroyImage frees it.
    if (image->bits_per_pixel == 32)
        picture = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                         image->bytes_per_line, QImage::Format_RGB32)
                      .copy();
    XDestroyImage(image);
    return picture;
}
