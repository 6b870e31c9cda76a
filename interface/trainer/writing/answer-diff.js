// Where a typed answer differs from the phrase, for marking both on screen.
// Compared as the check compares them (answer-check.js): case and the ignored
// punctuation never count, so they are never marked; spaces and accents are.

import { normalizeAnswer } from './answer-check.js';

// A character that counts in the comparison, in its compared form ('' if not).
function compared(char) {
  return normalizeAnswer(char) || (char === ' ' ? ' ' : '');
}

// Indices of the counting characters of `chars`, with their compared forms.
function counting(chars) {
  const kept = [];
  chars.forEach((char, index) => {
    const form = compared(char);
    if (form) kept.push({ index, form });
  });
  return kept;
}

// Longest common subsequence of the compared forms: for each side, which of
// its counting characters are matched.
function matchedSets(a, b) {
  const rows = a.length + 1;
  const cols = b.length + 1;
  const table = Array.from({ length: rows }, () => new Uint16Array(cols));
  for (let i = a.length - 1; i >= 0; i -= 1) {
    for (let j = b.length - 1; j >= 0; j -= 1) {
      table[i][j] = a[i].form === b[j].form
        ? table[i + 1][j + 1] + 1
        : Math.max(table[i + 1][j], table[i][j + 1]);
    }
  }
  const inA = new Set();
  const inB = new Set();
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i].form === b[j].form) {
      inA.add(a[i].index);
      inB.add(b[j].index);
      i += 1;
      j += 1;
    } else if (table[i + 1][j] >= table[i][j + 1]) {
      i += 1;
    } else {
      j += 1;
    }
  }
  return [inA, inB];
}

// Runs of equal kind: [{ text, marked }].
function segments(chars, isMarked) {
  const runs = [];
  chars.forEach((char, index) => {
    const marked = isMarked(char, index);
    const last = runs[runs.length - 1];
    if (last && last.marked === marked) last.text += char;
    else runs.push({ text: char, marked });
  });
  return runs;
}

// Whether the texts share only scattered letters: several short stretches in common, together
// under half of the longer text. Marking around those would cover both lines in marks.
function nothingLinesUp(typedCounting, phraseCounting, typedMatched) {
  let stretches = 0;
  typedCounting.forEach(({ index }, k) => {
    const startsStretch = typedMatched.has(index) && (k === 0 || !typedMatched.has(typedCounting[k - 1].index));
    if (startsStretch) stretches += 1;
  });
  const longer = Math.max(typedCounting.length, phraseCounting.length);
  return stretches >= 3 && typedMatched.size * 2 < longer;
}

/**
 * The typed text and the phrase as runs [{ text, marked }]: in `typed` the
 * characters the phrase does not have there (extra or different), in `phrase`
 * those the typed text lacks; all of both when nothing lines up. Leading and
 * trailing spaces of the typed text are dropped, as the check drops them.
 */
export function answerDifferences(typed, phrase) {
  const typedChars = [...String(typed ?? '').normalize('NFC').trim()];
  const phraseChars = [...String(phrase ?? '').normalize('NFC')];
  const typedCounting = counting(typedChars);
  const phraseCounting = counting(phraseChars);
  let [typedMatched, phraseMatched] = matchedSets(typedCounting, phraseCounting);
  // A wholly different answer is marked as a whole.
  if (nothingLinesUp(typedCounting, phraseCounting, typedMatched)) [typedMatched, phraseMatched] = [new Set(), new Set()];
  const unmatched = (matched) => (char, index) => compared(char) !== '' && !matched.has(index);
  return {
    typed: segments(typedChars, unmatched(typedMatched)),
    phrase: segments(phraseChars, unmatched(phraseMatched)),
  };
}
