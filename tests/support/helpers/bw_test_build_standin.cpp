// Stands in for bw4build on the build link and fails on cue. The cue is the
// environment variable BW_TEST_BUILD_CUE:
//   idle     never connects and waits to be ended
//   exit     ends at once with status 3, before any message
//   garbage  sends bytes that are no message, then ends with status 0
//   crash    aborts when the start arrives
//   hang     answers nothing after build_ready, not even close_down
//   early    ends with status 2 when the start arrives
//   fail     answers the start with build_failed
//   progress answers the start with one build_progress, then hangs
//   files    answers the start with build_finished holding the entries of
//            BW_TEST_BUILD_FILES (name=Base64 pairs joined by ";")
// The start request is written to BW_TEST_BUILD_RECORD when that is set, and
// every byte received up to its end to BW_TEST_BUILD_WIRE.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>

#include <cstdlib>

#include "bw_build_token.h"
#include "bw_encrypt.h"
#include "bw_local_envelope.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray cue = qgetenv("BW_TEST_BUILD_CUE");
    if (cue == "exit")
        return 3;
    if (cue == "idle" || argc < 2)
        return app.exec();
    const quint16 port = QString::fromLocal8Bit(argv[1]).toUShort();
    const QString token = bw_build_token::from_environment();
    bw_encrypt cipher;
    cipher.initialize();
    QTcpSocket socket;
    QByteArray buffer;
    QByteArray received;
    bool started = false;
    auto send = [&](const QString& text) {
        socket.write(bw_local_envelope::wrap(cipher, bw_build_token::stamp(text, token)));
        socket.flush();
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&]() {
        if (cue == "garbage")
        {
            socket.write("<bw_message>this is not a message</bw_message><bwend>\x01\x02<bwend>");
            socket.flush();
            socket.waitForBytesWritten(2000);
            std::exit(0);
        }
        send(QStringLiteral("<cmd>build_ready</cmd>"));
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&]() {
        const QByteArray chunk = socket.readAll();
        if (!started)
            received += chunk;
        buffer += chunk;
        for (const QString& message : bw_local_envelope::take_messages(buffer, cipher))
        {
            const QString command = bw_local_envelope::command_name(message);
            if (cue == "hang")
                continue;
            if (command == QLatin1String("close_down"))
                std::exit(0);
            if (command != QLatin1String("start") || started)
                continue;
            started = true;
            const QByteArray record = qgetenv("BW_TEST_BUILD_RECORD");
            if (!record.isEmpty())
            {
                QFile file(QString::fromLocal8Bit(record));
                if (file.open(QIODevice::WriteOnly))
                    file.write(message.toUtf8());
            }
            const QByteArray wire = qgetenv("BW_TEST_BUILD_WIRE");
            if (!wire.isEmpty())
            {
                QFile file(QString::fromLocal8Bit(wire));
                if (file.open(QIODevice::WriteOnly))
                    file.write(received);
            }
            if (cue == "crash")
                std::abort();
            if (cue == "early")
                std::exit(2);
            if (cue == "fail")
                send(QStringLiteral("<cmd>build_failed</cmd><info>Stand-in failure.</info>"));
            else if (cue == "progress")
                send(QStringLiteral("<cmd>build_progress</cmd><percent>40</percent><feedback>publish.build_msg_2</feedback>"));
            else if (cue == "files")
            {
                QString files;
                for (const QString& pair : QString::fromLocal8Bit(qgetenv("BW_TEST_BUILD_FILES")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                {
                    const int equals = pair.indexOf(QLatin1Char('='));
                    files += pair.left(equals) + QStringLiteral("bw392_f_name_mrker") + pair.mid(equals + 1)
                             + QStringLiteral("bw954_f_marker");
                }
                send(QStringLiteral("<cmd>build_finished</cmd><all_bw792files>") + files + QStringLiteral("</all_bw792files>"));
            }
        }
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return app.exec();
}
