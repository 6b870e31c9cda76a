// Page objects for the end-to-end tests: what a learner does on each screen, with the real
// pointer and keyboard (app.click, app.pressKey), and what the screen shows, read from the page.
// Every action waits until its outcome is on screen, so a test reads as a list of steps.
//
//   const decks = new DeckList(app);
//   const trainer = new Trainer(app);
//   await trainer.study('smalltalk');
//   await trainer.flipWithSpace();
//   await trainer.answerRightWithEnter();
//
// One file per screen under pages/; this index names them all.

export { AccentKeys } from './pages/accent-keys.mjs';
export { clickBareSpot, colours, drawnContrast, preferMoreContrast, route, shownPage, startLearner, unreadable, visit, waitFor, waitForPage, waitForStillness } from './pages/common.mjs';
export { ConfirmDialog } from './pages/confirm-dialog.mjs';
export { DataSettings } from './pages/data-settings.mjs';
export { DeckList } from './pages/deck-list.mjs';
export { DueFigures } from './pages/due-figures.mjs';
export { Header } from './pages/header.mjs';
export { KeyOverview } from './pages/key-overview.mjs';
export { Keyboard } from './pages/keyboard.mjs';
export { Settings } from './pages/settings.mjs';
export { Stats } from './pages/stats.mjs';
export { Stored } from './pages/stored.mjs';
export { Trainer } from './pages/trainer.mjs';
export { UndoAnswer } from './pages/undo-answer.mjs';
export { UpdateBanner } from './pages/update-banner.mjs';
export { WordListScreen } from './pages/word-list-screen.mjs';
export { Writing } from './pages/writing.mjs';
