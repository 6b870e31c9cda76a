import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { DECKS, DECK_DIR, INTERFACE_DIR, LANGS, deckPath, loadDeck, readJson } from "./content.mjs";

const SHIPPED_NEXT = { deck: "eu_pt_check", phrase: "Vou apanhar o comboio na Gare do Oriente.", next: 1780422357 };
const ITEM_KEYS = [...LANGS, "lvl", "next"];

test("the catalogue lists the seven decks in order with their titles", () => {
  const catalogue = readJson(join(DECK_DIR, "index.json"));
  assert.deepEqual(Object.keys(catalogue), ["decks"]);
  assert.deepEqual(
    catalogue.decks,
    DECKS.map((deck) => ({ file: `${deck.id}.json`, title: deck.title })),
  );
});

test("no deck file lies in the deck folder besides the catalogue's", () => {
  const expected = ["index.json", ...DECKS.map((deck) => `${deck.id}.json`)].sort();
  assert.deepEqual(readdirSync(DECK_DIR).sort(), expected);
});

/** Every file path below `dir` (own walk: older Node ignores the recursive option). */
function walk(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? walk(join(dir, entry.name)) : [join(dir, entry.name)],
  );
}

test("no desktop folder metadata files are shipped", () => {
  const found = walk(INTERFACE_DIR).filter((path) => path.endsWith(".DS_Store"));
  assert.deepEqual(found, []);
});

for (const spec of DECKS) {
  test(`deck ${spec.id}: metadata, size and item shape`, () => {
    const deck = loadDeck(spec.id);
    assert.ok(deck, `${deckPath(spec.id)} is missing`);
    assert.deepEqual(Object.keys(deck), ["_metadata", "items"]);
    const meta = deck._metadata;
    assert.deepEqual(meta.titles, spec.titles);
    assert.equal(meta.sort, spec.sort);
    if (spec.id === "user_custom") assert.deepEqual(meta.languages, LANGS);

    const phrases = Object.keys(deck.items);
    assert.equal(phrases.length, spec.count, "number of items");
    for (const phrase of phrases) {
      const item = deck.items[phrase];
      assert.deepEqual(Object.keys(item).sort(), [...ITEM_KEYS].sort(), `members of "${phrase}"`);
      for (const lang of LANGS) {
        assert.equal(typeof item[lang], "string", `"${phrase}" ${lang}`);
        assert.notEqual(item[lang].trim(), "", `"${phrase}" has no ${lang} translation`);
      }
      assert.equal(item.lvl, 0, `"${phrase}" lvl`);
      const next = spec.id === SHIPPED_NEXT.deck && phrase === SHIPPED_NEXT.phrase ? SHIPPED_NEXT.next : 0;
      assert.equal(item.next, next, `"${phrase}" next`);
    }
    if (spec.id === SHIPPED_NEXT.deck) assert.ok(SHIPPED_NEXT.phrase in deck.items, SHIPPED_NEXT.phrase);
  });

  test(`deck ${spec.id}: description`, () => {
    const deck = loadDeck(spec.id);
    assert.ok(deck, `${deckPath(spec.id)} is missing`);
    const { info } = deck._metadata;
    if (!spec.infoCategories) {
      assert.equal(info, undefined);
      return;
    }
    assert.deepEqual(Object.keys(info).sort(), [...LANGS].sort());
    for (const lang of LANGS) {
      const html = info[lang].trim();
      // A describing paragraph, a paragraph with a bold heading, then the categories.
      assert.match(html, /^<p>[^<]+<\/p>\s*<p><(strong|b)>[^<]+<\/\1><\/p>\s*<ul>[\s\S]*<\/ul>$/, `${spec.id} info ${lang}`);
      const entries = html.match(/<li>[\s\S]*?<\/li>/g) ?? [];
      assert.equal(entries.length, spec.infoCategories, `${spec.id} info ${lang}: categories`);
      for (const entry of entries) {
        assert.match(entry, /^<li><(strong|b)>[^<]+<\/\1>\s*&ndash;\s*\S[^<]*<\/li>$/, `${spec.id} info ${lang}: ${entry}`);
      }
    }
  });
}
