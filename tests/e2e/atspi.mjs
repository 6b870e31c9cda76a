// The program as a screen reader sees it: its accessibility tree read over AT-SPI
// (tests/e2e/atspi-tree.py, Debian's python3-pyatspi) on an accessibility bus of the test's own,
// started inside the test's dbus-run-session before the program, which finds it at start-up.
//
//   const bus = await startAccessibilityBus();  // before launchApp()
//   const tree = await readAccessibilityTree(); // { role, name, live?, focused?, text?, children? }
//   await bus.stop();

import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const READER = path.join(path.dirname(new URL(import.meta.url).pathname), 'atspi-tree.py');
const BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher';

async function busIsUp() {
  const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.Bus']);
  return /boolean true/.test(stdout);
}

export async function startAccessibilityBus() {
  const launcher = spawn(BUS_LAUNCHER, ['--launch-immediately'], { stdio: 'ignore' });
  const deadline = Date.now() + 15_000;
  while (!(await busIsUp())) {
    if (launcher.exitCode !== null) throw new Error(`${BUS_LAUNCHER} exited with status ${launcher.exitCode}`);
    if (Date.now() > deadline) throw new Error('the accessibility bus did not come up');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    async stop() {
      if (launcher.exitCode !== null) return;
      const exited = new Promise((resolve) => launcher.once('exit', resolve));
      launcher.kill('SIGTERM');
      const forced = setTimeout(() => launcher.kill('SIGKILL'), 5_000);
      await exited;
      clearTimeout(forced);
    },
  };
}

// The system python3, where Debian's pyatspi is installed.
export async function readAccessibilityTree(application = 'verbolt') {
  // A bus that stops answering must fail the test, not hang it.
  const { stdout } = await run('/usr/bin/python3', [READER, application],
    { maxBuffer: 64 * 1024 * 1024, timeout: 60_000 });
  return JSON.parse(stdout);
}

/** Every node below `node` (itself included) that `test` accepts, in document order. */
export function findAll(node, test) {
  const found = [];
  const visit = (current) => {
    if (!current) return;
    if (test(current)) found.push(current);
    for (const child of current.children ?? []) visit(child);
  };
  visit(node);
  return found;
}

// Roles a learner operates.
const CONTROL_ROLES = new Set(['push button', 'toggle button', 'link', 'check box', 'radio button',
  'entry', 'password text', 'combo box', 'spin button', 'slider', 'menu item', 'switch']);

export const isControl = (node) => CONTROL_ROLES.has(node.role);

/** A name a screen reader can say as words: it holds a letter, not only symbols or digits. */
export const isSpokenName = (name) => /\p{L}/u.test(name ?? '');
