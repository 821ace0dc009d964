// Stands in for the synchronisation members of bw_connect while their own
// source, bw_connect_sync.cpp, is not in the tree, so that every program and
// test that links the connection links. The build leaves this file out as soon
// as that source exists. A download here ends as soon as it is announced.
#include "bw_connect.h"

void bw_connect::end_download()
{
    if (local_data.is_local)
        return;
    open_table(QStringLiteral("all"));
    synchronising = false;
    status_text = string_for(QStringLiteral("connected_label"));
    emit connection_changed(state, array_position);
    emit connection_update();
    emit time_out_pulse(0);
    advice_text.clear();
    emit text_pulse(advice_text);
}

void bw_connect::fail_download(QString, QString warning)
{
    if (local_data.is_local)
        return;
    synchronising = false;
    status_text = string_for(QStringLiteral("download_failed_label"));
    emit connection_changed(state, array_position);
    emit connection_update();
    emit time_out_pulse(0);
    advice_text = status_text;
    emit text_pulse(advice_text);
    emit warning_message(warning);
    change_state(6);
}

bool bw_connect::process_download_package(QString)
{
    return false;
}

QList<sync_table_entry> bw_connect::parse_sync_log(QString)
{
    return {};
}

QString bw_connect::sync_log_text(const QList<sync_table_entry>&)
{
    return QString();
}

QString bw_connect::check_total(QString, QStringList)
{
    return QStringLiteral("1");
}

QString bw_connect::check_s_total(QString, QStringList)
{
    return QStringLiteral("1");
}

void bw_connect::sync_update_reply(const bw_tag_record&) {}
void bw_connect::sync_missing_data_reply(const bw_tag_record&) {}
void bw_connect::sync_request_being_prepared_reply(const bw_tag_record&) {}

void bw_connect::download_packets_available_reply(const bw_tag_record&)
{
    if (synchronising)
        end_download();
}

void bw_connect::data_package_reply(const bw_tag_record&) {}
void bw_connect::store_sync_log() {}
