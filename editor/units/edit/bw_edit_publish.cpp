// Publishing: the publish menu, builds, the build link and the preview server.
#include "bw_edit.h"

void bw_edit::create_publish_menu()
{
}

void bw_edit::publish(int, QString, QString)
{
}

void bw_edit::publish_after_save()
{
}

void bw_edit::preview_screen_slot()
{
}

void bw_edit::publish_slot(QString, int)
{
}

void bw_edit::build_process_error(QProcess::ProcessError)
{
}

void bw_edit::build_process_finished(int, QProcess::ExitStatus)
{
}

void bw_edit::build_process_output()
{
}

void bw_edit::message_from_local_client(connection_handler*)
{
}

void bw_edit::build_cancel()
{
}

void bw_edit::call_browser()
{
}
