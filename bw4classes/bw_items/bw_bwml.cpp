/*
 * Converts stored rich text markup to HTML, to the styled contents of a QTextEdit, and from there
 * back to markup. The style tables give each paragraph and character style a Qt format that
 * carries its style number as a user property. Filling and restyling an editor apply these
 * formats, and reading the document back takes the numbers from them. Unknown style fields and
 * paragraphs with too few fields travel in further properties of the blocks and the document, so
 * they survive an edit.
 */
#include "bw_bwml.h"

#include "bw_author_text.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVariant>

namespace
{
// The style numbers inside the formats. They are the link back to the markup: text whose format
// lacks them is stored as style 0.
const int paragraph_property = QTextFormat::UserProperty + 1;
const int character_property = QTextFormat::UserProperty + 2;
// The style field of a paragraph whose style the visual style lacks (or that
// is no number): it is shown in style 0 and written back as it came.
const int kept_style_property = QTextFormat::UserProperty + 3;
// Stored paragraphs of fewer than three fields: neither shown nor built, but
// written back where they stood, each with the number of shown paragraphs
// before it, so an edit elsewhere loses nothing.
const char* const short_paragraphs_property = "bw_short_paragraphs";
// A paragraph has three fields: its style number, the character style numbers joined by commas,
// and the runs. A paragraph of style 1 with "Hello " in style 0 and "world" in style 2 holds the
// fields "1", "0,2" and the two runs with a run separator between them.
const QString paragraph_separator = "<bwb>";
const QString field_separator = "<bws>";
const QString run_separator = "<bwf>";

void warn(QString message)
{
    bw_tag_record log;
    log.write_log(log_warning, message, log_editor);
}

QTextListFormat::Style list_style(int list_type)
{
    switch (list_type)
    {
    case 2:
        return QTextListFormat::ListCircle;
    case 3:
        return QTextListFormat::ListSquare;
    case 4:
        return QTextListFormat::ListDecimal;
    case 5:
        return QTextListFormat::ListLowerAlpha;
    case 6:
        return QTextListFormat::ListUpperAlpha;
    }
    // Type 1 ends here too, as does a number without a case of its own.
    return QTextListFormat::ListDisc;
}

// Consecutive paragraphs of one list type form one list; any other type
// starts a new one. The cursor selects the paragraph.
class list_builder
{
public:
    void apply(QTextCursor& cursor, const QTextBlockFormat& block_format, int list_type)
    {
        // No list: forgetting the open one makes a later paragraph of the same type start a new
        // list. When restyling, the paragraph may still belong to a list from before and has to
        // leave it.
        if (list_type < 1)
        {
            open_type = 0;
            list = nullptr;
            if (QTextList* old = cursor.block().textList())
                old->remove(cursor.block());
            return;
        }
        if (list_type != open_type || !list)
        {
            open_type = list_type;
            QTextListFormat format;
            // The list takes over the paragraph's indent, one level deeper, and the block's own
            // indent is set to 0; otherwise the two would add up.
            format.setIndent(block_format.indent() + 1);
            format.setStyle(list_style(list_type));
            QTextBlockFormat flat = block_format;
            flat.setIndent(0);
            // setBlockFormat replaces the whole block format, so the paragraph joins its list only
            // afterwards.
            cursor.setBlockFormat(flat);
            list = cursor.createList(format);
        }
        else
        {
            QTextBlockFormat flat = block_format;
            flat.setIndent(0);
            cursor.setBlockFormat(flat);
            // The paragraph may still sit in a list from before the restyling; it leaves that one
            // before joining the current one.
            if (QTextList* old = cursor.block().textList())
                if (old != list)
                    old->remove(cursor.block());
            list->add(cursor.block());
        }
    }

private:
    int open_type = 0;
    QTextList* list = nullptr;
};

// Builds the formats by letting Qt interpret the tags: sample text in each style is loaded into a
// hidden editor that uses the style's CSS, and the resulting formats are read back. Needs a
// running QApplication, as it creates a widget.
QList<paragraph_style_entry> compute_tables(const bw_tag_record& settings)
{
    QList<paragraph_style_entry> styles;
    for (int n = 0; n < 50; ++n)
    {
        const bw_tag_record record(settings.get_tag("ps" + QString::number(n)));
        // The first missing record ends the table, so that an entry's index equals its style
        // number: with ps0, ps1 and ps3 present, two styles are read. The character styles below
        // follow the same rule.
        if (record.is_empty())
            break;
        paragraph_style_entry entry;
        entry.name = record.get_tag("name");
        entry.start_tag = record.get_tag("start_tag");
        entry.end_tag = record.get_tag("end_tag");
        entry.list_type = static_cast<int>(record.get_tag_int("list_type", 0));
        styles.append(entry);
    }
    QStringList starts;
    QStringList ends;
    for (int n = 0; n < 50; ++n)
    {
        const bw_tag_record record(settings.get_tag("cs" + QString::number(n)));
        if (record.is_empty())
            break;
        starts.append(record.get_tag("start_tag"));
        ends.append(record.get_tag("end_tag"));
    }
    QTextEdit scratch;
    scratch.hide();
    // Must come before setHtml, because the default style sheet only affects HTML loaded after it.
    scratch.document()->setDefaultStyleSheet(settings.get_tag("editor_css"));
    for (int j = 0; j < styles.size(); ++j)
    {
        paragraph_style_entry& p = styles[j];
        p.character_start_tags = starts;
        p.character_end_tags = ends;
        scratch.setHtml(p.start_tag + "xx" + p.end_tag);
        p.block_format = scratch.document()->firstBlock().blockFormat();
        p.block_format.setProperty(paragraph_property, j);
        // One format for each pair of paragraph and character style, since a character style
        // builds on the look of its paragraph: 3 paragraph styles and 4 character styles make 12
        // formats.
        for (int k = 0; k < starts.size(); ++k)
        {
            scratch.setHtml(p.start_tag + starts[k] + "xx" + ends[k] + p.end_tag);
            QTextCursor cursor(scratch.document());
            // Leaves the cursor at the end of the sample, where charFormat reports the character
            // just before it.
            cursor.select(QTextCursor::Document);
            QTextCharFormat format = cursor.charFormat();
            // The character format carries the paragraph number too; restyle reads it from a
            // paragraph's first character.
            format.setProperty(paragraph_property, j);
            format.setProperty(character_property, k);
            p.character_formats.append(format);
        }
    }
    return styles;
}

// A format without the property yields an invalid variant, whose conversion fails, so unmarked
// text counts as style 0.
int number_or_zero(const QTextFormat& format, int property)
{
    bool ok = false;
    const int n = format.property(property).toInt(&ok);
    return ok ? n : 0;
}

// The style a paragraph is shown in: its own, or style 0 when the visual
// style lacks it; -1 when there is no style at all.
int shown_style(const QString& field, int style_count, bool* known)
{
    // A field that is no number fails the conversion and leaves known false, just like a number
    // beyond the table. Callers skip the paragraph on -1, before they index the table.
    bool ok = false;
    const int number = field.toInt(&ok);
    *known = ok && number >= 0 && number < style_count;
    if (*known)
        return number;
    return style_count > 0 ? 0 : -1;
}

// A run's text as stored: tabs as blanks, quotes folded, record tags taken
// out, white space simplified with one blank kept at each end that had one.
QString normalised_run(QString text)
{
    text.replace('\t', ' ');
    text = bw_author_text::clean(bw_bwml::fold_quotes(text));
    // Noted after the clean-up but before simplified(), which would strip both ends: "  two
    // words " comes out as " two words ". The blanks at the ends matter because they may separate
    // this run from its neighbour.
    const bool leading = text.startsWith(' ');
    const bool trailing = text.endsWith(' ');
    text = text.simplified();
    // A run of blanks alone stays one blank, not one for each end.
    if (text.isEmpty() && (leading || trailing))
        return QStringLiteral(" ");
    if (leading)
        text.prepend(' ');
    if (trailing)
        text.append(' ');
    return text;
}
}

// Keyed by the whole settings text, so changed settings get tables of their own. The cache is
// shared without a lock and filling it creates a widget, so call this from the GUI thread only.
QList<paragraph_style_entry> bw_bwml::style_tables(const bw_tag_record& style_settings)
{
    // A screen of many texts shares one style; a few styles at most are in use at once.
    static QHash<QString, QList<paragraph_style_entry>> cache;
    auto found = cache.constFind(style_settings.data);
    if (found != cache.constEnd())
        return found.value();
    // Everything is dropped at 16 entries. Callers hold lists returned by value, so the tables
    // they have stay valid.
    if (cache.size() >= 16)
        cache.clear();
    const QList<paragraph_style_entry> styles = compute_tables(style_settings);
    cache.insert(style_settings.data, styles);
    return styles;
}

// Walks the paragraphs with the type of the open list in open_list, so neighbours of one list type
// share one list and a change of type closes the old list before opening the next. Paragraphs with
// too few fields, and all of them when there are no styles, add nothing.
QString bw_bwml::html(QString markup, const QList<paragraph_style_entry>& styles)
{
    QString result;
    int open_list = 0;
    auto close_list = [&]() {
        if (open_list > 3)
            result += "\n</ol>";
        else if (open_list > 0)
            result += "\n</ul>";
    };
    const QStringList paragraphs = markup.split(paragraph_separator);
    for (int i = 0; i < paragraphs.size(); ++i)
    {
        const QStringList fields = paragraphs[i].split(field_separator);
        if (fields.size() < 3)
            continue;
        bool known = false;
        const int number = shown_style(fields[0], styles.size(), &known);
        if (number < 0)
            continue;
        const paragraph_style_entry& p = styles[number];
        bool ok = false;
        if (i > 0)
        {
            if (open_list != p.list_type)
                close_list();
            result += "\n";
        }
        if (p.list_type != open_list)
        {
            static const char* const openers[] = {"",
                                                  "<ul type=\"disc\">\n",
                                                  "<ul type=\"circle\">\n",
                                                  "<ul type=\"square\">\n",
                                                  "<ol type=\"1\">\n",
                                                  "<ol type=\"a\">\n",
                                                  "<ol type=\"A\">\n"};
            // The type comes from the style settings, so it is checked before it indexes the
            // array.
            if (p.list_type >= 0 && p.list_type <= 6)
                result += openers[p.list_type];
            open_list = p.list_type;
        }
        result += p.start_tag;
        const QStringList runs = fields[2].split(run_separator);
        QStringList numbers = fields[1].split(',');
        // Runs without a number get style 0, which keeps numbers[r] in range.
        while (numbers.size() < runs.size())
            numbers.append("0");
        for (int r = 0; r < runs.size(); ++r)
        {
            int c = numbers[r].toInt(&ok);
            // Falling back to 0 works even with an empty character table, because the tags are
            // indexed only for c above 0.
            if (!ok || c < 0 || c >= p.character_start_tags.size())
                c = 0;
            if (c > 0)
                result += p.character_start_tags[c];
            // Run texts are plain: what the author typed is shown as typed.
            result += QString(runs[r]).replace('&', "&amp;").replace('<', "&lt;");
            if (c > 0)
                result += p.character_end_tags[c];
        }
        result += p.end_tag;
    }
    close_list();
    return result;
}

// Single and double curly quotes become straight ones, and the low quotes 201A and 201E become
// commas. One character replaces one, so the length and all positions stay the same.
QString bw_bwml::fold_quotes(QString text)
{
    for (QChar& ch : text)
    {
        switch (ch.unicode())
        {
        case 0x2018:
        case 0x2019:
        case 0x201B:
            ch = QChar('\'');
            break;
        case 0x201C:
        case 0x201D:
        case 0x201F:
            ch = QChar('"');
            break;
        case 0x201A:
        case 0x201E:
            ch = QChar(',');
            break;
        }
    }
    return text;
}

// The reverse of fill_editor: each text block becomes a stored paragraph, each fragment of one
// format a run, and the style numbers come from the format properties. The short paragraphs
// remembered on the document are put back at the end.
QString bw_bwml::markup(const QTextDocument* document)
{
    if (!document)
        return QString();
    QStringList paragraphs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    {
        // A style field that was kept is written back as its original text, ahead of the number
        // the block is shown with.
        const QVariant kept = block.blockFormat().property(kept_style_property);
        const QString number = kept.isValid() ? kept.toString()
                                              : QString::number(number_or_zero(block.blockFormat(), paragraph_property));
        QList<int> numbers;
        QStringList texts;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Two fragments may differ in format yet share a style number, for example where the
            // text does not carry our property; the joining below merges them.
            numbers.append(number_or_zero(fragment.charFormat(), character_property));
            texts.append(normalised_run(fragment.text()));
        }
        // Until nothing changes: empty runs go, neighbours of one style join,
        // and the paragraph loses its outer blanks. Each rule can expose work
        // for another (a trimmed last run left empty uncovers a blank before
        // it), and what is stored must read back to the same markup.
        for (bool changed = true; changed;)
        {
            // With "Hi " in style 0 and a single blank in style 1, the first pass empties the last
            // run, the second removes it and then trims "Hi ", and the third changes nothing. A
            // pass that changes something takes away a run or a blank, so the loop ends.
            changed = false;
            // Backwards, so removing an entry does not shift those still to be visited. Texts and
            // numbers must lose the same index.
            for (int r = texts.size() - 1; r >= 0; --r)
                if (texts[r].isEmpty())
                {
                    texts.removeAt(r);
                    numbers.removeAt(r);
                    changed = true;
                }
            for (int r = texts.size() - 1; r > 0; --r)
                if (numbers[r] == numbers[r - 1])
                {
                    // Normalised again because two blanks can meet at the joint: "a " and " b"
                    // become "a b".
                    texts[r - 1] = normalised_run(texts[r - 1] + texts[r]);
                    texts.removeAt(r);
                    numbers.removeAt(r);
                    changed = true;
                }
            if (!texts.isEmpty() && texts.first().startsWith(' '))
            {
                // One character is enough, as normalised_run leaves at most one blank at each end.
                texts.first().remove(0, 1);
                changed = true;
            }
            if (!texts.isEmpty() && texts.last().endsWith(' '))
            {
                texts.last().chop(1);
                changed = true;
            }
        }
        QStringList number_texts;
        for (int r = 0; r < texts.size(); ++r)
            number_texts.append(QString::number(numbers[r]));
        // A paragraph without runs is stored as its number and two empty fields, so an empty line
        // keeps its style.
        paragraphs.append(number + field_separator + number_texts.join(',') + field_separator
                          + texts.join(run_separator));
    }
    // Positions are counted in shown paragraphs, so this number is taken before the insertions
    // start.
    const int shown = paragraphs.size();
    int inserted = 0;
    for (const QVariant& entry : document->property(short_paragraphs_property).toList())
    {
        const QVariantList pair = entry.toList();
        if (pair.size() != 2)
            continue;
        // Adding inserted makes room for the entries already put back: with A and B shown and X
        // and Y both stored after one paragraph, X goes to 1 and Y to 2, giving A, X, Y, B. If
        // paragraphs were deleted in the editor, the bound moves the entry to the end.
        paragraphs.insert(qBound(0, pair[0].toInt(), shown) + inserted, pair[1].toString());
        ++inserted;
    }
    return paragraphs.join(paragraph_separator);
}

// Works in two passes. The first collects the whole plain text and, for each shown paragraph, a
// plan of its formats and run ends; the second sets the text at once and walks the blocks with the
// plans. Plans and blocks match one to one, so a run must not contain a line break.
void bw_bwml::fill_editor(QTextEdit* editor, QString markup, const QList<paragraph_style_entry>& styles)
{
    QString plain;
    QList<paragraph_style_entry> plans;
    QVariantList short_paragraphs;
    const QStringList paragraphs = markup.split(paragraph_separator);
    for (int i = 0; i < paragraphs.size(); ++i)
    {
        const QStringList fields = paragraphs[i].split(field_separator);
        if (fields.size() < 3)
        {
            // An empty markup is one empty paragraph: nothing to keep.
            if (!paragraphs[i].isEmpty())
                short_paragraphs.append(QVariant(QVariantList{plans.size(), paragraphs[i]}));
            continue;
        }
        bool ok = false;
        fields[0].toInt(&ok);
        if (!ok)
            warn("Failed to convert p_style_number " + fields[0]);
        bool known = false;
        const int number = shown_style(fields[0], styles.size(), &known);
        if (number < 0)
            continue;
        const paragraph_style_entry& p = styles[number];
        paragraph_style_entry plan;
        plan.block_format = p.block_format;
        // The paragraph looks like style 0, but its own style field goes along for markup to write
        // back.
        if (!known)
            plan.block_format.setProperty(kept_style_property, fields[0]);
        plan.list_type = p.list_type;
        // Only shown paragraphs are lines of the editor: one left out makes no empty line.
        if (!plans.isEmpty())
            plain += "\n";
        const QStringList runs = fields[2].split(run_separator);
        QStringList numbers = fields[1].split(',');
        // Splitting an empty field gives one empty entry, which would fail the conversion and log
        // a warning; cleared, it is padded with "0" instead.
        if (fields[1].isEmpty())
            numbers.clear();
        while (numbers.size() < runs.size())
            numbers.append("0");
        for (int r = 0; r < runs.size(); ++r)
        {
            int c = numbers[r].toInt(&ok);
            if (!ok)
            {
                warn("failed to convert c_style_number " + numbers[r]);
                c = 0;
            }
            if (c < 0 || c >= p.character_formats.size())
                c = 0;
            // value() gives a default format when the style has no character formats at all.
            plan.character_formats.append(p.character_formats.value(c));
            plain += runs[r];
            // Run ends are offsets into the whole text, and a newline takes one position just as a
            // block end does in the document. Paragraphs "Hi" and "you" give ends 2 and 6.
            plan.run_ends.append(plain.size());
        }
        plans.append(plan);
    }

    editor->setPlainText(plain);
    // Set even when the list is empty, or short paragraphs from an earlier text would come back in
    // the new one.
    editor->document()->setProperty(short_paragraphs_property, short_paragraphs);
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::Start);
    list_builder lists;
    int run_start = 0;
    for (const paragraph_style_entry& plan : plans)
    {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Needed here although a list paragraph is formatted again by apply, which leaves the
        // block format alone when the type is below 1.
        cursor.setBlockFormat(plan.block_format);
        lists.apply(cursor, plan.block_format, plan.list_type);
        const int block_end = cursor.position();
        for (int r = 0; r < plan.run_ends.size(); ++r)
        {
            QTextCursor run(editor->document());
            run.setPosition(run_start);
            run.setPosition(plan.run_ends[r], QTextCursor::KeepAnchor);
            run.setCharFormat(plan.character_formats[r]);
            // The next paragraph's first run therefore starts at this paragraph's end and also
            // covers the block separator between them.
            run_start = plan.run_ends[r];
        }
        // An empty paragraph still types in its style.
        if (!plan.character_formats.isEmpty() && cursor.block().length() == 1)
            cursor.setBlockCharFormat(plan.character_formats.first());
        // Drops the selection at the end of the block, from where NextBlock leads to the paragraph
        // of the next plan.
        cursor.setPosition(block_end);
        if (!cursor.movePosition(QTextCursor::NextBlock))
            break;
    }
}

// Applies a paragraph style to each paragraph the selection touches, in full, while runs keep
// their character style numbers. A number outside the table, such as -1, means that each paragraph
// keeps its own style and only takes on the formats of the given tables.
void bw_bwml::restyle(QTextEdit* editor, int paragraph_style, const QList<paragraph_style_entry>& styles)
{
    if (!editor || styles.isEmpty())
        return;
    QTextDocument* document = editor->document();
    const QTextCursor selection = editor->textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    // A selection that ends at the very start of a paragraph includes that paragraph.
    const QTextBlock last = document->findBlock(end);
    list_builder lists;
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next())
    {
        int q = paragraph_style;
        if (q < 0 || q >= styles.size())
        {
            // At the start of a block charFormat describes the first character, or the block's own
            // character format if it is empty; both carry the paragraph number when set from the
            // tables.
            QTextCursor first(block);
            const QVariant value = first.charFormat().property(paragraph_property);
            bool ok = false;
            q = value.toInt(&ok);
            if (!ok)
            {
                warn("Failed to convert paragraph style number in style_change: " + value.toString());
                q = 0;
            }
            if (q < 0 || q >= styles.size())
                q = 0;
        }
        const paragraph_style_entry& style = styles[q];
        // This format also holds the new style's number, which is what markup will store.
        QTextBlockFormat block_format = style.block_format;
        // A paragraph kept in style 0 for a style it names stays that way
        // until a paragraph style is chosen for it.
        const QVariant kept = block.blockFormat().property(kept_style_property);
        if (paragraph_style < 0 && kept.isValid())
            block_format.setProperty(kept_style_property, kept);
        struct range
        {
            int position;
            int length;
            int number;
        };
        // Collected before any format changes, because setting formats can split or merge the
        // fragments being walked.
        QList<range> ranges;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            bool ok = false;
            int c = fragment.charFormat().property(character_property).toInt(&ok);
            // A number the new tables lack falls back to character style 0.
            if (!ok || c < 0 || c >= style.character_formats.size())
                c = 0;
            ranges.append({fragment.position(), fragment.length(), c});
        }
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.setBlockFormat(block_format);
        lists.apply(cursor, block_format, style.list_type);
        if (!style.character_formats.isEmpty())
        {
            for (const range& r : ranges)
            {
                // The positions noted earlier still hold, since only formats have changed and no
                // text.
                cursor.setPosition(r.position);
                cursor.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
                cursor.setCharFormat(style.character_formats[r.number]);
            }
            // An empty paragraph has no fragments; its block character format makes new text start
            // in the style.
            if (ranges.isEmpty())
                cursor.setBlockCharFormat(style.character_formats.first());
        }
        if (block == last)
            break;
    }
    QTextCursor restored(document);
    // Anchor first, then position, so a selection made backwards keeps its direction.
    restored.setPosition(selection.anchor());
    restored.setPosition(selection.position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(restored);
    editor->setFocus(Qt::OtherFocusReason);
}
