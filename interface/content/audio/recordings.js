// Which phrases have a recording, for the listening exercise, which asks only those. The build
// lists the names of the recordings it ships in one file; they come inside the program and do
// not change while it runs, so the list is read once.

import { generateCleanFileName } from './audio-names.js';

export const RECORDING_LIST_PATH = 'data/recordings.json';

let _names = null;

async function readNames(fetchImpl) {
  const response = await fetchImpl(RECORDING_LIST_PATH);
  if (!response.ok) throw new Error(`${RECORDING_LIST_PATH}: status ${response.status}`);
  const list = await response.json();
  return new Set(Array.isArray(list) ? list.filter((name) => typeof name === 'string') : []);
}

/** The names (without extension) of the recordings served; an empty set when unreadable. */
export function recordingNames(fetchImpl = globalThis.fetch) {
  _names ??= readNames(fetchImpl).catch((error) => {
    console.error('[audio] the list of recordings could not be read:', error);
    // Asked again next time: a failed read is no answer.
    _names = null;
    return new Set();
  });
  return _names;
}

/** The phrases of `phrases` that have a recording among `names`. */
export function phrasesWithRecording(phrases, names) {
  return new Set([...phrases].filter((phrase) => names.has(generateCleanFileName(phrase))));
}

/** The set of phrases of `phrases` that have a recording. */
export async function recordedPhrases(phrases) {
  return phrasesWithRecording(phrases, await recordingNames());
}
