// Interface texts of the learner's tools that came after the first release: accent keys, the
// key overview, due figures, the My Words list, export and import, undo. Kept apart from the
// first release's table so that table stays as it was; `__` looks in both.
// "{…}" placeholders are filled in by the caller.

const en = {
  'tools.accents.group': 'Accented letters',
  'tools.accents.insert': 'Insert {letter}',

  'tools.keys.title': 'Keyboard shortcuts',
  'tools.keys.close': 'Close',
  'tools.keys.open': 'Show the keyboard shortcuts',
  'tools.keys.none': 'This screen has no shortcuts of its own.',
  'tools.keys.help': 'Show or hide this overview',
  'tools.keys.close_popup': 'Close a popup or this overview',
  'tools.keys.flip': 'Turn the card',
  'tools.keys.right': 'Answer right',
  'tools.keys.wrong': 'Answer wrong',
  'tools.keys.check': 'Check the answer (in the field)',
  'tools.keys.next': 'Next word after a wrong answer',
  'tools.keys.undo': 'Undo the last answer',
  'tools.keys.tab': 'Move between controls',
  'tools.keys.name_space': 'Space',
  'tools.keys.name_enter': 'Enter',
  'tools.keys.name_escape': 'Esc',
  'tools.keys.name_tab': 'Tab',
  'tools.keys.name_undo': 'Ctrl+Z',

  'tools.due.today': 'Today: {due} due · {new} new',
  'tools.due.flash': 'Flashcards: {count} due',
  'tools.due.write': 'Writing: {count} due',
  'tools.due.nothing': 'Nothing is due in this deck right now.',

  'tools.words.title': 'My Words',
  'tools.words.open': 'Show My Words list',
  'tools.words.search': 'Search my words',
  'tools.words.empty': 'No saved phrases yet. Save phrases with ⭐ on the flashcards.',
  'tools.words.no_match': 'No saved phrase matches.',
  'tools.words.remove': 'Remove “{phrase}” from my list',
  'tools.words.count': '{count} phrases',

  'tools.data.title': 'Progress file',
  'tools.data.desc': 'Move your progress, word list and settings to another computer.',
  'tools.data.export': 'Export progress',
  'tools.data.import': 'Import progress',
  'tools.data.exported': 'Progress saved to {name}.',
  'tools.data.import_confirm':
    'Replace your current progress, word list and settings with the contents of {name}? A backup of the current data is kept.',
  'tools.data.imported': 'Progress imported from {name}.',
  'tools.data.bad_file': 'Nothing was changed: {name} is not a usable progress file ({reason}).',
  'tools.data.failed': 'That did not work: {reason}',
  'tools.data.reason_not_json': 'it is not JSON text',
  'tools.data.reason_not_progress_file': 'it is not a Verbolt progress file',
  'tools.data.reason_newer': 'it was made by a newer version of Verbolt',
  'tools.data.reason_bad_value': 'unexpected value at {where}',
  'tools.data.no_host': 'Export and import need the desktop program.',

  'tools.undo.button': 'Undo last answer',

  // Listening exercise
  'tools.listen.mode': 'Listening',
  'tools.listen.prompt': 'Listen and type what you hear',
  'tools.listen.placeholder': 'Type what you hear…',
  'tools.listen.none': 'This deck has no recordings, so it cannot be practised by listening.',
  'tools.due.listen': 'Listening: {count} due',
  'tools.keys.play': 'Play or pause the recording',
  'tools.keys.play_slow': 'Play the recording slowly',
  'tools.keys.name_play': 'Ctrl+Space',
  'tools.keys.name_play_slow': 'Ctrl+Shift+Space',
};

const de = {
  'tools.accents.group': 'Buchstaben mit Akzent',
  'tools.accents.insert': '{letter} einfügen',

  'tools.keys.title': 'Tastenkürzel',
  'tools.keys.close': 'Schließen',
  'tools.keys.open': 'Tastenkürzel anzeigen',
  'tools.keys.none': 'Diese Ansicht hat keine eigenen Tastenkürzel.',
  'tools.keys.help': 'Diese Übersicht zeigen oder schließen',
  'tools.keys.close_popup': 'Ein Fenster oder diese Übersicht schließen',
  'tools.keys.flip': 'Karte umdrehen',
  'tools.keys.right': 'Als richtig werten',
  'tools.keys.wrong': 'Als falsch werten',
  'tools.keys.check': 'Antwort prüfen (im Eingabefeld)',
  'tools.keys.next': 'Nächstes Wort nach einer falschen Antwort',
  'tools.keys.undo': 'Letzte Antwort zurücknehmen',
  'tools.keys.tab': 'Zwischen Bedienelementen wechseln',
  'tools.keys.name_space': 'Leertaste',
  'tools.keys.name_enter': 'Enter',
  'tools.keys.name_escape': 'Esc',
  'tools.keys.name_tab': 'Tab',
  'tools.keys.name_undo': 'Strg+Z',

  'tools.due.today': 'Heute: {due} fällig · {new} neu',
  'tools.due.flash': 'Karteikarten: {count} fällig',
  'tools.due.write': 'Schreiben: {count} fällig',
  'tools.due.nothing': 'In diesem Deck ist gerade nichts fällig.',

  'tools.words.title': 'Meine Wörter',
  'tools.words.open': 'Liste „Meine Wörter“ anzeigen',
  'tools.words.search': 'Meine Wörter durchsuchen',
  'tools.words.empty': 'Noch keine gespeicherten Sätze. Speichere Sätze mit ⭐ auf den Karteikarten.',
  'tools.words.no_match': 'Kein gespeicherter Satz passt.',
  'tools.words.remove': '„{phrase}“ aus meiner Liste entfernen',
  'tools.words.count': '{count} Sätze',

  'tools.data.title': 'Fortschrittsdatei',
  'tools.data.desc': 'Fortschritt, Wortliste und Einstellungen auf einen anderen Computer mitnehmen.',
  'tools.data.export': 'Fortschritt exportieren',
  'tools.data.import': 'Fortschritt importieren',
  'tools.data.exported': 'Fortschritt in {name} gespeichert.',
  'tools.data.import_confirm':
    'Den aktuellen Fortschritt, die Wortliste und die Einstellungen durch den Inhalt von {name} ersetzen? Eine Sicherung der aktuellen Daten bleibt erhalten.',
  'tools.data.imported': 'Fortschritt aus {name} importiert.',
  'tools.data.bad_file': 'Nichts wurde geändert: {name} ist keine verwendbare Fortschrittsdatei ({reason}).',
  'tools.data.failed': 'Das hat nicht geklappt: {reason}',
  'tools.data.reason_not_json': 'sie enthält keinen JSON-Text',
  'tools.data.reason_not_progress_file': 'sie ist keine Verbolt-Fortschrittsdatei',
  'tools.data.reason_newer': 'sie stammt aus einer neueren Verbolt-Version',
  'tools.data.reason_bad_value': 'unerwarteter Wert bei {where}',
  'tools.data.no_host': 'Export und Import gibt es nur im Desktop-Programm.',

  'tools.undo.button': 'Letzte Antwort zurücknehmen',

  // Hörübung
  'tools.listen.mode': 'Hörübung',
  'tools.listen.prompt': 'Hör zu und schreib, was du hörst',
  'tools.listen.placeholder': 'Schreib, was du hörst…',
  'tools.listen.none': 'Dieses Deck hat keine Aufnahmen und lässt sich daher nicht mit der Hörübung lernen.',
  'tools.due.listen': 'Hören: {count} fällig',
  'tools.keys.play': 'Aufnahme abspielen oder anhalten',
  'tools.keys.play_slow': 'Aufnahme langsam abspielen',
  'tools.keys.name_play': 'Strg+Leertaste',
  'tools.keys.name_play_slow': 'Strg+Umschalt+Leertaste',
};

const fr = {
  'tools.accents.group': 'Lettres accentuées',
  'tools.accents.insert': 'Insérer {letter}',

  'tools.keys.title': 'Raccourcis clavier',
  'tools.keys.close': 'Fermer',
  'tools.keys.open': 'Afficher les raccourcis clavier',
  'tools.keys.none': 'Cet écran n’a pas de raccourcis propres.',
  'tools.keys.help': 'Afficher ou masquer cet aperçu',
  'tools.keys.close_popup': 'Fermer une fenêtre ou cet aperçu',
  'tools.keys.flip': 'Retourner la carte',
  'tools.keys.right': 'Réponse juste',
  'tools.keys.wrong': 'Réponse fausse',
  'tools.keys.check': 'Vérifier la réponse (dans le champ)',
  'tools.keys.next': 'Mot suivant après une réponse fausse',
  'tools.keys.undo': 'Annuler la dernière réponse',
  'tools.keys.tab': 'Passer d’une commande à l’autre',
  'tools.keys.name_space': 'Espace',
  'tools.keys.name_enter': 'Entrée',
  'tools.keys.name_escape': 'Échap',
  'tools.keys.name_tab': 'Tab',
  'tools.keys.name_undo': 'Ctrl+Z',

  'tools.due.today': 'Aujourd’hui\u00A0: {due} à revoir · {new} nouvelles',
  'tools.due.flash': 'Cartes\u00A0: {count} à revoir',
  'tools.due.write': 'Écriture\u00A0: {count} à revoir',
  'tools.due.nothing': 'Rien n’est à revoir dans ce paquet pour le moment.',

  'tools.words.title': 'Mes Mots',
  'tools.words.open': 'Afficher la liste Mes Mots',
  'tools.words.search': 'Rechercher dans mes mots',
  'tools.words.empty': 'Aucune phrase enregistrée. Enregistrez des phrases avec ⭐ sur les cartes.',
  'tools.words.no_match': 'Aucune phrase enregistrée ne correspond.',
  'tools.words.remove': 'Retirer «\u00A0{phrase}\u00A0» de ma liste',
  'tools.words.count': '{count} phrases',

  'tools.data.title': 'Fichier de progression',
  'tools.data.desc': 'Emporter votre progression, votre liste et vos paramètres sur un autre ordinateur.',
  'tools.data.export': 'Exporter la progression',
  'tools.data.import': 'Importer la progression',
  'tools.data.exported': 'Progression enregistrée dans {name}.',
  'tools.data.import_confirm':
    'Remplacer la progression, la liste de mots et les paramètres actuels par le contenu de {name}\u00A0? Une sauvegarde des données actuelles est conservée.',
  'tools.data.imported': 'Progression importée depuis {name}.',
  'tools.data.bad_file': 'Rien n’a été modifié\u00A0: {name} n’est pas un fichier de progression utilisable ({reason}).',
  'tools.data.failed': 'Cela n’a pas fonctionné\u00A0: {reason}',
  'tools.data.reason_not_json': 'ce n’est pas du texte JSON',
  'tools.data.reason_not_progress_file': 'ce n’est pas un fichier de progression Verbolt',
  'tools.data.reason_newer': 'il a été créé par une version plus récente de Verbolt',
  'tools.data.reason_bad_value': 'valeur inattendue à {where}',
  'tools.data.no_host': 'L’export et l’import demandent le programme de bureau.',

  'tools.undo.button': 'Annuler la dernière réponse',

  // Exercice d’écoute
  'tools.listen.mode': 'Écoute',
  'tools.listen.prompt': 'Écoutez et tapez ce que vous entendez',
  'tools.listen.placeholder': 'Tapez ce que vous entendez…',
  'tools.listen.none': 'Ce paquet n’a aucun enregistrement\u00A0: il ne peut pas être travaillé à l’écoute.',
  'tools.due.listen': 'Écoute\u00A0: {count} à revoir',
  'tools.keys.play': 'Lire ou mettre en pause l’enregistrement',
  'tools.keys.play_slow': 'Lire l’enregistrement lentement',
  'tools.keys.name_play': 'Ctrl+Espace',
  'tools.keys.name_play_slow': 'Ctrl+Maj+Espace',
};

const it = {
  'tools.accents.group': 'Lettere accentate',
  'tools.accents.insert': 'Inserisci {letter}',

  'tools.keys.title': 'Scorciatoie da tastiera',
  'tools.keys.close': 'Chiudi',
  'tools.keys.open': 'Mostra le scorciatoie da tastiera',
  'tools.keys.none': 'Questa schermata non ha scorciatoie proprie.',
  'tools.keys.help': 'Mostra o nascondi questa panoramica',
  'tools.keys.close_popup': 'Chiudi una finestra o questa panoramica',
  'tools.keys.flip': 'Gira la carta',
  'tools.keys.right': 'Risposta giusta',
  'tools.keys.wrong': 'Risposta sbagliata',
  'tools.keys.check': 'Controlla la risposta (nel campo)',
  'tools.keys.next': 'Parola successiva dopo una risposta sbagliata',
  'tools.keys.undo': 'Annulla l’ultima risposta',
  'tools.keys.tab': 'Passa da un comando all’altro',
  'tools.keys.name_space': 'Spazio',
  'tools.keys.name_enter': 'Invio',
  'tools.keys.name_escape': 'Esc',
  'tools.keys.name_tab': 'Tab',
  'tools.keys.name_undo': 'Ctrl+Z',

  'tools.due.today': 'Oggi: {due} da ripassare · {new} nuove',
  'tools.due.flash': 'Carte: {count} da ripassare',
  'tools.due.write': 'Scrittura: {count} da ripassare',
  'tools.due.nothing': 'In questo mazzo non c’è niente da ripassare adesso.',

  'tools.words.title': 'Le Mie Parole',
  'tools.words.open': 'Mostra l’elenco Le Mie Parole',
  'tools.words.search': 'Cerca tra le mie parole',
  'tools.words.empty': 'Nessuna frase salvata. Salva le frasi con ⭐ sulle carte.',
  'tools.words.no_match': 'Nessuna frase salvata corrisponde.',
  'tools.words.remove': 'Rimuovi «{phrase}» dal mio elenco',
  'tools.words.count': '{count} frasi',

  'tools.data.title': 'File dei progressi',
  'tools.data.desc': 'Porta progressi, elenco di parole e impostazioni su un altro computer.',
  'tools.data.export': 'Esporta i progressi',
  'tools.data.import': 'Importa i progressi',
  'tools.data.exported': 'Progressi salvati in {name}.',
  'tools.data.import_confirm':
    'Sostituire progressi, elenco di parole e impostazioni attuali con il contenuto di {name}? Viene conservata una copia dei dati attuali.',
  'tools.data.imported': 'Progressi importati da {name}.',
  'tools.data.bad_file': 'Nulla è stato modificato: {name} non è un file dei progressi utilizzabile ({reason}).',
  'tools.data.failed': 'Non ha funzionato: {reason}',
  'tools.data.reason_not_json': 'non è testo JSON',
  'tools.data.reason_not_progress_file': 'non è un file dei progressi di Verbolt',
  'tools.data.reason_newer': 'è stato creato da una versione più recente di Verbolt',
  'tools.data.reason_bad_value': 'valore inatteso in {where}',
  'tools.data.no_host': 'Esportazione e importazione richiedono il programma desktop.',

  'tools.undo.button': 'Annulla l’ultima risposta',

  // Esercizio di ascolto
  'tools.listen.mode': 'Ascolto',
  'tools.listen.prompt': 'Ascolta e scrivi ciò che senti',
  'tools.listen.placeholder': 'Scrivi ciò che senti…',
  'tools.listen.none': 'Questo mazzo non ha registrazioni, quindi non si può studiare con l’ascolto.',
  'tools.due.listen': 'Ascolto: {count} da ripassare',
  'tools.keys.play': 'Riproduci o metti in pausa la registrazione',
  'tools.keys.play_slow': 'Riproduci la registrazione lentamente',
  'tools.keys.name_play': 'Ctrl+Spazio',
  'tools.keys.name_play_slow': 'Ctrl+Maiusc+Spazio',
};

export const LEARNER_TOOL_TEXTS = { en, de, fr, it };

/** `text` with each "{name}" replaced by `values[name]`. */
export function fillIn(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}
