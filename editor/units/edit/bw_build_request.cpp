/*
 * Joins the texts of a build's start request into tagged UTF-8, enciphers them into the envelope,
 * and can do both on a separate thread. make_apart copies request and cipher into that thread,
 * which calls enveloped and through it text; the bytes return as a queued call on the receiver's
 * thread. Two atomics are shared between threads: a count of answers still outstanding and the
 * pause set by tests.
 */
#include "bw_build_request.h"

#include <QPointer>
#include <QThread>

#include "bw_local_envelope.h"

#include <atomic>

namespace
{

std::atomic<int> making{0};
std::atomic<int> test_delay_ms{0};

} // namespace

int bw_build_request::in_making()
{
    return making.load();
}

void bw_build_request::set_test_delay(int ms)
{
    test_delay_ms.store(ms);
}

QByteArray bw_build_request::text() const
{
    QString screens_text;
    for (const screen_entry& screen : screens)
        screens_text += bw_screen::live_text(screen.live) + screen.pictures + screen.drags + QStringLiteral("bwv66qk");
    // Works on the joined text, so pictures and drags are covered too: "12M</screen_id>" becomes
    // "12</screen_id>".
    if (drop_final_m)
        screens_text.replace(QStringLiteral("M</screen_id>"), QStringLiteral("</screen_id>"));
    QByteArray request = QByteArrayLiteral("<cmd>start</cmd>");
    request += "<bw_all_files>" + screens_text.toUtf8() + "</bw_all_files>";
    screens_text.clear();
    request += "<bw_content_record>" + content_record.toUtf8() + "</bw_content_record>";
    request += "<style_folder>" + style_folder.toUtf8() + "</style_folder>";
    request += "<style_settings>" + style_settings.toUtf8() + "</style_settings>";
    request += "<database_settings>" + database_settings.toUtf8() + "</database_settings>";
    request += "<specification>" + specification.toUtf8() + "</specification>";
    request += "<publish_type>" + QByteArray::number(publish_type) + "</publish_type>";
    return request;
}

QByteArray bw_build_request::enveloped(bw_encrypt cipher) const
{
    return bw_local_envelope::wrap(cipher, QString::fromUtf8(text()));
}

void bw_build_request::make_apart(const bw_build_request& request, const bw_encrypt& cipher, QObject* receiver,
                                  std::function<void(QByteArray)> done)
{
    // The answer comes through an object of the receiver's thread that lives
    // until it has come: the receiver may go meanwhile, the relay may not.
    auto* relay = new QObject;
    // The receiver's thread is read here, while the receiver still exists; the making thread never
    // touches the receiver itself.
    relay->moveToThread(receiver->thread());
    QPointer<QObject> to(receiver);
    ++making;
    // The cipher's table and keys are shared with the owner's, read only.
    QThread* thread = QThread::create([request, cipher, relay, to, done] {
        if (const int pause = test_delay_ms.load(); pause > 0)
            QThread::msleep(static_cast<unsigned long>(pause));
        QByteArray bytes = request.enveloped(cipher);
        QMetaObject::invokeMethod(
            relay,
            [relay, to, done, bytes = std::move(bytes)] {
                relay->deleteLater();
                // Tested on the receiver's own thread, so the receiver cannot go between the test
                // and the call.
                if (to)
                    done(bytes);
                // Counted down after done has returned, so zero means that each answer was
                // delivered or dropped.
                --making;
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
