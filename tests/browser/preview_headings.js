'use strict';
// A preview run finished in chromium whose screens all lack full marks: the
// results page shows a heading only over screens of its own, none with
// nothing under it.
const path = require('path');
const { launch, arguments_of, run } = require('./lib/browser');

const args = arguments_of(process.argv);

run(async (check) => {
    const browser = await launch();
    const page = await browser.context.newPage();
    await page.goto(args.preview + '/');
    await Promise.all([page.waitForNavigation(), page.click('#finish')]);
    await page.screenshot({ path: path.join(args.screenshots, 'preview_results_no_full_marks.png'), fullPage: true });
    // Each heading of the results part, and what the page shows after it
    // before the next heading or the part's end.
    const headings = await page.evaluate(() => {
        const out = [];
        for (const h of document.querySelectorAll('#results h2')) {
            let shown = '';
            for (let n = h.nextSibling; n && n.nodeName !== 'H2'; n = n.nextSibling) {
                shown += n.textContent;
            }
            out.push({ heading: h.textContent, under: shown.trim() });
        }
        return out;
    });
    console.log('HEADINGS:' + JSON.stringify(headings));
    check(headings.length > 0, 'no heading on the results page');
    for (const h of headings) {
        check(h.under.length > 0, 'the heading "' + h.heading + '" has nothing under it');
        check(h.heading !== args.passed, 'the heading "' + h.heading + '" stands over no screen at full marks');
    }
    check(browser.errors.length === 0, 'errors in the page: ' + browser.errors.join('; '));
    await browser.close();
});
