// Global keyboard shortcuts of the study session: Space/ArrowDown turn the
// card, "1" answers wrong, Enter/ArrowRight answer right.
import { flipCard, submitAnswer } from '../trainer/session.js';

function isTextField(element) {
  return element?.tagName === 'INPUT' || element?.tagName === 'TEXTAREA';
}

function trainerIsVisible() {
  const page = document.getElementById('page-trainer');
  return Boolean(page) && !page.classList.contains('hidden');
}

export function handleShortcutKey(event) {
  // Typing an answer must never turn or grade the card.
  if (isTextField(document.activeElement)) return;
  const { key } = event;

  if (key === ' ' || key === 'ArrowDown') {
    // No page scrolls with these keys, whichever page is shown.
    event.preventDefault();
    const card = document.getElementById('flashcard');
    if (trainerIsVisible() && card) flipCard({ target: card, currentTarget: card });
  }

  // A hidden trainer page keeps its last card; it must not be answered.
  const controls = document.getElementById('controls');
  if (!trainerIsVisible() || !controls || controls.classList.contains('hidden')) return;
  if (key === '1') {
    event.preventDefault();
    submitAnswer(false);
  } else if (key === 'Enter' || key === 'ArrowRight') {
    event.preventDefault();
    submitAnswer(true);
  }
}

export function installKeyboardShortcuts() {
  window.addEventListener('keydown', handleShortcutKey);
}
