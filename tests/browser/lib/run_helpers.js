'use strict';
// Steps of a scripted candidate in a built test: the screen and control
// frames, waiting for a page to be shown and loaded, clicks and drags by mouse.

function screen_frame(page) {
    return page.frames().find((f) => f.name() === 'bw_screen_frame');
}

function control_frame(page) {
    return page.frames().find((f) => f.name() === 'bw_control_frame');
}

// Polls a condition from node: the pages run under a paused fake clock, so
// nothing that waits on the pages' own timers would ever see it change.
async function until(condition, what, timeout_ms) {
    const end = Date.now() + (timeout_ms || 60000);
    for (;;) {
        try {
            const value = await condition();
            if (value) {
                return value;
            }
        } catch (e) {
            // A frame that is navigating cannot answer yet.
        }
        if (Date.now() > end) {
            throw new Error('timed out waiting for ' + what);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// Waits until the screen frame shows name (whatever its query), loaded; a
// test screen also has to hold its elements' answers from the control page
// (see launch), or a click right after would fall on elements that take no
// answer yet.
async function shown(page, name) {
    const screen = /^[pq][0-9]+\.html$/.test(name);
    return until(async () => {
        const frame = screen_frame(page);
        if (!frame || !frame.url().split('?')[0].endsWith('/' + name)) {
            return null;
        }
        // A preview's posted results page is followed by the same page by a
        // plain request, which names the run.
        if (name === 'end_exam.html' && frame.url().indexOf('?bwrun=') < 0 && await page.evaluate(() => !!window.g_run_token)) {
            return null;
        }
        const ready = await frame.evaluate((screen) => document.readyState === 'complete' &&
                                           (!screen || window.bw_test_loaded === true), screen);
        return ready ? frame : null;
    }, name);
}

// The centre of an element of a frame, in page coordinates.
async function centre(frame, selector) {
    const box = await frame.locator(selector).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function click(page, frame, selector) {
    const c = await centre(frame, selector);
    await page.mouse.click(c.x, c.y);
}

// Drags an element by the mouse to a point of the screen (page coordinates).
async function drag_to(page, frame, selector, x, y) {
    const c = await centre(frame, selector);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move((c.x + x) / 2, (c.y + y) / 2, { steps: 4 });
    await page.mouse.move(x, y, { steps: 4 });
    await page.mouse.up();
}

// Answers reach the control page by messages through the frame page: Finish
// or Mark clicked before they arrive would act on the answers before them.
// Resolves once the control page has taken every answer passed on to it, the
// same count twice a moment apart.
async function answers_reached(page) {
    const counts = async () => {
        const passed = await page.evaluate(() => window.bw_test_answers_passed || 0);
        const taken = await control_frame(page).evaluate(() => window.bw_test_answers_taken || 0);
        return passed === taken ? String(taken) : null;
    };
    let last = null;
    await until(async () => {
        const now = await counts();
        const settled = now !== null && now === last;
        last = now;
        return settled;
    }, 'the answers at the control page');
}

// Starts leaving the page (go, run in the page: a reload, Back) and refuses
// the question the browser asks first; resolves to the question's kind.
async function leaving_refused(page, go) {
    let asked = '';
    page.once('dialog', (dialog) => {
        asked = dialog.type();
        dialog.dismiss();
    });
    await page.evaluate(go);
    await until(() => asked !== '', 'the question before leaving', 10000);
    return asked;
}

async function type_into(page, frame, selector, text) {
    // A browser with a window may take no input for a while after it opens a
    // page: the field is clicked again, as a person would, until it has the focus.
    const focused = () => frame.evaluate((s) => document.activeElement === document.querySelector(s), selector);
    await until(async () => {
        await click(page, frame, selector);
        return until(focused, 'the focus', 1000).catch(() => false);
    }, 'the focus in ' + selector, 60000);
    await page.keyboard.type(text);
}

// The candidate on the preparation page: the second choice of its list, the
// name typed, then start; resolves to the first screen once it is shown.
async function sign_in_and_start(page, name) {
    const prep = await shown(page, 'p0.html');
    await prep.locator('#bwm1').selectOption({ index: 1 });
    await type_into(page, prep, '#bwe1', name);
    await click(page, prep, '.bw_start_button');
    return shown(page, 'q0.html');
}

// From the first screen on to the every-kind page, answered: its first
// choice selected and its field typed; resolves to its frame once the answers
// are at the control page.
async function answer_first_screen(page) {
    await click(page, control_frame(page), '#bw_forward_button');
    const q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwb1');
    await type_into(page, q1, '#bwe1', 'Pariss');
    await answers_reached(page);
    return q1;
}

module.exports = { until, screen_frame, control_frame, shown, centre, click, drag_to, type_into, answers_reached,
                   leaving_refused, sign_in_and_start, answer_first_screen };
