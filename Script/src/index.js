// The entry point the application calls: RV.call(name, argumentsJSON)
// returns the JSON text of the result, or throws an Error whose message the
// user may see. Arguments are only ever read with JSON.parse.

import { entryBody, entryData, roundTrip, setEntryBody, setEntryField, writeEntry } from './frontmatter.js';
import { checkFormat, dataFile, newDocument, readDocument, removeDataEntry, setDataEntry, setDocument } from './dataFiles.js';
import { propertyOrder, validate } from './schema.js';
import { withSchema } from './textPlaces.js';

// A bare context may lack a console; the YAML library warns through it.
if (typeof globalThis.console === 'undefined') {
  const quiet = () => {};
  globalThis.console = { log: quiet, warn: quiet, error: quiet, info: quiet, debug: quiet };
}

function text(value, what) {
  if (typeof value !== 'string') throw new Error(`${what} muss ein Text sein.`);
  return value;
}

function format(value) {
  return checkFormat(text(value, 'Das Format'));
}

function readEntries(files) {
  if (!Array.isArray(files)) throw new Error('Die Dateien müssen eine Liste sein.');
  return files.map((file) => {
    try {
      const source = text(file[0], 'Der Dateiinhalt');
      if (file[1]) return { data: readDocument(source, format(file[1])) };
      const data = entryData(source);
      const body = entryBody(source);
      // The body is the end of the text: its length alone saves sending it back.
      if (source.endsWith(body)) return { data, bodyLength: body.length };
      return { data, body };
    } catch (error) {
      const message = error !== null && typeof error === 'object' && error.message !== undefined ? error.message : error;
      return { error: String(message) };
    }
  });
}

function fieldWrites(list) {
  if (!Array.isArray(list)) throw new Error('Die Feldänderungen müssen eine Liste sein.');
  return list.map((write) => {
    if (!Array.isArray(write)) throw new Error('Eine Feldänderung muss eine Liste sein.');
    return { name: text(write[0], 'Der Feldname'), value: write[1] ?? null, remove: write[2] === true };
  });
}

// Writes take the schema of what they write as an optional last argument:
// where it asks for a string, texts that look like dates are quoted too.
const samePath = (path) => path;
const entryPath = (path) => path.slice(1); // below a data file's entry
const writing = (schema, toSchemaPath, fn) => withSchema(schema ?? null, toSchemaPath, fn);

const CALLS = {
  dataFile: (a) => dataFile(text(a[0], 'Der Dateiinhalt'), format(a[1])),
  readDocument: (a) => readDocument(text(a[0], 'Der Dateiinhalt'), format(a[1])),
  setDocument: (a) => writing(a[3], samePath, () => setDocument(text(a[0], 'Der Dateiinhalt'), format(a[1]), a[2])),
  setDataEntry: (a) => writing(a[4], entryPath,
    () => setDataEntry(text(a[0], 'Der Dateiinhalt'), format(a[1]), text(a[2], 'Die Kennung'), a[3] ?? null)),
  removeDataEntry: (a) => removeDataEntry(text(a[0], 'Der Dateiinhalt'), format(a[1]), text(a[2], 'Die Kennung')),
  newDocument: (a) => writing(a[3], samePath, () => newDocument(format(a[0]), a[1], typeof a[2] === 'string' ? a[2] : '')),
  setField: (a) => writing(a[4], samePath,
    () => setEntryField(text(a[0], 'Der Eintrag'), text(a[1], 'Der Feldname'), a[2] ?? null, a[3] === true)),
  data: (a) => entryData(text(a[0], 'Der Eintrag')),
  documentRoundTrip: (a) => roundTrip(text(a[0], 'Der Eintrag')),
  body: (a) => entryBody(text(a[0], 'Der Eintrag')),
  setBody: (a) => setEntryBody(text(a[0], 'Der Eintrag'), text(a[1], 'Der Text')),
  // "setField" for each [name, value, remove] of a list, then "setBody"
  // unless the body is null, in one call: the text those calls one after
  // another would give.
  writeEntry: (a) => writing(a[3], samePath, () => writeEntry(text(a[0], 'Der Eintrag'), fieldWrites(a[1]),
    a[2] === null || a[2] === undefined ? null : text(a[2], 'Der Text'))),
  propertyOrder: (a) => propertyOrder(text(a[0], 'Das Schema')),
  validate: (a) => validate(a[0], a[1] ?? null),
  // Many entry files in one call: [[text, format or ""], …] gives, per file,
  // {data} for a data file, {data, bodyLength} for a document whose body is
  // the text's last bodyLength characters, {data, body} otherwise, or
  // {error}.
  readEntries: (a) => readEntries(a[0]),
};

function call(name, argumentsJSON) {
  if (typeof name !== 'string' || !Object.prototype.hasOwnProperty.call(CALLS, name)) {
    throw new Error(`Unbekannter Aufruf: ${String(name)}`);
  }
  const args = JSON.parse(String(argumentsJSON));
  if (!Array.isArray(args)) throw new Error('Die Argumente müssen eine Liste sein.');
  return JSON.stringify(CALLS[name](args));
}

globalThis.RV = Object.freeze({ call });
