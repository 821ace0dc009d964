'use strict';
// An exported test's run whose page is lost without a word, in a chromium
// with a profile of its own: --how crash ends the tab's process through the
// browser's own protocol and reloads the same tab; --how kill kills a
// chromium with a window (on a private Xvfb display) and starts it again on
// its profile with its last session restored. Either way the run comes back
// at the screen in hand, with its answers and the time used.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');
const { arguments_of, run, chromium_path, mark_screen_loads } = require('./lib/browser');
const { until, control_frame, screen_frame, click, sign_in_and_start, answer_first_screen } = require('./lib/run_helpers');

const args = arguments_of(process.argv);

// Resolves to the first line of a stream that matches pattern, as matched.
function line_matching(stream, pattern, what) {
    return new Promise((resolve, reject) => {
        let text = '';
        const on_data = (chunk) => {
            text += chunk.toString();
            const m = pattern.exec(text);
            if (m) {
                stream.off('data', on_data);
                resolve(m);
            }
        };
        stream.on('data', on_data);
        stream.on('end', () => reject(new Error(what + ' not seen in: ' + text)));
    });
}

async function start_xvfb() {
    const server = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                         { stdio: ['ignore', 'pipe', 'ignore'] });
    const m = await line_matching(server.stdout, /^(\d+)\n/, 'the display number');
    return { server, display: ':' + m[1] };
}

// Chromium on the profile, with a window on the display or else headless;
// resolves once its own protocol answers (its endpoint in endpoint).
async function start_chromium(display, profile) {
    const process_ = spawn(chromium_path, [
        ...(display ? [] : ['--headless']), '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--password-store=basic', '--window-size=1000,800',
        '--user-data-dir=' + profile, '--remote-debugging-port=0'],
        { env: Object.assign({}, process.env, { DISPLAY: display }), stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    const m = await line_matching(process_.stderr, /DevTools listening on (ws:\/\/\S+)/, 'the browser\'s endpoint');
    process_.stderr.resume();
    const browser = await chromium.connectOverCDP(m[1]);
    return { process_, browser, endpoint: m[1] };
}

// Kills the chromium started here with every process it started (its own
// process group), as a machine that ends it would.
async function kill_chromium(chromium_) {
    const ended = new Promise((resolve) => chromium_.process_.once('exit', resolve));
    try {
        process.kill(-chromium_.process_.pid, 'SIGKILL');
    } catch (e) {
        // Gone already.
    }
    await ended;
}

// Whether any file under folder holds text (as Latin-1 or UTF-16 bytes).
function folder_holds(folder, text) {
    const wanted = [Buffer.from(text, 'latin1'), Buffer.from(text, 'utf16le')];
    const walk = (f) => {
        let names = [];
        try {
            names = fs.readdirSync(f, { withFileTypes: true });
        } catch (e) {
            return false;
        }
        return names.some((n) => {
            const p = path.join(f, n.name);
            if (n.isDirectory()) {
                return walk(p);
            }
            let bytes = null;
            try {
                bytes = fs.readFileSync(p);
            } catch (e) {
                return false;
            }
            return wanted.some((w) => bytes.indexOf(w) >= 0);
        });
    };
    return walk(folder);
}

function preferences_path(profile) {
    return path.join(profile, 'Default', 'Preferences');
}

// A profile that goes on where it left off at each start, as a candidate's
// browser set so does.
function new_profile() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-chromium-restore-'));
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(preferences_path(profile), JSON.stringify({ session: { restore_on_startup: 1 } }));
    return profile;
}

// After a kill the browser asks whether to restore the pages it had; the
// candidate's yes is the profile's last exit marked as normal.
function restore_chosen(profile) {
    const preferences = JSON.parse(fs.readFileSync(preferences_path(profile), 'utf8'));
    preferences.profile = Object.assign(preferences.profile || {}, { exit_type: 'Normal', exited_cleanly: true });
    fs.writeFileSync(preferences_path(profile), JSON.stringify(preferences));
}

function seconds_of(shown) {
    const m = /^(\d+):(\d\d)$/.exec(String(shown));
    return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
}

// The tab of the test in a browser (connected over its own protocol).
function tab_of(browser) {
    return browser.contexts()[0].pages().find((p) => p.url().split('?')[0] === args.url);
}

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
    return until(() => tab_of(chromium_.browser), 'the reloaded tab', 30000);
}

// The browser is killed once the run and the tab are on disk (a few seconds
// after a change), and started again with its session restored.
async function kill_and_restore(profile, display, chromium_) {
    await until(() => folder_holds(path.join(profile, 'Default', 'Session Storage'), 'Pariss'), 'the kept run on disk', 60000);
    await until(() => folder_holds(path.join(profile, 'Default', 'Sessions'), 'index.html'), 'the session on disk', 60000);
    await kill_chromium(chromium_);
    restore_chosen(profile);
    Object.assign(chromium_, await start_chromium(display, profile));
    return until(() => tab_of(chromium_.browser), 'the restored tab', 60000);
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
        const held = await control_frame(page).evaluate(() => JSON.stringify(g_screen_user_answers[1]));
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
        } else if (args.then === 'pause') {
            page.once('dialog', (dialog) => dialog.accept());
            await click(page, control_frame(page), '#bw_pause_button');
            await until(() => control_frame(page).evaluate(() => bw_run.paused), 'the pause');
        }
        const before = seconds_of(await control_frame(page).locator('#bw_count_down').textContent());
        const kept_before = await control_frame(page).evaluate(() => JSON.stringify({ confidence: g_screen_confidence,
                                                                                      times: g_screen_times }));

        const tab = args.how === 'kill' ? await kill_and_restore(profile, x.display, browser) :
            await crash_and_reload(page, browser);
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
            return f && f.url().endsWith('/q1.html') && await f.evaluate(() => document.getElementById('bwe1').value === 'Pariss');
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
        const after = seconds_of(await control.locator('#bw_count_down').textContent());
        check(after <= before && after > before - 120, 'the time used is kept: ' + after + ' s left, ' + before + ' s before');
        await tab.screenshot({ path: path.join(args.shots, 'runner_export_lost_page_' + args.name + '.png') });
    } finally {
        if (browser) {
            await kill_chromium(browser);
        }
        if (x) {
            x.server.kill('SIGTERM');
        }
        fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
});
