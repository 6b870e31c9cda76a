// A history that cannot start (its files unreadable) is not kept this run; saves go on.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';

import { loadAllWordProgress, loadProgressState, saveAnswer } from '../../interface/store/store.js';
import { historyComputer, startHistory } from '../../interface/store/history/history-log.js';
import { installLocalStorage, installSchemeHost } from './store-fakes.mjs';

test('an unreadable computer id leaves the history unkept and the answers saved', async () => {
  mock.method(console, 'log', () => {});
  const logged = mock.method(console, 'error', () => {});
  installLocalStorage();
  const host = installSchemeHost({ unreadable: { 'computer-id': new Error('read: Permission denied (os error 13)') } });
  // Answered while the history tries to start: the answer waits for it, then goes on without.
  const starting = startHistory(loadProgressState);
  const answering = saveAnswer('Olá', 1, 60, 'flash', null);
  assert.equal(await starting, null);
  await answering;
  assert.equal(historyComputer(), null);
  assert.deepEqual(await loadAllWordProgress('flash'), { Olá: { lvl: 1, next: 60 } });
  assert.equal(host.files.has('history.jsonl'), false);
  assert.equal(host.files.has('computer-id'), false, 'an id that could not be read was replaced');
  assert.equal(logged.mock.callCount(), 1);
});
