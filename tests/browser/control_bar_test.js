'use strict';
// The control bar of a new author's test at every screen width the editor
// offers: each control is the element at its own centre, none lies over
// another, and all stay on the bar, with the slider at either end of its run.
// Then, as a candidate: forward on a crowded bar goes forward; and after
// the end, the step-through advice is readable in the bar's free width and
// leaves the results page's "Try again" alone.
const fs = require('fs');
const path = require('path');
const { launch, arguments_of, run } = require('./lib/browser');
const { until, control_frame, shown, click } = require('./lib/run_helpers');

const args = arguments_of(process.argv);
const cases = JSON.parse(fs.readFileSync(args.cases, 'utf8'));

// Runs in the control page: what is wrong with its bar, as texts.
function bar_findings(width) {
    const out = [];
    const shown_items = Array.from(document.querySelectorAll('.bw_control_item')).filter((e) => {
        const style = getComputedStyle(e);
        return e.id !== 'bw_slider_line' && style.display !== 'none' && style.visibility !== 'hidden';
    });
    const check_all = (where) => {
        const rects = shown_items.map((e) => e.getBoundingClientRect());
        shown_items.forEach((e, i) => {
            const r = rects[i];
            if (r.width < 1 || r.height < 1) {
                out.push(where + e.id + ' has no size');
            }
            if (r.left < 0 || r.right > width + 0.5) {
                out.push(where + e.id + ' leaves the bar: ' + r.left + ' to ' + r.right);
            }
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            if (hit !== e) {
                out.push(where + e.id + ' at its centre is ' + (hit ? hit.id || hit.tagName : 'nothing'));
            }
            for (let j = i + 1; j < shown_items.length; j++) {
                const q = rects[j];
                if (r.left < q.right - 0.5 && q.left < r.right - 0.5 && r.top < q.bottom && q.top < r.bottom) {
                    out.push(where + e.id + ' overlaps ' + shown_items[j].id);
                }
            }
        });
    };
    const slider = document.getElementById('bw_slider');
    const low = Number(g_options[10]);
    const high = Number(g_options[12]);
    if (high < low) {
        out.push('the slider runs backwards: ' + low + ' to ' + high);
    }
    for (const at of [low, high]) {
        if (slider) {
            slider.style.left = at + 'px';
        }
        check_all('slider at ' + at + ': ');
    }
    return out;
}

run(async (check) => {
    const browser = await launch();
    const page = await browser.context.newPage();
    for (const c of cases.bars) {
        await page.setViewportSize({ width: c.width, height: 60 });
        await page.goto(c.url);
        await until(() => page.evaluate(() => document.readyState === 'complete'), c.name);
        const findings = await page.evaluate(bar_findings, c.width);
        findings.forEach((f) => check(false, c.name + ': ' + f));
        await page.screenshot({ path: path.join(args.shots, 'control_bar_' + c.name + '.png') });
    }

    // Forward at its centre on the crowded bar of a new exam goes forward.
    const run_case = cases.run;
    await page.setViewportSize({ width: run_case.width + 40, height: run_case.height + 80 });
    await page.goto(run_case.url);
    const control = control_frame(page);
    await shown(page, 'q0.html');
    for (const next of ['q1.html', 'q2.html']) {
        await click(page, control, '#bw_forward_button');
        await shown(page, next);
    }
    await page.screenshot({ path: path.join(args.shots, 'control_bar_run.png') });

    // After the end only back and forward work; the advice fits between them
    // and leaves the results page's "Try again" alone.
    page.once('dialog', (dialog) => dialog.accept());
    await click(page, control, '#bw_finish_button');
    await until(() => control.evaluate(() => bw_run.reviewing === true), 'the step-through');
    const results = await shown(page, 'end_exam.html');
    const advice = await control.evaluate(() => {
        const a = document.getElementById('bw_review_advice');
        const r = a.getBoundingClientRect();
        const hits = ['bw_back_button', 'bw_forward_button'].map((id) => {
            const e = document.getElementById(id);
            const b = e.getBoundingClientRect();
            return { id, hit: document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2) === e,
                     overlaps: r.left < b.right && b.left < r.right };
        });
        return { text: a.textContent, shown: getComputedStyle(a).display !== 'none', width: r.width,
                 clipped: a.scrollWidth > a.clientWidth + 1 || a.scrollHeight > a.clientHeight + 1, hits };
    });
    check(advice.shown && advice.text.length > 0, 'the advice is shown: ' + JSON.stringify(advice));
    check(!advice.clipped, 'the advice is not cut off: ' + JSON.stringify(advice));
    check(advice.width >= 150, 'the advice has the bar\'s free width: ' + JSON.stringify(advice));
    advice.hits.forEach((h) => {
        check(h.hit, h.id + ' is not covered by the advice');
        check(!h.overlaps, 'the advice lies over ' + h.id);
    });
    const again = results.locator('.bw_try_again input[type=submit]');
    check(await again.count() === 1, 'the results page offers a second attempt');
    if (await again.count() === 1) {
        await again.scrollIntoViewIfNeeded();
        const a = await control.locator('#bw_review_advice').boundingBox();
        const t = await again.boundingBox();
        check(!(a.x < t.x + t.width && t.x < a.x + a.width && a.y < t.y + t.height && t.y < a.y + a.height),
              'the advice lies over "Try again": ' + JSON.stringify([a, t]));
        const c = await results.evaluate(() => {
            const b = document.querySelector('.bw_try_again input[type=submit]').getBoundingClientRect();
            return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2) ===
                document.querySelector('.bw_try_again input[type=submit]');
        });
        check(c, '"Try again" is the element at its centre');
    }
    await page.screenshot({ path: path.join(args.shots, 'control_bar_review.png') });
    check(browser.errors.length === 0, 'errors in the pages: ' + browser.errors.join('; '));
    await browser.close();
});
