// The answer history under the statistics: the calendar and the due forecast, read through the
// tables that assistive technology reads, and the drawings beside them.

import { waitFor } from '../pages.mjs';

/** The history section of the statistics screen on view. */
export class StatsHistory {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /**
   * What the section shows: the calendar's table (weeks: header cells, then a row per week,
   * each [week's first day, seven counts]), the forecast's table ([day, count] per row), the
   * headings, the squares' shades and the bars, and the line shown when the history is unreadable.
   */
  shown() {
    return this.browser.execute(() => {
      const section = document.querySelector('#stats-content .history-section');
      if (!section) return null;
      const rows = (table) => (table ? [...table.querySelectorAll('tr')]
        .map((row) => [...row.children].map((cell) => cell.textContent)) : null);
      const named = (table) => (table ? document.getElementById(table.getAttribute('aria-labelledby'))?.textContent ?? null : null);
      const calendar = section.querySelector('.calendar-table');
      const forecast = section.querySelector('.forecast-table');
      return {
        name: section.getAttribute('aria-label'),
        headings: [...section.querySelectorAll('h3')].map((heading) => heading.textContent),
        calendar: rows(calendar),
        calendarName: named(calendar),
        forecast: rows(forecast),
        forecastName: named(forecast),
        shades: [...section.querySelectorAll('.history-calendar .history-day')]
          .map((square) => Number(square.getAttribute('class').match(/shade-(\d)/)[1])),
        bars: section.querySelectorAll('.history-forecast .forecast-bar').length,
        picturesHidden: [...section.querySelectorAll('svg')].every((svg) => svg.getAttribute('aria-hidden') === 'true'),
        // Each table in a box of a pixel that shows nothing of what overflows it.
        tablesHidden: [...section.querySelectorAll('table')].every((table) => {
          const box = table.parentElement.getBoundingClientRect();
          return box.width <= 1 && box.height <= 1 && getComputedStyle(table.parentElement).overflow === 'hidden';
        }),
        unreadable: section.querySelector('.history-unreadable')?.textContent ?? null,
      };
    });
  }

  /** Scrolls to the end of the screen with the End key, where the section is. */
  async scrollToIt() {
    await this.app.pressKey('End');
    await waitFor(this.browser, () => this.browser.execute(() => {
      const box = document.querySelector('#stats-content .history-section')?.getBoundingClientRect();
      return Boolean(box) && window.scrollY > 0 && box.bottom <= window.innerHeight + 1;
    }), 'the End key did not bring the answer history into the window');
  }
}
