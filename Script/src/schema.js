// Collection schemas: the order of their properties as the file lists them,
// and validation of entry data against them.

import Ajv from 'ajv';
import addFormats from 'ajv-formats';
import { parseJSONText } from './jsonText.js';

// For each object in a schema, its property names in the file's order: the
// top level under "", nested objects under their field names joined by ".",
// the items of a list under the list's own path. References into the file
// ("#/definitions/…", "#/$defs/…") and the branches of anyOf/oneOf/allOf are
// followed; a reference already being followed is not followed again.
export function propertyOrder(schemaText) {
  const root = parseJSONText(schemaText);
  const order = {};
  const add = (path, name) => {
    if (!order[path]) order[path] = [];
    if (!order[path].includes(name)) order[path].push(name);
  };
  const member = (node, key) => {
    if (!node || node.type !== 'object') return null;
    const m = node.members.find((x) => x.key === key);
    return m ? m.value : null;
  };
  const resolve = (ref) => {
    if (typeof ref !== 'string' || !ref.startsWith('#')) return null;
    let node = root;
    for (const raw of ref.slice(1).split('/').slice(1)) {
      const step = decodeURIComponent(raw).replace(/~1/g, '/').replace(/~0/g, '~');
      if (!node) return null;
      if (node.type === 'object') node = member(node, step);
      else if (node.type === 'array') node = node.items[Number(step)] || null;
      else return null;
    }
    return node;
  };
  const walk = (node, path, following) => {
    if (!node || node.type !== 'object') return;
    const ref = member(node, '$ref');
    if (ref && ref.type === 'string' && !following.has(ref.value)) {
      const target = resolve(ref.value);
      if (target) walk(target, path, new Set([...following, ref.value]));
    }
    for (const key of ['anyOf', 'oneOf', 'allOf']) {
      const branches = member(node, key);
      if (branches && branches.type === 'array') for (const b of branches.items) walk(b, path, following);
    }
    const properties = member(node, 'properties');
    if (properties && properties.type === 'object') {
      if (!order[path]) order[path] = [];
      for (const m of properties.members) {
        add(path, m.key);
        walk(m.value, path === '' ? m.key : `${path}.${m.key}`, following);
      }
    }
    const items = member(node, 'items');
    if (items && items.type === 'object') walk(items, path, following);
    if (items && items.type === 'array') for (const item of items.items) walk(item, path, following);
    // An object keyed by entry id (a file() collection): the entries'
    // properties stand under the same path. Astro's "$schema" hint is no
    // property of its own.
    const additional = member(node, 'additionalProperties');
    const ownProperties = properties && properties.type === 'object' ? properties.members.filter((m) => m.key !== '$schema') : [];
    if (additional && additional.type === 'object' && ownProperties.length === 0) walk(additional, path, following);
  };
  walk(root, '', new Set());
  return order;
}

// ---- Validation ----------------------------------------------------------

let ajv = null;
// Compiled validators by schema text, the least recently used first. ajv
// keeps every schema it compiled in a cache of its own: a validator that
// leaves ours is removed from ajv's too (removeSchema), or a long session
// with changing schemas would grow without end.
const validators = new Map();
const VALIDATOR_LIMIT = 64;

function forget(compiledSchema) {
  if (compiledSchema !== null && typeof compiledSchema === 'object') ajv.removeSchema(compiledSchema);
}

function validator(schema) {
  if (!ajv) {
    ajv = new Ajv({ allErrors: true, verbose: true, strict: false, logger: false, validateSchema: false, addUsedSchema: false });
    addFormats(ajv);
    // Astro writes dates as integers with this format; any integer is one.
    ajv.addFormat('unix-time', { type: 'number', validate: () => true });
  }
  const key = JSON.stringify(schema);
  const known = validators.get(key);
  if (known) {
    validators.delete(key);
    validators.set(key, known);
    return known.validate;
  }
  const copy = typeof schema === 'boolean' ? schema : zodDates({ ...schema });
  // The meta-schema is not needed to validate data; an unknown one would
  // make compiling fail.
  if (typeof copy === 'object') delete copy.$schema;
  let validate;
  try {
    validate = ajv.compile(copy);
  } catch (error) {
    forget(copy); // ajv caches a schema before it compiles it
    throw new Error(`Das Schema lässt sich nicht verwenden: ${String(error && error.message ? error.message : error)}`);
  }
  while (validators.size >= VALIDATOR_LIMIT) {
    const [oldest, entry] = validators.entries().next().value;
    validators.delete(oldest);
    forget(entry.schema);
  }
  validators.set(key, { validate, schema: copy });
  return validate;
}

// For tests: how many validators we keep and how many schemas ajv keeps.
export function validatorCacheSizes() {
  return { validators: validators.size, compiled: ajv ? ajv._cache.size : 0 };
}

const DATE_FORMATS = ['date', 'date-time', 'unix-time'];

// Astro writes a Zod date (z.date(), z.coerce.date()) with Zod 4 as a bare
// date-time string; a string schema with that format (z.iso.datetime(),
// z.string().datetime()) carries its pattern too. Astro's own check takes a
// date written as text, date-only or with its time, as that date, so such a
// node is checked as the alternatives a date or a date-time string, the way
// Astro's earlier releases wrote it. Only the copy that is compiled changes.
function isBareZodDate(node) {
  return node !== null && typeof node === 'object' && !Array.isArray(node) &&
    node.type === 'string' && node.format === 'date-time' && node.pattern === undefined && node.anyOf === undefined;
}

function zodDates(node) {
  if (Array.isArray(node)) return node.map(zodDates);
  if (node === null || typeof node !== 'object') return node;
  if (isBareZodDate(node)) {
    const { type, format, ...rest } = node;
    return { ...rest, anyOf: [{ type: 'string', format: 'date-time' }, { type: 'string', format: 'date' }] };
  }
  const out = {};
  for (const [key, value] of Object.entries(node)) {
    if (SCHEMA_MAPS.includes(key) && value !== null && typeof value === 'object' && !Array.isArray(value)) {
      // Names mapped to schemas: a property may be called "default".
      out[key] = Object.fromEntries(Object.entries(value).map(([name, each]) => [name, zodDates(each)]));
    } else if (key === 'anyOf' && Array.isArray(value)) {
      // A date among alternatives adds the date string beside it, once.
      const hasDate = value.some((b) => b && b.type === 'string' && b.format === 'date');
      out[key] = value.flatMap((b) => isBareZodDate(b)
        ? [b, ...(hasDate ? [] : [{ type: 'string', format: 'date' }])]
        : [zodDates(b)]);
    } else {
      // Values that are data, not schemas, stay as they are.
      out[key] = DATA_KEYWORDS.includes(key) ? value : zodDates(value);
    }
  }
  return out;
}

const SCHEMA_MAPS = ['properties', 'patternProperties', 'definitions', '$defs', 'dependentSchemas'];
const DATA_KEYWORDS = ['enum', 'const', 'default', 'examples', 'required'];

function isDateUnion(error) {
  const branches = error.schema;
  return Array.isArray(branches) && branches.length > 0 &&
    branches.some((b) => b && DATE_FORMATS.includes(b.format)) &&
    branches.every((b) => b && (DATE_FORMATS.includes(b.format) || b.type === 'null'));
}

// The forms of the date formats a failed date check names, in the order
// they are offered: the calendar day first.
function dateFormatsOf(error) {
  if (error.keyword === 'format') return [error.params && error.params.format];
  return Array.isArray(error.schema) ? error.schema.map((b) => b && b.format) : [];
}

// A date typed the German way (10.07.2027), as the same day in the form the
// check takes; nothing for any other text.
function isoDayOf(value) {
  const match = typeof value === 'string' ? /^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s*$/.exec(value) : null;
  if (!match) return null;
  const [day, month, year] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return `${match[3]}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

// "Kein gültiges Datum" with the form the field takes, and the typed date
// in that form when it was typed the German way.
function dateMessage(error) {
  const formats = dateFormatsOf(error);
  const day = isoDayOf(error.data);
  if (formats.includes('date')) return `Kein gültiges Datum – die Form ist JJJJ-MM-TT${day ? `, etwa ${day}` : ''}`;
  if (formats.includes('date-time')) {
    return `Kein gültiges Datum – die Form ist JJJJ-MM-TTThh:mm:ssZ${day ? `, etwa ${day}T00:00:00Z` : ''}`;
  }
  return 'Kein gültiges Datum';
}

function germanMessage(error) {
  const p = error.params || {};
  switch (error.keyword) {
    case 'required': return `Pflichtfeld „${p.missingProperty}“ fehlt`;
    case 'type': return `Muss vom Typ ${[].concat(p.type).join(' oder ')} sein`;
    case 'maxLength': return `Höchstens ${p.limit} Zeichen`;
    case 'minLength': return `Mindestens ${p.limit} Zeichen`;
    case 'maximum': return `Höchstens ${p.limit}`;
    case 'exclusiveMaximum': return `Muss kleiner als ${p.limit} sein`;
    case 'minimum': return `Mindestens ${p.limit}`;
    case 'exclusiveMinimum': return `Muss größer als ${p.limit} sein`;
    case 'multipleOf': return `Muss ein Vielfaches von ${p.multipleOf} sein`;
    case 'maxItems': return `Höchstens ${p.limit} Einträge`;
    case 'minItems': return `Mindestens ${p.limit} ${p.limit === 1 ? 'Eintrag' : 'Einträge'}`;
    case 'uniqueItems': return 'Einträge dürfen sich nicht wiederholen';
    case 'maxProperties': return `Höchstens ${p.limit} Felder`;
    case 'minProperties': return `Mindestens ${p.limit} Felder`;
    case 'additionalProperties': return `Unbekanntes Feld „${p.additionalProperty}“`;
    case 'pattern': return 'Format passt nicht';
    case 'format': return DATE_FORMATS.includes(p.format) ? dateMessage(error) : `Kein gültiges Format (${p.format})`;
    case 'enum': return 'Kein erlaubter Wert';
    case 'const': return 'Kein erlaubter Wert';
    case 'anyOf': return isDateUnion(error) ? dateMessage(error) : 'Passt zu keiner erlaubten Form';
    case 'oneOf': return 'Passt nicht zu genau einer erlaubten Form';
    case 'not': return 'Dieser Wert ist nicht erlaubt';
    case 'if': return 'Passt nicht zur Bedingung des Schemas';
    case 'false schema': return 'Dieses Feld ist nicht erlaubt';
    case 'dependencies':
    case 'dependentRequired': return `„${p.property}“ braucht auch „${p.deps}“`;
    case 'propertyNames': return 'Ungültiger Feldname';
    case 'contains': return 'Kein passender Eintrag in der Liste';
    default: return error.message ? String(error.message) : error.keyword;
  }
}

// Astro's loaders take an entry's identifier from its top-level "id" (the
// items of a file() collection must carry one) or "slug", and Astro's own
// validation drops keys its schema does not declare. The generated schema
// still forbids other keys, so these two are not reported as unknown.
function isLoaderKey(error) {
  return error.keyword === 'additionalProperties' && (error.instancePath || '') === '' &&
    error.params && (error.params.additionalProperty === 'id' || error.params.additionalProperty === 'slug');
}

// Validates data against a schema. Errors inside the branches of an anyOf or
// oneOf that failed as a whole are left out: the failed union says it once.
export function validate(schema, data) {
  if (schema === null || (typeof schema !== 'object' && typeof schema !== 'boolean')) {
    throw new Error('Das Schema ist kein Objekt.');
  }
  const check = validator(schema);
  const valid = check(data) === true;
  const raw = valid ? [] : (check.errors || []);
  const unions = raw.filter((e) => e.keyword === 'anyOf' || e.keyword === 'oneOf').map((e) => e.schemaPath + '/');
  const errors = raw
    .filter((e) => !unions.some((prefix) => e.schemaPath.startsWith(prefix)))
    .filter((e) => !isLoaderKey(e))
    .map((e) => {
      const issue = { path: e.instancePath || '', keyword: e.keyword, message: germanMessage(e) };
      if (e.params && Object.keys(e.params).length > 0) issue.params = e.params;
      return issue;
    });
  // Only the identifier keys were left over: the data is valid.
  return { valid: valid || (raw.length > 0 && errors.length === 0), errors };
}
