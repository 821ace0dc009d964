'use strict';
// Times the control page's work for one typed answer (the bar and the
// unfinished-screens menu follow it) in headless chromium, at 100, 1,000 and
// 4,000 screens, with the control page's own script (the templates named on
// the command line, default this tree's). Each keystroke in turn empties and
// fills the first screen's field, so its menu entry goes and comes back.
// Prints milliseconds per keystroke and the ratio of 4,000 to 100 screens,
// without and with the run kept in the tab's store, as an export keeps it.
// Target: each ratio stays below 4 (a rebuild of the menu on every keystroke
// made it about 65: 5 ms at 100 screens, 350 ms at 4,000; writing the whole
// kept run at every keystroke made it about 50: 0.8 ms at 100 screens, 40 to
// 70 ms at 4,000 on a loaded machine).
// Usage: node bench/build_utility/bench_update_bar.js [templates folder]
// (playwright-core from tests/browser: npm ci there first).
const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const root = path.resolve(__dirname, '../..');
const { chromium } = createRequire(path.join(root, 'tests/browser/package.json'))('playwright-core');
const templates = process.argv[2] || path.join(root, 'build_utility/templates');
// The build fills the escape table; the keystrokes here type no escaped character.
const script = ['control_scoring', 'control_runner'].map((name) => fs.readFileSync(path.join(templates, name), 'utf8'))
    .join('\n').replace('__answer_escapes__', '[]');

// The page's arrays for n screens of one text field each.
function page_for(n) {
    const screens = Array.from({ length: n }, (_, s) => s);
    const globals = {
        g_options: [0, 0, 0, 0, 0, 0, 0, 0, 0, [], 3, 20, 400, 0, [], "''", "''", "''", 0, 0, 0, 0, 1, 1, 1, 2, 0, 0,
                    [80, 18, 44, -12, 20, 14], 0, 0],
        g_pre_screen_types_list: [], g_pre_screen_elements_list: [], g_pre_screen_user_answers: [],
        g_element_types_list: screens.map(() => ['g_element_type.field_text']),
        g_screen_elements_list: screens.map(() => ['bwe1']), g_screen_marks_list: screens.map(() => [[]]),
        g_screen_max_min_list: screens.map(() => [0, 0, 0, 0, 0]), g_screen_feedback_criteria: screens.map(() => []),
        g_screen_max_selections: screens.map(() => 0), g_screen_initial_values: screens.map(() => ['']),
        g_screen_user_answers: screens.map(() => ['']), g_screen_confidence: screens.map(() => -1),
        g_screen_correct_answers: screens.map(() => ['']), g_screen_number_list: screens,
        g_screen_scores: screens.map(() => [0, 0, 0]), g_screen_times: screens.map(() => 0),
        g_texts: { screen_label: 'Screen', raise_issue: 'Raise an issue', run_not_kept: 'Not kept' },
    };
    const vars = Object.keys(globals).map((k) => 'var ' + k + ' = ' + JSON.stringify(globals[k]) + ';').join('\n');
    return '<!DOCTYPE html><html><body><select id="bw_unfinished_menu"></select><script>\n' +
        'var g_element_type = {field_text: 4};\n' + vars.replace(/"g_element_type\.field_text"/g, '4') + '\n' +
        script + '\n</script></body></html>';
}

// Each round on a page of its own: a second document written into one page
// would keep the first one's script. With kept, the page is served from an
// origin of its own (a page without one has no store) and keeps its run.
async function per_keystroke(browser, n, keystrokes, kept) {
    const page = await browser.newPage();
    const store = 'function bw_run_store() { return window.sessionStorage; }\n';
    await page.route('http://bench.invalid/', (route) => route.fulfill({
        contentType: 'text/html', body: page_for(n).replace('<script>\n', '<script>\n' + (kept ? store : '')) }));
    await page.goto('http://bench.invalid/');
    const spent = await page.evaluate((keystrokes) => {
        bw_run.started = true;
        bw_run.order = g_screen_number_list.slice();
        if (typeof bw_run_store === 'function') {
            bw_run.run_id = 'bench';
            bw_run.holding = true;
        }
        bw_show(0);
        const start = performance.now();
        for (let i = 0; i < keystrokes; i++) {
            bw_take_answer({ page: 'q0.html', index: 0, value: i % 2 === 0 ? 'a' : '' });
        }
        const spent = (performance.now() - start) / keystrokes;
        if (document.getElementById('bw_unfinished_menu').length < g_screen_number_list.length) {
            throw new Error('the menu does not list the unanswered screens');
        }
        if (typeof bw_run_store === 'function' && bw_kept_run(bw_run_keeper()).answers[0][0] !== (keystrokes % 2 === 0 ? '' : 'a')) {
            throw new Error('the run is not kept');
        }
        return spent;
    }, keystrokes);
    await page.close();
    return spent;
}

(async () => {
    const browser = await chromium.launch({ executablePath: process.env.BW_CHROMIUM || '/usr/bin/chromium', headless: true,
                                            args: ['--no-sandbox', '--disable-gpu'] });
    let met = true;
    for (const kept of [false, true]) {
        const figures = {};
        for (const n of [100, 1000, 4000]) {
            // The median of three rounds.
            const rounds = [];
            for (let r = 0; r < 3; r++) {
                rounds.push(await per_keystroke(browser, n, 20, kept));
            }
            figures[n] = rounds.sort((a, b) => a - b)[1];
            console.log(n + ' screens' + (kept ? ', run kept' : '') + ': ' + figures[n].toFixed(4) + ' ms per keystroke');
        }
        const ratio = figures[4000] / Math.max(figures[100], 1e-6);
        console.log('4,000 against 100 screens' + (kept ? ', run kept' : '') + ': ' + ratio.toFixed(1) + ' times (target below 4)');
        met = met && ratio < 4;
    }
    await browser.close();
    process.exit(met ? 0 : 1);
})().catch((error) => {
    console.log('ERROR: ' + (error && error.stack ? error.stack : error));
    process.exit(2);
});
