// Every "section.key" text the code looks up by a literal key is in the
// installed application specification: a missing key shows the user an empty
// label, and no fixture catches it because fixtures carry their own texts.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace
{
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The fragments joined in name order, as the build joins them.
QString installed_specification()
{
    const QDir folder(QStringLiteral(BW_SOURCE_DIR "/installed/specification"));
    QString text;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        text += read(folder.filePath(name));
    return text;
}

struct lookup
{
    QString key;
    QString file;
};

// Literal dotted keys in the sources whose first part names an element of
// the specification; keys built by appending (a part ending in "_") and file
// names are not lookups.
QList<lookup> literal_lookups(const QString& specification)
{
    static const QRegularExpression literal(QStringLiteral("\"([a-z_0-9]+)\\.([a-z_0-9]+)\""));
    static const QSet<QString> extensions = {QStringLiteral("html"), QStringLiteral("txt"), QStringLiteral("png"),
                                             QStringLiteral("css"),  QStringLiteral("js"),  QStringLiteral("bwc"),
                                             QStringLiteral("bwdb"), QStringLiteral("bweset"), QStringLiteral("bwset"),
                                             QStringLiteral("h"),    QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                             QStringLiteral("gif")};
    QList<lookup> found;
    QSet<QString> seen;
    for (const char* area : {"build_utility", "editor", "bw4classes"})
    {
        const QString root = QStringLiteral(BW_SOURCE_DIR "/") + QLatin1String(area);
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            const QString text = read(path);
            for (auto m = literal.globalMatch(text); m.hasNext();)
            {
                const auto match = m.next();
                const QString section = match.captured(1);
                const QString key = match.captured(2);
                if (key.endsWith(QLatin1Char('_')) || extensions.contains(key))
                    continue;
                if (!specification.contains(QLatin1Char('<') + section + QLatin1Char('>')))
                    continue;
                const QString dotted = section + QLatin1Char('.') + key;
                if (seen.contains(dotted))
                    continue;
                seen.insert(dotted);
                found.append({dotted, QDir(QStringLiteral(BW_SOURCE_DIR)).relativeFilePath(path)});
            }
        }
    }
    return found;
}

// Element names that the specification holds and the visual style's settings
// share: the code reads these sections from the style, never from the
// specification.
const QSet<QString> other_records = {QStringLiteral("score"), QStringLiteral("background"), QStringLiteral("start_button")};

// Whether any element of the section's name holds the key: each part of the
// program looks keys up in its own part of the specification.
bool installed(const QString& specification, const QString& section, const QString& key)
{
    const QString open = QLatin1Char('<') + section + QLatin1Char('>');
    const QString close = QStringLiteral("</") + section + QLatin1Char('>');
    const QString wanted = QLatin1Char('<') + key + QLatin1Char('>');
    for (int at = specification.indexOf(open); at >= 0; at = specification.indexOf(open, at + 1))
    {
        const int end = specification.indexOf(close, at);
        if (end < 0)
            return false;
        if (QStringView(specification).mid(at, end - at).contains(wanted))
            return true;
    }
    return false;
}
}

class tst_installed_keys : public QObject
{
    Q_OBJECT

private slots:
    void every_literal_key_is_installed_data();
    void every_literal_key_is_installed();
};

void tst_installed_keys::every_literal_key_is_installed_data()
{
    QTest::addColumn<QString>("key");
    const QString specification = installed_specification();
    QVERIFY(!specification.isEmpty());
    for (const lookup& l : literal_lookups(specification))
    {
        if (other_records.contains(l.key.section(QLatin1Char('.'), 0, 0)))
            continue;
        QTest::newRow(qPrintable(l.key + QStringLiteral(" (") + l.file + QLatin1Char(')'))) << l.key;
    }
}

void tst_installed_keys::every_literal_key_is_installed()
{
    QFETCH(QString, key);
    static const QString specification = installed_specification();
    QVERIFY2(installed(specification, key.section(QLatin1Char('.'), 0, 0), key.section(QLatin1Char('.'), 1)), qPrintable(key));
}

QTEST_MAIN(tst_installed_keys)
#include "tst_installed_keys.moc"
