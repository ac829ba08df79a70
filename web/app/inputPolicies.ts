// Page-wide input rules of the main window: the browser's own context menu
// only where text is edited, and a text selection that never runs from one
// message's text into the next.

const EDITABLE = 'input, textarea, [contenteditable="true"]';
const MESSAGE_TEXT = ".message-text";

function elementOf(node: Node | EventTarget | null): Element | null {
  if (node instanceof Element) return node;
  if (node instanceof Node) return node.parentElement;
  return null;
}

/** The browser's context menu stays for text fields and editable content (and what lies inside them). */
export function contextMenuAllowed(target: EventTarget | null): boolean {
  return elementOf(target)?.closest(EDITABLE) != null;
}

/**
 * When the selection starts in one message's text and ends in another's,
 * its end moves to the end of the first. A selection with either end
 * outside message texts is left as it is.
 */
export function clipSelectionToOneMessage(selection: Selection): void {
  if (selection.isCollapsed || selection.rangeCount === 0) return;
  const range = selection.getRangeAt(0);
  const first = elementOf(range.startContainer)?.closest(MESSAGE_TEXT);
  const last = elementOf(range.endContainer)?.closest(MESSAGE_TEXT);
  if (first == null || last == null || first === last) return;
  // Dragged forwards, the anchor stays where the drag began, so the drag
  // goes on from it; dragged backwards, the anchor lay in the later message.
  const anchor = selection.anchorNode;
  if (anchor !== null && first.contains(anchor)) selection.extend(first, first.childNodes.length);
  else selection.setBaseAndExtent(range.startContainer, range.startOffset, first, first.childNodes.length);
}

/** Installs both rules on `doc`; answers the removal. */
export function installInputPolicies(doc: Document = document): () => void {
  const onContextMenu = (event: Event) => {
    if (!contextMenuAllowed(event.target)) event.preventDefault();
  };
  const onSelectionChange = () => {
    const selection = doc.getSelection();
    if (selection !== null) clipSelectionToOneMessage(selection);
  };
  doc.addEventListener("contextmenu", onContextMenu);
  doc.addEventListener("selectionchange", onSelectionChange);
  return () => {
    doc.removeEventListener("contextmenu", onContextMenu);
    doc.removeEventListener("selectionchange", onSelectionChange);
  };
}
