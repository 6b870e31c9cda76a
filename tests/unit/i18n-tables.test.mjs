import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SUPPORTED_LANGS, TRANSLATIONS } from '../../interface/frame/i18n.js';

const NBSP = '\u00A0';
const english = TRANSLATIONS.en;
const keys = Object.keys(english).sort();

test('every language has exactly the English keys, each with a non-empty text', () => {
  assert.deepEqual(Object.keys(TRANSLATIONS).sort(), [...SUPPORTED_LANGS].sort());
  assert.equal(keys.length, 83);
  for (const lang of SUPPORTED_LANGS) {
    const table = TRANSLATIONS[lang];
    assert.deepEqual(Object.keys(table).sort(), keys, lang);
    for (const key of keys) {
      assert.equal(typeof table[key], 'string', `${lang} ${key}`);
      assert.notEqual(table[key].trim(), '', `${lang} ${key}`);
    }
  }
});

test('the fixed texts in all four languages', () => {
  const fixed = {
    'page.decks.title': ['Flashcard Collections', 'Karteikarten Sammlungen', 'Mes Paquets', 'I Miei Mazzi'],
    'page.decks.empty_hint': [
      'No decks found. Add JSON files to <code>data/flashcards/</code>.',
      'Keine Decks gefunden. Lege JSON-Dateien im Ordner <code>data/flashcards/</code> an.',
      'Aucun paquet trouvé. Ajoutez des fichiers JSON dans <code>data/flashcards/</code>.',
      'Nessun mazzo trovato. Aggiungi file JSON in <code>data/flashcards/</code>.',
    ],
    'page.trainer.wrong_btn': ['Wrong (1)', 'Falsch (1)', 'Faux (1)', 'Sbagliato (1)'],
    'page.trainer.right_btn': ['Correct (Enter)', 'Richtig (Enter)', 'Juste (Entrée)', 'Giusto (Invio)'],
    'page.trainer.session_finished': [
      '🎯 Session finished!', '🎯 Session beendet!', `🎯 Session terminée${NBSP}!`, '🎯 Sessione terminata!',
    ],
    'page.trainer.abort': ['Abort', 'Abbrechen', 'Abandonner', 'Annulla'],
    'common.cancel': ['Cancel', 'Abbrechen', 'Annuler', 'Annulla'],
    'page.stats.level_mastered': ['Mastered', 'Sicher', 'Maîtrisé', 'Appreso'],
    'page.streak.tooltip': ['Day streak:', 'Tägliche Serie:', `Série quotidienne${NBSP}:`, 'Serie giornaliera:'],
    'page.settings.reset_confirm': [
      'Delete ALL progress, settings, and streak data? This cannot be undone.',
      'Wirklich ALLE Fortschritte, Einstellungen und Streak-Daten löschen? Das kann nicht rückgängig gemacht werden.',
      'Supprimer TOUS les progrès, paramètres et séries? Ceci est irréversible.',
      'Cancellare TUTTI i progressi, impostazioni e serie? Questo non può essere annullato.',
    ],
    'page.settings.version_current': [
      'Current version: {version}', 'Aktuelle Version: {version}',
      'Version actuelle : {version}', 'Versione attuale: {version}',
    ],
    'page.settings.update_available': [
      'New version {version} available!', 'Neue Version {version} verfügbar!',
      'Nouvelle version {version} disponible !', 'Nuova versione {version} disponibile!',
    ],
    'update.available': [
      'Update {version} available!', 'Update {version} verfügbar!',
      'Mise à jour {version} disponible !', 'Aggiornamento {version} disponibile!',
    ],
    'update.download_btn': [
      'Download & Install', 'Herunterladen & Installieren', 'Télécharger & Installer', 'Scarica & Installa',
    ],
    'card.label.pt': ['Português', 'Português', 'Português', 'Português'],
    'card.label.de': ['German', 'Deutsch', 'Allemand', 'Tedesco'],
    'card.label.en': ['English', 'Englisch', 'Anglais', 'Inglese'],
    'card.label.fr': ['French', 'Französisch', 'Français', 'Francese'],
    'card.label.it': ['Italian', 'Italienisch', 'Italien', 'Italiano'],
    'page.stats.level_1min': ['1 Min', '1 Min', '1 Min', '1 Min'],
    'page.stats.level_10min': ['10 Min', '10 Min', '10 Min', '10 Min'],
    'app.title': ['Verbolt', 'Verbolt', 'Verbolt', 'Verbolt'],
    'page.settings.title': ['Settings', 'Einstellungen', 'Paramètres', 'Impostazioni'],
    'page.trainer.check_btn': ['Check', 'Prüfen', 'Vérifier', 'Verifica'],
  };
  for (const [key, texts] of Object.entries(fixed)) {
    const actual = ['en', 'de', 'fr', 'it'].map((lang) => TRANSLATIONS[lang][key]);
    assert.deepEqual(actual, texts, key);
  }
});

test('French: a no-break space before the mark in exactly three texts', () => {
  const withNoBreakSpace = Object.keys(TRANSLATIONS.fr).filter((key) => TRANSLATIONS.fr[key].includes(NBSP));
  assert.deepEqual(withNoBreakSpace.sort(), [
    'page.streak.tooltip', 'page.trainer.session_done_msg', 'page.trainer.session_finished',
  ]);
  assert.match(TRANSLATIONS.fr['page.trainer.session_done_msg'], new RegExp(`${NBSP}!`));
  for (const lang of ['en', 'de', 'it']) {
    assert.equal(Object.values(TRANSLATIONS[lang]).some((text) => text.includes(NBSP)), false, lang);
  }
});

test('placeholders and markup only where the callers expect them', () => {
  const withVersion = ['page.settings.update_available', 'page.settings.version_current', 'update.available'];
  for (const lang of SUPPORTED_LANGS) {
    const table = TRANSLATIONS[lang];
    const placeholders = keys.filter((key) => table[key].includes('{'));
    assert.deepEqual(placeholders, withVersion, lang);
    for (const key of withVersion) assert.equal(table[key].split('{version}').length, 2, `${lang} ${key}`);
    const markup = keys.filter((key) => table[key].includes('<'));
    assert.deepEqual(markup, ['page.decks.empty_hint'], lang);
    assert.match(table['page.decks.empty_hint'], /<code>data\/flashcards\/<\/code>/, lang);
  }
});
