// Update check of the interface: the host's updater first, the vendor's
// update service over the host's HTTP command when that fails; the banner
// that offers a newer version, and its installation.
import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { visiblePageId } from '../../ui/pages.js';
import { RUNTIME_NATIVE, getRuntime } from '../../store/runtime.js';
import {
  FALLBACK_VERSION, NOT_IN_HOST_MESSAGE,
  bothFailedRecord, browserDownloadAddress, errorMessage, failureRecord, installFailureKey,
  recordFromHostCheck, recordFromService, stoppedByLearner, updateUrlFor,
} from './update-rules.js';

const BANNER_ID = 'update-banner';

let _appVersion = null;
let _lastUpdateCheck = null;
let _updating = false;

function invokeHost(command, args = {}, onEvent) {
  return globalThis.verboltHost.invoke(command, args, onEvent);
}

/** The record of the last completed check, or null before the first. */
export function getUpdateInfo() {
  return _lastUpdateCheck;
}

/** The program's version: the host's answer, else the fallback; asked once per run. */
export async function getAppVersion() {
  if (_appVersion !== null) return _appVersion;
  if (getRuntime() === RUNTIME_NATIVE) {
    try {
      const version = await invokeHost('get_app_version');
      if (typeof version !== 'string' || version === '') throw new TypeError('the host answered no version text');
      _appVersion = version;
      return _appVersion;
    } catch (error) {
      console.error('get_app_version failed:', error);
    }
  }
  _appVersion = FALLBACK_VERSION;
  return _appVersion;
}

/** The update service's address for the version known so far and the host's platform. */
export function buildUpdateUrl() {
  return updateUrlFor(_appVersion ?? FALLBACK_VERSION, globalThis.verboltHost?.metadata);
}

// The record when the host's updater failed with `hostError`: the service
// decides, and when it fails too, the host's error is what the record keeps.
async function checkOverHttp(url, currentVersion, hostError) {
  try {
    const body = await invokeHost('http_get', { url });
    return recordFromService(body, currentVersion);
  } catch (httpError) {
    console.error('[updater] HTTP fallback also failed:', errorMessage(httpError));
    return bothFailedRecord(hostError);
  }
}

async function runCheck() {
  if (getRuntime() !== RUNTIME_NATIVE) {
    _lastUpdateCheck = failureRecord(NOT_IN_HOST_MESSAGE);
    return;
  }
  const currentVersion = await getAppVersion();
  const url = buildUpdateUrl();
  let answer;
  try {
    answer = await invokeHost('plugin:updater|check');
  } catch (hostError) {
    console.warn('[updater] plugin check failed, trying HTTP:', hostError?.message ?? hostError);
    _lastUpdateCheck = await checkOverHttp(url, currentVersion, hostError);
    if (_lastUpdateCheck.available) showUpdateBanner(_lastUpdateCheck.version);
    return;
  }
  _lastUpdateCheck = recordFromHostCheck(answer, globalThis.verboltHost?.metadata);
  if (_lastUpdateCheck.available) showUpdateBanner(_lastUpdateCheck.version);
  console.log('[updater] plugin check result:', JSON.stringify(answer));
}

/**
 * Runs one check, keeps its record and shows the banner when it finds an
 * update. Never rejects: start-up does not wait for it.
 */
export async function checkForUpdate() {
  try {
    await runCheck();
  } catch (error) {
    // Only the page itself can fail here (the banner's place, an address
    // that cannot be encoded); the check then counts as failed.
    console.error('[updater] check failed:', error);
    _lastUpdateCheck = failureRecord(errorMessage(error));
  }
}

export function removeUpdateBanner() {
  document.getElementById(BANNER_ID)?.remove();
}

// Closing the banner while an installation runs stops it in the host too.
function onBannerClick(event) {
  if (event.target.closest('.update-btn')) startUpdate();
  else if (event.target.closest('.update-close')) {
    if (_updating) cancelUpdate();
    removeUpdateBanner();
  }
}

/** Asks the host to stop the installation under way; it then fails as cancelled. */
function cancelUpdate() {
  if (getRuntime() !== RUNTIME_NATIVE) return;
  invokeHost('plugin:updater|cancel').catch((error) => console.error('[updater] cancel failed:', error));
}

/** Shows the banner for `version` in place of any earlier one. */
function showUpdateBanner(version) {
  removeUpdateBanner();
  // The page on screen (the deck page whenever it is visible); without one
  // the banner has no place. Being fixed, it shows at the same spot anyway.
  const visible = visiblePageId();
  if (!visible) return;
  const before = document.getElementById(visible);
  const banner = document.createElement('div');
  banner.id = BANNER_ID;
  banner.className = 'update-banner';
  const text = __('update.available').replace('{version}', () => version ?? '');
  banner.innerHTML =
    '<div class="update-banner-inner">' +
    '<span class="update-icon" aria-hidden="true">\u{1F504}</span> ' +
    `<span class="update-text">${escapeHtml(text)}</span> ` +
    `<button type="button" class="update-btn">${escapeHtml(__('update.download_btn'))}</button> ` +
    `<button type="button" class="update-close" aria-label="${escapeAttribute(spokenText('close'))}">\u00D7</button>` +
    '</div>';
  banner.addEventListener('click', onBannerClick);
  before.parentNode.insertBefore(banner, before);
}

function setButton(button, text, disabled) {
  if (!button) return;
  button.textContent = text;
  button.disabled = disabled;
}

// Opens `address` in the learner's browser: through the host when inside it,
// else (or when the host cannot) in a new browser window.
async function openInBrowser(address) {
  if (getRuntime() === RUNTIME_NATIVE) {
    try {
      await invokeHost('open_url', { url: address });
      return;
    } catch (error) {
      console.error('[updater] open_url failed:', error);
    }
  }
  window.open(address, '_blank');
}

// The banner's text, now telling the learner what happened.
function showBannerMessage(text) {
  const place = document.querySelector(`#${BANNER_ID} .update-text`);
  if (place) place.textContent = text;
}

// Tells the learner why the installation failed and then, for an https
// address only, opens the download page in the browser.
async function reportFailure(error, record, button) {
  const address = stoppedByLearner(error) ? null : browserDownloadAddress(record?.url);
  if (address === null && record?.url !== undefined) {
    console.error('[updater] no browser download for the address:', record.url);
  }
  const reason = __(installFailureKey(error));
  showBannerMessage(address === null ? reason : `${reason} \u2014 ${__('update.opening_browser')}`);
  if (address === null) return;
  setButton(button, `\u{1F310} ${__('update.download_btn')}`, true);
  await openInBrowser(address);
}

/**
 * Installs the update found, through the host's updater; when that fails,
 * says why in the banner and opens an https download address in the
 * browser. One attempt at a time.
 */
export async function startUpdate() {
  if (_updating) return;
  _updating = true;
  const button = document.querySelector(`#${BANNER_ID} .update-btn`);
  const record = _lastUpdateCheck;
  setButton(button, `\u23F3 ${__('update.downloading')}`, true);
  // While it runs, the close button also stops the installation, and says so.
  const close = document.querySelector(`#${BANNER_ID} .update-close`);
  close?.setAttribute('aria-label', __('update.cancel'));
  try {
    if (getRuntime() !== RUNTIME_NATIVE) throw new Error(NOT_IN_HOST_MESSAGE);
    // Progress messages are not shown.
    await invokeHost('plugin:updater|download_and_install', { rid: record?.rid }, () => {});
    removeUpdateBanner();
  } catch (error) {
    console.error('[updater] plugin install failed, trying browser download:', error);
    await reportFailure(error, record, button);
    setButton(button, __('update.download_btn'), false);
  } finally {
    close?.setAttribute('aria-label', 'Close');
    _updating = false;
  }
}
