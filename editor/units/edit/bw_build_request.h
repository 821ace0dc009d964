#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "bw_encrypt.h"
#include "bw_screen.h"

// The start request of a build: the texts the window's thread takes for it,
// all shared with their owners (no text is copied there), and the request
// made of them and enciphered, which may run on any thread. A screen of
// pictures makes a request of many megabytes: it is made and enciphered on
// a thread of its own while the window goes on.
class bw_build_request
{
public:
    struct screen_entry
    {
        bw_screen::live_parts live;
        QString pictures;
        QString drags;
    };
    QList<screen_entry> screens;
    // Every "M</screen_id>" of the screens text loses its M.
    bool drop_final_m = false;
    QString content_record;
    QString style_folder;
    QString style_settings;
    QString database_settings;
    QString specification;
    int publish_type = 0;

    // The request as UTF-8, before the envelope.
    QByteArray text() const;
    // The request enciphered with the cipher's default keys, in its envelope.
    QByteArray enveloped(bw_encrypt cipher) const;

    // Makes the enveloped request on a thread of its own; done is called on
    // the receiver's thread with it, unless the receiver has gone by then.
    static void make_apart(const bw_build_request& request, const bw_encrypt& cipher, QObject* receiver,
                           std::function<void(QByteArray)> done);

    // For tests: the requests whose making has begun and whose answer has
    // not yet been had, and a pause (ms) of the making thread before it
    // begins, so that a test can act while a request is in the making.
    static int in_making();
    static void set_test_delay(int ms);
};
