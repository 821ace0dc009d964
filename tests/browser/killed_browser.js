'use strict';
// Run by hand, not by CTest (session restore needs a browser with a window):
// how much of a run comes back when the candidate's browser is killed
// outright. The every-kind test is built by the real bw4build and served from
// 127.0.0.1 (helpers/built_test_server.cpp); for each kill a chromium with a
// window on a private Xvfb display, on a fresh profile set to go on where it
// left off, starts the run and answers at a steady pace (a letter a second
// into the first field of the screen in hand, the other screen every sixth
// second), is killed with its whole process group at a time from --first to
// --last seconds into the answers, spread over --kills kills, and is started
// again on its profile with its session restored. Each kill prints what came
// back: the screen, each screen's answer, and the seconds of answers lost
// (from the first answer not back to the kill); the end prints the summary.
//
//   node killed_browser.js [--kills 20] [--first 1] [--last 30] [--store tab]
//       [--server ../../build/bin/built_test_server] [--shots ../../build/screenshots]
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { arguments_of, run, mark_screen_loads } = require('./lib/browser');
const { line_matching, start_xvfb, start_chromium, kill_chromium, remove_profile, new_profile, restore_chosen,
        tab_of, text_of } = require('./lib/restored_browser');
const { until, control_frame, shown, click, type_into, sign_in_and_start } = require('./lib/run_helpers');

const args = arguments_of(process.argv);
const kills = Number(args.kills || 20);
const first = Number(args.first || 1);
const last = Number(args.last || 30);
const build_bin = path.join(__dirname, '..', '..', 'build', 'bin');
const server_path = args.server || path.join(build_bin, 'built_test_server');
const shots = args.shots || path.join(__dirname, '..', '..', 'build', 'screenshots');
const letters = 'abcdefghijklmnopqrstuvwxyz';
// The two screens answered in turn, by their page, their place in the run
// and a field of theirs that takes letters.
const screens = [{ page: 'q0.html', index: 0, field: '#bwe4' }, { page: 'q1.html', index: 1, field: '#bwe1' }];

async function start_site() {
    const server = spawn(server_path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    const m = await line_matching(server.stdout, /^url (\S+)\n/m, 'the built test\'s address');
    return { server, url: m[1] };
}

// With --store tab the pages find no IndexedDB: the tab's store alone keeps
// the run, as in the exports before it was kept in both.
function hide_disk_store() {
    Object.defineProperty(window, 'indexedDB', { value: undefined });
}

function state_key(state) {
    return state.page + ' ' + state.typed.join(',');
}

// The letters typed so far on screen s as its kept answer holds them: the
// longest string of the answer that the letters typed there begin with.
function typed_back(answer) {
    let longest = 0;
    JSON.stringify(answer, (key, value) => {
        if (typeof value === 'string' && value.length > longest && letters.repeat(4).startsWith(value)) {
            longest = value.length;
        }
        return value;
    });
    return longest;
}

// Answers a letter a second until the browser is killed; each state the run
// has been in goes into states with the time it was made (the action's end),
// the one in hand when the kill came marked in_flight.
async function answer_steadily(page, states, stop) {
    let on = 0;
    let focused = false;
    for (let step = 1; !stop.killed; step++) {
        const due = states[0].at + step * 1000;
        while (Date.now() < due && !stop.killed) {
            await new Promise((resolve) => setTimeout(resolve, Math.min(50, due - Date.now())));
        }
        if (stop.killed) {
            return;
        }
        const before = states[states.length - 1];
        const next = { page: before.page, typed: before.typed.slice(), at: 0, in_flight: true };
        states.push(next);
        if (step % 6 === 0) {
            on = 1 - on;
            next.page = screens[on].page;
            await click(page, control_frame(page), on === 1 ? '#bw_forward_button' : '#bw_back_button');
            await shown(page, screens[on].page);
            focused = false;
        } else {
            next.typed[on] += 1;
            const letter = letters[(next.typed[on] - 1) % letters.length];
            const frame = await shown(page, screens[on].page);
            if (focused) {
                await page.keyboard.type(letter);
            } else {
                // The click that gives the field the focus may put the
                // caret inside its text: the letter goes at its end.
                await type_into(page, frame, screens[on].field, '');
                await page.keyboard.press('End');
                await page.keyboard.type(letter);
                focused = true;
            }
        }
        next.at = Date.now();
        next.in_flight = stop.killed;
    }
}

// One kill at at seconds into the answers: what came back.
async function one_kill(url, display, at, n) {
    const profile = new_profile();
    let browser = null;
    const outcome = { at };
    try {
        browser = await start_chromium(display, profile);
        const context = browser.browser.contexts()[0];
        await context.addInitScript(mark_screen_loads);
        if (args.store === 'tab') {
            await context.addInitScript(hide_disk_store);
        }
        const page = await context.newPage();
        await page.goto(url);
        await sign_in_and_start(page, 'Cy');
        const states = [{ page: screens[0].page, typed: [0, 0], at: Date.now(), in_flight: false }];
        const stop = { killed: false };
        const answering = answer_steadily(page, states, stop).catch(() => null);
        await new Promise((resolve) => setTimeout(resolve, states[0].at + at * 1000 - Date.now()));
        stop.killed = true;
        const killed_at = Date.now();
        // On a loaded machine the kill may come later than asked.
        outcome.after = (killed_at - states[0].at) / 1000;
        await kill_chromium(browser);
        browser = null;
        // An action cut off by the kill may wait long for a page that is gone.
        await Promise.race([answering, new Promise((resolve) => setTimeout(resolve, 2000))]);
        const made = states.filter((s) => !s.in_flight);
        const at_kill = made[made.length - 1];
        outcome.at_kill = state_key(at_kill);
        outcome.answers = made.length - 1;

        restore_chosen(profile);
        browser = await start_chromium(display, profile);
        const tab = await until(() => tab_of(browser.browser, url), 'the restored tab', 60000).catch(() => null);
        const control = tab && await until(() => control_frame(tab), 'the control page', 30000).catch(() => null);
        const started = control && await until(() => control.evaluate(() => bw_run.started), 'the run', 30000)
            .catch(() => false);
        if (!started) {
            outcome.back = tab ? 'the tab without a run' : 'no tab';
            outcome.lost = (killed_at - states[0].at) / 1000;
            return outcome;
        }
        const back = {
            page: await control.evaluate(() => bw_run.page),
            typed: await Promise.all(screens.map((s) => control.evaluate((i) => g_screen_user_answers[i], s.index)
                .then(typed_back))),
        };
        outcome.back = state_key(back);
        outcome.left = await text_of(control, 'bw_count_down');
        // The screen the candidate was moving to when the kill came counts too.
        const in_flight = states.find((s) => s.in_flight);
        outcome.screen_back = back.page === at_kill.page || (!!in_flight && back.page === in_flight.page);
        // The latest state the run was in that came back; answers made after
        // it are lost. One in flight at the kill that came back counts as kept.
        let j = -1;
        states.forEach((s, k) => {
            if (state_key(s) === state_key(back)) {
                j = k;
            }
        });
        if (j < 0) {
            outcome.lost = (killed_at - states[0].at) / 1000;
            outcome.whole = false;
        } else {
            const lost_from = states.slice(j + 1).find((s) => !s.in_flight);
            outcome.lost = lost_from ? (killed_at - lost_from.at) / 1000 : 0;
            outcome.whole = !lost_from;
        }
        await tab.screenshot({ path: path.join(shots, 'killed_browser_' + n + '.png') }).catch(() => null);
        return outcome;
    } finally {
        if (browser) {
            await kill_chromium(browser);
        }
        await remove_profile(profile);
    }
}

run(async (check) => {
    fs.mkdirSync(shots, { recursive: true });
    const site = await start_site();
    const x = await start_xvfb();
    const outcomes = [];
    try {
        for (let n = 0; n < kills; n++) {
            const at = kills === 1 ? first : Math.round(first + n * (last - first) / (kills - 1));
            const outcome = await one_kill(site.url, x.display, at, n + 1);
            outcomes.push(outcome);
            console.log('kill ' + (n + 1) + ' at ' + outcome.after.toFixed(1) + ' s: ' + outcome.answers + ' answers made, at the kill ' +
                        outcome.at_kill + '; back: ' + outcome.back + (outcome.whole ? ' (whole)' : '') +
                        '; screen ' + (outcome.screen_back ? 'back' : 'not back') + '; ' + outcome.lost.toFixed(1) +
                        ' s of answers lost; ' + (outcome.left || '') + ' left');
        }
    } finally {
        x.server.kill('SIGTERM');
        site.server.stdin.end();
    }
    const whole = outcomes.filter((o) => o.whole).length;
    const screen_back = outcomes.filter((o) => o.screen_back).length;
    const most = Math.max(...outcomes.map((o) => o.lost));
    const lost = outcomes.map((o) => o.lost).sort((a, b) => a - b);
    console.log('in ' + whole + ' of ' + kills + ' kills the run came back whole; the screen in hand came back in ' +
                screen_back + ' of ' + kills + '; at most ' + most.toFixed(1) + ' s of answers were lost (median ' +
                lost[Math.floor(lost.length / 2)].toFixed(1) + ' s)');
    check(outcomes.length === kills, 'every kill was made');
});
