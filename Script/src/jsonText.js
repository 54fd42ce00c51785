// JSON text with its layout: a reader that keeps member order and the place
// of every value in the text, a writer that follows a given key order and
// indentation, and edits that replace only the text of the value they change.

import { lineEnding, orderedKeys } from './values.js';

function lineAndColumn(text, offset) {
  let line = 1;
  let start = 0;
  for (let i = 0; i < offset && i < text.length; i++) {
    if (text.charCodeAt(i) === 10) {
      line++;
      start = i + 1;
    }
  }
  return { line, column: offset - start + 1 };
}

function fail(text, offset, what) {
  const { line, column } = lineAndColumn(text, offset);
  throw new Error(`Ungültiges JSON in Zeile ${line}, Spalte ${column}: ${what}`);
}

const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const STRING = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;

// Reads a JSON text into nodes: { type, start, end, value? , members?, items? }.
// Members keep the order of the text, also for keys that look like integers.
export function parseJSONText(text) {
  let pos = 0;
  const skip = () => {
    while (pos < text.length) {
      const c = text.charCodeAt(pos);
      if (c === 32 || c === 9 || c === 10 || c === 13) pos++;
      else break;
    }
  };
  const string = () => {
    STRING.lastIndex = pos;
    const m = STRING.exec(text);
    if (!m) fail(text, pos, 'Zeichenkette erwartet');
    pos += m[0].length;
    return JSON.parse(m[0]);
  };
  const value = (depth) => {
    if (depth > 512) fail(text, pos, 'zu tief verschachtelt');
    skip();
    const start = pos;
    const c = text[pos];
    if (c === '{') {
      pos++;
      const members = [];
      skip();
      if (text[pos] === '}') {
        pos++;
        return { type: 'object', start, end: pos, members };
      }
      for (;;) {
        skip();
        const keyStart = pos;
        if (text[pos] !== '"') fail(text, pos, 'Schlüssel erwartet');
        const key = string();
        skip();
        if (text[pos] !== ':') fail(text, pos, '„:“ erwartet');
        pos++;
        const node = value(depth + 1);
        members.push({ key, keyStart, value: node });
        skip();
        if (text[pos] === ',') {
          pos++;
          continue;
        }
        if (text[pos] === '}') {
          pos++;
          return { type: 'object', start, end: pos, members };
        }
        fail(text, pos, '„,“ oder „}“ erwartet');
      }
    }
    if (c === '[') {
      pos++;
      const items = [];
      skip();
      if (text[pos] === ']') {
        pos++;
        return { type: 'array', start, end: pos, items };
      }
      for (;;) {
        items.push(value(depth + 1));
        skip();
        if (text[pos] === ',') {
          pos++;
          continue;
        }
        if (text[pos] === ']') {
          pos++;
          return { type: 'array', start, end: pos, items };
        }
        fail(text, pos, '„,“ oder „]“ erwartet');
      }
    }
    if (c === '"') return { type: 'string', start, value: string(), end: pos };
    for (const [word, v] of [['true', true], ['false', false], ['null', null]]) {
      if (text.startsWith(word, pos)) {
        pos += word.length;
        return { type: 'literal', start, end: pos, value: v };
      }
    }
    NUMBER.lastIndex = pos;
    const m = NUMBER.exec(text);
    if (!m) fail(text, pos, pos >= text.length ? 'unerwartetes Ende' : 'Wert erwartet');
    pos += m[0].length;
    return { type: 'number', start, end: pos, value: Number(m[0]) };
  };
  let start = 0;
  while (text.charCodeAt(start) === 0xfeff) start++;
  pos = start;
  const root = value(0);
  skip();
  if (pos < text.length) fail(text, pos, 'Text nach dem Ende des Werts');
  return root;
}

// The plain value of a node.
export function nodeValue(node) {
  if (node.type === 'object') {
    const object = {};
    for (const member of node.members) object[member.key] = nodeValue(member.value);
    return object;
  }
  if (node.type === 'array') return node.items.map(nodeValue);
  return node.value;
}

// The layout of a file: indentation unit and whether it is written on one line.
export function jsonStyle(text) {
  const m = /\n([ \t]+)\S/.exec(text);
  const compact = !/[\[{]\s*\n/.test(text);
  return { unit: m ? m[1] : '  ', compact, eol: lineEnding(text) };
}

// Writes a value as JSON text. Object keys follow the order of the model node
// (the value's old text) where it has them; nested lines start with `indent`.
export function writeJSON(value, style, indent = '', model = null) {
  if (value === undefined) value = null;
  if (typeof value === 'number' && !Number.isFinite(value)) value = null;
  if (value === null || typeof value !== 'object') return JSON.stringify(value);
  const inner = indent + style.unit;
  const pad = style.inline && style.pad ? ' ' : '';
  const open = (c) => (style.compact ? c : style.inline ? c + pad : c + style.eol + inner);
  const sep = style.compact ? ',' : style.inline ? ', ' : ',' + style.eol + inner;
  const close = (c) => (style.compact ? c : style.inline ? pad + c : style.eol + indent + c);
  if (Array.isArray(value)) {
    if (value.length === 0) return '[]';
    const items = value.map((item, i) =>
      writeJSON(item, style, inner, model && model.type === 'array' ? model.items[i] || null : null));
    return open('[') + items.join(sep) + close(']');
  }
  const modelMembers = model && model.type === 'object' ? model.members : null;
  const keys = orderedKeys(value, modelMembers ? modelMembers.map((m) => m.key) : null);
  if (keys.length === 0) return '{}';
  const colon = style.compact ? ':' : ': ';
  const members = keys.map((key) => {
    const m = modelMembers ? modelMembers.find((member) => member.key === key) : null;
    return JSON.stringify(key) + colon + writeJSON(value[key], style, inner, m ? m.value : null);
  });
  return open('{') + members.join(sep) + close('}');
}

// Writes key/value pairs in the given order as one object.
export function writeJSONPairs(pairs, style) {
  if (pairs.length === 0) return '{}';
  const inner = style.unit;
  const colon = style.compact ? ':' : ': ';
  const members = pairs.map(([key, value]) => JSON.stringify(key) + colon + writeJSON(value, style, inner));
  if (style.compact) return '{' + members.join(',') + '}';
  return '{' + style.eol + inner + members.join(',' + style.eol + inner) + style.eol + '}';
}

// Whether a one-line object or array is written with blanks inside its
// brackets: "{ "a": 1 }" rather than "{"a": 1}".
function paddedInside(sample) {
  return /^[\[{][ \t]+\S/.test(sample) && /\S[ \t]+[\]}]$/.test(sample);
}

function indentBefore(text, offset) {
  let start = offset;
  while (start > 0 && text[start - 1] !== '\n') start--;
  const prefix = text.slice(start, offset);
  return /^[ \t]*$/.test(prefix) ? prefix : null;
}

// The node at a path, with its parent and place in it.
export function locate(root, path) {
  let node = root;
  let parent = null;
  let index = -1;
  for (const step of path) {
    parent = node;
    if (node.type === 'object') {
      index = node.members.findIndex((m) => m.key === step);
      if (index < 0) return null;
      node = node.members[index].value;
    } else if (node.type === 'array') {
      index = Number(step);
      if (!(index >= 0 && index < node.items.length)) return null;
      node = node.items[index];
    } else {
      return null;
    }
  }
  return { node, parent, index };
}

// Applies one edit ({op: 'set'|'add'|'remove', path, value}) to a JSON text.
export function applyJSONEdit(text, op) {
  const root = parseJSONText(text);
  const style = jsonStyle(text);
  const splice = (start, end, replacement) => text.slice(0, start) + replacement + text.slice(end);
  const containerIndent = (container) => indentBefore(text, container.start) ?? '';

  if (op.op === 'set') {
    const found = locate(root, op.path);
    if (!found) throw new Error('Der Wert wurde in der Datei nicht gefunden.');
    const { node } = found;
    const ownIndent = found.parent && found.parent.type === 'object'
      ? memberIndentOf(text, found.parent, found.index, style)
      : indentBefore(text, node.start) ?? (found.parent ? memberIndent(text, found.parent, style) : '');
    const sample = text.slice(node.start, node.end);
    const inline = !style.compact && !/\n/.test(sample) &&
      node.type !== 'string' && node.type !== 'number' && node.type !== 'literal';
    const pad = inline && paddedInside(sample);
    return splice(node.start, node.end, writeJSON(op.value, { ...style, inline, pad }, ownIndent, node));
  }

  const parentPath = op.path.slice(0, -1);
  const step = op.path[op.path.length - 1];
  const found = locate(root, parentPath);
  if (!found) throw new Error('Der Wert wurde in der Datei nicht gefunden.');
  const container = found.node;
  const children = container.type === 'object' ? container.members.map((m) => ({ start: m.keyStart, end: m.value.end }))
    : container.type === 'array' ? container.items : null;
  if (!children) throw new Error('Der Wert wurde in der Datei nicht gefunden.');

  if (op.op === 'remove') {
    const i = container.type === 'object' ? container.members.findIndex((m) => m.key === step) : Number(step);
    if (!(i >= 0 && i < children.length)) return text;
    if (children.length === 1) return splice(container.start + 1, container.end - 1, '');
    if (i > 0) return splice(children[i - 1].end, children[i].end, '');
    return splice(children[0].start, children[1].start, '');
  }

  // add: after the last child, or into an empty container
  const inner = children.length > 0
    ? (indentBefore(text, children[children.length - 1].start) ?? containerIndent(container) + style.unit)
    : containerIndent(container) + style.unit;
  const head = container.type === 'object' ? JSON.stringify(String(step)) + (style.compact ? ':' : ': ') : '';
  // A new element or member is written as its last sibling is: on one line
  // or not, with or without blanks inside the brackets, and with its keys
  // in the sibling's order, so the change is the new node alone.
  const model = children.length === 0 ? null
    : container.type === 'array' ? children[children.length - 1]
    : container.members[container.members.length - 1].value;
  const sample = model ? text.slice(model.start, model.end) : '';
  const inline = !style.compact && model !== null && (model.type === 'object' || model.type === 'array') &&
    model.end - model.start > 2 && !/\n/.test(sample);
  const pad = inline && paddedInside(sample);
  const written = head + writeJSON(op.value, { ...style, inline, pad }, inner, model);
  if (children.length > 0) {
    const last = children[children.length - 1];
    const lineBreak = indentBefore(text, last.start) !== null && !style.compact;
    return splice(last.end, last.end, ',' + (lineBreak ? style.eol + inner : style.compact ? '' : ' ') + written);
  }
  if (style.compact) return splice(container.start + 1, container.end - 1, written);
  return splice(container.start + 1, container.end - 1,
    style.eol + inner + written + style.eol + containerIndent(container));
}

function memberIndent(text, container, style) {
  return (indentBefore(text, container.start) ?? '') + style.unit;
}

function memberIndentOf(text, container, index, style) {
  const member = container.members[index];
  return indentBefore(text, member.keyStart) ?? memberIndent(text, container, style);
}
