// A small static server for the web build's folder, on loopback only. The browser tests start it
// on a free port; scripts/play.sh --web runs it on a fixed one and prints the address.
//   node tests/web/serve.mjs DIR [PORT]
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Serves the files under `root`; resolves to the listening server once it is up.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer((request, response) => {
    let info, file;
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      file = normalize(join(base, path.endsWith('/') ? `${path}index.html` : path));
      info = file === base || file.startsWith(base + sep) ? statSync(file) : null;
    } catch {
      info = null;  // a malformed address, or no such file: not found, and the server carries on
    }
    if (!info || !info.isFile() || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(info ? 405 : 404, { 'Content-Type': 'text/plain' }).end(info ? 'not allowed\n' : 'not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-cache',  // a rebuilt game is fetched anew
    });
    if (request.method === 'HEAD') response.end();
    else createReadStream(file).pipe(response);
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serve(dir, Number(port || 8080));
  console.log(`Hushwing is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
