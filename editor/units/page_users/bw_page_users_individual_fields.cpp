// The users page's view-tab field slots, the type rule and e-mailing a user's details.
#include "bw_page_users.h"

#include <QRegularExpression>

#include <QComboBox>
#include <QTableWidget>

#include "bw_free_text.h"

namespace
{
// Raises the first character alone and leaves the rest as typed, so "de Witt" becomes "De Witt"
// and an empty text stays empty. The name and title slots apply it before the text is checked and
// queued.
QString upper_first(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Drops the space character only; a tab or other white space stays in. "Ann Lee" becomes "annlee".
QString lower_without_spaces(const QString& text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char(' '));
    return out;
}

const QString password_mask = QStringLiteral("*****");
} // namespace

// Gives the verdict in every case, but shows the warning only for a real edit: not while fields
// are being filled, not on a read-only page and not without a shown user. Callers must act on the
// result, since nothing is queued or undone here.
bool bw_page_users::free_text_ok(const QString& text)
{
    if (bw_free_text::acceptable(text))
        return true;
    if (!filling && !read_only && !shown_bwid().isEmpty())
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
    return false;
}

// Common path of the text slots. The key serves three lookups, the stored value, the queued change
// and the found-users column, so it has to be spelt the same in all of them.
void bw_page_users::record_text(const QString& key, const QString& text)
{
    // A refused text keeps the stored value: what was queued before it goes too.
    record_individual_change(key, free_text_ok(text) ? text : shown_value(key));
    // A withdrawn edit no longer holds the found row back from a pushed value.
    const int column = found_column_of(key);
    const QString bwid = shown_bwid();
    // The steps below touch the found list only, so they are skipped when the key has no column
    // there, when the change came from filling, or when no user is shown.
    if (column < 0 || filling || bwid.isEmpty())
        return;
    const int position = queued_position(bwid);
    // Read after the recording above, so the queue already reflects this edit. If the key is no
    // longer queued for this user, the cell goes back to the stored value; a negative position
    // must be ruled out before at() is called.
    if (position < 0 || !queued_keys(change_queue.at(position)).contains(key))
        refresh_found_cell(column, bwid, shown_value(key));
}

// The capital is applied before the free text check, so the text checked is the text recorded.
void bw_page_users::ic_title_slot(QString text)
{
    record_text(QStringLiteral("title"), upper_first(text));
}

void bw_page_users::ic_first_name_slot(QString text)
{
    record_text(QStringLiteral("first_name"), upper_first(text));
}

void bw_page_users::ic_middle_name_slot(QString text)
{
    record_text(QStringLiteral("middle_name"), upper_first(text));
}

void bw_page_users::ic_last_name_slot(QString text)
{
    record_text(QStringLiteral("last_name"), upper_first(text));
}

// The recorded value is folded, not the field on screen: "Ann Lee" typed here is recorded as
// "annlee".
void bw_page_users::ic_username_slot(QString text)
{
    record_text(QStringLiteral("username"), lower_without_spaces(text));
}

void bw_page_users::ic_password_slot(QString text)
{
    // The mask typed back means no new password, not the password "*****".
    if (text == password_mask)
    {
        // Recording the stored value is the same way out that record_text takes for a refused
        // text, so a new password typed earlier does not stay behind the mask.
        record_individual_change(QStringLiteral("password"), shown_value(QStringLiteral("password")));
        return;
    }
    record_text(QStringLiteral("password"), lower_without_spaces(text));
}

void bw_page_users::ic_email_slot(QString text)
{
    record_text(QStringLiteral("user_email_address"), lower_without_spaces(text));
}

// This slot and the address and other-line slots below pass the text exactly as typed, with case
// and spaces kept; only the free text check stands between them and the queue.
void bw_page_users::ic_studentno_slot(QString text)
{
    record_text(QStringLiteral("studentno"), text);
}

void bw_page_users::ic_address_slot(QString text)
{
    record_text(QStringLiteral("address"), text);
}

void bw_page_users::ic_town_slot(QString text)
{
    record_text(QStringLiteral("town"), text);
}

void bw_page_users::ic_county_slot(QString text)
{
    record_text(QStringLiteral("county"), text);
}

void bw_page_users::ic_postcode_slot(QString text)
{
    record_text(QStringLiteral("postcode"), text);
}

void bw_page_users::ic_other_line_1_slot(QString text)
{
    record_text(QStringLiteral("other_line_1"), text);
}

void bw_page_users::ic_other_line_2_slot(QString text)
{
    record_text(QStringLiteral("other_line_2"), text);
}

void bw_page_users::ic_other_line_3_slot(QString text)
{
    record_text(QStringLiteral("other_line_3"), text);
}

// Skips record_text, because a number turned into text holds nothing but digits and perhaps a
// minus sign.
void bw_page_users::ic_extra_time_slot(int value)
{
    record_individual_change(QStringLiteral("extra_time"), QString::number(value));
}

// Records the data behind the chosen entry, not the words the user sees. Qt reports -1 when a menu
// has no selection, for instance after it is cleared, and that must not become a change.
void bw_page_users::record_combo(const QString& key, const bw_form_control* control, int value)
{
    if (!control || !control->combo_box || value < 0)
        return;
    const QVariant data = control->combo_box->itemData(value);
    // An entry without data gives an invalid variant; going on would record an empty text over the
    // stored value.
    if (!data.isValid())
        return;
    record_individual_change(key, data.toString());
}

void bw_page_users::ic_account_id_slot(int value)
{
    record_combo(QStringLiteral("account_id"), individual_control(QStringLiteral("account_id")), value);
}

void bw_page_users::ic_gender_slot(int value)
{
    record_combo(QStringLiteral("gender"), individual_control(QStringLiteral("gender")), value);
}

void bw_page_users::ic_other_menu_1_slot(int value)
{
    record_combo(QStringLiteral("other_menu_1"), individual_control(QStringLiteral("other_menu_1")), value);
}

void bw_page_users::ic_other_menu_2_slot(int value)
{
    record_combo(QStringLiteral("other_menu_2"), individual_control(QStringLiteral("other_menu_2")), value);
}

// Stricter than record_combo: the entry's data must also read as a 16-bit number, so "3" is
// recorded while "" or "40000" is ignored. The text itself is recorded, not the parsed number.
void bw_page_users::ic_status_slot(int value)
{
    const bw_form_control* control = individual_control(QStringLiteral("status"));
    if (!control || !control->combo_box || value < 0)
        return;
    const QString data = control->combo_box->itemData(value).toString();
    bool ok = false;
    data.toShort(&ok);
    if (ok)
        record_individual_change(QStringLiteral("status"), data);
}

// Guards the split between types up to 3 and those above it. Only an editor whose own type is 5
// may move a user across it; for others the menu is put back and a warning shown.
void bw_page_users::ic_user_type_slot(int value)
{
    // Checked first because this slot can move the menu and show a warning, neither of which may
    // happen while the page fills its fields.
    if (filling || read_only)
        return;
    const bw_form_control* control = individual_control(QStringLiteral("user_type"));
    if (!control || !control->combo_box || value < 0)
        return;
    const QString data = control->combo_box->itemData(value).toString();
    bool ok = false;
    const int chosen = data.toShort(&ok);
    if (!ok)
        return;
    if (user_type != 5)
    {
        const QString old_text = shown_value(QStringLiteral("user_type"));
        const int old = int(shown_record.get_tag_int(QStringLiteral("user_type"), 0));
        // Both sides are compared as "3 or less". From 2 to 4 the answers differ, so the change is
        // refused; from 2 to 3 or from 4 to 5 they agree and it goes through.
        if ((old <= 3) != (chosen <= 3))
        {
            // Setting the index signals a change and can enter this slot again. The raised flag
            // makes that inner call return at once instead of queuing the old type as an edit.
            filling = true;
            control->combo_box->setCurrentIndex(
                control->combo_box->findData(old_text, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
            filling = false;
            emit msg_display(page_spec.get_tag(QStringLiteral("incompatible_user_type_warning")));
            return;
        }
    }
    record_individual_change(QStringLiteral("user_type"), data);
}

// 7 March 2001 is recorded as "20010307". An invalid date gives an empty text.
void bw_page_users::ic_dob_slot(QDate date)
{
    record_individual_change(QStringLiteral("dob"), date.toString(QStringLiteral("yyyyMMdd")));
}

void bw_page_users::ic_regdate_slot(QDate date)
{
    record_individual_change(QStringLiteral("regdate"), date.toString(QStringLiteral("yyyyMMdd")));
}

// Turns a tick table into one tagged text: with item "g" and the ids 12 and 15 ticked the result
// is "<g>12</g><g>15</g>", in row order. Column 0 holds the id and column 1 the tick.
QString bw_page_users::ticked_list(const QString& key, const QString& item)
{
    const bw_form_control* control = individual_control(key);
    if (!control || !control->list_table)
        return QString();
    QString value;
    for (int row = 0; row < control->list_table->rowCount(); ++row)
    {
        const QTableWidgetItem* tick = control->list_table->item(row, 1);
        const QTableWidgetItem* id = control->list_table->item(row, 0);
        // Tests for unchecked rather than checked, so a partly checked row counts as ticked. A row
        // with no id is passed over, as it would add an empty element.
        if (!tick || !id || id->text().isEmpty() || tick->checkState() == Qt::Unchecked)
            continue;
        value += QLatin1Char('<') + item + QLatin1Char('>') + id->text() + QStringLiteral("</") + item
                 + QLatin1Char('>');
    }
    return value;
}

// The row and column of the changed cell are ignored: the whole list is read again each time, so
// the recorded value does not depend on earlier clicks.
void bw_page_users::ic_user_groups_slot(int, int)
{
    record_individual_change(QStringLiteral("user_groups"), ticked_list(QStringLiteral("user_groups"), QStringLiteral("g")));
}

void bw_page_users::ic_linked_content_slot(int, int)
{
    record_individual_change(QStringLiteral("linked_content"),
                             ticked_list(QStringLiteral("linked_content"), QStringLiteral("c")));
}

// Unlike ticked_list, this writes rows that are not ticked too, as 0, so that a right taken away
// is stated and not just left out. Each right takes one line, such as "<name>1</name>".
void bw_page_users::ic_privileges_slot(int, int)
{
    const bw_form_control* control = individual_control(QStringLiteral("edit_rs"));
    if (!control || !control->list_table)
        return;
    QString value;
    QStringList listed;
    for (int row = 0; row < control->list_table->rowCount(); ++row)
    {
        const QTableWidgetItem* tick = control->list_table->item(row, 1);
        const QTableWidgetItem* code = control->list_table->item(row, 0);
        if (!tick || !code || code->text().isEmpty())
            continue;
        const QString name = code->text();
        // Noted whether ticked or not, so that the pass over the stored rights below cannot bring
        // back the old value of a right the list has just set.
        listed.append(name);
        value += QLatin1Char('<') + name + QLatin1Char('>')
                 + (tick->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("</")
                 + name + QStringLiteral(">\n");
    }
    // Rights the list has no row for (a global edit sets some) stay as
    // stored: a tick in the list must not take them out of the record.
    static const QRegularExpression element(QStringLiteral("<([A-Za-z0-9_]+)>([^<]*)</\\1>"));
    // The back reference in the pattern makes the closing tag repeat the opening name, and the
    // value may hold no "<", so only flat elements are matched. Stored text outside such elements
    // is not carried over.
    for (auto match = element.globalMatch(shown_value(QStringLiteral("edit_rs"))); match.hasNext();)
    {
        const QRegularExpressionMatch right = match.next();
        if (listed.contains(right.captured(1)))
            continue;
        // Adding the name here keeps a right that is stored twice from being copied twice; the
        // first one stands.
        listed.append(right.captured(1));
        value += right.captured(0) + QLatin1Char('\n');
    }
    record_individual_change(QStringLiteral("edit_rs"), value);
}

// Gathers the filled cells of column 0 into a run of "e" elements, with empty rows skipped. The
// list is recorded as a whole or not at all.
void bw_page_users::ic_email_to_slot(int, int)
{
    const bw_form_control* control = individual_control(QStringLiteral("email_results_to"));
    if (!control || !control->entry_table)
        return;
    QString value;
    for (int row = 0; row < control->entry_table->rowCount(); ++row)
    {
        const QTableWidgetItem* cell = control->entry_table->item(row, 0);
        if (!cell || cell->text().isEmpty())
            continue;
        if (!free_text_ok(cell->text()))
        {
            // One refused cell withdraws the whole list, including good cells above it, so a
            // partial list is never queued.
            record_individual_change(QStringLiteral("email_results_to"), shown_value(QStringLiteral("email_results_to")));
            return;
        }
        value += QStringLiteral("<e>") + cell->text() + QStringLiteral("</e>");
    }
    record_individual_change(QStringLiteral("email_results_to"), value);
}

// The dates only filter the display, so nothing is recorded. The filling check also lets
// results_shortcut_slot move both dates and then draw the list once.
void bw_page_users::ic_result_date_slot(QDate)
{
    if (filling || read_only)
        return;
    display_results();
}

// Returns the text unchanged when it passes and an empty string when it does not, so callers test
// for empty. Nothing is trimmed: a trailing space is enough for a refusal.
QString bw_page_users::single_address(const QString& text)
{
    // One recipient and nothing a mail header could read as another field.
    static const QString barred = QStringLiteral("<>,;:\"");
    const int at = text.indexOf(QLatin1Char('@'));
    // A position of -1 means no "@" and 0 means nothing in front of it. The dot is looked for from
    // the "@" onwards, so one in the name part alone does not count.
    if (at <= 0 || text.count(QLatin1Char('@')) != 1 || text.indexOf(QLatin1Char('.'), at) < 0)
        return QString();
    for (const QChar c : text)
    {
        // The format category takes in invisible characters such as zero-width marks, which the
        // space and control tests would let through.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || barred.contains(c))
            return QString();
    }
    return text;
}

void bw_page_users::email_details_slot()
{
    if (shown_record.is_empty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("no_selected_user_warning")));
        return;
    }
    // Built before the question, so the user is not asked to confirm a message that has no content
    // to send. The same block is then sent, not built a second time.
    const QString block = email_details_block(shown_record);
    if (block.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("individual_email_fail")));
        return;
    }
    if (!ask_question(page_spec.get_tag(QStringLiteral("individual_email_check"))))
        return;
    emit call_to_connection_signal(QStringLiteral("<cmd>email_user_details</cmd>") + block, 20000);
    emit msg_display(page_spec.get_tag(QStringLiteral("individual_email_success")));
}
