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
