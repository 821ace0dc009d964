// The in-editor test run on the preview tab: show answers, mark and reset.
#include "bw_edit.h"

#include "bw_picture_fetch.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>

#include "bw_screen.h"
#include "bw_splitter.h"

void bw_edit::cheat_call(int state)
{
    if (updating)
        return;
    if (bw_screen* screen = shown_screen(version_shown))
        screen->show_answers(state);
    if (mark_button)
        mark_button->setEnabled(state != 2);
}

void bw_edit::mark_call()
{
    // 1.
    if (!results_pane || !left_splitter)
        return;
    bw_screen* screen = shown_screen(version_shown);
    if (!screen || !screen_pictures)
    {
        show_marks(screen);
        return;
    }
    // The tick and cross are the style's pictures: fetched first, at once
    // when the screen's set holds them.
    QPointer<bw_screen> asked(screen);
    screen_pictures->add(show_ticks ? bw_picture_fetch::style_folder_keys(screen->style_folder) : QStringList(),
                         [this, asked] {
                             if (asked && asked->shown)
                                 show_marks(asked);
                         });
}

void bw_edit::show_marks(bw_screen* screen)
{
    if (!results_pane || !left_splitter)
        return;
    // 2, 3.
    QString html;
    if (screen)
    {
        const bw_picture_fetch::scope pictures(screen_pictures);
        html = screen->build_results_text(show_ticks, percent_or_score, show_overall_score, show_feedback_rules, false);
    }
    results_pane->setHtml(html);
    // 4. A results pane the user had closed opens again.
    const QList<int> sizes = left_splitter->sizes();
    if (sizes.size() > 2 && sizes.at(2) < 50)
    {
        // Sizes remembered from the move that closed it would keep it closed.
        if (left_splitter_sizes.size() > 2 && left_splitter_sizes.at(2) < 50)
            left_splitter_sizes.clear();
        while (left_splitter_sizes.size() < 3)
            left_splitter_sizes.append(sizes.at(0) / 3);
        left_splitter->setSizes(left_splitter_sizes);
    }
    // 5.
    results_pane->scrollToAnchor(QStringLiteral("top"));
}

void bw_edit::reset_call()
{
    // 1.
    if (!results_pane)
        return;
    // 2. The run mode takes the overlay away with the answers.
    if (bw_screen* screen = shown_screen(version_shown))
        screen->set_run_mode(screen_tab);
    // 3. No second show_answers for the unticking. The flag goes back to what
    // it was, so a reset never opens change recording on an editor that had it shut.
    const bool was_updating = updating;
    updating = true;
    if (show_answers_box)
        show_answers_box->setChecked(false);
    if (mark_button)
        mark_button->setEnabled(true);
    updating = was_updating;
    // 4.
    results_pane->clear();
}
