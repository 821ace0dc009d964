// The reply read path of a server connection: a reply of 1, 10 and 50 MB under
// the session keys, handed over in chunks of 4 KB and 64 KB as a socket would,
// until the pages get its data. Prints the time per MB (it must grow no faster
// than deciphering's own, which slows with memory once replies leave the
// caches) and the ratio to deciphering the same bytes alone (at most 1.5), for
// the best of three rounds and for the first, cold one.

#include "bw_connect.h"
#include "bw_encrypt.h"
#include "reply_frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
QByteArray key(int length, int seed)
{
    return patterned_key(length, seed, 31);
}

struct timing
{
    double first = 0;   // the first round: every buffer is fresh memory
    double best = 0;    // the best of the rounds
};

template <typename F>
timing measure(int rounds, F run)
{
    timing t;
    t.best = 1e300;
    for (int i = 0; i < rounds; ++i)
    {
        QElapsedTimer clock;
        clock.start();
        run();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (i == 0)
            t.first = ms;
        t.best = qMin(t.best, ms);
    }
    return t;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    bw_encrypt cipher;
    cipher.initialize();
    if (cipher.not_initialized)
    {
        std::fprintf(stderr, "no cipher table beside the program\n");
        return 1;
    }
    const QByteArray key_a = key(256, 7);
    const QByteArray key_b = key(311, 3);

    qint64 received = 0;

    std::printf("%-8s %-7s %10s %12s %11s %15s %8s %12s %13s\n", "reply", "chunk", "read ms", "decipher ms",
                "read ms/MB", "decipher ms/MB", "ratio", "first read", "first ratio");
    bool within = true;
    for (const int mb : {1, 10, 50})
    {
        // The ciphertext is about 16/9 of the plain text; aim at mb on the wire.
        const int plain_size = int(qint64(mb) * 1024 * 1024 * 9 / 16);
        QString text = QStringLiteral("<cmd>ed_report_request</cmd><report>");
        text += QString(plain_size - text.size() - 9, QLatin1Char('r'));
        text += QStringLiteral("</report>");
        const QByteArray body = session_key_body(cipher, text, key_a, key_b);
        const QByteArray reply = "<bw_msg>" + body + "</bw_msg><bw_ed_end>";

        const timing decipher = measure(3, [&] {
            const QByteArray plain = cipher.decrypt(body, key_a, key_b);
            if (plain.size() < plain_size)
                std::abort();
        });
        for (const int chunk : {4 * 1024, 64 * 1024})
        {
            // A connection of its own, so that the first round starts cold.
            bw_connect connection(nullptr, unanswered_record(QStringLiteral("bench")), 0,
                                  folder.path() + QLatin1Char('/'), QString());
            connection.keys_held = true;
            connection.session_key_a = key_a;
            connection.session_key_b = key_b;
            QObject::connect(&connection, &bw_connect::data_available_signal,
                             [&](const QString&, const QString& data) { received += data.size(); });
            const timing read = measure(3, [&] {
                connection.state = connected;
                received = 0;
                for (int at = 0; at < reply.size(); at += chunk)
                    connection.process_reply_chunk(QByteArray::fromRawData(reply.constData() + at,
                                                                           qMin(chunk, reply.size() - at)));
                if (received < plain_size - 100)
                    std::abort();
            });
            const double ratio = read.best / decipher.best;
            within = within && ratio <= 1.5;
            std::printf("%4d MB  %4d KB %10.1f %12.1f %11.2f %15.2f %8.2f %12.1f %13.2f\n", mb, chunk / 1024,
                        read.best, decipher.best, read.best / (reply.size() / 1048576.0),
                        decipher.best / (reply.size() / 1048576.0), ratio, read.first, read.first / decipher.first);
        }
    }
    std::printf("read path within 1.5 x deciphering: %s\n", within ? "yes" : "no");
    return 0;
}
