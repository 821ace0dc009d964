#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// The program that decodes outside pictures for the editor, and the
// editor's end of it. The worker ("bw4image", beside the other programs)
// reads each picture's header, limits its own address space and processor
// time to what that picture may legitimately cost (bw_image_decoder::bound),
// decodes it and sends its pixels back over a socket, so a picture at the
// pixel cap comes back whole whatever the shared-memory file system holds.
// A decoder that passes the bound is ended by its processor or memory limit
// and the picture is refused for the session (one the processor limit ended
// after a second worker was ended by it too). The editor keeps a backstop of
// its own, several times the bound, counted in the processor time the
// worker spends on the picture, so that a busy machine does not reach it,
// and a far larger wall-clock ceiling for a worker that is stopped. A
// picture that reaches either, or whose worker is ended from outside, is
// tried once more with a fresh worker at once, and again when it is next
// asked for. The worker stays running between pictures. Each thread that
// decodes has its own worker.
class bw_image_worker
{
public:
    enum class outcome
    {
        answered,   // image, size or refusal filled in
        unavailable // no worker could be started: the caller decodes itself
    };
    struct answer
    {
        QImage image;
        QSize size;
        QString refusal;
        // Not decoded for a reason that does not last (a cancel, a worker
        // ended from outside or at the backstop): asked for again when the
        // picture is next shown.
        bool again = false;
    };
    static outcome decode(const QByteArray& bytes, const QSize& at_most, answer& result);
    static outcome header_size(const QByteArray& bytes, answer& result);
    // Scales the deadlines, 1 in the product; a test shortens them in its
    // own process. Not the items' time scale: their tests run timers faster
    // while pictures take their real time.
    static void set_deadline_factor(double factor);
    // Ends this thread's running worker; the next picture starts another.
    static void end();
    // This thread's workers are started from now on at the priority the
    // thread has now, for a thread that then lowers its own: its copying
    // may yield to the window, its worker's decoding does not wait behind
    // every busy program beside it.
    static void start_workers_at_this_priority();
    // This thread's worker process, 0 when none runs.
    static qint64 running_worker();
    // While set, this thread's exchanges read the flag every few hundredths
    // of a second and stop when it is true: the picture is not decoded and
    // not remembered.
    static void set_cancel_flag(const std::atomic<bool>* cancel);
    // The worker program's file and its loop over the requests on fd.
    static QString program();
    // What a worker started with a test's argument does wrong on purpose.
    enum class test_fault
    {
        none,
        overrun,      // each decoding overruns its bound, memory first, then processor time
        endless_bound, // sends a new bound again and again instead of an answer
        wrong_size,   // answers every picture at 1000 by 1000
        slow,         // sleeps a quarter of each picture's bound before decoding it or reading its size
        asked_width   // answers a picture asked for at most a size as wide as that size, in no more
                      // pixels than its header gives
    };
    static int serve(int fd, test_fault fault = test_fault::none);
    // The worker's argument for a fault, and the fault of an argument.
    static QByteArray test_argument(test_fault fault);
    static test_fault test_fault_of(const QByteArray& argument);
    // The deadline factor a test's worker is started with, 0 for none.
    static double test_factor_of(const QByteArray& argument);
    // Workers started from now on are given the fault's argument, and a
    // running one started under another fault or factor is ended before its
    // next picture; the tests' own seam, which nothing a user sets reaches.
    static void set_test_fault(test_fault fault);

    // What the last overrunning worker reached, and its bound, in bytes.
    static qint64 overrun_reached();
    static qint64 overrun_bound();
};
