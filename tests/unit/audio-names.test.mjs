import { test } from "node:test";
import assert from "node:assert/strict";
import { generateCleanFileName } from "../../interface/content/audio/audio-names.js";
import { md5 } from "../../interface/content/audio/md5.js";

const digest = (phrase) => md5(phrase).slice(0, 10);

test("names of shipped recordings", () => {
  const cases = [
    ["Como está?", "como_está_e292e5cee5"],
    ["A conta, por favor.", "a_conta__por_favor_d24b026894"],
    ["A rapariga está a estudar na biblioteca.", "a_rapariga_está_a_estudar_na_b_f11d6366e5"],
    ["A carrinha da recolha do lixo passa muito cedo.", "a_carrinha_da_recolha_do_lixo__c7df85cb52"],
  ];
  for (const [phrase, name] of cases) assert.equal(generateCleanFileName(phrase), name, phrase);
});

test("readable part of edge cases", () => {
  const cases = [
    // a comma and its space give two underscores; runs are never merged
    ["sim, não", "sim__não"],
    // underscores at both ends are trimmed, inner ones kept
    ["¿Onde?!", "onde"],
    ["...e depois...", "e_depois"],
    // upper case, including accented capitals, is lowered before the test
    ["ÁGUA É ÓTIMA", "água_é_ótima"],
    // the 12 kept accented letters stay, others are replaced one by one
    ["àáâãçéêíóôõú", "àáâãçéêíóôõú"],
    ["crème über niño", "cr_me__ber_ni_o"],
    // a character outside the BMP counts as two
    ["olá 🐢 amigo", "olá____amigo"],
    // only the first 30 characters stay
    ["abcdefghij".repeat(4), "abcdefghij".repeat(3)],
    // the cut may end in an underscore
    ["abcdefghijklmnopqrstuvwxyz123 fim", "abcdefghijklmnopqrstuvwxyz123_"],
  ];
  for (const [phrase, readable] of cases) {
    assert.equal(generateCleanFileName(phrase), `${readable}_${digest(phrase)}`, phrase);
  }
});

test("variants in case or punctuation share the readable part and differ in the digest", () => {
  const variants = ["Bom dia", "bom dia", "Bom dia.", "Bom dia!"];
  const names = variants.map(generateCleanFileName);
  for (const name of names) assert.equal(name.slice(0, -11), "bom_dia");
  assert.equal(new Set(names).size, variants.length);
});

test("the digest is taken from the phrase as stored, not from its lower-cased form", () => {
  assert.equal(generateCleanFileName("Obrigado").slice(-10), digest("Obrigado"));
  assert.notEqual(digest("Obrigado"), digest("obrigado"));
});
