#pragma once

#include <QString>
#include <QtGlobal>

// The log of the toolkit's own messages (qDebug, qWarning, qCritical, qFatal).
// The file is chosen once per run: when it does not exist at that moment the
// handler stays silent for the whole run, even if the file appears later.
void start_message_log(QString log_file_path);

// Installed with qInstallMessageHandler by the program entry.
void log_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
