// Lending and borrowing settings on the view tab.
#include "bw_page_content.h"

#include <QComboBox>
#include <QScopedValueRollback>

#include "e_content_type.h"

namespace
{
// The order in which a lender's borrowers get their own settings back.
const char* const reset_order[] = {"advanced_borrow",           "availability_borrow",    "access_borrow",
                                   "options_and_buttons_borrow", "pass_categories_borrow", "pass_rules_borrow"};
} // namespace

// Ticking makes the shown item a lender and ends its own borrowing; unticking makes every item
// that borrowed from it return to its own settings.
void bw_page_content::ic_lend_settings_slot(int value)
{
    if (filling || current_index < 0 || current_index >= content_list.size())
        return;
    if (value == Qt::Checked)
    {
        // An item that lends borrows nothing.
        record_individual_change(QStringLiteral("lend_settings"), QStringLiteral("1"));
        // "0" means own settings. All six keys are queued, whether or not the item borrowed
        // anything before.
        for (const char* key : reset_order)
            record_individual_change(QString::fromLatin1(key), QStringLiteral("0"));
        // The menus show the own settings now queued, not a lender chosen before.
        QScopedValueRollback<bool> quiet(filling, true);
        // show_borrow moves the menus, and their signals would be taken for new choices without
        // `filling` set.
        for (bw_form_control* control : {&individual_advanced_borrow, &individual_availability_borrow,
                                         &individual_access_borrow, &individual_options_and_buttons_borrow,
                                         &individual_pass_categories_borrow, &individual_pass_rules_borrow})
            show_borrow(*control, QStringLiteral("0"));
        return;
    }
    record_individual_change(QStringLiteral("lend_settings"), QStringLiteral("0"));
    const QString lender = content_list.at(current_index).bwid;
    for (const content_entry& entry : content_list)
    {
        // The text test is cheap; the stored value decides.
        if (!entry.record.data.contains(lender))
            continue;
        for (const char* key : reset_order)
        {
            const QString name = QString::fromLatin1(key);
            // An item may borrow several groups from the same lender, so each key is compared and
            // reset separately. The change is queued under the borrower's id, not that of the
            // shown item.
            if (entry.record.get_tag(name) == lender)
                add_change_to_queue(entry.bwid, name, QStringLiteral("0"));
        }
    }
}

// Stores the lender chosen in the borrow menu whose object name is `name`; that name is also the
// stored key. Without such a menu nothing happens.
void bw_page_content::record_borrow(const QString& name, int selection)
{
    bw_form_control* controls[] = {&individual_advanced_borrow,       &individual_availability_borrow,
                                   &individual_access_borrow,         &individual_pass_categories_borrow,
                                   &individual_pass_rules_borrow,     &individual_options_and_buttons_borrow};
    for (bw_form_control* control : controls)
    {
        QComboBox* combo = control->combo_box;
        if (!combo || combo->objectName() != name)
            continue;
        if (selection < 0 || selection >= combo->count())
            return;
        // The entry data is "0" for own settings or the id of the lending item.
        const QString lender = combo->itemData(selection).toString();
        if (!lender.isEmpty())
            record_individual_change(name, lender);
        // A group about to be borrowed is locked at once, as a stored borrow
        // locks it: an edit of it now would not be sent.
        const QHash<QString, QList<bw_form_control>*> groups = {{QStringLiteral("advanced_borrow"), &advanced_group},
                                                                {QStringLiteral("availability_borrow"), &availability_group},
                                                                {QStringLiteral("pass_categories_borrow"), &pass_category_group}};
        // More than three characters means a lender's id, the same test show_borrow uses, so "0"
        // locks nothing. Only three of the six borrow keys have a group of controls to lock here.
        if (lender.size() > 3 && groups.contains(name))
            for (bw_form_control& locked : *groups.value(name))
                locked.set_disabled(true);
        return;
    }
}

// Rebuilds all six menus from the items that lend now, then selects what the shown item borrows.
// Entry 0 is always own settings, which show_borrow relies on.
void bw_page_content::fill_borrow_combos()
{
    bw_form_control* controls[] = {&individual_advanced_borrow,       &individual_pass_categories_borrow,
                                   &individual_availability_borrow,   &individual_access_borrow,
                                   &individual_pass_rules_borrow,     &individual_options_and_buttons_borrow};
    for (bw_form_control* control : controls)
    {
        // Checked for all six before any is cleared, so the menus are either all rebuilt or all
        // left as they were.
        if (!control->combo_box)
            return;
    }
    // Clearing and adding entries moves the current selection, which must not be recorded as a
    // choice.
    QScopedValueRollback<bool> quiet(filling, true);
    const QString own = page_spec.get_tag(QStringLiteral("borrow_normal_label"));
    for (bw_form_control* control : controls)
    {
        control->combo_box->clear();
        control->combo_box->addItem(own, QStringLiteral("0"));
    }
    for (const content_entry& entry : content_list)
    {
        // A lender must be of a kind with screens, have lending switched on and not be among the
        // deleted records.
        if (!content_kinds::has_screens(entry.c_type) || entry.record.get_tag_int(QStringLiteral("lend_settings")) == 0
            || deleted_records.contains(entry.bwid))
            continue;
        for (bw_form_control* control : controls)
            control->combo_box->addItem(entry.name, entry.bwid);
    }
    // Without a shown item the menus keep their entries and stay on own settings.
    if (current_index < 0 || current_index >= content_list.size())
        return;
    // A choice not saved yet stays shown: the save sends it.
    const bw_tag_record record = with_unsent_edits(shown_bwid(), content_list.at(current_index).record);
    for (bw_form_control* control : controls)
        show_borrow(*control, record.get_tag(control->combo_box->objectName()));
}

// Selects the entry for a stored borrow value. It does not set `filling`, so its callers do that
// around the call.
void bw_page_content::show_borrow(bw_form_control& control, const QString& value)
{
    QComboBox* combo = control.combo_box;
    if (!combo)
        return;
    // Values of up to three characters, such as "0" or an empty one, are not searched for and mean
    // own settings.
    const int lender =
        value.size() > 3 ? combo->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    // A lender no longer in the menu also falls back to entry 0. For an empty menu qMin(0, -1)
    // gives -1, which is no selection.
    combo->setCurrentIndex(lender >= 0 ? lender : qMin(0, combo->count() - 1));
}
