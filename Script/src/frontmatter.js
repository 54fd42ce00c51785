// Entries with front matter: YAML between "---" lines, or TOML between "+++"
// lines (read only). The body after the closing line is kept byte for byte.

import { parse as parseTOML } from 'smol-toml';
import { parseDocument } from 'yaml';
import { WRITE_OPTIONS, editYAML, editYAMLInPlaceInTurn, pairText, readYAML } from './yamlText.js';
import { diffValues, isObject, lineEnding, plainJSON, sameValue, withLineEnding } from './values.js';

export const TOML_READ_ONLY = 'TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern.';

// Splits an entry text into its parts:
//   kind: "none" | "yaml" | "toml"
//   head: everything up to and including the opening line
//   source: the front matter between the lines
//   closing: the closing line with its line break (if any)
//   body: the rest
export function splitEntry(text) {
  let i = 0;
  while (text.charCodeAt(i) === 0xfeff) i++;
  const opening = /^(---|\+\+\+)[ \t]*(\r?\n)/.exec(text.slice(i));
  if (!opening) return { kind: 'none', head: '', source: '', closing: '', body: text, eol: lineEnding(text) };
  const fence = opening[1];
  const closingLine = fence === '---' ? /^---[ \t]*$/ : /^\+\+\+[ \t]*$/;
  const sourceStart = i + opening[0].length;
  let pos = sourceStart;
  for (;;) {
    const newline = text.indexOf('\n', pos);
    const lineEnd = newline === -1 ? text.length : newline;
    const line = text.slice(pos, lineEnd).replace(/\r$/, '');
    if (closingLine.test(line)) {
      const after = newline === -1 ? text.length : newline + 1;
      return {
        kind: fence === '---' ? 'yaml' : 'toml',
        head: text.slice(0, sourceStart),
        source: text.slice(sourceStart, pos),
        closing: text.slice(pos, after),
        body: text.slice(after),
        eol: opening[2],
      };
    }
    if (newline === -1) break;
    pos = newline + 1;
  }
  // An opening line that is never closed is no front matter.
  return { kind: 'none', head: '', source: '', closing: '', body: text, eol: lineEnding(text) };
}

export function readTOML(source) {
  try {
    return plainJSON(parseTOML(source));
  } catch (error) {
    throw new Error(`Ungültiges TOML: ${String(error && error.message ? error.message : error).split('\n')[0]}`);
  }
}

// The data of the front matter; an entry without front matter has none ({}).
export function entryData(text) {
  const parts = splitEntry(text);
  if (parts.kind === 'none') return {};
  if (parts.kind === 'toml') return readTOML(parts.source);
  const data = readYAML(parts.source);
  return data === null ? {} : data;
}

export function entryBody(text) {
  return splitEntry(text).body;
}

export function setEntryBody(text, body) {
  const parts = splitEntry(text);
  if (parts.kind === 'none') return body;
  let closing = parts.closing;
  if (body !== '' && !/\n$/.test(closing)) closing += parts.eol;
  return parts.head + parts.source + closing + body;
}

// The edits of one field write on the front matter's value `current`, or
// none when the field already is as asked.
function fieldEdits(current, name, value, remove) {
  const has = Object.prototype.hasOwnProperty.call(current, name);
  if (remove ? !has : has && sameValue(current[name], value)) return null;
  return remove ? [{ op: 'remove', path: [name] }] : has ? diffValues(current[name], value, [name])
    : [{ op: 'add', path: [name], value }];
}

// Changes, adds or removes one field of the front matter.
export function setEntryField(text, name, value, remove) {
  const parts = splitEntry(text);
  if (parts.kind === 'toml') throw new Error(TOML_READ_ONLY);
  if (parts.kind === 'none') {
    if (remove) return { text, method: 'unchanged' };
    const eol = parts.eol;
    const item = withLineEnding(pairText(name, value, [name]), eol);
    return { text: `---${eol}${item}---${eol}${text}`, method: 'append' };
  }
  const data = readYAML(parts.source);
  const current = data === null ? {} : data;
  if (!isObject(current)) {
    throw new Error('Das Frontmatter ist kein Objekt aus Feldern und Werten.');
  }
  const has = Object.prototype.hasOwnProperty.call(current, name);
  const ops = fieldEdits(current, name, value, remove);
  if (!ops) return { text, method: 'unchanged' };
  const edited = editYAML(parts.source, ops);
  const method = edited.method === 'document' ? 'document' : remove ? 'remove' : has ? 'cst' : 'append';
  return { text: parts.head + edited.text + parts.closing + parts.body, method };
}

// Several writes to one entry at once: each field in turn ({name, value,
// remove} as setEntryField takes them, each write on the text the previous
// one gave), then the body unless it is null. The text is exactly what the
// writes one after another give.
export function writeEntry(text, fields, body) {
  const written = writeFieldsInPlace(text, fields) ??
    fields.reduce((result, field) => setEntryField(result, field.name, field.value, field.remove).text, text);
  return body === null ? written : setEntryBody(written, body);
}

// The field writes of writeEntry on one split and one reading of the text,
// when each of them is an edit in place of a YAML front matter: every write
// edits a different field, so each one's edits are those it would compute
// on the text the writes before it gave, and editYAMLInPlaceInTurn makes
// them as the single writes would. Null for anything else (no front matter
// yet, a field named twice, an edit that writes the document anew), which
// the single writes then do.
function writeFieldsInPlace(text, fields) {
  if (fields.length === 0) return text;
  const parts = splitEntry(text);
  if (parts.kind !== 'yaml' || new Set(fields.map((field) => field.name)).size !== fields.length) return null;
  const data = readYAML(parts.source);
  const current = data === null ? {} : data;
  if (!isObject(current)) return null;
  const opLists = [];
  for (const { name, value, remove } of fields) {
    const ops = fieldEdits(current, name, value, remove);
    if (ops) opLists.push(ops);
  }
  if (opLists.length === 0) return text;
  const source = editYAMLInPlaceInTurn(parts.source, opLists);
  return source === null ? null : parts.head + source + parts.closing + parts.body;
}

// The entry after reading and writing it back: the front matter written anew
// by the YAML library (comments kept), the body as it was.
export function roundTrip(text) {
  const parts = splitEntry(text);
  if (parts.kind !== 'yaml') return text;
  const doc = parseDocument(parts.source, { prettyErrors: false });
  if (doc.errors.length > 0) throw new Error(`Ungültiges YAML: ${doc.errors[0].message.split('\n')[0]}`);
  const written = doc.contents === null && !doc.commentBefore && !doc.comment ? '' : doc.toString(WRITE_OPTIONS);
  return parts.head + withLineEnding(written, parts.eol) + parts.closing + parts.body;
}
