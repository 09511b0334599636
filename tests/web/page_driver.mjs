// page_driver: the web page in Debian's headless Chromium, driven by a
// script in the scenario driver's language, so that one script gives the
// Linux program's frames (corvane_scenario) and the page's.
//
//   node page_driver.mjs PAGE_DIR OUTDIR SCRIPT [OPTIONS...]
//
// Serves PAGE_DIR on 127.0.0.1 (a plain static server: no special headers)
// and opens index.html. Options:
//   --query=?picture=x.bmp   appended to the page's URL
//   --viewport=WxH           the window's size in CSS pixels (default 1280x800)
//   --scale=N                device pixels per CSS pixel (default 1)
//   --touch                  a phone's touch screen: the pointer is coarse
//   --serve=NAME=PATH        also serve the file PATH as NAME
//
// Steps, one a line or separated by ';' (a line starting with '#' is a
// comment; CSS selectors keep theirs):
//   frame [N]            wait for the program's next N flipped frames
//   idle                 wait until the program waits for input
//   key VK [N] [alt]     press and release a key N times (VK as in the scenario driver)
//   keydown VK / keyup VK
//   repeat VK N          key-down, N auto-repeated key-downs, key-up
//   activate 0|1         another tab comes to the front / this one again
//   dump NAME            the canvas as OUTDIR/NAME.ppm
//   open FILE            choose FILE in the page's file input (a new run starts)
//   drop FILE            drop FILE on the page (a new run starts)
//   click SELECTOR       click an element (a new run starts when it is Restart)
//   ended                wait until the program has ended
//   wait EXPR            wait until the page's EXPR is true
//   pause MS             let MS milliseconds pass
//   fact NAME EXPR       write NAME and the JSON of the page's EXPR to OUTDIR/facts.txt
//
// Exits 0 when every step was carried out; else 1 with the reason on stderr.
import { readFile, writeFile, appendFile } from 'node:fs/promises';
import { basename, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './static_server.mjs';

const kStepTimeout = 20000;
const kChromium = process.env.CORVANE_CHROMIUM || '/usr/bin/chromium';

// Virtual keys by the scenario driver's names, as KeyboardEvent codes.
const kNamedKeys = {
  ESCAPE: 'Escape', ESC: 'Escape', SPACE: 'Space', RETURN: 'Enter', ENTER: 'Enter', TAB: 'Tab',
  BACK: 'Backspace', SHIFT: 'ShiftLeft', LSHIFT: 'ShiftLeft', RSHIFT: 'ShiftRight', CONTROL: 'ControlLeft',
  MENU: 'AltLeft', ALT: 'AltLeft', ADD: 'NumpadAdd', SUBTRACT: 'NumpadSubtract', MULTIPLY: 'NumpadMultiply',
  DIVIDE: 'NumpadDivide', OEM_PLUS: 'Equal', OEM_MINUS: 'Minus', LEFT: 'ArrowLeft', RIGHT: 'ArrowRight',
  UP: 'ArrowUp', DOWN: 'ArrowDown',
};

function keyCode(word) {
  const upper = word.toUpperCase();
  if (/^[A-Z]$/.test(upper)) return `Key${upper}`;
  if (/^[0-9]$/.test(upper)) return `Digit${upper}`;
  if (/^F([1-9]|1[0-2])$/.test(upper)) return upper;
  if (/^NUMPAD[0-9]$/.test(upper)) return `Numpad${upper[6]}`;
  if (kNamedKeys[upper]) return kNamedKeys[upper];
  throw new Error(`unknown key "${word}"`);
}

function parseScript(text) {
  const steps = [];
  for (const line of text.split('\n')) {
    if (line.trim().startsWith('#')) continue;
    for (const part of line.split(';')) {
      const words = part.trim().split(/\s+/).filter(Boolean);
      if (words.length) steps.push(words);
    }
  }
  return steps;
}

async function main() {
  const [pageDir, outDir, scriptPath, ...rest] = process.argv.slice(2);
  if (!pageDir || !outDir || !scriptPath) {
    console.error('usage: node page_driver.mjs PAGE_DIR OUTDIR SCRIPT [OPTIONS...]');
    process.exit(2);
  }
  const options = { query: '', width: 1280, height: 800, scale: 1, touch: false, extra: new Map() };
  for (const option of rest) {
    const [name, ...value] = option.split('=');
    const text = value.join('=');
    if (name === '--query') options.query = text;
    else if (name === '--viewport') [options.width, options.height] = text.split('x').map(Number);
    else if (name === '--scale') options.scale = Number(text);
    else if (name === '--touch') options.touch = true;
    else if (name === '--serve') options.extra.set(value[0], resolve(value.slice(1).join('=')));
    else throw new Error(`unknown option ${option}`);
  }
  const steps = parseScript(await readFile(scriptPath, 'utf8'));
  const server = await serve(resolve(pageDir), options.extra);
  const browser = await chromium.launch({ executablePath: kChromium, headless: true });
  const failures = [];
  try {
    const context = await browser.newContext({
      viewport: { width: options.width, height: options.height },
      deviceScaleFactor: options.scale,
      hasTouch: options.touch,
      isMobile: options.touch,
    });
    const page = await context.newPage();
    page.on('pageerror', (error) => {
      if (!String(error.message).includes('ExitStatus')) failures.push(`page error: ${error.message}`);
    });
    const { port } = server.address();
    await page.goto(`http://127.0.0.1:${port}/index.html${options.query}`);
    // Real focus changes: Chromium otherwise keeps every page focused (and
    // takes this only once the page is loaded).
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    await page.waitForFunction(() => window.corvane, null, { timeout: kStepTimeout });
    let other = null;
    const figures = () => page.evaluate(() => ({
      runs: window.corvane.runs, presented: window.corvane.presented, waiting: window.corvane.waiting,
    }));
    const waitFor = (predicate, argument, what) =>
      page.waitForFunction(predicate, argument, { timeout: kStepTimeout }).catch(() => {
        throw new Error(`timed out waiting for ${what}`);
      });
    const newRun = async (act, runs) => {
      await act();
      await waitFor((n) => window.corvane.runs > n, runs, 'a new run');
    };
    const press = async (code, alt) => {
      if (alt) await page.keyboard.down('Alt');
      await page.keyboard.press(code);
      if (alt) await page.keyboard.up('Alt');
    };

    for (const words of steps) {
      const [op, ...args] = words;
      const before = await figures();
      if (op === 'frame') {
        const target = before.presented + (args[0] ? Number(args[0]) : 1);
        await waitFor((n) => window.corvane.presented >= n, target, `frame ${target}`);
      } else if (op === 'idle') {
        await waitFor(() => window.corvane.waiting, null, 'the program to wait for input');
      } else if (op === 'key') {
        const times = args[1] && args[1] !== 'alt' ? Number(args[1]) : 1;
        for (let i = 0; i < times; ++i) await press(keyCode(args[0]), args.includes('alt'));
      } else if (op === 'keydown') {
        await page.keyboard.down(keyCode(args[0]));
      } else if (op === 'keyup') {
        await page.keyboard.up(keyCode(args[0]));
      } else if (op === 'repeat') {
        const code = keyCode(args[0]);
        for (let i = 0; i <= Number(args[1]); ++i) await page.keyboard.down(code);  // the later ones repeat
        await page.keyboard.up(code);
      } else if (op === 'activate') {
        if (args[0] === '0') {
          other = other || (await context.newPage());
          await other.bringToFront();
          await waitFor(() => !document.hasFocus(), null, 'the page to lose the focus');
        } else {
          await page.bringToFront();
          await waitFor(() => document.hasFocus(), null, 'the page to get the focus back');
        }
      } else if (op === 'dump') {
        const rgba = await page.evaluate(() => {
          const canvas = document.getElementById('display');
          const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          let text = '';
          for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
          return { width: canvas.width, height: canvas.height, bytes: btoa(text) };
        });
        const pixels = Buffer.from(rgba.bytes, 'base64');
        const rgb = Buffer.alloc(rgba.width * rgba.height * 3);
        for (let i = 0, o = 0; i < pixels.length; i += 4, o += 3) pixels.copy(rgb, o, i, i + 3);
        await writeFile(join(outDir, `${args[0]}.ppm`),
          Buffer.concat([Buffer.from(`P6\n${rgba.width} ${rgba.height}\n255\n`), rgb]));
      } else if (op === 'open') {
        await newRun(() => page.setInputFiles('#picture-file', resolve(args[0])), before.runs);
      } else if (op === 'drop') {
        const bytes = (await readFile(resolve(args[0]))).toString('base64');
        await newRun(() => page.evaluate(([name, data]) => {
          const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name);
          const transfer = new DataTransfer();
          transfer.items.add(file);
          document.getElementById('stage').dispatchEvent(
            new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, [basename(args[0]), bytes]), before.runs);
      } else if (op === 'click') {
        const selector = args.join(' ');
        if (selector === '#restart') await newRun(() => page.click(selector), before.runs);
        else await page.click(selector);
      } else if (op === 'ended') {
        await waitFor(() => window.corvane.ended, null, 'the program to end');
      } else if (op === 'wait') {
        const expression = args.join(' ');
        await waitFor(expression, null, expression);
      } else if (op === 'pause') {
        await new Promise((done) => setTimeout(done, Number(args[0])));
      } else if (op === 'fact') {
        const value = await page.evaluate(args.slice(1).join(' '));
        await appendFile(join(outDir, 'facts.txt'), `${args[0]} ${JSON.stringify(value)}\n`);
      } else {
        throw new Error(`unknown step "${words.join(' ')}"`);
      }
      await appendFile(join(outDir, 'steps.txt'), `${before.runs}\t${before.presented}\t${words.join(' ')}\n`);
    }
  } catch (error) {
    failures.push(error.message);
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) {
    console.error(`page_driver: ${failures.join('; ')}`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(`page_driver: ${error.stack || error}`);
  process.exit(1);
});
