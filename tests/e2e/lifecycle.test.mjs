// The program started as a learner starts it (no WebDriver): it ignores stray arguments, opens
// its window, and ends with status 0 when that window is closed.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { it } from 'node:test';

const run = promisify(execFile);
const closeWindowScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'close-window.py');

// The id of the top-level window titled "Verbolt" that belongs to the process, once it is shown.
async function waitForWindowOf(child) {
  for (;;) {
    if (child.exitCode !== null) throw new Error(`the program exited early with status ${child.exitCode}`);
    const { stdout: tree } = await run('xwininfo', ['-root', '-children']);
    for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+) "Verbolt":/gm)) {
      const { stdout: property } = await run('xprop', ['-id', id, '_NET_WM_PID']);
      if (property.trim().endsWith(`= ${child.pid}`)) return id;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

it('ignores arguments, and ends with status 0 when its window is closed', { timeout: 120_000 }, async () => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-lifecycle-'));
  const child = spawn(process.env.VERBOLT_BIN, ['--no-such-option', 'stray'], {
    env: { ...process.env, XDG_DATA_HOME: path.join(root, 'data'), XDG_CACHE_HOME: path.join(root, 'cache') },
    stdio: 'ignore',
  });
  const exited = once(child, 'exit');
  try {
    const window = await waitForWindowOf(child);
    await run('python3', [closeWindowScript, window]);
    const [status, signal] = await exited;
    assert.deepEqual({ status, signal }, { status: 0, signal: null });
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await rm(root, { recursive: true, force: true });
  }
});
