// The bare Node walk the opening benchmark compares itself with: every
// Markdown file below a site's src/content is read and its front matter
// parsed with js-yaml, nothing else. The walk runs the given number of
// rounds (default 1) in this one process. Prints one JSON line: the files
// read; ms, the milliseconds from the process's start to the end of the
// first round (what a process walking once takes, Node's own start
// included); the first round's milliseconds; the median of the other rounds
// (the walk alone, with Node started and its code warm; the first round's
// when there is only one); and the process's peak resident memory in MB.
//
//   node NodeEntryWalk.mjs <site folder> <folder holding node_modules/js-yaml> [rounds]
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

const [site, modules, roundsArgument] = process.argv.slice(2);
const rounds = Math.max(1, parseInt(roundsArgument ?? '1', 10) || 1);
const yaml = createRequire(join(resolve(modules), 'package.json'))('js-yaml');

const frontMatter = /^---[ \t]*\r?\n([\s\S]*?)\r?\n---[ \t]*(?:\r?\n|$)/;
const root = join(site, 'src', 'content');

// One walk: every entry read and its front matter parsed.
function walk() {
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
    return { files, fields };
}

const times = [];
let result;
let processMs = 0;
for (let round = 0; round < rounds; ++round) {
    const start = performance.now();
    result = walk();
    times.push(performance.now() - start);
    if (round === 0)
        processMs = performance.now();
}
const others = times.slice(1).sort((a, b) => a - b);
const middle = Math.floor(others.length / 2);
const median = others.length === 0 ? times[0]
    : others.length % 2 === 1 ? others[middle] : (others[middle - 1] + others[middle]) / 2;
console.log(JSON.stringify({
    files: result.files,
    fields: result.fields,
    ms: processMs,
    firstRoundMs: times[0],
    medianRoundMs: median,
    peakMB: peakKiB() / 1024,
}));
