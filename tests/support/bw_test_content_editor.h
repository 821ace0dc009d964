#pragma once

#include "bw_screen.h"
#include "bw_tag_record.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// Stands in for the content editor in screen tests, benches and fuzz targets:
// owns the two scenes (and two offscreen views for pictures), builds screens
// from records with the installed texts and a style, keeps the change queue
// one entry per screen with the newest value of each tag, pushes undo steps
// onto the shown screen, drives undo and redo and their enable flags, and can
// echo its queue back as the server would push it.
//
//   bw_test_content_editor editor;
//   bw_screen* screen = editor.make_screen(record);
//   editor.show(screen);
//   screen->select_all(); screen->delete_object();
//   editor.undo();  editor.echo_queue();
class bw_test_content_editor : public QObject
{
    Q_OBJECT

public:
    class queue_entry
    {
    public:
        QString bwid;
        QString s_name;
        QString change_list;
        bw_tag_record change_data;
        // The changed tags in first-change order.
        QStringList tags() const;
    };

    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    QGraphicsView edit_view;
    QGraphicsView preview_view;
    // The content editor's settings record: the installed texts of its section.
    QString settings_text;
    QString style_folder;
    QString style_settings;
    QString rights_text;
    QString cuid = "C1";
    QList<QPointer<bw_screen>> screens;
    QList<queue_entry> queue;
    // The editor's own flags: changes are ignored while either is set.
    bool updating = false;
    bool read_only = false;
    bool undo_enabled = false;
    bool redo_enabled = false;
    int undo_and_redo_updates = 0;
    QStringList messages;
    QList<e_scale_type> zooms;
    QString last_import_directory;
    // The pasteboard: what it holds, what is selected in it, and what it handed out.
    QString pasteboard_text;
    QString pasteboard_selection;
    QStringList pasteboard_requests;
    // (object id, text) for every object the pasteboard answered.
    QList<QPair<QString, QString>> pasteboard_handed;
    bool pasteboard_focus = true;

    // The scenes are 800 by 600 unless another size is given.
    explicit bw_test_content_editor(QSize scene_size = QSize(800, 600), QObject* parent = nullptr);
    ~bw_test_content_editor() override;

    // The installed default style, or a folder and settings text of the test's own.
    void use_default_style();
    void use_style(QString folder, QString settings);

    // A screen built from its record, connected and styled (not shown).
    bw_screen* make_screen(QString record, bool screen_read_only = false);
    // Hides the shown screen and shows this one.
    void show(bw_screen* screen);
    bw_screen* shown_screen() const;
    queue_entry* entry_for(QString bwid);

    // The undo and redo buttons.
    void undo();
    void redo();
    // Every queued change pushed back through update_data with also_saved, as
    // the server echoes a save; the queue is emptied.
    void echo_queue();

    // Pictures of the two scenes through their views.
    QImage picture(bool edit);

    // Screen records for tests: a screen of the given objects (id, data).
    static QString screen_record(QString bwid, QList<QPair<QString, QString>> objects, QString extra = {});
    static QString object_data(int kind, int left, int top, int width = 120, int height = 60, QString extra = {});

public slots:
    void add_change_to_queue(QString bwid, QString s_name, QString tag, QString data, QString undo_tag,
                             QString undo_data);
    void set_undo_and_redo();
    void ask_for_pasteboard(QString object_id);
    void show_message(QString message);
    void zoom_layout(e_scale_type scale);
    void set_last_import_directory(QString folder);
};
