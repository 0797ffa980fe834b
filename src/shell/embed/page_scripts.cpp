/*
 * Builds the JavaScript injected into web views: the shell object that local pages call through,
 * the event dispatch call, the link-click hook, the press reporter and the frame download guard.
 * Native values reach the scripts by replacing placeholder tokens with JSON text, so strings
 * arrive quoted and escaped.
 */
#include "shell/embed/page_scripts.h"

namespace shell {

std::string shell_object_script(std::string_view label, std::string_view channel_key) {
  // The object is defined only where the message handler exists, and an earlier definition makes a
  // second run do nothing. window.__APP_SHELL__ and its label and invoke are not writable. invoke
  // sends the call with the key and parses the answer as JSON. A rejection whose message parses to
  // a JSON string becomes a new Error with that text; any other error is rethrown as it is.
  std::string script = R"JS((function () {
  'use strict';
  if (window.__APP_SHELL__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[HANDLER];
  if (!channel) return;
  var key = CHANNEL_KEY;
  var shell = { onEvent: null };
  Object.defineProperty(shell, 'label', { value: LABEL, enumerable: true });
  Object.defineProperty(shell, 'invoke', {
    enumerable: true,
    value: function (name, args) {
      var message;
      try {
        message = JSON.stringify({
          name: String(name), args: args === undefined || args === null ? {} : args, key: key
        });
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
      // Answers come as JSON text, so that records keep their key order;
      // refusals as a JSON string in the error's message, so that their
      // text arrives whole.
      return channel.postMessage(message).then(function (text) { return JSON.parse(text); }, function (error) {
        var text;
        try {
          text = JSON.parse(error && error.message);
        } catch (ignored) {
          throw error;
        }
        if (typeof text !== 'string') throw error;
        throw new Error(text);
      });
    }
  });
  Object.defineProperty(shell, '__dispatch', {
    value: function (message) {
      try {
        if (typeof this.onEvent === 'function') this.onEvent(message);
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    }
  });
  Object.defineProperty(window, '__APP_SHELL__', { value: shell, enumerable: false, configurable: false, writable: false });
})();
)JS";
  // Replaces only the first occurrence of a token. The label, the only free-form text, goes in
  // last, so no later replacement can find a token inside it.
  auto replace = [&](std::string_view token, const std::string& with) {
    auto at = script.find(token);
    script.replace(at, token.size(), with);
  };
  replace("CHANNEL_KEY", platform::json::dump(std::string(channel_key)));
  replace("HANDLER", platform::json::dump(std::string(MESSAGE_HANDLER)));
  replace("LABEL", platform::json::dump(std::string(label)));
  return script;
}

std::string dispatch_script(const platform::json::Value& message) {
  // The message is dumped as JSON, so it is a literal argument; the guard makes the call do
  // nothing on a page without the shell object.
  return "window.__APP_SHELL__ && window.__APP_SHELL__.__dispatch(" + platform::json::dump(message) + ");";
}

std::string link_click_script() {
  // composedPath also finds anchors inside shadow roots. An href that does not parse, or has
  // another protocol, keeps the browser's default handling. A failed open_url call is swallowed,
  // so nothing reaches the page.
  return R"JS((function () {
  'use strict';
  var protocols = ['http:', 'https:', 'mailto:', 'tel:'];
  // Only local pages hold the shell object; it is defined before this runs.
  var shell = window.__APP_SHELL__;
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var anchor = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof HTMLAnchorElement && node.hasAttribute('href')) { anchor = node; break; }
    }
    if (!anchor) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(anchor.href, document.baseURI); } catch (error) { return; }
    if (protocols.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    if (shell) {
      shell.invoke('shell:opener|open_url', { url: url.href }).catch(function () {});
    } else {
      // A page that cannot reach the opener asks for a new window, which
      // its window's navigation decision takes up; unlike a navigation of
      // the page, a later request cannot cut this one short.
      window.open(url.href, '_blank');
    }
  });
})();
)JS";
}

std::string press_script() {
  // Listeners in the capture phase run before the page's own handlers, and only trusted events
  // count. Held-key repeats are ignored. The empty message carries nothing; its arrival is the
  // signal.
  std::string script = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[HANDLER];
  if (!handler) return;
  function editable(target) {
    return target instanceof Element &&
      (target.isContentEditable || target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
       target instanceof HTMLSelectElement);
  }
  window.addEventListener('mousedown', function (event) {
    if (event.isTrusted) handler.postMessage('');
  }, true);
  window.addEventListener('keydown', function (event) {
    if (event.isTrusted && !event.repeat && (event.key === 'Enter' || event.key === ' ') && !editable(event.target)) {
      handler.postMessage('');
    }
  }, true);
})();
)JS";
  // 7 is the length of "HANDLER"; the token becomes the JSON-quoted handler name.
  script.replace(script.find("HANDLER"), 7, platform::json::dump(std::string(PRESS_HANDLER)));
  return script;
}

std::string frame_download_script() {
  // Only the first download anchor or area on the click's path decides. The top-level frame always
  // lets the click through. A sub-frame needs navigator.userActivation to be active, or a trusted
  // event where that API is missing; otherwise the default action is cancelled. The address is
  // posted only when the handler exists and the href is not empty.
  std::string script = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[HANDLER];
  var top = window === window.top;
  window.addEventListener('click', function (event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute('download')) {
        var activation = navigator.userActivation;
        if (!top && !(activation ? activation.isActive : event.isTrusted)) {
          event.preventDefault();
          return;
        }
        if (handler && node.href) handler.postMessage(String(node.href));
        return;
      }
    }
  }, true);
})();
)JS";
  script.replace(script.find("HANDLER"), 7, platform::json::dump(std::string(DOWNLOAD_LINK_HANDLER)));
  return script;
}

}  // namespace shell
