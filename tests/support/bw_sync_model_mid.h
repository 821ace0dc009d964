#pragma once

#include <QString>

// The names of the mid-request shapes of bw_sync_model, in the order the
// coverage table lists them.
enum bw_sync_mid_choice
{
    mid_push_pack,
    mid_push_missing,
    mid_push_status,
    mid_unasked,
    mid_error_pack,
    mid_error_missing,
    mid_error_status,
    mid_error_for_pack,
    mid_one_by_one,
    mid_unanswered,
    mid_not_asked,
    mid_trimmed_further,
    mid_odd_in_download,
    mid_left_out_any,
    mid_out_of_order,
    mid_same_id,
    mid_lower_position,
    mid_log_off,
    mid_pieces,
    mid_activity_tick,
    mid_time_outs,
    mid_pack_unanswered,
    mid_choice_count
};
extern const QString bw_sync_model_mid_choices[mid_choice_count];
