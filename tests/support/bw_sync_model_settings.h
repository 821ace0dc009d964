#pragma once

#include <QString>

// The names of the settings shapes of bw_sync_model, in the order the
// coverage table lists them.
enum bw_sync_settings_choice
{
    settings_offline,
    settings_pushed,
    settings_saved,
    settings_pushed_in_download,
    settings_saved_in_download,
    settings_position,
    settings_choice_count
};
extern const QString bw_sync_model_settings_choices[settings_choice_count];
