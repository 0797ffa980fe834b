import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The service's web origin is a build-time setting shared with the native
// side; CMake passes it in VELTRIX_SERVICE_ORIGIN.
const serviceOrigin = process.env.VELTRIX_SERVICE_ORIGIN || 'https://service.veltrix.invalid';

// The shared module "theme": the UI runtime, the bridge, the theme module and
// every other module that both pages load up front. The shell modules stay
// out of it: the bridge loads them lazily, as chunks of their own.
const SHARED_ALWAYS =
  /[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]|[\\/]src[\\/](bridge|theme)[\\/]|[\\/]src[\\/]shell[\\/]presence\.ts$/;
const SHELL_MODULE = /[\\/]src[\\/]shell[\\/](core|event|window)\.ts$/;

interface ModuleGraph {
  getModuleInfo(id: string): { isEntry: boolean; importers: readonly string[] } | null;
}

/** The page entries that load a module through static imports. */
function pagesLoading(id: string, graph: ModuleGraph): Set<string> {
  const pages = new Set<string>();
  const seen = new Set<string>();
  const pending = [id];
  while (pending.length > 0) {
    const current = pending.pop()!;
    if (seen.has(current)) continue;
    seen.add(current);
    const info = graph.getModuleInfo(current);
    if (!info) continue;
    if (info.isEntry) pages.add(current);
    pending.push(...info.importers);
  }
  return pages;
}

function sharedChunkName(id: string, graph: ModuleGraph): string | null {
  if (SHELL_MODULE.test(id)) return null;
  if (SHARED_ALWAYS.test(id)) return 'theme';
  const info = graph.getModuleInfo(id);
  if (!info || info.isEntry) return null;
  return pagesLoading(id, graph).size > 1 ? 'theme' : null;
}

export default defineConfig({
  plugins: [react()],
  define: {
    __VELTRIX_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    outDir: process.env.VELTRIX_PAGES_OUT_DIR || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        main: resolve(import.meta.dirname, 'index.html'),
        assistantChat: resolve(import.meta.dirname, 'assistant-chat.html'),
        // The bridge is an entry of its own, so that it is built whole into the
        // shared module whichever of its functions the views call.
        theme: resolve(import.meta.dirname, 'src/bridge/DesktopBridge.ts'),
      },
      preserveEntrySignatures: 'allow-extension',
      output: {
        codeSplitting: {
          groups: [{ name: sharedChunkName, debugName: 'theme' }],
        },
      },
    },
  },
});
