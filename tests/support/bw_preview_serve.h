#pragma once

#include "bw_preview_http.h"
#include "bw_preview_owner.h"

#include <QObject>
#include <QString>

// The preview server as the content editor runs it, for browser tests and
// benches: a folder's files kept in memory and served with the real result
// calculator, no build link.
class bw_preview_serve : public QObject, public bw_preview_owner
{
    Q_OBJECT

public:
    explicit bw_preview_serve(QObject* parent = nullptr);

    // Every file under the folder, named "/" + its path inside it; false when
    // the folder cannot be read.
    bool load_folder(const QString& folder);
    // On 127.0.0.1; port 0 takes a free one.
    bool listen(quint16 port = 0);
    quint16 port() const { return http.port(); }
    QString url(const QString& path = QStringLiteral("/")) const;

    bw_preview_http http;
    preview_run_record run;
    bw_tag_record texts_record;
    bw_tag_record content;
    bw_tag_record user;
    bw_tag_record settings;

    preview_run_record& preview_run() override { return run; }
    const bw_tag_record& texts() const override { return texts_record; }
    const bw_tag_record& built_record() const override { return content; }
    const bw_tag_record& user_details() const override { return user; }
    const bw_tag_record& database_settings() const override { return settings; }
    bool build_running() const override { return false; }
    void build_message(connection_handler*, e_local_command, const QString&) override {}
};
