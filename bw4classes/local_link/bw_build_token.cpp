/*
 * Makes, carries and compares the token that ties a build process to its editor. The token travels
 * through the environment first, then as an element appended to the message text, where token_of()
 * finds it again for matches().
 */
#include "bw_build_token.h"

#include "bw_tag_record.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QRandomGenerator>

namespace
{
const QString token_key = QStringLiteral("build_token");
}

QString bw_build_token::environment_name()
{
    return QStringLiteral("BW4_BUILD_TOKEN");
}

QString bw_build_token::make()
{
    quint32 words[8];
    // Eight 32-bit words give 32 bytes, hence 64 hexadecimal characters.
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

void bw_build_token::put_in_environment(QProcessEnvironment& environment, const QString& token)
{
    environment.insert(environment_name(), token);
}

QString bw_build_token::from_environment()
{
    return qEnvironmentVariable(environment_name().toLatin1().constData());
}

QString bw_build_token::stamp(const QString& message_text, const QString& token)
{
    return message_text + QStringLiteral("<") + token_key + QStringLiteral(">") + token + QStringLiteral("</")
           + token_key + QStringLiteral(">");
}

QString bw_build_token::token_of(const QString& message_text)
{
    return bw_tag_record(message_text).get_tag(token_key);
}

bool bw_build_token::matches(const QString& expected, const QString& presented)
{
    // Without the empty test, a missing token would match a missing one.
    if (expected.isEmpty() || expected.size() != presented.size())
        return false;
    // Differing bits accumulate with no early exit: "a" against "c" leaves 2, which later equal
    // characters cannot clear.
    ushort difference = 0;
    for (int i = 0; i < expected.size(); ++i)
        difference |= expected.at(i).unicode() ^ presented.at(i).unicode();
    return difference == 0;
}
