// Frames per second of the web build while the busiest level (level 8) is played: headless
// chromium at 720x1280 with software WebGL 2, the animation frames timed over 600 frames once the
// level runs. On two cores: taskset -c 0,1 node bench/web/fps.mjs [WEB_DIR]
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/serve.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.argv[2] || join(source, 'build-web/web');
const server = await serve(webDir);
const browser = await launchBrowser(['--window-size=720,1280']);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 720, height: 1280 });
  await page.goto(`http://127.0.0.1:${server.address().port}/?script=level_08_solution`);
  await page.waitForFunction(() => window.hushwing.log.some((l) => l.includes('SendEvent "level_started"')) ||
                                   window.hushwing.state === 'failed', { timeout: 120000, polling: 100 });
  const times = await page.evaluate(() => new Promise((done) => {
    const t = [];
    const step = (now) => {
      t.push(now);
      if (t.length <= 600) requestAnimationFrame(step);
      else done(t);
    };
    requestAnimationFrame(step);
  }));
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const seconds = (times[600] - times[0]) / 1000;
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; });
  console.log(JSON.stringify({
    level: 'level_08_solution', canvas, frames: 600, seconds: +seconds.toFixed(2), fps: +(600 / seconds).toFixed(1),
    median_ms: +gaps[300].toFixed(2), p95_ms: +gaps[570].toFixed(2), state: await page.evaluate(() => window.hushwing.state),
  }));
} finally {
  await browser.close();
  server.close();
}
