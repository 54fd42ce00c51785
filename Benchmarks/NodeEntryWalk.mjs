// The bare Node walk the opening benchmark compares itself with: every
// Markdown file below a site's src/content is read and its front matter
// parsed with js-yaml, nothing else. Prints one JSON line: the files read,
// the milliseconds since the process started (Node's own start included)
// and the process's peak resident memory in MB.
//
//   node NodeEntryWalk.mjs <site folder> <folder holding node_modules/js-yaml>
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

// The high-water mark of this process's own memory (the maximum that
// getrusage reports would include the forking parent's before exec).
function peakKiB() {
    const line = readFileSync('/proc/self/status', 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'));
    return line ? parseInt(line.slice(6), 10) : 0;
}

const [site, modules] = process.argv.slice(2);
const yaml = createRequire(join(resolve(modules), 'package.json'))('js-yaml');

const frontMatter = /^---[ \t]*\r?\n([\s\S]*?)\r?\n---[ \t]*(?:\r?\n|$)/;
const root = join(site, 'src', 'content');
let files = 0;
let fields = 0;
for (const name of readdirSync(root, { recursive: true })) {
    if (!name.endsWith('.md') && !name.endsWith('.mdx'))
        continue;
    const text = readFileSync(join(root, name), 'utf8');
    const match = frontMatter.exec(text);
    const data = match ? yaml.load(match[1]) : {};
    fields += Object.keys(data ?? {}).length;
    ++files;
}
console.log(JSON.stringify({
    files,
    fields,
    ms: performance.now(),
    peakMB: peakKiB() / 1024,
}));
