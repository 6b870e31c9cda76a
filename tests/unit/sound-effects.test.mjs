import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { playSound } from '../../interface/content/sound-effects.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

// A Web Audio stand-in that records the graph each call builds.
let started;
let fetched;
let contexts = [];
class FakeAudioContext {
  state = 'suspended';
  constructor() { contexts.push(this); }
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
      start() { started.push({ buffer: this.buffer, volume: this.gain.gain.value, state: ctx.state, source: this }); },
    };
  }
}

// Ends a playing source once, as the browser does.
function end(source) {
  const ended = source.onended;
  source.onended = null;
  ended?.();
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
  // Every effect of the test ends, as it would a moment later.
  for (const { source } of started) end(source);
  clearGlobals();
  delete globalThis.AudioContext;
  delete globalThis.fetch;
});

test('each call starts its own source at half volume; each effect is fetched once', async () => {
  assert.deepEqual(await Promise.all([playSound('correct'), playSound('correct'), playSound('finish')]),
    [true, true, true]);
  assert.deepEqual(fetched, ['sounds/correct.wav', 'sounds/finish.wav']);
  assert.equal(started.length, 3);
  for (const { source, ...played } of started) {
    assert.deepEqual(played, { buffer: { decodedBytes: 4 }, volume: 0.5, state: 'running' });
  }
});

test('the context rests once the last effect playing has ended, and wakes for the next', async () => {
  await Promise.all([playSound('correct'), playSound('wrong')]);
  const context = contexts.at(-1);
  const [first, second] = started.map((entry) => entry.source);
  end(first);
  assert.equal(context.state, 'running', 'another effect is still playing');
  end(second);
  assert.equal(context.state, 'suspended');
  assert.equal(await playSound('finish'), true);
  assert.equal(started.at(-1).state, 'running', 'resumed for the next effect');
  end(started.at(-1).source);
  assert.equal(context.state, 'suspended');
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
