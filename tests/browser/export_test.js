'use strict';
// The exported every-kind test, served or opened from files: answered,
// finished, and its own result shown with the result texts and dates; its
// kept run across a reload, time away, a clock set back, a copy of the tab,
// a page back from the browser's page cache and a pause while the page is
// away; a store the browser refuses or that is full.
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click, answers_reached, leaving_refused, sign_in_and_start, answer_first_screen } =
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

const fresh_answers = '[0,0,0,0,0,"","",-1]';

async function first_answers(page) {
    return control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]));
}

// The run resumed at the first normal screen with its answers and the time
// shown.
async function resumed_at_q1(page, check, held, time_left, what) {
    const q1 = await shown(page, 'q1.html');
    const control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the run back ' + what);
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the kept field ' + what, 10000);
    check((await first_answers(page)) === held, 'the kept answers ' + what + ': ' + await first_answers(page));
    check((await count_down(control)) === time_left, 'the time used is kept ' + what + ': ' + await count_down(control));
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
    await answer_first_screen(page);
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
    const q1 = await shown(page, 'q1.html');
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
    await answer_first_screen(page);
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

async function count_down(control) {
    return control.locator('#bw_count_down').textContent();
}

// The machine's clock set back an hour while the test is open: the count-down
// and the screen's time run on the page's own clock, so neither gains the
// hour nor goes below nothing, before a reload or after it.
async function clock_moved(page, check) {
    await sign_in_and_start(page, 'Cy');
    let control = control_frame(page);
    await page.clock.runFor(180000);
    check((await count_down(control)) === '27:00', 'three minutes on the first screen: ' + await count_down(control));
    await page.clock.setSystemTime(new Date(start_time.getTime() + 60000 + 180000 - 3600000));
    await page.clock.runFor(1000);
    check((await count_down(control)) === '26:59', 'the clock set back gives no time: ' + await count_down(control));
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q1.html');
    check((await control.evaluate(() => JSON.stringify(g_screen_times))) === '[181000,0,0]',
          'the first screen\'s time: ' + await control.evaluate(() => JSON.stringify(g_screen_times)));
    await page.clock.runFor(4000);

    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    await shown(page, 'q1.html');
    control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the run back');
    check((await count_down(control)) === '26:55', 'the kept time after the reload: ' + await count_down(control));
    await page.clock.runFor(5000);
    await click(page, control, '#bw_back_button');
    await shown(page, 'q0.html');
    check((await control.evaluate(() => JSON.stringify(g_screen_times))) === '[181000,9000,0]',
          'the kept times: ' + await control.evaluate(() => JSON.stringify(g_screen_times)));
    check((await count_down(control)) === '26:50', 'the time after the reload: ' + await count_down(control));
}

// A copy of the tab opened from it while the run goes on (the browser hands
// it the tab's session store) starts a run of its own: the run the first tab
// resumed is not in the store while it runs there, and comes back to that tab
// after a reload.
async function second_tab(page, check, browser) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    let q1 = await shown(page, 'q1.html');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the kept run resumed', 10000);
    const answers = () => control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]));
    const held = await answers();

    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate(() => { window.open(location.href); })]);
    await shown(copy, 'p0.html');
    const copy_control = control_frame(copy);
    await until(() => copy_control.evaluate(() => bw_run.started), 'the copy\'s run');
    check((await copy_control.evaluate(() => bw_run.page)) === 'p0.html', 'the copy starts at the preparation page: ' +
          await copy_control.evaluate(() => bw_run.page));
    check((await copy_control.evaluate(() => JSON.stringify(g_screen_user_answers[1]))) === fresh_answers,
          'the copy has none of the run\'s answers: ' + await copy_control.evaluate(() => JSON.stringify(g_screen_user_answers[1])));
    await copy.close();

    check((await answers()) === held, 'the first tab\'s run goes on: ' + await answers());
    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    q1 = await shown(page, 'q1.html');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the run back after a reload', 10000);
    check((await answers()) === held, 'the run kept again: ' + await answers());
}

// A paused run keeps its time while the page is away: paused with 20:00
// left, reloaded after ten minutes, or left for forty, it comes back paused
// with 20:00 left, and stays so until the candidate goes on.
async function paused_away(page, check, how) {
    await sign_in_and_start(page, 'Cy');
    let control = control_frame(page);
    await page.clock.runFor(600000);
    check((await count_down(control)) === '20:00', 'ten minutes on the first screen: ' + await count_down(control));
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_pause_button');
    await until(() => control.evaluate(() => bw_run.paused), 'the pause');
    if (how === 'reload') {
        await page.clock.runFor(600000);
        page.once('dialog', (dialog) => dialog.accept());
        await page.reload();
    } else {
        await away(page, 40);
    }
    const q0 = await shown(page, 'q0.html');
    control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the run back');
    check(await control.evaluate(() => bw_run.paused && !bw_run.finished), 'the run comes back paused: ' +
          await control.evaluate(() => JSON.stringify({paused: bw_run.paused, finished: bw_run.finished})));
    check((await count_down(control)) === '20:00', 'the paused time is kept: ' + await count_down(control));
    await until(() => q0.evaluate(() => {
        const c = document.getElementById('bw_pause_cover');
        return !!c && getComputedStyle(c).display !== 'none';
    }), 'the screen covered');
    await page.screenshot({ path: path.join(args.shots, 'runner_export_paused_back_' + how + '.png') });
    // Still paused on the page: no time goes.
    await page.clock.runFor(600000);
    check((await count_down(control)) === '20:00', 'paused again on the page: ' + await count_down(control));
    await click(page, control, '#bw_pause_button');
    await until(() => control.evaluate(() => !bw_run.paused), 'the run going on');
    await page.clock.runFor(60000);
    check((await count_down(control)) === '19:00', 'the time runs again: ' + await count_down(control));
}


// While the tab is on another page of the site, a copy of the test opened
// from it takes the run (its page is gone); the first tab's Back then finds
// the run held by a live page and starts fresh: one run, one result.
async function detour(page, check, browser) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    const test_url = page.url();
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', test_url).toString());
    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate((u) => { window.open(u); }, test_url)]);
    await resumed_at_q1(copy, check, held, '30:00', 'in the copy');
    await page.goBack();
    await shown(page, 'p0.html');
    const control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the first tab\'s run');
    check((await control.evaluate(() => bw_run.page)) === 'p0.html', 'the first tab starts fresh: ' +
          await control.evaluate(() => bw_run.page));
    check((await first_answers(page)) === fresh_answers, 'the first tab has none of the run\'s answers: ' + await first_answers(page));
    check((await first_answers(copy)) === held, 'the copy keeps the run: ' + await first_answers(copy));
}

// With the browser's back-forward cache on, the test left for another page
// and brought back by Back is the same page, which goes on with its run and
// holds it again: a copy opened from it afterwards starts fresh. (Playwright
// loses sight of the frames of a page back from that cache: the control page
// is read through the frame page.)
async function page_cache(page, check, browser) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    await control_frame(page).evaluate(() => { window.bw_test_same_page = true; });
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', page.url()).toString());
    // A page back from that cache fires no load event.
    await page.goBack({ waitUntil: 'commit' });
    const control_state = () => control_state_of(page);
    const state = await state_when(page, (s) => s.holding, 'the run held again');
    check(state.same, 'the page came back from the back-forward cache');
    check(state.page === 'q1.html' && state.answers === held, 'the run goes on there: ' + JSON.stringify(state));
    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate(() => { window.open(location.href); })]);
    await shown(copy, 'p0.html');
    await until(() => control_frame(copy).evaluate(() => bw_run.started), 'the copy\'s run');
    check((await control_frame(copy).evaluate(() => bw_run.page)) === 'p0.html', 'the copy starts fresh: ' +
          await control_frame(copy).evaluate(() => bw_run.page));
    check((await first_answers(copy)) === fresh_answers, 'the copy has none of the run\'s answers: ' + await first_answers(copy));
    check((await control_state()).answers === held, 'the run goes on in the first tab: ' + JSON.stringify(await control_state()));
}

// The control page's run, read through the frame page (Playwright loses
// sight of the frames of a page back from the back-forward cache); same
// tells whether the control page is the one marked before it was left.
async function control_state_of(page) {
    return JSON.parse(await page.evaluate(() => {
        const c = document.getElementById('bw_control_frame').contentWindow;
        return JSON.stringify({ same: c.bw_test_same_page === true, started: c.eval('bw_run.started'),
                                finished: c.eval('bw_run.finished'), page: c.eval('bw_run.page'),
                                holding: c.eval('bw_run.holding'), answers: JSON.stringify(c.g_screen_user_answers[1]) });
    }));
}

// The state once it meets condition; the last one seen after 10 s.
async function state_when(page, condition, what) {
    return until(async () => {
        const s = await control_state_of(page);
        return condition(s) ? s : null;
    }, what, 10000).catch(() => control_state_of(page));
}

const starts_fresh = (s) => s.started && !s.finished && s.page === 'p0.html' && s.answers === fresh_answers;

// Marks the test's control page, then leaves it (the question accepted) for
// another page of the site.
async function leave_for_another_page(page) {
    await control_frame(page).evaluate(() => { window.bw_test_same_page = true; });
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', page.url()).toString());
}

// Types more into the every-kind page's field, after what it holds.
async function type_more(page, text) {
    const q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwe1');
    await page.keyboard.press('End');
    await page.keyboard.type(text);
    await answers_reached(page);
}

// In one tab, with the back-forward cache on: the test, another page of the
// site, then the test again by its address: this second page takes the kept
// run and adds to its answers, then either finishes it or is left. Back twice
// brings the first page out of that cache, whose record of the run is no
// longer the kept one: it takes the run as a page opened anew does, with the
// newer answers, or, the run being finished, starts fresh; one run, one
// result.
async function page_cache_same_tab(page, check, finished) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    const test_url = page.url();
    await leave_for_another_page(page);
    await page.goto(test_url);
    await resumed_at_q1(page, check, held, '30:00', 'in the second page');
    await type_more(page, 'X');
    const newer = await first_answers(page);
    check(newer !== held, 'the second page\'s answers: ' + newer);
    if (finished) {
        const text = await finish_for_result(page, control_frame(page));
        check(text.indexOf('Score: ') >= 0, 'the run finished in the second page: ' + JSON.stringify(text));
    } else {
        page.once('dialog', (dialog) => dialog.accept());
    }
    // Pages back from that cache fire no load event.
    await page.goBack({ waitUntil: 'commit' });
    await until(() => page.url().endsWith('/blank.html'), 'the other page');
    await page.goBack({ waitUntil: 'commit' });
    if (finished) {
        const state = await state_when(page, (s) => !s.same && starts_fresh(s), 'a fresh run');
        check(!state.same && starts_fresh(state), 'the first page starts over, fresh: ' + JSON.stringify(state));
    } else {
        const state = await state_when(page, (s) => !s.same && s.page === 'q1.html' && s.holding && s.answers === newer,
                                       'the newer run taken');
        check(!state.same && state.page === 'q1.html' && state.holding && state.answers === newer,
              'the first page goes on with the run as kept last: ' + JSON.stringify(state) + ', not ' + held);
    }
}

// While the tab is on another page of the site, a copy of the test opened
// from it takes the run; the copy either finishes it and is closed, or goes
// on with it. The first tab's Back (from the back-forward cache with cache,
// else a page loaded anew) then starts fresh: the run was finished, or a live
// page holds it.
async function detour_copy(page, check, browser, copy_finishes, cache) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    const test_url = page.url();
    await leave_for_another_page(page);
    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate((u) => { window.open(u); }, test_url)]);
    await resumed_at_q1(copy, check, held, '30:00', 'in the copy');
    if (copy_finishes) {
        const text = await finish_for_result(copy, control_frame(copy));
        check(text.indexOf('Score: 2.00 out of 4.50') >= 0, 'the copy finishes the run: ' + JSON.stringify(text));
        await copy.close();
    }
    await page.goBack(cache ? { waitUntil: 'commit' } : {});
    const state = await state_when(page, (s) => !s.same && starts_fresh(s), 'a fresh run');
    check(!state.same && starts_fresh(state), 'the first tab starts over, fresh: ' + JSON.stringify(state));
    if (!copy_finishes) {
        check((await first_answers(copy)) === held, 'the copy keeps the run: ' + await first_answers(copy));
    }
}

// A copy of the tab opened from it during a fresh run (never reloaded)
// starts at the start: the fresh run holds its lock from its start.
async function fresh_copy(page, check, browser) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate(() => { window.open(location.href); })]);
    const state = await state_when(copy, starts_fresh, 'the copy\'s fresh run');
    check(starts_fresh(state), 'the copy starts at the start: ' + JSON.stringify(state));
    check((await first_answers(page)) === held, 'the first tab keeps its run: ' + await first_answers(page));
}

const not_kept_text = 'This browser cannot keep your answers through a reload: do not reload or close this page before you finish.';

// The screen's message box as shown, or '' when hidden.
async function message_shown(frame) {
    return frame.evaluate(() => {
        const box = document.getElementById('bw_screen_message');
        return box && getComputedStyle(box).display !== 'none' ? box.textContent : '';
    });
}

// A browser that lets the site keep no data: the candidate is told at the
// start that a reload loses the run, once; the run itself goes on.
async function storage_refused(page, check) {
    const p0 = await shown(page, 'p0.html');
    const refused = await page.evaluate(() => {
        try {
            window.sessionStorage.setItem('bw_test', '1');
            return false;
        } catch (e) {
            return true;
        }
    });
    check(refused, 'the browser refuses the site its store');
    await until(async () => (await message_shown(p0)) !== '', 'the message', 10000).catch(() => null);
    check((await message_shown(p0)) === not_kept_text, 'the candidate is told: ' + JSON.stringify(await message_shown(p0)));
    await click(page, p0, '#bw_screen_message');
    const q0 = await sign_in_and_start(page, 'Cy');
    check((await message_shown(q0)) === '', 'told once: ' + JSON.stringify(await message_shown(q0)));
    const text = await finish_for_result(page, control_frame(page));
    check(text.indexOf('Score:') >= 0, 'the run goes on to its result: ' + JSON.stringify(text));
}

// Fills the page's store (the name of sessionStorage or localStorage) with
// one item as large as fits; runs in the page.
function fill_store(name) {
    const store = window[name];
    let fill = '';
    for (let size = 1 << 20; size >= 1; size >>= 1) {
        for (;;) {
            const next = fill + 'x'.repeat(size);
            try {
                store.setItem('bw_test_fill', next);
            } catch (e) {
                break;
            }
            fill = next;
        }
    }
    return fill.length;
}

// The tab's store filled up during the run: the change that no longer fits
// tells the candidate, once; the kept run stays as it was last written.
async function storage_full(page, check) {
    await sign_in_and_start(page, 'Cy');
    const q1 = await answer_first_screen(page);
    const held = await first_answers(page);
    const filled = await control_frame(page).evaluate(fill_store, 'sessionStorage');
    check(filled > 0, 'the store filled: ' + filled);
    check((await message_shown(q1)) === '', 'no message before: ' + JSON.stringify(await message_shown(q1)));
    await type_more(page, 'X');
    await until(async () => (await message_shown(q1)) !== '', 'the message', 10000).catch(() => null);
    check((await message_shown(q1)) === not_kept_text, 'the candidate is told: ' + JSON.stringify(await message_shown(q1)));
    await click(page, q1, '#bw_screen_message');
    await type_more(page, 'Y');
    check((await message_shown(q1)) === '', 'told once: ' + JSON.stringify(await message_shown(q1)));
    const kept = await control_frame(page).evaluate(() => {
        const key = Object.keys(sessionStorage).find((k) => k.indexOf('bw_run ') === 0 && k.endsWith(' #1'));
        return JSON.stringify(JSON.parse(sessionStorage.getItem(key)).answers);
    });
    check(kept === held, 'the run kept as last written: ' + kept);
}

// A run kept by the previous export (its end on the machine's clock as
// "deadline", no "timed" mark) goes on with the time to that end.
async function older_kept_run(page, check) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    const legacy_key = await control_frame(page).evaluate(() => bw_legacy_run_key());
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', page.url()).toString());
    await page.evaluate((legacy_key) => {
        // The run as the previous export kept it, in one record under the
        // key that held the screen list.
        const key = Object.keys(sessionStorage).find((k) => k.indexOf('bw_run ') === 0 && k.indexOf(' #') < 0 &&
                                                          !k.endsWith(' order') && !k.endsWith(' tab'));
        const head = JSON.parse(sessionStorage.getItem(key));
        const items = [0, 1, 2].map((s) => JSON.parse(sessionStorage.getItem(key + ' ' + head.id + ' #' + s)));
        const order = JSON.parse(sessionStorage.getItem(key + ' order')).order;
        Object.keys(sessionStorage).filter((k) => k.indexOf(key) === 0).forEach((k) => sessionStorage.removeItem(k));
        sessionStorage.setItem(legacy_key, JSON.stringify({
            order: order, position: head.position,
            answers: items.map((i) => i.answers), pre_answers: head.pre_answers, confidence: items.map((i) => i.confidence),
            times: items.map((i) => i.time), deadline: Date.now() + 20 * 60000 }));
    }, legacy_key);
    await page.goBack();
    await resumed_at_q1(page, check, held, '20:00', 'from the older form');
}

// A page that never took its run back (here too small for the test, so the
// run does not start) leaves the kept run in the store as it goes: the next
// load resumes it.
async function unstarted_reload(page, check) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    await page.clock.runFor(180000);
    const held = await first_answers(page);
    await page.setViewportSize({ width: 300, height: 300 });
    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    await shown(page, 'screen_size.html');
    await page.setViewportSize({ width: 900, height: 700 });
    await page.reload();
    await resumed_at_q1(page, check, held, '27:00', 'after a page that did not start');
}

// Away from the test for --away ms, during which the machine's clock is set
// back by --back ms, from 27:00 left; the page loaded anew shows --shown.
async function set_back_away(page, check) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    await page.clock.runFor(180000);
    const held = await first_answers(page);
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(new URL('blank.html', page.url()).toString());
    await page.clock.runFor(Number(args.away));
    await page.clock.setSystemTime(new Date(start_time.getTime() + 60000 + 180000 + Number(args.away) - Number(args.back)));
    await page.goBack();
    const control = await until(() => control_frame(page), 'the control page');
    await until(() => control.evaluate(() => bw_run.started), 'the run back');
    const ended = await control.evaluate(() => bw_run.finished);
    check(!ended, 'the run goes on: it ended with ' + await count_down(control));
    if (!ended) {
        await resumed_at_q1(page, check, held, args.shown, 'after the clock was set back');
    }
}

// One tick of the count-down with the page's monotonic clock moved on by
// mono and the machine's clock by wall (milliseconds), from 27:00 left.
async function clock_rule(page, check) {
    await sign_in_and_start(page, 'Cy');
    const control = control_frame(page);
    await page.clock.runFor(180000);
    check((await count_down(control)) === '27:00', 'three minutes: ' + await count_down(control));
    const mono = Number(args.mono);
    const wall = Number(args.wall);
    await page.clock.setSystemTime(new Date(start_time.getTime() + 60000 + 180000 + wall - mono));
    await page.clock.runFor(mono);
    check((await count_down(control)) === args.shown, 'after the tick: ' + await count_down(control) + ', not ' + args.shown);
}

// Two builds of one test (one title, one size, built in one minute) taken
// in one tab: the second opens on a run of its own, not on the first's
// answers and time.
async function two_builds(page, check) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    await page.clock.runFor(180000);
    page.once('dialog', (dialog) => dialog.accept());
    await page.goto(args.second);
    const state = await state_when(page, starts_fresh, 'the second build\'s run');
    check(starts_fresh(state), 'the second build starts at the start: ' + JSON.stringify(state));
}

// The site's store full of finished marks, then of other data (--marks 0):
// the run's own mark goes in in place of the oldest marks, as few as it
// takes; with no mark to make room, the candidate is told.
async function finished_marks_full(page, check) {
    const marks = Number(args.marks);
    await page.evaluate((marks) => {
        localStorage.clear();
        for (let i = 0; i < marks; i++) {
            localStorage.setItem('bw_finished bw_run Another test ' + i, String(1000 + i));
        }
    }, marks);
    const filled = await page.evaluate(fill_store, 'localStorage');
    check(filled > 0, 'the store filled: ' + filled);
    await sign_in_and_start(page, 'Cy');
    const control = control_frame(page);
    const key = await control.evaluate(() => bw_finished_key(bw_run.run_id));
    await finish_for_result(page, control);
    const left = await page.evaluate((key) => ({
        own: localStorage.getItem(key) !== null,
        oldest: localStorage.getItem('bw_finished bw_run Another test 0') !== null,
        marks: Object.keys(localStorage).filter((k) => k.indexOf('bw_finished ') === 0).length
    }), key);
    const told = await control.evaluate(() => bw_run.store_told);
    if (marks > 0) {
        check(left.own, 'the run\'s mark is written: ' + JSON.stringify(left));
        check(!left.oldest, 'the oldest mark made room: ' + JSON.stringify(left));
        check(left.marks > marks - 10, 'only the oldest few went: ' + JSON.stringify(left));
        check(!told, 'nothing to tell');
    } else {
        check(!left.own, 'no room for the mark: ' + JSON.stringify(left));
        check(told, 'the candidate is told the run was not kept');
    }
}

const finished_elsewhere_text = 'This test was finished in another tab or window, which gave its result: these answers are not sent again. Close this tab.';

// A browser without Web Locks (plain http from another machine): the tab
// duplicated takes the same run; once the copy finished it, the first tab's
// Finish gives no second result and says why.
async function duplicate_without_locks(page, check, browser) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    const held = await first_answers(page);
    check((await control_frame(page).evaluate(() => typeof navigator.locks)) === 'undefined', 'the browser has no locks');
    const [copy] = await Promise.all([browser.context.waitForEvent('page'),
                                      page.evaluate(() => { window.open(location.href); })]);
    await resumed_at_q1(copy, check, held, '30:00', 'in the duplicate');
    const text = await finish_for_result(copy, control_frame(copy));
    check(text.indexOf('Score: 2.00 out of 4.50') >= 0, 'the duplicate finishes the run: ' + JSON.stringify(text));
    await copy.close();

    const control = control_frame(page);
    const q1 = await shown(page, 'q1.html');
    let asked = '';
    page.once('dialog', (dialog) => {
        asked = dialog.message();
        dialog.accept();
    });
    await click(page, control, '#bw_finish_button');
    await until(() => asked !== '', 'the finish question', 10000).catch(() => null);
    await until(async () => (await message_shown(q1)) !== '', 'the message', 10000).catch(() => null);
    check((await message_shown(q1)) === finished_elsewhere_text, 'the candidate is told: ' + JSON.stringify(await message_shown(q1)) +
          ' (asked ' + JSON.stringify(asked) + ', ' + await control.evaluate(() => JSON.stringify([bw_run.page, bw_run.screen_ready, bw_run.message, bw_run_was_finished(bw_run.run_id)])) + ')');
    check(!(await control.evaluate(() => bw_run.finished)), 'the run is not finished a second time');
    check(!(await page.locator('#bw_result_view').isVisible()), 'no second result');
}

// A reload on the second screen, answered and then rated, after twenty
// seconds on the first and forty on the second: the rating, the time left
// on the first screen and the running time of the screen in hand all come
// back as they stood.
async function ratings_and_times(page, check) {
    await sign_in_and_start(page, 'Cy');
    await answer_first_screen(page);
    let control = control_frame(page);
    await page.clock.runFor(20000);
    await click(page, control, '#bw_forward_button');
    const q2 = await shown(page, 'q2.html');
    await click(page, q2, '#bwtf1_false');
    await answers_reached(page);
    // Rated after the screen's last answer.
    await control.locator('#bw_confidence_menu').selectOption('3');
    await page.clock.runFor(40000);
    const read = () => control.evaluate(() => ({ confidence: g_screen_confidence.slice(), times: g_screen_times.slice(),
                                                  in_hand: bw_screen_of(bw_run.position),
                                                  running: bw_ticks() - bw_run.shown_at }));
    const before = await read();
    check(before.confidence[before.in_hand] === 3, 'rated: ' + JSON.stringify(before));
    page.once('dialog', (dialog) => dialog.accept());
    await page.reload();
    await shown(page, 'q2.html');
    control = control_frame(page);
    await until(() => control.evaluate(() => bw_run.started), 'the run back');
    const after = await read();
    const expected = before.times.map((t, s) => s === before.in_hand ? t + before.running : t);
    check(JSON.stringify(after.confidence) === JSON.stringify(before.confidence),
          'the ratings are kept: ' + JSON.stringify(after.confidence) + ', not ' + JSON.stringify(before.confidence));
    check(JSON.stringify(after.times) === JSON.stringify(expected),
          'the screens\' times are kept: ' + JSON.stringify(after.times) + ', not ' + JSON.stringify(expected));
    check(before.running === 40000 && expected.some((t, s) => s !== before.in_hand && t >= 20000),
          'the times compared: ' + JSON.stringify(before));
}

run(async (check) => {
    // A browser that lets sites keep no data.
    const preferences = args.run === 'storage_refused' ?
        { profile: { default_content_setting_values: { cookies: 2 } } } : null;
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' }, /^page_cache/.test(args.run), preferences);
    if (args.run === 'duplicate_without_locks') {
        // As plain http from another machine: no Web Locks.
        await browser.context.addInitScript(() => {
            Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
        });
    }
    if (args.run === 'shuffled') {
        // A shuffle that always draws 0 turns the normal pages 1, 2 into 2, 1.
        await page.addInitScript(() => { Math.random = () => 0; });
    }
    await page.goto(args.url);
    const control = control_frame(page);
    const own_runs = {
        reload: () => kept_run(page, check),
        away: () => time_away(page, check),
        clock_moved: () => clock_moved(page, check),
        second_tab: () => second_tab(page, check, browser),
        paused_reload: () => paused_away(page, check, 'reload'),
        paused_away: () => paused_away(page, check, 'away'),
        detour: () => detour(page, check, browser),
        page_cache: () => page_cache(page, check, browser),
        page_cache_same_tab_finished: () => page_cache_same_tab(page, check, true),
        page_cache_same_tab_left: () => page_cache_same_tab(page, check, false),
        page_cache_detour_finished: () => detour_copy(page, check, browser, true, true),
        page_cache_detour_live: () => detour_copy(page, check, browser, false, true),
        detour_finished: () => detour_copy(page, check, browser, true, false),
        fresh_copy: () => fresh_copy(page, check, browser),
        storage_refused: () => storage_refused(page, check),
        storage_full: () => storage_full(page, check),
        older_kept_run: () => older_kept_run(page, check),
        unstarted_reload: () => unstarted_reload(page, check),
        set_back_away: () => set_back_away(page, check),
        clock_rule: () => clock_rule(page, check),
        two_builds: () => two_builds(page, check),
        ratings_and_times: () => ratings_and_times(page, check),
        finished_marks_full: () => finished_marks_full(page, check),
        duplicate_without_locks: () => duplicate_without_locks(page, check, browser),
    };
    if (own_runs[args.run]) {
        await own_runs[args.run]();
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

    // The screen in view has no answer, nor have the others.
    let question = '';
    page.once('dialog', (dialog) => {
        question = dialog.message();
        dialog.dismiss();
    });
    await click(page, control, '#bw_finish_button');
    await until(() => question !== '', 'the finish question');
    check(question === 'Rate your confidence before you go on.\nThis screen has no answer yet.\n' +
          'Some screens have no answer. Finish anyway?\nHave you finished the test?',
          'the finish question tells of this screen and the others: ' + JSON.stringify(question));

    // Answered: only the other screens are told of.
    await click(page, q2, '#bwtf1_false');
    await answers_reached(page);
    question = '';
    page.once('dialog', (dialog) => {
        question = dialog.message();
        dialog.accept();
    });
    await click(page, control, '#bw_finish_button');
    check(question === 'Rate your confidence before you go on.\nSome screens have no answer. Finish anyway?\nHave you finished the test?',
          'the finish question with the screen in view answered: ' + JSON.stringify(question));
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
