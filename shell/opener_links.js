// Installed at document start in the top frame of every shell window, after
// the bridge. A click on a link meant for a new window (target "_blank", or
// Ctrl or Shift held) with a web, mail or telephone URL goes to the desktop's
// default handler instead of the web view, which would only refuse it.
(() => {
  "use strict";
  const SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

  function linkOf(event) {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement && node.hasAttribute("href")) return node;
    }
    return null;
  }

  // Listening on the window while bubbling lets the page's own handlers run
  // first; a click they have handled (default prevented) is left alone.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    const newWindow = link.target.toLowerCase() === "_blank" || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!SCHEMES.has(url.protocol)) return;
    const shell = window.__SHELL_INTERNALS__;
    if (!shell) return;
    event.preventDefault();
    shell.invoke("plugin:opener|open_url", { url: url.href }).catch((error) => {
      console.error("[opener] open_url failed:", error);
    });
  });
})();
