// The preview server keeps serving a browser while another local process
// floods its port with silent connections: chromium loads a page of 100
// pictures whole, three times over.
#include "bw_preview_serve.h"
#include "node_script.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_preview_flood : public QObject
{
    Q_OBJECT

private slots:
    void pictures_under_a_flood();
};

void tst_preview_flood::pictures_under_a_flood()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    constexpr int pictures = 100;
    // A picture of one pixel, each under a name of its own.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    QTemporaryDir built;
    QByteArray page = "<!DOCTYPE html><html><body>";
    for (int i = 0; i < pictures; ++i)
    {
        const QString name = QStringLiteral("p%1.png").arg(i);
        QFile file(built.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
        page += "<img src=\"/" + name.toUtf8() + "\" width=\"8\" height=\"8\">";
    }
    page += "</body></html>";
    QFile file(built.filePath(QStringLiteral("pictures.html")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
    file.close();

    bw_preview_serve serve;
    QVERIFY(serve.load_folder(built.path()));
    QVERIFY(serve.listen());
    const node_result result = run_node(
        QStringLiteral("preview_flood.js"),
        {QStringLiteral("--preview"), serve.url(QString()), QStringLiteral("--port"), QString::number(serve.port()),
         QStringLiteral("--pictures"), QString::number(pictures), QStringLiteral("--rate"), QStringLiteral("100"),
         QStringLiteral("--loads"), QStringLiteral("3")});
    qInfo("%s", qPrintable(result.output));
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

QTEST_GUILESS_MAIN(tst_preview_flood)
#include "tst_preview_flood.moc"
