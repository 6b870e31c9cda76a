// The short effects for a right answer, a wrong answer and the end of a
// session, silenced by the setting `muted`.
//
// A new media element per effect froze WebKitGTK's web process now and then
// (a GStreamer lock taken by the main thread and a WAV streaming thread in
// opposite order), so the effects go through Web Audio instead: one context,
// each effect decoded once, each call on its own source so effects overlap.
import { isMuted } from '../../store/local/settings-record.js';

const EFFECT_VOLUME = 0.5;

let context = null;
// Effects still sounding; the context is suspended when the last one ends,
// since a running context keeps its audio threads busy while all is silent.
let sounding = 0;
// Effect name -> promise of its decoded buffer.
const buffers = new Map();

function audioContext() {
  context ??= new AudioContext();
  return context;
}

async function fetchAndDecode(ctx, name) {
  const response = await fetch(`sounds/${name}.wav`);
  if (!response.ok) throw new Error(`sounds/${name}.wav: status ${response.status}`);
  return ctx.decodeAudioData(await response.arrayBuffer());
}

function effectBuffer(ctx, name) {
  let buffer = buffers.get(name);
  if (!buffer) {
    buffer = fetchAndDecode(ctx, name);
    buffers.set(name, buffer);
    // Forget a failure so that the next call tries again.
    buffer.catch(() => buffers.delete(name));
  }
  return buffer;
}

/**
 * Plays the effect `name` ('correct', 'wrong' or 'finish') unless muted.
 * Never fails: resolves to true once the effect has started, false when it
 * was skipped (muted) or could not play, which lets tests observe it without
 * audio hardware.
 */
export async function playSound(name) {
  try {
    if (isMuted()) return false;
    const ctx = audioContext();
    // Suspended after the last effect (or made before any user gesture);
    // resumed every time, after any suspension still under way.
    const running = ctx.resume();
    const [buffer] = await Promise.all([effectBuffer(ctx, name), running]);
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    const gain = ctx.createGain();
    gain.gain.value = EFFECT_VOLUME;
    source.connect(gain).connect(ctx.destination);
    sounding += 1;
    source.addEventListener('ended', () => {
      sounding -= 1;
      if (sounding === 0) ctx.suspend().catch(() => {});
    }, { once: true });
    source.start();
    return true;
  } catch {
    return false;
  }
}
