// Makes any value safe to place inside element content. It mirrors what the
// browser does when it serialises a text node, so only these four characters
// change; quotes pass unchanged, which is why the result is not meant for
// attribute values.
const TEXT_NODE_ENTITIES = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '\u00a0': '&nbsp;',
};

export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>\u00a0]/g, (ch) => TEXT_NODE_ENTITIES[ch]);
}
