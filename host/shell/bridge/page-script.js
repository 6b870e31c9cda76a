// The command bridge in the page is two scripts, both injected at document start into the top
// frame of interface pages only, each a function of one configuration object.
//
// The raw message handler lives in a script world of its own, where no page script and no frame
// can reach it; world-script.js runs there and is the only thing that posts to it. This script runs
// in the page's world and defines window.verboltHost:
//   invoke(command, args = {}, onEvent) -> Promise of the JSON result, rejected with an Error
//     carrying the host's error text as its message and the error's kind as `kind` ("failed",
//     "stopped", "closing", "stalled", "network", "refused"). A call with onEvent gets a
//     channel name, unique per document, and onEvent receives that channel's events.
//   metadata: { target, arch } of the build, for the update check.
// The two worlds share only the DOM: requests, replies and events travel as custom events on the
// document, the message as the JSON text the page script made itself (so the host only copies
// text and parses it on a worker), in pieces the host copies a few at a time.
//
// Configuration: { requestEvent, replyEvent, eventEvent, maxMessageBytes, maxNesting, pieceLength,
// metadata: { target, arch }, handlerStandIn }.
//
// The page's world. invoke accepts plain JSON data only and refuses anything else at once, with
// an Error saying where and what: a function or symbol would be dropped by the message channel
// without an answer, and a typed array or deep nesting would only fail in the host after costly
// work.
//
// One function expression, called by the host with the configuration (script_bridge.cpp).
(config) => {
  'use strict';
  if (window.verboltHost) return;

  const { stringify, parse } = JSON;
  const pending = new Map();    // request id -> { resolve, reject }
  const listeners = new Map();  // channel -> onEvent
  const documentToken = (globalThis.crypto && crypto.randomUUID)
    ? crypto.randomUUID()
    : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  let lastChannel = 0;
  let lastRequest = 0;

  const asError = (reason) => (reason instanceof Error ? reason : new Error(String(reason)));

  const loneSurrogate = (text) => {
    if (typeof text.isWellFormed === 'function' ? text.isWellFormed() : !/\p{Cs}/u.test(text)) return -1;
    for (let i = 0; i < text.length; i += 1) {
      const unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit <= 0xdbff) {
        const next = text.charCodeAt(i + 1);
        if (next >= 0xdc00 && next <= 0xdfff) { i += 1; continue; }
        return unit;
      }
      if (unit >= 0xdc00 && unit <= 0xdfff) return unit;
    }
    return -1;
  };
  const surrogateProblem = (where, unit) =>
    `${where} holds a lone surrogate (U+${unit.toString(16).toUpperCase()}), which is not text`;

  const memberPath = (path, key) => (/^[A-Za-z_$][\w$]*$/.test(key) ? `${path}.${key}` : `${path}[${stringify(key)}]`);

  const kindOf = (value) => {
    if (typeof value === 'function') return 'a function';
    if (typeof value === 'symbol') return 'a symbol';
    if (typeof value === 'bigint') return 'a BigInt';
    const tag = Object.prototype.toString.call(value).slice(8, -1);
    if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return `binary data (${tag})`;
    const name = value && value.constructor && typeof value.constructor.name === 'string' ? value.constructor.name : tag;
    return `an object of kind ${name || tag}`;
  };

  // Appends the JSON text of `value` to `out.parts`; answers what makes it unsendable, or null.
  // JSON's own mappings stand: undefined in an array and non-finite numbers become null, and
  // members that are undefined are left out.
  const encode = (value, path, depth, out, ancestors) => {
    switch (typeof value) {
      case 'string': {
        const unit = loneSurrogate(value);
        if (unit >= 0) return surrogateProblem(path, unit);
        const quoted = stringify(value);
        out.parts.push(quoted);
        out.length += quoted.length;
        break;
      }
      case 'number': {
        const digits = Number.isFinite(value) ? String(value) : 'null';
        out.parts.push(digits);
        out.length += digits.length;
        break;
      }
      case 'boolean':
        out.parts.push(value ? 'true' : 'false');
        out.length += 5;
        break;
      case 'undefined':
        out.parts.push('null');
        out.length += 4;
        break;
      case 'object': {
        if (value === null) {
          out.parts.push('null');
          out.length += 4;
          break;
        }
        if (depth > config.maxNesting) return `args nest deeper than ${config.maxNesting} levels`;
        if (ancestors.has(value)) return `${path} contains itself (a cycle)`;
        const isArray = Array.isArray(value);
        if (!isArray) {
          const prototype = Object.getPrototypeOf(value);
          if (prototype !== Object.prototype && prototype !== null) return `${path} is ${kindOf(value)}, not plain JSON data`;
        }
        ancestors.add(value);
        out.parts.push(isArray ? '[' : '{');
        let first = true;
        if (isArray) {
          for (let i = 0; i < value.length; i += 1) {
            if (!first) out.parts.push(',');
            first = false;
            const problem = encode(value[i], `${path}[${i}]`, depth + 1, out, ancestors);
            if (problem) return problem;
            if (out.length > config.maxMessageBytes) return null;
          }
        } else {
          for (const key of Object.keys(value)) {
            const member = value[key];
            if (member === undefined) continue;
            const unit = loneSurrogate(key);
            if (unit >= 0) return surrogateProblem(`a member name in ${path}`, unit);
            if (!first) out.parts.push(',');
            first = false;
            const name = stringify(key);
            out.parts.push(name, ':');
            out.length += name.length + 2;
            const problem = encode(member, memberPath(path, key), depth + 1, out, ancestors);
            if (problem) return problem;
            if (out.length > config.maxMessageBytes) return null;
          }
        }
        out.parts.push(isArray ? ']' : '}');
        out.length += 2;
        ancestors.delete(value);
        break;
      }
      default:
        return `${path} is ${kindOf(value)}, not plain JSON data`;
    }
    return null;
  };

  // Sends a message's JSON text to the bridge's world; resolves with the reply's JSON text.
  const send = (text) => new Promise((resolve, reject) => {
    const id = ++lastRequest;
    pending.set(id, { resolve, reject });
    const request = new CustomEvent(config.requestEvent, { detail: { id, text }, cancelable: true });
    // The bridge's world takes the request by cancelling the event.
    if (document.dispatchEvent(request)) {
      pending.delete(id);
      reject(new Error('the host bridge is not available in this page'));
    }
  });

  const hostError = (message, kind) => {
    const error = new Error(message);
    if (typeof kind === 'string') error.kind = kind;
    return error;
  };

  document.addEventListener(config.replyEvent, (event) => {
    const { id, ok, text, message, kind } = event.detail || {};
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    if (ok) entry.resolve(text);
    else entry.reject(hostError(message, kind));
  });

  document.addEventListener(config.eventEvent, (event) => {
    const { channel, text } = event.detail || {};
    const listener = listeners.get(channel);
    if (!listener) return;
    try {
      listener(parse(text));
    } catch (error) {
      console.error('[host] event listener failed:', error);
    }
  });

  // The JSON text made for each message, for the stand-in below.
  const messageTexts = new WeakMap();
  const textOf = (message) => messageTexts.get(message) ?? stringify(message);
  const transmit = (message) => send(textOf(message)).then(parse);

  // Test builds only: end-to-end tests count and script host messages by wrapping postMessage
  // where the raw handler is in a page without this bridge. Now that the handler is out of the
  // page's reach, a stand-in at that place forwards to it the way invoke does.
  let standIn = null;
  if (config.handlerStandIn && !window.webkit) {
    standIn = Object.create({ postMessage(message) { return transmit(message); } });
    Object.defineProperty(window, 'webkit', {
      value: Object.freeze({ messageHandlers: Object.freeze({ verbolt: standIn }) }),
      enumerable: false, configurable: false, writable: false,
    });
  }

  const host = {
    invoke(command, args = {}, onEvent) {
      // Settled without any throw statement: WebDriver's asynchronous scripts report an exception
      // thrown while their callback runs as the script's failure, even when it was caught.
      return new Promise((resolve, reject) => {
        const refuse = (problem) => reject(new TypeError(`cannot send ${String(command)} to the host: ${problem}`));
        if (typeof command !== 'string') { refuse('the command name must be text'); return; }
        const commandUnit = loneSurrogate(command);
        if (commandUnit >= 0) { refuse(surrogateProblem('the command name', commandUnit)); return; }
        const out = { parts: [], length: 0 };
        const problem = encode(args, 'args', 1, out, new Set());
        if (problem) { refuse(problem); return; }
        const limit = `the message is larger than the host's limit of ${config.maxMessageBytes / 1048576} MiB`;
        if (out.length > config.maxMessageBytes) { refuse(limit); return; }
        const channel = typeof onEvent === 'function' ? `${documentToken}:${++lastChannel}` : null;
        const text = `{"command":${stringify(command)},"args":${out.parts.join('')},"channel":${stringify(channel)}}`;
        if (text.length > config.maxMessageBytes) { refuse(limit); return; }

        if (channel) listeners.set(channel, onEvent);
        const settle = () => { if (channel) listeners.delete(channel); };
        let answer;
        if (standIn) {
          const message = { command, args, channel };
          messageTexts.set(message, text);
          try {
            answer = window.webkit.messageHandlers.verbolt.postMessage(message);
          } catch (error) {
            settle();
            reject(asError(error));
            return;
          }
        } else {
          answer = send(text).then(parse);
        }
        Promise.resolve(answer).then(
          (value) => { settle(); resolve(value); },
          (reason) => { settle(); reject(asError(reason)); },
        );
      });
    },
    metadata: Object.freeze({ ...config.metadata }),
  };

  Object.defineProperty(window, 'verboltHost', {
    value: Object.freeze(host), enumerable: false, configurable: false, writable: false,
  });
}
