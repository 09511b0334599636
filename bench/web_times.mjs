// The page's times in headless Chromium, for bench/web_bench.sh:
//
//   node bench/web_times.mjs start PAGE_DIR ROUNDS
//     navigation to the first frame on the canvas, in a fresh browser
//     context (nothing cached) each round: one line "first frame N ms" each
//   node bench/web_times.mjs ops BENCH_DIR NATIVE_OP_TIMES PICTURE_DIR ROUNDS
//     bench/op_times.cpp natively (started in PICTURE_DIR) and as
//     WebAssembly in a page (BENCH_DIR/op_times.html), both running at
//     once and asked for one batch in turns, so that each pair meets the
//     same load. First every measure is run until the page's code has
//     reached its optimised tier as a real page's does (V8 starts
//     WebAssembly on its baseline compiler and recompiles the functions
//     that run long); then ROUNDS rounds of a pair per measure, the order
//     within a pair alternating. Prints each measure's medians and the
//     median of its pairs' ratios, and the load on the machine.
//
// WEB_TIMES_JS_FLAGS passes flags to V8 (--no-liftoff compiles everything
// optimised from the start: the warmed-up figures should match it).
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../tests/web/static_server.mjs';
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';

// Batches of about 10 ms: V8 has recompiled what runs long well before 300 ms.
const kWarmBatches = 30;

// The value a fraction q of the way through the sorted values, between neighbours.
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = q * (sorted.length - 1), below = Math.floor(at);
  return sorted[below] + (sorted[Math.min(below + 1, sorted.length - 1)] - sorted[below]) * (at - below);
};
const median = (values) => quantile(values, 0.5);

// Tasks running on the machine now besides this one (/proc/stat).
const othersRunning = () => Number(/procs_running (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]) - 1;
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// The native program, answering one batch per index written to it.
function startNative(program, pictureDir) {
  const child = spawn(program, [], { cwd: pictureDir, stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = createInterface({ input: child.stdout });
  const waiting = [];
  answers.on('line', (line) => waiting.shift()(Number(line)));
  return {
    batch: (index) => new Promise((answer) => {
      waiting.push(answer);
      child.stdin.write(`${index}\n`);
    }),
    end: () => child.stdin.end(),
  };
}

async function opTimes(browser, url, [nativeProgram, pictureDir, rounds = '41']) {
  const names = execFileSync(nativeProgram, ['--list'], { encoding: 'utf8' }).trim().split('\n');
  const page = await browser.newPage();
  await page.goto(`${url}/op_times.html`);
  await page.waitForFunction(() => window.opTimesReady || window.opTimesFailed, null, { timeout: 60000 });
  const native = startNative(resolve(nativeProgram), resolve(pictureDir));
  const inPage = (index) => page.evaluate((i) => Module._opTimesBatch(i), index);
  try {
    console.log(`load average before: ${loadAverage()}`);
    for (let index = 0; index < names.length; ++index) {
      const warming = [];
      for (let batch = 0; batch < kWarmBatches; ++batch) warming.push(await inPage(index));
      if (warming.some((ns) => ns < 0)) throw new Error('the page\'s op_times did not set the viewer up');
      await native.batch(index);
      await native.batch(index);
      const us = (values) => values.map((ns) => (ns / 1000).toFixed(0)).join(' ');
      console.log(`warm-up ${names[index]}: the page's first batches ${us(warming.slice(0, 4))} us, last ${us(warming.slice(-4))} us`);
    }
    const pairs = names.map(() => []);
    const running = [];
    for (let round = 0; round < Number(rounds); ++round) {
      for (let index = 0; index < names.length; ++index) {
        running.push(othersRunning());
        let nativeNs, pageNs;
        if (round % 2 === 0) {
          nativeNs = await native.batch(index);
          pageNs = await inPage(index);
        } else {
          pageNs = await inPage(index);
          nativeNs = await native.batch(index);
        }
        pairs[index].push({ nativeNs, pageNs });
      }
    }
    for (let index = 0; index < names.length; ++index) {
      const ratios = pairs[index].map((p) => p.pageNs / p.nativeNs);
      const us = (key) => (median(pairs[index].map((p) => p[key])) / 1000).toFixed(1).padStart(7);
      console.log(`${names[index].padEnd(16)} native ${us('nativeNs')} us   page ${us('pageNs')} us   ` +
        `page/native ${median(ratios).toFixed(2)}x (half the pairs ${quantile(ratios, 0.25).toFixed(2)} to ` +
        `${quantile(ratios, 0.75).toFixed(2)})`);
    }
    const meanRunning = running.reduce((a, b) => a + b, 0) / running.length;
    console.log(`load: ${meanRunning.toFixed(1)} other tasks running on average at the pairs' starts ` +
      `(of ${running.length}, ${Math.min(...running)} to ${Math.max(...running)}); load average after: ${loadAverage()}`);
  } finally {
    native.end();
  }
}

const [mode, folder, ...rest] = process.argv.slice(2);
const server = await serve(resolve(folder));
const url = `http://127.0.0.1:${server.address().port}`;
const flags = process.env.WEB_TIMES_JS_FLAGS;
const browser = await chromium.launch({
  executablePath: process.env.CORVANE_CHROMIUM || '/usr/bin/chromium',
  args: flags ? [`--js-flags=${flags}`] : [],
});
try {
  if (mode === 'start') {
    for (let round = 0; round < Number(rest[0] || 5); ++round) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${url}/index.html`);
      await page.waitForFunction(() => window.corvane && window.corvane.firstFrameAt !== null, null, { timeout: 20000 });
      const firstFrame = await page.evaluate(() => window.corvane.firstFrameAt);
      console.log(`first frame ${Math.round(firstFrame)} ms`);
      await context.close();
    }
  } else if (mode === 'ops') {
    await opTimes(browser, url, rest);
  } else {
    throw new Error('usage: web_times.mjs start PAGE_DIR ROUNDS | ops BENCH_DIR NATIVE_OP_TIMES PICTURE_DIR ROUNDS');
  }
} finally {
  await browser.close();
  server.close();
}
