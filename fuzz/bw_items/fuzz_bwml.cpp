// Rich-text markup of any content: shown as HTML, put into the in-place editor
// and read back. No crash, no run text shown as markup, and what the editor
// gives back survives a second round trip unchanged.

#include "bw_bwml.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdint>
#include <cstdlib>

namespace
{
QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_bwml";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Two plain paragraph styles, a bullet and a numbered list; three character styles.
const QList<paragraph_style_entry>& styles()
{
    static const QList<paragraph_style_entry> tables = bw_bwml::style_tables(bw_tag_record(QStringLiteral(
        "<editor_css>p, li { font-size: 12pt; }</editor_css>"
        "<ps0><name>Body</name><start_tag><p></start_tag><end_tag></p></end_tag><list_type>0</list_type></ps0>"
        "<ps1><name>Head</name><start_tag><p style=\"font-size:20pt\"></start_tag><end_tag></p></end_tag></ps1>"
        "<ps2><name>Bullets</name><start_tag><li></start_tag><end_tag></li></end_tag><list_type>1</list_type></ps2>"
        "<ps3><name>Numbers</name><start_tag><li></start_tag><end_tag></li></end_tag><list_type>4</list_type></ps3>"
        "<cs0><name>Plain</name><start_tag></start_tag><end_tag></end_tag></cs0>"
        "<cs1><name>Bold</name><start_tag><b></start_tag><end_tag></b></end_tag></cs1>"
        "<cs2><name>Italic</name><start_tag><i></start_tag><end_tag></i></end_tag></cs2>")));
    return tables;
}

QString round_trip(const QString& markup)
{
    QTextEdit editor;
    bw_bwml::fill_editor(&editor, markup, styles());
    return bw_bwml::markup(editor.document());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    // Only the style tags put elements into the HTML; a typed "<" never does.
    const QString html = bw_bwml::html(markup, styles());
    QString bare = html;
    for (const char* tag : {"<p>", "</p>", "<p style=\"font-size:20pt\">", "<li>", "</li>", "<b>", "</b>", "<i>",
                            "</i>", "<ul type=\"disc\">", "</ul>", "<ol type=\"1\">", "</ol>"})
        bare.remove(QLatin1String(tag));
    if (bare.contains(QLatin1Char('<')))
        std::abort();

    const QString first = round_trip(markup);
    const QString second = round_trip(first);
    if (first != second)
    {
        fprintf(stderr, "first:  %s\nsecond: %s\n", qPrintable(first), qPrintable(second));
        std::abort();
    }
    return 0;
}
