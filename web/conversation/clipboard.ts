// Putting a text on the system clipboard. It must run inside the user's
// click, before any await: a clipboard write that comes later is refused
// by the engine when page clipboard access is off.

/** The document's copy command on a hidden text area holding the text; answers whether it copied. */
function copyWithCommand(text: string, doc: Document): boolean {
  const field = doc.createElement("textarea");
  field.value = text;
  field.readOnly = true;
  field.setAttribute("aria-hidden", "true");
  Object.assign(field.style, {
    position: "fixed",
    top: "0",
    left: "0",
    width: "1px",
    height: "1px",
    opacity: "0",
    pointerEvents: "none",
  });
  const focused = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;
  doc.body.appendChild(field);
  try {
    field.select();
    field.setSelectionRange(0, text.length);
    return doc.execCommand("copy");
  } finally {
    field.remove();
    focused?.focus({ preventScroll: true });
  }
}

function copyWithClipboardItem(text: string): void {
  try {
    // The item's data is a promise, made now, inside the click.
    const data = Promise.resolve(new Blob([text], { type: "text/plain" }));
    navigator.clipboard.write([new ClipboardItem({ "text/plain": data })]).catch((error: unknown) => {
      console.error("[copy] clipboard.write failed:", error);
    });
  } catch (error) {
    console.error("[copy] clipboard.write failed:", error);
  }
}

export function copyTextToClipboard(text: string, doc: Document = document): void {
  try {
    if (copyWithCommand(text, doc)) return;
    console.warn("[copy] execCommand failed:", "the copy command was refused");
  } catch (error) {
    console.warn("[copy] execCommand failed:", error);
  }
  copyWithClipboardItem(text);
}
