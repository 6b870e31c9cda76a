import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  stillStarting,
  PLAY_SYMBOL, PAUSE_SYMBOL, SLOW_SYMBOL, audioPathFor, audioFileExists, playSymbol,
  toggleStep, playerMarkup, toggleAudio,
} from '../../interface/content/audio/phrase-audio.js';

function fakeFetch(status, contentType, calls = []) {
  return async (path, init) => {
    calls.push({ path, init });
    return new Response(null, { status, headers: contentType ? { 'Content-Type': contentType } : {} });
  };
}

test('the path of a recording', () => {
  assert.equal(audioPathFor('Como está?'), 'data/audio/como_está_e292e5cee5.mp3');
});

test('audioFileExists: a HEAD request answered with an audio type', async () => {
  const calls = [];
  assert.equal(await audioFileExists('data/audio/a.mp3', fakeFetch(200, 'audio/mpeg', calls)), true);
  assert.deepEqual(calls, [{ path: 'data/audio/a.mp3', init: { method: 'HEAD' } }]);
});

test('audioFileExists: the start page, a failure status or a failed request mean missing', async () => {
  assert.equal(await audioFileExists('x.mp3', fakeFetch(200, 'text/html')), false);
  assert.equal(await audioFileExists('x.mp3', fakeFetch(200, null)), false);
  assert.equal(await audioFileExists('x.mp3', fakeFetch(404, 'audio/mpeg')), false);
  assert.equal(await audioFileExists('x.mp3', async () => { throw new TypeError('Load failed'); }), false);
});

test('symbols', () => {
  assert.equal(PLAY_SYMBOL, '\u25B6');
  assert.equal(PAUSE_SYMBOL, '\u23F8');
  assert.equal(SLOW_SYMBOL, '\u{1F422}');
  assert.equal(playSymbol(false), PLAY_SYMBOL);
  assert.equal(playSymbol(true), PAUSE_SYMBOL);
});

test('play button: plays at rate 1 showing pause; else pauses showing play', () => {
  assert.deepEqual(toggleStep({ paused: true, ended: false }, false),
    { play: true, rate: 1, symbol: PAUSE_SYMBOL });
  assert.deepEqual(toggleStep({ paused: true, ended: true }, false),
    { play: true, rate: 1, symbol: PAUSE_SYMBOL });
  assert.deepEqual(toggleStep({ paused: false, ended: false }, false),
    { play: false, symbol: PLAY_SYMBOL });
});

test('slow button: plays at rate 0.75 or pauses, never changing the play symbol', () => {
  assert.deepEqual(toggleStep({ paused: true, ended: false }, true),
    { play: true, rate: 0.75, symbol: null });
  assert.deepEqual(toggleStep({ paused: true, ended: true }, true),
    { play: true, rate: 0.75, symbol: null });
  assert.deepEqual(toggleStep({ paused: false, ended: false }, true),
    { play: false, symbol: null });
});

test('player markup', () => {
  const markup = playerMarkup('audio-container-back');
  assert.match(markup, /^<div id="audio-container-back" class="audio-container">/);
  assert.match(markup, /<audio id="tts-player" preload="none"><\/audio>/);
  assert.doesNotMatch(markup, /src=/);
  assert.match(markup, /<div class="audio-buttons"><button type="button" id="play-btn" class="play-btn" aria-label="[^"]+">\u25B6<\/button>/);
  assert.match(markup, /<button type="button" id="slow-btn" class="play-btn slow-btn" aria-label="[^"]+">\u{1F422}<\/button>/u);
  assert.match(playerMarkup('audio-container-write', { playing: true }), /id="play-btn"[^>]*>\u23F8</);
});

test('a button click never reaches the card', () => {
  let stopped = false;
  toggleAudio({ stopPropagation() { stopped = true; } });
  assert.equal(stopped, true);
});

test('a pipeline still starts while it loads and has no frame ready yet', () => {
  // networkState: 0 empty, 1 idle, 2 loading, 3 no source; readyState 0..4.
  const cases = [
    [{ networkState: 2, readyState: 0, paused: true }, true],
    [{ networkState: 2, readyState: 1, paused: false }, true],
    [{ networkState: 2, readyState: 2, paused: false }, false],
    [{ networkState: 2, readyState: 4, paused: false }, false],
    [{ networkState: 1, readyState: 0, paused: true }, false], // a source without a load yet (preload none)
    [{ networkState: 1, readyState: 0, paused: false }, true], // asked to play, not yet loading
    [{ networkState: 1, readyState: 4, paused: false }, false],
    [{ networkState: 0, readyState: 0, paused: false }, false],
    [{ networkState: 3, readyState: 0, paused: false }, false], // failed
  ];
  for (const [player, starting] of cases) assert.equal(stillStarting(player), starting, JSON.stringify(player));
});
