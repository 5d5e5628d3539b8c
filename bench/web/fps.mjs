// Frames per second of the web build while the busiest level (level 8) is played: headless
// chromium at 720x1280 with software WebGL 2, the animation frames timed over 600 frames once the
// level runs. On two cores: taskset -c 0,1 node bench/web/fps.mjs [WEB_DIR] [WIDTHxHEIGHT] [MODE]
//
// MODE finds where a frame's time goes instead (its figures are not frame rates to compare, as
// looking slows the frame down):
//   --gl-calls       every WebGL call counted and timed by name, per frame
//   --cpu-profile    the page's main thread sampled for 300 frames: self time by function
//                    (web-frame.cpuprofile beside WEB_DIR)
//   --trace          chromium's trace of 120 frames (web-frame-trace.json beside WEB_DIR): the time of each
//                    thread of the page and the GPU process by the slices they spend it in
//   --screenshot=F   the canvas at the game's frame 400 on the virtual clock, written to F (PNG)
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/serve.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const mode = process.argv.slice(2).find((a) => a.startsWith('--')) || '';
const webDir = positional[0] || join(source, 'build-web/web');
const [width, height] = (positional[1] || '720x1280').split('x').map(Number);
// Traces and profiles go beside the web build's folder.
const traceFile = join(dirname(webDir), 'web-frame-trace.json');
const profileFile = join(dirname(webDir), 'web-frame.cpuprofile');
const frames = mode === '--cpu-profile' ? 300 : mode === '--trace' ? 120 : 600;

// Wraps every method of the page's WebGL context so each call adds to a count and a time under
// its name; `window.glCalls` holds the totals.
function countGlCalls() {
  const calls = (window.glCalls = {});
  const context = GLctx;
  const proto = Object.getPrototypeOf(context);
  for (const name of Object.getOwnPropertyNames(proto)) {
    const original = context[name];
    if (typeof original !== 'function' || name === 'constructor') continue;
    // Queries are told apart by what they ask for, uploads by their size.
    const enums = Object.fromEntries(Object.keys(proto).filter((k) => /^[A-Z0-9_]+$/.test(k))
      .map((k) => [context[k], k]));
    const key = name === 'getParameter' || name === 'isEnabled' ? (args) => `${name}(${enums[args[0]]})`
      : name === 'bufferData' || name === 'bufferSubData'
        ? (args) => `${name}(${enums[args[0]]})` : () => name;
    context[name] = function (...args) {
      const start = performance.now();
      try {
        return original.apply(context, args);
      } finally {
        const entry = (calls[key(args)] ||= { count: 0, ms: 0, max: 0 });
        const ms = performance.now() - start;
        entry.ms += ms;
        entry.max = Math.max(entry.max, ms);
        entry.count++;
      }
    };
  }
}

const server = await serve(webDir);
const browser = await launchBrowser([`--window-size=${width},${height}`]);
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const shot = mode.startsWith('--screenshot=') ? mode.slice('--screenshot='.length) : '';
  // A shot is of the game's frame 400 on the virtual clock, the same picture every run: the run
  // stops there and the page keeps it.
  const query = shot ? '&virtual-clock&frames=400' : '';
  await page.goto(`http://127.0.0.1:${server.address().port}/?script=level_08_solution${query}`);
  if (shot) {
    await page.waitForFunction(() => ['passed', 'ended', 'failed'].includes(window.hushwing.state),
                               { timeout: 240000, polling: 250 });
    // Cut short, the script fails its last checks and the page says so over the canvas.
    await page.evaluate(() => { document.getElementById('message').hidden = true; });
    await (await page.$('#canvas')).screenshot({ path: shot });
    console.log(JSON.stringify(await page.evaluate(() => ({ ...window.hushwing, log: undefined,
      game: JSON.parse(UTF8ToString(Module._hushwing_state())) }))));
  } else {
    await measure(page);
  }
} finally {
  await browser.close();
  server.close();
}

async function measure(page) {
  const result = {};
  // Timed from a second into the level, once the hero is on its way.
  // The game's exports throw until its runtime is up, and a predicate that throws ends
  // puppeteer's polling without a word: the page's state says when they may be called.
  await page.waitForFunction(() => window.hushwing.state === 'running', { timeout: 120000, polling: 100 });
  await page.waitForFunction(() => JSON.parse(UTF8ToString(Module._hushwing_state())).frame > 60,
                             { timeout: 120000, polling: 100 });
  if (mode === '--gl-calls') await page.evaluate(countGlCalls);
  let profiler;
  if (mode === '--cpu-profile') {
    profiler = await page.createCDPSession();
    await profiler.send('Profiler.enable');
    await profiler.send('Profiler.setSamplingInterval', { interval: 200 });
    await profiler.send('Profiler.start');
  }
  if (mode === '--trace') {
    await page.tracing.start({ path: traceFile, categories: ['devtools.timeline', 'gpu', 'gpu.service',
      'cc', 'viz', 'blink', 'toplevel', 'disabled-by-default-gpu.service', 'disabled-by-default-devtools.timeline',
      'v8.execute', 'benchmark'] });
  }
  // Animation-frame times and the game's frame counter at each: only frames in which the game
  // stepped count, so the end of the run (its quit) does not pass for speed.
  const samples = await page.evaluate((frames) => new Promise((done) => {
    // The game's own part of each frame (wasm, and GL calls handed to the GPU process).
    window.loopMs = [];
    let start = 0;
    Module.preMainLoop = () => { start = performance.now(); };
    Module.postMainLoop = () => window.loopMs.push(performance.now() - start);
    if (window.glCalls) for (const entry of Object.values(window.glCalls)) entry.count = entry.ms = entry.max = 0;
    const out = [];
    const step = (now) => {
      out.push([now, JSON.parse(UTF8ToString(Module._hushwing_state())).frame]);
      if (out.length <= frames && window.hushwing.state === 'running') requestAnimationFrame(step);
      else done(out);
    };
    requestAnimationFrame(step);
  }), frames);
  if (mode === '--trace') {
    await page.tracing.stop();
    result.trace = summariseTrace(JSON.parse(readFileSync(traceFile, 'utf8')), samples.length);
  }
  const gaps = [];
  for (let i = 1; i < samples.length; i++) {
    if (samples[i][1] > samples[i - 1][1]) gaps.push(samples[i][0] - samples[i - 1][0]);
  }
  gaps.sort((a, b) => a - b);
  const seconds = gaps.reduce((a, b) => a + b, 0) / 1000;
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; });
  const at = (q) => +gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(2);
  const loop = (await page.evaluate(() => window.loopMs)).sort((a, b) => a - b);
  Object.assign(result, {
    level: 'level_08_solution', canvas, frames: gaps.length, seconds: +seconds.toFixed(2),
    fps: +(gaps.length / seconds).toFixed(1), median_ms: at(0.5), p95_ms: at(0.95),
    game_loop_median_ms: +loop[Math.floor(loop.length / 2)].toFixed(2),
  });
  if (mode) result.mode = mode;
  if (mode === '--gl-calls') {
    // Per game frame: how often each call is made and the time it takes on the page's thread.
    const calls = await page.evaluate(() => window.glCalls);
    const perFrame = Object.entries(calls).filter(([, e]) => e.count > 0)
      .map(([name, e]) => [name, +(e.count / loop.length).toFixed(1), +(e.ms / loop.length).toFixed(3), +e.max.toFixed(1)])
      .sort((a, b) => b[2] - a[2]);
    result.gl_ms_per_frame = +perFrame.reduce((a, e) => a + e[2], 0).toFixed(2);
    result.gl_calls_per_frame = +perFrame.reduce((a, e) => a + e[1], 0).toFixed(1);
    result.gl_calls = perFrame.map(([name, count, ms, max]) => `${name} x${count} ${ms} ms (at most ${max})`);
  }
  if (profiler) {
    const { profile } = await profiler.send('Profiler.stop');
    writeFileSync(profileFile, JSON.stringify(profile));
    // Self time by function, from the sample counts.
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    const dt = (profile.endTime - profile.startTime) / 1000 / profile.samples.length;
    for (const id of profile.samples) {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`;
      self.set(key, (self.get(key) || 0) + dt);
    }
    const total = [...self.values()].reduce((a, b) => a + b, 0);
    result.profile_ms = +total.toFixed(0);
    result.self_time = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40)
      .map(([name, ms]) => `${(100 * ms / total).toFixed(1)}% ${name}`);
  }
  console.log(JSON.stringify(result, null, mode ? 1 : 0));
}

// The slices of a chromium trace summed per thread and name (ms per frame), nested slices
// counted in their own right: the threads of the page's renderer and of the GPU process.
function summariseTrace(trace, frames) {
  const events = trace.traceEvents || trace;
  const threads = new Map();
  for (const e of events) {
    if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const open = new Map(), sums = new Map();
  const add = (key, name, dur) => {
    const t = sums.get(key) || new Map();
    t.set(name, (t.get(name) || 0) + dur);
    sums.set(key, t);
  };
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph === 'X') add(key, e.name, e.dur || 0);
    else if (e.ph === 'B') (open.get(key) || open.set(key, []).get(key)).push(e);
    else if (e.ph === 'E') {
      const b = open.get(key)?.pop();
      if (b) add(key, b.name, e.ts - b.ts);
    }
  }
  const out = {};
  for (const [key, names] of sums) {
    const name = threads.get(key) || key;
    if (!/CrRendererMain|CrGpuMain|VizCompositor|Compositor|GpuMain|SwiftShader|DrDisplay|CrBrowserMain/.test(name)) continue;
    const top = [...names.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14)
      .map(([n, us]) => `${(us / 1000 / frames).toFixed(2)} ms ${n}`);
    out[`${name} ${key}`] = top;
  }
  return out;
}
