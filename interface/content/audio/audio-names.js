// File name of a phrase's recording, derived from the phrase key itself, so
// no table has to link phrases to files. The recording tool imports this same
// module, so the names it writes and the names the trainer asks for agree.
import { md5 } from "./md5.js";

// Characters that stay readable in the name; everything else becomes "_".
const KEPT = new Set("abcdefghijklmnopqrstuvwxyz0123456789àáâãçéêíóôõú");
const READABLE_LENGTH = 30;
const DIGEST_LENGTH = 10;

/**
 * @param {string} phrase the phrase key exactly as a deck stores it
 * @returns {string} the recording's file name without extension
 */
export function generateCleanFileName(phrase) {
  const lower = phrase.toLowerCase();
  let readable = "";
  // Walk UTF-16 code units: a character outside the BMP is two units and
  // so gives two underscores, and no kept letter is ever a surrogate.
  for (let i = 0; i < lower.length; i++) {
    const unit = lower[i];
    readable += KEPT.has(unit) ? unit : "_";
  }
  readable = readable.replace(/^_+|_+$/g, "").slice(0, READABLE_LENGTH);
  return `${readable}_${md5(phrase).slice(0, DIGEST_LENGTH)}`;
}
