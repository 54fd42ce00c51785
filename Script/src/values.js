// Small helpers over plain JSON values.

export function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Structural equality of JSON values; object members compare whatever their order.
export function sameValue(a, b) {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return Number.isNaN(a) && Number.isNaN(b);
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  for (const key of keysA) {
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if (!sameValue(a[key], b[key])) return false;
  }
  return true;
}

// The value as JSON would carry it: dates become texts, undefined members
// vanish, non-finite numbers become null.
export function plainJSON(value) {
  let text;
  try {
    text = JSON.stringify(value);
  } catch (error) {
    throw new Error('Die Daten verweisen auf sich selbst (YAML-Anker und -Alias) und lassen sich nicht lesen.');
  }
  return text === undefined ? null : JSON.parse(text);
}

// The edits that turn one value into another, as a list of operations on
// paths (arrays of keys and indices). Objects are compared member by member
// and arrays element by element when the new one is no shorter, so a change
// deep inside a file touches only the place where it happened and elements
// added at the end are appended; everything else is replaced whole.
// `descend(value, path)` may forbid looking inside a value.
export function diffValues(oldValue, newValue, path = [], descend = () => true) {
  if (sameValue(oldValue, newValue)) return [];
  if (isObject(oldValue) && isObject(newValue) && Object.keys(newValue).length > 0 && descend(oldValue, path)) {
    const ops = [];
    for (const key of Object.keys(oldValue)) {
      if (!Object.prototype.hasOwnProperty.call(newValue, key)) ops.push({ op: 'remove', path: [...path, key] });
    }
    for (const key of Object.keys(oldValue)) {
      if (Object.prototype.hasOwnProperty.call(newValue, key))
        ops.push(...diffValues(oldValue[key], newValue[key], [...path, key], descend));
    }
    for (const key of Object.keys(newValue)) {
      if (!Object.prototype.hasOwnProperty.call(oldValue, key))
        ops.push({ op: 'add', path: [...path, key], value: newValue[key] });
    }
    return ops;
  }
  if (Array.isArray(oldValue) && Array.isArray(newValue) && oldValue.length <= newValue.length &&
      oldValue.length > 0 && descend(oldValue, path)) {
    // Elements added at the end are appended, so the elements before them
    // keep their text (and comments).
    const ops = [];
    for (let i = 0; i < oldValue.length; i++) ops.push(...diffValues(oldValue[i], newValue[i], [...path, i], descend));
    for (let i = oldValue.length; i < newValue.length; i++) ops.push({ op: 'add', path: [...path, i], value: newValue[i] });
    return ops;
  }
  return [{ op: 'set', path, value: newValue }];
}

// Puts the keys of `value` in the order they have in `model` (an ordered list
// of keys), new keys after them in their own order.
export function orderedKeys(value, modelKeys) {
  const keys = Object.keys(value);
  if (!modelKeys) return keys;
  const known = modelKeys.filter((key) => Object.prototype.hasOwnProperty.call(value, key));
  const rest = keys.filter((key) => !modelKeys.includes(key));
  return [...new Set(known), ...rest];
}

export function lineEnding(text) {
  return /\r\n/.test(text) ? '\r\n' : '\n';
}

export function withLineEnding(text, eol) {
  return eol === '\n' ? text : text.replace(/\r?\n/g, eol);
}
