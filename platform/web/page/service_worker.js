/*
 * The page's service worker: after the first visit the page works offline,
 * and so does the workbench once it has been opened.
 *
 * The build writes into this script the page's files with the SHA-256 of
 * each, in three groups, each kept in a cache named by its files' contents:
 *   page       index.html, its scripts, the program, the font: stored when
 *              this worker installs
 *   workbench  the editor, its workers, the prebuilt layer: stored when the
 *              workbench is first opened
 *   compiler   clang and wasm-ld (about 100 MB): stored as they load, and
 *              kept across new builds of the page while they stay the same
 * A cache holds nothing but its files, each checked against its hash.
 *
 * A new build is a new script: the browser installs it on the next visit
 * online. It stores the new page (and the workbench's files, if the reader
 * had opened it: a file that an older build had already is taken from that
 * build's cache, the others from the server), takes over at once and
 * deletes the caches that are no longer the page's.
 *
 * index.html comes from the server whenever it can be reached; it names its
 * build. The other files come from the cache, unless index.html named a
 * newer build than this worker's (the browser is installing that build's
 * worker): then they come from the server too, so that a page never mixes
 * two builds' files.
 */
'use strict';

const BUILD = '@RANQUIL_BUILD@';
/* { group: { cache, files: { path from here: sha-256 } } }, written by the build. */
const GROUPS = @RANQUIL_OFFLINE_GROUPS@;
const PREFIX = 'ranquil-';

const scope = new URL('./', self.location.href);
const INDEX = new URL('index.html', scope).href;
/* Each file of the page by its address: its group and its hash. */
const FILES = new Map();
for (const group of Object.values(GROUPS)) {
    for (const [path, hash] of Object.entries(group.files)) FILES.set(new URL(path, scope).href, { group, hash });
}
/* Set when index.html from the server named another build than this worker's. */
let outdated = false;

function buildOf(html) {
    const m = /<meta name="ranquil-build" content="([0-9a-f]+)">/.exec(html);
    return m ? m[1] : null;
}

async function sha256(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/* Puts a file into its group's cache if it has the bytes the build listed;
 * says whether it did. Only its type is kept of the server's headers (it
 * may have come compressed: the bytes are the unpacked file's). */
async function keep(url, response) {
    const file = FILES.get(url);
    if (!response.ok) return false;
    const bytes = await response.arrayBuffer();
    if ((await sha256(bytes)) !== file.hash) return false;
    const headers = {};
    if (response.headers.has('Content-Type')) headers['Content-Type'] = response.headers.get('Content-Type');
    const cache = await caches.open(file.group.cache);
    await cache.put(url, new Response(bytes, { headers }));
    return true;
}

/* The files being fetched to be kept, by address: a file asked for twice
 * at once (by the page and by store) is fetched once. */
const fetching = new Map();

function fetchToKeep(url, response) {
    const keeping = response.then((r) => keep(url, r)).catch(() => false).finally(() => fetching.delete(url));
    fetching.set(url, keeping);
    return keeping;
}

/* Stores the files of a group that its cache lacks: from an older build's
 * cache where one had the same bytes, else from the server. */
async function store(group) {
    const cache = await caches.open(group.cache);
    for (const path of Object.keys(group.files)) {
        const url = new URL(path, scope).href;
        if (fetching.has(url)) await fetching.get(url);
        if (await cache.match(url)) continue;
        const older = await caches.match(url);
        if (older && (await keep(url, older))) continue;
        if (!(await fetchToKeep(url, fetch(url, { cache: 'no-cache' })))) {
            throw new Error(path + ' on the server is not the one of build ' + BUILD);
        }
    }
}

/* Whether the reader has used a group: an older build's cache holds one of its files. */
async function used(group) {
    for (const path of Object.keys(group.files)) {
        if (await caches.match(new URL(path, scope).href)) return true;
    }
    return false;
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        for (const [name, group] of Object.entries(GROUPS)) {
            if (name === 'page' || (await used(group))) await store(group);
        }
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        const current = new Set(Object.values(GROUPS).map((g) => g.cache));
        for (const name of await caches.keys()) {
            if (name.startsWith(PREFIX) && !current.has(name)) await caches.delete(name);
        }
        await self.clients.claim();
    })());
});

/* index.html: the server's when it answers, else the one kept. */
async function openPage(request) {
    try {
        const response = await fetch(request);
        if (response.ok) {
            outdated = buildOf(await response.clone().text()) !== BUILD;
            return response;
        }
    } catch (e) {
        /* offline: the page that was kept */
    }
    outdated = false;
    const kept = await caches.match(INDEX, { cacheName: GROUPS.page.cache });
    return kept || fetch(request);
}

/* Any other file of the page: the one kept, else the server's, kept for
 * next time. The workbench loads some of its files only when they are
 * needed (the program's worker, the resource compiler): the first of its
 * files asked for brings the others, so that all work offline once it has
 * been opened. (The compiler's files load all at once.) */
const storing = new Map();
async function answer(event, url) {
    const file = FILES.get(url);
    if (!outdated) {
        if (fetching.has(url)) await fetching.get(url);
        const kept = await caches.match(url, { cacheName: file.group.cache });
        if (kept) return kept;
    }
    const response = await fetch(event.request);
    if (!outdated && response.ok) {
        event.waitUntil(fetchToKeep(url, Promise.resolve(response.clone())));
        if (file.group === GROUPS.workbench && !storing.has(file.group)) {
            const all = store(file.group).catch(() => {}).finally(() => storing.delete(file.group));
            storing.set(file.group, all);
            event.waitUntil(all);
        }
    }
    return response;
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    url.hash = '';
    if (request.mode === 'navigate' && url.origin === scope.origin &&
        (url.pathname === scope.pathname || url.href.split('?')[0] === INDEX)) {
        event.respondWith(openPage(request));
        return;
    }
    /* Nothing else: no other address, nor a file asked with a query (?...). */
    if (FILES.has(request.url)) event.respondWith(answer(event, request.url));
});
