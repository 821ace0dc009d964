// Reading and preparing screen files of 50 and of 500 screens of 20 objects
// each, measured in one run:
// - importing (read, check, new ids) and copying then pasting 500 screens cost
//   at most 11 times doing the same with 50;
// - importing 500 costs at most 3 times deciphering the same file alone.
// Medians of alternated rounds; the ratios are printed, a miss is named and
// the program exits with a failure status.
#include "bw_encrypt.h"
#include "bw_screen_file.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

QString screen_record(int screen)
{
    QString objects;
    for (int i = 0; i < 20; ++i)
    {
        const QString id = QStringLiteral("bw_object-%1-%2").arg(screen).arg(i, 4, 10, QLatin1Char('0'));
        objects += QStringLiteral("\n<") + id + QStringLiteral("><otype>1</otype><layer>1</layer><position><left>")
                   + QString::number((i * 37) % 600) + QStringLiteral("</left><top>") + QString::number((i * 53) % 400)
                   + QStringLiteral("</top><width>120</width><height>40</height></position><link>screen-%1-0001</link>"
                                    "<bwml>0<bws>0<bws>Question text of the screen<bwb>1<bws>1<bws>More words</bwml></")
                         .arg(screen)
                   + id + QStringLiteral(">");
    }
    return QStringLiteral("<bwid>screen-%1-0001</bwid><content_id>c-1</content_id><status>1</status><screen_id>%2"
                          "</screen_id><screen_type>0</screen_type><object_list>")
               .arg(screen)
               .arg(screen, 3, 10, QLatin1Char('0'))
           + objects + QStringLiteral("</object_list>");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The heap is kept between rounds, as a running editor keeps it, so the
    // page faults of memory mapped afresh for every large text do not drown
    // what is measured.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    bw_encrypt cipher;
    cipher.initialize();
    QStringList small_records;
    QStringList large_records;
    for (int i = 1; i <= 500; ++i)
        (i <= 50 ? small_records : large_records) << screen_record(i);
    large_records = small_records + large_records;
    QString reason;
    const QByteArray small_file = bw_screen_file::write_export(small_records, cipher, reason);
    const QByteArray large_file = bw_screen_file::write_export(large_records, cipher, reason);
    if (!reason.isEmpty())
    {
        std::printf("the bench's records were refused: %s\n", qPrintable(reason));
        return 1;
    }

    auto import = [&](const QByteArray& file) {
        QString why;
        const bw_screen_file::checked records = bw_screen_file::check_export(file, cipher, why);
        bw_screen_file::prepare(records, QStringLiteral("c-2"), {QStringLiteral("001")}, QStringLiteral("import "), false);
    };
    auto copy_and_paste = [&](const QStringList& records) {
        QString why;
        const QStringList renewed = bw_screen_file::renew_object_ids(records.join(bw_screen_file::separator))
                                        .split(bw_screen_file::separator);
        import(bw_screen_file::write_export(renewed, cipher, why));
    };

    std::vector<double> import_small, import_large, paste_small, paste_large, decipher_large;
    for (int round = 0; round < 15; ++round)
    {
        import_small.push_back(seconds([&]() { import(small_file); }));
        import_large.push_back(seconds([&]() { import(large_file); }));
        decipher_large.push_back(seconds([&]() {
            bool ok = false;
            cipher.decrypt(large_file, &ok);
        }));
        paste_small.push_back(seconds([&]() { copy_and_paste(small_records); }));
        paste_large.push_back(seconds([&]() { copy_and_paste(large_records); }));
    }
    const double import_ratio = median(import_large) / median(import_small);
    const double paste_ratio = median(paste_large) / median(paste_small);
    const double decipher_ratio = median(import_large) / median(decipher_large);
    std::printf("import 500 screens: %.3f s, 500/50: %.2f (at most 11)\n", median(import_large), import_ratio);
    std::printf("copy and paste 500 screens: %.3f s, 500/50: %.2f (at most 11)\n", median(paste_large), paste_ratio);
    std::printf("import 500 against deciphering alone: %.2f (at most 3)\n", decipher_ratio);
    bool met = true;
    if (import_ratio > 11)
        met = false, std::printf("missed: import 500/50\n");
    if (paste_ratio > 11)
        met = false, std::printf("missed: copy and paste 500/50\n");
    if (decipher_ratio > 3)
        met = false, std::printf("missed: import against deciphering\n");
    return met ? 0 : 1;
}
