#include "bw_link_secret.h"

#include "bw_build_token.h"
#include "bw_tag_record.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace
{
const QString secret_key = QStringLiteral("link_secret");
constexpr int secret_bytes = 32;

bool well_formed(const QString& secret)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(secret).hasMatch();
}

QString read_secret(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A few bytes more than a secret, so that a stray file is not read whole.
    const QString text = QString::fromLatin1(file.read(2 * secret_bytes + 8)).trimmed();
    return well_formed(text) ? text : QString();
}

// Writes the secret aside and moves it into place only when no file is there
// yet (a rename that never replaces), so a reader never sees half a secret and
// two first starts agree on one.
bool place_secret(const QString& path, const QString& secret, bool replace)
{
    QTemporaryFile aside(path + QStringLiteral(".XXXXXX"));
    aside.setAutoRemove(true);
    if (!aside.open())
        return false;
    aside.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = secret.toLatin1();
    if (aside.write(bytes) != bytes.size() || !aside.flush())
        return false;
    aside.close();
    if (replace)
        QFile::remove(path);
    return QFile::rename(aside.fileName(), path);
}
}

QString bw_link_secret::file_name()
{
    return QStringLiteral("local_link_secret");
}

// The same 32 random bytes, hexadecimal, as a build token.
QString bw_link_secret::make()
{
    return bw_build_token::make();
}

QString bw_link_secret::load_or_make(const QString& data_folder)
{
    QString folder = data_folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + file_name();
    QString secret = read_secret(path);
    if (!secret.isEmpty())
        return secret;
    // A file that holds no secret is replaced; a missing one is made.
    const bool replace = QFile::exists(path);
    place_secret(path, make(), replace);
    secret = read_secret(path);
    if (secret.isEmpty())
    {
        bw_tag_record log;
        log.write_log(log_critical, QStringLiteral("editor: the local link secret could not be written in ") + folder,
                      log_editor);
    }
    return secret;
}

QString bw_link_secret::stamp(const QString& message_text, const QString& secret)
{
    return message_text + QLatin1Char('<') + secret_key + QLatin1Char('>') + secret + QStringLiteral("</") +
           secret_key + QLatin1Char('>');
}

QString bw_link_secret::secret_of(const QString& message_text)
{
    return bw_tag_record(message_text).get_tag(secret_key);
}

bool bw_link_secret::matches(const QString& expected, const QString& presented)
{
    return bw_build_token::matches(expected, presented);
}
