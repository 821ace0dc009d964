/*
 * Joins the parts of a build into one tagged text. The fields can be filled in any order, but
 * text() reads them as they are when it is called, so it comes last.
 */
#pragma once

#include <QString>
#include <QStringList>

// The plain start message of a build, made from its parts.
struct start_message
{
    QStringList screens;
    QString content_record;
    QString style_folder;
    QString style_settings;
    QString database_settings;
    QString specification;
    QString publish_type = QStringLiteral("5");
    QString separator = QStringLiteral("bwv66qk");

    QString text() const
    {
        QString all;
        // The separator follows every screen, the last one too: screens A and B give A, separator,
        // B, separator. No screens leave the element empty.
        for (const QString& screen : screens)
            all += screen + separator;
        return QStringLiteral("<cmd>start</cmd><bw_all_files>") + all + QStringLiteral("</bw_all_files><bw_content_record>") +
               content_record + QStringLiteral("</bw_content_record><style_folder>") + style_folder +
               QStringLiteral("</style_folder><style_settings>") + style_settings +
               QStringLiteral("</style_settings><database_settings>") + database_settings +
               QStringLiteral("</database_settings><specification>") + specification +
               QStringLiteral("</specification><publish_type>") + publish_type + QStringLiteral("</publish_type>");
    }
};
