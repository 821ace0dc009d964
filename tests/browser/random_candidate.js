'use strict';
// A seeded random candidate. With --control, many runs against the built
// control page's own scoring code in node: each run's answers (hostile text
// among them) are scored and written into the posted run data as the page
// does, and the runs go to --out for the test program to score with the
// result calculation. With --url, a few runs in chromium against the preview
// server: answered through the screens, finished, and the results page must
// show the page's own total and no score mismatch.
const fs = require('fs');
const vm = require('vm');
const { arguments_of, run } = require('./lib/browser');

const args = arguments_of(process.argv);
const seed = Number(args.seed || 58);
const runs = Number(args.runs || 1);

// mulberry32: the same runs for the same seed.
function random_source(s) {
    let a = s >>> 0;
    return function () {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// Text that could break the posted record or be read as an escape word, and
// text the scoring treats specially (white space, case, quotes, numbers).
const pieces = ['<', '>', '&', '&lt;', '</qalist>', '<qalist>', '</palist>', '<palist>[2]</palist>', '</bwdata>',
                '__bw_comma__', '1__bw_comma__5', '__bw_', '__bw_b__', '__bw_lt__', '__bw_d_quote__', '__bw_return__',
                '_', '__', 'bw_', '"', "'", ',', ' ', '  ', '+', '\n', '\t', '\u0085', '\u00a0', '\ufeff',
                '\u{1F600}', '\u{1D11E}', '\u{10570}', 'İ', 'Σ', 'ς', 'Paris', 'paris', 'a', 'b', '-', '.', '0', '1',
                '15', '3.14', '%', '%26', '=', '\\', '[', ']', '],[', '[2]', '[]'];

function pick(rand, list) {
    return list[Math.floor(rand() * list.length)];
}

function pieces_text(rand, count) {
    let t = '';
    for (let k = 0; k < count; k++) {
        t += pick(rand, pieces);
    }
    return t;
}

// An entry field's answer: empty, an accepted answer, one with hostile text
// around it, a run of pieces, or 3,000 characters of them.
function field_answer(rand, type, accepted) {
    const r = rand();
    const good = accepted.length > 0 ? String(pick(rand, accepted)).replace(/^\[CS\]/, '').replace(/^DP\d:/, '') : 'x';
    if (r < 0.1) {
        return '';
    }
    if (r < 0.3) {
        return good;
    }
    if (r < 0.5) {
        return pieces_text(rand, 1) + good + pieces_text(rand, 1);
    }
    if (r < 0.85) {
        return pieces_text(rand, 1 + Math.floor(rand() * 6));
    }
    let long = '';
    while (long.length < 3000) {
        long += pick(rand, pieces);
    }
    return long.slice(0, 3000);
}

// The accepted answers of a field: its correct-answer entry from position 2.
function accepted_of(correct) {
    return Array.isArray(correct) ? correct.slice(2).map(String).filter((t) => t !== '') : [];
}

function answer_of(rand, type, marks, correct) {
    if (type === 1 || type === 2) {
        return rand() < 0.5 ? 1 : 0;
    }
    if (type === 3) {
        return Math.floor(rand() * 3);
    }
    if (type === 11) {
        return Math.floor(rand() * Math.max(1, (marks || []).length));
    }
    if (type === 10) {
        return Math.floor(rand() * Math.max(1, (marks || []).length - 2)) - 1;
    }
    if (type >= 4 && type <= 9) {
        return field_answer(rand, type, accepted_of(correct));
    }
    return 0;
}

// The control page's script, run in node with just enough of a window.
function control_context(file) {
    const html = fs.readFileSync(file, 'utf8');
    const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    const code = scripts.find((s) => s.indexOf('function bw_all_scores') >= 0);
    if (!code) {
        throw new Error('no scoring code in ' + file);
    }
    const context = vm.createContext({ window: {}, document: { getElementById: () => null }, console });
    vm.runInContext(code + '\n;this.bw_page = {' +
        'scores: bw_all_scores, data: bw_run_data, run: bw_run,' +
        'types: () => g_element_types_list, marks: () => g_screen_marks_list, correct: () => g_screen_correct_answers,' +
        'answers: () => g_screen_user_answers, pre_types: () => g_pre_screen_types_list,' +
        'pre_answers: () => g_pre_screen_user_answers, confidence: () => g_screen_confidence,' +
        'times: () => g_screen_times, numbers: () => g_screen_number_list};', context);
    return context.bw_page;
}

// One run's answers, ratings and times, set where the page keeps them.
function random_run(page, rand) {
    const types = page.types();
    const marks = page.marks();
    const correct = page.correct();
    page.answers().forEach((answers, s) => {
        (answers || []).forEach((a, i) => {
            answers[i] = answer_of(rand, Number((types[s] || [])[i]), (marks[s] || [])[i], (correct[s] || [])[i]);
        });
    });
    const pre_types = page.pre_types();
    page.pre_answers().forEach((answers, k) => {
        (answers || []).forEach((a, i) => {
            answers[i] = answer_of(rand, Number((pre_types[k] || [])[i]), [0, 0, 0], []);
        });
    });
    const confidence = page.confidence();
    confidence.forEach((c, s) => { confidence[s] = Math.floor(rand() * 5) - 1; });
    const times = page.times();
    times.forEach((t, s) => { times[s] = Math.floor(rand() * 100000); });
}

function node_runs() {
    const out = [];
    for (let k = 0; k < runs; k++) {
        // A fresh page for every run, as a candidate gets.
        const page = control_context(args.control);
        const rand = random_source(seed * 100003 + k);
        random_run(page, rand);
        const scores = page.scores();
        out.push({ run: k, order: page.numbers().map(Number), scores: scores, data: page.data(scores) });
    }
    fs.writeFileSync(args.out, JSON.stringify(out));
}

// Through the screens in chromium: each element is answered by the mouse or
// the keyboard, and each answer is waited for at the control page before the
// next, so that what is finished is what was answered.
const { until, control_frame, shown, click, answers_reached } = require('./lib/run_helpers');

// The screen shown now; a preparation screen gets an answer in every element,
// as it asks before the test starts.
async function answer_screen(page, control, screen, rand, preparation) {
    const load = await control.evaluate(() => bw_load_screen());
    const keeps = preparation ? 'g_pre_screen_user_answers' : 'g_screen_user_answers';
    const at = await control.evaluate(() => bw_run.position - (bw_is_prep_position(bw_run.position) ? 0 : bw_run.prep_count));
    const s = preparation ? at : await control.evaluate(() => bw_screen_of(bw_run.position));
    const correct = preparation ? [] : await control.evaluate((s) => g_screen_correct_answers[s] || [], s);
    const kept = (i) => control.evaluate(([name, s, i]) => JSON.stringify(window[name][s][i]), [keeps, s, i]);
    let selected = 0;
    for (let i = 0; i < load.ids.length; i++) {
        const id = '#' + load.ids[i];
        const type = load.types[i];
        const before = await kept(i);
        if (type === 1 || type === 2) {
            // No click beyond the screen's most selections: it would change nothing.
            if (rand() < 0.5 && (load.max_selections <= 0 || selected < load.max_selections)) {
                await click(page, screen, id);
                await until(async () => (await kept(i)) !== before, 'the answer of ' + id);
                selected++;
            }
        } else if (type === 3) {
            if (rand() < 0.7) {
                await click(page, screen, id + (rand() < 0.5 ? '_true' : '_false'));
                await until(async () => (await kept(i)) !== before, 'the answer of ' + id);
            }
        } else if (type === 11) {
            const count = await screen.locator(id + ' option').count();
            const index = preparation ? 1 + Math.floor(rand() * (count - 1)) : Math.floor(rand() * count);
            await screen.locator(id).selectOption({ index: index });
            await until(async () => (await kept(i)) === JSON.stringify(index), 'the choice of ' + id);
        } else if (type >= 4 && type <= 9) {
            let text = field_answer(rand, type, accepted_of(correct[i]));
            if (preparation) {
                // Never blank, so that the test can start.
                text = '</palist>' + text;
            }
            await screen.locator(id).fill(text);
            // A number field keeps only what it accepts.
            await until(async () => (await kept(i)) === JSON.stringify(await screen.locator(id).inputValue()),
                        'the text of ' + id);
        }
    }
}

async function browser_runs(check) {
    const { launch } = require('./lib/browser');
    const browser = await launch();
    const page = await browser.context.newPage();
    page.on('dialog', (dialog) => dialog.accept());
    const mismatch = 'The score of this screen was not the one reported';
    for (let k = 0; k < runs; k++) {
        const rand = random_source(seed * 100003 + k);
        await page.goto(args.url);
        const control = control_frame(page);
        let screen = await shown(page, 'p0.html');
        await answer_screen(page, control, screen, rand, true);
        await click(page, screen, '.bw_start_button');
        const order = await control.evaluate(() => bw_run.order.slice());
        screen = await shown(page, 'q' + order[0] + '.html');
        for (let p = 0; p < order.length; p++) {
            await answer_screen(page, control, screen, rand, false);
            if (p + 1 < order.length) {
                await click(page, control, '#bw_forward_button');
                screen = await shown(page, 'q' + order[p + 1] + '.html');
            }
        }
        const own = await control.evaluate(() => {
            let score = 0;
            bw_all_scores().forEach((r, s) => { if (bw_run.order.indexOf(s) >= 0) { score += r[2]; } });
            return bw_hundredths(score);
        });
        await answers_reached(page);
        await click(page, control, '#bw_finish_button');
        const results = await shown(page, 'end_exam.html');
        const text = await results.evaluate(() => document.body.innerText);
        const total = await results.evaluate(() => {
            const b = document.querySelector('.bw_result_summary b');
            return b ? b.textContent : null;
        });
        check(text.indexOf(mismatch) < 0, 'run ' + k + ': a screen score differs: ' + text);
        check(total === own, 'run ' + k + ': the result shows ' + total + ', the page scored ' + own);
    }
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
}

if (args.control) {
    node_runs();
} else {
    run(browser_runs);
}
