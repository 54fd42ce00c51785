// YAML text with its layout. Edits work on the concrete syntax tree, so
// comments, quoting, key order and blank lines of everything not edited stay
// byte for byte; every edit is read back and checked, and only when the text
// cannot be edited in place is the document written anew.

import { CST, Composer, Document, Parser, YAMLParseError, parseDocument, stringify } from 'yaml';
import { isObject, lineEnding, orderedKeys, plainJSON, sameValue, withLineEnding } from './values.js';
import { mustQuote, quoteStrings } from './textPlaces.js';

// Options for text the script writes itself: no line folding.
export const WRITE_OPTIONS = { lineWidth: 0, minContentWidth: 0 };

function yamlError(error) {
  const message = String(error && error.message ? error.message : error).split('\n')[0];
  return new Error(`Ungültiges YAML: ${message}`);
}

// The last texts read: their values as JSON text and their syntax tokens. A
// field write reads its text up to three times (the caller, the edit, the
// check of the edit) and parses the tokens of the text it edits, and the
// next write starts from the text the check has just read. Every reading
// hands out a fresh copy (of the values, and of the tokens, which an edit
// changes), so no caller sees another's changes.
const READINGS = new Map();
const READINGS_KEPT = 16;
const READING_TEXT_LIMIT = 1 << 20;

// The one document of a text composed from its tokens, as parseDocument
// gives it (a second document is an error).
function composeDocument(tokens, text) {
  let doc = null;
  for (const next of new Composer().compose(tokens, true, text.length)) {
    if (!doc) {
      doc = next;
    } else {
      doc.errors.push(new YAMLParseError(next.range.slice(0, 2), 'MULTIPLE_DOCS',
        'Source contains multiple documents; please use YAML.parseAllDocuments()'));
      break;
    }
  }
  return doc;
}

// Deeper nesting is refused before the library composes the text: its
// composing follows the nesting on the stack, and values nested deeper than
// this could not be handed back to the application anyway.
const NESTING_LIMIT = 256;

// Throws when collections in the syntax tokens nest deeper than the limit;
// walks without recursion.
function checkNesting(tokens) {
  const stack = tokens.map((token) => [token, 0]);
  while (stack.length > 0) {
    const [token, depth] = stack.pop();
    if (token === null || typeof token !== 'object') continue;
    let inner = depth;
    if (token.type === 'block-map' || token.type === 'block-seq' || token.type === 'flow-collection') {
      inner = depth + 1;
      if (inner > NESTING_LIMIT) {
        throw new Error(`Ungültiges YAML: mehr als ${NESTING_LIMIT} Ebenen verschachtelt`);
      }
    }
    if (token.type === 'document') {
      stack.push([token.value, inner]);
    } else if (Array.isArray(token.items)) {
      for (const item of token.items) {
        if (item.key) stack.push([item.key, inner]);
        if (item.value) stack.push([item.value, inner]);
      }
    }
  }
}

// The reading of a YAML text ({json, tokens}); throws for text that is no
// valid YAML.
function readingOf(text) {
  const kept = READINGS.get(text);
  if (kept !== undefined) return kept;
  // Composing only reads the tokens: they stay as parsed.
  const tokens = [...new Parser().parse(text)];
  checkNesting(tokens);
  const doc = composeDocument(tokens, text);
  if (doc.errors.length > 0) throw yamlError(doc.errors[0]);
  const reading = { json: JSON.stringify(plainJSON(doc.toJS({ maxAliasCount: 100 })) ?? null), tokens };
  if (text.length <= READING_TEXT_LIMIT) {
    if (READINGS.size >= READINGS_KEPT) READINGS.delete(READINGS.keys().next().value);
    READINGS.set(text, reading);
  }
  return reading;
}

// Reads YAML text to plain JSON values. An empty text is null.
export function readYAML(text) {
  return JSON.parse(readingOf(text).json);
}

// A deep copy of syntax tokens (plain objects, arrays and primitives).
function copyTokens(value) {
  if (Array.isArray(value)) return value.map(copyTokens);
  if (value === null || typeof value !== 'object') return value;
  const copy = {};
  for (const key of Object.keys(value)) copy[key] = copyTokens(value[key]);
  return copy;
}

// The syntax tokens of a text, to edit: a copy of those of a text read
// lately, else parsed.
function parseTokens(text) {
  const kept = READINGS.get(text);
  if (kept !== undefined) return copyTokens(kept.tokens);
  return [...new Parser().parse(text)];
}

function tokensText(tokens) {
  return tokens.map((token) => CST.stringify(token)).join('');
}

function theDocument(tokens) {
  const docs = tokens.filter((t) => t.type === 'document');
  return docs.length === 1 ? docs[0] : null;
}

function keyText(item) {
  if (!item.key) return undefined;
  const scalar = CST.resolveAsScalar(item.key);
  return scalar ? scalar.value : undefined;
}

const SCALAR_TYPES = {
  scalar: 'PLAIN',
  'single-quoted-scalar': 'QUOTE_SINGLE',
  'double-quoted-scalar': 'QUOTE_DOUBLE',
};

// Indents every non-empty line of a text.
function indented(text, spaces) {
  if (spaces === 0) return text;
  const pad = ' '.repeat(spaces);
  return text.replace(/^(?=.)/gm, pad);
}

// The column of a block collection: where its keys or dashes stand.
function columnOf(collection) {
  if (collection.type === 'block-map') {
    const item = collection.items[0];
    return item && item.key ? item.key.indent : collection.indent;
  }
  return collection.indent;
}

// A value written by the library on its own, in flow style; `path` is its
// place, which decides the quoting of its strings.
function flowText(value, path, padding) {
  const doc = new Document(value);
  quoteStrings(doc.contents, path);
  return doc.toString({ ...WRITE_OPTIONS, collectionStyle: 'flow', flowCollectionPadding: padding });
}

// A document of one `key: value` pair whose value stands at `path`.
export function pairText(key, value, path) {
  const doc = new Document({});
  const pair = doc.createPair(key, value);
  quoteStrings(pair.value, path);
  doc.contents.items.push(pair);
  return doc.toString(WRITE_OPTIONS);
}

// One `key: value` pair written by the library, parsed at the given column.
function snippetItem(key, value, column, eol, flow, path) {
  let text;
  if (flow && value !== null && typeof value === 'object') {
    const written = flowText(value, path, false);
    text = stringify({ [key]: null }, WRITE_OPTIONS).replace(/null\n$/, '') + written;
  } else {
    text = pairText(key, value, path);
  }
  text = withLineEnding(indented(text, column), eol);
  const doc = theDocument(parseTokens(text));
  if (!doc || !doc.value || doc.value.type !== 'block-map' || doc.value.items.length !== 1) return null;
  const item = doc.value.items[0];
  if (column > 0) item.start = [{ type: 'space', offset: 0, indent: 0, source: ' '.repeat(column) }, ...item.start];
  return item;
}

// A document of a sequence with one element, which stands at `path`.
function elementText(value, path) {
  const doc = new Document([]);
  const node = doc.createNode(value);
  quoteStrings(node, path);
  doc.contents.items.push(node);
  return doc.toString(WRITE_OPTIONS);
}

// One sequence element written by the library, parsed at the given column.
function snippetElement(value, column, eol, flow, path) {
  const written = flow && value !== null && typeof value === 'object'
    ? '- ' + flowText(value, path, false)
    : elementText(value, path);
  const text = withLineEnding(indented(written, column), eol);
  const doc = theDocument(parseTokens(text));
  if (!doc || !doc.value || doc.value.type !== 'block-seq' || doc.value.items.length !== 1) return null;
  return doc.value.items[0];
}

// A flow collection written anew keeps what followed the old one on its line
// (spaces and a comment).
function keepTrailing(newNode, oldNode) {
  if (!newNode || !oldNode || newNode.type !== 'flow-collection' || !Array.isArray(oldNode.end)) return;
  const closing = (end) => end.findIndex((t) => t.type === 'flow-seq-end' || t.type === 'flow-map-end');
  const oldAt = closing(oldNode.end);
  const newAt = closing(newNode.end);
  if (oldAt < 0 || newAt < 0) return;
  newNode.end = [...newNode.end.slice(0, newAt + 1), ...oldNode.end.slice(oldAt + 1)];
}

// Finds the CST place of a path: the collection, the item and the value token.
function locate(tokens, path) {
  const doc = theDocument(tokens);
  if (!doc) return null;
  let node = doc.value;
  let found = { collection: null, item: null, node, doc };
  for (const step of path) {
    if (!node) return null;
    if (node.type === 'block-map') {
      const item = node.items.find((it) => keyText(it) === String(step));
      if (!item) return null;
      found = { collection: node, item, node: item.value, doc };
    } else if (node.type === 'block-seq') {
      const item = node.items[Number(step)];
      if (!item || typeof step !== 'number') return null;
      found = { collection: node, item, node: item.value, doc };
    } else {
      return null;
    }
    node = found.node;
  }
  return found;
}

// A flow sequence (`[a, "b"]`) written anew item by item: the items whose
// value stays keep their text, new ones are written in the quoting the
// others share, and the spacing between items and inside the brackets is
// that of the old text.
function flowSequenceAttempt(path, value, oldValue) {
  return (tokens) => {
    const place = locate(tokens, path);
    const node = place && place.node;
    if (!node || node.type !== 'flow-collection' || !node.start || node.start.source !== '[') return false;
    if (!Array.isArray(value) || value.length === 0 || !Array.isArray(oldValue) || oldValue.length === 0) return false;
    const old = node.items;
    if (old.length !== oldValue.length || old.some((item) => item.key || item.sep || !item.value)) return false;
    const hasComment = (list) => Array.isArray(list) && list.some((t) => t.type === 'comment');
    if (old.some((item) => hasComment(item.value.end))) return false;

    const comma = { type: 'comma', offset: 0, indent: 0, source: ',' };
    const blank = { type: 'space', offset: 0, indent: 0, source: ' ' };
    const firstStart = old[0].start || [];
    const separator = old.length > 1 && !hasComment(old[1].start) ? old[1].start : [comma, blank];
    const inner = old.length > 1 ? old[0].value.end || [] : [];
    const trailing = old[old.length - 1].value.end || [];

    // The quoting the old texts share.
    const styles = new Set();
    oldValue.forEach((v, i) => { if (typeof v === 'string') styles.add(old[i].value.type); });
    const shared = styles.size === 1 ? SCALAR_TYPES[[...styles][0]] : 'PLAIN';

    const items = [];
    let next = 0;
    for (let i = 0; i < value.length; i++) {
      const last = i === value.length - 1;
      let k = -1;
      for (let j = next; j < oldValue.length; j++) {
        if (sameValue(oldValue[j], value[i])) { k = j; break; }
      }
      let token;
      let start;
      if (k >= 0) {
        token = copyTokens(old[k].value);
        start = i === 0 ? firstStart : (k > 0 ? old[k].start : separator);
        next = k + 1;
      } else {
        const v = value[i];
        if (v !== null && typeof v === 'object') return false;
        let type = 'PLAIN';
        if (typeof v === 'string') {
          type = shared;
          if (type === 'PLAIN' && mustQuote([...path, i], v)) type = 'QUOTE_DOUBLE';
        }
        token = CST.createScalarToken(v === null ? 'null' : String(v), { type, inFlow: true, indent: node.indent, offset: 0 });
        start = i === 0 ? firstStart : separator;
      }
      token.end = copyTokens(last ? trailing : inner);
      items.push({ start: copyTokens(start), value: token });
    }
    node.items = items;
    return true;
  };
}

// Ways to write a new value over an old one, most layout-keeping first.
function setAttempts(path, value, eol, oldValue) {
  const attempts = [];
  const isScalarValue = value === null || typeof value !== 'object';
  const multiLine = typeof value === 'string' && /[\r\n]/.test(value);
  const scalarSource = (v) => (v === null ? 'null' : String(v));

  if (isScalarValue && !multiLine) {
    const styleAttempt = (pick) => (tokens) => {
      const place = locate(tokens, path);
      if (!place || !place.node) return false;
      const oldType = SCALAR_TYPES[place.node.type];
      if (!oldType) return false;
      const type = pick(oldType);
      if (!type) return false;
      // A text another reader would take for a number, a boolean or a date
      // is not written plain.
      if (typeof value === 'string' && type === 'PLAIN' && mustQuote(path, value)) return false;
      if (typeof value === 'string') CST.setScalarValue(place.node, value, { type });
      else CST.setScalarValue(place.node, scalarSource(value), { type: 'PLAIN' });
      return true;
    };
    attempts.push(styleAttempt((old) => old));
    if (typeof value === 'string') attempts.push(styleAttempt((old) => (old === 'QUOTE_DOUBLE' ? null : 'QUOTE_DOUBLE')));
  }

  if (Array.isArray(value)) attempts.push(flowSequenceAttempt(path, value, oldValue));

  // Replace the whole value (and its separator) by freshly written text.
  attempts.push((tokens) => {
    const place = locate(tokens, path);
    if (!place || !place.item || !place.collection) return false;
    const column = columnOf(place.collection);
    const flow = place.node && place.node.type === 'flow-collection';
    if (place.collection.type === 'block-map') {
      const item = snippetItem(keyText(place.item), value, column, eol, flow, path);
      if (!item) return false;
      if (flow) keepTrailing(item.value, place.node);
      place.item.sep = item.sep;
      place.item.value = item.value;
    } else {
      const element = snippetElement(value, column, eol, flow, path);
      if (!element) return false;
      if (flow) keepTrailing(element.value, place.node);
      place.item.value = element.value;
    }
    return true;
  });
  return attempts;
}

// A new mapping takes the key order of the sibling it follows, so the
// change is the new node alone.
function inSiblingOrder(value, sibling) {
  if (!isObject(value) || !isObject(sibling)) return value;
  const ordered = {};
  for (const key of orderedKeys(value, Object.keys(sibling))) ordered[key] = value[key];
  return ordered;
}

function addAttempt(path, value, eol, sibling) {
  return (tokens) => {
    const place = locate(tokens, path.slice(0, -1));
    if (!place || !place.node) return false;
    const column = columnOf(place.node);
    value = inSiblingOrder(value, sibling);
    if (place.node.type === 'block-seq') {
      if (path[path.length - 1] !== place.node.items.length) return false;
      // Written on one line ("{ a: 1 }") when the element before it is.
      const last = place.node.items[place.node.items.length - 1];
      const flowSibling = last && last.value && last.value.type === 'flow-collection' ? CST.stringify(last.value).trim() : null;
      let element = snippetElement(value, column, eol, flowSibling !== null && !/\n/.test(flowSibling), path);
      if (element && flowSibling && /^[[{][ \t]/.test(flowSibling) && element.value && element.value.type === 'flow-collection') {
        const padded = snippetText(value, column, eol, true, path);
        if (padded) element = padded;
      }
      if (!element) return false;
      if (column > 0) element.start = [{ type: 'space', offset: 0, indent: 0, source: ' '.repeat(column) }, ...element.start];
      place.node.items.push(element);
      return true;
    }
    if (place.node.type !== 'block-map') return false;
    const item = snippetItem(String(path[path.length - 1]), value, column, eol, false, path);
    if (!item) return false;
    place.node.items.push(item);
    return true;
  };
}

function removeAttempt(path) {
  return (tokens) => {
    const place = locate(tokens, path);
    if (!place || !place.item) return false;
    const items = place.collection.items;
    const index = items.indexOf(place.item);
    // An emptied nested collection needs a new value ({} or []); only the
    // document's own mapping may end up empty.
    if (items.length === 1 && place.collection !== place.doc.value) return false;
    // Comments and blank lines that stood before the item stay with the next one.
    const removedStart = place.item.start || [];
    const keep = removedStart.filter((t) => t.type === 'comment' || t.type === 'newline');
    items.splice(index, 1);
    if (index === 0 && items[0]) {
      let start = items[0].start || [];
      // The first item's indentation comes before it (after the parent's
      // key or dash); the next item's own indentation would double it.
      const ownIndent = (list) => list.length > 0 && list[0].type === 'space';
      if (!ownIndent(removedStart) && ownIndent(start)) start = start.slice(1);
      items[0].start = [...keep, ...start];
    }
    return true;
  };
}

// A sequence element on one line with blanks inside its brackets.
function snippetText(value, column, eol, padding, path) {
  const written = '- ' + flowText(value, path, padding);
  const doc = theDocument(parseTokens(withLineEnding(indented(written, column), eol)));
  if (!doc || !doc.value || doc.value.type !== 'block-seq' || doc.value.items.length !== 1) return null;
  return doc.value.items[0];
}

function addTextAttempt(path, value, eol) {
  // Top-level key of a text without any mapping yet (empty, or only comments).
  return (tokens, text) => {
    if (path.length !== 1 || theDocument(tokens)) return false;
    const item = withLineEnding(pairText(path[0], value, path), eol);
    return { text: text + (text === '' || /\n$/.test(text) ? '' : eol) + item };
  };
}

// Reads the value of a text and checks that it is the expected one.
function readsAs(text, expected) {
  let value;
  try {
    value = readYAML(text);
  } catch {
    return false; // no valid YAML, or an alias that lost its anchor, say
  }
  if (value === null && isObject(expected) && Object.keys(expected).length === 0) return true;
  return sameValue(value, expected);
}

// The value beside which an add puts a new element or member: the last one.
function lastSibling(current, path) {
  const container = getIn(current, path.slice(0, -1));
  if (Array.isArray(container)) return container[container.length - 1];
  if (isObject(container)) {
    const keys = Object.keys(container);
    return keys.length > 0 ? container[keys[keys.length - 1]] : undefined;
  }
  return undefined;
}

function getIn(value, path) {
  return path.reduce((v, step) => (v === null || v === undefined ? v : v[step]), value);
}

function setIn(value, path, newValue) {
  if (path.length === 0) return newValue;
  const [step, ...rest] = path;
  const copy = Array.isArray(value) ? [...value] : { ...value };
  copy[step] = setIn(copy[step], rest, newValue);
  return copy;
}

function removeIn(value, path) {
  const [step, ...rest] = path;
  if (rest.length === 0) {
    if (Array.isArray(value)) return value.filter((_, i) => i !== step);
    const copy = { ...value };
    delete copy[step];
    return copy;
  }
  return setIn(value, [step], removeIn(value[step], rest));
}

// Applies one edit to YAML text in place. Returns the new text, or null when
// the text cannot be edited in place with the same meaning.
function applyInPlace(text, op, current, eol) {
  const expected = op.op === 'remove' ? removeIn(current, op.path) : setIn(current, op.path, op.value);
  const attempts = op.op === 'set' ? setAttempts(op.path, op.value, eol, getIn(current, op.path))
    : op.op === 'add' ? [addAttempt(op.path, op.value, eol, lastSibling(current, op.path)), addTextAttempt(op.path, op.value, eol)]
    : [removeAttempt(op.path)];
  for (const attempt of attempts) {
    const tokens = parseTokens(text);
    const result = attempt(tokens, text);
    if (!result) continue;
    const candidate = result.text !== undefined ? result.text : tokensText(tokens);
    if (readsAs(candidate, expected)) return { text: candidate, value: expected };
  }
  return null;
}

// Applies edits to a YAML text whose value is `current`, all in place.
// Returns the new text and its value, or null when an edit cannot be made in
// place.
function editInPlace(text, ops, current) {
  const eol = lineEnding(text);
  // A text without a final line break would glue a new line to its last one.
  const addedBreak = text !== '' && !/\n$/.test(text);
  let working = addedBreak ? text + eol : text;
  for (const op of ops) {
    let result = applyInPlace(working, op, current, eol);
    // Where a place cannot be edited (inside a flow collection, say), write
    // the nearest enclosing value that can be.
    for (let depth = op.path.length - 1; !result && depth >= 1; depth--) {
      const path = op.path.slice(0, depth);
      const target = op.op === 'remove' ? removeIn(current, op.path) : setIn(current, op.path, op.value);
      result = applyInPlace(working, { op: 'set', path, value: getIn(target, path) }, current, eol);
    }
    if (!result) return null;
    working = result.text;
    current = result.value;
  }
  if (addedBreak && working.endsWith(eol)) working = working.slice(0, -eol.length);
  return { text: working, value: current };
}

// Applies edits ({op, path, value}) to a YAML text. Returns the new text and
// how it was made: "cst" (edited in place), "document" (written anew).
export function editYAML(text, ops) {
  const current = readYAML(text);
  const edited = editInPlace(text, ops, current === null ? {} : current);
  if (edited) return { text: edited.text, method: 'cst' };
  return { text: rewriteYAML(text, ops), method: 'document' };
}

// Several editYAML calls in a row, each on the text the one before gave,
// when every one of them edits in place: the same text, with the text read
// once instead of once per call. Null as soon as one call would write the
// document anew, or leaves a last line without its line break (where a
// caller that splits the text again would no longer find the same parts).
export function editYAMLInPlaceInTurn(text, opLists) {
  const read = readYAML(text);
  let edited = { text, value: read === null ? {} : read };
  for (const ops of opLists) {
    edited = editInPlace(edited.text, ops, edited.value);
    if (!edited || (edited.text !== '' && !edited.text.endsWith('\n'))) return null;
  }
  return edited.text;
}

// Writes the document anew with the library (comments kept where it can).
export function rewriteYAML(text, ops) {
  const eol = lineEnding(text);
  const doc = parseDocument(text, { prettyErrors: false });
  if (doc.errors.length > 0) throw yamlError(doc.errors[0]);
  if (doc.contents === null) doc.contents = doc.createNode({});
  for (const op of ops) {
    if (op.op === 'remove') doc.deleteIn(op.path);
    else doc.setIn(op.path, quoteStrings(doc.createNode(op.value), op.path));
  }
  let written;
  try {
    written = doc.toString(WRITE_OPTIONS);
  } catch (error) {
    // Typically an alias whose anchor went with the changed value.
    throw new Error(`Der YAML-Text lässt sich so nicht schreiben: ${String(error && error.message ? error.message : error).split('\n')[0]}`);
  }
  return withLineEnding(written, eol);
}

// Writes a new YAML document with keys in the given order.
export function writeYAMLPairs(pairs, sample) {
  const doc = new Document({});
  for (const [key, value] of pairs) {
    const pair = doc.createPair(key, value);
    quoteStrings(pair.value, [key]);
    doc.contents.items.push(pair);
  }
  let options = WRITE_OPTIONS;
  if (sample && /^\s*-\s/m.test(sample)) {
    // Follow the sample's way of indenting sequences under a key.
    const flatSequences = /^([^\s#-][^\n]*):[ \t]*\r?\n-\s/m.test(sample);
    options = { ...WRITE_OPTIONS, indentSeq: !flatSequences };
  }
  const eol = sample ? lineEnding(sample) : '\n';
  return withLineEnding(pairs.length === 0 ? '{}\n' : doc.toString(options), eol);
}
