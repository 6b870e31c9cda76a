// save_text_file and open_text_file in the real program, the learner's choice in the file dialog
// played by VERBOLT_TEST_CHOOSER_FILE (test builds only; see HACKING.md).

import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchApp } from './harness.mjs';

describe('a learner who picks a file in the dialog', () => {
  let app;
  let folder;
  let chosen;
  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'verbolt-chooser-'));
    chosen = path.join(folder, 'my backup.json');
    app = await launchApp({ env: { VERBOLT_TEST_CHOOSER_FILE: chosen } });
  });
  after(async () => {
    await app?.close();
    await rm(folder, { recursive: true, force: true });
  });

  it('saves the text there and opens it again unchanged', async () => {
    const text = JSON.stringify({ deck: 'Smalltalk', phrase: 'Até já 👋' });
    assert.deepEqual(
      await app.invoke('save_text_file', { suggested_name: 'verbolt-backup.json', text }),
      { ok: true, value: { saved: true, name: 'my backup.json' } },
    );
    assert.equal(await readFile(chosen, 'utf8'), text);
    assert.deepEqual(await readdir(folder), ['my backup.json']);
    assert.deepEqual(await app.invoke('open_text_file', {}), {
      ok: true,
      value: { opened: true, name: 'my backup.json', text },
    });
  });

  it('refuses a chosen file that is not UTF-8 text', async () => {
    await writeFile(chosen, Buffer.from([0x4f, 0x6c, 0xe1]));
    const refused = await app.invoke('open_text_file', {});
    assert.equal(refused.ok, false);
    assert.match(refused.error, /UTF-8/);
  });
});

describe('a learner who cancels the dialog', () => {
  let app;
  before(async () => {
    app = await launchApp({ env: { VERBOLT_TEST_CHOOSER_FILE: '' } });
  });
  after(async () => {
    await app?.close();
  });

  it('gets an answer that nothing was saved or opened', async () => {
    assert.deepEqual(
      await app.invoke('save_text_file', { suggested_name: 'verbolt-backup.json', text: '{}' }),
      { ok: true, value: { saved: false } },
    );
    assert.deepEqual(await app.invoke('open_text_file', {}), { ok: true, value: { opened: false } });
  });
});
