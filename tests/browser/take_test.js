'use strict';
// A candidate takes the every-kind test served as a preview: --run candidate
// answers every kind by mouse and keyboard, moves with each control and
// finishes; --run timer answers the preparation page and then waits, under the
// fake clock, until the time runs out and the test posts itself.
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, screen_frame, control_frame, shown, centre, click, drag_to, type_into, answers_reached, leaving_refused } =
    require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');

// Whether the element is what shows at its centre, above everything else.
function on_top(frame, selector) {
    return frame.locator(selector).evaluate((n) => {
        const r = n.getBoundingClientRect();
        const shown = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !!shown && n.contains(shown);
    });
}

async function answer_preparation(page, check, menu_choice, name) {
    const prep = await shown(page, 'p0.html');
    await prep.locator('#bwm1').selectOption({ index: menu_choice });
    await type_into(page, prep, '#bwe1', name);
    return prep;
}

async function candidate(page, check) {
    const control = control_frame(page);
    // Preparation: the start button refuses until every question is answered.
    let prep = await shown(page, 'p0.html');
    await click(page, prep, '.bw_start_button');
    await until(() => prep.locator('#bw_screen_message').isVisible(), 'the preparation message');
    check((await prep.locator('#bw_screen_message').textContent()) === 'The page could not be prepared.',
          'the preparation problem is shown');
    await click(page, prep, '#bw_screen_message');
    check(!(await prep.locator('#bw_screen_message').isVisible()), 'a click puts the message away');
    prep = await answer_preparation(page, check, 2, "Ann O'Neil, +1");
    await page.screenshot({ path: path.join(args.shots, 'runner_preparation_page.png') });
    await click(page, prep, '.bw_start_button');

    // Shown first: the four entry fields with their filters.
    let q0 = await shown(page, 'q0.html');
    await page.clock.runFor(3000);
    await type_into(page, q0, '#bwe1', '3.1a4');
    await type_into(page, q0, '#bwe2', 'a b');
    await type_into(page, q0, '#bwe3', 'ab');
    await type_into(page, q0, '#bwe4', 'Say "hi", it\'s 1+1');
    check((await q0.locator('#bwe1').inputValue()) === '3.14', 'the real-number filter keeps digits and one point');
    check((await q0.locator('#bwe2').inputValue()) === 'ab', 'the no-space filter drops the space');
    await page.clock.runFor(3000);
    await click(page, control, '#bw_forward_button');

    // The normal page: every kind.
    let q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');
    const hotspot = await centre(q1, '#bwh1_20_70');
    await page.mouse.move(hotspot.x, hotspot.y);
    check((await q1.locator('#bwh1_20_70').evaluate((n) => n.style.opacity)) === '0.4', 'a hotspot under the mouse shows its rollover opacity');
    await click(page, q1, '#bwh1_20_70');
    await click(page, q1, '#bwb2');
    check(!(await q1.locator('#bwb2').evaluate((n) => n.classList.contains('bw_selected'))),
          'a third selection is refused at two selections');
    check((await q1.locator('#bwh1_20_70').evaluate((n) => n.style.opacity)) === '0.7', 'a pressed hotspot shows its down opacity');
    await click(page, q1, '#bwtf1_true');
    await q1.locator('#bwm1').selectOption({ index: 3 });
    await type_into(page, q1, '#bwe1', 'Pariss');
    await type_into(page, q1, '#bwe2', '1a5');
    check((await q1.locator('#bwe2').inputValue()) === '15', 'the integer filter keeps digits');
    // A drag let go elsewhere goes back; let go on its target it stays there.
    const home = await centre(q1, '#bwd1');
    await drag_to(page, q1, '#bwd1', 40, 40);
    const back = await centre(q1, '#bwd1');
    check(Math.abs(back.x - home.x) < 1 && Math.abs(back.y - home.y) < 1, 'a drag dropped off its targets returns');
    await drag_to(page, q1, '#bwd1', 400, 370);
    const placed = await centre(q1, '#bwd1');
    check(Math.abs(placed.x - 400) < 2 && Math.abs(placed.y - 370) < 2, 'a drag dropped on its target sits on it');
    // Its target is on a higher layer than the drag item: placed, the drag item
    // is drawn above it and every other object, which keep their layers.
    check(await on_top(q1, '#bwd1'), 'a drag placed on its target is drawn above it');
    check((await q1.locator('#bws1').evaluate((n) => n.style.zIndex)) === '3', 'the target keeps its layer');
    // A picture link shows its picture; that picture hides itself.
    await click(page, q1, '#bwp1');
    check((await q1.locator('#bwp2').evaluate((n) => n.style.visibility)) === 'visible', 'a picture link shows its picture');
    await click(page, q1, '#bwp2');
    check((await q1.locator('#bwp2').evaluate((n) => n.style.visibility)) === 'hidden', 'a shown picture hides when clicked');
    // Confidence ratings go into the post by screen number.
    await control.locator('#bw_confidence_menu').selectOption('3');
    await page.clock.runFor(5000);
    await page.screenshot({ path: path.join(args.shots, 'runner_answered_question_page.png') });

    // A reload of the screen frame keeps the answers.
    await q1.evaluate(() => location.reload());
    q1 = await shown(page, 'q1.html');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the restored field');
    check((await q1.locator('#bwm1').evaluate((n) => n.selectedIndex)) === 3, 'the menu choice survives a reload');
    check(await q1.locator('#bwb1').evaluate((n) => n.classList.contains('bw_selected')), 'the selection survives a reload');
    const again = await centre(q1, '#bwd1');
    check(Math.abs(again.x - 400) < 2 && Math.abs(again.y - 370) < 2, 'the drag stays on its target after a reload');
    check(await on_top(q1, '#bwd1'), 'the drag placed before a reload is drawn above its target');

    // The slider, dragged to its left end, goes back to the first screen.
    const slider = await centre(control, '#bw_slider');
    await page.mouse.move(slider.x, slider.y);
    await page.mouse.down();
    await page.mouse.move(slider.x - 300, slider.y, { steps: 5 });
    await page.mouse.up();
    q0 = await shown(page, 'q0.html');
    check((await q0.locator('#bwe4').inputValue()) === 'Say "hi", it\'s 1+1', 'answers are kept across moves');
    await page.clock.runFor(1000);

    // The unfinished menu lists the last screen; choosing it goes there.
    const menu = control.locator('#bw_unfinished_menu');
    const listed = () => menu.evaluate((m) => Array.from(m.options).map((o) => o.textContent + (o.bw_test_kept ? ' kept' : '')));
    check(JSON.stringify(await listed()) === JSON.stringify(['Screen', 'Screen 3']), 'the unfinished menu lists ' + JSON.stringify(await listed()));
    // An answer changes only its own screen's entry: the others stay as they are.
    await menu.evaluate((m) => { m.options[0].bw_test_kept = true; });
    await menu.selectOption({ label: 'Screen 3' });
    let q2 = await shown(page, 'q2.html');
    await page.clock.runFor(4000);
    await click(page, q2, '#bwtf1_false');
    await answers_reached(page);
    check(JSON.stringify(await listed()) === JSON.stringify(['Screen kept']), 'an answered screen leaves the menu: ' +
          JSON.stringify(await listed()));
    await control.locator('#bw_confidence_menu').selectOption('1');
    await click(page, control, '#bw_back_button');
    q1 = await shown(page, 'q1.html');
    check((await control.locator('#bw_confidence_menu').inputValue()) === '3', 'the rating of the shown screen comes back');
    await page.clock.runFor(2000);
    // A screen with an empty field asks the candidate to check the answers.
    await click(page, q1, '#bwe2');
    await page.keyboard.press('End');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await answers_reached(page);
    check(JSON.stringify(await listed()) === JSON.stringify(['Screen kept', 'Screen 2']), 'a screen no longer answered whole ' +
          'comes back into the menu: ' + JSON.stringify(await listed()));
    await click(page, control, '#bw_forward_button');
    q2 = await shown(page, 'q2.html');
    // An answer that arrives after its screen was left (typed just before
    // moving on) still counts for that screen.
    const late = (value) => q2.evaluate((v) => parent.postMessage({bw: 1, to: 'control', page: 'q1.html', kind: 'answer',
                                                                   index: 6, value: v}, '*'), value);
    await late('7');
    await until(() => control.evaluate(() => g_screen_user_answers[1][6] === '7'), 'a late answer of the screen left');
    check((await control.evaluate(() => g_screen_user_answers[2].join(','))) === '2', 'the shown screen keeps its own answers');
    await late('');
    await until(() => control.evaluate(() => g_screen_user_answers[1][6] === ''), 'a late cleared answer');
    await answers_reached(page);
    let asked = '';
    page.once('dialog', (dialog) => {
        asked = dialog.message();
        dialog.dismiss();
    });
    await click(page, control, '#bw_finish_button');
    await until(() => asked !== '', 'the finish question');
    check(asked === 'Rate your confidence before you go on.\nSome screens have no answer. Finish anyway?\nHave you finished the test?',
          'the finish question asks to check the answers: ' + JSON.stringify(asked));
    check(!(await control.evaluate(() => bw_run.finished)), 'a refused question leaves the run going');
    await click(page, control, '#bw_back_button');
    q1 = await shown(page, 'q1.html');
    await type_into(page, q1, '#bwe2', '15');
    await click(page, control, '#bw_forward_button');
    q2 = await shown(page, 'q2.html');
    await page.clock.runFor(1000);

    // Screens change without history entries: the browser's Back would leave
    // the test, and leaving asks first; refused, the run stays where it was.
    const leaving = await leaving_refused(page, () => history.back());
    check(leaving === 'beforeunload', 'Back asks before leaving: ' + leaving);
    check(screen_frame(page).url().endsWith('/q2.html') && (await control.evaluate(() => bw_run.page)) === 'q2.html',
          'a refused Back leaves the run on its screen');
    // A screen the run is not on that comes up anyway is sent back to the
    // run's screen, whose answers it shows.
    await q2.evaluate(() => { window.bw_test_left = true; location.href = 'q0.html'; });
    q2 = await until(async () => {
        const frame = await shown(page, 'q2.html');
        return (await frame.evaluate(() => window.bw_test_left !== true)) ? frame : null;
    }, 'the run\'s screen again');
    check(await q2.locator('#bwtf1_false').evaluate((n) => n.classList.contains('bw_selected')), 'the screen sent back shows its answers');

    // Line breaks cannot be typed into an entry field; the escapes take them too.
    const escaped = await control.evaluate(() => bw_escape_answer('a\r\nb\nc\rd "e\', f+g'));
    check(escaped === 'a__bw_return__b__bw_return__c__bw_return__d__bw_space____bw_d_quote__e__bw_s_quote____bw_comma__' +
          '__bw_space__f__bw_plus__g', 'the escapes of a posted answer: ' + escaped);

    // A post that does not arrive shows the communications problem on the
    // screen it left; finishing again posts again.
    const refuse = (route) => (route.request().method() === 'POST' ? route.abort() : route.continue());
    await page.route('**/end_exam.html', refuse);
    await answers_reached(page);
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_finish_button');
    q2 = await shown(page, 'q2.html');
    await until(() => q2.locator('#bw_screen_message').isVisible(), 'the communications problem');
    check((await q2.locator('#bw_screen_message').textContent()) ===
          'The answers could not be sent. Check the connection and try again.', 'the communications problem is shown');
    check(await q2.locator('#bwtf1_false').evaluate((n) => n.classList.contains('bw_selected')), 'the answers are still there');
    await page.unroute('**/end_exam.html', refuse);

    // Finishing asks first, then posts; the answer opens in the screen frame.
    await answers_reached(page);
    let question = '';
    page.once('dialog', (dialog) => {
        question = dialog.message();
        dialog.accept();
    });
    await click(page, control, '#bw_finish_button');
    await shown(page, 'end_exam.html');
    // The first screen is still unrated.
    check(question === 'Rate your confidence before you go on.\nHave you finished the test?',
          'the finish question: ' + JSON.stringify(question));
}

// A server's extra time for the candidate, in seconds, lengthens the limit.
async function timer_extra(page, check) {
    const prep = await answer_preparation(page, check, 1, 'Bo');
    await click(page, prep, '.bw_start_button');
    await shown(page, 'q0.html');
    const control = control_frame(page);
    await page.clock.runFor(24 * 60 * 1000);
    check((await control.locator('#bw_count_down').textContent()) === '8:00', 'eight minutes are left with the extra two');
    // A version whose candidates see no result says only that the test is finished.
    await control.evaluate(() => { g_options[0] = 0; });
    await page.clock.runFor(8 * 60 * 1000);
    await shown(page, 'end_exam.html');
    const view = page.locator('#bw_result_view');
    await until(() => view.isVisible(), 'the finished text');
    check((await view.innerText()).trim() === 'You have finished.', 'the finished text: ' + await view.innerText());
    check(!(await page.locator('#bw_screen_frame').isVisible()), 'no result is shown');
}

async function timer(page, check) {
    const prep = await answer_preparation(page, check, 1, 'Bo');
    await click(page, prep, '.bw_start_button');
    await shown(page, 'q0.html');
    const control = control_frame(page);
    await page.clock.runFor(24 * 60 * 1000);
    check((await control.locator('#bw_count_down').textContent()) === '6:00', 'six minutes are left');
    await page.clock.runFor(60 * 1000);
    const q0 = screen_frame(page);
    await until(() => q0.locator('#bw_screen_message').isVisible(), 'the time-left message');
    check((await q0.locator('#bw_screen_message').textContent()) === '5 minutes left.', 'the time-left warning');
    await page.screenshot({ path: path.join(args.shots, 'runner_count_down_warning.png') });
    await page.clock.runFor(5 * 60 * 1000);
    await shown(page, 'end_exam.html');
    check((await control.locator('#bw_count_down').textContent()) === 'The time is up.', 'the limit-reached text');
}

// A window smaller than the test shows the screen-size page and starts nothing.
async function small(page, check) {
    await shown(page, 'screen_size.html');
    const control = control_frame(page);
    check(!(await control.evaluate(() => bw_run.started)), 'the run does not start in a small window');
}

// With forward-only set, back and the slider do nothing.
async function forward_only(page, check) {
    const prep = await answer_preparation(page, check, 1, 'Di');
    await click(page, prep, '.bw_start_button');
    await shown(page, 'q0.html');
    const control = control_frame(page);
    await control.evaluate(() => {
        g_options[29] = 1;
        bw_update_bar();
    });
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q1.html');
    await click(page, control, '#bw_back_button');
    check((await control.evaluate(() => bw_run.page)) === 'q1.html', 'back does nothing when the test goes forward only');
    check((await control.locator('#bw_slider').getAttribute('aria-disabled')) === 'true', 'the slider is off');
    check((await control.locator('#bw_back_button').getAttribute('aria-disabled')) === 'true', 'the back button is off');
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, args.run === 'small'
        ? { timezoneId: 'UTC', viewport: { width: 500, height: 400 } } : { timezoneId: 'UTC' });
    if (args.run === 'candidate') {
        // A page before the test, for the browser's Back to go to.
        await page.goto(new URL('blank.html', args.url).toString());
    }
    await page.goto(args.url);
    if (args.run === 'timer') {
        await timer(page, check);
    } else if (args.run === 'timer_extra') {
        await timer_extra(page, check);
    } else if (args.run === 'forward_only') {
        await forward_only(page, check);
    } else if (args.run === 'small') {
        await small(page, check);
    } else {
        await candidate(page, check);
    }
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
