// Statistics screen. Until the screen itself is built, the route only shows
// its page.
import { showPage } from '../frame/pages.js';

export function showStats() {
  showPage('page-stats');
}
