#pragma once

#include "bw_sync_fixture.h"

#include <functional>

// The editor's connection with its seams between files reported to the model.
class bw_sync_model_connect : public sync_test_connect
{
public:
    using sync_test_connect::sync_test_connect;
    std::function<void(const QString&)> seam;
    std::function<void()> message_handled;
    int messages = 0;

    void stale_block_removed(const QString& table_type, qint64 block) override
    {
        if (seam)
            seam(QStringLiteral("stale block ") + table_type + QString::number(block));
    }

protected:
    // The model waits for a refused request to be made again.
    int missing_ask_pause() const override { return 20; }

    void reply_message_handled() override
    {
        ++messages;
        if (message_handled)
            message_handled();
    }

    void sync_log_file_written(const QString& file_name, int step) override
    {
        if (seam)
            seam(file_name + QStringLiteral(" step ") + QString::number(step));
    }
};
