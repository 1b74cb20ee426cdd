/*
 * What the offline tests share: a server that can be stopped and started
 * again on its port (the reader's line going and coming back), and a wait
 * on the page's service worker and its caches.
 */
'use strict';

const { serve } = require('./serve');

/* The page's folder served on a port of its own; stop() refuses every
 * request from then on (no connection is taken), start() serves again;
 * log, when set, hears of each file sent (as serve's log does). */
async function stoppableServer(dir) {
    const log = (...args) => {
        if (served.log) served.log(...args);
    };
    let server = await serve(dir, 0, log);
    const port = server.address().port;
    const served = {
        log: null,
        url: 'http://127.0.0.1:' + port + '/',
        async stop() {
            await new Promise((done) => {
                server.close(done);
                server.closeAllConnections();
            });
        },
        async start() {
            server = await serve(dir, port, log);
        },
        close() {
            server.close();
            server.closeAllConnections();
        },
    };
    return served;
}

/* The caches of the page's origin: { name: [path of each file, from the page's folder] }.
 * Only the caches named in read (all, if none is given) are opened for their files, the
 * others are listed with null: opening a cache that a worker deletes meanwhile would make
 * it again, empty, and leave it there. */
function cachesOf(page, read) {
    return page.evaluate(async (read) => {
        const out = {};
        for (const name of await caches.keys()) {
            if (read && !read.includes(name)) {
                out[name] = null;
                continue;
            }
            const keys = await (await caches.open(name)).keys();
            out[name] = keys.map((r) => r.url.slice(location.origin.length + 1)).sort();
        }
        return out;
    }, read || null);
}

/* Waits until test(caches) holds (a worker installs, stores a file, deletes
 * an old cache: the caches are looked at again every tenth of a second);
 * read as for cachesOf. */
async function waitForCaches(page, test, what, timeout = 60000, read = null) {
    const until = Date.now() + timeout;
    for (;;) {
        const now = await cachesOf(page, read);
        if (test(now)) return now;
        if (Date.now() > until) throw new Error('timed out waiting for ' + what + ': ' + JSON.stringify(now));
        await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    }
}

/* Waits until the page is controlled by a service worker. Generous: a worker that takes
 * over a kept compiler checks its 100 MB before it activates, slow on a busy machine. */
function waitForWorker(page) {
    return page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller &&
                                navigator.serviceWorker.controller.state === 'activated', null, { timeout: 120000 });
}

/* The service worker's groups, as the build wrote them into it. */
function groupsOf(script) {
    const m = /const GROUPS = (\{[\s\S]*?\n\});/.exec(script);
    return Function('"use strict"; return (' + m[1] + ');')();
}

module.exports = { stoppableServer, cachesOf, waitForCaches, waitForWorker, groupsOf };
