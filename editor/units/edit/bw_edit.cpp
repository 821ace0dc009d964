#include "bw_edit.h"

bw_edit::bw_edit(QWidget* parent, QString page_text, QString display_settings)
    : QWidget(parent), page_spec(page_text), display_record(display_settings)
{
    setObjectName(QStringLiteral("edit_class"));
}

void bw_edit::edit_command(QString)
{
    // No screen layout is ever on show yet, so every letter does nothing.
}

void bw_edit::message_from_local_client(connection_handler*)
{
    // The editor opens no preview server yet, so no handler can reach it.
}
