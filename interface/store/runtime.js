// Which environment runs the interface decides where files are kept.
// Asked afresh on every call: the bridge script may be injected after a
// module that imports this one has loaded.

export const RUNTIME_NATIVE = 'native';
export const RUNTIME_CAPACITOR = 'capacitor';
const RUNTIME_BROWSER = 'browser';

// The kind last logged: the log names a kind when it is first found, not on every file call.
let _logged = null;

export function getRuntime() {
  let kind = RUNTIME_BROWSER;
  if (typeof globalThis.verboltHost?.invoke === 'function') kind = RUNTIME_NATIVE;
  else if (globalThis.Capacitor) kind = RUNTIME_CAPACITOR;
  if (kind !== _logged) console.log(`[store] runtime: ${kind}`);
  _logged = kind;
  return kind;
}
