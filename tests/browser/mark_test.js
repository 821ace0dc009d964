'use strict';
// Marking, shown answers, feedback rules, pause, a survey's marking and the
// preview control page, on the every-kind test with a feedback screen added
// (pages q0, q1 every kind, q2 feedback, q3), served as a preview.
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, centre, click, drag_to, type_into, answers_reached, sign_in_and_start } =
    require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');

async function visible(frame, selector) {
    return frame.locator(selector).evaluate((n) => getComputedStyle(n).visibility === 'visible');
}

const control_answers = (control) => control.evaluate(() => JSON.stringify(g_screen_user_answers[1]));

// The candidate's answers of the every-kind page, as in a taken test, and as
// the control page keeps them (the second drag item, added here, unplaced).
const every_kind_answers = '[1,0,1,1,3,"Pariss","15",0,-1]';
async function answer_every_kind(page, check, q1, control) {
    await click(page, q1, '#bwb1');
    await click(page, q1, '#bwh1_20_70');
    await click(page, q1, '#bwtf1_true');
    await q1.locator('#bwm1').selectOption({ index: 3 });
    await type_into(page, q1, '#bwe1', 'Pariss');
    await type_into(page, q1, '#bwe2', '15');
    await drag_to(page, q1, '#bwd1', 400, 370);
    await answers_reached(page);
    check((await control_answers(control)) === every_kind_answers, 'the answers at the control page: ' +
          await control_answers(control));
}

// One drag item per target, as in the editor's preview: a target another item
// sits on refuses the drop and the item goes home.
async function two_drags(page, check, q1, control) {
    const home = await centre(q1, '#bwd2');
    const placed = async (id, x, y) => {
        const c = await centre(q1, id);
        return Math.abs(c.x - x) < 2 && Math.abs(c.y - y) < 2;
    };
    const answer = async () => control.evaluate(() => g_screen_user_answers[1][8]);
    await drag_to(page, q1, '#bwd2', 400, 370);
    await answers_reached(page);
    check((await answer()) === -1 && (await placed('#bwd2', home.x, home.y)), 'a taken target refuses a second drag item');
    check(await placed('#bwd1', 400, 370), 'the first drag item keeps its target');
    await drag_to(page, q1, '#bwd2', 550, 370);
    await answers_reached(page);
    check((await answer()) === 1 && (await placed('#bwd2', 550, 370)), 'a free target takes the second drag item');
    await drag_to(page, q1, '#bwd2', 400, 370);
    await answers_reached(page);
    check((await answer()) === -1 && (await placed('#bwd2', home.x, home.y)), 'moved onto a taken target, the item goes home');
    await drag_to(page, q1, '#bwd1', 400, 370);
    await answers_reached(page);
    check((await control_answers(control)) === every_kind_answers && (await placed('#bwd1', 400, 370)),
          'an item dropped again on its own target keeps it');
}

// The page's drops against the editor's rows: the first free target of the
// item's list that it meets, edges included. The second item lists the left
// box (340, 340, 120 by 60) and the right box (490, 340, 120 by 60); the
// first item the left box, and the right one at state 0. Each drop lets go
// with the item's left edge at x, its top at 350.
async function drop_rows(page, check, q1, control) {
    const screen = await q1.locator('#bw_screen').boundingBox();
    const drop_at = async (id, x) => {
        const box = await q1.locator(id).boundingBox();
        const c = await centre(q1, id);
        await drag_to(page, q1, id, c.x + screen.x + x - box.x, c.y + screen.y + 350 - box.y);
        await answers_reached(page);
    };
    const answers = () => control.evaluate(() => [g_screen_user_answers[1][7], g_screen_user_answers[1][8]]);
    const width = (await q1.locator('#bwd2').boundingBox()).width;
    const rows = [
        // [what, item, left edge, answers of the first and second item after]
        ['the first item holds the left box', '#bwd1', 380, [0, -1]],
        ['over both, the held box refused', '#bwd2', 425, [0, 1]],
        ['right edge touches the right box', '#bwd2', 610, [0, 1]],
        ['one pixel off', '#bwd2', 611, [0, -1]],
        ['the first item nowhere', '#bwd1', 10, [-1, -1]],
        ['over both takes the first', '#bwd2', 425, [-1, 0]],
        ['left edge touches the left box', '#bwd2', 340 - width, [-1, 0]],
        ['over the right box only', '#bwd2', 500, [-1, 1]],
        ['the first item over its state-0 box only', '#bwd1', 500, [-1, 1]],
        ['nowhere', '#bwd2', 10, [-1, -1]],
        ['back as it was', '#bwd1', 380, [0, -1]],
    ];
    for (const [what, id, x, want] of rows) {
        await drop_at(id, x);
        const got = await answers();
        check(JSON.stringify(got) === JSON.stringify(want), 'drop row "' + what + '": ' + JSON.stringify(got));
    }
}

// Marks lie over their neighbours (the first button's score display over the
// second button) but take no clicks.
async function answer_under_marks(page, check, q1, control) {
    await click(page, q1, '#bwh1_20_70');
    await answers_reached(page);
    await click(page, control, '#bw_mark_button');
    await until(() => visible(q1, '#bwb1_tick'), 'the marks');
    const over = await q1.evaluate(() => {
        const b2 = document.getElementById('bwb2').getBoundingClientRect();
        const shade = document.querySelector('#bwb1_score .bw_score_shade').getBoundingClientRect();
        const x = b2.left + b2.width / 2;
        const y = b2.top + b2.height / 2;
        return x >= shade.left && x <= shade.right && y >= shade.top && y <= shade.bottom;
    });
    check(over, 'the first button\'s score display lies over the second button');
    await click(page, q1, '#bwb2');
    await answers_reached(page);
    check((await control.evaluate(() => g_screen_user_answers[1][1])) === 1, 'a button under a score display takes its click');
}

// Each element: its tick (true), cross (false) or nothing (null), and the
// score its display shows; hand-worked from the fixture's marks.
const marked = [
    ['bwb1', true, 100], ['bwb2', null, 0], ['bwh1_20_70', true, 100], ['bwtf1', true, 100],
    ['bwm1', false, 0], ['bwe1', true, 100], ['bwe2', true, 100], ['bwd1', true, 100]];

async function check_marks(page, check, q1, control) {
    const size = await control.evaluate(() => g_options[28]);
    for (const [id, tick, score] of marked) {
        check((await visible(q1, '#' + id + '_tick')) === (tick === true), id + ' tick');
        check((await visible(q1, '#' + id + '_cross')) === (tick === false), id + ' cross');
        const bar = await q1.evaluate((id) => {
            const box = document.getElementById(id + '_score');
            const node = document.getElementById(id);
            const frame = box.querySelector('.bw_score_frame');
            return { shown: getComputedStyle(box).visibility === 'visible', score: box.getAttribute('data-bw-score'),
                     percent: Number(box.getAttribute('data-bw-percent')),
                     fill: box.querySelector('.bw_score_bar').style.width,
                     dx: parseInt(frame.style.left, 10) - parseInt(node.style.left, 10) - parseInt(node.style.width, 10),
                     dy: parseInt(frame.style.top, 10) - parseInt(node.style.top, 10),
                     width: parseInt(frame.style.width, 10), height: parseInt(frame.style.height, 10),
                     value: box.querySelector('.bw_score_value').textContent };
        }, id);
        check(bar.shown && bar.score === String(score), id + ' bar score ' + JSON.stringify(bar));
        check(bar.fill === Math.round((size[0] - 2) * bar.percent / 10000) + 'px', id + ' bar fill ' + bar.fill);
        if (id !== 'bwd1') {
            // To the right of the element, as the score display of type 2 sits.
            check(bar.dx === size[2] && bar.dy === size[3] && bar.width === size[0] && bar.height === size[1],
                  id + ' bar placed ' + JSON.stringify(bar));
        }
    }
    const overall = await q1.evaluate(() => {
        const box = document.getElementById('overall_score_score');
        return { shown: getComputedStyle(box).visibility === 'visible', score: box.getAttribute('data-bw-score'),
                 value: box.querySelector('.bw_score_value').textContent,
                 fill: box.querySelector('.bw_score_bar').style.width,
                 full: box.querySelector('.bw_score_bar').getAttribute('data-bw-full-width') };
    });
    // 6.00 scored against the screen's 4.50 without a limit: a full bar.
    check(overall.shown && overall.score === '600' && overall.value === '6.00' && overall.fill === overall.full + 'px',
          'the overall score ' + JSON.stringify(overall));
}

async function show_answers(page, check, q1, control) {
    await click(page, control, '#bw_show_answer_button');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Paris'), 'the correct answers');
    const state = async () => q1.evaluate(() => ({
        b1: document.getElementById('bwb1').classList.contains('bw_selected'),
        b2: document.getElementById('bwb2').classList.contains('bw_selected'),
        hotspot: document.getElementById('bwh1_20_70').style.opacity,
        tf: document.getElementById('bwtf1_true').classList.contains('bw_selected'),
        menu: document.getElementById('bwm1').selectedIndex,
        e1: document.getElementById('bwe1').value,
        e2: document.getElementById('bwe2').value,
        locked: document.getElementById('bwe1').disabled }));
    const correct = await state();
    check(JSON.stringify(correct) === JSON.stringify({ b1: true, b2: false, hotspot: '0.7', tf: true, menu: 1, e1: 'Paris',
                                                       e2: '10', locked: true }), 'the correct answers ' + JSON.stringify(correct));
    const drag = await centre(q1, '#bwd1');
    check(Math.abs(drag.x - 400) < 2 && Math.abs(drag.y - 370) < 2, 'the drag sits on its target');
    check(!(await visible(q1, '#bwb1_tick')), 'showing answers puts the marks away');
    await page.screenshot({ path: path.join(args.shots, 'runner_answers_shown.png') });
    // Nothing can be answered meanwhile.
    await click(page, q1, '#bwb2');
    check(!(await q1.locator('#bwb2').evaluate((n) => n.classList.contains('bw_selected'))), 'a shown screen takes no answer');
    check((await control_answers(control)) === every_kind_answers,
          'the candidate\'s answers are kept: ' + await control_answers(control));
    await click(page, control, '#bw_show_answer_button');
    await until(() => q1.evaluate(() => document.getElementById('bwe1').value === 'Pariss'), 'the own answers');
    const own = await state();
    check(JSON.stringify(own) === JSON.stringify({ b1: true, b2: false, hotspot: '0.7', tf: true, menu: 3, e1: 'Pariss',
                                                   e2: '15', locked: false }), 'the own answers come back ' + JSON.stringify(own));
}

// The feedback screen: which texts each set of answers shows.
const feedback_sets = [
    [false, false, 'BCF'],
    [true, false, 'BEF'],
    [false, true, 'BCDEF'],
    [true, true, 'ADF']];

async function shown_texts(q2) {
    return q2.evaluate(() => ['A', 'B', 'C', 'D', 'E', 'F', 'G']
        .filter((l) => getComputedStyle(document.getElementById('bwt' + l)).visibility === 'visible').join(''));
}

// Each click toggles one answer: the click is done once the control page
// keeps the change.
async function set_buttons(page, check, q2, control, b1, b2) {
    const answers = () => control.evaluate(() => JSON.stringify(g_screen_user_answers));
    for (const [id, on] of [['#bwb1', b1], ['#bwb2', b2]]) {
        if ((await q2.locator(id).evaluate((n) => n.classList.contains('bw_selected'))) !== on) {
            const before = await answers();
            await click(page, q2, id);
            await answers_reached(page);
            check((await answers()) !== before, 'the answer of ' + id + ' at the control page');
            // A style without a selected image keeps showing its first.
            const first = () => q2.locator(id + ' img').evaluate((i) => i.complete && i.naturalWidth > 0 &&
                                                                      /1\.png$/.test(i.getAttribute('src')));
            check(await until(first, 'the first image', 5000).catch(() => false), id + ' lost its image');
        }
    }
}

async function feedback(page, check, q2, control) {
    check((await shown_texts(q2)) === '', 'the build hides the linked texts');
    for (const [b1, b2, expected] of feedback_sets) {
        await set_buttons(page, check, q2, control, b1, b2);
        check((await shown_texts(q2)) === '', 'a new answer puts the feedback away');
        await click(page, control, '#bw_mark_button');
        await until(async () => (await shown_texts(q2)) !== '', 'the feedback');
        const texts = await shown_texts(q2);
        check(texts === expected, 'b1 ' + b1 + ', b2 ' + b2 + ' shows ' + texts + ', not ' + expected);
    }
    await page.screenshot({ path: path.join(args.shots, 'runner_feedback_shown.png') });
    // Without the rules that always hold, the fallback shows when none holds.
    await control.evaluate(() => {
        g_screen_feedback_criteria[2] = g_screen_feedback_criteria[2].filter((r) => [2, 3].indexOf(Number(r[0])) >= 0 || Number(r[1]) === 3);
    });
    await set_buttons(page, check, q2, control, true, false);
    await click(page, control, '#bw_mark_button');
    await until(async () => (await shown_texts(q2)) !== '', 'the fallback');
    check((await shown_texts(q2)) === 'G', 'the fallback alone: ' + await shown_texts(q2));
    // A survey shows no scores; its feedback still shows.
    await control.evaluate(() => { g_options[8] = 1; });
    await set_buttons(page, check, q2, control, false, false);
    await click(page, control, '#bw_mark_button');
    await until(async () => (await shown_texts(q2)) !== '', 'the survey\'s feedback');
    check(!(await visible(q2, '#bwb1_cross')) && !(await visible(q2, '#bwb1_score')) && !(await visible(q2, '#overall_score_score')),
          'a survey shows no ticks, crosses or scores');
    await control.evaluate(() => { g_options[8] = 0; });
}

async function pause(page, check, q2, control) {
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_pause_button');
    await until(() => q2.locator('#bw_pause_cover').isVisible(), 'the cover');
    check((await q2.locator('#bw_pause_cover').textContent()) === 'The test is paused.', 'the pause text');
    await page.screenshot({ path: path.join(args.shots, 'runner_paused.png') });
    const before = await control.locator('#bw_count_down').textContent();
    await page.clock.runFor(120000);
    check((await control.locator('#bw_count_down').textContent()) === before, 'the count-down stands still: ' + before);
    await click(page, control, '#bw_forward_button');
    check((await control.evaluate(() => bw_run.page)) === 'q2.html', 'a paused test does not move');
    await click(page, q2, '#bw_pause_cover');
    await until(() => control.evaluate(() => !bw_run.paused), 'the resume');
    check(!(await q2.locator('#bw_pause_cover').isVisible()), 'resuming uncovers the screen');
    await page.clock.runFor(2000);
    const after = await control.locator('#bw_count_down').textContent();
    check(after !== before, 'the count-down goes on: ' + before + ' then ' + after);
}

async function preview_page(page, check) {
    await page.evaluate(() => { document.getElementById('bw_control_frame').src = 'control_preview.html'; });
    const control = await until(() => {
        const f = control_frame(page);
        return f && f.url().endsWith('/control_preview.html') ? f : null;
    }, 'the preview control page');
    await until(() => control.evaluate(() => typeof bw_run !== 'undefined' && bw_run.started), 'the preview run');
    const items = await control.evaluate(() => ['bw_finish_button', 'bw_mark_button', 'bw_show_answer_button', 'bw_pause_button']
        .map((id) => !!document.getElementById(id)));
    check(JSON.stringify(items) === '[true,true,true,false]', 'the preview offers finish, mark and show answers, no pause: ' + items);
    check((await control.evaluate(() => bw_run.deadline)) === 0, 'the preview has no time limit');
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' });
    await page.goto(args.url);
    const control = control_frame(page);
    await sign_in_and_start(page, 'Ed');
    await click(page, control, '#bw_forward_button');
    const q1 = await shown(page, 'q1.html');
    await answer_every_kind(page, check, q1, control);
    await two_drags(page, check, q1, control);
    await drop_rows(page, check, q1, control);
    await click(page, control, '#bw_mark_button');
    await until(() => visible(q1, '#bwb1_tick'), 'the marks');
    await check_marks(page, check, q1, control);
    await page.screenshot({ path: path.join(args.shots, 'runner_marked_screen.png') });
    await show_answers(page, check, q1, control);
    await answer_under_marks(page, check, q1, control);

    await click(page, control, '#bw_forward_button');
    const q2 = await shown(page, 'q2.html');
    await feedback(page, check, q2, control);
    await pause(page, check, q2, control);
    await preview_page(page, check);
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
