#pragma once

#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One preview run across the browser's requests, kept by the content editor
// as its preview_run member. The result calculator reads and writes it; the
// unused_ fields hold what other parts of the editor keep there.
struct preview_run_record
{
    QString verifier_id;
    QString verifier_username;
    QString verifier_first_name;
    QString verifier_last_name;
    QString unused_text_1;
    QString verification_explanation;
    QString verification_form_of_id;
    QString unused_text_2;
    int verification_needed = 0;
    QString unpause_verifier_id;
    QString unpause_verifier_username;
    QString unpause_verifier_first_name;
    QString unpause_verifier_last_name;
    int unused_number_1 = 0;
    int external_approval = 0;
    QByteArray unused_bytes_1;
    QByteArray external_response;
    bw_tag_record content_record;
    bw_tag_record version_record;
    bw_tag_record run_data;
    bw_tag_record result;
    bw_tag_record screens_info;
    bw_tag_record pause_info;
    QByteArray unused_bytes_2;
    QString pre_test_results_text;
    QString passed_results_text;
    QString failed_results_text;
    QString screen_number_list;
    QString user_display_name;
    QString unused_text_3;
    QString unused_text_4;
    QString ruid;
    QString failed_screen_list;
    QString try_again_screen_number_list;
    bw_tag_record saved_result;
    bw_tag_record saved_run_data;
    QString saved_pre_test_results_text;
    QString saved_failed_results_text;
    QString saved_passed_results_text;
    QString saved_failed_screen_list;
    // Made afresh by each start page and sent back by its pages, so that a
    // page of a run a later start replaced is told apart.
    QString run_token;
    // 0 new run, 1 first attempt being scored, 2 try again offered, 3 final.
    int try_again_state = 0;
    int unused_number_2 = 0;
    // yyyyMMddhhmmss as a number; end_time 0 while not set.
    qint64 start_time = 0;
    qint64 end_time = 0;
    QString completer;
    bool unused_flag_1 = false;
    bool completer_set = false;
    QString completer_uid;
    QString unused_text_5;
    QString unused_text_6;
    QString unused_text_7;
    QString unused_text_8;
    int unused_number_3 = 0;
    bw_encrypt cipher;
};
