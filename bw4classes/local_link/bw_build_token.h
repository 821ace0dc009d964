#pragma once

#include <QString>

class QProcessEnvironment;

// Binds the build link to one build. The editor makes a random token for each
// build and starts bw4build with it in the environment (the command line stays
// the one port argument); bw4build puts it in its first message, and the
// editor's handlers take build messages only from a connection that presented it.
class bw_build_token
{
public:
    // The environment variable that carries the token to bw4build.
    static QString environment_name();
    // A new token: 32 random bytes from the system's generator, in hexadecimal.
    static QString make();
    // Editor side: puts the token into the environment the build process gets.
    static void put_in_environment(QProcessEnvironment& environment, const QString& token);
    // Build side: the token this process was started with; empty when none.
    static QString from_environment();
    // Build side: the message text with the token element added.
    static QString stamp(const QString& message_text, const QString& token);
    // The token element of a deciphered message; empty when it has none.
    static QString token_of(const QString& message_text);
    // True when both are the same non-empty token; takes as long for every
    // presented token of a given length.
    static bool matches(const QString& expected, const QString& presented);
};
