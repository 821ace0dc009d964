#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Stateless text helpers the page stretches share: shortened ids, the test of
// a safe id, and author text made safe for HTML and for script strings.
class build_text
{
public:
    // "bw_object" becomes "bw" and every "-" goes.
    static QString shortened_id(const QString& id);
    // As shortened_id, keeping ":-" (the drag entries of the published selections).
    static QString shortened_selection(const QString& entry);
    // Letters, digits and "_" only, not empty: fit for a file name, an HTML id
    // and a script string.
    static bool is_safe_id(const QString& id);
    // A shortened link, or empty when it is not a safe id.
    static QString shortened_link(const QString& id);
    // "&" and "<" escaped, as the editor shows rich text.
    static QString html_text(const QString& text);
    // For an attribute value between double quotes.
    static QString html_attribute(const QString& text);
    // The contents of a script string between single or double quotes; "<"
    // is written as \u003C so that no text ends the script element.
    static QString script_string(const QString& text);
    // A mark as written into a script: the integer, or 0 when it is not one.
    static QString mark_text(const QString& text);
    // A number in the shortest form with at most six significant digits.
    static QString real_text(double value);
    // ".png", ".gif" or ".jpg" by the image's first bytes.
    static QString image_suffix(const QByteArray& image);
    // Every placeholder of the list replaced in one pass, so a value that
    // holds a placeholder's word (author text) stays as it is.
    static QString fill(const QString& text, const QList<QPair<QString, QString>>& values);
};
