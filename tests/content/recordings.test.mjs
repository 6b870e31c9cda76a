import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, openSync, readSync, closeSync } from "node:fs";
import { join } from "node:path";
import { generateCleanFileName } from "../../interface/content/audio/audio-names.js";
import { AUDIO_DIR, DECKS, RECORDED_DECK_IDS, loadDeck } from "./content.mjs";

const phrasesOf = (ids) => new Set(ids.flatMap((id) => Object.keys(loadDeck(id)?.items ?? {})));
const fileOf = (phrase) => `${generateCleanFileName(phrase)}.mp3`;
const shipped = () => new Set(readdirSync(AUDIO_DIR));

function firstBytes(path, count) {
  const fd = openSync(path, "r");
  try {
    const buffer = Buffer.alloc(count);
    readSync(fd, buffer, 0, count, 0);
    return buffer;
  } finally {
    closeSync(fd);
  }
}

test("every phrase of the recorded decks has its recording", () => {
  const files = shipped();
  for (const id of RECORDED_DECK_IDS) assert.ok(loadDeck(id), `deck ${id} is missing`);
  const missing = [...phrasesOf(RECORDED_DECK_IDS)].filter((phrase) => !files.has(fileOf(phrase)));
  assert.deepEqual(missing, []);
});

test("no recording for a phrase only the other decks hold", () => {
  const recorded = phrasesOf(RECORDED_DECK_IDS);
  const others = DECKS.map((deck) => deck.id).filter((id) => !RECORDED_DECK_IDS.includes(id));
  const files = shipped();
  const unwanted = [...phrasesOf(others)].filter((phrase) => !recorded.has(phrase) && files.has(fileOf(phrase)));
  assert.deepEqual(unwanted, []);
});

test("the audio folder holds exactly one recording per recorded phrase", () => {
  const expected = new Set([...phrasesOf(RECORDED_DECK_IDS)].map(fileOf));
  const stray = [...shipped()].filter((file) => !expected.has(file));
  assert.deepEqual(stray, []);
  assert.equal(shipped().size, 270);
});

test("every recording is an MP3 file", () => {
  for (const file of shipped()) {
    const head = firstBytes(join(AUDIO_DIR, file), 3);
    const id3 = head.toString("latin1") === "ID3";
    const frameSync = head[0] === 0xff && (head[1] & 0xe0) === 0xe0;
    assert.ok(id3 || frameSync, `${file} does not start like an MP3 file`);
  }
});
