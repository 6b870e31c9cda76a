// The confirm dialog as a learner sees and uses it.

import { waitFor } from './common.mjs';
import { DeckList } from './deck-list.mjs';
import { Header } from './header.mjs';

export class ConfirmDialog {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  count() {
    return this.browser.execute(() => document.querySelectorAll('.confirm-overlay').length);
  }

  async waitOpen() {
    await waitFor(this.browser, async () => (await this.count()) === 1, 'no confirm dialog');
  }

  async waitClosed(how) {
    await waitFor(this.browser, async () => (await this.count()) === 0, `${how} left the dialog open`);
  }

  /** Its message, the number of elements inside it, and its buttons as [id, text]. */
  shown() {
    return this.browser.execute(() => {
      const message = document.querySelector('#confirm-overlay .confirm-message');
      return {
        message: message?.textContent ?? null,
        elements: message?.children.length ?? 0,
        buttons: [...document.querySelectorAll('#confirm-overlay .confirm-buttons button')].map((b) => [b.id, b.textContent]),
      };
    });
  }

  async confirm() {
    await this.app.click('#confirm-ok');
    await this.waitClosed('the confirm button');
  }

  async cancel() {
    await this.app.click('#confirm-cancel');
    await this.waitClosed('the cancel button');
  }

  /** Clicks the dimmed backdrop beside the box (its top-left corner). */
  async clickBackdrop() {
    await this.app.click('#confirm-overlay', { offset: { x: 8, y: 8 } });
    await this.waitClosed('a click on the backdrop');
  }

  /** Clicks inside the box (`selector` within it); the dialog stays. */
  clickInside(selector) {
    return this.app.click(`#confirm-overlay ${selector}`);
  }
}

Object.assign(DeckList.prototype, {
  /** Waits until the list shows `count` cards; answers their deck ids in screen order. */
  async deckIds(count) {
    await waitFor(this.browser, async () => (await this.isShown()) && (count === undefined
      ? (await this.browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length)) > 0
      : (await this.browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length)) === count),
    `the deck list did not show ${count ?? 'any'} cards`);
    return this.browser.execute(() => [...document.querySelectorAll('#deck-list .deck-card')].map((c) => c.dataset.deckId));
  },

  /** Marks the cards on screen, so that waitForRedraw() can tell a new drawing from them. */
  markCards() {
    return this.browser.execute(() => {
      for (const card of document.querySelectorAll('#deck-list .deck-card')) card.__e2eSeen = true;
    });
  },

  /** Waits for a drawing of the list after markCards(): cards none of which were there. */
  async waitForRedraw(what) {
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(() => {
      const cards = [...document.querySelectorAll('#deck-list .deck-card')];
      return cards.length > 0 && cards.every((card) => !card.__e2eSeen);
    }), `${what} did not draw the deck list anew`);
  },

  /** Leaves for the settings and comes back with their back button: the list is drawn anew. */
  async revisit() {
    await this.markCards();
    await new Header(this.app).openSettings();
    await this.app.click('#settings-content .back-btn');
    await waitFor(this.browser, () => this.isShown(), 'the back button of the settings did not show the deck list');
  },

  /** The opacity of each card's arrows, [up, down] (null without arrows), by deck id. */
  arrows() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => [
      card.dataset.deckId,
      ['.sort-up', '.sort-down'].map((s) => (card.querySelector(s) ? getComputedStyle(card.querySelector(s)).opacity : null)),
    ])));
  },

  /** Clicks the up or down arrow of a card ('up', 'down'), without waiting for any outcome. */
  clickArrow(deckId, direction) {
    return this.app.click(`.deck-card[data-deck-id="${deckId}"] .sort-${direction}`);
  },

  /** Moves a card one place with its arrow and waits for the list to show the new order. */
  async move(deckId, direction) {
    const before = await this.deckIds();
    const at = before.indexOf(deckId);
    const expected = [...before];
    const other = direction === 'up' ? at - 1 : at + 1;
    [expected[at], expected[other]] = [expected[other], expected[at]];
    await this.clickArrow(deckId, direction);
    await waitFor(this.browser, async () => JSON.stringify(await this.deckIds()) === JSON.stringify(expected),
      `the ${direction} arrow of ${deckId} did not move it`);
    return expected;
  },

  /** Each card's ring: [label, dash pattern], by deck id. */
  rings() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => [
      card.dataset.deckId,
      [card.querySelector('.progress-label')?.textContent, card.querySelector('.progress-fg')?.getAttribute('stroke-dasharray')],
    ])));
  },

  /** Title text, number of elements in the title, and whether there is a description button, by deck id. */
  cards() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => {
      const title = card.querySelector('.deck-title');
      return [card.dataset.deckId, {
        title: title?.textContent ?? null,
        elements: title?.children.length ?? 0,
        info: Boolean(card.querySelector('.info-btn')),
        custom: card.classList.contains('deck-card-custom'),
      }];
    })));
  },

  heading() {
    return this.browser.execute(() => document.getElementById('decks-title')?.textContent ?? null);
  },

  /** The line the list shows instead of cards (loading, empty, hint), as markup; null with cards. */
  lineMarkup() {
    return this.browser.execute(() => document.querySelector('#deck-list .no-decks')?.innerHTML ?? null);
  },

  infoCount() {
    return this.browser.execute(() => document.querySelectorAll('.deck-info-overlay').length);
  },

  /** Clicks the description button of a deck and waits for its description. */
  async openInfo(deckId) {
    await this.browser.execute(() => {
      const popup = document.querySelector('.deck-info-popup');
      if (popup) popup.__e2eSeen = true;
    });
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .info-btn`);
    await waitFor(this.browser, () => this.browser.execute(() => {
      const popup = document.querySelector('.deck-info-overlay .deck-info-popup');
      return Boolean(popup) && !popup.__e2eSeen;
    }), `the description of ${deckId} did not open`);
  },

  async waitInfoClosed(how) {
    await waitFor(this.browser, async () => (await this.infoCount()) === 0, `${how} left the description open`);
  },

  async closeInfoWithEscape() {
    await this.app.pressKey('Escape');
    await this.waitInfoClosed('Escape');
  },

  async closeInfoByCross() {
    await this.app.click('.deck-info-close');
    await this.waitInfoClosed('the cross');
  },

  async closeInfoByBackdrop() {
    await this.app.click('.deck-info-overlay', { offset: { x: 8, y: 8 } });
    await this.waitInfoClosed('a click on the backdrop');
  },

  /** Clicks inside the description's box (its text); the description stays. */
  clickInsideInfo() {
    return this.app.click('.deck-info-popup .deck-info-content');
  },
});

/** The statistics screen. */
