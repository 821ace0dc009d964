'use strict';
// Results, step-through and try again against the editor's preview server
// with its result calculation: the first post's results page scrolls in its
// frame and shows a typed answer as typed (a test without categories shows
// no categories' table), and offers a second attempt on the two failed
// screens, the step-through shows answers, ticks and scores without taking
// answers, the second attempt visits only those screens with
// the extra time, and its post is final.
const http = require('http');
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click, drag_to, type_into, answers_reached, sign_in_and_start } =
    require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');

// Every word the results text fills, typed as an answer.
const typed = '__screen_score_mismatch__ __selected__ __true_selected__ __false_selected__ __not_selected__ __no_answer__ ' +
    '__minimum__ __limited_to__ __scaled_to__ __confidence_text__ __not_rated__ __minutes__ __seconds__ __num__ ' +
    '__screen_score__ __all_feedback_text__';

// Turns the mouse wheel over the screen frame until the condition holds.
async function wheel_until(page, frame, condition, what) {
    const box = await page.locator('#bw_screen_frame').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let k = 0; k < 60; k++) {
        if (await condition()) {
            return true;
        }
        const before = await frame.evaluate(() => document.scrollingElement.scrollTop);
        await page.mouse.wheel(0, 80);
        await until(async () => (await frame.evaluate(() => document.scrollingElement.scrollTop)) !== before,
                    'the wheel to scroll ' + what, 2000).catch(() => null);
    }
    return condition();
}

// The results page is taller than the screen frame and scrolls inside it by
// the wheel: "Try again" can be reached whole, above the control bar, and so
// can the last screen's link at the end.
async function results_scroll(page, check, results) {
    const frame_box = await page.locator('#bw_screen_frame').boundingBox();
    const inside = async (locator) => {
        const b = await locator.boundingBox();
        return !!b && b.height > 0 && b.y >= frame_box.y && b.y + b.height <= frame_box.y + frame_box.height;
    };
    const tall = await results.evaluate(() => document.scrollingElement.scrollHeight);
    check(tall > frame_box.height, 'the results page is taller than its frame: ' + tall + ' in ' + frame_box.height);
    const try_again = results.locator('form input[type="submit"]').first();
    check(await wheel_until(page, results, () => inside(try_again), 'to Try again'), 'the wheel brings Try again whole into view');
    const b = await try_again.boundingBox();
    const x = b.x + b.width / 2;
    const y = b.y + b.height / 2;
    check((await page.evaluate(([px, py]) => { const e = document.elementFromPoint(px, py); return e && e.id; }, [x, y])) ===
          'bw_screen_frame', 'Try again lies in the screen frame, not under the control bar');
    check(await results.evaluate(([fx, fy]) => {
        const e = document.elementFromPoint(fx, fy);
        return e === document.querySelector('form input[type="submit"]');
    }, [x - frame_box.x, y - frame_box.y]), 'the point at Try again\'s centre is Try again');
    const last = results.locator('a[data-bw-position]').last();
    check(await wheel_until(page, results, () => inside(last), 'to the last screen'), 'the wheel brings the last screen link into view');
    await page.screenshot({ path: path.join(args.shots, 'runner_results_page_end.png') });
    await results.evaluate(() => window.scrollTo(0, 0));
}

async function finish(page, control) {
    await answers_reached(page);
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_finish_button');
    return shown(page, 'end_exam.html');
}

// A results page that offers a second attempt on the list it was told: the
// offer shows only when the list names a screen the run can start.
async function told_list(check, browser, page, control) {
    await sign_in_and_start(page, 'Flo');
    const results = await finish(page, control);
    const decided = await offer_decided(results);
    const visible = await results.evaluate(() => {
        const form = document.querySelector('form input[name="cmd"][value="index.html"]').form;
        return [form, form.parentNode.querySelector('h2')].map((n) => getComputedStyle(n).display !== 'none');
    });
    const want = args.shown === 'yes';
    check(decided === (want ? 'shown' : 'refused'), 'told ' + JSON.stringify(args.told) + ': ' + decided);
    check(visible[0] === want && visible[1] === want, 'told ' + JSON.stringify(args.told) + ': the offer shows ' +
          JSON.stringify(visible));
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
}

// Two tabs of one preview: the start page opened again in a second tab starts
// a run that replaces the first tab's. The second tab finishes and gets its
// result; the first tab's post is refused with a message, scores nothing,
// and neither it nor the first tab's step-through back to the results page
// ever shows the second tab's result.
async function second_tab(check, browser, page, control) {
    await sign_in_and_start(page, 'Flo');
    await click(page, control, '#bw_forward_button');
    const q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');

    const other = await browser.context.newPage();
    await other.goto(args.url);
    await sign_in_and_start(other, 'Flo');
    const other_results = await finish(other, control_frame(other));
    const other_text = await other_results.evaluate(() => document.body.innerText);
    check(other_text.indexOf('Score') >= 0, 'the second tab\'s result: ' + JSON.stringify(other_text));

    const replaced = (text) => text.trim() === args.replaced;
    let results = await finish(page, control);
    let text = await results.evaluate(() => document.body.innerText);
    check(replaced(text), 'the first tab\'s post is refused with the message: ' + JSON.stringify(text));
    await page.screenshot({ path: path.join(args.shots, 'runner_preview_run_replaced.png') });
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q0.html');
    await click(page, control, '#bw_back_button');
    results = await shown(page, 'end_exam.html');
    text = await results.evaluate(() => document.body.innerText);
    check(replaced(text), 'the first tab\'s results page is refused too: ' + JSON.stringify(text));
    await browser.close();
}

// The offer of a results page as the page decided it.
async function offer_decided(results) {
    return until(() => results.evaluate(() => {
        const form = document.querySelector('form input[name="cmd"][value="index.html"]');
        return form ? form.form.getAttribute('data-bw-offer') : null;
    }), 'the offer decided');
}

// The first results page reloaded in its frame (the browser's "Reload
// frame"): it comes again with its offer of a second attempt, and the run is
// not posted again (the test program checks that the run is still at its
// first post).
async function results_reloaded(check, browser, page, control) {
    await sign_in_and_start(page, 'Flo');
    const results = await finish(page, control);
    check((await offer_decided(results)) === 'shown', 'the first results page offers a second attempt');
    await results.evaluate(() => { window.bw_test_before = true; });
    page.on('dialog', (dialog) => dialog.accept());
    await results.evaluate(() => location.reload());
    await until(() => results.evaluate(() => !window.bw_test_before && document.readyState === 'complete'), 'the reloaded page');
    const text = await results.evaluate(() => document.body.innerText);
    check(text.indexOf('Score') >= 0, 'the reloaded results page: ' + JSON.stringify(text));
    check((await offer_decided(results)) === 'shown', 'the reloaded page still offers a second attempt');
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
}

// The first tab's results page after a second tab's start replaced its run:
// its own forms ("Keep this result") name the run, so the post is refused
// with the message and the new run is left as it was.
async function replaced_keep(check, browser, page, control) {
    await sign_in_and_start(page, 'Flo');
    const results = await finish(page, control);
    check((await offer_decided(results)) === 'shown', 'the first results page offers a second attempt');
    const other = await browser.context.newPage();
    await other.goto(args.url);
    await shown(other, 'p0.html');
    page.once('dialog', (dialog) => dialog.accept());
    await results.evaluate(() => { window.bw_test_before = true; });
    await results.locator('input[type="submit"][value="Keep this result"]').click();
    await until(() => results.evaluate(() => !window.bw_test_before && document.readyState === 'complete'), 'the answer');
    const text = await results.evaluate(() => document.body.innerText);
    check(text.trim() === args.replaced, 'the post is refused with the message: ' + JSON.stringify(text));
    await browser.close();
}

// The start page fetched while the tab's run goes on by what never runs it:
// a program other than a browser, and the page's source viewed in a tab of
// its own, then closed. The tab's run goes on: Finish shows its result, not
// the message that the preview was started again elsewhere.
async function start_page_fetched(check, browser, page, control) {
    await sign_in_and_start(page, 'Flo');
    const body = await new Promise((resolve, reject) => {
        http.get(args.url, (response) => {
            let text = '';
            response.on('data', (chunk) => { text += chunk; });
            response.on('end', () => resolve(text));
        }).on('error', reject);
    });
    check(/g_run_token = '[0-9a-f]+'/.test(body), 'the start page fetched by a program');
    const source = await browser.context.newPage();
    await source.goto('view-source:' + args.url);
    check((await source.content()).indexOf('g_run_token') >= 0, 'the page\'s source shown');
    await source.close();
    const results = await finish(page, control);
    const text = await results.evaluate(() => document.body.innerText);
    check(text.indexOf(args.replaced) < 0 && /Flo/.test(text) && text.indexOf('Score') >= 0,
          'the tab\'s result: ' + JSON.stringify(text.slice(0, 300)));
    await browser.close();
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' });
    await page.goto(args.url);
    const control = control_frame(page);
    if (args.run === 'no_categories') {
        await sign_in_and_start(page, 'Flo');
        const results = await finish(page, control);
        const text = await results.evaluate(() => document.body.innerText);
        check((await results.locator('table.bw_categories').count()) === 0 && text.indexOf('Category') < 0,
              'no categories, no header: ' + JSON.stringify(text));
        check(text.indexOf('Score') >= 0, 'the results page: ' + JSON.stringify(text));
        check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
        await browser.close();
        return;
    }
    const own_runs = { second_tab, results_reloaded, replaced_keep, start_page_fetched };
    if (own_runs[args.run]) {
        await own_runs[args.run](check, browser, page, control);
        return;
    }
    if (args.told !== undefined) {
        await told_list(check, browser, page, control);
        return;
    }
    await sign_in_and_start(page, 'Flo');
    await click(page, control, '#bw_forward_button');
    let q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');
    await type_into(page, q1, '#bwe1', typed);
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q2.html');
    await click(page, control, '#bw_forward_button');
    const q3 = await shown(page, 'q3.html');
    await click(page, q3, '#bwtf1_false');

    // The first post: a results page offering a second attempt on two screens.
    let results = await finish(page, control);
    const offer = await results.evaluate(() => {
        const list = document.querySelector('form input[name="bwdata"]');
        return list ? list.value : null;
    });
    check(offer === '1,2', 'a second attempt on the failed screens: ' + offer);
    // The typed words stay as typed; no warning comes of them.
    const shown_text = await results.evaluate(() => document.body.innerText);
    check(shown_text.indexOf(typed) >= 0, 'the typed answer as typed in ' + JSON.stringify(shown_text));
    check((await results.locator('p > b[style]').count()) === 0, 'no warning: ' + JSON.stringify(shown_text));
    check((await results.locator('table.bw_categories').count()) === 1, 'the categories\' table');
    await results_scroll(page, check, results);
    check((await control.locator('#bw_review_advice').textContent()) === 'Step through the screens to see your answers.',
          'the step-through advice');
    await page.screenshot({ path: path.join(args.shots, 'runner_results_page.png') });

    // The step-through: forward from the results page to the first screen and
    // back; a screen's link on the results page opens it.
    await click(page, control, '#bw_forward_button');
    await shown(page, 'q0.html');
    await click(page, control, '#bw_back_button');
    results = await shown(page, 'end_exam.html');
    await results.locator('a[data-bw-position="1"]').click();
    q1 = await shown(page, 'q1.html');
    await until(() => q1.evaluate(() => getComputedStyle(document.getElementById('bwb1_tick')).visibility === 'visible'),
                'the ticks of the step-through').catch(async (e) => {
        throw new Error(e.message + ' ' + await control.evaluate(() => JSON.stringify(bw_run)) + ' ' + q1.url());
    });
    check(await q1.locator('#bwb1').evaluate((n) => n.classList.contains('bw_selected')), 'the answer is shown');
    check((await q1.locator('#bwb1_score').getAttribute('data-bw-score')) === '100', 'the score is shown');
    await click(page, q1, '#bwb2');
    await q1.locator('#bwe1').evaluate((n) => n.disabled).then((d) => check(d, 'a field stepped through is locked'));
    check(!(await q1.locator('#bwb2').evaluate((n) => n.classList.contains('bw_selected'))), 'a screen stepped through takes no answer');
    check((await control.evaluate(() => JSON.stringify(g_screen_user_answers[1]))) === JSON.stringify([1, 0, 0, 0, 0, typed, '', -1]),
          'the answers are unchanged');
    await page.screenshot({ path: path.join(args.shots, 'runner_step_through.png') });
    await click(page, control, '#bw_back_button');
    await shown(page, 'q0.html');
    await click(page, control, '#bw_back_button');
    results = await shown(page, 'end_exam.html');

    // Keeping the result asks first; refused, nothing is posted.
    let confirmation = '';
    page.once('dialog', (dialog) => {
        confirmation = dialog.message();
        dialog.dismiss();
    });
    await results.locator('input[type="submit"][value="Keep this result"]').click();
    await until(() => confirmation !== '', 'the keep-result question');
    check(confirmation === 'Keep this result and end the test?', 'the keep-result question: ' + confirmation);

    // The second attempt, without fetching the start page again.
    await results.locator('form input[type="submit"]').first().click();
    q1 = await shown(page, 'q1.html');
    check(JSON.stringify(await control.evaluate(() => bw_run.order)) === '[1,2]', 'only the failed screens');
    check(!(await q1.locator('#bwb1').evaluate((n) => n.classList.contains('bw_selected'))), 'the answers are wiped');
    // Thirty minutes were left (the clock stood still); two extra minutes come on.
    await page.clock.runFor(1000);
    check((await control.locator('#bw_count_down').textContent()) === '31:59', 'the extra time: ' +
          await control.locator('#bw_count_down').textContent());
    await click(page, q1, '#bwb1');
    await click(page, q1, '#bwh1_20_70');
    await click(page, q1, '#bwtf1_true');
    await q1.locator('#bwm1').selectOption({ index: 1 });
    await type_into(page, q1, '#bwe1', 'Paris');
    await type_into(page, q1, '#bwe2', '12');
    await drag_to(page, q1, '#bwd1', 400, 370);
    await click(page, control, '#bw_forward_button');
    const q2 = await shown(page, 'q2.html');
    await click(page, q2, '#bwb1');
    await click(page, q2, '#bwb2');
    check((await control.evaluate(() => bw_run.position)) === 1 && !(await control.evaluate(() => bw_last_position() > 1)),
          'the second attempt ends at its last screen');

    // The second post is final: no further offer.
    results = await finish(page, control);
    check((await results.locator('form input[name="bwdata"]').count()) === 0, 'the final result offers nothing more');
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
