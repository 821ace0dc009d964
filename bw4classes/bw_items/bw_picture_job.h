#pragma once

#include <QImage>
#include <QObject>
#include <QString>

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
    void decode(quint64 set, const QString& text, const cancel_flag& cancelled);

signals:
    // cancelled: the set was cancelled or replaced before this one decoded.
    void decoded(quint64 set, const QString& text, const QImage& image, bool cancelled);
};
