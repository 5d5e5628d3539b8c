// The web build in a real browser: Debian's chromium, headless, with its software WebGL 2,
// driven by puppeteer-core. The folder comes from HUSHWING_WEB_DIR (default build-web/web) and is
// served from loopback; chromium is found on PATH or named by CHROMIUM.
//   node --test tests/web/browser_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './browser.mjs';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, '../..');
const webDir = process.env.HUSHWING_WEB_DIR || join(source, 'build-web/web');
const shots = process.env.HUSHWING_SHOTS_DIR || join(dirname(webDir), 'browser-shots');
const compare = process.env.HUSHWING_GOLDEN_COMPARE || join(source, 'build/golden_compare');
const update = process.env.HUSHWING_UPDATE_GOLDEN === '1';

let server, browser, base;
before(async () => {
  assert.ok(existsSync(join(webDir, 'hushwing.wasm')), `no web build in ${webDir}: run scripts/web_build.sh`);
  server = await serve(webDir);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A page at `query` in a new tab (its own storage unless `context` is given).
async function openPage(query, { viewport = { width: 270, height: 480 }, context } = {}) {
  const ctx = context || (await browser.createBrowserContext());
  const page = await ctx.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(base + query);
  return { page, ctx };
}

// Waits for the run to end and returns the page's report.
async function finished(page, seconds) {
  await page.waitForFunction(() => ['passed', 'ended', 'failed'].includes(window.hushwing.state),
                             { timeout: seconds * 1000, polling: 250 });
  return page.evaluate(() => window.hushwing);
}

const state = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._hushwing_state())));

// Waits until the game has opened `scene`.
const inScene = (page, scene, seconds = 60) =>
  page.waitForFunction((s) => window.Module?._hushwing_state &&
                              JSON.parse(UTF8ToString(Module._hushwing_state())).scene === s,
                       { timeout: seconds * 1000, polling: 100 }, scene);

describe('the web build', () => {
  test('loads from loopback and reaches the first level', async () => {
    const { page, ctx } = await openPage('');
    await page.waitForFunction(() => window.hushwing.log.some((l) => l.includes('SendEvent "level_started"')),
                               { timeout: 60000, polling: 250 });
    const s = await state(page);
    assert.equal(s.scene, 'flow_level_a');
    assert.equal((await page.evaluate(() => window.hushwing.state)), 'running');
    await ctx.close();
  });

  test('says so, and starts nothing, where WebGL 2 is missing', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
      };
    });
    await page.goto(base);
    const shown = await page.evaluate(() => ({
      state: window.hushwing.state,
      text: document.getElementById('message').hidden ? '' : document.getElementById('message-text').textContent,
      started: typeof window.Module !== 'undefined',
    }));
    assert.equal(shown.state, 'no-webgl2');
    assert.match(shown.text, /needs WebGL 2/);
    assert.equal(shown.started, false);
    await ctx.close();
  });

  test('sound held back by the browser starts at the first key', async () => {
    // Headless chromium lets sound start unasked, whatever the autoplay policy; a user's browser
    // holds it suspended until a gesture, which is what the page is made for.
    const { page, ctx } = await openPage('');
    await page.waitForFunction(() => window.Module?.SDL2?.audioContext && window.hushwing.state === 'running',
                               { timeout: 60000 });
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 10000 });
    await ctx.close();
  });

  test('a damaged stored file is set aside, and that is kept too', async () => {
    const ctx = await browser.createBrowserContext();
    const { page } = await openPage('', { context: ctx });
    await page.waitForFunction(() => window.hushwing.state === 'running' && window.hushwing.syncs > 0,
                               { timeout: 60000, polling: 250 });
    await page.evaluate(() => new Promise((done) => {
      FS.writeFile('/data/prefs.json', '{ "NumberOfCoins": ');
      FS.syncfs(false, done);
    }));
    await page.goto(base);
    await page.waitForFunction(() => window.hushwing.state === 'running' &&
                                     FS.readdir('/data').includes('prefs.json.corrupt-1'), { timeout: 60000, polling: 250 });
    await page.waitForFunction(() => window.hushwing.syncs > 0, { timeout: 10000 });
    await page.goto(base);  // the set-aside copy reached IndexedDB as well
    await page.waitForFunction(() => window.hushwing.state === 'running', { timeout: 60000, polling: 250 });
    assert.ok(await page.evaluate(() => FS.readdir('/data').includes('prefs.json.corrupt-1')));
    await ctx.close();
  });

  const solutions = readdirSync(join(source, 'content/scripts')).filter((f) => /^level_\d+_solution\.txt$/.test(f));
  for (const file of solutions) {
    const name = file.replace('.txt', '');
    test(`${name} reaches its victory`, async () => {
      const { page, ctx } = await openPage(`?script=${name}&virtual-clock`);
      const report = await finished(page, 240);
      assert.equal(report.state, 'passed', report.message);
      await ctx.close();
    });
  }

  test('a failed step fails the run with its line', async () => {
    const { page, ctx } = await openPage('?script=level_01_solution&virtual-clock&frames=200');
    const report = await finished(page, 60);
    assert.equal(report.state, 'failed');
    assert.match(report.message, /level_01_solution\.txt: script line 6: the run ended before this check/);
    await ctx.close();
  });

  test('coins and the next level survive a reload', async () => {
    const ctx = await browser.createBrowserContext();
    const { page } = await openPage('?script=playthrough&virtual-clock', { context: ctx });
    const report = await finished(page, 300);
    assert.equal(report.state, 'passed', report.message);
    await page.waitForFunction(() => window.hushwing.syncs > 0, { timeout: 10000 });
    const read = () => page.evaluate(() => ({
      prefs: JSON.parse(FS.readFile('/data/prefs.json', { encoding: 'utf8' })),
      save: JSON.parse(FS.readFile('/data/LocalSave.hwsave', { encoding: 'utf8' })).entries,
    }));
    const before = await read();
    await page.goto(base);  // the same origin, so the same IndexedDB
    await page.waitForFunction(() => window.hushwing.log.some((l) => l.includes('SendEvent "level_started"')),
                               { timeout: 60000, polling: 250 });
    const afterReload = await read();
    assert.equal(afterReload.prefs.NumberOfCoins, before.prefs.NumberOfCoins);
    assert.ok(before.prefs.NumberOfCoins > 0);
    const level = before.save.NewLevelId.value;
    assert.ok(level > 1, `NewLevelId is ${level} after two levels`);
    assert.equal(afterReload.save.NewLevelId.value, level);
    assert.ok(await page.evaluate((l) => window.hushwing.log.some((t) => t.includes(`loading the level at build index ${l}`)), level),
              `the reloaded game did not open build index ${level}`);
    await ctx.close();
  });

  // Pictures as the desktop goldens are compared: 4x4 cells by CIE L*a*b* distance.
  // Each run stops at a frame of the virtual clock; a script stopped early reports the checks it
  // did not reach, and that message is put away before the canvas is taken.
  const pictures = [
    ['startup', '?virtual-clock&frames=9'],
    ['level_in_play', '?script=level_01_solution&virtual-clock&frames=150'],
    ['caught', '?script=level_01_caught&virtual-clock&frames=336'],
  ];
  for (const [name, query] of pictures) {
    test(`the ${name} picture matches the stored one`, async () => {
      const { page, ctx } = await openPage(query);
      await finished(page, 120);
      await page.evaluate(() => { document.getElementById('message').hidden = true; });
      const file = join(shots, `${name}.png`);
      await (await page.$('#canvas')).screenshot({ path: file });
      const stored = join(source, 'tests/web/golden', `${name}.png`);
      if (update) {
        mkdirSync(dirname(stored), { recursive: true });
        execFileSync('cp', [file, stored]);
      } else {
        assert.ok(existsSync(stored), `no stored picture ${stored}; run with HUSHWING_UPDATE_GOLDEN=1`);
        execFileSync(compare, [file, stored, join(shots, `${name}.diff.png`)], { stdio: 'inherit' });
      }
      await ctx.close();
    });
  }

  for (const [width, height, ratio] of [[360, 640, 2], [412, 915, 2.625]]) {
    test(`on a ${width}x${height} phone the canvas fits and a drag steers the bird`, async () => {
      const viewport = { width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true };
      const { page, ctx } = await openPage('?scene=1', { viewport });
      await inScene(page, 'flow_level_a');
      await new Promise((done) => setTimeout(done, 1000));  // the start panel comes up
      const box = await page.evaluate(() => {
        const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height, pixels: [c.width, c.height] };
      });
      assert.ok(box.left >= 0 && box.top >= 0 && box.left + box.width <= width && box.top + box.height <= height,
                `the canvas ${JSON.stringify(box)} leaves the ${width}x${height} screen`);
      assert.equal(box.height, height);
      // Drawn at the display's pixel ratio (to the pixel, as it rounds), so it stays sharp.
      assert.ok(Math.abs(box.pixels[0] - box.width * ratio) < 1 && Math.abs(box.pixels[1] - box.height * ratio) < 1,
                `${box.pixels} pixels for ${box.width}x${box.height} at ${ratio}`);
      // A tap on the start panel's button starts the level; then a drag up from the middle steers.
      await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height * 0.53);  // PLAY
      await new Promise((done) => setTimeout(done, 1500));
      const before = (await state(page)).hero;
      const cx = box.left + box.width / 2, cy = box.top + box.height * 0.6;
      await page.touchscreen.touchStart(cx, cy);
      for (let i = 1; i <= 10; i++) await page.touchscreen.touchMove(cx, cy - i * 6);
      await new Promise((done) => setTimeout(done, 1500));
      const during = (await state(page)).hero;
      await page.touchscreen.touchEnd();
      await page.screenshot({ path: join(shots, `phone_${width}x${height}.png`) });
      assert.ok(during[2] - before[2] > 0.5, `the bird did not go up the screen: ${before} -> ${during}`);
      await ctx.close();
    });
  }
});
