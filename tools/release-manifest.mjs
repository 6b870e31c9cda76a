// Writes the update manifest for tools/release-package.sh, or adds a platform to the manifest of
// the same version:
//   node tools/release-manifest.mjs FILE VERSION PUB_DATE PLATFORM URL SIGNATURE [NOTES]
import { existsSync, readFileSync, writeFileSync } from 'node:fs';

const [file, version, pubDate, platform, url, signature, notes = ''] = process.argv.slice(2);
if (!signature) {
  console.error('usage: release-manifest.mjs FILE VERSION PUB_DATE PLATFORM URL SIGNATURE [NOTES]');
  process.exit(2);
}

let manifest = { version, notes, pub_date: pubDate, platforms: {} };
if (existsSync(file)) {
  const previous = JSON.parse(readFileSync(file, 'utf8'));
  // Another version's manifest is replaced; the same version's gains this platform.
  if (previous.version === version) {
    manifest = { ...previous, platforms: { ...previous.platforms } };
    if (notes) manifest.notes = notes;
  }
}
manifest.platforms[platform] = { url, signature };
writeFileSync(file, `${JSON.stringify(manifest, null, 2)}\n`);
