// A small browser test runner: each test gets a fresh browser context; a
// test fails on a thrown error, on an uncaught page error and on any console
// error (content security policy violations included).
import assert from 'node:assert/strict';

const tests = [];

export function test(name, body) {
  tests.push({ name, body });
}

function withTimeout(promise, ms, name) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${name}: timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export async function runTests(browser, origin, { timeoutMs = 30000 } = {}) {
  let passed = 0;
  let failed = 0;
  for (const { name, body } of tests) {
    const context = await browser.newContext({ baseURL: origin });
    const problems = [];
    const watch = (page) => {
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      page.on('console', (message) => {
        if (message.type() !== 'error') return;
        // Failed loads are reported below with their address.
        if (message.text().startsWith('Failed to load resource')) return;
        problems.push(`console error: ${message.text()}`);
      });
      page.on('response', (response) => {
        const path = new URL(response.url()).pathname;
        if (response.status() >= 400 && path !== '/favicon.ico') problems.push(`${response.status()} for ${path}`);
      });
      page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    };
    context.on('page', watch);
    try {
      await withTimeout(body({ context, origin, assert }), timeoutMs, name);
      assert.deepEqual(problems, [], 'the pages reported errors');
      passed++;
      console.log(`  ✓ ${name}`);
    } catch (error) {
      failed++;
      console.log(`  ✗ ${name}`);
      console.log(`    ${String(error?.stack ?? error).split('\n').join('\n    ')}`);
    } finally {
      await context.close();
    }
  }
  return { passed, failed };
}
