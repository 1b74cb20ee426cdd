/*
 * A static file server for the page, on the loopback interface only. It
 * serves the page's own files from one folder (the web build's), by name,
 * and nothing else: no other folder, no listing, no other kind of file.
 *
 *   node tests/web/serve.js [--port N] [DIR]   serves DIR (build/web) and
 *                                              prints its address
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
/* The page's files: one name, no folder; and the workbench's, in its folders. */
const PAGE_FILE = /^(index\.html|page\.js|trace_pane\.js|ranquil\.js|ranquil\.wasm|[A-Za-z0-9-]+\.ttf|[A-Za-z0-9]+-LICENSE\.txt)$/;
const WORKBENCH_FILE = /^workbench\/((clang|prebuilt|prebuilt\/src|rc)\/)?[A-Za-z0-9_-]+(\.[A-Za-z0-9]+)+$/;

function serve(dir, port = 0) {
    const root = path.resolve(dir);
    const server = http.createServer((req, res) => {
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).replace(/^\//, '') || 'index.html';
        } catch (e) {
            name = '';
        }
        if ((req.method !== 'GET' && req.method !== 'HEAD') || !(PAGE_FILE.test(name) || WORKBENCH_FILE.test(name)) ||
            !TYPES[path.extname(name)]) {
            res.writeHead(404, { 'Content-Type': 'text/plain' });
            res.end('Not found\n');
            return;
        }
        const file = path.join(root, name);
        fs.stat(file, (err, stat) => {
            if (err || !stat.isFile()) {
                res.writeHead(404, { 'Content-Type': 'text/plain' });
                res.end('Not found\n');
                return;
            }
            res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)], 'Content-Length': stat.size,
                                 'Cache-Control': 'no-cache' });
            if (req.method === 'HEAD') res.end();
            else fs.createReadStream(file).pipe(res);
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
    let dir = path.join(__dirname, '..', '..', 'build', 'web');
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--port' && i + 1 < args.length) port = Number(args[++i]);
        else dir = args[i];
    }
    if (!fs.existsSync(path.join(dir, 'index.html'))) {
        console.error('serve: no page in ' + dir + ' (build it: cmake --preset web && cmake --build --preset web)');
        process.exit(1);
    }
    serve(dir, port).then((server) => {
        console.log('Ranquil is served at http://127.0.0.1:' + server.address().port + '/ (Ctrl+C stops it)');
    }, (err) => {
        console.error('serve: ' + err.message);
        process.exit(1);
    });
}
