// Escaping for the two places outside text goes into markup.

// Element content. It mirrors what the browser does when it serialises a
// text node, so only these four characters change; quotes pass unchanged,
// which is why the result is not meant for attribute values.
const TEXT_NODE_ENTITIES = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '\u00a0': '&nbsp;',
};

// A quoted attribute value (either quote), as the browser serialises one plus
// both quotes and the angle brackets, so a value can neither end its
// attribute nor be mistaken for a tag by a reader of the markup.
const ATTRIBUTE_ENTITIES = {
  ...TEXT_NODE_ENTITIES,
  '"': '&quot;',
  "'": '&#39;',
};

function textOf(value) {
  return value === null || value === undefined ? '' : String(value);
}

export function escapeHtml(value) {
  return textOf(value).replace(/[&<>\u00a0]/g, (ch) => TEXT_NODE_ENTITIES[ch]);
}

/** Makes any value safe inside a quoted attribute value. */
export function escapeAttr(value) {
  return textOf(value).replace(/[&<>\u00a0"']/g, (ch) => ATTRIBUTE_ENTITIES[ch]);
}
