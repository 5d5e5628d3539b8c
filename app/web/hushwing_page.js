// The page around the game: it checks for WebGL 2, turns the page's parameters into the game's
// command line, shows the loading bar while the data file downloads, fits the canvas to the
// window, starts sound at the first touch or key, and keeps the save folder in IndexedDB.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  // What the page shows of the run, for people and for the browser tests: state is "loading",
  // "running", "passed" (a script met its checks), "ended", "failed" or "no-webgl2".
  const report = (window.hushwing = { state: 'loading', message: '', log: [], syncs: 0 });

  function show(state, text) {
    report.state = state;
    report.message = text;
    $('loading').hidden = true;
    $('message').hidden = false;
    $('message-text').textContent = text;
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    show('no-webgl2',
         'Hushwing needs WebGL 2, which this browser does not offer or has turned off. Try a current ' +
         'Firefox, Chrome, Edge or Safari, and check that hardware acceleration is on in its settings.');
    return;
  }

  // The page's parameters mirror the command line. Scripts and profiles are named, not given as
  // paths: only the shipped ones can be played.
  const params = new URLSearchParams(location.search);
  const args = ['--content', '/content', '--data-dir', '/data'];
  const named = { script: ['scripts', '.txt'], profile: ['profiles', '.json'] };
  for (const [key, [folder, ext]] of Object.entries(named)) {
    if (!params.has(key)) continue;
    const value = params.get(key);
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(value)) {
      show('failed', `?${key}= names a shipped ${key} (letters, digits, _ and -), not '${value}'`);
      return;
    }
    args.push(`--${key}`, `/content/${folder}/${value}${ext}`);
  }
  for (const key of ['scene', 'seed', 'seconds', 'frames']) {
    if (params.has(key)) args.push(`--${key}`, params.get(key));  // the game checks them as it does its options
  }
  if (params.has('virtual-clock')) args.push('--virtual-clock');

  const keep = (text) => {
    report.log.push(text);
    if (report.log.length > 500) report.log.shift();
  };

  // The save folder lives in IndexedDB: read in before the game starts, written back after each
  // completed write (the game calls hushwingSaveFiles) and when the page is hidden or closed.
  let syncing = false, again = false;
  function saveFiles() {
    if (syncing) {
      again = true;  // one more pass once this one is done picks up what changed meanwhile
      return;
    }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      report.syncs++;
      if (error) console.error('hushwing: could not keep the save folder in IndexedDB:', error);
      if (again) {
        again = false;
        saveFiles();
      }
    });
  }
  window.hushwingSaveFiles = saveFiles;
  addEventListener('pagehide', saveFiles);
  document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && saveFiles());

  function mountSaves() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    Module.addRunDependency('saves');
    FS.syncfs(true, (error) => {
      if (error) console.error('hushwing: could not read the save folder from IndexedDB:', error);
      Module.removeRunDependency('saves');
    });
  }

  // Browsers start sound only after the person touches or types: the audio context SDL makes
  // waits, suspended, until then. SDL hands it here (the runtime of this emscripten lacks the
  // function it calls).
  window.autoResumeAudioContext = (context) => {
    const types = ['pointerdown', 'touchend', 'keydown'];
    const start = () => {
      if (context.state === 'suspended') context.resume();
      if (context.state !== 'suspended') types.forEach((t) => removeEventListener(t, start, true));
    };
    types.forEach((t) => addEventListener(t, start, true));
  };

  // A portrait canvas: the window's full height, at most 9:16 wide; the game reads this size each
  // frame and draws at it times the display's pixel ratio, so it stays sharp.
  window.hushwingFit = () => {
    const height = Math.max(1, innerHeight);
    const width = Math.max(1, Math.min(innerWidth, Math.round((height * 9) / 16)));
    const style = $('canvas').style;
    if (style.width !== `${width}px` || style.height !== `${height}px`) {
      style.width = `${width}px`;  // SDL sizes the drawing buffer, the page the element
      style.height = `${height}px`;
    }
    return [width, height];
  };

  // The run ended: status 0 and a script that met its checks, or the reason it failed.
  window.hushwingFinished = (status, text) => {
    if (status === 0) {
      report.state = args.includes('--script') ? 'passed' : 'ended';
      report.message = text;
    } else {
      show('failed', text || `the game stopped (status ${status})`);
    }
  };

  window.Module = {
    arguments: args,
    canvas: $('canvas'),
    preRun: [mountSaves],
    print: (text) => {
      console.log(text);
      keep(text);
    },
    printErr: (text) => {
      console.error(text);
      keep(text);
    },
    // "Downloading data... (12345/67890)" while the data file comes, then "" when it is all there.
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) $('progress').style.width = `${(100 * Number(m[1])) / Number(m[2])}%`;
      $('status').textContent = text ? text.replace(/\.\.\..*/, '…') : 'Starting…';
    },
    onRuntimeInitialized: () => {
      $('loading').hidden = true;
      report.state = 'running';
      $('canvas').focus();
    },
    onAbort: (what) => show('failed', `the game stopped: ${what}`),
  };

  const script = document.createElement('script');
  script.src = 'hushwing.js';
  script.onerror = () => show('failed', 'hushwing.js could not be loaded');
  document.body.appendChild(script);
})();
