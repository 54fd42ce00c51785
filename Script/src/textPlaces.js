// Which written strings need quotes. A string written without quotes must be
// read back as that same string by every YAML reader the site may use: the
// library here reads YAML 1.2, Astro's front matter reader reads timestamps
// as dates, and older readers take yes/no/on/off, 0777 or 1_000 for
// booleans and numbers. A text that any of them would read as another type
// is written in double quotes. Timestamps are the one exception: a date
// field wants its value without quotes (so that it is read as a date), and
// only the entry's schema tells a date field from a text field that holds a
// date-time. Timestamps are therefore quoted only where the schema says
// string; without a schema they stay as they were written before.

import { isMap, isScalar, isSeq, parseDocument } from 'yaml';

// The class of a text written as a plain scalar: null when every reader
// takes it as that text, "timestamp" when YAML 1.1 reads a date, "other"
// for booleans, numbers and null.
export function plainReading(text) {
  if (typeof text !== 'string' || text === '' || /[\r\n]/.test(text)) return null;
  let classOf = null;
  for (const schema of ['yaml-1.1', 'core']) {
    let doc;
    try {
      doc = parseDocument(text, { schema, prettyErrors: false });
    } catch {
      return classOf;
    }
    // Text that is no single plain scalar cannot be written plain at all;
    // the library quotes it by itself.
    if (doc.errors.length > 0 || !isScalar(doc.contents) || doc.contents.type !== 'PLAIN') return classOf;
    const value = doc.contents.value;
    if (value instanceof Date) classOf = classOf ?? 'timestamp';
    else if (typeof value !== 'string') return 'other';
  }
  return classOf;
}

// ---- The schema's view of a place ---------------------------------------

function resolveRef(root, ref) {
  if (typeof ref !== 'string' || !ref.startsWith('#')) return null;
  let node = root;
  for (const raw of ref.slice(1).split('/').slice(1)) {
    const step = decodeURIComponent(raw).replace(/~1/g, '/').replace(/~0/g, '~');
    if (node === null || typeof node !== 'object') return null;
    node = Array.isArray(node) ? node[Number(step)] : node[step];
  }
  return node === undefined ? null : node;
}

function hasType(node, type) {
  return node !== null && typeof node === 'object' &&
    (node.type === type || (Array.isArray(node.type) && node.type.includes(type)));
}

// Astro writes a date field (z.date(), z.coerce.date()) as the alternatives
// date-time string, date string and unix-time integer.
function isGeneratedDate(node) {
  if (!Array.isArray(node.anyOf)) return false;
  return node.anyOf.some((a) => hasType(a, 'string') && a.format === 'date-time') &&
    node.anyOf.some((a) => hasType(a, 'integer') && a.format === 'unix-time');
}

// The schema nodes that stand for one place: references followed, the
// branches of anyOf/oneOf/allOf taken apart. A generated date stays whole.
function expand(root, node, seen = new Set(), out = []) {
  if (node === null || typeof node !== 'object' || Array.isArray(node) || seen.has(node) || out.length > 256) return out;
  seen.add(node);
  if (typeof node.$ref === 'string') expand(root, resolveRef(root, node.$ref), seen, out);
  if (isGeneratedDate(node)) {
    out.push(node);
    return out;
  }
  for (const key of ['anyOf', 'oneOf', 'allOf']) {
    if (Array.isArray(node[key])) for (const branch of node[key]) expand(root, branch, seen, out);
  }
  out.push(node);
  return out;
}

function stepInto(root, nodes, step) {
  const next = [];
  for (const node of nodes) {
    if (typeof step === 'number') {
      if (Array.isArray(node.prefixItems) && node.prefixItems[step]) next.push(node.prefixItems[step]);
      else if (Array.isArray(node.items)) { if (node.items[step]) next.push(node.items[step]); }
      else if (node.items && typeof node.items === 'object') next.push(node.items);
    }
    const key = String(step);
    if (node.properties && typeof node.properties === 'object' &&
        Object.prototype.hasOwnProperty.call(node.properties, key)) {
      next.push(node.properties[key]);
    } else if (node.additionalProperties && typeof node.additionalProperties === 'object') {
      next.push(node.additionalProperties);
    }
  }
  const expanded = [];
  for (const node of next) expand(root, node, new Set(), expanded);
  return expanded;
}

// What the schema says about the place at a path: "date" for a date field,
// "text" where it asks for a string, else null.
export function placeKind(schema, path) {
  if (schema === null || typeof schema !== 'object') return null;
  let nodes = expand(schema, schema);
  for (const step of path) {
    nodes = stepInto(schema, nodes, step);
    if (nodes.length === 0) return null;
  }
  if (nodes.some(isGeneratedDate)) return 'date';
  return nodes.some((node) => hasType(node, 'string')) ? 'text' : null;
}

// ---- The quoting of one call ----------------------------------------------

// The places of the current call: a function from a path in the written
// text to the path in the schema (null when the schema has no say there),
// and the schema. Set for the length of one call by withSchema.
let current = null;

// Runs fn with the schema that describes the values it writes. `toSchemaPath`
// turns a path in the text into one in the schema (a data file's entries
// are one level below the file's top).
export function withSchema(schema, toSchemaPath, fn) {
  const before = current;
  current = schema !== null && typeof schema === 'object' ? { schema, toSchemaPath, kinds: new Map() } : null;
  try {
    return fn();
  } finally {
    current = before;
  }
}

// Whether the string at a path must be written in quotes.
export function mustQuote(path, text) {
  const reading = plainReading(text);
  if (reading === null) return false;
  if (reading === 'other') return true;
  if (!current) return false;
  const schemaPath = current.toSchemaPath(path);
  if (schemaPath === null) return false;
  const key = JSON.stringify(schemaPath);
  if (!current.kinds.has(key)) current.kinds.set(key, placeKind(current.schema, schemaPath));
  return current.kinds.get(key) === 'text';
}

// Marks the string scalars of a node the library made (and of everything in
// it) that must be written in quotes; `path` is the node's own place.
export function quoteStrings(node, path) {
  if (isScalar(node)) {
    if (typeof node.value === 'string' && mustQuote(path, node.value)) node.type = 'QUOTE_DOUBLE';
  } else if (isMap(node)) {
    for (const pair of node.items) {
      const key = isScalar(pair.key) ? pair.key.value : pair.key;
      quoteStrings(pair.value, [...path, typeof key === 'number' ? String(key) : key]);
    }
  } else if (isSeq(node)) {
    node.items.forEach((item, index) => quoteStrings(item, [...path, index]));
  }
  return node;
}
