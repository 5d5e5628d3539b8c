// The static server of the web folder serves its files and nothing outside them, and a bad
// request never takes it down.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';

// The raw path is sent as written (no URL normalising on the way).
const get = (port, path, method = 'GET') => new Promise((done, failed) => {
  const r = request({ host: '127.0.0.1', port, path, method }, (response) => {
    response.resume();
    response.on('end', () => done([response.statusCode, response.headers['content-type']]));
  });
  r.on('error', failed);
  r.end();
});

test('serves the folder, refuses the rest, and survives bad requests', async () => {
  const root = mkdtempSync(join(tmpdir(), 'hushwing-serve-'));
  mkdirSync(join(root, 'web'));
  writeFileSync(join(root, 'web', 'index.html'), '<!doctype html>');
  writeFileSync(join(root, 'web', 'game.wasm'), 'wasm');
  writeFileSync(join(root, 'secret.txt'), 'outside');
  const server = await serve(join(root, 'web'));
  const { port } = server.address();
  try {
    assert.equal(server.address().address, '127.0.0.1');
    const cases = [
      ['/', 'GET', 200, 'text/html; charset=utf-8'],
      ['/game.wasm', 'GET', 200, 'application/wasm'],
      ['/../secret.txt', 'GET', 404],
      ['/%2e%2e/secret.txt', 'GET', 404],
      ['/%E0%A4%A', 'GET', 404],
      ['/missing.js', 'GET', 404],
      ['/index.html', 'POST', 405],
      ['/', 'GET', 200],  // still up after all of that
    ];
    for (const [path, method, status, type] of cases) {
      const [got, gotType] = await get(port, path, method);
      assert.equal(got, status, `${method} ${path}`);
      if (type) assert.equal(gotType, type, path);
    }
  } finally {
    server.close();
  }
});
