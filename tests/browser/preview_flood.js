'use strict';
// A page of 100 pictures in chromium from the preview server while another
// local process opens 100 silent connections a second: every picture of
// every load arrives.
const net = require('net');
const { launch, arguments_of, run } = require('./lib/browser');

const args = arguments_of(process.argv);
const port = Number(args.port);
const pictures = Number(args.pictures);

run(async (check) => {
    const browser = await launch();
    const failed = [];
    browser.context.on('requestfailed', (r) => failed.push(r.url() + ' ' + (r.failure() || {}).errorText));

    // The flood: silent connections, each held until the server closes it.
    const open = new Set();
    let opened = 0;
    let closed_by_server = 0;
    const flood = setInterval(() => {
        const s = net.connect({ host: '127.0.0.1', port });
        ++opened;
        open.add(s);
        s.on('error', () => {});
        s.on('close', () => {
            if (open.delete(s)) {
                ++closed_by_server;
            }
        });
    }, 1000 / Number(args.rate));
    // The undecided slots are full before the page is asked for.
    await new Promise((resolve) => setTimeout(resolve, 1000));

    for (let load = 1; load <= Number(args.loads); ++load) {
        const page = await browser.context.newPage();
        await page.goto(args.preview + '/pictures.html', { waitUntil: 'load', timeout: 60000 });
        const shown = await page.evaluate(() => Array.from(document.images)
            .filter((img) => img.complete && img.naturalWidth > 0).length);
        check(shown === pictures, 'load ' + load + ': ' + shown + ' of ' + pictures + ' pictures shown');
        await page.close();
    }
    clearInterval(flood);
    const still_open = open.size;
    for (const s of open) {
        open.delete(s);
        s.destroy();
    }
    console.log('flood: ' + opened + ' connections opened, ' + closed_by_server + ' closed by the server, ' +
                still_open + ' open at the end');
    check(failed.length === 0, 'failed requests: ' + failed.join('; '));
    // The flood reached the server's limit: it closed silent ones to make room.
    check(closed_by_server > 0, 'the server closed no silent connection');
    await browser.close();
});
