// Data files: JSON, YAML or TOML (read only) files that hold one document or
// many entries. Writing keeps the text of everything that does not change.

import { applyJSONEdit, jsonStyle, nodeValue, parseJSONText, writeJSON, writeJSONPairs } from './jsonText.js';
import { editYAML, readYAML, writeYAMLPairs } from './yamlText.js';
import { TOML_READ_ONLY, readTOML } from './frontmatter.js';
import { diffValues, isObject } from './values.js';

const FORMATS = ['json', 'yaml', 'toml'];

export function checkFormat(format) {
  if (!FORMATS.includes(format)) throw new Error(`Unbekanntes Dateiformat: ${String(format)}`);
  return format;
}

export function readData(text, format) {
  checkFormat(format);
  if (format === 'json') return nodeValue(parseJSONText(text));
  if (format === 'yaml') return readYAML(text);
  return readTOML(text);
}

function readWritable(text, format) {
  checkFormat(format);
  if (format === 'toml') throw new Error(TOML_READ_ONLY);
  return readData(text, format);
}

// The entries of a shared data file with ids as Astro's file loader gives
// them: an object's keys, or an array item's "id" (else "slug"). Items
// without one, and later items with an id already taken, get a made-up id
// that no other entry has, so every id is unique and the same on every
// reading of the same text.
function entriesOf(value) {
  if (Array.isArray(value)) {
    const own = value.map((item) => {
      if (!isObject(item)) return null;
      const raw = item.id ?? item.slug;
      if (raw === undefined || raw === null || typeof raw === 'object') return null;
      const id = String(raw);
      return id === '' ? null : id;
    });
    const taken = new Set(own.filter((id) => id !== null));
    const used = new Set();
    const entries = value.map((data, index) => {
      let id = own[index];
      if (id === null || used.has(id)) {
        const base = id === null ? `[${index}]` : id;
        let candidate = base;
        for (let n = 2; taken.has(candidate) || used.has(candidate); n++) candidate = `${base}~${n}`;
        id = candidate;
      }
      used.add(id);
      return { id, data, index };
    });
    return { shape: 'array', entries };
  }
  if (value === null) return { shape: 'object', entries: [] };
  if (!isObject(value)) throw new Error('Die Datendatei enthält weder eine Liste noch ein Objekt.');
  const entries = Object.keys(value)
    .filter((key) => !(key === '$schema' && typeof value[key] === 'string'))
    .map((key) => ({ id: key, data: value[key], index: key }));
  return { shape: 'object', entries };
}

export function dataFile(text, format) {
  // A JSON text is parsed once: its value and the order of its members.
  const node = format === 'json' ? parseJSONText(text) : null;
  const value = node ? nodeValue(node) : readData(text, format);
  const { shape, entries } = entriesOf(value);
  if (shape === 'object' && node && node.type === 'object') {
    // Keep the order of the text, which JSON.parse would change for
    // integer-like keys.
    const position = new Map();
    node.members.forEach((m, i) => { if (!position.has(m.key)) position.set(m.key, i); });
    entries.sort((a, b) => position.get(a.id) - position.get(b.id));
  }
  return { shape, entries: entries.map(({ id, data }) => ({ id, data })) };
}

function applyEdits(text, format, ops) {
  if (ops.length === 0) return text;
  if (format === 'json') {
    let result = text;
    for (const op of ops) result = applyJSONEdit(result, op);
    return result;
  }
  return editYAML(text, ops).text;
}

export function setDataEntry(text, format, id, value) {
  const current = readWritable(text, format);
  if (text.trim() === '') {
    return newDataText(format, [[id, value]], text, true);
  }
  const { shape, entries } = entriesOf(current);
  const entry = entries.find((e) => e.id === id);
  if (entry) {
    // An array item is found by its "id" or "slug": a new value that carries
    // neither keeps the old one, so the entry keeps its identity.
    let kept = value;
    if (shape === 'array' && isObject(entry.data) && isObject(value) && value.id === undefined && value.slug === undefined) {
      kept = { ...value };
      for (const key of ['id', 'slug']) if (entry.data[key] !== undefined) kept[key] = entry.data[key];
    }
    return applyEdits(text, format, diffValues(entry.data, kept, [entry.index]));
  }
  if (shape === 'array') {
    const item = isObject(value) && value.id === undefined && value.slug === undefined ? { id, ...value } : value;
    return applyEdits(text, format, [{ op: 'add', path: [current.length], value: item }]);
  }
  return applyEdits(text, format, [{ op: 'add', path: [id], value }]);
}

export function removeDataEntry(text, format, id) {
  const current = readWritable(text, format);
  const { entries } = entriesOf(current);
  const entry = entries.find((e) => e.id === id);
  if (!entry) return text;
  return applyEdits(text, format, [{ op: 'remove', path: [entry.index] }]);
}

export function readDocument(text, format) {
  return documentOf(readData(text, format));
}

function documentOf(value) {
  if (value === null) return {};
  if (!isObject(value)) throw new Error('Das Dokument enthält kein Objekt aus Feldern und Werten.');
  return value;
}

export function setDocument(text, format, values) {
  const value = readWritable(text, format);
  if (!isObject(values)) throw new Error('Die Werte des Dokuments müssen ein Objekt sein.');
  if (text.trim() === '') return newDocument(format, Object.entries(values), '');
  const current = documentOf(value);
  return applyEdits(text, format, diffValues(current, values, []));
}

function newDataText(format, pairs, sample, asEntries) {
  if (format === 'json') {
    const style = sample ? jsonStyle(sample) : { unit: '  ', compact: false, eol: '\n' };
    if (asEntries) return writeJSON(Object.fromEntries(pairs), style) + style.eol;
    return writeJSONPairs(pairs, style) + (sample && !/\n$/.test(sample) ? '' : style.eol);
  }
  return writeYAMLPairs(pairs, sample);
}

export function newDocument(format, pairs, sample) {
  checkFormat(format);
  if (format === 'toml') throw new Error(TOML_READ_ONLY);
  if (!Array.isArray(pairs) || !pairs.every((p) => Array.isArray(p) && p.length === 2 && typeof p[0] === 'string')) {
    throw new Error('Die Werte des neuen Dokuments müssen Paare aus Name und Wert sein.');
  }
  return newDataText(format, pairs, sample, false);
}
