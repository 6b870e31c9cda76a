import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { INTERFACE_DIR } from "./content.mjs";

const WEIGHTS = ["Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"];
const STYLES = [...WEIGHTS, ...WEIGHTS.map((weight) => (weight === "Regular" ? "Italic" : `${weight}Italic`))];
// First four bytes of each format: TrueType outlines, WOFF, WOFF2.
const SIGNATURES = { ttf: "00010000", woff: Buffer.from("wOFF").toString("hex"), woff2: Buffer.from("wOF2").toString("hex") };
const FONT_DIR = join(INTERFACE_DIR, "fonts");

test("the 18 styles of Inter 18pt are there in three formats, and nothing else", () => {
  const expected = STYLES.flatMap((style) => Object.keys(SIGNATURES).map((ext) => `Inter18pt-${style}.${ext}`));
  assert.equal(expected.length, 54);
  assert.deepEqual(readdirSync(FONT_DIR).sort(), expected.sort());
});

test("every font file starts with its format's signature", () => {
  for (const file of readdirSync(FONT_DIR)) {
    const ext = file.split(".").pop();
    const head = readFileSync(join(FONT_DIR, file)).subarray(0, 4).toString("hex");
    assert.equal(head, SIGNATURES[ext], file);
  }
});

test("the logo is a square picture drawn with paths alone", () => {
  const svg = readFileSync(join(INTERFACE_DIR, "favicon.svg"), "utf8");
  assert.match(svg, /^<svg [^>]*viewBox="0 0 721 721"/);
  assert.match(svg, /<rect [^>]*rx="180.25"[^>]*fill="#efece1"/);
  assert.match(svg, /fill="#0f3b99"/);
  // Text would need a font the web view may not have.
  assert.doesNotMatch(svg, /<text|<image|font-family|@import|href="http/);
});
