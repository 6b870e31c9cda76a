// Study session. Until the trainer is built, the route only shows its page,
// and the keyboard shortcuts' card operations do nothing.
import { showPage } from '../frame/pages.js';

export function showTrainer() {
  showPage('page-trainer');
}

export function flipCard() {}

export function submitAnswer() {}
