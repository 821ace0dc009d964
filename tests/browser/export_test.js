'use strict';
// The exported every-kind test, served or opened from files: answered,
// finished, and its own result shown with the result texts and dates.
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click, type_into, answers_reached, leaving_refused, sign_in_and_start } =
    require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');

// Finishes (the question accepted) once the answers are at the control page;
// resolves to the text of the result shown.
async function finish_for_result(page, control) {
    await answers_reached(page);
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_finish_button');
    const view = page.locator('#bw_result_view');
    await until(() => view.isVisible(), 'the result');
    return view.innerText();
}

// Leaving the page during a run asks first; a reload the candidate confirms
// goes on with the answers, the screen and the time used, which the export
// keeps for the tab's session. A finished run is not kept.
async function kept_run(page, check) {
    // Five minutes on the preparation page count against the limit, before
    // the reload as after it.
    await shown(page, 'p0.html');
    await page.clock.runFor(300000);
    await sign_in_and_start(page, 'Cy');
    await click(page, control_frame(page), '#bw_forward_button');
    let q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');
    await type_into(page, q1, '#bwe1', 'Pariss');
    await answers_reached(page);
    await page.clock.runFor(180000);
    check((await control_frame(page).locator('#bw_count_down').textContent()) === '22:00',
          'the time before the reload: ' + await control_frame(page).locator('#bw_count_down').textContent());
    const held = () => control_frame(page).evaluate(() => JSON.stringify([g_screen_user_answers, g_pre_screen_user_answers]));
    const before = await held();

    const asked = await leaving_refused(page, () => location.reload());
    check(asked === 'beforeunload', 'leaving asks first: ' + asked);
    check((await control_frame(page).evaluate(() => bw_run.page)) === 'q1.html', 'a refused reload leaves the run as it was');

    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    q1 = await shown(page, 'q1.html');
    const control = control_frame(page);
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the kept field', 10000);
    check(await q1.locator('#bwb1').evaluate((n) => n.classList.contains('bw_selected')), 'the kept selection');
    check((await held()) === before, 'the kept answers: ' + await held() + ', not ' + before);
    // Thirty minutes less the five on the preparation page and the three on
    // the screen before the reload.
    check((await control.locator('#bw_count_down').textContent()) === '22:00',
          'the time used is kept: ' + await control.locator('#bw_count_down').textContent());

    const text = await finish_for_result(page, control);
    check(text.indexOf('Score: 2.00 out of 4.50') >= 0, 'the kept answers are scored: ' + JSON.stringify(text));

    let asked_again = false;
    page.on('dialog', (dialog) => {
        asked_again = true;
        dialog.accept();
    });
    await page.reload();
    await shown(page, 'p0.html');
    check(!asked_again, 'a finished run leaves without asking');
    check((await control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]))) === '[0,0,0,0,0,"","",-1]',
          'a finished run is not kept');
}

// Leaves the test (the question accepted) for another page, lets minutes
// pass there and comes back with Back.
async function away(page, minutes) {
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', page.url()).toString());
    await page.clock.runFor(minutes * 60000);
    await page.goBack();
}

// The time limit runs on while the candidate is away: back after ten minutes
// the count-down has lost them; back after the limit the run ends as timed out
// with the answers it kept.
async function time_away(page, check) {
    await sign_in_and_start(page, 'Cy');
    await click(page, control_frame(page), '#bw_forward_button');
    const q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');
    await type_into(page, q1, '#bwe1', 'Pariss');
    await answers_reached(page);
    await page.clock.runFor(180000);

    await away(page, 10);
    await shown(page, 'q1.html');
    let control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the run back');
    check((await control.locator('#bw_count_down').textContent()) === '17:00',
          'the time away counts: ' + await control.locator('#bw_count_down').textContent());

    await away(page, 40);
    const view = page.locator('#bw_result_view');
    await until(() => view.isVisible(), 'the result of the timed-out run');
    control = control_frame(page);
    check(await control.evaluate(() => bw_run.finished && bw_run.timed_out), 'the run ended as timed out');
    check((await control.locator('#bw_count_down').textContent()) === 'The time is up.',
          'the count-down tells the time is up: ' + await control.locator('#bw_count_down').textContent());
    const text = await view.innerText();
    check(text.indexOf('Score: 2.00 out of 4.50') >= 0, 'the kept answers are scored: ' + JSON.stringify(text));
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' });
    if (args.run === 'shuffled') {
        // A shuffle that always draws 0 turns the normal pages 1, 2 into 2, 1.
        await page.addInitScript(() => { Math.random = () => 0; });
    }
    await page.goto(args.url);
    const control = control_frame(page);
    if (args.run === 'reload' || args.run === 'away') {
        await (args.run === 'reload' ? kept_run : time_away)(page, check);
        check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
        await browser.close();
        return;
    }

    await sign_in_and_start(page, 'Cy');
    if (args.run === 'shuffled') {
        check(JSON.stringify(await control.evaluate(() => bw_run.order)) === '[0,2,1]',
              'the shown-first page stays first, the others are shuffled: ' +
              JSON.stringify(await control.evaluate(() => bw_run.order)));
        await click(page, control, '#bw_forward_button');
        const q2 = await shown(page, 'q2.html');
        await click(page, q2, '#bwtf1_false');
        await click(page, control, '#bw_forward_button');
        await shown(page, 'q1.html');
        const text = await finish_for_result(page, control);
        check(text.indexOf('Score: 1.00 out of 4.50') >= 0, 'the shuffled run is scored by screen: ' + JSON.stringify(text));
        check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
        await browser.close();
        return;
    }
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q1.html');
    await click(page, control, '#bw_forward_button');
    const q2 = await shown(page, 'q2.html');
    await click(page, q2, '#bwtf1_false');

    await answers_reached(page);
    let question = '';
    page.once('dialog', (dialog) => {
        question = dialog.message();
        dialog.accept();
    });
    await click(page, control, '#bw_finish_button');
    check(question === 'Rate your confidence before you go on.\nThis screen has no answer yet.\nHave you finished the test?',
          'the finish question warns of screens without answers: ' + JSON.stringify(question));
    const view = page.locator('#bw_result_view');
    await until(() => view.isVisible(), 'the result');
    const text = await view.innerText();
    // The last screen's false choice scores 1.00 of the run's 4.50: 22.22 %,
    // below the pass rules' 70.
    for (const part of ['Every kind', 'Score: 1.00 out of 4.50', 'Maximum: 4.50', 'Minimum: 0.00', 'Percentage: 22.22%',
                        'Not yet', 'Ended: Monday 14 December 2026 09:01', 'Finished']) {
        check(text.indexOf(part) >= 0, 'the result shows ' + JSON.stringify(part) + ' in ' + JSON.stringify(text));
    }
    check(!(await page.locator('#bw_screen_frame').isVisible()), 'the result takes the screen frame\'s place');
    await page.screenshot({ path: path.join(args.shots, 'runner_export_result_' + args.name + '.png') });
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
