#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QVector>

#include <atomic>
#include <memory>

// The part of a view's picture fetch that runs on the fetch's own thread:
// the text's unpacking, the checks, the hash, the exchange with this
// thread's worker and the conversion to the format the window draws, all
// away from the window's thread. One picture at a time, in the order asked.
class bw_picture_job : public QObject
{
    Q_OBJECT

public:
    using cancel_flag = std::shared_ptr<std::atomic<bool>>;
    // A picture asked for is named in the answers by its text's key and the
    // address its text starts at, so that the window's thread finds it
    // without reading the text again.
    struct name
    {
        quint64 key = 0;
        quint64 at = 0;
    };
    // The keys of texts (bw_picture_fetch::fingerprint), worked out here
    // and not on the window's thread: a screen of 200 photographs read 240
    // MB for them in the click's event.
    void hash(quint64 set, quint64 batch, const QVector<QStringView>& texts);
    // at_most: a larger picture is decoded straight into that size (bw_safe_image).
    void decode(quint64 set, name named, const QString& text, const cancel_flag& cancelled, const QSize& at_most);
    // The same, then the picture scaled to each size shown (a size and an
    // aspect ratio mode each), smoothly, as an item shows it. With from, the
    // picture is at hand already and only scaled.
    void decode_shown(quint64 set, name named, const QString& text, const cancel_flag& cancelled,
                      const QSize& at_most, const QVector<QSize>& sizes, const QVector<int>& modes,
                      const QImage& from);
    // A picture at hand scaled to one size, for an item built already.
    void scale(quint64 ticket, const QImage& from, const QSize& size, int mode, const cancel_flag& cancelled);
    // Lowers the calling thread's weight below the window's thread.
    static void yield_to_the_window();

signals:
    // cancelled: the set was cancelled or replaced before this one decoded.
    // size: the header's size, for a key that asks for that only.
    void hashed(quint64 set, quint64 batch, const QVector<quint64>& keys);
    void decoded(quint64 set, bw_picture_job::name named, const QImage& image, bool cancelled, const QSize& size);
    void scaled(quint64 set, bw_picture_job::name named, const QVector<QSize>& sizes, const QVector<int>& modes,
                const QVector<QImage>& shown);
    void rescaled(quint64 ticket, const QImage& picture);
};

Q_DECLARE_METATYPE(bw_picture_job::name)
