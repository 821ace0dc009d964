// The rewriting of the control pages' script.
#include "control_script.h"

#include <QSet>

QStringList control_script::list_of(const QString& template_text)
{
    return template_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lines apply in order, each to the result of the one before: "a:b" followed by "b:c" turns a into
// c.
void control_script::replace(QString& text, const QStringList& lines)
{
    for (const QString& line : lines)
    {
        const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            text.replace(parts.at(0), parts.at(1));
    }
}

void control_script::remove_vars(QString& text, const QStringList& names)
{
    for (const QString& name : names)
    {
        const int p = text.indexOf(QStringLiteral("var ") + name);
        if (p < 0)
            continue;
        // The cut ends at the first closing brace, so a variable listed for removal must hold no
        // inner one. A name with no match is passed over.
        const int q = text.indexOf(QLatin1Char('}'), p);
        if (q < 0)
            continue;
        text.remove(p, q - p + 1);
    }
}

int control_script::rename(QString& control, QString& preview, const QStringList& names,
                           const std::function<int()>& draw)
{
    const int n = int(qMin<qsizetype>(names.size(), max_scramble_names));
    // Spreads the draws over more numbers than there are names. With 100 names d is 54, and draws
    // from 0 to 32767 give 3 to 609. The cap on n keeps d at 1 or more.
    const int d = 32767 / (n + 500);
    QSet<int> used;
    for (int i = 0; i < n; ++i)
    {
        int v = draw() / d + 3;
        while (used.contains(v))
            v = draw() / d + 3;
        used.insert(v);
        const QString renamed = QStringLiteral("c") + QString::number(v);
        // Plain substring replacement in list order: a name contained in a longer one must come
        // after it in the list.
        control.replace(names.at(i), renamed);
        preview.replace(names.at(i), renamed);
    }
    return int(names.size()) - n;
}

QString control_script::clean_lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
    {
        line = line.trimmed();
        const int cut = line.indexOf(QLatin1String("//"));
        if (cut >= 0)
            line.truncate(cut);
    }
    QString out = lines.join(QLatin1Char('\n'));
    // One pass can leave pairs behind, as four newlines become two, so it repeats until none is
    // left.
    while (out.contains(QLatin1String("\n\n")))
        out.replace(QLatin1String("\n\n"), QLatin1String("\n"));
    return out;
}

// Replacement runs first, so the other two lists must use the names as they stand after it. Both
// pages are renamed in one call to keep their shared names equal.
int control_script::process(QString& control, QString& preview, const QHash<QString, QString>& templates,
                            const std::function<int()>& draw)
{
    const QStringList replacements = list_of(templates.value(QStringLiteral("control_replacement_list")));
    replace(control, replacements);
    replace(preview, replacements);
    const QStringList vars = list_of(templates.value(QStringLiteral("control_vars_to_remove")));
    remove_vars(control, vars);
    remove_vars(preview, vars);
    const int left = rename(control, preview, list_of(templates.value(QStringLiteral("variable_scramble_list"))), draw);
    control = clean_lines(control);
    preview = clean_lines(preview);
    return left;
}
