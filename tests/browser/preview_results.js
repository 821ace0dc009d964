'use strict';
// A preview run in chromium against the preview server: the start page
// posts the run, the results page shows the figures; a page on another
// loopback port that posts to the preview server is refused.
const path = require('path');
const { launch, arguments_of, run } = require('./lib/browser');

const args = arguments_of(process.argv);

run(async (check) => {
    const browser = await launch();
    const page = await browser.context.newPage();

    // The other site first: had it been taken, the run would be scored with its answers.
    const refused = page.waitForResponse((r) => r.url().startsWith(args.preview) && r.request().method() === 'POST');
    await page.goto(args.other + '/evil.html');
    const answer = await refused;
    check(answer.status() === 403, 'a post from another port was answered ' + answer.status());
    // The refusal shows as an error of the page that posted; the built files hold no favicon.
    const errors_after = browser.errors.length;

    await page.goto(args.preview + '/');
    check((await page.textContent('#screens')) === '1,2,3,4', 'screens: ' + await page.textContent('#screens'));
    await Promise.all([page.waitForNavigation(), page.click('#finish')]);
    check((await page.textContent('#score')) === '4.40 of 5.50', 'score: ' + await page.textContent('#score'));
    check((await page.textContent('#percent')) === '81.66', 'percent: ' + await page.textContent('#percent'));
    check((await page.textContent('.cat')) === 'Maths', 'category: ' + await page.textContent('.cat'));
    check((await page.textContent('h1')) === 'Quiz <b>', 'title: ' + await page.textContent('h1'));
    await page.screenshot({ path: path.join(args.screenshots, 'preview_results.png'), fullPage: true });
    const errors = browser.errors.slice(errors_after).filter((e) => !e.includes('/favicon.ico'));
    check(errors.length === 0, 'errors in the page: ' + errors.join('; '));
    await browser.close();
});
