// The built files of a build reply: names, strict Base64, and the export's
// all-or-nothing writing.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "bw_publish_files.h"

namespace
{

// Describes everything below root as sorted lines, "/path/" for a folder and "/path=content" for a
// file, so that two states of a directory can be compared in one step. Hidden entries are listed
// too, which makes leftovers of a failed export visible. The iterator promises no order, hence the
// sort.
QStringList tree_of(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile file(path);
        const bool read = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
        entries << path.mid(root.size()) + (read ? QStringLiteral("=") + QString::fromUtf8(file.readAll()) : QStringLiteral("/"));
    }
    entries.sort();
    return entries;
}

// Creates the parent folders first, because opening a file for writing does not. A failed QVERIFY
// leaves only this helper: the test counts as failed, but the caller goes on.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

using entries = QList<bw_publish_files::entry>;

} // namespace

// Lets the list be a column type of a test table and be fetched again with QFETCH. The macro has
// to stand at global scope, after the alias.
Q_DECLARE_METATYPE(entries)

class tst_bw_publish_files : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, and its partner
    // then runs once for each row. Renaming one of a pair separates them.
    void safe_name_data();
    void safe_name();
    void decode_data();
    void decode();
    void export_files_data();
    void export_files();
};

void tst_bw_publish_files::safe_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << QStringLiteral("index.html") << true;
    QTest::newRow("in a folder") << QStringLiteral("buttons/back0.png") << true;
    // Two dots are refused as a whole part of the path, as in the "parent" rows, but not inside a
    // longer name.
    QTest::newRow("dots inside a name") << QStringLiteral("a..b.css") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("leading slash") << QStringLiteral("/index.html") << false;
    QTest::newRow("parent") << QStringLiteral("../index.html") << false;
    QTest::newRow("parent inside") << QStringLiteral("buttons/../../x") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("colon") << QStringLiteral("c:x") << false;
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    // A doubled or trailing slash would leave a path part with an empty name.
    QTest::newRow("doubled slash") << QStringLiteral("a//b") << false;
    QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
}

void tst_bw_publish_files::safe_name()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(bw_publish_files::safe_name(name), safe);
}

void tst_bw_publish_files::decode_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rejected");
    const QString m = QStringLiteral("bw392_f_name_mrker");
    const QString e = QStringLiteral("bw954_f_marker");
    // The entry marker stands at the start, twice in the middle and at the end. The empty pieces
    // this makes are neither files nor rejections.
    QTest::newRow("two files, empty entries dropped")
        << e + QStringLiteral("a.html") + m + QStringLiteral("YQ==") + e + e + QStringLiteral("b/c.png") + m + QStringLiteral("Yg==") + e
        << QStringList{QStringLiteral("a.html"), QStringLiteral("b/c.png")} << QStringList();
    QTest::newRow("entry without the name marker skipped")
        << QStringLiteral("a.html") + m + QStringLiteral("YQ==") + e + QStringLiteral("lonely") << QStringList{QStringLiteral("a.html")}
        << QStringList();
    // A name with nothing behind the marker is passed over in silence, unlike data that is there
    // but cannot be decoded, which is reported.
    QTest::newRow("empty data skipped") << QStringLiteral("a.html") + m << QStringList() << QStringList();
    QTest::newRow("not Base64") << QStringLiteral("a.html") + m + QStringLiteral("!!") << QStringList() << QStringList{QStringLiteral("a.html")};
    // Padded Base64 comes in groups of four characters. "YQ=" has three, so it is refused and not
    // completed.
    QTest::newRow("cut Base64") << QStringLiteral("a.html") + m + QStringLiteral("YQ=") << QStringList() << QStringList{QStringLiteral("a.html")};
    QTest::newRow("hostile name") << QStringLiteral("../a.html") + m + QStringLiteral("YQ==") << QStringList()
                                  << QStringList{QStringLiteral("../a.html")};
    // With two name markers it is unclear where the data starts, although each half would decode
    // by itself. The entry is rejected under the name before the first marker.
    QTest::newRow("marker twice") << QStringLiteral("a.html") + m + QStringLiteral("YQ==") + m + QStringLiteral("YQ==") << QStringList()
                                  << QStringList{QStringLiteral("a.html")};
}

void tst_bw_publish_files::decode()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rejected);
    QStringList refused;
    const entries files = bw_publish_files::decode(payload, refused);
    QStringList got;
    for (const auto& file : files)
        got << file.name;
    QCOMPARE(got, names);
    QCOMPARE(refused, rejected);
    // In the rows that yield files, the first one has the data "YQ==", which is "a" in Base64.
    if (!files.isEmpty())
        QCOMPARE(files.first().data, QByteArray("a"));
}

void tst_bw_publish_files::export_files_data()
{
    QTest::addColumn<QStringList>("before");     // path=content, or path/ for a folder
    QTest::addColumn<entries>("files");
    QTest::addColumn<QStringList>("after");      // empty: unchanged, and failed names the file
    QTest::addColumn<QString>("failed");

    // The order matters for the failing rows: index.html comes first, so a failure at
    // buttons/b.png must still leave the old index.html in place.
    const entries two{{QStringLiteral("index.html"), "new index"}, {QStringLiteral("buttons/b.png"), "new b"}};
    QTest::newRow("new folder") << QStringList() << two
                                << QStringList{QStringLiteral("/out/"), QStringLiteral("/out/buttons/"),
                                               QStringLiteral("/out/buttons/b.png=new b"), QStringLiteral("/out/index.html=new index")}
                                << QString();
    QTest::newRow("existing folder keeps other files")
        << QStringList{QStringLiteral("/out/index.html=old"), QStringLiteral("/out/mine.txt=mine")} << two
        << QStringList{QStringLiteral("/out/"), QStringLiteral("/out/buttons/"), QStringLiteral("/out/buttons/b.png=new b"),
                       QStringLiteral("/out/index.html=new index"), QStringLiteral("/out/mine.txt=mine")}
        << QString();
    QTest::newRow("a folder where a file must go")
        << QStringList{QStringLiteral("/out/index.html/"), QStringLiteral("/out/mine.txt=mine")} << two << QStringList()
        << QStringLiteral("/out/index.html");
    QTest::newRow("a file where a folder must go")
        << QStringList{QStringLiteral("/out/buttons=file"), QStringLiteral("/out/index.html=old")} << two << QStringList()
        << QStringLiteral("/out/buttons/b.png");
    // The target folder itself is the obstacle here, so its own path is reported and not that of a
    // file inside it.
    QTest::newRow("the folder is a file") << QStringList{QStringLiteral("/out=file")} << two << QStringList()
                                          << QStringLiteral("/out");
}

void tst_bw_publish_files::export_files()
{
    QFETCH(QStringList, before);
    QFETCH(entries, files);
    QFETCH(QStringList, after);
    QFETCH(QString, failed);

    QTemporaryDir root;
    for (const QString& entry : before)
    {
        // An entry ending in a slash becomes a folder. Any other is split at its first "=":
        // "/out/index.html=old" gives the path "/out/index.html" and the content "old".
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(root.path() + entry));
        else
            put(root.path() + entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1).toUtf8());
    }
    // Taken after the setup and before the export, so that a failed export can be compared with
    // the exact state it started from.
    const QStringList start = tree_of(root.path());
    QString failed_file;
    const bool written = bw_publish_files::export_files(root.path() + QStringLiteral("/out"), files, failed_file);
    QCOMPARE(written, failed.isEmpty());
    if (failed.isEmpty())
        QCOMPARE(tree_of(root.path()), after);
    else
    {
        // The row holds the path relative to the temporary folder, while the export reports it in
        // full. The tree must equal the earlier one, so new folders and temporary files may not
        // stay behind either.
        QCOMPARE(failed_file, root.path() + failed);
        QCOMPARE(tree_of(root.path()), start);
    }
}

// Only files and strings are handled, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_bw_publish_files)
#include "tst_bw_publish_files.moc"
