import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { md5 } from "../../interface/content/audio/md5.js";

// The test suite of RFC 1321, appendix A.5.
const RFC_VECTORS = [
  ["", "d41d8cd98f00b204e9800998ecf8427e"],
  ["a", "0cc175b9c0f1b6a831c399e269772661"],
  ["abc", "900150983cd24fb0d6963f7d28e17f72"],
  ["message digest", "f96b697d7cb7938d525a2f31aaf161d0"],
  ["abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"],
  [
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "d174ab98d277d9f5a5611c2c9f419d9f",
  ],
  [
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "57edf4a22be3c955ac49da2e2107b67a",
  ],
];

test("md5 gives the digests of RFC 1321's test suite", () => {
  for (const [input, digest] of RFC_VECTORS) assert.equal(md5(input), digest, JSON.stringify(input));
});

test("md5 hashes the UTF-8 bytes of non-ASCII text", () => {
  // "Como está?" is hashed as its 11 UTF-8 bytes; the first digits name a shipped recording.
  assert.equal(md5("Como está?").slice(0, 10), "e292e5cee5");
  for (const text of ["Água", "Suíça ñ ü è", "🐢 tartaruga", "x".repeat(55), "y".repeat(56), "z".repeat(64)]) {
    assert.equal(md5(text), createHash("md5").update(text, "utf8").digest("hex"), text);
  }
});

test("md5 always answers 32 lower-case hexadecimal digits", () => {
  assert.match(md5("A conta, por favor."), /^[0-9a-f]{32}$/);
});
