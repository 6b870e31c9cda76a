import { test } from "node:test";
import assert from "node:assert/strict";
import { LANGS, loadDeck, loadedDecks } from "./content.mjs";

// The only phrases allowed in two decks; they share one progress record.
const SHARED = { decks: ["smalltalk", "compras"], phrases: ["Só tenho dinheiro.", "Posso pagar com cartão?", "A conta, por favor."] };

// Phrases the program's texts and examples quote, by the deck that holds them.
const QUOTED = {
  smalltalk: ["Como está?", "Chamo-me Pedro.", "Não falo bem português.", "Sou da Suíça.", "Estou à procura de...", ...SHARED.phrases],
  eu_pt_check: [
    "Preciso de comprar um par de peúgas novas.",
    "Vou apanhar o comboio na Gare do Oriente.",
    "A rapariga está a estudar na biblioteca.",
    "A carrinha da recolha do lixo passa muito cedo.",
    "Onde é que fica a paragem do elétrico?",
  ],
  a1: ["Bom dia", "Obrigado", "E"],
  test: ["ser", "sou"],
  compras: ["Quanto custa?", ...SHARED.phrases],
  love: ["amor"],
};

// Translations quoted with their phrase.
const QUOTED_TRANSLATIONS = [
  ["smalltalk", "Como está?", "en", "How are you? (formal)"],
  ["smalltalk", "Como está?", "de", "Wie geht es Ihnen?"],
  ["eu_pt_check", "Preciso de comprar um par de peúgas novas.", "en", "I need to buy a pair of new socks."],
  ["a1", "Obrigado", "de", "Danke (männlich)"],
  ["a1", "E", "en", "And"],
  ["compras", "Quanto custa?", "en", "How much does it cost?"],
  ["love", "amor", "en", "love"],
];

test("every quoted example stands in its deck, spelled as quoted", () => {
  for (const [deckId, phrases] of Object.entries(QUOTED)) {
    const deck = loadDeck(deckId);
    assert.ok(deck, `deck ${deckId} is missing`);
    for (const phrase of phrases) assert.ok(phrase in deck.items, `"${phrase}" missing from ${deckId}`);
  }
});

test("quoted translations are the deck's translations", () => {
  for (const [deckId, phrase, lang, text] of QUOTED_TRANSLATIONS) {
    assert.equal(loadDeck(deckId)?.items[phrase]?.[lang], text, `${deckId} "${phrase}" ${lang}`);
  }
});

test("no phrase stands in two decks except the three shared ones, which are identical", () => {
  const decksOf = new Map();
  for (const [deckId, items] of loadedDecks()) {
    for (const phrase of Object.keys(items)) decksOf.set(phrase, [...(decksOf.get(phrase) ?? []), deckId]);
  }
  const repeated = [...decksOf].filter(([, decks]) => decks.length > 1);
  assert.deepEqual(
    repeated.map(([phrase, decks]) => [phrase, decks.sort()]).sort(),
    SHARED.phrases.map((phrase) => [phrase, [...SHARED.decks].sort()]).sort(),
  );
  const [first, second] = SHARED.decks.map((id) => loadDeck(id).items);
  for (const phrase of SHARED.phrases) assert.deepEqual(first[phrase], second[phrase], phrase);
});

test("phrases and translations carry no stray white space and are in NFC", () => {
  for (const [deckId, items] of loadedDecks()) {
    for (const [phrase, item] of Object.entries(items)) {
      const texts = [["phrase", phrase], ...LANGS.map((lang) => [lang, item[lang]])];
      for (const [what, text] of texts) {
        const where = `${deckId} "${phrase}" ${what}`;
        assert.equal(text, text.trim(), `${where}: leading or trailing space`);
        // French translations keep their no-break spaces before ? ! : ;, phrases only plain spaces.
        const oddSpace = what === "phrase" ? /[^\S ]/ : /[^\S \u00a0\u202f]/;
        assert.doesNotMatch(text, /\s\s/, `${where}: double space`);
        assert.doesNotMatch(text, oddSpace, `${where}: odd space`);
        assert.equal(text, text.normalize("NFC"), `${where}: not NFC`);
      }
    }
  }
});

// The writing exercise compares answers after this normalisation (white space
// inside is compared too; here any run of spaces counts as one, so that a
// front differing only in a no-break space still counts as the same).
const asAnswer = (text) =>
  text
    .normalize("NFC")
    .toLowerCase()
    .replace(/[.,!?;:()[\]{}"'«»\-_]/g, "")
    .replace(/\s+/g, " ")
    .trim();

test("no two phrases of a deck share a front in any language", () => {
  for (const [deckId, items] of loadedDecks()) {
    for (const lang of LANGS) {
      const seen = new Map();
      for (const [phrase, item] of Object.entries(items)) {
        const front = asAnswer(item[lang]);
        assert.ok(!seen.has(front), `${deckId} ${lang}: "${seen.get(front)}" and "${phrase}" both read "${item[lang]}"`);
        seen.set(front, phrase);
      }
    }
  }
});

// Months and weekdays are common nouns in current Portuguese spelling.
const MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"];
const WEEKDAYS = ["segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado", "domingo"];

test("months and weekdays are spelled in lower case", () => {
  const names = new Set([...MONTHS, ...WEEKDAYS]);
  const a1 = loadDeck("a1")?.items ?? {};
  for (const name of names) assert.ok(name in a1, `"${name}" missing from a1`);
  for (const [deckId, items] of loadedDecks()) {
    for (const phrase of Object.keys(items)) {
      const lower = phrase.toLowerCase();
      assert.ok(!names.has(lower) || phrase === lower, `${deckId} "${phrase}" is capitalised`);
    }
  }
});

test("recorded decks hold 270 distinct phrases", () => {
  const phrases = new Set(["a1", "smalltalk", "eu_pt_check"].flatMap((id) => Object.keys(loadDeck(id)?.items ?? {})));
  assert.equal(phrases.size, 270);
});
