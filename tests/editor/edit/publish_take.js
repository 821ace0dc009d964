'use strict';
// A candidate takes the previewed every-kind test: answers the preparation
// page, one field of the first page and one button of the normal page, and
// finishes; the results page's text is printed for the test to check.
const path = require('path');
const { launch, arguments_of, run } = require(path.join(process.cwd(), 'lib/browser'));
const { control_frame, shown, click, type_into } = require(path.join(process.cwd(), 'lib/run_helpers'));

const args = arguments_of(process.argv);

run(async (check) => {
    const browser = await launch();
    const page = await browser.context.newPage();
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(args.url);
    const prep = await shown(page, 'p0.html');
    await prep.locator('#bwpm1').selectOption({ index: 2 });
    await type_into(page, prep, '#bwpe1', 'Ann');
    await click(page, prep, '.bw_start_button');
    const q0 = await shown(page, 'q0.html');
    await type_into(page, q0, '#bwfe1', '3.14');
    await click(page, control_frame(page), '#bw_forward_button');
    const q1 = await shown(page, 'q1.html');
    await click(page, q1, '#bwnb1');
    await page.screenshot({ path: path.join(args.shots, 'publish_preview_question.png') });
    await click(page, control_frame(page), '#bw_finish_button');
    const end = await shown(page, 'end_exam.html');
    await page.screenshot({ path: path.join(args.shots, 'publish_preview_results.png'), fullPage: true });
    console.log('RESULTS:' + (await end.locator('body').textContent()).replace(/\s+/g, ' '));
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
