'use strict';
// Debian's chromium, headless, with every console error and page error of
// every frame collected. Each run gets a fresh context (its own storage, like a
// fresh profile): in the chromium a test program shares through
// BW_BROWSER_ENDPOINT (lib/browser_host.js), else in one of its own.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const chromium_path = process.env.BW_CHROMIUM || '/usr/bin/chromium';
const chromium_args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const context_defaults = { viewport: { width: 900, height: 700 } };

// Runs in every frame before its own scripts. A screen page takes clicks only
// once the control page's element lists have reached it, which can be after
// the document has finished loading: the page's own handler of that message
// runs after this listener, so the mark is set on a message queued behind it.
// The frame page counts the answers it passes on to the control page, and the
// control page those it takes (both from the control page's hello on), for
// answers_reached of lib/run_helpers.js.
function mark_screen_loads() {
    const page = decodeURIComponent(location.pathname.split('/').pop());
    window.addEventListener('message', (event) => {
        const d = event.data;
        const answer = d && d.bw === 1 && d.to === 'control' && d.kind === 'answer';
        if (window === window.top && d && d.bw === 1 && d.to === 'frame' && d.kind === 'hello') {
            window.bw_test_answers_passed = 0;
        } else if (window === window.top && answer) {
            window.bw_test_answers_passed = (window.bw_test_answers_passed || 0) + 1;
        } else if (window.name === 'bw_control_frame' && answer && event.source === window.parent) {
            window.bw_test_answers_taken = (window.bw_test_answers_taken || 0) + 1;
        } else if (d && d.bw_test_loaded === page && event.source === window) {
            window.bw_test_loaded = true;
        } else if (d && d.bw === 1 && d.to === 'screen' && d.kind === 'load' && d.page === page &&
                   event.source === window.parent) {
            window.postMessage({ bw_test_loaded: page }, '*');
        }
    });
}

// With page_cache, a chromium of its own whose back-forward cache is on (as
// in a candidate's browser; playwright starts chromium with it off); with
// preferences, one of its own whose profile starts with them.
async function launch(options, page_cache, preferences) {
    let context;
    let close_browser;
    const endpoint = page_cache || preferences ? '' : process.env.BW_BROWSER_ENDPOINT;
    if (endpoint) {
        const browser = await chromium.connect(endpoint);
        context = await browser.newContext(Object.assign({}, context_defaults, options || {}));
        close_browser = () => browser.close();
    } else {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-chromium-'));
        if (preferences) {
            fs.mkdirSync(path.join(profile, 'Default'));
            fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(preferences));
        }
        context = await chromium.launchPersistentContext(profile, Object.assign({
            executablePath: chromium_path,
            headless: true,
            args: chromium_args,
            ignoreDefaultArgs: page_cache ? ['--disable-back-forward-cache'] : [],
        }, context_defaults, options || {}));
        close_browser = async () => fs.rmSync(profile, { recursive: true, force: true });
    }
    await context.addInitScript(mark_screen_loads);
    const errors = [];
    const watch = (page) => {
        page.on('console', (message) => {
            // The browser's own request for a site icon is not the pages'.
            if (message.type() === 'error' && !/\/favicon\.ico$/.test(message.location().url || '')) {
                errors.push('console: ' + message.text() + ' at ' + JSON.stringify(message.location()));
            }
        });
        page.on('pageerror', (error) => errors.push('page: ' + error.message));
    };
    context.pages().forEach(watch);
    context.on('page', watch);
    const close = async () => {
        await context.close();
        await close_browser();
    };
    return { context, errors, close };
}

// A fresh browser and page whose clock stands a minute after start_time: the
// pages' timers run only when a test moves the clock on.
async function launch_paused(start_time, options, page_cache, preferences) {
    const browser = await launch(options, page_cache, preferences);
    const page = await browser.context.newPage();
    await browser.context.clock.install({ time: start_time });
    await browser.context.clock.pauseAt(start_time.getTime() + 60000);
    return { browser, page };
}

// Arguments as --name value pairs.
function arguments_of(argv) {
    const out = {};
    for (let i = 2; i + 1 < argv.length; i += 2) {
        out[argv[i].replace(/^--/, '')] = argv[i + 1];
    }
    return out;
}

// Runs main, prints its failures, and ends with a status the test reads.
function run(main) {
    const failures = [];
    const check = (ok, text) => {
        if (!ok) {
            failures.push(text);
        }
    };
    main(check).then(() => {
        failures.forEach((f) => console.log('FAIL: ' + f));
        console.log(failures.length === 0 ? 'browser checks passed' : failures.length + ' browser checks failed');
        process.exit(failures.length === 0 ? 0 : 1);
    }, (error) => {
        // The checks that failed before the error, too.
        failures.forEach((f) => console.log('FAIL: ' + f));
        console.log('ERROR: ' + (error && error.stack ? error.stack : error));
        process.exit(2);
    });
}

module.exports = { launch, launch_paused, arguments_of, run, chromium_path, chromium_args, mark_screen_loads };
