/*
 * Exercises sound and video playback of bw_object with real files and a real QMediaPlayer, and the
 * two buttons that choose a file or a link. initTestCase generates the clips in a temporary
 * folder; the tests put their paths into an object's record, show the object and drive it through
 * calls such as toggle_media, set_run_mode and release_media while watching the player of the
 * preview item. A player appears with the first play and is deleted later, so many checks separate
 * what holds at once from what holds after events were processed. The button tests replace the
 * user dialogs with scripted answers.
 */
#include "bw_ask_user.h"
#include "bw_graphics_audio_item.h"
#include "bw_graphics_video_item.h"
#include "bw_object.h"
#include "bw_screen.h"
#include "bw_time_scale.h"

#include <QGraphicsScene>
#include <QGraphicsVideoItem>
#include <QGraphicsView>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Playback runs through GStreamer with its audio going to a fakesink, so the
// tests need no sound device; video frames reach the item's own surface.
namespace
{
// Needs specification.txt next to the test executable and returns only the content of its
// content_spec tag.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// 64 by 48 is also the frame size of the generated clip, so a frame fills the item without
// scaling.
QString object_text(int kind, QString extra = {})
{
    return "<otype>" + QString::number(kind)
           + "</otype><position><left>0</left><top>0</top><width>64</width><height>48</height></position>" + extra;
}

// An object shown in both scenes; the scenes outlive it and delete its items.
struct media_object
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // Members are destroyed in reverse order, so the object has to stay declared after the scenes
    // it points to.
    bw_object object;

    media_object(QString options, int kind, QString extra)
        : object(nullptr, "bw_object-1", object_text(kind, extra), options, &edit_scene, &preview_scene, false)
    {
        // Shown right away, so the preview item exists once the constructor returns.
        object.display(animation_none, screen_normal);
    }
};

// Answers the dialogs without a window: a test sets the replies, then passes the object to
// bw_ask_user::install. An empty file name stands for a cancelled file dialog.
class scripted_user : public bw_ask_user
{
public:
    QString file;
    bool text_ok = true;
    QString text_value;
    QString open_file_name(QWidget*, QString, QString, QString) override { return file; }
    bool text(QWidget*, QString, QString, QString, QString& result) override
    {
        // A cancelled dialog leaves the caller's text untouched.
        if (text_ok)
            result = text_value;
        return text_ok;
    }
};

// Waits for the object's own timers of this nominal interval: a timer started
// later with the same interval fires after them.
void run_timers_of(int nominal_ms)
{
    bool fired = false;
    QTimer::singleShot(bw_time_scale::ms(nominal_ms), [&fired] { fired = true; });
    // Processes events until the timer fires. On a timeout the macro fails the test but returns
    // only from this helper.
    QTRY_VERIFY(fired);
}

// Counts clearly red pixels. The limits leave room for colour shifts from JPEG coding, and a white
// background fails them because its green and blue are 255. A full 64 by 48 frame has 3072 pixels,
// so the more than 1000 asked for below is about a third of it.
int red_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++count;
        }
    return count;
}
}

class tst_object_media : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void audio_files_data();
    void audio_files();
    void audio_press_toggles_and_the_object_stops_it();
    void saving_or_leaving_the_screen_stops_it();
    void autostart_in_run_mode_data();
    void autostart_in_run_mode();
    void clean_up_releases_players_data();
    void clean_up_releases_players();
    void video_plays_only_in_a_visible_item();
    void file_button_choices_data();
    void file_button_choices();
    void link_button_choices_data();
    void link_button_choices();

private:
    // Runs a GStreamer pipeline and returns the path of the new file, or an empty string if the
    // tool is missing, needs more than 60 seconds, fails or leaves no file. Callers give the
    // pipeline without its sink; filesink is appended here.
    QString make(QString name, QStringList pipeline);

    QString options;
    // Holds the clips and is removed with them when the test object is destroyed.
    QTemporaryDir folder;
    QString wav;
    QString ogg;
    QString avi;
    // Has the name and first bytes of a sound file but nothing that can be decoded.
    QString broken;
};

QString tst_object_media::make(QString name, QStringList pipeline)
{
    const QString path = folder.filePath(name);
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return {};
    QProcess process;
    // The arguments reach the program without a shell, so the exclamation marks need no quoting.
    process.start(tool, QStringList{"-q"} + pipeline + QStringList{"!", "filesink", "location=" + path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0 || !QFileInfo(path).isFile())
        return {};
    return path;
}

void tst_object_media::initTestCase()
{
    // Must be set before the first QMediaPlayer is created, because the GStreamer backend reads it
    // while setting up its audio output.
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    bw_time_scale::set_factor(0.01);
    options = options_text();
    QVERIFY(folder.isValid());
    QVERIFY2(!QStandardPaths::findExecutable("gst-launch-1.0").isEmpty(),
             "gst-launch-1.0 makes the fixtures (scripts/install_deps.sh installs it)");
    // num-buffers makes the source end after 40 buffers. Without it the pipeline would run on
    // until make gives up.
    wav = make("tone.wav", {"audiotestsrc", "num-buffers=40", "!", "audioconvert", "!", "wavenc"});
    ogg = make("tone.ogg", {"audiotestsrc", "num-buffers=40", "!", "audioconvert", "!", "vorbisenc", "!", "oggmux"});
    // Red frames, so a painted frame is told from the view's background.
    avi = make("clip.avi", {"videotestsrc", "num-buffers=30", "pattern=red", "!",
                            "video/x-raw,width=64,height=48,framerate=10/1", "!", "jpegenc", "!", "avimux"});
    QVERIFY(!wav.isEmpty());
    QVERIFY(!ogg.isEmpty());
    QVERIFY(!avi.isEmpty());
    broken = folder.filePath("broken.wav");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 29 characters repeated 40 times give 1160 bytes. They begin with RIFF like a real wav file,
    // but no valid header follows.
    file.write(QByteArray("RIFF this is no sound at all ").repeated(40));
}

void tst_object_media::audio_files_data()
{
    QTest::addColumn<QString>("file");
    // player says whether a QMediaPlayer is created at all, decodes whether it can play the file
    // to its end. An existing file that cannot be decoded still gets a player.
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("wav") << "tone.wav" << true << true;
    QTest::newRow("ogg") << "tone.ogg" << true << true;
    QTest::newRow("undecodable") << "broken.wav" << true << false;
    QTest::newRow("missing") << "gone.wav" << false << false;
    // Resolves to the temporary folder itself. The path exists but is no regular file, so
    // existence alone must not be enough for a player.
    QTest::newRow("a folder") << "." << false << false;
    QTest::newRow("no file set") << "" << false << false;
}

void tst_object_media::audio_files()
{
    QFETCH(QString, file);
    QFETCH(bool, player);
    QFETCH(bool, decodes);
    // An empty name stays empty. filePath would turn it into the path of the folder, which is a
    // case of its own.
    const QString path = file.isEmpty() ? QString() : folder.filePath(file);
    media_object m(options, bwob_audio, "<local_audio>" + path + "</local_audio>");
    QVERIFY(m.object.preview_audio_item);

    // A press on an audio preview that never played starts it.
    m.object.toggle_media();
    QPointer<QMediaPlayer> media = m.object.preview_audio_item->player;
    QCOMPARE(!media.isNull(), player);
    if (!player)
        return;
    // Holds for the undecodable file too: the state changes with the call to play, while the
    // failure is reported only later.
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    QCOMPARE(media->media().request().url(), QUrl::fromLocalFile(path));
    if (decodes)
    {
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 20000);
        QCOMPARE(media->error(), QMediaPlayer::NoError);
    }
    else
    {
        // Bad data may be reported as an error or as invalid media, so either one is accepted.
        QTRY_VERIFY_WITH_TIMEOUT(media->error() != QMediaPlayer::NoError
                                     || media->mediaStatus() == QMediaPlayer::InvalidMedia,
                                 20000);
    }
    QTRY_COMPARE(media->state(), QMediaPlayer::StoppedState);
}

void tst_object_media::audio_press_toggles_and_the_object_stops_it()
{
    media_object m(options, bwob_audio, "<local_audio>" + wav + "</local_audio>");
    bw_graphics_audio_item* item = m.object.preview_audio_item;
    m.object.toggle_media();
    // Read after the first press, because that press creates the player.
    QMediaPlayer* media = item->player;
    QVERIFY(media);
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PausedState);
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    // Pausing and resuming must go on with the same player, not build a second one.
    QCOMPARE(item->player.data(), media);

    // A run mode change and a lost focus stop it; the player stays for the next play.
    m.object.set_run_mode(2);
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    // A press on a stopped clip starts it again, so each stop below is checked from the playing
    // state.
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    m.object.apply_focus(true);
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    // Hidden by a link, it stops too.
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    m.object.set_link_hidden(1, false);
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    QCOMPARE(item->player.data(), media);
}

// The editor saves a screen after object_focus_call without deselection
// (texts being edited store themselves), and leaves it by hiding it; a
// preview clip stops at both, as it does when deselected.
void tst_object_media::saving_or_leaving_the_screen_stops_it()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    edit_scene.setSceneRect(0, 0, 800, 600);
    // A screen record: the id, then an object list in which the tag name is the object's id and
    // the content is the object's own record.
    const QString record = "<bwid>S1</bwid><object_list>\n<bw_object-1>" + object_text(bwob_audio, "<local_audio>" + wav
                                                                                     + "</local_audio>")
                           + "</bw_object-1>\n</object_list>";
    auto* screen = new bw_screen(nullptr, record, options, QString(), &edit_scene, &preview_scene, "C1 S1", false);
    screen->show_screen(true);
    QCOMPARE(screen->objects.size(), 1);
    bw_object* object = screen->objects.first();
    // Set by hand, so the check after the focus call can show that the object was not deselected.
    object->selected = true;
    object->toggle_media();
    QMediaPlayer* media = object->preview_audio_item->player;
    QVERIFY(media);
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);

    // The clip stops although the object stays selected, so the stop does not depend on
    // deselection.
    screen->object_focus_call(QString(), false);
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    QVERIFY(object->selected);

    // Started again so that hiding the screen has a playing clip to stop.
    object->toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    screen->show_screen(false);
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    // The screen goes before the scenes that hold its items.
    QPointer<bw_screen> gone(screen);
    // The deletion is completed by the event loop. It has to be waited for here, since the local
    // scenes go at the end of this function.
    screen->dispose();
    QTRY_VERIFY(!gone);
}

void tst_object_media::autostart_in_run_mode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("plays");

    // Audio starts by itself only with autostart 2 and run mode 3 together; video needs run mode 3
    // alone.
    QTest::newRow("audio, autostart missing, mode 3") << int(bwob_audio) << QString() << 3 << false;
    QTest::newRow("audio, autostart 0, mode 3") << int(bwob_audio) << "<autostart>0</autostart>" << 3 << false;
    QTest::newRow("audio, autostart 2, mode 3") << int(bwob_audio) << "<autostart>2</autostart>" << 3 << true;
    QTest::newRow("audio, autostart 2, mode 2") << int(bwob_audio) << "<autostart>2</autostart>" << 2 << false;
    QTest::newRow("video, mode 3") << int(bwob_video) << QString() << 3 << true;
    QTest::newRow("video, mode 2") << int(bwob_video) << QString() << 2 << false;
}

void tst_object_media::autostart_in_run_mode()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(int, mode);
    QFETCH(bool, plays);
    const QString file = kind == bwob_audio ? wav : avi;
    const QString key = kind == bwob_audio ? "local_audio" : "local_video";
    media_object m(options, kind, "<" + key + ">" + file + "</" + key + ">" + extra);
    // Field and argument are given the same mode, so a delayed start sees it whichever of the two
    // it goes by.
    m.object.run_mode = mode;
    m.object.set_run_mode(mode);
    // Looks the player up anew on each call, because it appears only after the delay.
    auto player = [&m]() -> QMediaPlayer* {
        if (m.object.preview_audio_item)
            return m.object.preview_audio_item->player;
        return m.object.preview_video_item->player;
    };
    // Nothing starts before the 100 ms have passed.
    QVERIFY(!player());
    // set_run_mode came first, so its timer fires before this one. Rows that expect no player are
    // thus checked after the moment at which one would have appeared.
    run_timers_of(100);
    QCOMPARE(player() != nullptr, plays);
    if (plays)
        QCOMPARE(player()->media().request().url(), QUrl::fromLocalFile(file));
}

void tst_object_media::clean_up_releases_players_data()
{
    QTest::addColumn<int>("kind");
    // False releases the media of an object that lives on; true takes the whole object down.
    QTest::addColumn<bool>("take_down");

    QTest::newRow("audio, released") << int(bwob_audio) << false;
    QTest::newRow("video, released") << int(bwob_video) << false;
    QTest::newRow("audio, object taken down") << int(bwob_audio) << true;
    QTest::newRow("video, object taken down") << int(bwob_video) << true;
}

void tst_object_media::clean_up_releases_players()
{
    QFETCH(int, kind);
    QFETCH(bool, take_down);
    const bool audio = kind == bwob_audio;
    // On the heap: an object taken down deletes itself later.
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    QPointer<bw_object> object =
        new bw_object(nullptr, "bw_object-1",
                      object_text(kind, audio ? "<local_audio>" + wav + "</local_audio>"
                                              : "<local_video>" + avi + "</local_video>"),
                      options, &edit_scene, &preview_scene, false);
    object->display(animation_none, screen_normal);
    // Called by name through the meta-object system. Within one thread this is a direct call, so
    // the player exists when it returns. Both methods are called for either kind, and the clip
    // must be playing afterwards.
    QMetaObject::invokeMethod(object.data(), "play_feedback_audio");
    QMetaObject::invokeMethod(object.data(), "play_video_or_audio");
    QPointer<QMediaPlayer> media = audio ? object->preview_audio_item->player : object->preview_video_item->player;
    QPointer<QGraphicsVideoItem> output = audio ? nullptr : object->preview_video_item->video_output;
    QVERIFY(media);
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    QCOMPARE(output.isNull(), audio);

    if (take_down)
    {
        object->take_down(false);
        // Waits for the preview item only; the player and the object are waited for further down.
        QTRY_VERIFY(!object->preview_item());
    }
    else
    {
        // The item gives up its player at once, but the player itself is deleted later by the
        // event loop. Until then it must make no sound, hence stopped and muted.
        object->release_media();
        QVERIFY(media);
        QCOMPARE(media->state(), QMediaPlayer::StoppedState);
        QVERIFY(media->isMuted());
        if (audio)
            QVERIFY(!object->preview_audio_item->player);
        else
        {
            QVERIFY(media->media().isNull());
            QVERIFY(!object->preview_video_item->player);
            QVERIFY(!object->preview_video_item->video_output);
            // The video item went at once, the player goes later.
            QVERIFY(output.isNull());
        }
    }
    // Processes events until the deferred deletion of the player is done.
    QTRY_VERIFY(media.isNull());
    QVERIFY(output.isNull());
    // An object taken down deletes itself. A released one still belongs to the test and has to go
    // before the scenes do.
    if (take_down)
        QTRY_VERIFY(object.isNull());
    else
        delete object;
}

void tst_object_media::video_plays_only_in_a_visible_item()
{
    media_object m(options, bwob_video, "<local_video>" + avi + "</local_video>");
    // Frames must be painted to be counted, so the preview scene is shown in a real window. At 140
    // by 120 it has room for the whole scene rectangle of 100 by 80.
    QGraphicsView view(&m.preview_scene);
    m.preview_scene.setSceneRect(0, 0, 100, 80);
    m.preview_scene.setBackgroundBrush(Qt::white);
    view.resize(140, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bw_graphics_video_item* item = m.object.preview_video_item;
    QVERIFY(item);
    // With no red before playback, red found later can only come from the clip.
    QCOMPARE(red_pixels(view.grab().toImage()), 0);

    // A press before the first play does nothing; a hidden item does not start.
    m.object.toggle_media();
    // Differs from audio, where the first press creates the player and starts it.
    QVERIFY(!item->player);
    item->setVisible(false);
    QMetaObject::invokeMethod(&m.object, "play_video_or_audio");
    QVERIFY(!item->player);
    item->setVisible(true);

    QMetaObject::invokeMethod(&m.object, "play_video_or_audio");
    QMediaPlayer* media = item->player;
    QVERIFY(media);
    QVERIFY(item->video_output);
    // As a child, the output moves and hides with the preview item. It takes the object's size and
    // stretches the frame to fit.
    QCOMPARE(item->video_output->parentItem(), item);
    QCOMPARE(item->video_output->size(), QSizeF(64, 48));
    QCOMPARE(item->video_output->aspectRatioMode(), Qt::IgnoreAspectRatio);
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    // The frames reach the shown view.
    QTRY_VERIFY_WITH_TIMEOUT(red_pixels(view.grab().toImage()) > 1000, 20000);

    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PausedState);
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    // A hidden video output takes no presses.
    item->video_output->setVisible(false);
    // With a visible output this press would pause the clip, as it did just above.
    m.object.toggle_media();
    QCOMPARE(media->state(), QMediaPlayer::PlayingState);
    item->video_output->setVisible(true);

    // A second play reuses the player and its output.
    QGraphicsVideoItem* output = item->video_output;
    QMetaObject::invokeMethod(&m.object, "play_video_or_audio");
    QCOMPARE(item->player.data(), media);
    QCOMPARE(item->video_output.data(), output);

    // A file gone since: nothing new plays, the player stays as it was.
    m.object.stop_media();
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    // Points the record at a file that does not exist. The player must keep the old clip as its
    // media and stay stopped instead of playing that clip again.
    m.object.data.set_tag("local_video", folder.filePath("gone.avi"));
    QMetaObject::invokeMethod(&m.object, "play_video_or_audio");
    QCOMPARE(media->state(), QMediaPlayer::StoppedState);
    QCOMPARE(media->media().request().url(), QUrl::fromLocalFile(avi));
}

void tst_object_media::file_button_choices_data()
{
    QTest::addColumn<int>("kind");
    // A name inside the temporary folder, or empty for a cancelled dialog.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("stored");

    QTest::newRow("video file") << int(bwob_video) << "clip.avi" << true;
    QTest::newRow("audio file") << int(bwob_audio) << "tone.ogg" << true;
    QTest::newRow("video, cancelled") << int(bwob_video) << "" << false;
    // gone.ogg is never created, and a path to a missing file must not be stored.
    QTest::newRow("audio, file missing") << int(bwob_audio) << "gone.ogg" << false;
}

void tst_object_media::file_button_choices()
{
    QFETCH(int, kind);
    QFETCH(QString, chosen);
    QFETCH(bool, stored);
    const QString key = kind == bwob_video ? "local_video" : "local_audio";
    scripted_user user;
    user.file = chosen.isEmpty() ? QString() : folder.filePath(chosen);
    bw_ask_user::install(&user);
    media_object m(options, kind, {});
    QSignalSpy changes(&m.object, &bw_object::add_to_change_queue);
    // Asks for a file for both kinds; the kind decides whether local_video or local_audio receives
    // the path.
    m.object.image_button_pressed();
    // The scripted user is a local object. It is uninstalled before the comparisons, because a
    // failing one leaves the function at once.
    bw_ask_user::install(nullptr);
    QCOMPARE(m.object.data.get_tag(key), stored ? user.file : QString());
    QCOMPARE(changes.count(), stored ? 1 : 0);
    // The first signal argument joins object id and tag, for example bw_object-1.local_video.
    if (stored)
        QCOMPARE(changes.first()[0].toString(), "bw_object-1." + key);
}

void tst_object_media::link_button_choices_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("records");

    // Must equal the link that link_button_choices puts into the record, since the last two rows
    // expect it back unchanged.
    const QString old = "https://media.example/old.mp4";
    // Markup whose tags are not keys of the record has to be stored exactly as typed.
    const QString embed = "<iframe src=\"https://media.example/embed/1\" allowfullscreen></iframe>";
    QTest::newRow("a link") << int(bwob_video) << true << "https://media.example/new.mp4"
                            << "https://media.example/new.mp4" << 1;
    QTest::newRow("embedding code stays") << int(bwob_video) << true << embed << embed << 1;
    // Tags of the record are removed from the text, since a closing remote_audio would end the
    // value early. What remains is a.mp3 and the 1 from inside otype, so a.mp31.
    QTest::newRow("record tags go") << int(bwob_audio) << true << "a.mp3</remote_audio><otype>1</otype>"
                                    << "a.mp31" << 1;
    // An empty text that was confirmed clears the link and counts as a change, unlike a cancelled
    // dialog.
    QTest::newRow("empty clears") << int(bwob_audio) << true << "" << "" << 1;
    QTest::newRow("same text records nothing") << int(bwob_video) << true << old << old << 0;
    // The typed text never arrives here, because scripted_user leaves the result alone when
    // text_ok is false.
    QTest::newRow("cancel keeps") << int(bwob_video) << false << "ignored" << old << 0;
}

void tst_object_media::link_button_choices()
{
    QFETCH(int, kind);
    QFETCH(bool, confirmed);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, records);
    const QString key = kind == bwob_video ? "remote_video" : "remote_audio";
    scripted_user user;
    user.text_ok = confirmed;
    user.text_value = typed;
    bw_ask_user::install(&user);
    media_object m(options, kind, "<" + key + ">https://media.example/old.mp4</" + key + ">");
    QSignalSpy changes(&m.object, &bw_object::add_to_change_queue);
    // Serves both kinds despite its name; for audio the text goes to remote_audio.
    m.object.video_button_pressed();
    bw_ask_user::install(nullptr);
    QCOMPARE(m.object.data.get_tag(key), expected);
    QCOMPARE(changes.count(), records);
    // The record still holds exactly its own keys.
    QCOMPARE(m.object.data.get_tag("otype"), QString::number(kind));
}

QTEST_MAIN(tst_object_media)
#include "tst_object_media.moc"
