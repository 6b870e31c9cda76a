// The bridge's own world: takes requests from the page script, posts them to the host in pieces
// and hands back replies and events. The host delivers an event by calling
// __verboltEvent(channel, jsonText) here.
//
// One function expression, called by the host with the configuration (script_bridge.cpp).
(config) => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.verbolt;
  if (!handler || globalThis.__verboltEvent) return;

  // Pieces of at most pieceLength code units, never cutting a surrogate pair in two.
  const split = (text) => {
    const pieces = [];
    let start = 0;
    do {
      let end = Math.min(start + config.pieceLength, text.length);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      pieces.push(text.slice(start, end));
      start = end;
    } while (start < text.length);
    return pieces;
  };

  const answer = (detail) => document.dispatchEvent(new CustomEvent(config.replyEvent, { detail }));

  // The host fails a command with the JSON text of { kind, message }; any other failure is a
  // message alone.
  const failure = (id, error) => {
    const text = error instanceof Error ? error.message : String(error);
    let sent = null;
    try {
      sent = JSON.parse(text);
    } catch {
      // a message alone
    }
    if (sent && typeof sent.kind === 'string' && typeof sent.message === 'string') {
      return { id, ok: false, message: sent.message, kind: sent.kind };
    }
    return { id, ok: false, message: text };
  };

  document.addEventListener(config.requestEvent, (event) => {
    const detail = event.detail;
    if (!detail || typeof detail.text !== 'string' || !Number.isSafeInteger(detail.id)) return;
    event.preventDefault();
    const { id, text } = detail;
    let reply;
    try {
      reply = handler.postMessage(split(text));
    } catch (error) {
      answer(failure(id, error));
      return;
    }
    Promise.resolve(reply).then(
      (pieces) => answer({ id, ok: true, text: Array.isArray(pieces) ? pieces.join('') : String(pieces) }),
      (error) => answer(failure(id, error)),
    );
  });

  Object.defineProperty(globalThis, '__verboltEvent', {
    value: (channel, text) => {
      document.dispatchEvent(new CustomEvent(config.eventEvent, { detail: { channel, text } }));
    },
  });
}
