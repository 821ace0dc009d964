// Every table widths record the program installs is read by the table as
// written: a record of too few widths is thrown away for the table's
// built-in widths, which give the columns sizes meant for another table
// (the server log's details column was 70 px wide).

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "bw_table_widget.h"

class tst_installed_widths : public QObject
{
    Q_OBJECT

private slots:
    void every_widths_record_is_read_data();
    void every_widths_record_is_read();
};

void tst_installed_widths::every_widths_record_is_read_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("written");
    const QDir folder(QStringLiteral(BW_SOURCE_DIR "/installed/specification"));
    static const QRegularExpression widths(QStringLiteral("<([a-z_]+_table_widths)>(.*?)</\\1>"));
    static const QRegularExpression value(QStringLiteral("<(win|default)>(.*?)</\\1>"));
    int rows = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
    {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = widths.globalMatch(text); m.hasNext();)
        {
            const auto match = m.next();
            const QString record = match.captured(2);
            // The "win" element wins over "default" when it holds widths.
            QString written;
            for (auto v = value.globalMatch(record); v.hasNext();)
            {
                const auto part = v.next();
                if (part.captured(1) == QLatin1String("win") || written.isEmpty())
                    written = part.captured(2);
            }
            QTest::newRow(qPrintable(name + QLatin1Char(' ') + match.captured(1) + QLatin1Char(' ')
                                     + QString::number(match.capturedStart())))
                << record << written;
            ++rows;
        }
    }
    QVERIFY(rows >= 10);
}

void tst_installed_widths::every_widths_record_is_read()
{
    QFETCH(QString, record);
    QFETCH(QString, written);
    QList<int> expected;
    for (const QString& part : written.split(QLatin1Char(','), Qt::SkipEmptyParts))
        expected.append(part.trimmed().toInt());
    bw_table_widget table(0, 6, nullptr, {}, 11, record);
    QCOMPARE(table.column_widths, expected);
}

QTEST_MAIN(tst_installed_widths)
#include "tst_installed_widths.moc"
