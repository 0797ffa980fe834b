// The built pages in Chromium, served as the desktop shell serves them.
import { test } from './harness.mjs';

const THEME_KEY = 'veltrix.desktop.theme';

async function open(context, path) {
  const page = await context.newPage();
  await page.goto(path);
  return page;
}

/** Waits until the view has rendered into the page root. */
function viewRendered(page) {
  return page.locator('#root > *').first().waitFor();
}

async function windowMarks(page) {
  return page.evaluate(() => [document.documentElement.dataset.window, document.body.dataset.window]);
}

/** A stand-in for the shell's injected object, in every page of the context. */
async function injectShell(context, label) {
  await context.addInitScript((windowLabel) => {
    window.__APP_SHELL__ = {
      label: windowLabel,
      onEvent: null,
      invoke: async (name) => (name === 'get_auth_status' ? { authenticated: false, email: null, displayName: null } : null),
      __dispatch(message) {
        if (typeof this.onEvent === 'function') this.onEvent(message);
      },
    };
  }, label);
}

test('index.html without a query shows the pet view, on a transparent page', async ({ context, assert }) => {
  const page = await open(context, '/index.html');
  await page.locator('[data-view="pet"]').waitFor();
  assert.deepEqual(await windowMarks(page), ['pet', 'pet']);
  const backgrounds = await page.evaluate(() =>
    [document.documentElement, document.body, document.getElementById('root')].map((e) => getComputedStyle(e).backgroundColor),
  );
  assert.deepEqual(backgrounds, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
});

test('the view query chooses the main view and the settings page', async ({ context, assert }) => {
  for (const [query, view] of [
    ['veltrix', 'main'],
    ['assistant-settings', 'settings'],
    ['main', 'main'],
    ['settings', 'settings'],
    ['pet', 'pet'],
    ['nothing-known', 'pet'],
  ]) {
    const page = await open(context, `/index.html?view=${query}`);
    await viewRendered(page);
    assert.deepEqual(await windowMarks(page), [view, view], `?view=${query}`);
    const scrolling = await page.evaluate(() =>
      [document.documentElement, document.body, document.getElementById('root')].map((e) => getComputedStyle(e).overflowY),
    );
    assert.deepEqual(scrolling, ['hidden', 'hidden', view === 'settings' ? 'auto' : 'hidden'], `scrolling of ?view=${query}`);
    await page.close();
  }
});

test('inside the shell the window label picks the view of plain index.html', async ({ context, assert }) => {
  await injectShell(context, 'veltrix');
  const main = await open(context, '/index.html');
  await viewRendered(main);
  assert.deepEqual(await windowMarks(main), ['main', 'main']);
  const settings = await open(context, '/index.html?view=assistant-settings');
  await viewRendered(settings);
  assert.deepEqual(await windowMarks(settings), ['settings', 'settings']);
});

test('the configured pet window is recognised by its label', async ({ context }) => {
  await injectShell(context, 'pet');
  const page = await open(context, '/index.html');
  await page.locator('[data-view="pet"]').waitFor();
});

test('the chat page shows the chat view', async ({ context, assert }) => {
  const page = await open(context, '/assistant-chat.html');
  await page.locator('[data-view="assistant-chat"]').waitFor();
  assert.deepEqual(await windowMarks(page), ['assistant-chat', 'assistant-chat']);
});

test('both pages carry their head and load everything from their own origin', async ({ context, origin, assert }) => {
  const expected = {
    '/index.html': { lang: 'en', title: 'Veltrix Desktop', description: 'Veltrix Desktop companion prototype', script: /^\/assets\/main-[\w-]+\.js$/, style: /^\/assets\/main-[\w-]+\.css$/ },
    '/assistant-chat.html': { lang: 'zh-CN', title: '问 Veltrix', description: 'Veltrix Desktop AI case assistant', script: /^\/assets\/assistantChat-[\w-]+\.js$/, style: /^\/assets\/assistantChat-[\w-]+\.css$/ },
  };
  const shared = new Set();
  for (const [path, want] of Object.entries(expected)) {
    const response = await context.request.get(path);
    assert.equal(response.headers()['content-type'], 'text/html; charset=utf-8');
    const page = await context.newPage();
    await page.setContent('');
    const head = await page.evaluate((html) => {
      const doc = new DOMParser().parseFromString(html, 'text/html');
      const pick = (selector) => [...doc.querySelectorAll(selector)];
      return {
        lang: doc.documentElement.lang,
        title: doc.title,
        charset: pick('meta[charset]').map((m) => m.getAttribute('charset')),
        viewport: pick('meta[name="viewport"]').map((m) => m.content),
        description: pick('meta[name="description"]').map((m) => m.content),
        scripts: pick('script').map((s) => ({ type: s.type, src: s.getAttribute('src'), crossOrigin: s.crossOrigin, inline: s.textContent.trim() !== '' })),
        preloads: pick('link[rel="modulepreload"]').map((l) => ({ href: l.getAttribute('href'), crossOrigin: l.crossOrigin })),
        styles: pick('link[rel="stylesheet"]').map((l) => ({ href: l.getAttribute('href'), crossOrigin: l.crossOrigin })),
        body: doc.body.innerHTML.trim(),
      };
    }, await response.text());
    await page.close();
    assert.equal(head.lang, want.lang);
    assert.equal(head.title, want.title);
    assert.deepEqual(head.charset, ['UTF-8']);
    assert.deepEqual(head.viewport, ['width=device-width, initial-scale=1.0']);
    assert.deepEqual(head.description, [want.description]);
    assert.equal(head.body, '<div id="root"></div>');
    assert.equal(head.scripts.length, 1, `${path}: one script`);
    assert.equal(head.scripts[0].type, 'module');
    assert.equal(head.scripts[0].inline, false);
    assert.equal(head.scripts[0].crossOrigin, 'anonymous');
    assert.match(head.scripts[0].src, want.script);
    assert.equal(head.preloads.length, 1, `${path}: one module preload`);
    assert.equal(head.preloads[0].crossOrigin, 'anonymous');
    assert.match(head.preloads[0].href, /^\/assets\/theme-[\w-]+\.js$/);
    shared.add(head.preloads[0].href);
    assert.equal(head.styles.length, 1, `${path}: one style sheet`);
    assert.equal(head.styles[0].crossOrigin, 'anonymous');
    assert.match(head.styles[0].href, want.style);
    for (const href of [head.scripts[0].src, head.preloads[0].href, head.styles[0].href]) {
      assert.equal(new URL(href, origin).origin, origin);
      assert.equal((await context.request.get(href)).status(), 200, href);
    }
  }
  assert.equal(shared.size, 1, 'both pages preload the same shared module');
});

test('a theme chosen in one window switches the others through the storage event', async ({ context, assert }) => {
  const first = await open(context, '/index.html?view=assistant-settings');
  const second = await open(context, '/index.html?view=main');
  const chat = await open(context, '/assistant-chat.html');
  const theme = (page) => page.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.dataset.themePreference]);
  await first.emulateMedia({ colorScheme: 'light' });
  for (const page of [second, chat]) assert.deepEqual(await theme(page), ['light', 'system']);
  await first.evaluate((key) => {
    localStorage.setItem(key, 'dark');
    window.dispatchEvent(new CustomEvent('veltrix:theme-change', { detail: 'dark' }));
  }, THEME_KEY);
  for (const page of [first, second, chat]) {
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.deepEqual(await theme(page), ['dark', 'dark']);
    assert.equal(await page.evaluate(() => document.documentElement.style.colorScheme), 'dark');
  }
  await first.evaluate((key) => localStorage.setItem(key, 'light'), THEME_KEY);
  await second.waitForFunction(() => document.documentElement.dataset.theme === 'light');
  await chat.waitForFunction(() => document.documentElement.dataset.theme === 'light');
});

test('the system switching to dark switches a page that follows it, without a reload', async ({ context, assert }) => {
  const page = await context.newPage();
  await page.emulateMedia({ colorScheme: 'light' });
  await page.goto('/index.html?view=main');
  await viewRendered(page);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await page.evaluate(() => {
    window.notReloaded = true;
  });
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');

  const fixed = await context.newPage();
  await fixed.goto('/index.html?view=main');
  await fixed.waitForLoadState('networkidle');
  await fixed.evaluate((key) => localStorage.setItem(key, 'light'), THEME_KEY);
  await fixed.reload();
  await fixed.emulateMedia({ colorScheme: 'dark' });
  assert.equal(await fixed.evaluate(() => document.documentElement.dataset.theme), 'light');
});

test('the pet images, previews, brand mark and sheet description are served under their keys', async ({ context, assert }) => {
  const page = await open(context, '/index.html');
  const sizes = await page.evaluate(async () => {
    const load = (src) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([src, image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve([src, 0, 0]);
        image.src = src;
      });
    const sources = [];
    for (const id of ['zodod', 'dorur', 'direv', 'zevevor']) {
      sources.push(`/pet/${id}.webp?v=20260801-boundary-fix`, `/pet/previews/${id}.webp?v=20260801-boundary-fix`);
    }
    sources.push('/brand/veltrix-mark.png');
    return Promise.all(sources.map(load));
  });
  for (const [src, width, height] of sizes) {
    if (src.startsWith('/pet/previews/')) assert.deepEqual([width, height], [512, 512], src);
    else if (src.startsWith('/pet/')) assert.deepEqual([width, height], [1536, 2288], src);
    else assert.ok(width > 0 && width === height, src);
  }
  const description = await (await context.request.get('/pet/pet.json')).json();
  assert.deepEqual(description, {
    id: 'zodod',
    displayName: 'Zodod',
    description: 'A calm, discreet Veltrix case-status sentinel for legal professionals.',
    spriteVersionNumber: 2,
    spritesheetPath: 'zodod.webp',
    layout: { columns: 8, rows: 11, cellWidth: 192, cellHeight: 208 },
  });
});

test('every sprite sheet draws exactly the frames of the played rows, each inside its cell', async ({ context, assert }) => {
  const framesPerRow = [6, 0, 0, 4, 5, 8, 6, 6, 6, 0, 0];
  const page = await open(context, '/index.html');
  for (const id of ['zodod', 'dorur', 'direv', 'zevevor']) {
    const cells = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      const rows = [];
      for (let row = 0; row < 11; row++) {
        const cellsOfRow = [];
        for (let column = 0; column < 8; column++) {
          const { data } = g.getImageData(column * 192, row * 208, 192, 208);
          let drawn = false;
          let onEdge = false;
          for (let y = 0; y < 208; y++) {
            for (let x = 0; x < 192; x++) {
              if (data[(y * 192 + x) * 4 + 3] === 0) continue;
              drawn = true;
              if (x === 0 || y === 0 || x === 191 || y === 207) onEdge = true;
            }
          }
          cellsOfRow.push(drawn ? (onEdge ? 'edge' : 'frame') : 'empty');
        }
        rows.push(cellsOfRow);
      }
      return rows;
    }, `/pet/${id}.webp`);
    const expected = framesPerRow.map((count) => Array.from({ length: 8 }, (_, column) => (column < count ? 'frame' : 'empty')));
    assert.deepEqual(cells, expected, id);
  }
});
