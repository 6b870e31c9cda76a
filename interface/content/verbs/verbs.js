// Irregular verbs: the lookup of word forms built from the verb table, the
// marking of verb forms in a phrase, and the conjugation window's markup.
// No DOM here; verb-help.js loads the table and shows the window.
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { isPlainObject } from '../../store/json-values.js';

// Person keys in display order, with the label shown for each.
const PERSONS = Object.freeze([
  ['eu', 'eu'],
  ['tu', 'tu'],
  ['ele_ela_voce', 'ele/ela/você'],
  ['nos', 'nós'],
  ['voces_eles_elas', 'vocês/eles/elas'],
]);

// The tenses in display order; their captions stay Portuguese in every
// interface language.
const TENSES = Object.freeze([
  ['present', 'Presente'],
  ['preterito', 'Pretérito Perfeito'],
]);

// A run of white space; or a punctuation mark with what follows it up to the
// next space or mark; or a stretch without either.
const PIECE = /\s+|[.,!?;:][^\s.,!?;:]*|[^\s.,!?;:]+/g;
const PUNCTUATION_MARKS = /[.,!?;:]/g;

/** The form as the lookup keys it: lower case, then NFC. */
function normalizeForm(text) {
  return text.toLowerCase().normalize('NFC');
}

function checkForms(forms, where) {
  if (forms === undefined) return;
  if (!isPlainObject(forms)) throw new TypeError(`${where} is not an object`);
  for (const [person, form] of Object.entries(forms)) {
    if (typeof form !== 'string') throw new TypeError(`${where}.${person} is not a text`);
  }
}

function checkEntry(entry, index) {
  const where = `irregular_verbs[${index}]`;
  if (!isPlainObject(entry)) throw new TypeError(`${where} is not an object`);
  if (typeof entry.infinitiv !== 'string') throw new TypeError(`${where}.infinitiv is not a text`);
  checkForms(entry.translations, `${where}.translations`);
  for (const [tense] of TENSES) checkForms(entry[tense], `${where}.${tense}`);
}

/**
 * The verb array of a parsed verb table and the map from each normalised
 * form to the indexes of the verbs having it, in file order (an index twice
 * when two persons share a form). Throws on a malformed table.
 */
export function buildVerbLookup(verbsJson) {
  const verbData = verbsJson?.irregular_verbs;
  if (!Array.isArray(verbData)) throw new TypeError('irregular_verbs is not an array');
  verbData.forEach(checkEntry);
  const verbLookup = new Map();
  verbData.forEach((verb, index) => {
    const forms = [verb.infinitiv, ...TENSES.flatMap(([tense]) => Object.values(verb[tense] ?? {}))];
    for (const form of forms) {
      const key = normalizeForm(form);
      if (verbLookup.has(key)) verbLookup.get(key).push(index);
      else verbLookup.set(key, [index]);
    }
  });
  return { verbData, verbLookup };
}

/**
 * The phrase in pieces: each run of white space alone, and a new piece in
 * front of each . , ! ? ; : so that a full stop never sticks to a verb.
 */
export function splitPhrase(phrase) {
  return phrase.match(PIECE) ?? [];
}

/** The verb index a piece stands for, or null. The first verb wins (foi is ser). */
function verbIndexOf(piece, verbLookup) {
  const key = normalizeForm(piece.replace(PUNCTUATION_MARKS, ''));
  return key !== '' && verbLookup.has(key) ? verbLookup.get(key)[0] : null;
}

// A mark is a button that opens the conjugation window, styled to sit in the line of text
// like the rest of the phrase (a screen reader announced a span with a popup as a combo box).
const markMarkup = (index, text) =>
  `<button type="button" class="verb-highlight" data-verb-idx="${index}">${text}</button>`;

/** The phrase as markup, each whole-piece verb form wrapped in a clickable mark. */
export function highlightVerbs(phrase, verbLookup) {
  return splitPhrase(phrase)
    .map((piece) => {
      const index = verbIndexOf(piece, verbLookup);
      const text = escapeHtml(piece);
      return index === null ? text : markMarkup(index, text);
    })
    .join('');
}

// The translation in `lang`, else in English, with the code of the language it is in.
function translationOf(verb, lang) {
  const translations = verb.translations ?? {};
  const inLang = (code) => (Object.hasOwn(translations, code) && translations[code] !== '' ? { text: translations[code], code } : null);
  return inLang(lang) ?? inLang('en');
}

function tenseTable(forms, caption) {
  const rows = PERSONS.filter(([person]) => Object.hasOwn(forms, person))
    .map(([person, label]) =>
      `<tr><td class="vp-person">${label}</td><td class="vp-form">${escapeHtml(forms[person])}</td></tr>`)
    .join('');
  return `<h4>${caption}</h4><table class="vp-table">${rows}</table>`;
}

/**
 * The inside of the conjugation window: infinitive and translation (in
 * `lang`, else English, else none), one table per tense the verb has, and
 * the close button, named `closeName` for assistive technology.
 */
export function verbPopupMarkup(verb, lang, closeName) {
  const translation = translationOf(verb, lang);
  const header =
    '<div class="vp-header">' +
    `<span class="vp-infin" lang="pt-PT">${escapeHtml(verb.infinitiv)}</span>` +
    (translation === null ? '' : `<span class="vp-trans" lang="${escapeAttribute(translation.code)}">${escapeHtml(translation.text)}</span>`) +
    '</div>';
  const tables = TENSES.filter(([tense]) => verb[tense] !== undefined)
    .map(([tense, caption]) => tenseTable(verb[tense], caption))
    .join('');
  // The forms and their captions are Portuguese: a screen reader reads them with that voice.
  return `${header}<div class="vp-tables" lang="pt-PT">${tables}</div><button type="button" class="vp-close" aria-label="${escapeAttribute(closeName)}">×</button>`;
}
