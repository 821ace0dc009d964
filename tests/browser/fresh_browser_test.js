'use strict';
// The first preview in a browser never used before, started as the editor
// starts it: Debian's chromium on a fresh profile with the preview's address
// on its command line and its own defaults (page cache on, none of the
// switches playwright's own start adds), connected to only to act as the
// candidate. Its first window is smaller than the test, so the screen-size
// page comes first; the window made larger and its link followed, the run
// starts, and Finish reaches the run's result, never the message that the
// preview was started again elsewhere. With --headed yes the browser has a
// window on a private Xvfb display (a hand run).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');
const { chromium_path, arguments_of, run } = require('./lib/browser');
const { line_matching, start_xvfb } = require('./lib/restored_browser');
const { until, screen_frame, control_frame } = require('./lib/run_helpers');

const args = arguments_of(process.argv);

// The screen frame once it shows one of the pages named, loaded.
function showing(page, names) {
    return until(async () => {
        const frame = screen_frame(page);
        const name = frame ? frame.url().split('?')[0].split('/').pop() : '';
        if (names.indexOf(name) < 0) {
            return null;
        }
        return (await frame.evaluate(() => document.readyState === 'complete')) ? frame : null;
    }, names.join(' or '), 60000);
}

run(async (check) => {
    const xvfb = args.headed === 'yes' ? await start_xvfb() : null;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-chromium-fresh-'));
    const root = process.getuid && process.getuid() === 0;
    const process_ = spawn(chromium_path, [...(xvfb ? [] : ['--headless']), ...(root ? ['--no-sandbox'] : []),
                                           '--user-data-dir=' + profile, '--remote-debugging-port=0', args.url],
                           { env: Object.assign({}, process.env, xvfb ? { DISPLAY: xvfb.display } : {}),
                             stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    try {
        const m = await line_matching(process_.stderr, /DevTools listening on (ws:\/\/\S+)/, 'the browser\'s endpoint');
        process_.stderr.resume();
        const browser = await chromium.connectOverCDP(m[1], { timeout: 120000 });
        const page = await until(async () => browser.contexts()[0].pages().find((p) => p.url().startsWith(args.url)),
                                 'the preview\'s tab');
        page.on('dialog', (dialog) => dialog.accept());
        const token = () => page.evaluate(() => window.g_run_token);
        let first = await showing(page, ['screen_size.html', 'p0.html', 'q0.html']);
        if (first.url().indexOf('screen_size.html') >= 0) {
            const before = await token();
            const session = await browser.newBrowserCDPSession();
            const tab = await page.context().newCDPSession(page);
            const { targetInfo } = await tab.send('Target.getTargetInfo');
            const { windowId } = await session.send('Browser.getWindowForTarget', { targetId: targetInfo.targetId });
            await session.send('Browser.setWindowBounds', { windowId, bounds: { width: 1400, height: 1100 } });
            await until(() => page.evaluate(() => window.innerHeight > 900), 'the larger window');
            await first.locator('a').click();
            await until(async () => (await token()) !== before, 'the start page again');
            first = await showing(page, ['p0.html', 'q0.html']);
        }
        if (first.url().indexOf('p0.html') >= 0) {
            await until(() => first.evaluate(() => !!document.querySelector('.bw_start_button')), 'the start button');
            await first.locator('#bwm1').selectOption({ index: 1 });
            await first.locator('#bwe1').fill('Flo');
            await first.locator('.bw_start_button').click();
        }
        await showing(page, ['q0.html']);
        const run_token = await token();
        await control_frame(page).locator('#bw_finish_button').click();
        const results = await showing(page, ['end_exam.html']);
        await until(() => screen_frame(page).url().indexOf('?bwrun=' + run_token) >= 0, 'the run\'s results page');
        const text = await screen_frame(page).evaluate(() => document.body.innerText);
        check(text.indexOf(args.replaced) < 0, 'the first preview was told it was started again elsewhere');
        check(/Flo Lee/.test(text) && /Score/.test(text), 'the results page of the run: ' + text.slice(0, 300));
        check(browser.contexts()[0].pages().length === 1, 'one tab');
        check(!!results, 'the results page');
        await browser.close();
    } finally {
        try {
            process.kill(-process_.pid, 'SIGKILL');
        } catch (e) {
            // Gone already.
        }
        if (xvfb) {
            xvfb.server.kill();
        }
        fs.rmSync(profile, { recursive: true, force: true });
    }
});
