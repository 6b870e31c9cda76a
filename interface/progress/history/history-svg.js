// SVG markup of the history calendar and the due forecast, from figures
// already labelled in the interface language. Texts are escaped for element
// content, numbers must be finite; colours come from the style sheet through
// class names, so both themes and their high-contrast variants apply. The
// drawings are pictures only (aria-hidden): the screen gives their numbers
// as tables beside them.

import { escapeHtml } from '../../ui/escape.js';

const CELL = 18;
const CELL_STEP = 22;
const ROW_LABEL_WIDTH = 40;
const MONTH_ROW = 18;

const BAR_WIDTH = 15;
const BAR_STEP = 21;
const PLOT_HEIGHT = 100;
const COUNT_ROW = 16;
const DAY_ROW = 18;
const LOWEST_BAR = 2;
// Room after the last column or bar for a text that starts over or under it.
const LABEL_OVERHANG = 40;

/** A coordinate or size as attribute text; anything but a finite number is a fault. */
export function svgNumber(value) {
  if (!Number.isFinite(value)) throw new TypeError(`not a drawable number: ${value}`);
  return String(Math.round(value * 100) / 100);
}

function svgOpen(width, height, className) {
  const w = svgNumber(width);
  const h = svgNumber(height);
  return `<svg class="${className}" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" aria-hidden="true" focusable="false">`;
}

function text(x, y, content, className, anchor = 'start') {
  return `<text class="${className}" x="${svgNumber(x)}" y="${svgNumber(y)}" text-anchor="${anchor}">${escapeHtml(content)}</text>`;
}

function rect(x, y, width, height, className, title) {
  const shape = `x="${svgNumber(x)}" y="${svgNumber(y)}" width="${svgNumber(width)}" height="${svgNumber(height)}" rx="3"`;
  return title === undefined
    ? `<rect class="${className}" ${shape}/>`
    : `<rect class="${className}" ${shape}><title>${escapeHtml(title)}</title></rect>`;
}

function shadeClass(shade) {
  return `history-day shade-${Number.isSafeInteger(shade) ? shade : 0}`;
}

/**
 * The calendar: `weeks` is a list of columns of seven days, Monday first,
 * each { shade, title } or null (after today); `rowLabels` the seven row
 * texts (empty ones are left out), `monthLabels` one text per column.
 */
export function calendarSvg({ weeks, rowLabels, monthLabels }) {
  const width = ROW_LABEL_WIDTH + weeks.length * CELL_STEP - (CELL_STEP - CELL) + LABEL_OVERHANG;
  const height = MONTH_ROW + 7 * CELL_STEP - (CELL_STEP - CELL);
  const parts = [svgOpen(width, height, 'history-calendar')];
  rowLabels.forEach((label, row) => {
    if (label) parts.push(text(ROW_LABEL_WIDTH - 6, MONTH_ROW + row * CELL_STEP + CELL - 4, label, 'history-axis', 'end'));
  });
  weeks.forEach((column, week) => {
    const x = ROW_LABEL_WIDTH + week * CELL_STEP;
    if (monthLabels[week]) parts.push(text(x, MONTH_ROW - 6, monthLabels[week], 'history-axis'));
    column.forEach((day, row) => {
      if (day) parts.push(rect(x, MONTH_ROW + row * CELL_STEP, CELL, CELL, shadeClass(day.shade), day.title));
    });
  });
  parts.push('</svg>');
  return parts.join('');
}

/** The squares of the shading key, no shade first. */
export function shadeKeySvg(shades) {
  const width = (shades + 1) * CELL_STEP - (CELL_STEP - CELL);
  const parts = [svgOpen(width, CELL, 'history-key')];
  for (let shade = 0; shade <= shades; shade += 1) parts.push(rect(shade * CELL_STEP, 0, CELL, CELL, shadeClass(shade)));
  parts.push('</svg>');
  return parts.join('');
}

/**
 * The forecast: one bar per day, { count, title, label } (label: the text
 * under the bar, may be empty), heights relative to the largest count; each
 * day with phrases has its count above the plot.
 */
export function forecastSvg({ days }) {
  const busiest = days.reduce((most, day) => Math.max(most, day.count), 0);
  const width = days.length * BAR_STEP - (BAR_STEP - BAR_WIDTH) + LABEL_OVERHANG;
  const height = COUNT_ROW + PLOT_HEIGHT + DAY_ROW;
  const parts = [svgOpen(width, height, 'history-forecast')];
  days.forEach((day, index) => {
    const x = index * BAR_STEP;
    parts.push(rect(x, COUNT_ROW, BAR_WIDTH, PLOT_HEIGHT, 'forecast-track', day.title));
    if (day.count > 0) {
      const barHeight = Math.max(LOWEST_BAR, (day.count / busiest) * PLOT_HEIGHT);
      parts.push(rect(x, COUNT_ROW + PLOT_HEIGHT - barHeight, BAR_WIDTH, barHeight, 'forecast-bar', day.title));
      parts.push(text(x + BAR_WIDTH / 2, COUNT_ROW - 4, String(day.count), 'history-axis', 'middle'));
    }
    if (day.label) parts.push(text(x, height - 4, day.label, 'history-axis'));
  });
  parts.push('</svg>');
  return parts.join('');
}
