// Rules of the update check without the page: the service address, version
// comparison, the check record's three forms and download addresses.
import { APP_VERSION, VENDOR_SITE } from '../../ui/site.js';

export const UPDATE_CHECK_URL = `${VENDOR_SITE}/api/updates/check`;

/** The version reported when the host cannot tell it: the one the build staged. */
export const FALLBACK_VERSION = APP_VERSION;

// The host always tells its platform; these stand in for a page outside it.
const DEFAULT_TARGET = 'x86_64-unknown-linux-gnu';
const DEFAULT_ARCH = 'x86_64';

export const NOT_IN_HOST_MESSAGE = 'The update check needs the Verbolt desktop program';

/**
 * The service address for `version`; `metadata` (the host's window metadata,
 * when it supplies any) replaces the default target and architecture.
 */
export function updateUrlFor(version, metadata = null) {
  const target = metadata?.target || DEFAULT_TARGET;
  const arch = metadata?.arch || DEFAULT_ARCH;
  return (
    `${UPDATE_CHECK_URL}?current_version=${encodeURIComponent(version)}` +
    `&target=${encodeURIComponent(target)}&arch=${encodeURIComponent(arch)}`
  );
}

// A part that is not a plain number ("", "3a", "-1", " 2") counts as 0.
function versionPart(text, index) {
  const part = text.split('.')[index];
  return part !== undefined && /^\d+$/.test(part) ? Number(part) : 0;
}

/** 1 when version `a` is newer than `b`, -1 when older, 0 when equal; only three parts count. */
export function compareVersions(a, b) {
  for (let index = 0; index < 3; index += 1) {
    const left = versionPart(String(a), index);
    const right = versionPart(String(b), index);
    if (left > right) return 1;
    if (left < right) return -1;
  }
  return 0;
}

export function noUpdateRecord() {
  return { available: false };
}

/** The update form; fields without a value are left out rather than stored empty. */
export function updateRecord({ version, url, notes, rid }) {
  const record = { available: true, version: typeof version === 'string' ? version : '' };
  if (typeof url === 'string' && url !== '') record.url = url;
  if (typeof notes === 'string') record.notes = notes;
  if (rid !== undefined && rid !== null) record.rid = rid;
  return record;
}

export function failureRecord(message, details) {
  const record = { error: true, message };
  if (details !== undefined) record.details = details;
  return record;
}

/** An error's message, or its text form when it has none. */
export function errorMessage(error) {
  return error instanceof Error ? error.message : String(error);
}

// An Error's own fields are not enumerable, so its JSON form would be "{}".
function errorJson(error) {
  const value = error instanceof Error ? { name: error.name, message: error.message } : error;
  try {
    return JSON.stringify(value) ?? String(error);
  } catch {
    return String(error);
  }
}

/** The record when the host's updater and the service both failed; `hostError` is the first failure. */
export function bothFailedRecord(hostError) {
  return failureRecord(errorMessage(hostError), errorJson(hostError));
}

/** The record for the host updater's answer: any object is an update, anything else none. */
export function recordFromHostCheck(answer, metadata = null) {
  if (answer === null || typeof answer !== 'object') return noUpdateRecord();
  return updateRecord({
    version: answer.version,
    notes: answer.body,
    rid: answer.rid,
    url: packageUrlOf(answer.rawJson, metadata),
  });
}

/**
 * The package address in the manifest the host's updater received: the
 * entry of this platform ("linux-" and the processor), else the top-level
 * one. It serves as the browser download when the host cannot install (a
 * build that a package manager updates, or a copy it cannot replace).
 */
function packageUrlOf(manifest, metadata = null) {
  if (manifest === null || typeof manifest !== 'object') return undefined;
  const arch = metadata?.arch;
  const entry = arch ? manifest.platforms?.[`linux-${arch}`] : undefined;
  const url = entry?.url ?? manifest.url;
  return typeof url === 'string' && url !== '' ? url : undefined;
}

/**
 * The record for the service's answer `body` (JSON text) when running
 * `currentVersion`. Throws when the text is not a JSON object or its version
 * is not a text.
 */
export function recordFromService(body, currentVersion) {
  const answer = JSON.parse(body);
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) {
    throw new TypeError('the update service did not answer an object');
  }
  const { version } = answer;
  if (version === undefined || version === null || version === '') return noUpdateRecord();
  if (typeof version !== 'string') throw new TypeError('the offered version is not a text');
  if (compareVersions(version, currentVersion) !== 1) return noUpdateRecord();
  return updateRecord({ version, url: answer.url, notes: answer.notes });
}

const WEB_ADDRESS = /^https?:\/\//i;
const ANY_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/**
 * The download address `url` made absolute on the vendor's site; null for an
 * address with a scheme other than http(s) (javascript:, file:, ...), which
 * the server must not be able to hand to the browser.
 */
export function resolveUrl(url) {
  if (typeof url !== 'string' || url === '') return null;
  if (WEB_ADDRESS.test(url)) return url;
  if (ANY_SCHEME.test(url)) return null;
  return url.startsWith('/') ? `${VENDOR_SITE}${url}` : `${VENDOR_SITE}/${url}`;
}

// What the learner is told for each kind of the host's errors (the bridge's
// `kind`); any other kind, or none, is a failure with nothing more to say.
const INSTALL_FAILURE_KEYS = {
  stalled: 'update.failed_stalled',
  stopped: 'update.failed_cancelled',
  refused: 'update.failed_refused',
  network: 'update.failed_network',
};

/**
 * The translation key of what the learner is told when the host could not
 * install the update, from the kind of the host's error.
 */
export function installFailureKey(error) {
  return Object.hasOwn(INSTALL_FAILURE_KEYS, error?.kind ?? '') ? INSTALL_FAILURE_KEYS[error.kind] : 'update.failed';
}

/** Whether the learner stopped the installation themselves. */
export function stoppedByLearner(error) {
  return error?.kind === 'stopped';
}

/**
 * The address the browser may open after a failed installation: the record's
 * address made absolute, and only an https one (never one the host itself
 * refused for its plain transport).
 */
export function browserDownloadAddress(url) {
  const address = resolveUrl(url);
  return address !== null && /^https:\/\//i.test(address) ? address : null;
}

