'use strict';
// A candidate takes the exam a new author made as the help says and clicks
// every select button of its first screen, from the top, the right answer
// first: the screen keeps the first selection only. Then, the selection
// taken back, every button again from the foot, a wrong answer first: the
// wrong one is kept, and the result shows what the test program expects
// (the screen not scored, no pass).
const path = require('path');
const { launch_paused, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click, answers_reached } = require('./lib/run_helpers');

const args = arguments_of(process.argv);

run(async (check) => {
    const { browser, page } = await launch_paused(new Date('2026-12-14T09:00:00Z'), { timezoneId: 'UTC' });
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(args.url);
    const q0 = await shown(page, 'q0.html');
    const buttons = q0.locator('[data-bw-kind="button"]');
    const count = await buttons.count();
    check(count >= 2, 'only ' + count + ' select buttons');
    const tops = [];
    for (let i = 0; i < count; i++) {
        tops.push({ i: i, top: (await buttons.nth(i).boundingBox()).y });
    }
    tops.sort((a, b) => a.top - b.top);
    const every = async (order, which) => {
        for (const { i } of order) {
            await click(page, q0, '[data-bw-kind="button"] >> nth=' + i);
            await answers_reached(page);
        }
        const selected = await q0.locator('[data-bw-kind="button"].bw_selected').count();
        check(selected === 1, which + ': ' + selected + ' buttons selected after every one was clicked');
        const kept = await buttons.nth(order[0].i).getAttribute('class');
        check(/\bbw_selected\b/.test(kept), which + ': the first button clicked is not the one kept');
        // The selected one shows its style's selected (third) image, the
        // others their first, each loaded: a frame alone reads as the focus.
        const looks = () => q0.evaluate(() => Array.from(document.querySelectorAll('[data-bw-kind="button"]')).every((b) => {
            const img = b.querySelector('img');
            const n = /(\d)\.[a-z]+$/.exec(img.getAttribute('src') || '');
            return img.complete && img.naturalWidth > 0 && !!n && n[1] === (b.classList.contains('bw_selected') ? '3' : '1');
        }));
        check(await until(looks, 'the buttons\' images', 5000).catch(() => false),
              which + ': the selected button does not show its selected image');
    };
    await every(tops, 'the right answer first');
    await page.screenshot({ path: path.join(args.shots, 'new_exam_publish_browser_every_button.png') });
    // Taken back, as the candidate may.
    await click(page, q0, '[data-bw-kind="button"] >> nth=' + tops[0].i);
    await answers_reached(page);
    await every(tops.slice().reverse(), 'a wrong answer first');
    await page.screenshot({ path: path.join(args.shots, 'new_exam_publish_browser_every_button_wrong_first.png') });
    await click(page, control_frame(page), '#bw_finish_button');
    const view = page.locator('#bw_result_view');
    await until(() => view.isVisible(), 'the result');
    const text = (await view.innerText()).replace(/\s+/g, ' ');
    console.log('RESULT:' + text);
    for (const part of JSON.parse(args.expect)) {
        check(text.indexOf(part) >= 0, 'the result shows ' + JSON.stringify(part) + ' in ' + JSON.stringify(text));
    }
    for (const part of JSON.parse(args.refuse)) {
        check(text.indexOf(part) < 0, 'the result shows ' + JSON.stringify(part) + ' in ' + JSON.stringify(text));
    }
    await page.screenshot({ path: path.join(args.shots, 'new_exam_publish_browser_result.png') });
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
