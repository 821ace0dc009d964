// Speed of the core operations against the plain toolkit operations they are
// built on, with the ratios printed against their targets:
// - get_tag that scans a whole record: at most 3 times one QString::indexOf of
//   its closing tag over the same text (1 KB, 100 KB, 1 MB);
// - read_tag_at over a series: linear in the number of elements;
// - encrypt + decrypt: at most 4 times one toBase64 + fromBase64 of the input.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <string>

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

// Random bytes: a regular pattern would let the toolkit's base64 decoder
// predict its branches, which real messages never do.
QByteArray payload(int size)
{
    QRandomGenerator random(20240601u);
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(random.bounded(256));
    return b;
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
    const QByteArray input = payload(static_cast<int>(state.range(0)));
    bw_encrypt& c = cipher();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.decrypt(c.encrypt(input)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bm_base64_pair(benchmark::State& state)
{
    const QByteArray input = payload(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray::fromBase64(input.toBase64()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(bm_get_tag)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(bm_index_of)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(bm_read_tag_at)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(bm_encrypt_decrypt)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(bm_base64_pair)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Keeps each run's time per iteration, by name, for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

bool check(const char* what, double ratio, double target)
{
    const bool met = ratio > 0 && ratio <= target;
    std::printf("%-52s %6.2f  (target <= %.1f)  %s\n", what, ratio, target, met ? "met" : "MISSED");
    return met;
}

double ratio(const std::map<std::string, double>& t, const std::string& a, const std::string& b)
{
    const auto x = t.find(a);
    const auto y = t.find(b);
    if (x == t.end() || y == t.end() || y->second <= 0)
        return -1;
    return x->second / y->second;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the cipher finds its table beside the program
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.times;
    std::printf("\nRatios\n");
    bool all = true;
    for (const char* size : {"1024", "102400", "1048576"})
    {
        const std::string label = std::string("get_tag / indexOf, ") + size + " bytes";
        all &= check(label.c_str(), ratio(t, std::string("bm_get_tag/") + size, std::string("bm_index_of/") + size), 3.0);
    }
    // Linear growth: ten times the elements, about ten times the time.
    const double r1 = ratio(t, "bm_read_tag_at/10000", "bm_read_tag_at/1000");
    const double r2 = ratio(t, "bm_read_tag_at/100000", "bm_read_tag_at/10000");
    all &= check("read_tag_at 10,000 / 1,000 elements (linear: ~10)", r1, 15.0);
    all &= check("read_tag_at 100,000 / 10,000 elements (linear: ~10)", r2, 15.0);
    for (const char* size : {"1024", "65536", "1048576"})
    {
        const std::string label = std::string("encrypt+decrypt / toBase64+fromBase64, ") + size + " bytes";
        all &= check(label.c_str(), ratio(t, std::string("bm_encrypt_decrypt/") + size, std::string("bm_base64_pair/") + size), 4.0);
    }
    return all ? 0 : 1;
}
