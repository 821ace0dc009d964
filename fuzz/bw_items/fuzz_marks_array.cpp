// Marks lists of any content, read as menu and field entries and as drag
// targets, and an answer matched against them: no crash, at most 100 entries,
// a taken entry is one of them with its own mark, and the drag table reads
// the same list twice without growing.
//
// Input: the first byte picks the field type, the text up to the first line
// break is the answer, the rest the "marks_array" value.

#include "bw_drag_targets.h"
#include "bw_field_match.h"
#include "bw_marks_array.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "%s\n", what);
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int field_type = data[0] % 7;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const int line_break = text.indexOf(QLatin1Char('\n'));
    const QString answer_text = bw_field_match::normalise(line_break < 0 ? text : text.left(line_break));
    const QString value = line_break < 0 ? QString() : text.mid(line_break + 1);

    const QList<bw_marks_array::entry> padded = bw_marks_array::read_entries(value, true);
    const QList<bw_marks_array::entry> dense = bw_marks_array::read_entries(value, false);
    check(padded.size() == bw_marks_array::max_entries, "padded list not 100 long");
    check(dense.size() <= bw_marks_array::max_entries, "more than 100 entries");
    QStringList texts;
    QList<qint64> marks;
    for (const bw_marks_array::entry& e : padded)
    {
        texts.append(e.text);
        marks.append(e.mark);
    }

    field_answer answer;
    answer.text = answer_text;
    answer.has_number = bw_field_match::read_number(answer_text, field_type == 5, answer.number);
    for (e_entry_choice choice : {e_entry_choice::first_then_higher, e_entry_choice::above_score})
    {
        const field_entry_match taken = bw_field_match::match(field_type, texts, marks, answer, choice, -50);
        if (taken.matched())
        {
            check(taken.index < texts.size() && !texts[taken.index].isEmpty(), "taken entry out of the list");
            check(taken.mark == marks[taken.index], "taken mark not the entry's");
        }
        else
            check(taken.mark == -50, "start mark lost");
    }

    QList<drag_target_entry> table;
    bw_drag_targets::apply_marks_array(table, value);
    const int rows = table.size();
    bw_drag_targets::apply_marks_array(table, value);
    check(table.size() == rows, "table grew on a second read");
    for (int i = 0; i < table.size(); ++i)
    {
        // A mark may be any double (1e300, -1e11, nan): only the product's
        // own conversion brings it into an int.
        table[i].left = bw_marks_array::whole_mark(table[i].mark);
        table[i].width = table[i].state;
        (void)bw_drag_targets::answer_position(table[i], 2147483647, -2147483647 - 1);
    }
    const int hit = bw_drag_targets::drop_target(table, QRect(0, 0, 2147483647, 2147483647), answer_text);
    check(hit >= -1 && hit < table.size(), "drop target out of the table");
    const QString rebuilt = bw_drag_targets::marks_array(table);
    check(rebuilt.count(QStringLiteral("<b6w>")) == (table.isEmpty() ? 0 : table.size() - 1), "rebuilt list size");
    return 0;
}
