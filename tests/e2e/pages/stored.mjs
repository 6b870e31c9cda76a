// The stored as a learner sees and uses it.

export class Stored {
  constructor(app) {
    this.browser = app.browser;
  }

  #call(name, args) {
    return this.browser.executeAsync((fn, fnArgs, done) => {
      verboltTestImport('store/store.js')
        .then((store) => store[fn](...fnArgs))
        .then((value) => done({ value: value ?? null }), (error) => done({ failure: String(error) }));
    }, name, args).then((answer) => {
      if ('failure' in answer) throw new Error(`${name}: ${answer.failure}`);
      return answer.value;
    });
  }

  /** Phrase key -> { lvl, next } of the mode's progress records. */
  wordProgress(mode = 'flash') {
    return this.#call('loadAllWordProgress', [mode]);
  }

  /** The saved session record of the deck, card count and mode, or null. */
  session(deckId, limit, mode = 'flash') {
    return this.#call('loadSession', [deckId, limit, mode]);
  }

  customList() {
    return this.#call('loadCustomList', []);
  }
}

/**
 * Draws the page as under the system setting "more contrast" (prefers-contrast: more), which
 * WebDriver cannot set: every style rule for that setting is made to apply unconditionally.
 */
