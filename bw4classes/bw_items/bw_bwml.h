#pragma once

#include "bw_tag_record.h"
#include "paragraph_style_entry.h"

#include <QList>
#include <QString>

class QTextDocument;
class QTextEdit;

// The rich-text markup of text and drag objects ("bwml"): paragraphs joined by
// "<bwb>", each of three fields joined by "<bws>" (paragraph style number,
// character style numbers joined by ",", run texts joined by "<bwf>"). The
// look of each number lives in the visual style, so these converters take the
// style tables of the item.
//
//   QList<paragraph_style_entry> styles = bw_bwml::style_tables(style.style_settings);
//   item->setHtml(bw_bwml::html(markup, styles));
class bw_bwml
{
public:
    // The paragraph and character styles of a style settings record with
    // their editor formats. Working the formats out needs a hidden editor, so
    // they are computed once per settings text and shared by every item.
    static QList<paragraph_style_entry> style_tables(const bw_tag_record& style_settings);
    static QString html(QString markup, const QList<paragraph_style_entry>& styles);
    // The markup of an editor's document; run texts lose separators and
    // record tags, so typed text cannot break the record.
    static QString markup(const QTextDocument* document);
    // Puts markup into an editor, each paragraph and run in its style's formats.
    static void fill_editor(QTextEdit* editor, QString markup, const QList<paragraph_style_entry>& styles);
    // Re-formats the paragraphs the editor's selection touches; -1 keeps each
    // paragraph's own style.
    static void restyle(QTextEdit* editor, int paragraph_style, const QList<paragraph_style_entry>& styles);
    static QString fold_quotes(QString text);
};
