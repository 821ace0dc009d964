/*
 * Appends the toolkit's messages to the log file start_message_log chose, each with a local
 * timestamp. Both functions share the path and the off flag; until a path is set, messages are
 * dropped.
 */
#include "log_message_handler.h"

#include <QDateTime>
#include <QFile>

namespace
{
QString log_file_path;
bool logging_off = false;
}

void start_message_log(QString path)
{
    log_file_path = path;
    logging_off = path.isEmpty() || !QFile::exists(path);
}

void log_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Q_UNUSED(context)
    if (logging_off || log_file_path.isEmpty())
        return;

    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    switch (type) {
    case QtCriticalMsg:
        line += QStringLiteral("\tCritical: ");
        break;
    case QtFatalMsg:
        break;
    default:
        line += QStringLiteral("\t");
        break;
    }
    line += text + QStringLiteral("\n\n");

    // Opened and closed for every message, so no handle stays open between entries; a failed open
    // drops the entry.
    QFile file(log_file_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8());
    file.close();
}
