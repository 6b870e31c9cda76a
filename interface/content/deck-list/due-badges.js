// Due figures on the deck list: beside each deck's ring a small badge per study mode with the
// reviews due now (none at 0), and above the list one line "Today: N due · M new". Drawn after
// the cards, so the list itself appears as fast as before. The listening exercise counts only the
// phrases with a recording.

import { escapeHtml } from '../../ui/escape.js';
import { __, fillIn } from '../../ui/i18n.js';
import { navigate } from '../../ui/pages.js';
import { deckDueByMode, MODES, todayFigures } from '../../trainer/schedule/due-figures.js';
import { loadAllWordProgress, loadCustomList } from '../../store/store.js';
import { isCustomDeck } from '../decks/custom-deck.js';
import { ALL_DECKS, fetchDeck } from '../decks/decks.js';
import { recordedPhrases } from '../audio/recordings.js';
import { afterDrawing } from '../../ui/after-drawing.js';

const TODAY_ID = 'due-today';
const MODE_TEXT = { flash: 'tools.due.flash', write: 'tools.due.write', listen: 'tools.due.listen' };
let _drawing = 0;

async function deckPhrases(deckId, customList) {
  // My Words holds the learner's phrases; only their records count, as for its ring.
  if (isCustomDeck(deckId)) return { phrases: customList, items: {} };
  const { items } = await fetchDeck(deckId);
  return { phrases: Object.keys(items), items };
}

function badgesMarkup(dueByMode) {
  return MODES.filter((mode) => dueByMode[mode] > 0).map((mode) => {
    const name = escapeHtml(fillIn(__(MODE_TEXT[mode]), { count: dueByMode[mode] }));
    return `<span class="due-badge due-badge-${mode}" role="img" aria-label="${name}" title="${name}">${dueByMode[mode]}</span>`;
  }).join('');
}

// The line keeps its place (empty at first) while its figures load, so the cards below it
// do not move under the pointer when they come.
function todayLine(list) {
  let line = document.getElementById(TODAY_ID);
  if (!line) {
    const row = document.createElement('div');
    row.className = 'due-today-row';
    line = document.createElement('p');
    line.id = TODAY_ID;
    line.className = 'due-today';
    line.textContent = '\u00A0';
    row.append(line);
    list.before(row);
  }
  return line;
}

// "Review N due" beside the line: a review of every deck's due reviews; none when nothing is due.
function offerReviewOfAll(line, due) {
  line.parentElement?.querySelector('.due-review-all')?.remove();
  if (due <= 0) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'due-review-all';
  button.textContent = fillIn(__('tools.review.button'), { count: due });
  button.addEventListener('click', () => navigate(`trainer?deck=${encodeURIComponent(ALL_DECKS)}&review=1`));
  line.after(button);
}

/**
 * Adds the due figures to the deck cards on screen in `list`. `known` maps deck ids to the
 * { phrases, items } the list already read; other decks are read here.
 */
export async function showDueFigures(list, known = new Map()) {
  const drawing = ++_drawing;
  const line = todayLine(list);
  // The figures count every phrase of every deck: the cards are drawn first.
  await new Promise((resolve) => { afterDrawing(resolve); });
  const cards = [...list.querySelectorAll('.deck-card[data-deck-id]')];
  const [progress, customList] = await Promise.all([
    Promise.all(MODES.map((mode) => loadAllWordProgress(mode))), loadCustomList(),
  ]);
  const progressByMode = Object.fromEntries(MODES.map((mode, index) => [mode, progress[index]]));
  const decks = await Promise.all(cards.map((card) => known.get(card.dataset.deckId)
    ?? deckPhrases(card.dataset.deckId, Array.isArray(customList) ? customList : [])
      .catch(() => ({ phrases: [], items: {} }))));
  const recorded = await recordedPhrases(decks.flatMap((deck) => deck.phrases));
  // A newer drawing of the list (or of these figures) replaces this one.
  if (drawing !== _drawing || cards.some((card) => !card.isConnected)) return;
  cards.forEach((card, index) => {
    card.querySelector('.due-badges')?.remove();
    const markup = badgesMarkup(deckDueByMode(decks[index].phrases, decks[index].items, progressByMode, undefined, recorded));
    if (markup) card.querySelector('.deck-progress')?.insertAdjacentHTML('beforeend', `<span class="due-badges">${markup}</span>`);
  });
  const figures = todayFigures(decks, progressByMode, undefined, recorded);
  line.textContent = fillIn(__('tools.due.today'), { due: figures.due, new: figures.new });
  offerReviewOfAll(line, figures.due);
}
