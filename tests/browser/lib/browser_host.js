'use strict';
// One chromium for all the node scripts a test program runs (starting it is
// most of a script's time): prints its loopback endpoint, then keeps it until
// standard input closes, which it does when the test program ends.
const { chromium } = require('playwright-core');
const { chromium_path, chromium_args } = require('./browser');

(async () => {
    const server = await chromium.launchServer({
        executablePath: chromium_path,
        headless: true,
        args: chromium_args,
        host: '127.0.0.1',
    });
    console.log('endpoint ' + server.wsEndpoint());
    const stop = () => server.close().then(() => process.exit(0), () => process.exit(1));
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
})().catch((error) => {
    console.log('ERROR: ' + (error && error.stack ? error.stack : error));
    process.exit(2);
});
