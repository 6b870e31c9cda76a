import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { INTERFACE_DIR, readJson } from "./content.mjs";

const PERSONS = ["eu", "tu", "ele_ela_voce", "nos", "voces_eles_elas"];

// infinitive, de, en, fr, it, present forms, preterite forms (persons in order)
const TABLE = [
  ["ser", "sein (dauerhaft)", "to be (permanent)", "être (permanent)", "essere (permanente)", "sou és é somos são", "fui foste foi fomos foram"],
  ["estar", "sein (vorübergehend/Ort)", "to be (temporary/location)", "être (temporaire/lieu)", "essere (temporaneo/luogo)", "estou estás está estamos estão", "estive estiveste esteve estivemos estiveram"],
  ["ter", "haben", "to have", "avoir", "avere", "tenho tens tem temos têm", "tive tiveste teve tivemos tiveram"],
  ["fazer", "machen / tun", "to do / make", "faire", "fare", "faço fazes faz fazemos fazem", "fiz fizeste fez fizemos fizeram"],
  ["ir", "gehen / fahren", "to go", "aller", "andare", "vou vais vai vamos vão", "fui foste foi fomos foram"],
  ["poder", "können / dürfen", "to be able to / can", "pouvoir", "potere", "posso podes pode podemos podem", "pude pudeste pôde pudemos puderam"],
  ["dizer", "sagen", "to say / tell", "dire", "dire", "digo dizes diz dizemos dizem", "disse disseste disse dissemos disseram"],
  ["querer", "wollen", "to want", "vouloir", "volere", "quero queres quer queremos querem", "quis quiseste quis quisemos quiseram"],
  ["trazer", "bringen", "to bring", "apporter", "portare", "trago trazes traz trazemos trazem", "trouxe trouxeste trouxe trouxemos trouxeram"],
  ["ver", "sehen", "to see", "voir", "vedere", "vejo vês vê vemos veem", "vi viste viu vimos viram"],
];

const byPerson = (forms) => Object.fromEntries(forms.split(" ").map((form, i) => [PERSONS[i], form]));
const EXPECTED = {
  irregular_verbs: TABLE.map(([infinitiv, de, en, fr, it, present, preterito]) => ({
    infinitiv,
    translations: { de, en, fr, it },
    present: byPerson(present),
    preterito: byPerson(preterito),
  })),
};

const verbs = () => readJson(join(INTERFACE_DIR, "data", "verbs.json"));

test("the verb table holds the ten verbs with their translations and forms", () => {
  assert.deepEqual(verbs(), EXPECTED);
});

test("members and persons stand in reading order", () => {
  for (const verb of verbs().irregular_verbs) {
    assert.deepEqual(Object.keys(verb), ["infinitiv", "translations", "present", "preterito"]);
    assert.deepEqual(Object.keys(verb.translations), ["de", "en", "fr", "it"]);
    assert.deepEqual(Object.keys(verb.present), PERSONS);
    assert.deepEqual(Object.keys(verb.preterito), PERSONS);
  }
});

test("the table gives 102 distinct forms once lower-cased and in NFC", () => {
  const forms = new Set();
  for (const verb of verbs().irregular_verbs) {
    for (const form of [verb.infinitiv, ...Object.values(verb.present), ...Object.values(verb.preterito)]) {
      assert.equal(form, form.normalize("NFC"), form);
      forms.add(form.toLowerCase().normalize("NFC"));
    }
  }
  assert.equal(forms.size, 102);
});
