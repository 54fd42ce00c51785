// The validator cache of schema.js: it stays bounded, and what leaves it
// leaves ajv's own cache too. Run with: node --test Script/test
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validate, validatorCacheSizes } from '../src/schema.js';

const schemaWithLimit = (n) => ({ type: 'object', properties: { title: { type: 'string', maxLength: n } } });

test('evicted validators are removed from ajv as well', () => {
  validate(schemaWithLimit(1), {});
  const first = validatorCacheSizes();
  const ownOfAjv = first.compiled - first.validators; // ajv's meta-schemas
  for (let n = 1; n <= 300; n++) {
    const result = validate(schemaWithLimit(n), { title: 'x'.repeat(n + 1) });
    assert.equal(result.valid, false);
  }
  const sizes = validatorCacheSizes();
  assert.ok(sizes.validators <= 64, `validators: ${sizes.validators}`);
  assert.equal(sizes.compiled - ownOfAjv, sizes.validators);
  // A schema used again is still right after others were evicted.
  assert.equal(validate(schemaWithLimit(3), { title: 'abc' }).valid, true);
  assert.equal(validate(schemaWithLimit(3), { title: 'abcd' }).valid, false);
});

test('a schema that does not compile leaves nothing behind in ajv', () => {
  const before = validatorCacheSizes();
  for (let n = 0; n < 20; n++) {
    assert.throws(() => validate({ type: 'object', properties: { a: { $ref: `#/nirgends/${n}` } } }, {}),
      /Das Schema lässt sich nicht verwenden/);
  }
  assert.deepEqual(validatorCacheSizes(), before);
});

// Dates as Astro writes them: Zod 3 releases give a Zod date (z.date() and
// z.coerce.date() alike) as three alternatives, Zod 4 releases as a bare
// date-time string; string schemas with a date format carry a pattern.
const ISO_DATE_TIME = '^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?Z$';
const ISO_DATE = '^\\d{4}-\\d{2}-\\d{2}$';
const dateSchemas = {
  'z.coerce.date() (Zod 3)': { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'string', format: 'date' }, { type: 'integer', format: 'unix-time' }] },
  'z.date() (Zod 4)': { type: 'string', format: 'date-time' },
  'z.coerce.date() (Zod 4)': { type: 'string', format: 'date-time', description: 'Erscheinungsdatum' },
  'z.coerce.date().nullable() (Zod 4)': { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'null' }] },
  'z.string()': { type: 'string' },
  'z.iso.datetime()': { type: 'string', format: 'date-time', pattern: ISO_DATE_TIME },
  'z.iso.date()': { type: 'string', format: 'date', pattern: ISO_DATE },
};
const dateCases = [
  // schema, value, the message or null when valid
  ['z.coerce.date() (Zod 3)', '2026-12-18', null],
  ['z.coerce.date() (Zod 3)', '2026-12-18T09:30:00Z', null],
  ['z.coerce.date() (Zod 3)', '18.12.2026', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT, etwa 2026-12-18'],
  ['z.date() (Zod 4)', '2026-12-18', null],
  ['z.date() (Zod 4)', '2026-12-18T09:30:00+01:00', null],
  ['z.date() (Zod 4)', '2026-13-01', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT'],
  ['z.date() (Zod 4)', '10.7.2027', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT, etwa 2027-07-10'],
  ['z.date() (Zod 4)', '31.02.2027', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT'],
  ['z.coerce.date() (Zod 4)', '2026-12-18', null],
  ['z.coerce.date() (Zod 4)', '2026-12-18T09:30:00Z', null],
  ['z.coerce.date() (Zod 4)', 'morgen', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT'],
  ['z.coerce.date() (Zod 4)', '', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT'],
  ['z.coerce.date().nullable() (Zod 4)', '2026-12-18', null],
  ['z.coerce.date().nullable() (Zod 4)', null, null],
  ['z.coerce.date().nullable() (Zod 4)', '18.12.2026', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT, etwa 2026-12-18'],
  ['z.string()', '2026-12-18', null],
  ['z.string()', 'morgen', null],
  ['z.iso.datetime()', '2026-12-18T09:30:00Z', null],
  ['z.iso.datetime()', '2026-12-18', 'Format passt nicht'],
  ['z.iso.date()', '2026-12-18', null],
  ['z.iso.date()', '2026-12-18T09:30:00Z', 'Kein gültiges Datum – die Form ist JJJJ-MM-TT'],
  ['z.iso.datetime()', '10.07.2027', 'Kein gültiges Datum – die Form ist JJJJ-MM-TTThh:mm:ssZ, etwa 2027-07-10T00:00:00Z'],
  ['z.coerce.date() (Zod 3)', 1717200000, null],
];

test('a date field takes what the schema takes', () => {
  for (const [name, value, message] of dateCases) {
    const schema = { $ref: '#/definitions/e', definitions: { e: { type: 'object', properties: { date: dateSchemas[name] }, additionalProperties: false } } };
    const result = validate(schema, { date: value });
    const label = `${name} with ${JSON.stringify(value)}`;
    assert.equal(result.valid, message === null, `${label}: ${JSON.stringify(result.errors)}`);
    if (message !== null) assert.ok(result.errors.some((e) => e.path === '/date' && e.message === message), `${label}: ${JSON.stringify(result.errors)}`);
  }
});

test('a property named like a keyword keeps its schema', () => {
  const schema = { type: 'object', properties: { default: { type: 'string', format: 'date-time' }, enum: { type: 'string' } } };
  assert.equal(validate(schema, { default: '2026-12-18', enum: 'x' }).valid, true);
  assert.equal(validate(schema, { default: 'morgen' }).valid, false);
});
