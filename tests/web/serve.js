/*
 * A static file server for the page, on the loopback interface only. It
 * serves the files of one folder (the page's, build/page), by name, and
 * nothing else: no other folder, no listing, no hidden file, no file of a
 * kind it does not know. A file that the build compressed (NAME.gz beside
 * NAME) goes out compressed to a browser that takes gzip. A browser that
 * asks again for a file it has (If-None-Match) is told it has not changed.
 *
 *   node tests/web/serve.js [--port N] [DIR]   serves DIR (build/page),
 *                                              prints its address and, for
 *                                              each file sent, its bytes
 */
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.ttf': 'font/ttf',
    '.txt': 'text/plain; charset=utf-8',
    '.json': 'application/json',
    '.tar': 'application/x-tar',
    '.a': 'application/octet-stream',
    '.o': 'application/octet-stream',
    '.ico': 'image/vnd.microsoft.icon',
};
/* A file of the folder itself: one name, no folder, not hidden; or one of
 * the workbench's, in its own folders. */
const FILE_NAME = /^(workbench\/((clang|prebuilt|prebuilt\/src)\/)?)?[A-Za-z0-9][A-Za-z0-9_-]*(\.[A-Za-z0-9_-]+)*$/;

/* Whether the request takes gzip: named in Accept-Encoding, and not with q=0. */
function takesGzip(req) {
    return (req.headers['accept-encoding'] || '').split(',').some((part) => {
        const [coding, ...params] = part.split(';').map((p) => p.trim());
        const q = params.find((p) => p.startsWith('q='));
        return coding.toLowerCase() === 'gzip' && (!q || Number(q.slice(2)) > 0);
    });
}

function notFound(res) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('Not found\n');
}

/* Serves dir on port (0: a free one); log(name, sent, size, encoding, status) hears of
 * each file sent (status 'not modified' when the browser had it already). */
function serve(dir, port = 0, log = null) {
    const root = path.resolve(dir);
    const server = http.createServer((req, res) => {
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).replace(/^\//, '') || 'index.html';
        } catch (e) {
            name = '';
        }
        const type = TYPES[path.extname(name)];
        if ((req.method !== 'GET' && req.method !== 'HEAD') || !FILE_NAME.test(name) || !type) {
            notFound(res);
            return;
        }
        const file = path.join(root, name);
        fs.readFile(file, (err, data) => {
            if (err) {
                notFound(res);
                return;
            }
            const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding' };
            const send = (body, encoding) => {
                if (encoding) headers['Content-Encoding'] = encoding;
                /* The browser asks again each time (no-cache); what it has already is not sent twice. */
                let changed = 0;
                try {
                    changed = Math.floor(fs.statSync(file).mtimeMs);
                } catch (e) {
                    /* gone meanwhile: sent as read */
                }
                headers['ETag'] = '"' + data.length.toString(16) + '-' + changed.toString(16) +
                    (encoding ? '-' + encoding : '') + '"';
                if (req.headers['if-none-match'] === headers['ETag']) {
                    res.writeHead(304, headers);
                    res.end();
                    if (log && req.method === 'GET') log(name, 0, data.length, encoding, 'not modified');
                    return;
                }
                headers['Content-Length'] = body.length;
                res.writeHead(200, headers);
                res.end(req.method === 'HEAD' ? undefined : body);
                if (log && req.method === 'GET') log(name, body.length, data.length, encoding);
            };
            if (!takesGzip(req)) {
                send(data, null);
                return;
            }
            fs.readFile(file + '.gz', (gzErr, packed) => send(gzErr ? data : packed, gzErr ? null : 'gzip'));
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

module.exports = { serve };

if (require.main === module) {
    const args = process.argv.slice(2);
    let port = 0;
    let dir = path.join(__dirname, '..', '..', 'build', 'page');
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--port' && i + 1 < args.length) port = Number(args[++i]);
        else dir = args[i];
    }
    if (!fs.existsSync(path.join(dir, 'index.html'))) {
        console.error('serve: no page in ' + dir + ' (build it: cmake --preset web && cmake --build --preset web)');
        process.exit(1);
    }
    const bytes = (n) => n.toLocaleString('en-US');
    const log = (name, sent, size, encoding, status) => {
        if (status) console.log(name + ': ' + status);
        else console.log(name + ': ' + bytes(sent) + ' bytes sent' +
                         (encoding ? ' (' + encoding + ', ' + bytes(size) + ' unpacked)' : ''));
    };
    serve(dir, port, log).then((server) => {
        console.log('Ranquil is served at http://127.0.0.1:' + server.address().port + '/ (Ctrl+C stops it)');
    }, (err) => {
        console.error('serve: ' + err.message);
        process.exit(1);
    });
}
