#pragma once
// The main-job tests begin as a first-time user of the installed program and
// end leaving nothing installed behind them.

#include <QTest>

#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_missing_key_watch.h"
#include "bw_tag_record.h"
#include "main_window_fixture.h"
#include "missing_text_watch.h"

// Once the program folder holds what installs: an empty data folder, the
// installed texts in spec and watched for missing keys, the dialogs answered
// by person. A caller checks QTest::currentTestFailed() after it.
inline void begin_main_job(main_window_fixture& fixture, bw_tag_record& spec, bw_ask_user* person)
{
    bw_tag_record::set_program_folder(fixture.program_folder());
    fixture.clear_data_folder();
    spec.data = fixture.installed_specification();
    QVERIFY(missing_text_watch::start(spec.data));
    bw_ask_user::install(person);
}

inline void end_main_job(std::unique_ptr<bw4editor>& window)
{
    window.reset();
    bw_ask_user::install(nullptr);
    bw_missing_key_watch::set(nullptr);
    bw_tag_record::set_program_folder(QString());
}
