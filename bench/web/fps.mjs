// Frames per second of the web build while the busiest level (level 8) is played: headless
// chromium at 720x1280 with software WebGL 2, the animation frames timed over 600 frames once the
// level runs. On two cores: taskset -c 0,1 node bench/web/fps.mjs [WEB_DIR] [WIDTHxHEIGHT]
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/serve.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.argv[2] || join(source, 'build-web/web');
const [width, height] = (process.argv[3] || '720x1280').split('x').map(Number);
const server = await serve(webDir);
const browser = await launchBrowser([`--window-size=${width},${height}`]);
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.goto(`http://127.0.0.1:${server.address().port}/?script=level_08_solution`);
  // Timed from a second into the level, once the hero is on its way.
  await page.waitForFunction(() => window.Module?._hushwing_state &&
                                   JSON.parse(UTF8ToString(Module._hushwing_state())).frame > 60,
                             { timeout: 120000, polling: 100 });
  // Animation-frame times and the game's frame counter at each: only frames in which the game
  // stepped count, so the end of the run (its quit) does not pass for speed.
  const samples = await page.evaluate(() => new Promise((done) => {
    // The game's own part of each frame (wasm, and GL calls handed to the GPU process).
    window.loopMs = [];
    let start = 0;
    Module.preMainLoop = () => { start = performance.now(); };
    Module.postMainLoop = () => window.loopMs.push(performance.now() - start);
    const out = [];
    const step = (now) => {
      out.push([now, JSON.parse(UTF8ToString(Module._hushwing_state())).frame]);
      if (out.length <= 600 && window.hushwing.state === 'running') requestAnimationFrame(step);
      else done(out);
    };
    requestAnimationFrame(step);
  }));
  const gaps = [];
  for (let i = 1; i < samples.length; i++) {
    if (samples[i][1] > samples[i - 1][1]) gaps.push(samples[i][0] - samples[i - 1][0]);
  }
  gaps.sort((a, b) => a - b);
  const seconds = gaps.reduce((a, b) => a + b, 0) / 1000;
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; });
  const at = (q) => +gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(2);
  const loop = (await page.evaluate(() => window.loopMs)).sort((a, b) => a - b);
  console.log(JSON.stringify({
    level: 'level_08_solution', canvas, frames: gaps.length, seconds: +seconds.toFixed(2),
    fps: +(gaps.length / seconds).toFixed(1), median_ms: at(0.5), p95_ms: at(0.95),
    game_loop_median_ms: +loop[Math.floor(loop.length / 2)].toFixed(2),
  }));
} finally {
  await browser.close();
  server.close();
}
