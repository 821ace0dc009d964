'use strict';
// A newcomer's first test taken as the README's walk says: the exam made on
// the hand-test server, previewed on the editor's preview port or exported,
// opened in the browser, finished at once, and its result page shown. Every
// question the pages ask is accepted and kept; none may say what --refuse
// lists (the answers could not be sent), and the result shows every --expect.
const path = require('path');
const { launch, arguments_of, run } = require('./lib/browser');
const { until, shown, control_frame, screen_frame, click } = require('./lib/run_helpers');

const args = arguments_of(process.argv);

run(async (check) => {
    const browser = await launch();
    const page = await browser.context.newPage();
    const asked = [];
    page.on('dialog', (dialog) => {
        asked.push(dialog.message());
        dialog.accept();
    });
    await page.goto(args.url);
    // The first screen, whatever its name, and the bar's Finish.
    await until(async () => {
        const frame = screen_frame(page);
        return frame && /\/[pq][0-9]+\.html$/.test(frame.url().split('?')[0]) &&
            await frame.evaluate(() => document.readyState === 'complete');
    }, 'the first screen');
    await until(async () => control_frame(page) && await control_frame(page).locator('#bw_finish_button').isVisible(),
                'the Finish button');
    await page.screenshot({ path: path.join(args.shots, 'walk_' + args.name + '_first_screen.png') });
    await click(page, control_frame(page), '#bw_finish_button');

    let text = '';
    if (args.mode === 'export') {
        const view = page.locator('#bw_result_view');
        await until(() => view.isVisible(), 'the result');
        text = await view.innerText();
    } else {
        // The posted results page is followed by the same page by a plain
        // request (see shown); read it once that one has loaded.
        text = await until(async () => {
            const end = await shown(page, 'end_exam.html');
            return await end.evaluate(() => document.body.innerText);
        }, 'the results text');
    }
    text = text.replace(/\s+/g, ' ');
    console.log('RESULT:' + text);
    console.log('ASKED:' + JSON.stringify(asked));
    await page.screenshot({ path: path.join(args.shots, 'walk_' + args.name + '_result.png') });
    for (const part of JSON.parse(args.expect)) {
        check(text.indexOf(part) >= 0, 'the result shows ' + JSON.stringify(part) + ' in ' + JSON.stringify(text));
    }
    const everything = text + ' ' + asked.join(' ') + ' ' +
        (await page.evaluate(() => document.body.innerText)).replace(/\s+/g, ' ');
    for (const part of JSON.parse(args.refuse)) {
        check(everything.indexOf(part) < 0, 'the pages say ' + JSON.stringify(part));
    }
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
