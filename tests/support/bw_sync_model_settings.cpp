// The settings shapes of the synchronisation simulation: the database
// settings change on the server between sessions, pushed, or as the echo of
// the administrator's own save that the editor sends, between downloads and
// while a pack waits; and the check that the editor's settings are the
// server's whenever it calls them synchronised.
#include "bw_sync_model.h"
#include "bw_sync_model_settings.h"

#include "bw_sync_fixture.h"
#include "bw_sync_model_connect.h"
#include "bw_tag_record.h"
#include "bw_test_database.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_users_view.h"

#include <QTimer>

const QString bw_sync_model_settings_choices[settings_choice_count] = {
    QStringLiteral("settings: changed between sessions"),
    QStringLiteral("settings: a change pushed"),
    QStringLiteral("settings: the administrator's save"),
    QStringLiteral("settings: a change pushed while a pack waits"),
    QStringLiteral("settings: the administrator's save while a pack waits"),
    QStringLiteral("whole download: the settings' position"),
};

namespace
{
const QString settings = QStringLiteral("settings");

// Settings the editor only keeps: none of them names the database.
const QStringList& setting_keys()
{
    static const QStringList keys = {QStringLiteral("time_zone"), QStringLiteral("service_name"),
                                     QStringLiteral("model_notice")};
    return keys;
}

const QString& settings_choice(bw_sync_settings_choice choice)
{
    return bw_sync_model_settings_choices[choice];
}
}

bool bw_sync_model::settings_chance(int percent)
{
    return settings_shapes && int(draw(settings_draws, 100)) < percent;
}

qint64 bw_sync_model::change_a_setting(const QString& why)
{
    bw_test_database& db = server->database();
    const QString key = setting_keys().at(int(draw(settings_draws, quint32(setting_keys().size()))));
    const qint64 n = db.change_settings({key}, QStringLiteral("<%1>%2 %3</%1>").arg(key, why).arg(++next_id));
    step(QStringLiteral("%1: settings change %2 (%3), max %4").arg(why, QString::number(n), key).arg(db.max(settings)));
    return n;
}

void bw_sync_model::push_settings_change(const QString& why)
{
    const qint64 n = change_a_setting(why);
    server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                     + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk_of(server->database(), settings, {n})})
                     + QStringLiteral("</bw_data>"),
                 server->last_session().session_id);
    step(QStringLiteral("  push settings change %1").arg(n));
}

void bw_sync_model::save_a_setting(const QString& why)
{
    const QString key = setting_keys().at(int(draw(settings_draws, quint32(setting_keys().size()))));
    const QString value = QStringLiteral("saved %1").arg(++next_id);
    step(QStringLiteral("%1: the editor sends the administrator's save of %2").arg(why, key));
    connection->send(QStringLiteral("<cmd>db_settings_change</cmd><change_data><%1>%2</%1></change_data>"
                                    "<change_list><tag>%1</tag></change_list>")
                         .arg(key, value),
                     40000);
}

// The server logs the save as a settings change and pushes it back at once;
// a pack held for the save goes out after that echo, then the save's answer.
bw_test_reply bw_sync_model::answer_settings_save(const bw_test_request& r)
{
    bw_test_reply answer = bw_test_server_users_view::of(*server).answer(r);
    step(QStringLiteral("  server logs the save as settings change %1 and pushes it").arg(server->database().max(settings)));
    if (!pack_held)
        return answer;
    pack_held = false;
    bw_test_reply both = pack_held_for_save;
    both.messages.append(answer.messages);
    step(QStringLiteral("  then the pack held back, then the save's answer"));
    return both;
}

bool bw_sync_model::settings_online_action()
{
    if (draws_stopped() || !connection || connection->state != connected || !settings_chance(25))
        return false;
    if (settings_chance(50))
    {
        play(settings_choice(settings_pushed));
        push_settings_change(QStringLiteral("online"));
    }
    else
    {
        play(settings_choice(settings_saved));
        save_a_setting(QStringLiteral("online"));
    }
    return true;
}

void bw_sync_model::settings_offline_change()
{
    if (draws_stopped() || !settings_chance(30))
        return;
    play(settings_choice(settings_offline));
    const int count = 1 + int(draw(settings_draws, 3));
    for (int i = 0; i < count; ++i)
        change_a_setting(QStringLiteral("offline"));
}

bw_test_reply bw_sync_model::settings_before_pack(bw_test_reply pack)
{
    if (draws_stopped() || pack_held || !connection || connection->state != connected || !connection->synchronising
        || disconnect_expected || !settings_chance(20))
        return pack;
    if (settings_chance(50))
    {
        play(settings_choice(settings_pushed_in_download));
        push_settings_change(QStringLiteral("  before the pack goes out"));
        return pack;
    }
    // The person saves while the pack waits: the server answers the save
    // first, its echo ahead of the pack it built before.
    play(settings_choice(settings_saved_in_download));
    pack_held_for_save = pack;
    pack_held = true;
    QTimer::singleShot(0, connection, [this]() {
        if (!pack_held)
            return;
        if (!killed && connection->state == connected)
        {
            save_a_setting(QStringLiteral("  while the pack waits"));
            return;
        }
        // No save after all: the pack goes out as it was.
        pack_held = false;
        server->push(pack_held_for_save, server->last_session().session_id);
    });
    return bw_test_reply::none();
}

// Called synchronised: the editor holds the settings' position at the
// server's, or there never was a change and the record came.
QString bw_sync_model::check_settings() const
{
    const bw_test_database& db = server->database();
    if (connection->unsettled_tables.contains(settings))
        return QString();
    const sync_table_entry* entry = sync_table_entry::find(connection->local_data.sync_list, settings, db.db_name);
    const qint64 server_max = db.max(settings);
    // An editor that holds no settings record at all (the server's version
    // alone, from the log-on reply) vouches for none.
    bw_tag_record held(connection->local_data.db_settings.data);
    held.remove_tag(QStringLiteral("server_version_number"));
    const bool called = !held.data.trimmed().isEmpty() && (entry ? entry->max >= server_max : server_max < 0);
    if (!called)
        return QString();
    const QString differs = bw_sync_fixture::compare_settings(*connection, db);
    if (differs.isEmpty())
        return QString();
    return QStringLiteral("at a quiet point the editor calls the settings synchronised at %1, but %2")
        .arg(entry ? entry->max : -1)
        .arg(differs);
}
