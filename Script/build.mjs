// Bundles src/index.js with its packages into one classic script for a bare
// JavaScript context (no module loader, timers, URL or TextEncoder).
// Usage: node build.mjs <output file>
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';

const output = process.argv[2];
if (!output) {
  console.error('usage: node build.mjs <output file>');
  process.exit(2);
}
const result = await build({
  entryPoints: [fileURLToPath(new URL('./src/index.js', import.meta.url))],
  outfile: output,
  bundle: true,
  format: 'iife',
  platform: 'neutral',
  mainFields: ['module', 'main'],
  conditions: ['browser'],
  target: 'es2020',
  legalComments: 'none',
  charset: 'utf8',
  logLevel: 'warning',
  metafile: true,
});
// A bare context has none of these; fail the build rather than the first call.
for (const [path, info] of Object.entries(result.metafile.inputs)) {
  for (const imp of info.imports) {
    if (imp.external && imp.path !== '<runtime>') {
      console.error(`ravelsund.js: ${path} needs ${imp.path}, which a bare JavaScript context lacks`);
      process.exit(1);
    }
  }
}
