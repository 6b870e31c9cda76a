import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { INTERFACE_DIR } from "./content.mjs";

const EFFECTS = { correct: 0.6, wrong: 0.12, finish: 2.8 };
const WAVE_FORMAT_PCM = 0x0001;
const WAVE_FORMAT_EXTENSIBLE = 0xfffe;
const FULL_SCALE_24 = 0x7fffff;

/** Reads a RIFF/WAVE file's format chunk and locates its sample data. */
function parseWav(buffer) {
  assert.equal(buffer.toString("latin1", 0, 4), "RIFF");
  assert.equal(buffer.toString("latin1", 8, 12), "WAVE");
  let format = null;
  let data = null;
  for (let offset = 12; offset + 8 <= buffer.length; ) {
    const id = buffer.toString("latin1", offset, offset + 4);
    const size = buffer.readUInt32LE(offset + 4);
    const body = offset + 8;
    if (id === "fmt ") {
      let tag = buffer.readUInt16LE(body);
      // The extensible form names its real format in the first two bytes of its sub-format GUID.
      if (tag === WAVE_FORMAT_EXTENSIBLE) tag = buffer.readUInt16LE(body + 24);
      format = {
        tag,
        channels: buffer.readUInt16LE(body + 2),
        sampleRate: buffer.readUInt32LE(body + 4),
        blockAlign: buffer.readUInt16LE(body + 12),
        bitsPerSample: buffer.readUInt16LE(body + 14),
      };
    } else if (id === "data") {
      data = buffer.subarray(body, body + size);
    }
    offset = body + size + (size % 2);
  }
  assert.ok(format && data, "fmt and data chunks");
  return { format, data };
}

function peakOf24BitSamples(data) {
  let peak = 0;
  for (let i = 0; i + 3 <= data.length; i += 3) peak = Math.max(peak, Math.abs(data.readIntLE(i, 3)));
  return peak;
}

for (const [name, seconds] of Object.entries(EFFECTS)) {
  test(`effect ${name}: stereo 24-bit PCM at 96 kHz, about ${seconds} s, not clipping`, () => {
    const { format, data } = parseWav(readFileSync(join(INTERFACE_DIR, "sounds", `${name}.wav`)));
    assert.deepEqual(format, { tag: WAVE_FORMAT_PCM, channels: 2, sampleRate: 96000, blockAlign: 6, bitsPerSample: 24 });
    const duration = data.length / format.blockAlign / format.sampleRate;
    assert.ok(Math.abs(duration - seconds) <= seconds * 0.2, `duration ${duration} s`);
    const peak = peakOf24BitSamples(data);
    assert.ok(peak < FULL_SCALE_24 * 0.99, `peak ${peak} reaches full scale`);
    assert.ok(peak > FULL_SCALE_24 * 0.1, `peak ${peak}: nearly silent`);
  });
}
