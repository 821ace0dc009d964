'use strict';
// A version for the assessment server (type 9) against the recording page
// server: --run live stays alive, pauses and raises an issue; --run resume
// goes on from the run-time values of the start page and finishes.
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click, type_into, answers_reached, sign_in_and_start } = require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');

function answered(page, cmd) {
    return page.waitForResponse((r) => r.url().endsWith('/' + cmd) && r.request().method() === 'POST');
}

async function live(page, check) {
    const control = control_frame(page);
    const q0 = await sign_in_and_start(page, 'Gus');
    await type_into(page, q0, '#bwe3', 'ab');

    const alive = answered(page, 'stay_alive');
    await page.clock.runFor(60000);
    check((await alive).ok(), 'the stay-alive post is answered');

    const paused = answered(page, 'pause_exam');
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_pause_button');
    check((await paused).ok(), 'the pause post is answered');
    await click(page, q0, '#bw_pause_cover');
    await until(() => control.evaluate(() => !bw_run.paused), 'the resume');

    await control.locator('#bw_unfinished_menu').selectOption('raise_issue');
    await until(() => control.locator('#bw_raise_issue_panel').isVisible(), 'the raise-issue panel');
    check((await control.locator('#bw_raise_issue_explanation').textContent()) ===
          'What is the problem? Your message goes to the people who run this test.', 'the raise-issue texts');
    await control.locator('#bw_raise_issue_text').fill('Picture, missing +1');
    const sent = answered(page, 'raise_issue');
    await control.locator('#bw_raise_issue_send').click();
    check((await sent).ok(), 'the raise-issue post is answered');
    await until(async () => (await control.locator('#bw_raise_issue_sent').textContent()) !== '', 'the sent text');
    check((await control.locator('#bw_raise_issue_sent').textContent()) === 'Sent: Your message has been sent.', 'the sent text');
    check((await control.locator('#bw_raise_issue_cancel').textContent()) === 'Close', 'the panel closes with Close');
    await control.locator('#bw_raise_issue_cancel').click();
    check(!(await control.locator('#bw_raise_issue_panel').isVisible()), 'the panel is closed');
}

async function resume(page, check) {
    const control = control_frame(page);
    const q1 = await shown(page, 'q1.html');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the resumed answers');
    check(await q1.locator('#bwb1').evaluate((n) => n.classList.contains('bw_selected')), 'the resumed selection');
    check((await control.locator('#bw_confidence_menu').inputValue()) === '2', 'the resumed rating');
    await page.clock.runFor(1000);
    // Thirty minutes less the three already spent.
    check((await control.locator('#bw_count_down').textContent()) === '26:59', 'the time left: ' +
          await control.locator('#bw_count_down').textContent());
    await page.clock.runFor(2000);
    await click(page, control, '#bw_forward_button');
    const q2 = await shown(page, 'q2.html');
    await click(page, q2, '#bwtf1_false');
    await answers_reached(page);
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_finish_button');
    const results = await shown(page, 'end_exam.html');
    // This version shows the result without a step-through.
    await until(() => control.evaluate(() => bw_run.finished), 'the finished run');
    check(!(await control.locator('#bw_review_advice').isVisible()), 'no step-through advice');
    check((await control.locator('#bw_forward_button').getAttribute('aria-disabled')) === 'true', 'no step-through');
    // The post's answer is the run's page now: Back brings up the screen
    // before it, which is sent back to the answer (finished, it asks nothing).
    await results.evaluate(() => { window.bw_test_left = true; });
    await page.evaluate(() => history.back());
    await until(async () => {
        const frame = await shown(page, 'end_exam.html');
        return frame.evaluate(() => window.bw_test_left !== true);
    }, 'the answer to the post again');
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' });
    await page.goto(args.url);
    if (args.run === 'resume') {
        await resume(page, check);
    } else {
        await live(page, check);
    }
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
