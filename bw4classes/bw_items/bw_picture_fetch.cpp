#include "bw_picture_fetch.h"

#include "bw_image_worker.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"
#include "bw_window_work.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace
{
// The fetch whose set the items being built take their pictures from. Set
// only for the length of one build, on the window's thread.
const bw_picture_fetch* current = nullptr;

// Threads of closed views still finishing what they were at (a worker's end,
// a large picture's scaling), with their jobs. Kept on the window's thread
// and never destroyed, so that the program's end still finds them.
struct ending_thread
{
    QThread* thread;
    bw_picture_job* job;
};
std::vector<ending_thread>& ending_threads()
{
    static auto* threads = new std::vector<ending_thread>;
    return *threads;
}

// How long a view's close waits for its thread: a picture under way reads
// its cancel flag every 20 ms.
constexpr unsigned long ending_wait_ms = 50;

// Deletes the threads that have ended; with wait, every one, once it ends.
void reap(bool wait)
{
    std::vector<ending_thread>& threads = ending_threads();
    for (auto it = threads.begin(); it != threads.end();)
    {
        if (!wait && !it->thread->isFinished())
        {
            ++it;
            continue;
        }
        it->thread->wait();
        delete it->job;
        delete it->thread;
        it = threads.erase(it);
    }
}
} // namespace

bw_picture_fetch::bw_picture_fetch(QWidget* view, const QString& label, const QString& cancel)
    : QObject(view), view(view), label(label), cancel_text(cancel), thread(new QThread),
      job(new bw_picture_job), progress_timer(new QTimer(this))
{
    qRegisterMetaType<bw_picture_job::cancel_flag>("bw_picture_job::cancel_flag");
    job->moveToThread(thread);
    qRegisterMetaType<QVector<QImage>>("QVector<QImage>");
    qRegisterMetaType<QVector<QSize>>("QVector<QSize>");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<QVector<quint64>>("QVector<quint64>");
    qRegisterMetaType<bw_picture_job::name>("bw_picture_job::name");
    connect(job, &bw_picture_job::hashed, this, &bw_picture_fetch::hashed, Qt::QueuedConnection);
    connect(job, &bw_picture_job::decoded, this, &bw_picture_fetch::arrived, Qt::QueuedConnection);
    connect(job, &bw_picture_job::scaled, this, &bw_picture_fetch::shown_arrived, Qt::QueuedConnection);
    connect(job, &bw_picture_job::rescaled, this, &bw_picture_fetch::rescaled, Qt::QueuedConnection);
    // The pictures yield to the window: where the machine is busy, a thread
    // of equal weight copying and reading 100 MB pictures kept the window's
    // thread waiting for a processor for 100 ms and more. The worker this
    // thread starts keeps the editor's own weight.
    connect(thread, &QThread::started, job, &bw_picture_job::yield_to_the_window);
    // Its worker is ended before the thread counts as finished: a wait for
    // the thread then finds no worker of it left.
    connect(thread, &QThread::finished, job, [] { bw_image_worker::end(); }, Qt::DirectConnection);
    thread->start();
    progress_timer->setSingleShot(true);
    progress_timer->setInterval(progress_after_ms);
    connect(progress_timer, &QTimer::timeout, this, &bw_picture_fetch::show_progress);
}

bw_picture_fetch::~bw_picture_fetch()
{
    if (cancelled)
        cancelled->store(true);
    for (const scaling& one : qAsConst(scalings))
        one.cancelled->store(true);
    if (current == this)
        current = nullptr;
    delete dialog;
    // The picture on its way reads the cancel flag within moments and ends
    // its worker, a starting one too; the thread ends its idle worker as it
    // ends. The close waits no longer than that: a thread still at work (a
    // large picture's scaling) is left to finish, and the program's end
    // waits for it.
    thread->quit();
    reap(false);
    if (thread->wait(ending_wait_ms))
    {
        delete job;
        delete thread;
        return;
    }
    ending_threads().push_back({thread, job});
    static const bool at_the_end = (qAddPostRoutine(end_all), true);
    static_cast<void>(at_the_end);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(thread, &QThread::finished, application, [] { reap(false); }, Qt::QueuedConnection);
}

void bw_picture_fetch::end_all()
{
    reap(true);
}

QStringList bw_picture_fetch::texts_of_object(const bw_tag_record& data)
{
    QStringList texts;
    const QString image = data.get_tag(QStringLiteral("image"));
    // Short texts such as "0" are no image.
    if (image.size() < 20)
        return texts;
    if (!image.startsWith(QLatin1Char('<')))
    {
        texts.append(image);
        return texts;
    }
    const bw_tag_record set(image);
    for (int i = 0; i <= 7; ++i)
    {
        const QString one = set.get_tag(QStringLiteral("cf") + QString::number(i));
        if (!one.isEmpty())
            texts.append(one);
    }
    return texts;
}

int bw_picture_fetch::held_size(const QChar* at) const
{
    const auto known = addresses.constFind(at);
    if (known == addresses.constEnd())
        return -1;
    for (const pictures* in : {&last, &coming})
        for (auto it = in->constFind(*known); it != in->constEnd() && it.key() == *known; ++it)
            if (it->text.view().data() == at)
                return it->text.size;
    return -1;
}

namespace
{
const QLatin1String image_open("<image>");
const QLatin1String image_close("</image>");

// Where the first image element's text starts and ends in an object's text,
// as its first "image" key reads it; false when there is none. The end of a
// text the fetch in scope holds is known without searching through it.
bool image_span(const QString& data, int& start, int& end)
{
    const int open = static_cast<int>(data.indexOf(image_open));
    if (open < 0)
        return false;
    start = open + image_open.size();
    end = -1;
    if (const bw_picture_fetch* fetch = bw_picture_fetch::in_scope())
    {
        const int size = fetch->held_size(data.constData() + start);
        if (size >= 0 && start + size <= data.size() && QStringView(data).mid(start + size).startsWith(image_close))
            end = start + size;
    }
    if (end < 0)
    {
        // An image's text is base64, which holds no '<': the first one
        // after it is almost always its end, found at the speed of a
        // search for one character, not of a search for a word.
        end = static_cast<int>(data.indexOf(QLatin1Char('<'), start));
        if (end >= 0 && !QStringView(data).mid(end).startsWith(image_close))
            end = static_cast<int>(data.indexOf(image_close, end));
    }
    return end >= 0;
}
} // namespace

QVector<bw_picture_fetch::text_part> bw_picture_fetch::parts_of_object(const bw_tag_record& data)
{
    QVector<text_part> parts;
    int start = 0;
    int end = 0;
    // Short texts such as "0" are no image; a button's custom set holds
    // small pictures of its own: copied.
    if (!image_span(data.data, start, end) || end - start < 20 || data.data.at(start) == QLatin1Char('<'))
    {
        for (const QString& text : texts_of_object(data))
            parts.append(text);
        return parts;
    }
    parts.append({data.data, start, end - start});
    return parts;
}

QString bw_picture_fetch::without_image(const QString& data, QStringView& image)
{
    image = QStringView();
    int start = 0;
    int end = 0;
    if (!image_span(data, start, end))
        return data;
    image = QStringView(data).mid(start, end - start);
    return data.left(start - image_open.size()) + data.mid(end + image_close.size());
}

quint64 bw_picture_fetch::fingerprint(QStringView text)
{
    // The whole text: pictures that differ in a few bytes only (one
    // photograph saved with other notes, screenshots of one window) fell
    // together under a sample of characters, and every lookup then compared
    // megabytes with each of them. Hashing runs at the speed of the one
    // comparison a found text costs anyway.
    return (static_cast<quint64>(text.size()) << 32) ^ qHash(text);
}

const bw_picture_fetch::entry* bw_picture_fetch::holding(const pictures& in, QStringView text, quint64 key)
{
    for (auto it = in.constFind(key); it != in.constEnd() && it.key() == key; ++it)
        if (it->text.view().data() == text.data() && it->text.size == text.size())
            return &it.value();
    return nullptr;
}

quint64 bw_picture_fetch::held_key(QStringView text) const
{
    // A text held by a picture of the sets is the part of an object's data
    // it was asked for as: its key is known without reading it. Trusted only
    // while a picture holds that very text, so that its memory is not
    // another text's since.
    if (const auto known = addresses.constFind(text.data()); known != addresses.constEnd()
        && (holding(coming, text, *known) || holding(last, text, *known)))
        return *known;
    return 0;
}

quint64 bw_picture_fetch::key_of(QStringView text) const
{
    if (const quint64 known = held_key(text))
        return known;
    return fingerprint(text);
}

const bw_picture_fetch::entry* bw_picture_fetch::lookup(const pictures& in, QStringView text) const
{
    return lookup(in, text, key_of(text));
}

const bw_picture_fetch::entry* bw_picture_fetch::lookup(const pictures& in, QStringView text, quint64 key)
{
    if (const entry* same = holding(in, text, key))
        return same;
    for (auto it = in.constFind(key); it != in.constEnd() && it.key() == key; ++it)
        if (it->text.view() == text)
            return &it.value();
    return nullptr;
}

void bw_picture_fetch::remember(const pictures& in)
{
    addresses.clear();
    for (auto it = in.constBegin(); it != in.constEnd(); ++it)
        addresses.insert(it->text.view().data(), it.key());
}

namespace
{
QVector<bw_picture_fetch::text_part> parts_of(const QStringList& texts)
{
    return {texts.cbegin(), texts.cend()};
}
} // namespace

void bw_picture_fetch::request(const QStringList& texts, std::function<void()> then, const QSize& at_most)
{
    ask(parts_of(texts), std::move(then), at_most, false);
}

void bw_picture_fetch::request(const QStringList& texts, const QVector<shown_size>& shown, std::function<void()> then)
{
    ask(parts_of(texts), std::move(then), QSize(), false, shown);
}

void bw_picture_fetch::request(const QVector<text_part>& texts, const QVector<shown_size>& shown,
                               std::function<void()> then)
{
    ask(texts, std::move(then), QSize(), false, shown);
}

QVector<bw_picture_fetch::shown_size> bw_picture_fetch::shown_sizes_of_object(const bw_tag_record& data)
{
    return shown_sizes_of_object(data, {});
}

QVector<bw_picture_fetch::shown_size> bw_picture_fetch::shown_sizes_of_object(const bw_tag_record& data,
                                                                              const QVector<text_part>& parts)
{
    QVector<shown_size> sizes;
    // Picture objects (kind 3) in size mode 1 (resized) or 2 (stretched).
    if (data.get_tag_int(QStringLiteral("otype"), 0) != 3)
        return sizes;
    const qint64 mode = data.get_tag_int(QStringLiteral("style"), 0);
    if (mode != 1 && mode != 2)
        return sizes;
    const bw_tag_record position(data.get_tag(QStringLiteral("position")));
    const QSize size(static_cast<int>(qMax<qint64>(position.get_tag_int(QStringLiteral("width"), 100), 1)),
                     static_cast<int>(qMax<qint64>(position.get_tag_int(QStringLiteral("height"), 100), 1)));
    for (const text_part& text : parts.isEmpty() ? parts_of_object(data) : parts)
        sizes.append({text, size, mode == 1 ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio});
    return sizes;
}

bool bw_picture_fetch::find_shown(const QPixmap& unscaled, const QSize& size, Qt::AspectRatioMode mode,
                                  QPixmap& picture) const
{
    if (unscaled.isNull())
        return false;
    for (const entry& one : last)
        if (one.picture.cacheKey() == unscaled.cacheKey())
            for (const scaled_picture& scaled : one.shown)
                if (scaled.size == size && scaled.mode == mode && !scaled.picture.isNull())
                {
                    picture = scaled.picture;
                    return true;
                }
    return false;
}

QSize bw_picture_fetch::scaled_size(const QSize& unscaled, const QSize& size, Qt::AspectRatioMode mode)
{
    if (unscaled.isEmpty())
        return unscaled;
    QSize wanted = unscaled.scaled(size, mode);
    wanted = QSize(qMax(wanted.width(), 1), qMax(wanted.height(), 1));
    if (wanted == unscaled)
        return unscaled;
    // A smooth scaling rounds its factor's product up.
    const auto side = [](int to, int from) {
        return static_cast<int>(qAbs(static_cast<qreal>(to) / from) * from + 0.9999);
    };
    return QSize(side(wanted.width(), unscaled.width()), side(wanted.height(), unscaled.height()));
}

void bw_picture_fetch::scale(QObject* item, const QPixmap& unscaled, const QSize& size, Qt::AspectRatioMode mode,
                             const scaled_taker& take)
{
    drop_scale(item);
    // The same picture at the same size for another item (the edit and the
    // preview of one object): made once.
    for (auto it = scalings.begin(); it != scalings.end(); ++it)
        if (it->source == unscaled.cacheKey() && it->size == size && it->mode == mode)
        {
            it->takers.emplace_back(QPointer<QObject>(item), take);
            scaling_of.insert(item, it.key());
            return;
        }
    const quint64 ticket = ++scaling_number;
    const bw_picture_job::cancel_flag flag = std::make_shared<std::atomic<bool>>(false);
    scaling one{unscaled.cacheKey(), size, mode, flag, {}};
    one.takers.emplace_back(QPointer<QObject>(item), take);
    scalings.insert(ticket, one);
    scaling_of.insert(item, ticket);
    bw_picture_job* to = job;
    const QImage from = unscaled.toImage();
    const int as = static_cast<int>(mode);
    QMetaObject::invokeMethod(job, [to, ticket, from, size, as, flag] { to->scale(ticket, from, size, as, flag); },
                              Qt::QueuedConnection);
}

void bw_picture_fetch::drop_scale(const QObject* item)
{
    const auto found = scaling_of.constFind(item);
    if (found == scaling_of.constEnd())
        return;
    const quint64 ticket = found.value();
    scaling_of.erase(found);
    const auto it = scalings.find(ticket);
    if (it == scalings.end())
        return;
    auto& takers = it->takers;
    takers.erase(std::remove_if(takers.begin(), takers.end(),
                                [item](const std::pair<QPointer<QObject>, scaled_taker>& one) {
                                    return one.first.isNull() || one.first.data() == item;
                                }),
                 takers.end());
    // Nobody waits for it: not made.
    if (takers.empty())
    {
        it->cancelled->store(true);
        scalings.erase(it);
    }
}

void bw_picture_fetch::rescaled(quint64 ticket, const QImage& image)
{
    const auto it = scalings.find(ticket);
    if (it == scalings.end())
        return;
    const auto takers = std::move(it->takers);
    scalings.erase(it);
    const QPixmap picture = QPixmap::fromImage(image);
    const QPointer<bw_picture_fetch> self(this);
    for (const auto& one : takers)
    {
        if (!self)
            return;
        const auto waits = scaling_of.constFind(one.first.data());
        if (one.first.isNull() || waits == scaling_of.constEnd() || waits.value() != ticket)
            continue;
        scaling_of.erase(waits);
        one.second(picture);
    }
}

void bw_picture_fetch::add(const QStringList& texts, std::function<void()> then)
{
    ask(parts_of(texts), std::move(then), last_size, true);
}

bw_picture_fetch* bw_picture_fetch::of_scene(const QGraphicsScene* scene)
{
    if (!scene)
        return nullptr;
    for (QGraphicsView* view : scene->views())
        for (QObject* at = view; at; at = at->parent())
            if (auto* fetch = at->findChild<bw_picture_fetch*>(QLatin1String(screen_fetch_name), Qt::FindDirectChildrenOnly))
                return fetch;
    return nullptr;
}

void bw_picture_fetch::chosen(const QGraphicsScene* scene, QObject* item, const QByteArray& bytes,
                              const chosen_taker& take)
{
    const QString text = QString::fromLatin1(bytes.toBase64());
    bw_picture_fetch* fetch = of_scene(scene);
    if (!fetch)
    {
        const bw_window_work::exempt unseen("no view shows the scene");
        take(text, bw_safe_image::decode(bytes), nullptr);
        return;
    }
    const QPointer<QObject> self(item);
    const QPointer<bw_picture_fetch> from(fetch);
    fetch->add({text}, [self, from, text, take] {
        QPixmap picture;
        if (self && from && from->find(text, picture))
            take(text, picture, from);
    });
}

void bw_picture_fetch::ask(const QVector<text_part>& texts, std::function<void()> then, const QSize& at_most, bool keep,
                           const QVector<shown_size>& shown)
{
    // A change to what is built joins the set on its way: the screen asked
    // for is still built, and the change follows it.
    if (keep && waiting)
    {
        added += texts;
        functions.push_back({false, std::move(then)});
        send(texts, shown);
        if (dialog)
            dialog->setMaximum(asked);
        return;
    }
    if (cancelled)
        cancelled->store(true);
    cancelled = std::make_shared<std::atomic<bool>>(false);
    ++set_number;
    QVector<text_part> all = texts;
    if (keep)
        added = texts;
    else
    {
        // A newer request replaces the older one; changes asked for since
        // still come, before it.
        functions.erase(std::remove_if(functions.begin(), functions.end(),
                                       [](const waiting_function& f) { return f.request; }),
                        functions.end());
        all = added + texts;
    }
    functions.push_back({!keep, std::move(then)});
    coming.clear();
    if (keep)
        coming = last;
    coming_size = at_most;
    asked = 0;
    still_out = 0;
    send(all, shown);
    waiting = true;
    // Every picture at hand: built at once.
    if (still_out == 0)
    {
        complete();
        return;
    }
    if (!announced)
    {
        announced = true;
        emit on_its_way_changed(true);
    }
    if (dialog)
    {
        dialog->setMaximum(asked);
        dialog->setValue(0);
    }
    else
        progress_timer->start();
}

namespace
{
// The i-th text of a send: its texts, then its shown sizes' texts.
const bw_picture_fetch::text_part& part_at(const QVector<bw_picture_fetch::text_part>& texts,
                                           const QVector<bw_picture_fetch::shown_size>& shown, int i)
{
    return i < texts.size() ? texts.at(i) : shown.at(i - texts.size()).text;
}

// The keys found for the unknown texts, and for the texts that share an
// unknown one's memory.
void fill_keys(const QVector<bw_picture_fetch::text_part>& texts, const QVector<bw_picture_fetch::shown_size>& shown,
               const QVector<int>& unknown, const QVector<quint64>& found, QVector<quint64>& keys)
{
    QHash<const QChar*, quint64> key_at;
    for (int i = 0; i < unknown.size() && i < found.size(); ++i)
    {
        keys[unknown.at(i)] = found.at(i);
        key_at.insert(part_at(texts, shown, unknown.at(i)).view().data(), found.at(i));
    }
    for (int i = 0; i < keys.size(); ++i)
    {
        const bw_picture_fetch::text_part& part = part_at(texts, shown, i);
        if (!keys.at(i) && part.size > 0)
            keys[i] = key_at.value(part.view().data());
    }
}
} // namespace

void bw_picture_fetch::send(const QVector<text_part>& texts, const QVector<shown_size>& shown)
{
    // The keys of the texts and then of the shown sizes' texts. A text the
    // sets hold has its key at hand; the others are read through for theirs
    // on the fetch's thread, and sent on from there.
    QVector<quint64> keys;
    keys.reserve(texts.size() + shown.size());
    QVector<int> unknown;
    QHash<const QChar*, int> first_at;
    const auto note = [&](const text_part& part) {
        quint64 key = 0;
        if (part.size > 0)
        {
            key = held_key(part.view());
            if (!key)
            {
                // A shown size that is part of the same object's data as a
                // text takes its key.
                const auto same = first_at.constFind(part.view().data());
                if (same == first_at.constEnd())
                {
                    first_at.insert(part.view().data(), static_cast<int>(keys.size()));
                    unknown.append(static_cast<int>(keys.size()));
                }
            }
        }
        keys.append(key);
    };
    for (const text_part& part : texts)
        note(part);
    for (const shown_size& one : shown)
        note(one.text);
    // A few small texts are read at once: under about a millisecond, and
    // the set is sent without a trip through the fetch's thread.
    qint64 unread = 0;
    for (const int i : qAsConst(unknown))
        unread += part_at(texts, shown, i).size;
    if (unread <= read_at_once)
    {
        QVector<quint64> found;
        for (const int i : qAsConst(unknown))
            found.append(fingerprint(part_at(texts, shown, i).view()));
        fill_keys(texts, shown, unknown, found, keys);
        send(texts, shown, keys);
        return;
    }
    const quint64 number = ++batch_number;
    batch waits{texts, shown, keys, unknown};
    QVector<text_part> held;
    for (const int i : qAsConst(unknown))
        held.append(part_at(texts, shown, i));
    batches.insert(number, waits);
    ++still_out;
    bw_picture_job* to = job;
    const quint64 set = set_number;
    QMetaObject::invokeMethod(
        job,
        [to, set, number, held] {
            QVector<QStringView> views;
            views.reserve(held.size());
            for (const text_part& part : held)
                views.append(part.view());
            to->hash(set, number, views);
        },
        Qt::QueuedConnection);
}

void bw_picture_fetch::hashed(quint64 set, quint64 number, const QVector<quint64>& found)
{
    const auto it = batches.find(number);
    if (it == batches.end())
        return;
    batch done = *it;
    batches.erase(it);
    if (set != set_number || !waiting)
        return;
    fill_keys(done.texts, done.shown, done.unknown, found, done.keys);
    send(done.texts, done.shown, done.keys);
    if (dialog)
        dialog->setMaximum(asked);
    one_came();
}

void bw_picture_fetch::send(const QVector<text_part>& texts, const QVector<shown_size>& shown,
                            const QVector<quint64>& keys)
{
    // The sizes each picture is shown at, found by the text's key.
    QMultiHash<quint64, const shown_size*> wanted;
    for (int i = 0; i < shown.size(); ++i)
        wanted.insert(keys.at(texts.size() + i), &shown.at(i));
    const QSize at_most = coming_size;
    for (int i = 0; i < texts.size(); ++i)
    {
        const text_part& part = texts.at(i);
        const QStringView text = part.view();
        if (text.isEmpty())
            continue;
        const quint64 key = keys.at(i);
        if (lookup(coming, text, key))
            continue;
        // Sizes this set shows the picture at that no kept scaling has.
        QVector<QSize> sizes;
        QVector<int> modes;
        const entry* kept = lookup(last, text, key);
        const bool kept_whole = kept && (!kept->picture.isNull() || kept->size.isValid()) && last_size == at_most;
        for (auto it = wanted.constFind(key); it != wanted.constEnd() && it.key() == key; ++it)
        {
            const shown_size& one = **it;
            bool have = false;
            if (one.text.view().data() != text.data() && one.text.view() != text)
                continue;
            if (kept_whole)
                for (const scaled_picture& scaled : kept->shown)
                    have = have || (scaled.size == one.size && scaled.mode == one.mode);
            for (int i = 0; i < sizes.size(); ++i)
                have = have || (sizes.at(i) == one.size && modes.at(i) == one.mode);
            if (!have)
            {
                sizes.append(one.size);
                modes.append(one.mode);
            }
        }
        // A picture of the last set is not decoded again.
        // It is held as the part of this data now.
        if (kept_whole && (sizes.isEmpty() || kept->picture.isNull()))
        {
            entry again = *kept;
            again.text = part;
            coming.insert(key, again);
            addresses.insert(text.data(), key);
            continue;
        }
        entry fresh{part, QPixmap(), QSize(), {}, !sizes.isEmpty()};
        QImage from;
        if (kept_whole)
        {
            fresh = *kept;
            fresh.text = part;
            fresh.shown_coming = true;
            from = kept->picture.toImage();
        }
        coming.insert(key, fresh);
        addresses.insert(text.data(), key);
        ++asked;
        ++still_out;
        const quint64 set = set_number;
        const bw_picture_job::cancel_flag flag = cancelled;
        bw_picture_job* to = job;
        const bw_picture_job::name named{key, reinterpret_cast<quintptr>(text.data())};
        // The text is cut from its object's data on the fetch's thread.
        if (sizes.isEmpty())
            QMetaObject::invokeMethod(
                job, [to, set, named, part, flag, at_most] { to->decode(set, named, part.text(), flag, at_most); },
                Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                job, [to, set, named, part, flag, at_most, sizes, modes, from] {
                    to->decode_shown(set, named, part.text(), flag, at_most, sizes, modes, from);
                },
                Qt::QueuedConnection);
    }
}

void bw_picture_fetch::arrived(quint64 set, bw_picture_job::name named, const QImage& image, bool, const QSize& size)
{
    if (set != set_number || !waiting)
        return;
    // Found by its key and its text's address, without reading the text.
    for (auto it = coming.find(named.key); it != coming.end() && it.key() == named.key; ++it)
        if (reinterpret_cast<quintptr>(it->text.view().data()) == named.at)
        {
            if (!image.isNull())
                it->picture = QPixmap::fromImage(image);
            it->size = size;
            // Counted once its scaled pictures have come too.
            if (it->shown_coming)
                return;
            break;
        }
    one_came();
}

void bw_picture_fetch::shown_arrived(quint64 set, bw_picture_job::name named, const QVector<QSize>& sizes,
                                     const QVector<int>& modes, const QVector<QImage>& shown)
{
    if (set != set_number || !waiting)
        return;
    for (auto it = coming.find(named.key); it != coming.end() && it.key() == named.key; ++it)
        if (reinterpret_cast<quintptr>(it->text.view().data()) == named.at)
        {
            it->shown_coming = false;
            for (int i = 0; i < shown.size() && i < sizes.size() && i < modes.size(); ++i)
                if (!shown.at(i).isNull())
                    it->shown.append({sizes.at(i), static_cast<Qt::AspectRatioMode>(modes.at(i)),
                                      QPixmap::fromImage(shown.at(i))});
            break;
        }
    one_came();
}

void bw_picture_fetch::one_came()
{
    --still_out;
    if (dialog)
        dialog->setValue(asked - still_out);
    if (still_out <= 0)
        complete();
}

void bw_picture_fetch::cancel()
{
    if (!waiting)
        return;
    cancelled->store(true);
    complete();
}

void bw_picture_fetch::complete()
{
    waiting = false;
    progress_timer->stop();
    if (dialog)
        dialog->deleteLater();
    dialog = nullptr;
    // Pictures that did not come stay out of the last set: asked for again
    // the next time.
    last = coming;
    last_size = coming_size;
    coming.clear();
    remember(last);
    batches.clear();
    ++set_number;
    std::vector<waiting_function> run;
    run.swap(functions);
    added.clear();
    if (announced)
    {
        announced = false;
        emit on_its_way_changed(false);
    }
    const QPointer<bw_picture_fetch> self(this);
    for (waiting_function& f : run)
    {
        if (f.run)
            f.run();
        if (!self)
            return;
    }
}

void bw_picture_fetch::show_progress()
{
    if (!waiting || dialog)
        return;
    dialog = new QProgressDialog(label, cancel_text, 0, asked, view);
    // Other views and the menus stay usable.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setValue(asked - still_out);
    connect(dialog, &QProgressDialog::canceled, this, &bw_picture_fetch::cancel);
    dialog->show();
}

bool bw_picture_fetch::on_its_way() const
{
    return waiting;
}

QProgressDialog* bw_picture_fetch::progress() const
{
    return dialog;
}

bool bw_picture_fetch::find_size(const QString& key, QSize& size) const
{
    const entry* found = lookup(last, key);
    if (!found || !found->size.isValid() || found->size.isEmpty())
        return false;
    size = found->size;
    return true;
}

namespace
{
// No image text holds a colon: base64 has none.
const QString file_prefix = QStringLiteral("file:");
const QString header_prefix = QStringLiteral("header:");

QString stamped(const QString& path)
{
    const QFileInfo info(path);
    return QString::number(info.size()) + QLatin1Char(':') + QString::number(info.lastModified().toMSecsSinceEpoch())
           + QLatin1Char(':') + path;
}
} // namespace

QString bw_picture_fetch::file_key(const QString& path)
{
    return file_prefix + stamped(path);
}

QString bw_picture_fetch::header_key(const QString& path)
{
    return header_prefix + stamped(path);
}

QString bw_picture_fetch::path_of_key(const QString& key)
{
    if (!key.startsWith(file_prefix) && !key.startsWith(header_prefix))
        return QString();
    return key.section(QLatin1Char(':'), 3);
}

bool bw_picture_fetch::header_only(const QString& key)
{
    return key.startsWith(header_prefix);
}

QStringList bw_picture_fetch::style_folder_keys(const QString& folder)
{
    QStringList keys;
    if (folder.isEmpty())
        return keys;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                             QStringLiteral("*.gif"), QStringLiteral("*.bmp")},
                                            QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names)
        keys.append(file_key(dir.filePath(name)));
    return keys;
}

bool bw_picture_fetch::find(QStringView text, QPixmap& picture) const
{
    const entry* found = lookup(last, text);
    if (!found)
        return false;
    picture = found->picture;
    return true;
}

bw_picture_fetch::scope::scope(const bw_picture_fetch* fetch) : previous(current)
{
    current = fetch;
}

bw_picture_fetch::scope::~scope()
{
    current = previous;
}

const bw_picture_fetch* bw_picture_fetch::in_scope()
{
    return current;
}
