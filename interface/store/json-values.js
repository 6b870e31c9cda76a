// Shape checks for values parsed from JSON.

/** A JSON object: not null, not an array. */
export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Sets `object[key]` as its own member, a key such as "__proto__" included. */
export function setOwn(object, key, value) {
  Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
}
