import { test } from 'node:test';
import assert from 'node:assert/strict';
import { escapeAttribute, escapeHtml } from '../../interface/ui/escape.js';

test('escapeHtml replaces exactly the four text-node characters', () => {
  const cases = [
    ['a < b & c > d', 'a &lt; b &amp; c &gt; d'],
    ['no\u00a0break', 'no&nbsp;break'],
    ['"quoted" and \'single\'', '"quoted" and \'single\''],
    ['<script>alert("x")</script>', '&lt;script&gt;alert("x")&lt;/script&gt;'],
    ['&amp; stays literal', '&amp;amp; stays literal'],
    ['Olá, está tudo bem? É', 'Olá, está tudo bem? É'],
    ['', ''],
  ];
  for (const [input, expected] of cases) {
    assert.equal(escapeHtml(input), expected, `input ${JSON.stringify(input)}`);
  }
});

test('escapeHtml gives the empty text for a missing value', () => {
  assert.equal(escapeHtml(null), '');
  assert.equal(escapeHtml(undefined), '');
});

test('escapeHtml writes other values in their ordinary text form', () => {
  assert.equal(escapeHtml(42), '42');
  assert.equal(escapeHtml(0), '0');
  assert.equal(escapeHtml(-1.5), '-1.5');
  assert.equal(escapeHtml(false), 'false');
  assert.equal(escapeHtml(['<a>', 'b']), '&lt;a&gt;,b');
});

// The entities a parser resolves inside an attribute value.
function decodeAttribute(text) {
  const named = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" };
  return text.replace(/&(amp|lt|gt|quot|#39);/g, (_, name) => named[name]);
}

test('escapeAttribute: no quote or angle bracket survives, and the value reads back unchanged', () => {
  const values = ['plain', 'say "hi"', "it's", '"><img src=x onerror=alert(1)>', '&quot; literal', 'Olá\u00a0já', ''];
  for (const value of values) {
    const escaped = escapeAttribute(value);
    assert.doesNotMatch(escaped, /["'<>]/, JSON.stringify(value));
    assert.equal(decodeAttribute(escaped), value, JSON.stringify(value));
  }
  assert.equal(escapeAttribute(null), '');
  assert.equal(escapeAttribute(undefined), '');
  assert.equal(escapeAttribute(7), '7');
});
