// Shared access to the shipped content for the content tests.
import { readFileSync, existsSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const INTERFACE_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "interface");
export const DECK_DIR = join(INTERFACE_DIR, "data", "flashcards");
export const AUDIO_DIR = join(INTERFACE_DIR, "data", "audio");

export const LANGS = ["de", "en", "fr", "it"];

// The shipped decks, in catalogue order.
export const DECKS = [
  {
    id: "smalltalk",
    title: "Smalltalk Phrasen",
    titles: { de: "Smalltalk Phrasen", en: "Small talk Phrases", fr: "Phrases de conversation", it: "Frasi da conversazione" },
    sort: 1,
    count: 50,
    recorded: true,
  },
  {
    id: "eu_pt_check",
    title: "Eu/PT Test",
    titles: { de: "Eu/PT Test", en: "EU/PT Check", fr: "EU/PT Test", it: "EU/PT Testi" },
    sort: 1,
    count: 20,
    recorded: true,
  },
  {
    id: "a1",
    title: "A1 Wortschatz (Erweitert)",
    titles: {
      de: "A1 Wortschatz (Erweitert)",
      en: "A1 Vocabulary (Extended)",
      fr: "Vocabulaire A1 (Étendu)",
      it: "Vocabolario A1 (Esteso)",
    },
    sort: 3,
    count: 200,
    recorded: true,
  },
  {
    id: "test",
    title: "test",
    titles: { de: "Test", en: "Test", fr: "Test", it: "Test" },
    sort: 4,
    count: 2,
  },
  {
    id: "compras",
    title: "Einkaufen / Compras",
    titles: {
      de: "Einkaufen in Portugal",
      en: "Shopping in Portugal",
      fr: "Faire les courses au Portugal",
      it: "Fare la spesa in Portogallo",
    },
    sort: 5,
    count: 51,
    infoCategories: 4,
  },
  {
    id: "love",
    title: "Liebe & Beziehungen",
    titles: { de: "Liebe & Beziehungen", en: "Love & Relationships", fr: "Amour & Relations", it: "Amore & Relazioni" },
    sort: 7,
    count: 58,
    infoCategories: 5,
  },
  {
    id: "user_custom",
    title: "My Words",
    titles: { de: "Meine Wörter", en: "My Words", fr: "Mes Mots", it: "Le Mie Parole" },
    sort: -1,
    count: 0,
  },
];

export const RECORDED_DECK_IDS = DECKS.filter((deck) => deck.recorded).map((deck) => deck.id);

export function readJson(path) {
  return JSON.parse(readFileSync(path, "utf8"));
}

export function deckPath(id) {
  return join(DECK_DIR, `${id}.json`);
}

/** The parsed deck file, or null while it does not exist. */
export function loadDeck(id) {
  const path = deckPath(id);
  return existsSync(path) ? readJson(path) : null;
}

/** Every built-in deck (not the personal word list) that exists, as [id, items]. */
export function loadedDecks() {
  return DECKS.filter((deck) => deck.id !== "user_custom")
    .map((deck) => [deck.id, loadDeck(deck.id)])
    .filter(([, file]) => file !== null)
    .map(([id, file]) => [id, file.items]);
}
