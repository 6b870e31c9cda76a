// The writing exercise's comparison of a typed answer with the phrase.

// Punctuation, brackets, quotes, the hyphen and the underscore carry no
// weight in a typed answer; they are deleted wherever they stand.
const IGNORED_CHARACTERS = /[.,!?;:()[\]{}"'«»\-_]/gu;

/** NFC, lower case, the ignored characters deleted, trimmed; inner spaces stay as typed. */
export function normalizeAnswer(text) {
  return String(text ?? '')
    .normalize('NFC')
    .toLowerCase()
    .replace(IGNORED_CHARACTERS, '')
    .trim();
}

/** The phrase key is the only right answer; accents and articles count. */
export function isRightAnswer(typed, phrase) {
  return normalizeAnswer(typed) === normalizeAnswer(phrase);
}
