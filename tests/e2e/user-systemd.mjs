// A real systemd user manager of the test's own: its own runtime, config and home directories,
// so the units the program installs land there and nowhere else, and ended with the test.
//
// The manager refuses to run where the machine was not booted with systemd (no
// /run/systemd/system), which is how a CI container runs. There it runs in a mount namespace
// of its own with a private /run that says otherwise; everything it serves lies in the test's
// directories, which the namespace leaves as they are.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

const MANAGER = '/usr/lib/systemd/systemd';

// The ways to a private /run, tried in turn: a mount namespace (root with the capability to
// mount, as in a privileged container), else one inside a user namespace of its own (where the
// container's seccomp rules allow one).
const NAMESPACES = [
  ['--mount', '--propagation', 'private'],
  ['--user', '--map-root-user', '--mount', '--propagation', 'private'],
];
const PRIVATE_RUN = 'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system';

function workingNamespace() {
  for (const flags of NAMESPACES) {
    const probe = spawnSync('unshare', [...flags, 'sh', '-c', PRIVATE_RUN], { encoding: 'utf8' });
    if (probe.status === 0) return { flags };
  }
  return { failure: spawnSync('unshare', [...NAMESPACES[0], 'sh', '-c', PRIVATE_RUN], { encoding: 'utf8' }).stderr.trim() };
}

function managerCommand() {
  if (existsSync('/run/systemd/system')) return [MANAGER, '--user'];
  return ['unshare', ...workingNamespace().flags, 'sh', '-c', `${PRIVATE_RUN} && exec ${MANAGER} --user`];
}

/** Why this machine cannot run a user manager for the tests, or null when it can. */
export function userManagerUnavailable() {
  if (!existsSync(MANAGER)) return `${MANAGER} is not installed`;
  if (existsSync('/run/systemd/system')) return null;
  const { failure } = workingNamespace();
  return failure === undefined ? null : `no user manager outside a systemd boot, and no mount namespace here: ${failure}`;
}

/**
 * Starts the manager; answers { env, configHome, unitDir, systemctl(...args), stop() }. `env`
 * is what the program needs to find it (its runtime and config directories).
 */
export async function startUserManager() {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-systemd-'));
  const runtimeDir = path.join(root, 'run');
  const configHome = path.join(root, 'config');
  const home = path.join(root, 'home');
  for (const dir of [runtimeDir, configHome, home]) await mkdir(dir, { recursive: true });
  await chmod(runtimeDir, 0o700);
  const env = { XDG_RUNTIME_DIR: runtimeDir, XDG_CONFIG_HOME: configHome };
  const managerEnv = { PATH: process.env.PATH, HOME: home, USER: process.env.USER ?? 'root', ...env };
  const [command, ...args] = managerCommand();
  const manager = spawn(command, args, { env: managerEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  manager.stderr.on('data', (chunk) => { output += chunk; });

  const systemctl = (...words) => spawnSync('systemctl', ['--user', ...words], { env: managerEnv, encoding: 'utf8' });
  const started = Date.now();
  while (systemctl('is-system-running').stdout.trim() === '' || systemctl('show-environment').status !== 0) {
    if (manager.exitCode !== null || Date.now() - started > 30_000) {
      manager.kill('SIGKILL');
      throw new Error(`the user manager did not start: ${output}`);
    }
    await new Promise((resolve) => { setTimeout(resolve, 100); });
  }
  return {
    env,
    configHome,
    unitDir: path.join(configHome, 'systemd', 'user'),
    systemctl,
    analyze: (...words) => spawnSync('systemd-analyze', ['--user', ...words], { env: managerEnv, encoding: 'utf8' }),
    async stop() {
      if (manager.exitCode === null) {
        const ended = new Promise((resolve) => { manager.once('exit', resolve); });
        manager.kill('SIGTERM');
        const timer = setTimeout(() => manager.kill('SIGKILL'), 10_000);
        await ended;
        clearTimeout(timer);
      }
      await rm(root, { recursive: true, force: true });
    },
  };
}
