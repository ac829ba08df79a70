// Installed at document start only when the start-up benchmark asks for it
// (HALVOREN_STARTUP_TRACE with HALVOREN_STARTUP_TRACE_PAINTED): once an
// element matching the selector exists and a frame has been painted with
// it, the page tells the shell, which prints "painted" on its stderr. The
// benchmark then times a start without a test driver attached.
(() => {
  "use strict";
  const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shellStartupTrace;
  if (!port) return;
  // The shell writes the selector in here before injecting the script.
  // eslint-disable-next-line no-undef
  const selector = __SHELL_TRACE_SELECTOR__;
  let seen = false;
  const look = () => {
    if (seen || document.querySelector(selector) === null) return;
    seen = true;
    observer.disconnect();
    requestAnimationFrame(() => port.postMessage("painted"));
  };
  const observer = new MutationObserver(look);
  observer.observe(document, { childList: true, subtree: true });
  look();
})();
