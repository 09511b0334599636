// The page's times in headless Chromium, for bench/web_bench.sh:
//
//   node bench/web_times.mjs start PAGE_DIR ROUNDS
//     navigation to the first frame on the canvas, in a fresh browser
//     context (nothing cached) each round: one line "first frame N ms" each
//   node bench/web_times.mjs ops BENCH_DIR
//     op_times.html (bench/op_times.cpp as WebAssembly) in a page: its lines
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../tests/web/static_server.mjs';
import { resolve } from 'node:path';

const [mode, folder, rounds = '5'] = process.argv.slice(2);
const server = await serve(resolve(folder));
const url = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.CORVANE_CHROMIUM || '/usr/bin/chromium',
  args: mode === 'ops' ? ['--js-flags=--no-liftoff'] : [],
});
try {
  if (mode === 'start') {
    for (let round = 0; round < Number(rounds); ++round) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${url}/index.html`);
      await page.waitForFunction(() => window.corvane && window.corvane.firstFrameAt !== null, null, { timeout: 20000 });
      const firstFrame = await page.evaluate(() => window.corvane.firstFrameAt);
      console.log(`first frame ${Math.round(firstFrame)} ms`);
      await context.close();
    }
  } else if (mode === 'ops') {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    await page.goto(`${url}/op_times.html`);
    await page.waitForFunction(() => window.opTimesEnded, null, { timeout: 300000 });
    for (const line of lines) console.log(line);
  } else {
    throw new Error('usage: web_times.mjs start PAGE_DIR ROUNDS | ops BENCH_DIR');
  }
} finally {
  await browser.close();
  server.close();
}
