'use strict';
// An exported test's run whose page is lost without a word, in a chromium
// with a profile of its own: --how crash ends the tab's process through the
// browser's own protocol and reloads the same tab; --how kill kills a
// chromium with a window (on a private Xvfb display) and starts it again on
// its profile with its last session restored. Either way the run comes back
// at the screen in hand, with its answers and the time used; killed right
// after an answer the tab's store has not written to disk yet, it comes back
// from IndexedDB.
const path = require('path');
const { chromium } = require('playwright-core');
const { arguments_of, run, mark_screen_loads } = require('./lib/browser');
const { start_xvfb, start_chromium, kill_chromium, remove_profile, folder_holds, new_profile, restore_chosen,
        seconds_of, tab_of, text_of } = require('./lib/restored_browser');
const { until, control_frame, screen_frame, click, type_into, answers_reached, sign_in_and_start,
        answer_first_screen } = require('./lib/run_helpers');

const args = arguments_of(process.argv);

// The tab's process crashes and the same tab is reloaded, through the
// browser's session (the page's own is spent); a new connection then sees
// the reloaded tab.
async function crash_and_reload(page, chromium_) {
    const cdp = await page.context().newCDPSession(page);
    const crashed = new Promise((resolve) => page.once('crash', resolve));
    cdp.send('Page.crash').catch(() => null);
    await crashed;
    const session = await chromium_.browser.newBrowserCDPSession();
    const { targetInfos } = await session.send('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page' && t.url.split('?')[0] === args.url);
    const { sessionId } = await session.send('Target.attachToTarget', { targetId: target.targetId, flatten: false });
    await session.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id: 1, method: 'Page.reload' }) });
    await chromium_.browser.close();
    chromium_.browser = await chromium.connectOverCDP(chromium_.endpoint);
    return until(() => tab_of(chromium_.browser, args.url), 'the reloaded tab', 30000);
}

// The browser is killed once the run (text in the folder of the store that
// keeps it) and the tab are on disk, and started again with its session
// restored.
async function kill_and_restore(profile, display, chromium_, store, text) {
    await until(() => folder_holds(path.join(profile, 'Default', store), text), 'the kept run on disk', 60000);
    await until(() => folder_holds(path.join(profile, 'Default', 'Sessions'), 'index.html'), 'the session on disk', 60000);
    await kill_chromium(chromium_);
    restore_chosen(profile);
    Object.assign(chromium_, await start_chromium(display, profile));
    return until(() => tab_of(chromium_.browser, args.url), 'the restored tab', 60000);
}

run(async (check) => {
    const profile = new_profile();
    const x = args.how === 'kill' ? await start_xvfb() : null;
    let browser = null;
    try {
        browser = await start_chromium(x ? x.display : '', profile);
        const context = browser.browser.contexts()[0];
        await context.addInitScript(mark_screen_loads);
        const page = await context.newPage();
        await page.goto(args.url);
        await sign_in_and_start(page, 'Cy');
        await answer_first_screen(page);
        let held = await control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]));
        // --then forward: the next screen shown, not answered; --then pause:
        // the run paused.
        const expected_page = args.then === 'forward' ? 'q2.html' : 'q1.html';
        if (args.then === 'forward') {
            await click(page, control_frame(page), '#bw_forward_button');
            await until(() => control_frame(page).evaluate(() => bw_run.page === 'q2.html'), 'the next screen');
        } else if (args.then === 'rated') {
            // A screen left and come back to, then rated after its last
            // answer: nothing but the rating writes the run after it.
            await click(page, control_frame(page), '#bw_forward_button');
            await until(() => control_frame(page).evaluate(() => bw_run.page === 'q2.html'), 'the next screen');
            await click(page, control_frame(page), '#bw_back_button');
            await until(() => control_frame(page).evaluate(() => bw_run.page === 'q1.html'), 'the screen again');
            await control_frame(page).locator('#bw_confidence_menu').selectOption('3');
        } else if (args.then === 'typed_on') {
            // Typed on once the tab's store is on disk: the browser writes
            // that store again only a minute or so later, IndexedDB at once.
            await until(() => folder_holds(path.join(profile, 'Default', 'Session Storage'), 'Pariss'), 'the tab\'s store on disk', 60000);
            await type_into(page, screen_frame(page), '#bwe1', 'Rome');
            await answers_reached(page);
            held = await control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]));
        } else if (args.then === 'pause') {
            page.once('dialog', (dialog) => dialog.accept());
            await click(page, control_frame(page), '#bw_pause_button');
            await until(() => control_frame(page).evaluate(() => bw_run.paused), 'the pause');
        }
        const before = seconds_of(await control_frame(page).locator('#bw_count_down').textContent());
        const kept_before = await control_frame(page).evaluate(() => JSON.stringify({ confidence: g_screen_confidence,
                                                                                      times: g_screen_times }));

        const tab = args.how === 'kill' ? await kill_and_restore(profile, x.display, browser,
            args.then === 'typed_on' ? 'IndexedDB' : 'Session Storage', args.then === 'typed_on' ? 'ParissRome' : 'Pariss') :
            await crash_and_reload(page, browser);
        // Only the test's tab: a page of the browser's own beside it (its
        // new-tab page) can keep a connection from ever being made.
        const tabs = browser.browser.contexts()[0].pages().map((p) => p.url());
        check(tabs.length === 1, 'the browser holds the test\'s tab only: ' + JSON.stringify(tabs));
        const control = await until(() => control_frame(tab), 'the control page');
        await until(() => control.evaluate(() => bw_run.started), 'the run back', 60000);
        check((await control.evaluate(() => bw_run.page)) === expected_page, 'the run goes on at its screen: ' +
              await control.evaluate(() => bw_run.page));
        check((await control.evaluate(() => JSON.stringify(g_screen_user_answers[1]))) === held, 'the kept answers: ' +
              await control.evaluate(() => JSON.stringify(g_screen_user_answers[1])));
        check((await control.evaluate(() => bw_run.paused)) === (args.then === 'pause'), 'paused as it was: ' +
              await control.evaluate(() => bw_run.paused));
        const shows = expected_page !== 'q1.html' || await until(async () => {
            const f = screen_frame(tab);
            const typed = args.then === 'typed_on' ? 'ParissRome' : 'Pariss';
            return f && f.url().endsWith('/q1.html') && await f.evaluate((t) => document.getElementById('bwe1').value === t, typed);
        }, 'the kept field', 30000).catch(() => false);
        check(shows, 'the screen shows its kept answer');
        if (args.then === 'rated') {
            // The screen in hand's running time since its last write is not
            // kept through a crash; the times of the screens left are.
            const kept = await control.evaluate(() => JSON.stringify({ confidence: g_screen_confidence, times: g_screen_times }));
            const b = JSON.parse(kept_before);
            const a = JSON.parse(kept);
            check(JSON.stringify(a.confidence) === JSON.stringify(b.confidence) && b.confidence.indexOf(3) >= 0,
                  'the rating is kept: ' + kept + ', before ' + kept_before);
            check(b.times.every((t, s) => a.times[s] >= t) && b.times.some((t) => t > 0),
                  'the times of the screens left are kept: ' + kept + ', before ' + kept_before);
        }
        // The time used before the page was lost stays used, and the time
        // since counts; a fresh run would start with the whole 30:00.
        const after = seconds_of(await text_of(control, 'bw_count_down'));
        check(after <= before && after > before - 120, 'the time used is kept: ' + after + ' s left, ' + before + ' s before');
        await tab.screenshot({ path: path.join(args.shots, 'runner_export_lost_page_' + args.name + '.png') });
    } finally {
        if (browser) {
            await kill_chromium(browser);
        }
        if (x) {
            x.server.kill('SIGTERM');
        }
        await remove_profile(profile);
    }
});
