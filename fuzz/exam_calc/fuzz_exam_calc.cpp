// A preview run from any bytes: the input is split at 0x01 bytes into the
// screens information, the run data and the random draws (two bytes each,
// signed, so positions outside a pool come too). The screens are picked, the
// run scored twice (as a try again would) and the texts filled; each scoring
// must end abandoned (no totals) or complete (the record ends with its times).
#include "bw_exam_calc.h"

#include <cstdint>
#include <cstdlib>

namespace
{
class fuzz_calc : public bw_exam_calc
{
public:
    QByteArray draws;
    int next = 0;

protected:
    int draw()
    {
        if (next + 1 >= draws.size())
            return 0;
        const int value = static_cast<int16_t>((static_cast<uint8_t>(draws.at(next)) << 8) |
                                               static_cast<uint8_t>(draws.at(next + 1)));
        next += 2;
        return value;
    }
    int random_value() override { return draw() & 0x7fff; }
    int random_position(int) override { return draw(); }
};

void check(const QString& uid, const preview_run_record& run)
{
    if (!uid.isEmpty())
    {
        if (!run.result.data.endsWith(QStringLiteral("</end_time>\n")) || uid != QLatin1String("u-fuzz"))
            std::abort();
        return;
    }
    // Abandoned: at most the mismatch warnings, nothing after them.
    const QString& r = run.result.data;
    if (!r.isEmpty() && (!r.startsWith(QStringLiteral("<warning>")) || !r.endsWith(QStringLiteral("</warning>\n"))))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QList<QByteArray> parts = bytes.split('\x01');
    fuzz_calc calc;
    preview_run_record run;
    run.screens_info.data = bw_tag_record::utf8_text(parts.value(0));
    run.content_record.data = QStringLiteral("<name>Fuzz</name>");
    if (parts.size() > 2)
        calc.draws = parts.at(2);
    calc.select_screens(run);
    run.run_data.data = bw_tag_record::utf8_text(parts.value(1));
    run.try_again_state = 1;
    run.end_time = 20260101000000;
    user_record user;
    user.bwid = QStringLiteral("u-fuzz");
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const QString uid = calc.calculate_result(attempt == 1, run, user);
        check(uid, run);
    }
    calc.fill_result_texts(run.pre_test_results_text, run);
    calc.fill_result_texts(run.passed_results_text, run);
    calc.fill_result_texts(run.failed_results_text, run);
    return 0;
}
