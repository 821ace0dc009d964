'use strict';
// The shared table of scoring cases against the runner's scoring code, run in
// a page: either the scoring piece alone (--script) or a served control page
// (--url) that carries it.
const fs = require('fs');
const { launch, arguments_of, run } = require('./lib/browser');

const args = arguments_of(process.argv);

// The page's form of an element's marks.
function page_marks(element) {
    if (element.type !== 10) {
        return element.marks;
    }
    const form = [0, 0, element.marks[0]];
    (element.targets || []).forEach((rect, k) => form.push(rect ? [element.marks[k + 1]].concat(rect) : []));
    return form;
}

run(async (check) => {
    const table = JSON.parse(fs.readFileSync(args.table, 'utf8'));
    const browser = await launch();
    const page = await browser.context.newPage();
    if (args.url) {
        await page.goto(args.url);
    } else {
        await page.setContent('<!DOCTYPE html><html><body></body></html>');
        await page.addScriptTag({ content: fs.readFileSync(args.script, 'utf8') });
    }
    const frame = args.frame ? page.frames().find((f) => f.name() === args.frame) : page.mainFrame();
    check(frame, 'no frame named ' + args.frame);

    for (const element of table.elements) {
        const got = await frame.evaluate(([e, marks]) => {
            const r = bw_score_element(e.type, marks, e.answer, e.options);
            return { r, posted: e.type >= 4 && e.type <= 9 ? bw_posted_answer(e.type, e.answer) : e.answer };
        }, [element, page_marks(element)]);
        const want = element.expected;
        const same = got.r.counted === want.counted &&
            (!want.counted || (got.r.score === want.score && got.r.min === want.min && got.r.max === want.max));
        check(same, element.case + ': expected ' + JSON.stringify(want) + ', got ' + JSON.stringify(got.r));
        check(got.posted === element.posted, element.case + ': posts ' + JSON.stringify(got.posted) +
              ', expected ' + JSON.stringify(element.posted));
    }
    for (const screen of table.screens) {
        const got = await frame.evaluate(([s, marks]) => bw_score_screen(
            s.elements.map((e) => e.type), marks, s.elements.map((e) => e.answer),
            s.elements.map((e) => e.options), s.limits), [screen, screen.elements.map(page_marks)]);
        check(JSON.stringify(got) === JSON.stringify(screen.expected),
              screen.case + ': expected ' + JSON.stringify(screen.expected) + ', got ' + JSON.stringify(got));
        if (screen.feedback) {
            // The page's rules name an element by its id and list the objects they show.
            const rules = screen.feedback.map((r) => [r[0], r[1], r[2], r[3], r[4] >= 0 ? 'e' + r[4] : '', [r[5]]]);
            const shown = await frame.evaluate(([s, marks, rules]) => {
                let raw = 0;
                const elements = s.elements.map((e, i) => {
                    const r = bw_score_element(e.type, marks[i], e.answer, e.options);
                    if (r.counted) {
                        raw += r.score;
                    }
                    return { id: 'e' + i, counted: r.counted, score: r.score, min: r.min, max: r.max };
                });
                return bw_feedback_shown(rules, s.limits, elements, raw).join('');
            }, [screen, screen.elements.map(page_marks), rules]);
            check(shown === screen.expected_feedback, screen.case + ': shows ' + shown + ', expected ' + screen.expected_feedback);
        }
    }
    // How an answer is written into the posted lists and read back.
    for (const row of table.escapes) {
        const got = await frame.evaluate((a) => [bw_escape_answer(a[0]), bw_unescape_answer(a[1])], [row.answer, row.escaped]);
        check(got[0] === row.escaped, row.case + ': writes ' + JSON.stringify(got[0]) + ', expected ' + JSON.stringify(row.escaped));
        const back = row.back !== undefined ? row.back : row.answer;
        check(got[1] === back, row.case + ': reads back ' + JSON.stringify(got[1]) + ', expected ' + JSON.stringify(back));
    }
    // How the posted lists are read back, one list per page.
    for (const row of table.answer_lists) {
        const got = await frame.evaluate((r) => bw_answer_lists(r.text, r.counts), row);
        const want = row.fits ? row.expected : null;
        check(JSON.stringify(got) === JSON.stringify(want), row.case + ': reads ' + JSON.stringify(got) + ', expected ' +
              JSON.stringify(want));
    }
    // Whether a second attempt can be offered on a list: where the rules offer
    // one, the page decides as the calculator on the list it names; a list the
    // page is told shows a try-again only when it names a screen of the test.
    for (const row of table.try_again) {
        const told = row.screens ? row.expected_list : row.told;
        const count = row.screens ? row.screens.length : row.screen_count;
        if (row.screens && !row.rules_offer) {
            continue;
        }
        const offered = await frame.evaluate(([list, n]) => bw_try_again_screens(list, n).length > 0, [told, count]);
        check(offered === row.expected_offer, row.case + ': offers ' + offered);
    }
    check(browser.errors.length === 0, 'errors in the page: ' + browser.errors.join('; '));
    await browser.close();
});
