#pragma once

#include "build_utility/bw_main_app.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

// A bw_main_app without the link: frames it sends are deciphered and kept,
// the end of the event loop is counted, and bytes go in through msg_received.
class main_app_probe : public bw_main_app
{
public:
    QStringList sent;            // deciphered plain texts, in order
    int quits = 0;
    // Called for every frame sent, after it is recorded.
    std::function<void(const QString&)> on_sent;

    main_app_probe() : bw_main_app(0, false) {}

    QByteArray frame(const QString& plain) { return frame_of(plain.toUtf8()); }
    void receive(const QString& plain) { msg_received(frame(plain)); }

    QStringList commands() const
    {
        QStringList out;
        for (const QString& text : sent)
            out << bw_tag_record(text).get_tag(QStringLiteral("cmd"));
        return out;
    }

protected:
    void send_frame(const QByteArray& frame) override
    {
        if (closing())
            return;
        QByteArray buffer = frame;
        const QStringList pieces =
            bw_tag_record::split_messages(buffer, QStringLiteral("<bwend>"), QStringLiteral("bw_message"));
        for (const QString& piece : pieces)
        {
            const QString text = m_encrypt.decrypt_text(piece.toUtf8());
            sent << text;
            if (on_sent)
                on_sent(text);
        }
    }
    void end_event_loop() override { ++quits; }
};
