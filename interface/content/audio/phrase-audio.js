// Phrase recordings: where a phrase's recording lies, whether it is served,
// and the one player of the view on screen with its play and slow buttons.
import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute } from '../../ui/escape.js';
import { generateCleanFileName } from './audio-names.js';

export const PLAY_SYMBOL = '\u25B6';
export const PAUSE_SYMBOL = '\u23F8';
export const SLOW_SYMBOL = '\u{1F422}';
// HTMLMediaElement's NETWORK_IDLE, NETWORK_LOADING and HAVE_CURRENT_DATA.
const NETWORK_IDLE = 1;
const NETWORK_LOADING = 2;
const HAVE_CURRENT_DATA = 2;
const NORMAL_RATE = 1;
const SLOW_RATE = 0.75;

/** Path of a phrase's recording, relative to the start page. */
export function audioPathFor(phrase) {
  return `data/audio/${generateCleanFileName(phrase)}.mp3`;
}

/**
 * Whether a recording is served at `path`. The host answers a path that is
 * not among its files with the start page (200, text/html), so only an audio
 * type counts. Asked anew each time.
 */
export async function audioFileExists(path, fetchImpl = fetch) {
  try {
    const response = await fetchImpl(path, { method: 'HEAD' });
    return response.ok && /^audio\//i.test(response.headers.get('Content-Type') ?? '');
  } catch {
    return false;
  }
}

/** The play button's symbol: pause while the recording is meant to play. */
export function playSymbol(playing) {
  return playing ? PAUSE_SYMBOL : PLAY_SYMBOL;
}

/**
 * What a click on the play button (`slow` false) or the slow button does to a
 * player in the state { paused, ended }: `play` at `rate` (else pause), and
 * the play button's new `symbol` (null: keep). Playing after the end starts
 * the phrase again.
 */
export function toggleStep({ paused, ended }, slow) {
  if (paused || ended) {
    return {
      play: true,
      rate: slow ? SLOW_RATE : NORMAL_RATE,
      symbol: slow ? null : PAUSE_SYMBOL,
    };
  }
  return { play: false, symbol: slow ? null : PLAY_SYMBOL };
}

/**
 * Markup of a player with its buttons. `containerId` is one of the view's
 * fixed ids, never outside text. The player has no source until it loads.
 */
export function playerMarkup(containerId, { playing = false } = {}) {
  return (
    `<div id="${containerId}" class="audio-container">` +
    '<audio id="tts-player" preload="none"></audio>' +
    '<div class="audio-buttons">' +
    `<button type="button" id="play-btn" class="play-btn" aria-label="${escapeAttribute(spokenText('play'))}">` +
    `${playSymbol(playing)}</button>` +
    `<button type="button" id="slow-btn" class="play-btn slow-btn" aria-label="${escapeAttribute(spokenText('playSlow'))}">` +
    `${SLOW_SYMBOL}</button>` +
    '</div></div>'
  );
}

// The player on screen: { player, path, loading, url }, loading being the
// promise of its source once asked for, url its object URL. One at a time.
let attached = null;

function setPlaySymbol(symbol) {
  const button = document.getElementById('play-btn');
  if (button) button.textContent = symbol;
}

function showPlaySymbol() {
  setPlaySymbol(PLAY_SYMBOL);
}

// WebKitGTK's media player does not load custom-scheme addresses, so the
// recording is fetched here and handed to the player as an object URL.
async function fetchIntoPlayer(entry) {
  const response = await fetch(entry.path);
  if (!response.ok) throw new Error(`${entry.path}: status ${response.status}`);
  const blob = await response.blob();
  if (attached !== entry) throw new Error(`${entry.path}: the player was released`);
  entry.url = URL.createObjectURL(blob);
  entry.player.src = entry.url;
}

function load(entry) {
  entry.loading ??= fetchIntoPlayer(entry);
  return entry.loading;
}

/**
 * Binds the recording at `path` to the `#tts-player` now on screen, releasing
 * the one before (unless it is that player with that recording). `eager` loads
 * it at once; otherwise the first play does.
 */
export function attachPhrase(path, { eager = false } = {}) {
  const player = document.getElementById('tts-player');
  // The player on screen that holds this recording keeps it (the listening card plays it again
  // once answered): fetching it anew would only tear its pipeline down and build another.
  if (player && attached?.player === player && attached.path === path) {
    if (eager) load(attached).catch(() => {});
    return;
  }
  releasePhrase();
  if (!player) return;
  player.addEventListener('ended', showPlaySymbol);
  attached = { player, path, loading: null, url: null };
  // A failed load shows when the recording is played.
  if (eager) load(attached).catch(() => {});
}

/**
 * Plays the attached recording at `rate`, loading it first if needed.
 * Resolves once playback has started; rejects when there is no recording
 * attached or it cannot be fetched, decoded or played.
 */
export async function playPhrase(rate = NORMAL_RATE) {
  const entry = attached;
  if (!entry) throw new Error('no recording is attached');
  await load(entry);
  if (attached !== entry) throw new Error(`${entry.path}: the player was released`);
  const { player } = entry;
  await player.play();
  // The speed changes only while the recording plays (a paused or ended one
  // keeps its old speed until then): WebKitGTK's media pipeline crashed the
  // web process when the rate changed on a pipeline at its end or paused,
  // and when it started a new pipeline at a slow rate while another was
  // paused or torn down. A rate changed during playback did neither.
  if (!player.paused && !player.ended && player.playbackRate !== rate) {
    player.defaultPlaybackRate = rate;
    player.playbackRate = rate;
  }
}

/**
 * Whether the player's media pipeline is still starting: reading the
 * recording and finding its format, until its first frame is ready. A player
 * asked to play builds its pipeline before it reports itself loading.
 */
export function stillStarting({ networkState, readyState, paused }) {
  if (readyState >= HAVE_CURRENT_DATA) return false;
  return networkState === NETWORK_LOADING || (networkState === NETWORK_IDLE && !paused);
}

// Removing the source (and loading nothing) tears the pipeline down.
function tearDown({ player, url }) {
  if (player.hasAttribute('src')) {
    player.removeAttribute('src');
    player.load();
  }
  if (url) URL.revokeObjectURL(url);
}

/**
 * Stops the player that leaves the screen and frees its media and object URL.
 * Without a source and a load, WebKitGTK keeps the element's media pipeline
 * (its memory and threads) alive as long as the element lives.
 */
export function releasePhrase() {
  if (!attached) return;
  const entry = attached;
  attached = null;
  const { player } = entry;
  player.removeEventListener('ended', showPlaySymbol);
  // Read before the pause: whether it was asked to play is part of the answer.
  const starting = stillStarting(player);
  player.pause();
  if (!starting) {
    tearDown(entry);
    return;
  }
  // Not while it starts: WebKitGTK tears a pipeline down on the page's thread, waiting for a
  // GStreamer lock that a starting thread holds while it waits for the page's thread, and the
  // page froze for good (Next word pressed the moment a recording began to load).
  const settled = () => {
    player.removeEventListener('loadeddata', settled);
    player.removeEventListener('error', settled);
    tearDown(entry);
  };
  player.addEventListener('loadeddata', settled);
  player.addEventListener('error', settled);
}

function toggle(event, slow) {
  // The buttons sit on the card, which must neither flip nor take focus.
  event.stopPropagation();
  if (!attached) return;
  const { player } = attached;
  const step = toggleStep(player, slow);
  if (step.symbol) setPlaySymbol(step.symbol);
  if (!step.play) {
    player.pause();
    return;
  }
  // A recording that cannot play leaves the buttons doing nothing.
  playPhrase(step.rate).catch(() => {});
}

/** The play button's click: play at normal speed, or pause. */
export function toggleAudio(event) {
  toggle(event, false);
}

/** The slow button's click: play at three quarters speed, or pause. */
export function toggleAudioSlow(event) {
  toggle(event, true);
}
