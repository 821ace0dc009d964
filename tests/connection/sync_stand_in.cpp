// Stands in for the synchronisation members of bw_connect while their own
// source is not in the tree, so that these tests link; the build leaves it
// out as soon as editor/units/connection/bw_connect_sync.cpp exists.
#include "bw_connect.h"

void bw_connect::end_download()
{
    synchronising = false;
}

void bw_connect::fail_download(QString, QString warning)
{
    synchronising = false;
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
void bw_connect::download_packets_available_reply(const bw_tag_record&) {}
void bw_connect::data_package_reply(const bw_tag_record&) {}
void bw_connect::store_sync_log() {}
