import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { playSound } from '../../interface/content/audio/sound-effects.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

// A Web Audio stand-in that records the graph each call builds.
let started;
let fetched;
// The 'ended' handlers of the sources started, called when a test ends their sound.
// Kept across tests, as the module keeps its one context and its count of sounding effects.
let endings = [];
let sourceContext;
class FakeAudioContext {
  constructor() { sourceContext = this; }
  state = 'suspended';
  destination = { name: 'speakers' };
  async resume() { this.state = 'running'; }
  async suspend() { this.state = 'suspended'; }
  async decodeAudioData(bytes) { return { decodedBytes: bytes.byteLength }; }
  createGain() { return { gain: { value: 1 }, connect: (next) => next }; }
  createBufferSource() {
    const ctx = this;
    return {
      buffer: null,
      connect(gain) { this.gain = gain; return gain; },
      addEventListener(type, handler) { if (type === 'ended') endings.push(handler); },
      start() { started.push({ buffer: this.buffer, volume: this.gain.gain.value, state: ctx.state }); },
    };
  }
}

let storage;
beforeEach(() => {
  clearGlobals();
  storage = installLocalStorage();
  started = [];
  fetched = [];
  globalThis.AudioContext = FakeAudioContext;
  globalThis.fetch = async (path) => {
    fetched.push(path);
    return path === 'sounds/missing.wav'
      ? new Response(null, { status: 404 })
      : new Response(new Uint8Array(4));
  };
});
afterEach(() => {
  clearGlobals();
  delete globalThis.AudioContext;
  delete globalThis.fetch;
});

test('each call starts its own source at half volume; each effect is fetched once', async () => {
  assert.deepEqual(await Promise.all([playSound('correct'), playSound('correct'), playSound('finish')]),
    [true, true, true]);
  assert.deepEqual(fetched, ['sounds/correct.wav', 'sounds/finish.wav']);
  assert.equal(started.length, 3);
  for (const source of started) {
    assert.deepEqual(source, { buffer: { decodedBytes: 4 }, volume: 0.5, state: 'running' });
  }
});

test('muted, or an effect that cannot be fetched: nothing plays and nothing fails', async () => {
  storage.setItem('vb_settings', '{"muted":true}');
  assert.equal(await playSound('wrong'), false);
  assert.deepEqual(fetched, []);
  storage.setItem('vb_settings', '{"muted":false}');
  assert.equal(await playSound('missing'), false);
  assert.equal(await playSound('missing'), false);
  assert.deepEqual(fetched, ['sounds/missing.wav', 'sounds/missing.wav']);
  assert.equal(started.length, 0);
});

test('the audio context rests once the last effect has ended, and wakes for the next', async () => {
  // The effects of the tests before end first.
  for (const end of endings.splice(0)) end();
  await Promise.all([playSound('correct'), playSound('wrong')]);
  assert.equal(endings.length, 2);
  endings[0]();
  await Promise.resolve();
  assert.deepEqual(started.map((s) => s.state), ['running', 'running']);
  assert.equal(sourceContext.state, 'running', 'an effect still sounds');
  endings[1]();
  await Promise.resolve();
  assert.equal(sourceContext.state, 'suspended');
  assert.equal(await playSound('finish'), true);
  assert.equal(started.at(-1).state, 'running');
});
