// Template file writer: joins the build templates, each a file named by its
// template name, into the enciphered template file that bw4build reads.
//
//   bw_build_templates --out build.bwc template_file...
//
// The pairs are written in name order and enciphered as a whole with the
// build's default keys (the cipher table beside this tool).
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int max_templates = 400;

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "bw_build_templates: %s\n", qPrintable(text));
    std::exit(EXIT_FAILURE);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString out;
    QStringList inputs;
    for (int i = 1; i < args.size(); ++i)
    {
        if (args.at(i) == QLatin1String("--out"))
        {
            if (i + 1 >= args.size())
                fail(QStringLiteral("--out needs a value"));
            out = args.at(++i);
        }
        else
            inputs << args.at(i);
    }
    if (out.isEmpty())
        fail(QStringLiteral("give --out"));
    if (inputs.size() > max_templates)
        fail(QStringLiteral("%1 templates; the build reads at most %2").arg(inputs.size()).arg(max_templates));

    static const QRegularExpression good_name(QStringLiteral("^[a-z0-9_]+$"));
    static const QStringList markers = {QStringLiteral("<bwname>"), QStringLiteral("</bwname>"),
                                        QStringLiteral("<bwresource>"), QStringLiteral("</bwresource>")};
    QMap<QString, QString> templates;
    for (const QString& path : inputs)
    {
        const QString name = QFileInfo(path).fileName();
        if (!good_name.match(name).hasMatch())
            fail(QStringLiteral("%1: a template name holds only lower-case letters, digits and _").arg(path));
        if (templates.contains(name))
            fail(QStringLiteral("%1: the template %2 is given twice").arg(path, name));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(path));
        // Pointer and length, so a NUL does not end the template; a file's own
        // byte-order mark is dropped, as for any text file read whole.
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
        for (const QString& marker : markers)
            if (text.contains(marker))
                fail(QStringLiteral("%1 holds %2, which would cut the template file").arg(path, marker));
        templates.insert(name, text);
    }

    QString plain;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it)
        plain += QStringLiteral("<bwname>") + it.key() + QStringLiteral("</bwname><bwresource>") + it.value() +
                 QStringLiteral("</bwresource>");

    bw_encrypt cipher;
    cipher.initialize();
    if (cipher.not_initialized)
        fail(QStringLiteral("the cipher table beside this tool is missing or bad"));
    const QByteArray enciphered = cipher.encrypt(plain.toUtf8());
    if (enciphered.isEmpty() && !plain.isEmpty())
        fail(QStringLiteral("enciphering failed"));

    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(enciphered) != enciphered.size() || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(out));
    return EXIT_SUCCESS;
}
