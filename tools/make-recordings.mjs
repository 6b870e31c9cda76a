#!/usr/bin/env node
// Makes one MP3 recording per phrase of the decks that ship recordings, named
// by the interface's own generateCleanFileName, so the trainer finds them.
// Speech comes from espeak-ng's European Portuguese voice, encoded small with lame.
//
//   node tools/make-recordings.mjs            make missing recordings, delete stale ones
//   node tools/make-recordings.mjs --force    remake every recording
//   node tools/make-recordings.mjs --decks a1,smalltalk
//                                              only these decks; deletes nothing
//
// A recording whose file already exists is up to date: its name carries a
// digest of the phrase, so a changed phrase gets a new name. After changing
// the voice settings below, run with --force.
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, readdir, rm, stat, rename } from "node:fs/promises";
import { tmpdir, availableParallelism } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { generateCleanFileName } from "../interface/content/audio/audio-names.js";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..");
const DECK_DIR = join(ROOT, "interface", "data", "flashcards");
const AUDIO_DIR = join(ROOT, "interface", "data", "audio");
const RECORDED_DECKS = ["a1", "smalltalk", "eu_pt_check"];

// espeak-ng's "pt" voice is European Portuguese ("pt-br" would be Brazilian).
const ESPEAK_ARGS = ["-v", "pt", "-s", "150", "--stdin"];
// Mono, 32 kbit/s at espeak's 22.05 kHz: speech stays clear, files stay small.
const LAME_ARGS = ["--quiet", "-m", "m", "-b", "32", "--resample", "22.05"];

// Texts that espeak-ng reads wrongly on their own, with what to feed it instead.
// A lone "E" is read as the letter's name; the conjunction is said [i].
const SPOKEN_AS = new Map([["E", "i"]]);

function parseArgs(argv) {
  const options = { force: false, decks: RECORDED_DECKS, prune: true };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--force") {
      options.force = true;
    } else if (arg === "--decks" && argv[i + 1]) {
      options.decks = argv[++i].split(",").filter(Boolean);
      // Pruning against a partial set would delete the other decks' recordings.
      options.prune = false;
    } else {
      throw new Error(`unknown argument "${arg}" (use --force, --decks a1,smalltalk)`);
    }
  }
  return options;
}

/** The phrase keys of a deck, in file order; the flat form has no `items`. */
async function readPhrases(deckId) {
  const path = join(DECK_DIR, `${deckId}.json`);
  let deck;
  try {
    deck = JSON.parse(await readFile(path, "utf8"));
  } catch (error) {
    throw new Error(`cannot read deck ${path}: ${error.message}`);
  }
  const items = deck.items && typeof deck.items === "object" ? deck.items : deck;
  return Object.keys(items).filter((key) => key !== "_metadata");
}

/** Runs a program without a shell; feeds `input` to its stdin; rejects on failure. */
function run(program, args, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ["pipe", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("error", (error) => reject(new Error(`${program}: ${error.message}`)));
    child.on("close", (code) => {
      if (code === 0) resolve();
      else reject(new Error(`${program} exited with ${code}: ${errors.trim()}`));
    });
    child.stdin.end(input ?? "");
  });
}

async function record(phrase, target, workDir) {
  const wav = join(workDir, `${generateCleanFileName(phrase)}.wav`);
  const partial = `${target}.partial`;
  // The phrase goes in on stdin, so no text is ever taken for an option.
  await run("espeak-ng", [...ESPEAK_ARGS, "-w", wav], SPOKEN_AS.get(phrase) ?? phrase);
  await run("lame", [...LAME_ARGS, wav, partial]);
  // Rename last, so an interrupted run never leaves a truncated recording in place.
  await rename(partial, target);
  await rm(wav, { force: true });
}

async function isPresent(path) {
  try {
    return (await stat(path)).size > 0;
  } catch {
    return false;
  }
}

/** Runs `task` over `items` with at most `limit` at a time. */
async function forEachLimited(items, limit, task) {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await task(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const names = new Map(); // file name -> phrase
  for (const deckId of options.decks) {
    for (const phrase of await readPhrases(deckId)) {
      names.set(`${generateCleanFileName(phrase)}.mp3`, phrase);
    }
  }

  const todo = [];
  for (const [file, phrase] of names) {
    if (options.force || !(await isPresent(join(AUDIO_DIR, file)))) todo.push([file, phrase]);
  }

  await mkdir(AUDIO_DIR, { recursive: true });
  const workDir = await mkdtemp(join(tmpdir(), "verbolt-recordings-"));
  try {
    await forEachLimited(todo, Math.min(2, availableParallelism()), ([file, phrase]) =>
      record(phrase, join(AUDIO_DIR, file), workDir),
    );
  } finally {
    await rm(workDir, { recursive: true, force: true });
  }

  let deleted = 0;
  if (options.prune) {
    for (const file of await readdir(AUDIO_DIR)) {
      if ((file.endsWith(".mp3") && !names.has(file)) || file.endsWith(".partial")) {
        await rm(join(AUDIO_DIR, file));
        deleted++;
      }
    }
  }
  console.log(
    `recordings: ${names.size} phrases, ${todo.length} made, ${names.size - todo.length} up to date, ${deleted} deleted`,
  );
}

main().catch((error) => {
  console.error(`make-recordings: ${error.message}`);
  process.exit(1);
});
