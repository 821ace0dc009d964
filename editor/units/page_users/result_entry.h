/*
 * Turns one tagged text block into a plain value record and picks the figures to display from it.
 * The static read fills the fields tag by tag, giving numeric tags a fallback of 0, or -1 for the
 * amended ones. The two shown_ methods depend on that -1 to tell an original figure from an
 * amended one. The record owns its strings and bytes, so it can be copied and kept after the block
 * is gone.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "bw_tag_record.h"

// One stored result of the shown user, read from one block of the results
// reply. Amended values are -1 until the result is amended.
class result_entry
{
public:
    QString bwid;   // the user the results belong to
    QString ruid;
    QString cid;
    // A score of 85.5 percent is held as 8550, so scores compare exactly as whole numbers.
    int percent_int = 0;    // hundredths of a percent
    QString percent_str;
    qint16 pass_level = 0;
    int percent_int_manual = -1;
    QString percent_str_manual;
    qint16 pass_level_manual = -1;
    // Fourteen digits do not fit in 32 bits. With the year first, a larger number is a later time.
    qint64 start_time = 0;  // yyyyMMddhhmmss
    qint64 end_time = 0;
    QString total;
    QString max;
    QString min;
    QString custom_result_note;
    // Not part of the block: read leaves it at 0, and the code that does the grouping sets it.
    int display_state = 0;  // 2 once placed in a group
    QString categories;
    QString verifier;
    QString verifier_form_of_id;
    QString verifier_explanation;
    QString completer;
    QString amender;
    QString amender_explanation;
    qint64 amended_date = 0;
    QString canceller;
    QString duration;
    QString cancel_explanation;
    QString screen_confidence;
    QString force_finish;
    QString pause_info;
    QString ip_address;
    int finish_type = 0;
    bool timed_out = false;
    qint64 cancel_date = 0;
    bool cancelled = false;
    QByteArray compressed;
    int content_version = 0;

    // The user's id comes from the caller, not from the block, so the caller must pass the user
    // whose reply is being cut up.
    static result_entry read(const QString& user_bwid, const QString& block)
    {
        const bw_tag_record r(block);
        result_entry e;
        e.bwid = user_bwid;
        e.ruid = r.get_tag(QStringLiteral("ruid"));
        e.cid = r.get_tag(QStringLiteral("cid"));
        e.percent_int = int(r.get_tag_int(QStringLiteral("percent_int"), 0));
        e.percent_str = r.get_tag(QStringLiteral("percent_str"));
        e.pass_level = qint16(r.get_tag_int(QStringLiteral("pass_level"), 0));
        // The fallback must stay negative: 0 is a valid amended score, and shown_percent takes
        // anything from 0 up as an amendment.
        e.percent_int_manual = int(r.get_tag_int(QStringLiteral("percent_int_manual"), -1));
        e.percent_str_manual = r.get_tag(QStringLiteral("percent_str_manual"));
        e.pass_level_manual = qint16(r.get_tag_int(QStringLiteral("pass_level_manual"), -1));
        e.start_time = r.get_tag_int(QStringLiteral("start_time"), 0);
        e.end_time = r.get_tag_int(QStringLiteral("end_time"), 0);
        e.total = r.get_tag(QStringLiteral("total"));
        e.max = r.get_tag(QStringLiteral("max"));
        e.min = r.get_tag(QStringLiteral("min"));
        e.custom_result_note = r.get_tag(QStringLiteral("custom_result_note"));
        e.categories = r.get_tag(QStringLiteral("categories"));
        e.verifier = r.get_tag(QStringLiteral("verifier"));
        e.verifier_form_of_id = r.get_tag(QStringLiteral("verifier_form_of_id"));
        e.verifier_explanation = r.get_tag(QStringLiteral("verifier_explanation"));
        e.completer = r.get_tag(QStringLiteral("completer"));
        e.amender = r.get_tag(QStringLiteral("amender"));
        e.amender_explanation = r.get_tag(QStringLiteral("amender_explanation"));
        e.amended_date = r.get_tag_int(QStringLiteral("amended_date"), 0);
        e.canceller = r.get_tag(QStringLiteral("canceller"));
        e.duration = r.get_tag(QStringLiteral("duration"));
        e.cancel_explanation = r.get_tag(QStringLiteral("cancel_explanation"));
        e.screen_confidence = r.get_tag(QStringLiteral("screen_confidence"));
        e.force_finish = r.get_tag(QStringLiteral("force_finish"));
        e.pause_info = r.get_tag(QStringLiteral("pause_info"));
        e.ip_address = r.get_tag(QStringLiteral("ip_address"));
        e.finish_type = int(r.get_tag_int(QStringLiteral("finish_type"), 0));
        e.timed_out = r.get_tag_int(QStringLiteral("timed_out"), 0) != 0;
        e.cancel_date = r.get_tag_int(QStringLiteral("cancel_date"), 0);
        e.cancelled = r.get_tag_int(QStringLiteral("cancelled"), 0) != 0;
        // Base64 is plain ASCII, so toLatin1 loses nothing. Only the Base64 layer is removed here;
        // the bytes are kept otherwise as they came.
        e.compressed = QByteArray::fromBase64(r.get_tag(QStringLiteral("bw_compressed")).toLatin1());
        e.content_version = int(r.get_tag_int(QStringLiteral("content_version"), 0));
        return e;
    }

    // The figures the page shows and ranks by: amended ones where set.
    int shown_percent() const { return percent_int_manual >= 0 ? percent_int_manual : percent_int; }
    // Level and percent fall back separately: with percent_int_manual at 7250 and
    // pass_level_manual at -1, the page gets 72.50 percent with the original level.
    int shown_level() const { return pass_level_manual >= 0 ? pass_level_manual : pass_level; }
};

// The name the page's reply handling knows the same record by.
using user_result_entry = result_entry;
