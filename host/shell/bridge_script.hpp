#pragma once

namespace verbolt::shell {

// Injected at document start into the top frame of interface pages. Defines
// window.verboltHost.invoke(command, args = {}, onEvent) -> Promise of the JSON result, rejected
// with an Error carrying the host's error text. A call with onEvent gets a channel name; the host
// streams progress events by evaluating window.verboltHost.__deliver(channel, event) in every
// interface page, and the channel names are unique per document so only the caller reacts.
inline constexpr const char* kBridgeScript = R"JS((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.verbolt;
  if (!handler || window.verboltHost) return;

  const listeners = new Map();
  const documentToken = (globalThis.crypto && crypto.randomUUID)
    ? crypto.randomUUID()
    : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  let lastChannel = 0;

  const asError = (reason) => (reason instanceof Error ? reason : new Error(String(reason)));

  const host = {
    invoke(command, args = {}, onEvent) {
      const channel = typeof onEvent === 'function' ? `${documentToken}:${++lastChannel}` : null;
      if (channel) listeners.set(channel, onEvent);
      const settle = () => { if (channel) listeners.delete(channel); };
      // Settled without any throw statement: WebDriver's asynchronous scripts report an exception
      // thrown while their callback runs as the script's failure, even when it was caught.
      return new Promise((resolve, reject) => {
        let answer;
        try {
          answer = handler.postMessage({ command, args, channel });
        } catch (error) {
          settle();
          reject(asError(error));
          return;
        }
        Promise.resolve(answer).then(
          (value) => { settle(); resolve(value); },
          (reason) => { settle(); reject(asError(reason)); },
        );
      });
    },
    __deliver(channel, event) {
      const listener = listeners.get(channel);
      if (!listener) return;
      try {
        listener(event);
      } catch (error) {
        console.error('[host] event listener failed:', error);
      }
    },
  };

  Object.defineProperty(window, 'verboltHost', {
    value: Object.freeze(host), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

}  // namespace verbolt::shell
