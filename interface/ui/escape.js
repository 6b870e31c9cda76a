// Makes values safe to place in markup, one function per place.

// escapeHtml mirrors what the browser does when it serialises a text node,
// so only these four characters change; quotes pass unchanged, which is why
// the result is not for attribute values.
const TEXT_NODE_ENTITIES = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '\u00a0': '&nbsp;',
};

// Inside a quoted attribute value either quote could end it.
const ATTRIBUTE_ENTITIES = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

function textOf(value) {
  return value === null || value === undefined ? '' : String(value);
}

/** `value` as element content; null and undefined give the empty text. */
export function escapeHtml(value) {
  return textOf(value).replace(/[&<>\u00a0]/g, (ch) => TEXT_NODE_ENTITIES[ch]);
}

/** `value` as a quoted attribute value (title=, placeholder=, aria-label=). */
export function escapeAttribute(value) {
  return textOf(value).replace(/[&<>"']/g, (ch) => ATTRIBUTE_ENTITIES[ch]);
}
