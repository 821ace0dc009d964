'use strict';
// A candidate takes the test a new author made in the editor (the main-job
// test's export, or its preview on the preview port): the right select
// button, "Paris" in the field, "Blue" from the menu, the drag item onto the
// shape, then Finish. Every control of the control bar and of the screen is
// the element found at its own centre. The exported test shows its own
// result; the preview's results page comes from the preview server and its
// text is printed for the test program to check.
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, screen_frame, shown, click, drag_to, type_into, centre, answers_reached } =
    require('./lib/run_helpers');

const args = arguments_of(process.argv);
const start_time = new Date('2026-12-14T09:00:00Z');
let step = 0;

async function picture(page, name) {
    step += 1;
    const number = String(step).padStart(2, '0');
    await page.screenshot({ path: path.join(args.shots, 'main_job_browser_' + args.name + '_' + number + '_' + name + '.png') });
}

// The controls of a frame that a person sees and may use: how many, and
// those where the element at the centre is not the control (nor inside it).
async function covered_controls(frame) {
    return frame.evaluate(() => {
        const selector = 'button, input, select, textarea, a[href], [onclick], .bw_answer, .bw_drag, .bw_control_item';
        const out = [];
        let seen = 0;
        for (const element of document.querySelectorAll(selector)) {
            const style = getComputedStyle(element);
            const box = element.getBoundingClientRect();
            if (style.visibility === 'hidden' || style.display === 'none' || box.width < 1 || box.height < 1 ||
                element.type === 'hidden') {
                continue;
            }
            const x = box.left + box.width / 2;
            const y = box.top + box.height / 2;
            if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) {
                continue;
            }
            seen += 1;
            const hit = document.elementFromPoint(x, y);
            if (hit !== element && !element.contains(hit)) {
                out.push((element.id || element.tagName) + ' under ' + (hit ? hit.id || hit.tagName : 'nothing'));
            }
        }
        return { seen, covered: out };
    });
}

// The bar's buttons, menu, slider and its line at least; the four
// answer objects and the drag item.
async function nothing_covered(page, screen, check, where) {
    for (const [name, frame, least] of [['control bar', control_frame(page), 6], ['screen', screen, 5]]) {
        const controls = await covered_controls(frame);
        check(controls.seen >= least, where + ', ' + name + ': only ' + controls.seen + ' controls seen');
        check(controls.covered.length === 0, where + ', ' + name + ': ' + controls.covered.join('; '));
    }
}

run(async (check) => {
    const { browser, page } = await launch_paused(start_time, { timezoneId: 'UTC' });
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(args.url);
    const q0 = await shown(page, 'q0.html');
    await picture(page, 'first_screen');
    check((await q0.locator('.bw_text').first().innerText()).indexOf('Which city is the capital of France?') >= 0,
          'the question: ' + await q0.locator('.bw_text').first().innerText());
    await nothing_covered(page, q0, check, 'before answering');

    await click(page, q0, '[data-bw-kind="button"] >> nth=0');
    await type_into(page, q0, '[data-bw-kind="field"]', 'Paris');
    await page.keyboard.press('Tab');
    const menu = q0.locator('[data-bw-kind="menu"]');
    await menu.focus();
    await menu.selectOption({ label: 'Blue' });
    const shape = await centre(q0, '[data-bw-kind="shape"]');
    await drag_to(page, q0, '[data-bw-kind="drag"]', shape.x, shape.y);
    // The drag item comes to rest on its target: the pages' animation runs
    // on the paused clock.
    await page.clock.runFor(2000);
    await answers_reached(page);
    await picture(page, 'answered');
    await nothing_covered(page, q0, check, 'answered');

    await click(page, control_frame(page), '#bw_finish_button');
    if (args.mode === 'export') {
        const view = page.locator('#bw_result_view');
        await until(() => view.isVisible(), 'the result');
        const text = await view.innerText();
        const html = await view.innerHTML();
        console.log('RESULT:' + text.replace(/\s+/g, ' '));
        for (const part of JSON.parse(args.expect)) {
            check(text.indexOf(part) >= 0, 'the result shows ' + JSON.stringify(part) + ' in ' + JSON.stringify(text));
        }
        const left = html.match(/__[A-Za-z][A-Za-z0-9_]*__/);
        check(!left, 'the result holds ' + (left && left[0]));
        check(!/(^|\n)\s*:/.test(text) && text.indexOf('::') < 0, 'a label is missing in ' + JSON.stringify(text));
        await picture(page, 'result');
        const controls = await covered_controls(control_frame(page));
        check(controls.covered.length === 0, 'control bar under the result: ' + controls.covered.join('; '));
    } else {
        const end = await shown(page, 'end_exam.html');
        await picture(page, 'results_page');
        console.log('RESULTS_HTML_BEGIN' + await end.content() + 'RESULTS_HTML_END');
        const controls = await covered_controls(end);
        check(controls.covered.length === 0, 'results page: ' + controls.covered.join('; '));
    }
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
