'use strict';
// A chromium with a window on a private Xvfb display (or headless), started
// on a profile of its own that goes on where it left off, killed with every
// process it started and started again with its session restored: as a
// candidate's browser ended by the machine, for lost_page.js and
// killed_browser.js.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');
const { chromium_path } = require('./browser');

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
// resolves once its own protocol answers (its endpoint in endpoint). A
// profile's first start opens no window: its new-tab page, a page of the
// browser's own still committing when the connection attaches to it, is never
// told as navigated, and the connection waits for it for ever (about one
// start in ten on a loaded 2-core machine); kept in the session, it is
// restored, and attached to, at every start again. The test's own tab is
// then the session's only one.
async function start_chromium(display, profile) {
    const first_start = !fs.existsSync(path.join(profile, 'Default', 'Sessions'));
    const process_ = spawn(chromium_path, [
        ...(display ? [] : ['--headless']), ...(first_start ? ['--no-startup-window'] : []), '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--password-store=basic', '--window-size=1000,800',
        '--user-data-dir=' + profile, '--remote-debugging-port=0'],
        { env: Object.assign({}, process.env, { DISPLAY: display }), stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    const m = await line_matching(process_.stderr, /DevTools listening on (ws:\/\/\S+)/, 'the browser\'s endpoint');
    process_.stderr.resume();
    // A loaded machine can take well past the default 30 s to hand over the restored session.
    const browser = await chromium.connectOverCDP(m[1], { timeout: 120000 });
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

// A profile's folder removed once the browser that used it is killed. Any
// process of it still alive (one outside the killed group) is killed first,
// and a file it wrote during the removal is waited out; a folder that still
// cannot go is left with a word, as it is not what a test checks.
async function remove_profile(profile) {
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        let command = '';
        try {
            command = fs.readFileSync(path.join('/proc', pid, 'cmdline'), 'latin1');
        } catch (e) {
            continue;
        }
        if (command.includes(profile) && Number(pid) !== process.pid) {
            try {
                process.kill(Number(pid), 'SIGKILL');
            } catch (e) {
                // Gone already.
            }
        }
    }
    for (let attempt = 0; ; ++attempt) {
        try {
            fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
            return;
        } catch (e) {
            if (attempt >= 5) {
                console.error('the profile ' + profile + ' was left: ' + e.message);
                return;
            }
            await new Promise((resolve) => setTimeout(resolve, 1000));
        }
    }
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

// The tab of the page at url in a browser (connected over its own protocol).
function tab_of(browser, url) {
    return browser.contexts()[0].pages().find((p) => p.url().split('?')[0] === url);
}

// The text of the element with an id in a frame of a tab found over a new
// connection, read in the page's own world as every other read of such a tab
// is: a locator waits in a world of playwright's own, which such a tab may
// never get (one waited its 30 s on a page that answered otherwise). A page
// that does not answer at all fails after timeout_ms.
function text_of(frame, id, timeout_ms) {
    const limit = timeout_ms || 30000;
    let timer = null;
    const waited = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error('the page did not give #' + id + ' within ' + limit + ' ms')), limit);
    });
    const read = frame.evaluate((i) => {
        const element = document.getElementById(i);
        return element ? element.textContent : null;
    }, id);
    return Promise.race([read, waited]).finally(() => clearTimeout(timer));
}

module.exports = { line_matching, start_xvfb, start_chromium, kill_chromium, remove_profile, folder_holds, new_profile,
                   restore_chosen, seconds_of, tab_of, text_of };
