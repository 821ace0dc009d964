#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The inline scripts of a built page, checked and run by node.
struct page_scripts
{
    // The bodies of the page's <script> elements without a src, in order.
    static QStringList of(const QString& html)
    {
        static const QRegularExpression script(QStringLiteral("<script>(.*?)</script>"),
                                               QRegularExpression::DotMatchesEverythingOption);
        QStringList out;
        auto it = script.globalMatch(html);
        while (it.hasNext())
            out << it.next().captured(1);
        return out;
    }

    static QString node() { return QStandardPaths::findExecutable(QStringLiteral("node")); }

    // Runs node on the script with the arguments; the error text, empty when
    // node ended with 0. Standard output goes to out.
    static QString run(const QString& script, const QStringList& arguments, QByteArray* out = nullptr)
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/page.js");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + path;
        file.write(script.toUtf8());
        file.close();
        QProcess process;
        process.start(node(), arguments + QStringList{path});
        if (!process.waitForFinished(60000))
            return QStringLiteral("node did not end");
        if (out)
            *out = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QString::fromUtf8(process.readAllStandardError()) + QStringLiteral("\n--- script:\n") + script;
        return QString();
    }

    static QString check(const QString& script) { return run(script, {QStringLiteral("--check")}); }
};
