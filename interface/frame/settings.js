// Settings screen. Until the screen itself is built, the route only shows
// its page.
import { showPage } from './pages.js';

export function showSettings() {
  showPage('page-settings');
}
