#pragma once

#include "bw_picture_job.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>
#include <vector>

class QGraphicsScene;
class QProgressDialog;
class QThread;
class QTimer;
class QWidget;
class bw_tag_record;

// A view's pictures, fetched before what shows them is built. A request
// asks for one set of image texts (the base64 of a file as stored in an
// object's data); they are decoded on the fetch's own thread, and when the
// whole set has come the request's function runs on the window's thread,
// where the items are built from the decoded pictures at once: no event
// loop runs while they are built. A newer request replaces the older one,
// whose function never runs. While a set is on its way for more than a
// moment, a progress with Cancel shows; cancelled pictures show as missing
// and are asked for again the next time. The fetch belongs to its view:
// closing the view drops its sets and ends its thread and worker, and
// nothing here is shared with another view. The close does not wait on a
// picture under way: its worker is ended, and the end of the program
// (end_all) waits for what its thread still finishes.
class bw_picture_fetch : public QObject
{
    Q_OBJECT

public:
    bw_picture_fetch(QWidget* view, const QString& label, const QString& cancel);
    ~bw_picture_fetch() override;
    static constexpr int progress_after_ms = 400;

    // The image texts an object's data holds: a picture's or drag object's
    // "image", or each image of a button's custom set.
    static QStringList texts_of_object(const bw_tag_record& data);
    // An image text as a part of a larger text, an object's data, held
    // without a copy: a screen of 200 photographs copied its texts on the
    // window's thread, 240 MB of fresh memory each time it was shown. A
    // plain text converts to a part that is all of it.
    struct text_part
    {
        text_part() = default;
        text_part(const QString& text) : whole(text), size(static_cast<int>(text.size())) {}
        text_part(const QString& whole, int at, int size) : whole(whole), at(at), size(size) {}
        QStringView view() const { return QStringView(whole).mid(at, size); }
        // The text itself; a copy unless the part is all of its text.
        QString text() const { return at == 0 && size == whole.size() ? whole : view().toString(); }
        QString whole;
        int at = 0;
        int size = 0;
    };
    // The same as texts_of_object, as parts of the object's data.
    static QVector<text_part> parts_of_object(const bw_tag_record& data);
    // An object's text without its image element, for reading its other
    // keys: a key the object lacks is not sought through a megabyte. image
    // is the image, in data. Where the fetch in scope holds that very image
    // text, its end is known without searching through it.
    static QString without_image(const QString& data, QStringView& image);
    // Keys of a set that name a picture file instead of holding its text:
    // its picture, or only the size its header gives (not decoded). A key
    // carries the file's size and time, so a file changed since is read
    // again.
    static QString file_key(const QString& path);
    static QString header_key(const QString& path);
    static QString path_of_key(const QString& key);
    static bool header_only(const QString& key);
    // The file keys of the pictures in a style folder (not its subfolders).
    static QStringList style_folder_keys(const QString& folder);
    // done runs at once when every picture is at hand already. With
    // at_most, a larger picture is decoded straight into that size, its
    // aspect kept, so a set of many large pictures holds no more memory
    // than it can show.
    void request(const QStringList& texts, std::function<void()> done, const QSize& at_most = QSize());
    // A picture as an item shows it, scaled to a size: scaled on the fetch's
    // thread with the set, so that the window's thread only shows it.
    struct shown_size
    {
        text_part text;
        QSize size;
        Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
    };
    // The sizes a picture object's items show its picture at, when its size
    // mode scales it.
    static QVector<shown_size> shown_sizes_of_object(const bw_tag_record& data);
    // The same for the texts parts_of_object gave for that data.
    static QVector<shown_size> shown_sizes_of_object(const bw_tag_record& data, const QVector<text_part>& parts);
    void request(const QStringList& texts, const QVector<shown_size>& shown, std::function<void()> done);
    void request(const QVector<text_part>& texts, const QVector<shown_size>& shown, std::function<void()> done);
    // The picture scaled to size in mode, when the last set scaled it.
    bool find_shown(const QPixmap& unscaled, const QSize& size, Qt::AspectRatioMode mode, QPixmap& picture) const;
    // A picture an item built already shows at a new size (a corner
    // dragged, a size mode chosen, an undo of either): scaled smoothly on
    // the fetch's thread, after what was asked before it, then handed to
    // take while the item lives. A newer scaling for the same item replaces
    // the older, whose take never runs; items asking the same scaling of
    // one picture share it.
    using scaled_taker = std::function<void(const QPixmap& picture)>;
    void scale(QObject* item, const QPixmap& unscaled, const QSize& size, Qt::AspectRatioMode mode,
               const scaled_taker& take);
    // The item's scaling on its way is no longer wanted.
    void drop_scale(const QObject* item);
    // The size unscaled.scaled(size, mode, Qt::SmoothTransformation) has,
    // known before it is made.
    static QSize scaled_size(const QSize& unscaled, const QSize& size, Qt::AspectRatioMode mode);
    // The same with the last set's pictures kept in the new one: for a
    // change to what is built already (a chosen file, an undo, a pushed
    // change). While a set is on its way the texts join it, and done runs
    // after the functions asked for before it; a newer request replaces
    // only the older request's function, so such a change is never lost.
    void add(const QStringList& texts, std::function<void()> done);
    // A picture file's bytes chosen for an item of a scene: checked and
    // decoded on the fetch of the view that shows the scene, away from the
    // window's thread, then handed to take while the item lives (a null
    // picture when refused or cancelled); decoded at once when no view
    // shows the scene.
    using chosen_taker = std::function<void(const QString& text, const QPixmap& picture, const bw_picture_fetch* from)>;
    static void chosen(const QGraphicsScene* scene, QObject* item, const QByteArray& bytes, const chosen_taker& take);
    // The view's fetch of the screen it shows, found from a scene that view
    // draws; null when it has none.
    static bw_picture_fetch* of_scene(const QGraphicsScene* scene);
    // The object name a view gives the fetch of the screen it shows.
    static constexpr const char* screen_fetch_name = "screen_pictures";
    // Ends the set on its way: what has not come shows as missing.
    void cancel();
    // Waits for the threads of closed views still finishing a picture. Runs
    // as the application object goes; a program whose statics may go before
    // it (a fuzz target under its library's own main) calls it itself.
    static void end_all();
    bool on_its_way() const;
    QProgressDialog* progress() const;
    // The decoded picture of a text of the last set; false when the text
    // was not in it. A refused or cancelled one is a null pixmap.
    bool find(QStringView text, QPixmap& picture) const;
    // The header's size of a header_key of the last set; false when the key
    // was not in it or the file is missing or refused.
    bool find_size(const QString& key, QSize& size) const;

    // While an item is built under a scope, it takes its pictures from the
    // fetch's last set (bw_safe_image::picture_of_text). Scopes nest; one
    // lasts only as long as a build that runs no event loop.
    class scope
    {
    public:
        explicit scope(const bw_picture_fetch* fetch);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        const bw_picture_fetch* previous;
    };
    static const bw_picture_fetch* in_scope();
    // The size of a text of the sets that starts at this very memory, or -1.
    int held_size(const QChar* at) const;
    // The key a text is kept under: a hash of the whole text.
    static quint64 fingerprint(QStringView text);

signals:
    void on_its_way_changed(bool on_its_way);

private:
    void hashed(quint64 set, quint64 batch, const QVector<quint64>& keys);
    void arrived(quint64 set, bw_picture_job::name named, const QImage& image, bool cancelled, const QSize& size);
    void shown_arrived(quint64 set, bw_picture_job::name named, const QVector<QSize>& sizes,
                       const QVector<int>& modes, const QVector<QImage>& shown);
    void rescaled(quint64 ticket, const QImage& picture);
    void one_came();
    void complete();
    void show_progress();
    void ask(const QVector<text_part>& texts, std::function<void()> done, const QSize& at_most, bool keep,
             const QVector<shown_size>& shown = {});
    void send(const QVector<text_part>& texts, const QVector<shown_size>& shown);
    // The same once every text's key is known: keys holds the texts' keys,
    // then the shown sizes' texts' keys.
    void send(const QVector<text_part>& texts, const QVector<shown_size>& shown, const QVector<quint64>& keys);
    // The key of a text a picture of the sets holds, found by its address;
    // 0 when it has none.
    quint64 held_key(QStringView text) const;

    struct scaled_picture
    {
        QSize size;
        Qt::AspectRatioMode mode;
        QPixmap picture;
    };
    struct entry
    {
        text_part text;
        QPixmap picture;
        QSize size;
        QVector<scaled_picture> shown;
        bool shown_coming = false;
    };
    using pictures = QMultiHash<quint64, entry>;
    const entry* lookup(const pictures& in, QStringView text) const;
    static const entry* lookup(const pictures& in, QStringView text, quint64 key);
    // The picture of in that holds this very text (the same memory).
    static const entry* holding(const pictures& in, QStringView text, quint64 key);
    quint64 key_of(QStringView text) const;
    void remember(const pictures& in);

    QPointer<QWidget> view;
    QString label;
    QString cancel_text;
    QThread* thread = nullptr;
    bw_picture_job* job = nullptr;
    // The set on its way: its number, what has come, what is still out.
    quint64 set_number = 0;
    bool waiting = false;
    bool announced = false;
    int asked = 0;
    int still_out = 0;
    pictures coming;
    bw_picture_job::cancel_flag cancelled;
    // What runs when the set is complete, in the order asked for; only a
    // request's function is replaced by a newer request.
    struct waiting_function
    {
        bool request;
        std::function<void()> run;
    };
    std::vector<waiting_function> functions;
    // The texts of the adds among them, asked for again by a newer request.
    QVector<text_part> added;
    // Texts of the set whose keys are worked out on the fetch's thread, by
    // their batch's number; each batch counts as one picture still out.
    struct batch
    {
        QVector<text_part> texts;
        QVector<shown_size> shown;
        QVector<quint64> keys;
        QVector<int> unknown;
    };
    QHash<quint64, batch> batches;
    quint64 batch_number = 0;
    // Characters of unknown texts hashed at once on the window's thread.
    static constexpr qint64 read_at_once = 256 * 1024;
    // The last complete set, the one the items are built from.
    pictures last;
    // Where the texts of the pictures held start, with their keys.
    QHash<const QChar*, quint64> addresses;
    QSize coming_size;
    QSize last_size;
    // Scalings for items on their way, by their number, and the one each
    // item waits for.
    struct scaling
    {
        qint64 source;
        QSize size;
        Qt::AspectRatioMode mode;
        bw_picture_job::cancel_flag cancelled;
        std::vector<std::pair<QPointer<QObject>, scaled_taker>> takers;
    };
    QHash<quint64, scaling> scalings;
    QHash<const QObject*, quint64> scaling_of;
    quint64 scaling_number = 0;
    QTimer* progress_timer = nullptr;
    QPointer<QProgressDialog> dialog;
};
