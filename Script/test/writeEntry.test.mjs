// writeEntry makes all writes of a merge in one call; its text must be byte
// for byte what the single field writes and the body write give one after
// another. Run with: node --test Script/test
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setEntryBody, setEntryField, writeEntry } from '../src/frontmatter.js';

function oneByOne(text, fields, body) {
  let result = text;
  for (const { name, value, remove } of fields) result = setEntryField(result, name, value, remove).text;
  return body === null ? result : setEntryBody(result, body);
}

// A small seeded generator, so a failure can be replayed.
function random(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}

const LINES = [
  'title: "Ein Titel"', "name: 'einfach'", 'n: 3', 'x: 1.5', 'flag: true', 'leer: null', 'tags: [a, b]',
  'tags:\n  - a\n  - b', 'meta:\n  a: 1\n  b: [x, y]', 'text: |\n  zwei\n  Zeilen', '# ein Kommentar',
  'anker: &a 1', 'ref: *a', 'z: {p: 1, q: 2}', '', 'datum: 2024-01-01',
];
const VALUES = [null, 0, 2, 'neu', 'mit: Doppelpunkt', 'zwei\nZeilen', [1, 2], ['a', 'b', 'c'], { a: 1 },
  { a: 1, b: [1, 2], c: 'x' }, true, 'Café'];
const NAMES = ['title', 'name', 'n', 'x', 'flag', 'leer', 'tags', 'meta', 'text', 'anker', 'ref', 'z', 'neu', 'datum'];

test('one call writes the same text as the single writes', () => {
  for (let seed = 1; seed <= 400; seed++) {
    const pick = random(seed);
    const eol = pick(4) === 0 ? '\r\n' : '\n';
    const used = new Set();
    const lines = [];
    for (let i = pick(7); i > 0; i--) {
      const line = LINES[pick(LINES.length)];
      const key = line.split(':')[0];
      if (key && !key.startsWith('#') && used.has(key)) continue;
      used.add(key);
      lines.push(line);
    }
    const front = lines.length === 0 ? '' : lines.join('\n') + '\n';
    const text = pick(6) === 0 ? 'Kein Frontmatter\n'
      : (`---\n${front}---\n` + ['', 'Text\n', 'Text ohne Umbruch'][pick(3)]).replace(/\n/g, eol);
    const names = [...new Set(Array.from({ length: pick(5) }, () => NAMES[pick(NAMES.length)]))].sort();
    const fields = names.map((name) => ({ name, value: VALUES[pick(VALUES.length)], remove: pick(4) === 0 }));
    const body = pick(2) === 0 ? null : 'Neuer Text\n';
    let expected;
    try {
      expected = oneByOne(text, fields, body);
    } catch (error) {
      assert.throws(() => writeEntry(text, fields, body), { message: error.message }, `seed ${seed}`);
      continue;
    }
    assert.equal(writeEntry(text, fields, body), expected, `seed ${seed}: ${JSON.stringify({ text, fields, body })}`);
  }
});
