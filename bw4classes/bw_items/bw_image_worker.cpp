#include "bw_image_worker.h"
#include "bw_window_work.h"

#include "bw_image_decoder.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
enum request_op : quint32
{
    op_decode = 1,
    op_size = 2
};

enum message_kind : quint32
{
    kind_bound = 1,   // a: the wall-clock milliseconds the decoding may take
    kind_result = 2,  // a: one of the results below
    kind_overrun = 3, // payload: two qint64, reached and bound
    kind_ready = 4    // sent once, when the worker is ready for requests
};

enum result_kind : quint32
{
    result_image = 1,
    result_size = 2,
    result_refused = 3,
    result_nothing = 4
};

struct request_head
{
    quint32 op;
    qint32 width;
    qint32 height;
    quint32 length;
};

struct message_head
{
    quint32 kind;
    quint32 a;
    qint32 width;
    qint32 height;
    quint32 length;
};

struct image_head
{
    qint32 format;
    qint32 bytes_per_line;
    qint32 colours;
};

// What the tests set for every thread's worker.
std::atomic<double> deadline_factor{1};
std::atomic<int> fault_in_force{int(bw_image_worker::test_fault::none)};
std::atomic<qint64> last_overrun_reached{0};
std::atomic<qint64> last_overrun_bound{0};

// Refusals that last, remembered by a hash of the bytes, found by their
// length first so that a picture of another length is never hashed. They
// are facts about bytes, the same for every view: shared, under a lock.
struct remembered
{
    QSet<int> lengths;
    QHash<QByteArray, QString> by_hash;
};
QMutex lasting_lock;
remembered& lasting()
{
    static remembered kept;
    return kept;
}

// A thread that starts a decoding thread's workers: a process starts at the
// priority of the thread that starts it, and a decoding thread may lower its
// own after it made its starter.
class starter
{
public:
    starter() : thread([this] { run(); }) {}
    ~starter()
    {
        {
            std::lock_guard<std::mutex> locked(lock);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    starter(const starter&) = delete;
    starter& operator=(const starter&) = delete;
    // Runs task on the starter's thread and waits for it.
    void run_there(const std::function<void()>& task)
    {
        std::unique_lock<std::mutex> locked(lock);
        waiting = &task;
        changed.notify_all();
        changed.wait(locked, [this] { return waiting == nullptr; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> locked(lock);
        for (;;)
        {
            changed.wait(locked, [this] { return quit || waiting != nullptr; });
            if (quit)
                return;
            (*waiting)();
            waiting = nullptr;
            changed.notify_all();
        }
    }
    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* waiting = nullptr;
    bool quit = false;
    std::thread thread;
};

// One thread's worker: its process and its end of the socket. Each thread
// that decodes (a view's fetch, or the window's own thread in a test) has
// its own, so no view waits on a picture another asked for.
struct worker_state
{
    worker_state() = default;
    worker_state(const worker_state&) = delete;
    worker_state& operator=(const worker_state&) = delete;
    ~worker_state();
    pid_t pid = 0;
    int fd = -1;
    // The test fault and deadline factor the worker was started with: one
    // started before a test changed them is ended and started again.
    int started_fault = int(bw_image_worker::test_fault::none);
    double started_factor = 1;
    // A worker that could not start is tried again after a pause; until
    // then pictures are decoded in the editor. A different program file in
    // its place is tried at once.
    bool start_failed = false;
    QString failed_program;
    QElapsedTimer since_failure;
    // Small pictures of small files decoded lately, by their bytes: a
    // screen shows the same style or item picture on many objects, and each
    // round trip to the worker costs far more than such a picture's
    // decoding. A small picture may come in a large file: those are not
    // kept. Forgotten when the worker ends.
    struct decoded
    {
        QByteArray bytes;
        QSize at_most;
        bw_image_worker::answer result;
    };
    std::vector<decoded> recent;
    qint64 recent_pixels = 0;
    // Set by the one who asked, from another thread: the exchange under
    // way stops at its next slice.
    const std::atomic<bool>* cancel = nullptr;
    // Why the last transfer stopped short: at the backstop of processor
    // time, at the wall-clock ceiling, by a cancel, or the worker gone.
    enum class stop
    {
        none,
        deadline,
        ceiling,
        cancelled,
        ended
    } stopped = stop::none;
    // How the last worker ended, when it ended by itself.
    int end_status = 0;
    // Where its workers are started, when not on the thread itself.
    std::unique_ptr<starter> starts;
};

constexpr std::size_t recent_count = 16;
constexpr qint64 recent_pixel_bound = 1 << 20;
constexpr int recent_byte_bound = 64 << 10;
// The time a started worker has to say it is ready (loading its libraries
// and the readers' plugins), and the pause before a worker that could not
// start is tried again.
constexpr qint64 start_ms = 10000;
constexpr qint64 retry_pause_ms = 10000;
// The editor's backstop, as a multiple of the processor time a picture may
// take, counted in the processor time the worker spends on it: the worker's
// own limits end it long before, unless a flaw in a decoder undid them. A
// busy machine does not bring it nearer; in wall-clock time it once left an
// ordinary picture missing beside busy programs.
constexpr int processor_backstop = 4;
// The wall-clock ceiling, as a multiple of the backstop: for a worker that is
// stopped, or waits on nothing, and so spends no processor time.
constexpr int wall_ceiling = 8;

worker_state& state()
{
    thread_local worker_state s;
    return s;
}

worker_state::~worker_state()
{
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
    if (fd >= 0)
        close(fd);
}

void log_line(e_log_level level, const QString& text)
{
    bw_tag_record().write_log(level, text, log_editor);
}

// The editor's side: whole reads and writes before a deadline. With a
// cancel flag, the waiting is cut into slices and the flag read between them.
constexpr qint64 wait_slice_ms = 20;
// How often the worker's processor time is read while it is waited for.
constexpr qint64 processor_slice_ms = 100;

// How long an exchange waits: a wall-clock ceiling and, for a picture, a
// backstop of the processor time the worker spends from the start.
struct deadline
{
    deadline(qint64 wall, pid_t worker = 0, qint64 processor = -1) : wall_ms(wall), processor_ms(processor)
    {
        clock.start();
        if (processor_ms >= 0 && worker > 0 && clock_getcpuclockid(worker, &worker_clock) == 0)
            counted = spent(from);
    }
    // The worker's processor time in milliseconds.
    bool spent(qint64& ms) const
    {
        timespec now{};
        if (clock_gettime(worker_clock, &now) != 0)
            return false;
        ms = static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        return true;
    }
    // Without the worker's clock, the wall-clock time counts; a clock that
    // can no longer be read leaves the ceiling.
    bool past_backstop() const
    {
        if (processor_ms < 0)
            return false;
        if (!counted)
            return clock.elapsed() >= processor_ms;
        qint64 now = 0;
        return spent(now) && now - from >= processor_ms;
    }
    QElapsedTimer clock;
    qint64 wall_ms;
    qint64 processor_ms;
    clockid_t worker_clock{};
    bool counted = false;
    qint64 from = 0;
};

bool transfer_all(int fd, char* data, qint64 size, bool sending, const deadline& until)
{
    worker_state& s = state();
    while (size > 0)
    {
        const qint64 left = until.wall_ms - until.clock.elapsed();
        qint64 slice = std::max<qint64>(0, std::min<qint64>(left, 1 << 30));
        if (s.cancel)
            slice = std::min(slice, wait_slice_ms);
        if (until.processor_ms >= 0)
            slice = std::min(slice, processor_slice_ms);
        pollfd p{fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        // Past the deadline, what has already come is still taken: the
        // window's drawing may have taken the last slice.
        const int ready = poll(&p, 1, static_cast<int>(slice));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            s.stopped = worker_state::stop::ended;
            return false;
        }
        if (ready == 0)
        {
            if (left <= 0)
            {
                s.stopped = worker_state::stop::ceiling;
                return false;
            }
            if (until.past_backstop())
            {
                s.stopped = worker_state::stop::deadline;
                return false;
            }
            if (s.cancel && s.cancel->load())
            {
                s.stopped = worker_state::stop::cancelled;
                return false;
            }
            continue;
        }
        const ssize_t n = sending ? ::send(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 20)), MSG_NOSIGNAL)
                                  : ::recv(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 24)), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
        {
            s.stopped = worker_state::stop::ended;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool send_all(int fd, const char* data, qint64 size, const deadline& until)
{
    // Only read from when sending.
    return transfer_all(fd, const_cast<char*>(data), size, true, until);
}

bool receive_all(int fd, char* data, qint64 size, const deadline& until)
{
    return transfer_all(fd, data, size, false, until);
}

enum class started
{
    ready,
    failed,   // missing, or it ended or stayed silent before it was ready
    cancelled // the one who asked no longer waits: not a failed start
};

// Starts the worker and waits for it to say it is ready; failed, with why,
// when it is missing or ends (a library it needs is missing) or stays
// silent before that.
started start_worker(QString& why)
{
    worker_state& s = state();
    QByteArray path = QFile::encodeName(bw_image_worker::program());
    if (!QFileInfo(bw_image_worker::program()).isExecutable())
    {
        why = QStringLiteral("it is missing or not executable");
        return started::failed;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        why = QStringLiteral("no socket could be made for it");
        return started::failed;
    }
    // Pixels cross in a few large pieces rather than many small ones.
    const int buffer = 4 << 20;
    for (const int end : pair)
    {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    // The system's ends of a worker over its bound are its default ones.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXCPU);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    QByteArray fault = bw_image_worker::test_argument(bw_image_worker::test_fault(fault_in_force.load()));
    // A test's shortened deadlines shorten the worker's processor bound too.
    QByteArray factor = deadline_factor.load() == 1 ? QByteArray()
                                                    : QByteArrayLiteral("--test-factor=")
                                                          + QByteArray::number(deadline_factor.load());
    char* argv[] = {path.data(), fault.isEmpty() ? factor.data() : fault.data(),
                    fault.isEmpty() ? nullptr : factor.data(), nullptr};
    if (fault.isEmpty() && factor.isEmpty())
        argv[1] = nullptr;
    pid_t pid = 0;
    int failed = 0;
    const std::function<void()> spawn = [&] {
        failed = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    };
    if (s.starts)
        s.starts->run_there(spawn);
    else
        spawn();
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pair[1]);
    if (failed != 0)
    {
        close(pair[0]);
        why = QStringLiteral("it could not be run: ") + QString::fromLocal8Bit(std::strerror(failed));
        return started::failed;
    }
    const deadline until(start_ms);
    message_head ready{};
    // A view closed while its worker starts does not wait for it: the
    // worker is ended, and its start not counted as a failed one.
    s.stopped = worker_state::stop::none;
    const bool answered = receive_all(pair[0], reinterpret_cast<char*>(&ready), sizeof ready, until);
    if (answered && ready.kind == kind_ready)
    {
        s.pid = pid;
        s.fd = pair[0];
        s.started_fault = fault_in_force.load();
        s.started_factor = deadline_factor.load();
        return started::ready;
    }
    const bool cancelled = s.stopped == worker_state::stop::cancelled;
    close(pair[0]);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (cancelled)
        return started::cancelled;
    if (until.clock.elapsed() >= start_ms)
        why = QStringLiteral("it did not answer within ") + QString::number(start_ms / 1000) + QStringLiteral(" s");
    else if (WIFEXITED(status))
        why = QStringLiteral("it ended with status ") + QString::number(WEXITSTATUS(status))
              + QStringLiteral(" before answering");
    else if (WIFSIGNALED(status))
        why = QStringLiteral("it was ended by signal ") + QString::number(WTERMSIG(status))
              + QStringLiteral(" before answering");
    else
        why = QStringLiteral("it did not answer");
    return started::failed;
}

qint64 scaled_ms(qint64 ms)
{
    return std::max<qint64>(1, qRound64(ms * deadline_factor.load()));
}

// Starts a worker when none runs. Failed when none can start: logged once,
// and not tried again before the pause is over.
started worker_ready()
{
    worker_state& s = state();
    // A test that changed the fault or the factor meanwhile has the next
    // picture decoded by a worker started with them, whichever thread runs it.
    if (s.pid > 0 && (s.started_fault != fault_in_force.load() || s.started_factor != deadline_factor.load()))
        bw_image_worker::end();
    if (s.pid > 0)
        return started::ready;
    if (s.start_failed && s.failed_program == bw_image_worker::program()
        && s.since_failure.elapsed() < scaled_ms(retry_pause_ms))
        return started::failed;
    QString why;
    const started now = start_worker(why);
    if (now != started::failed)
    {
        if (now == started::ready)
            s.start_failed = false;
        return now;
    }
    s.start_failed = true;
    s.failed_program = bw_image_worker::program();
    s.since_failure.start();
    log_line(log_warning, QStringLiteral("The picture worker ") + bw_image_worker::program()
                              + QStringLiteral(" could not start (") + why
                              + QStringLiteral("): pictures are decoded in the editor's own process, bounded by "
                                               "their header and work checks only, until it is tried again in ")
                              + QString::number(scaled_ms(retry_pause_ms) / 1000.0) + QStringLiteral(" s."));
    return started::failed;
}

enum class exchanged
{
    answered,
    worker_gone, // before it took the request: it ended while idle
    failed,      // it did not answer in time, or ended on the picture
    wrong_size   // it answered with a size the header does not give
};

// One exchange with the worker. The worker's own bound is the processor
// time it spends; the editor's backstop is some times longer, in the
// processor time the worker spends too, with a wall-clock ceiling far
// beyond it for a worker that is stopped. Both are the picture's bound as
// the editor works it out, whatever the worker says: a flaw the decoder runs
// in the worker may make it say anything.
exchanged exchange(quint32 op, const QByteArray& bytes, const QSize& at_most,
                   const bw_image_decoder::expectation& expected, bw_image_worker::answer& result)
{
    worker_state& s = state();
    const qint64 backstop =
        scaled_ms(processor_backstop * (bw_image_decoder::header_cost(bytes).wall_ms + expected.bound.wall_ms));
    const deadline until(wall_ceiling * backstop, s.pid, backstop);
    const request_head head{op, at_most.isValid() ? at_most.width() : -1, at_most.isValid() ? at_most.height() : -1,
                            static_cast<quint32>(bytes.size())};
    if (!send_all(s.fd, reinterpret_cast<const char*>(&head), sizeof head, until))
        return exchanged::worker_gone;
    if (!send_all(s.fd, bytes.constData(), bytes.size(), until))
        return exchanged::failed;
    for (;;)
    {
        message_head message{};
        if (!receive_all(s.fd, reinterpret_cast<char*>(&message), sizeof message, until))
            return exchanged::failed;
        // The worker's own bound, for its limits; the deadline stays.
        if (message.kind == kind_bound)
            continue;
        if (message.kind == kind_overrun)
        {
            qint64 figures[2] = {0, 0};
            if (message.length != sizeof figures
                || !receive_all(s.fd, reinterpret_cast<char*>(figures), sizeof figures, until))
                return exchanged::failed;
            last_overrun_reached = figures[0];
            last_overrun_bound = figures[1];
            continue;
        }
        if (message.kind != kind_result)
            return exchanged::failed;
        switch (message.a)
        {
        case result_size:
            if (QSize(message.width, message.height) != expected.size)
                return exchanged::wrong_size;
            result.size = QSize(message.width, message.height);
            return exchanged::answered;
        case result_nothing:
            return exchanged::answered;
        case result_refused:
        {
            QByteArray why(static_cast<int>(std::min<quint32>(message.length, 1 << 16)), '\0');
            if (message.length != static_cast<quint32>(why.size())
                || !receive_all(s.fd, why.data(), why.size(), until))
                return exchanged::failed;
            result.refusal = QString::fromUtf8(why);
            return exchanged::answered;
        }
        case result_image:
        {
            image_head picture{};
            if (!receive_all(s.fd, reinterpret_cast<char*>(&picture), sizeof picture, until))
                return exchanged::failed;
            if (picture.colours < 0 || picture.colours > 256 || picture.format <= QImage::Format_Invalid
                || picture.format >= QImage::NImageFormats || message.width <= 0 || message.height <= 0
                || static_cast<qint64>(message.width) * message.height > bw_safe_image::max_pixels)
                return exchanged::failed;
            // Nothing is allocated for a picture larger than its header's.
            if (!bw_image_decoder::allowed_size(expected, at_most, QSize(message.width, message.height)))
                return exchanged::wrong_size;
            QVector<QRgb> colours(picture.colours);
            if (!receive_all(s.fd, reinterpret_cast<char*>(colours.data()),
                             static_cast<qint64>(colours.size()) * sizeof(QRgb), until))
                return exchanged::failed;
            QImage image(message.width, message.height, static_cast<QImage::Format>(picture.format));
            if (image.isNull() || image.bytesPerLine() != picture.bytes_per_line)
                return exchanged::failed;
            if (!receive_all(s.fd, reinterpret_cast<char*>(image.bits()), image.sizeInBytes(), until))
                return exchanged::failed;
            if (!colours.isEmpty())
                image.setColorTable(colours);
            result.image = image;
            return exchanged::answered;
        }
        default:
            return exchanged::failed;
        }
    }
}

QByteArray hash_of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool remembered_refusal(const QByteArray& bytes, QString& refusal)
{
    {
        QMutexLocker locked(&lasting_lock);
        if (!lasting().lengths.contains(bytes.size()))
            return false;
    }
    const QByteArray hash = hash_of(bytes);
    QMutexLocker locked(&lasting_lock);
    const auto found = lasting().by_hash.constFind(hash);
    if (found == lasting().by_hash.constEnd())
        return false;
    refusal = found.value();
    return true;
}

void remember(const QByteArray& bytes, const QString& refusal)
{
    const QByteArray hash = hash_of(bytes);
    QMutexLocker locked(&lasting_lock);
    lasting().lengths.insert(bytes.size());
    lasting().by_hash.insert(hash, refusal);
}

// How an exchange that brought no answer ended.
enum class ending
{
    cancelled,
    processor, // the worker's own processor bound ended it
    memory,    // it ended by itself otherwise: its memory bound
    backstop,  // the editor ended it at its backstop or its ceiling
    killed     // ended from outside (the memory killer, a person, a task manager)
};

ending ending_of(worker_state::stop stopped, int status)
{
    if (stopped == worker_state::stop::cancelled)
        return ending::cancelled;
    if (stopped == worker_state::stop::deadline || stopped == worker_state::stop::ceiling)
        return ending::backstop;
    if (WIFEXITED(status))
        return ending::memory;
    if (!WIFSIGNALED(status))
        return ending::killed;
    switch (WTERMSIG(status))
    {
    case SIGXCPU:
        return ending::processor;
    // The ends a worker comes to by itself: a decoder refused memory at its
    // bound aborts, or reads or writes where nothing was given it.
    case SIGABRT:
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGSYS:
        return ending::memory;
    default:
        // SIGTERM, SIGINT, SIGHUP, SIGKILL and the like come from outside.
        return ending::killed;
    }
}

QString signal_name(int signal)
{
    switch (signal)
    {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGKILL:
        return QStringLiteral("SIGKILL");
    case SIGQUIT:
        return QStringLiteral("SIGQUIT");
    default:
        return QStringLiteral("signal ") + QString::number(signal);
    }
}

// What ended a worker that did not answer, for the log.
QString why_ended(ending how, worker_state::stop stopped, int status)
{
    switch (how)
    {
    case ending::processor:
        return QStringLiteral("passed the processor time the picture's header allows");
    case ending::backstop:
        return stopped == worker_state::stop::ceiling
                   ? QStringLiteral("did not answer within the wall-clock ceiling of the picture's bound (the worker "
                                    "was stopped, or waited on nothing)")
                   : QStringLiteral("ran past the backstop of processor time of the picture's bound");
    case ending::killed:
        return WIFSIGNALED(status) ? QStringLiteral("was ended from outside by ") + signal_name(WTERMSIG(status))
                                         + QStringLiteral(" before it answered")
                                   : QStringLiteral("was ended from outside before it answered");
    case ending::cancelled:
    case ending::memory:
        break;
    }
    return QString();
}

QString cancelled_refusal()
{
    return QStringLiteral("image not decoded: the decoding of pictures was cancelled.");
}

bw_image_worker::outcome cancelled(bw_image_worker::answer& result)
{
    result = bw_image_worker::answer();
    result.refusal = cancelled_refusal();
    result.again = true;
    return bw_image_worker::outcome::answered;
}

bw_image_worker::outcome exchange_once(quint32 op, const QByteArray& bytes, const QSize& at_most,
                                       bw_image_worker::answer& result)
{
    worker_state& s = state();
    if (remembered_refusal(bytes, result.refusal))
        return bw_image_worker::outcome::answered;
    if (s.cancel && s.cancel->load())
        return cancelled(result);
    switch (worker_ready())
    {
    case started::ready:
        break;
    case started::failed:
        return bw_image_worker::outcome::unavailable;
    case started::cancelled:
        return cancelled(result);
    }
    // What the editor holds the answer to; bytes the checks refuse, or no
    // reader knows, are not sent.
    bw_image_decoder::expectation expected;
    if (!bw_image_decoder::expect(bytes, at_most, expected, &result.refusal))
    {
        if (!result.refusal.isEmpty())
            remember(bytes, result.refusal);
        return bw_image_worker::outcome::answered;
    }
    // Only what the picture itself does is remembered: a worker ended from
    // outside, or stopped at the backstop, says nothing about it, and one the
    // processor bound ended may have been a busy machine's doing. A fresh
    // worker tries it once more at once; only the memory bound refuses it at
    // the first end.
    for (int attempt = 0;; ++attempt)
    {
        s.stopped = worker_state::stop::none;
        exchanged done = exchange(op, bytes, at_most, expected, result);
        if (done == exchanged::worker_gone)
        {
            bw_image_worker::end();
            switch (worker_ready())
            {
            case started::ready:
                break;
            case started::failed:
                return bw_image_worker::outcome::unavailable;
            case started::cancelled:
                return cancelled(result);
            }
            s.stopped = worker_state::stop::none;
            done = exchange(op, bytes, at_most, expected, result);
        }
        if (done == exchanged::answered)
        {
            // The worker's checks refused it.
            if (!result.refusal.isEmpty())
                remember(bytes, result.refusal);
            return bw_image_worker::outcome::answered;
        }
        const worker_state::stop stopped = s.stopped;
        bw_image_worker::end();
        result = bw_image_worker::answer();
        if (done == exchanged::wrong_size)
        {
            result.refusal = QStringLiteral("image refused: the picture worker answered with a size its header "
                                            "does not give.");
            remember(bytes, result.refusal);
            return bw_image_worker::outcome::answered;
        }
        const ending how = ending_of(stopped, s.end_status);
        if (how == ending::cancelled)
            return cancelled(result);
        if (how == ending::memory)
        {
            result.refusal = QStringLiteral("image refused: its decoding passed the memory its header allows.");
            remember(bytes, result.refusal);
            return bw_image_worker::outcome::answered;
        }
        const QString what = why_ended(how, stopped, s.end_status);
        if (attempt == 0)
        {
            log_line(log_warning, QStringLiteral("The picture worker ") + what
                                      + QStringLiteral(": the picture is tried once more with a fresh worker."));
            switch (worker_ready())
            {
            case started::ready:
                continue;
            case started::failed:
                return bw_image_worker::outcome::unavailable;
            case started::cancelled:
                return cancelled(result);
            }
        }
        if (how == ending::processor)
        {
            result.refusal = QStringLiteral("image refused: its decoding passed the processor time its header "
                                            "allows, with two workers.");
            remember(bytes, result.refusal);
            return bw_image_worker::outcome::answered;
        }
        result.refusal = QStringLiteral("image not decoded: its worker ") + what
                         + QStringLiteral(", with two workers; it is tried again when it is next shown.");
        result.again = true;
        return bw_image_worker::outcome::answered;
    }
}

bw_image_worker::outcome ask(quint32 op, const QByteArray& bytes, const QSize& at_most,
                             bw_image_worker::answer& result)
{
    return exchange_once(op, bytes, at_most, result);
}
} // namespace

namespace
{
// The worker's side: blocking whole reads and writes; the editor going away
// ends it.
bool read_exact(int fd, char* data, qint64 size)
{
    while (size > 0)
    {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 24)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Pieces of one message in as few writes as the socket takes: the editor
// is woken for each write, and a switch of processes for each piece of a
// small picture's answer cost a screen of pictures a tenth of its time.
bool write_pieces(int fd, std::vector<iovec> pieces)
{
    size_t at = 0;
    while (at < pieces.size())
    {
        if (pieces[at].iov_len == 0)
        {
            ++at;
            continue;
        }
        const ssize_t n = ::writev(fd, pieces.data() + at, static_cast<int>(pieces.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        auto written = static_cast<size_t>(n);
        while (at < pieces.size() && written >= pieces[at].iov_len)
            written -= pieces[at++].iov_len;
        if (at < pieces.size())
        {
            pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + written;
            pieces[at].iov_len -= written;
        }
    }
    return true;
}

iovec piece(const void* data, qint64 size)
{
    return iovec{const_cast<void*>(data), static_cast<size_t>(size)};
}

message_head head_of(quint32 kind, quint32 a, const QSize& size, qint64 length)
{
    return message_head{kind, a, size.isValid() ? size.width() : 0, size.isValid() ? size.height() : 0,
                        static_cast<quint32>(length)};
}

bool write_message(int fd, quint32 kind, quint32 a, const QSize& size = QSize(), const QByteArray& payload = {})
{
    const message_head head = head_of(kind, a, size, payload.size());
    return write_pieces(fd, {piece(&head, sizeof head), piece(payload.constData(), payload.size())});
}

// The worker's address space now, from the kernel's own count.
qint64 address_space()
{
    char text[64] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    return std::strtoll(text, nullptr, 10) * sysconf(_SC_PAGESIZE);
}

// The processor time a picture may take, to the millisecond: a timer on the
// process's own processor clock that ends it as the system's limit does.
void processor_timer(qint64 ms)
{
    static timer_t timer;
    static bool made = false;
    if (!made)
    {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        made = timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) == 0;
        if (!made)
            return;
    }
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    timer_settime(timer, 0, &when, nullptr);
}

// Soft limits only: the decoders never raise them, and the worker lowers
// them for each picture and raises them after it.
void limit(const bw_image_decoder::cost& cost)
{
    processor_timer(scaled_ms(cost.wall_ms));
    rlimit memory{};
    getrlimit(RLIMIT_AS, &memory);
    rlim_t space = static_cast<rlim_t>(address_space() + cost.memory);
    memory.rlim_cur = memory.rlim_max == RLIM_INFINITY ? space : std::min(space, memory.rlim_max);
    setrlimit(RLIMIT_AS, &memory);
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    // Whole seconds: the used ones rounded up, the allowed ones and one more.
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1
                                               + (cost.wall_ms + 999) / 1000 + 1);
    rlimit processor{};
    getrlimit(RLIMIT_CPU, &processor);
    processor.rlim_cur = processor.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, processor.rlim_max);
    setrlimit(RLIMIT_CPU, &processor);
}

void unlimit()
{
    processor_timer(0);
    for (const int resource : {RLIMIT_AS, RLIMIT_CPU})
    {
        rlimit value{};
        getrlimit(resource, &value);
        value.rlim_cur = value.rlim_max;
        setrlimit(resource, &value);
    }
}

// The test switch: takes memory until the system refuses it, tells how much,
// then spins until it is ended.
[[noreturn]] void overrun(int fd, qint64 bound)
{
    const qint64 block = 8 << 20;
    std::vector<void*> blocks;
    blocks.reserve(1 << 14);
    qint64 reached = 0;
    while (blocks.size() < blocks.capacity())
    {
        // Address space is what the bound counts: one byte a block is
        // written, so the test does not wait on the pages.
        auto* taken = static_cast<volatile char*>(std::malloc(static_cast<size_t>(block)));
        if (!taken)
            break;
        *taken = 1;
        blocks.push_back(const_cast<char*>(taken));
        reached += block;
    }
    const qint64 figures[2] = {reached, bound};
    write_message(fd, kind_overrun, 0, QSize(),
                  QByteArray(reinterpret_cast<const char*>(figures), static_cast<int>(sizeof figures)));
    volatile quint64 turns = 0;
    for (;;)
        turns = turns + 1;
}

bool answer_decode(int fd, const QByteArray& bytes, const QSize& at_most, bw_image_worker::test_fault fault)
{
    // The editor works the bound out itself and keeps its own deadline:
    // telling it would only wake it once more for each picture.
    const bw_image_decoder::cost cost = bw_image_decoder::bound(bytes, at_most);
    limit(cost);
    if (fault == bw_image_worker::test_fault::overrun)
        overrun(fd, cost.memory);
    if (fault == bw_image_worker::test_fault::endless_bound)
    {
        // A bound that seems to move on, for 5 s, before the answer.
        for (int i = 0; i < 100; ++i)
        {
            usleep(50000);
            if (!write_message(fd, kind_bound, static_cast<quint32>(cost.wall_ms)))
                return false;
        }
    }
    if (fault == bw_image_worker::test_fault::slow)
        usleep(static_cast<useconds_t>(scaled_ms(cost.wall_ms) * 250));
    QString refusal;
    QImage image = bw_image_decoder::decode(bytes, at_most, &refusal);
    unlimit();
    if (fault == bw_image_worker::test_fault::wrong_size && !image.isNull())
    {
        image = QImage(1000, 1000, QImage::Format_ARGB32);
        image.fill(Qt::black);
    }
    QSize header;
    if (fault == bw_image_worker::test_fault::asked_width && !image.isNull() && at_most.isValid()
        && bw_image_decoder::header_size(bytes, header, nullptr))
    {
        const qint64 rows = static_cast<qint64>(header.width()) * header.height() / at_most.width();
        image = QImage(at_most.width(), static_cast<int>(qBound<qint64>(1, rows, at_most.height())),
                       QImage::Format_ARGB32);
        image.fill(Qt::black);
    }
    if (image.isNull())
        return refusal.isEmpty() ? write_message(fd, kind_result, result_nothing)
                                 : write_message(fd, kind_result, result_refused, QSize(), refusal.toUtf8());
    const QVector<QRgb> colours = image.colorTable();
    const image_head head{static_cast<qint32>(image.format()), static_cast<qint32>(image.bytesPerLine()),
                          static_cast<qint32>(colours.size())};
    const message_head message = head_of(kind_result, result_image, image.size(), 0);
    return write_pieces(fd, {piece(&message, sizeof message), piece(&head, sizeof head),
                             piece(colours.constData(), static_cast<qint64>(colours.size()) * sizeof(QRgb)),
                             piece(image.constBits(), image.sizeInBytes())});
}

bool answer_size(int fd, const QByteArray& bytes, bw_image_worker::test_fault fault)
{
    // Under the bound a decoding of the picture gets: reading a PNG's size
    // unpacks its data.
    const bw_image_decoder::cost cost = bw_image_decoder::bound(bytes, QSize());
    limit(cost);
    if (fault == bw_image_worker::test_fault::slow)
        usleep(static_cast<useconds_t>(scaled_ms(cost.wall_ms) * 250));
    QSize size;
    QString refusal;
    const bool known = bw_image_decoder::header_size(bytes, size, &refusal);
    unlimit();
    if (known)
        return write_message(fd, kind_result, result_size, size);
    return refusal.isEmpty() ? write_message(fd, kind_result, result_nothing)
                             : write_message(fd, kind_result, result_refused, QSize(), refusal.toUtf8());
}
} // namespace

QString bw_image_worker::program()
{
    return bw_tag_record::program_folder() + QStringLiteral("/bw4image");
}

bw_image_worker::outcome bw_image_worker::decode(const QByteArray& bytes, const QSize& at_most, answer& result)
{
    bw_window_work::picture_work("bw_image_worker::decode");
    worker_state& s = state();
    for (const worker_state::decoded& d : s.recent)
        if (d.at_most == at_most && d.bytes == bytes)
        {
            result = d.result;
            return outcome::answered;
        }
    const outcome done = ask(op_decode, bytes, at_most, result);
    const qint64 pixels = static_cast<qint64>(result.image.width()) * result.image.height();
    if (done == outcome::answered && !result.image.isNull() && result.refusal.isEmpty()
        && pixels <= recent_pixel_bound / 4 && bytes.size() <= recent_byte_bound)
    {
        while (!s.recent.empty()
               && (s.recent.size() >= recent_count || s.recent_pixels + pixels > recent_pixel_bound))
        {
            const QImage& oldest = s.recent.front().result.image;
            s.recent_pixels -= static_cast<qint64>(oldest.width()) * oldest.height();
            s.recent.erase(s.recent.begin());
        }
        s.recent.push_back({bytes, at_most, result});
        s.recent_pixels += pixels;
    }
    return done;
}

bw_image_worker::outcome bw_image_worker::header_size(const QByteArray& bytes, answer& result)
{
    bw_window_work::picture_work("bw_image_worker::header_size");
    return ask(op_size, bytes, QSize(), result);
}

void bw_image_worker::set_deadline_factor(double factor)
{
    if (factor > 0)
        deadline_factor = factor;
}

void bw_image_worker::set_cancel_flag(const std::atomic<bool>* cancel)
{
    state().cancel = cancel;
}

qint64 bw_image_worker::running_worker()
{
    return state().pid;
}

void bw_image_worker::start_workers_at_this_priority()
{
    worker_state& s = state();
    if (!s.starts)
        s.starts = std::make_unique<starter>();
}

void bw_image_worker::end()
{
    worker_state& s = state();
    s.end_status = 0;
    if (s.pid > 0)
    {
        // How it ended, when it ended by itself: its socket closes as it
        // ends, a moment before the system reports it ended.
        int status = 0;
        bool ended = waitpid(s.pid, &status, WNOHANG) == s.pid;
        for (int i = 0; !ended && s.stopped == worker_state::stop::ended && i < 50; ++i)
        {
            usleep(2000);
            ended = waitpid(s.pid, &status, WNOHANG) == s.pid;
        }
        if (!ended)
        {
            // One already ending (a busy machine's teardown of a large
            // address space) ends by what ended it, not by this.
            kill(s.pid, SIGKILL);
            while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
        if (ended || s.stopped == worker_state::stop::ended)
            s.end_status = status;
    }
    if (s.fd >= 0)
        close(s.fd);
    s.pid = 0;
    s.fd = -1;
    s.recent.clear();
    s.recent_pixels = 0;
}

qint64 bw_image_worker::overrun_reached()
{
    return last_overrun_reached;
}

qint64 bw_image_worker::overrun_bound()
{
    return last_overrun_bound;
}

double bw_image_worker::test_factor_of(const QByteArray& argument)
{
    const QByteArray prefix = QByteArrayLiteral("--test-factor=");
    if (!argument.startsWith(prefix))
        return 0;
    bool number = false;
    const double factor = argument.mid(prefix.size()).toDouble(&number);
    return number && factor > 0 ? factor : 0;
}

QByteArray bw_image_worker::test_argument(test_fault fault)
{
    switch (fault)
    {
    case test_fault::overrun:
        return QByteArrayLiteral("--test-overrun");
    case test_fault::endless_bound:
        return QByteArrayLiteral("--test-endless-bound");
    case test_fault::wrong_size:
        return QByteArrayLiteral("--test-wrong-size");
    case test_fault::slow:
        return QByteArrayLiteral("--test-slow");
    case test_fault::asked_width:
        return QByteArrayLiteral("--test-asked-width");
    case test_fault::none:
        break;
    }
    return QByteArray();
}

bw_image_worker::test_fault bw_image_worker::test_fault_of(const QByteArray& argument)
{
    for (const test_fault fault : {test_fault::overrun, test_fault::endless_bound, test_fault::wrong_size,
                                   test_fault::slow, test_fault::asked_width})
        if (argument == test_argument(fault))
            return fault;
    return test_fault::none;
}

void bw_image_worker::set_test_fault(test_fault fault)
{
    fault_in_force = int(fault);
}

int bw_image_worker::serve(int fd, test_fault fault)
{
    if (!write_message(fd, kind_ready, 0))
        return 0;
    for (;;)
    {
        request_head head{};
        if (!read_exact(fd, reinterpret_cast<char*>(&head), sizeof head) || head.length > (1u << 30))
            return 0;
        QByteArray bytes(static_cast<int>(head.length), Qt::Uninitialized);
        if (!read_exact(fd, bytes.data(), bytes.size()))
            return 0;
        // The header is read under a bound of its own.
        limit(bw_image_decoder::header_cost(bytes));
        const QSize at_most = head.width > 0 && head.height > 0 ? QSize(head.width, head.height) : QSize();
        const bool written = head.op == op_size ? answer_size(fd, bytes, fault) : answer_decode(fd, bytes, at_most, fault);
        if (!written)
            return 0;
    }
}
