#!/usr/bin/env node
// Builds the pages into a temporary folder, serves them on 127.0.0.1 and runs
// the browser tests in Debian's Chromium (headless). Prints "N passed, N failed".
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { runTests, test } from './harness.mjs';
import { serveFolder } from './staticServer.mjs';
import './pages.e2e.mjs';
import './mainView.e2e.mjs';
import './pet.e2e.mjs';
import './chat.e2e.mjs';

const webui = join(dirname(fileURLToPath(import.meta.url)), '..');
const executablePath = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const outDir = mkdtempSync(join(tmpdir(), 'veltrix-pages-'));

test('the build emits one script per page, the shared module and the three shell modules', async ({ assert }) => {
  const scripts = readdirSync(join(outDir, 'assets'))
    .filter((name) => name.endsWith('.js'))
    .map((name) => name.replace(/-[\w-]{8}\.js$/, ''))
    .sort();
  assert.deepEqual(scripts, ['assistantChat', 'core', 'event', 'main', 'theme', 'window']);
});

let server;
let browser;
let result = { passed: 0, failed: 1 };
try {
  await build({ root: webui, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  server = await serveFolder(outDir);
  browser = await chromium.launch({
    executablePath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  console.log(`browser tests (Chromium ${browser.version()}, pages at ${server.origin})`);
  result = await runTests(browser, server.origin);
} catch (error) {
  console.log(`browser tests could not run: ${error?.stack ?? error}`);
} finally {
  await browser?.close();
  await server?.close();
  rmSync(outDir, { recursive: true, force: true });
}
console.log(`${result.passed} passed, ${result.failed} failed`);
process.exitCode = result.failed === 0 ? 0 : 1;
