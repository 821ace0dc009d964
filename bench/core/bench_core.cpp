// Speed of the core operations against the plain toolkit operations they are
// built on, with the ratios printed against their targets:
// - get_tag that scans a whole record: at most 3 times one QString::indexOf of
//   its closing tag over the same text (1 KB, 100 KB, 1 MB);
// - read_tag_at over a series: linear in the number of elements;
// - encrypt + decrypt: at most 4 times one toBase64 + fromBase64 of the same
//   record-like text, both sides rotating several buffers;
// - split_messages over one message arriving in 64 KB reads: 100 MB costs at
//   most 11 times 10 MB.
// Every miss is printed and the program then exits with a failure status.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A record of about the given size whose sought element comes last.
QString record_of_size(int bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("<field_%1>value number %1 with some words in it</field_%1>\n").arg(i);
    text += QStringLiteral("<wanted>found</wanted>\n");
    return text;
}

void bm_get_tag(benchmark::State& state)
{
    const bw_tag_record record(record_of_size(static_cast<int>(state.range(0))));
    const QString key = QStringLiteral("wanted");
    for (auto _ : state)
        benchmark::DoNotOptimize(record.get_tag(key));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bm_index_of(benchmark::State& state)
{
    const QString text = record_of_size(static_cast<int>(state.range(0)));
    const QString close_tag = QStringLiteral("</wanted>");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.indexOf(close_tag));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bm_read_tag_at(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<tag>change %1</tag>\n").arg(i);
    const bw_tag_record record(text);
    const QString key = QStringLiteral("tag");
    for (auto _ : state)
    {
        int position = 0;
        int read = 0;
        while (!record.read_tag_at(key, position).isEmpty())
            ++read;
        if (read != count)
            state.SkipWithError("wrong count");
    }
    state.SetComplexityN(count);
}

// Record-like text: tagged fields of words, numbers, dates and a few
// multi-byte characters, as table lines and messages hold. Random bytes would
// flatter the cipher, one small reused buffer the toolkit's base64 (it stays
// in the cache and its branches are learnt).
QByteArray record_text(int size, quint32 seed)
{
    static const char* const words[] = {"candidate", "exam",  "Grüße", "screen",     "12.50", "result",    "漢字",
                                        "true",      "false", "alpha", "2026-12-14", "pass",  "category", "é",
                                        "north",     "0",     "417",   "user_group", "notes", "a.b@c.org"};
    constexpr int word_count = sizeof(words) / sizeof(words[0]);
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size + 256);
    for (int field = 0; text.size() < size; ++field)
    {
        if (field % 12 == 0)
            text += "<bwid>" + QByteArray::number(random.generate()) + "</bwid>";
        const QByteArray key = "field_" + QByteArray::number(field % 37);
        text += '<' + key + '>';
        for (int w = 1 + static_cast<int>(random.bounded(6)); w > 0; --w)
        {
            text += words[random.bounded(word_count)];
            text += ' ';
        }
        text += "</" + key + ">\n";
    }
    text.truncate(size);
    return text;
}

// Several different buffers used in turn, so neither side runs on one hot buffer.
constexpr int rotation = 8;

std::vector<QByteArray> record_buffers(int size)
{
    std::vector<QByteArray> buffers;
    for (int i = 0; i < rotation; ++i)
        buffers.push_back(record_text(size, 20240601u + static_cast<quint32>(i)));
    return buffers;
}

bw_encrypt& cipher()
{
    static bw_encrypt c = [] {
        bw_encrypt e;
        e.initialize();
        return e;
    }();
    return c;
}

void bm_encrypt_decrypt(benchmark::State& state)
{
    const std::vector<QByteArray> inputs = record_buffers(static_cast<int>(state.range(0)));
    bw_encrypt& c = cipher();
    int turn = 0;
    for (auto _ : state)
    {
        const QByteArray& input = inputs[static_cast<size_t>(turn)];
        const QByteArray back = c.decrypt(c.encrypt(input));
        if (back.size() != input.size())
            state.SkipWithError("the cipher lost bytes");
        benchmark::DoNotOptimize(back);
        turn = (turn + 1) % rotation;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bm_base64_pair(benchmark::State& state)
{
    const std::vector<QByteArray> inputs = record_buffers(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(QByteArray::fromBase64(inputs[static_cast<size_t>(turn)].toBase64()));
        turn = (turn + 1) % rotation;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One message of the given size arriving in 64 KB reads, split with the
// search position kept, as the connection and the local link read.
void bm_split_messages_stream(benchmark::State& state)
{
    // Blocks above the threshold come fresh from the system and pay their
    // first-touch page faults on every use. Left to itself the allocator
    // raises the threshold to the largest block freed (up to 32 MB), so a
    // 10 MB message would reuse warm memory while a 100 MB one never can;
    // fixed, both sizes pay alike and their ratio shows the algorithm. (It
    // stays fixed for the rest of the run: these runs come last.)
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    const int size = static_cast<int>(state.range(0));
    const QString marker = QStringLiteral("<bwend>");
    const QString tag = QStringLiteral("bw_message");
    QByteArray stream = "<bw_message>";
    const QByteArray filler = record_text(1 << 20, 7u);
    while (stream.size() < size)
        stream += filler.left(size - stream.size());
    stream += "</bw_message><bwend>";
    const int value_length = bw_tag_record::utf8_text(stream.mid(12, size - 12)).size();
    constexpr int read_size = 64 << 10;
    for (auto _ : state)
    {
        QByteArray buffer;
        qint64 searched = 0;
        QStringList messages;
        for (int at = 0; at < stream.size(); at += read_size)
        {
            buffer.append(stream.constData() + at, qMin(read_size, stream.size() - at));
            messages += bw_tag_record::split_messages(buffer, marker, tag, searched);
        }
        if (messages.size() != 1 || messages.at(0).size() != value_length)
            state.SkipWithError("the message did not come out whole");
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(bm_get_tag)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(bm_index_of)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(bm_read_tag_at)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(bm_encrypt_decrypt)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(bm_base64_pair)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(bm_split_messages_stream)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration in nanoseconds, by name, for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    std::set<std::string> failed;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                failed.insert(run.benchmark_name());
            else if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        ConsoleReporter::ReportRuns(runs);
    }
};

std::vector<std::string> misses;

// One line per ratio, with the two times it is made of. A run that failed
// counts as a miss; runs left out by a filter are only named.
void check(const ratio_reporter& r, const std::string& what, const std::string& a, const std::string& b, double target)
{
    if (r.failed.count(a) || r.failed.count(b))
    {
        std::printf("%-58s a run failed  MISSED\n", what.c_str());
        misses.push_back(what);
        return;
    }
    const auto x = r.times.find(a);
    const auto y = r.times.find(b);
    if (x == r.times.end() || y == r.times.end() || y->second <= 0)
    {
        std::printf("%-58s not run\n", what.c_str());
        return;
    }
    const double ratio = x->second / y->second;
    const bool met = ratio <= target;
    std::printf("%-58s %14.0f / %12.0f ns = %6.2f  (target <= %.1f)  %s\n", what.c_str(), x->second, y->second, ratio,
                target, met ? "met" : "MISSED");
    if (!met)
        misses.push_back(what);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the cipher finds its table beside the program
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const ratio_reporter& t = reporter;
    std::printf("\nRatios (time of the first over time of the second)\n");
    for (const char* size : {"1024", "102400", "1048576"})
        check(t, std::string("get_tag / indexOf, ") + size + " bytes", std::string("bm_get_tag/") + size,
              std::string("bm_index_of/") + size, 3.0);
    // Linear growth: ten times the elements, about ten times the time.
    check(t, "read_tag_at 10,000 / 1,000 elements (linear: ~10)", "bm_read_tag_at/10000", "bm_read_tag_at/1000", 15.0);
    check(t, "read_tag_at 100,000 / 10,000 elements (linear: ~10)", "bm_read_tag_at/100000", "bm_read_tag_at/10000", 15.0);
    for (const char* size : {"1024", "65536", "1048576"})
        check(t, std::string("encrypt+decrypt / toBase64+fromBase64, ") + size + " bytes",
              std::string("bm_encrypt_decrypt/") + size, std::string("bm_base64_pair/") + size, 4.0);
    check(t, "split_messages 100 MB / 10 MB in 64 KB reads (linear: ~10)", "bm_split_messages_stream/104857600",
          "bm_split_messages_stream/10485760", 11.0);

    if (misses.empty())
    {
        std::printf("\nEvery target met.\n");
        return 0;
    }
    std::printf("\nMissed targets:\n");
    for (const std::string& miss : misses)
        std::printf("  %s\n", miss.c_str());
    return 1;
}
