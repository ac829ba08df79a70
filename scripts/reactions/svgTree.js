// A small reader for the SVG fragments of an icon set: elements with their
// attributes and children, nothing more (no text, entities or CDATA occur).

/** @typedef {{ name: string, attrs: Record<string, string>, children: SvgElement[] }} SvgElement */

/**
 * @param {string} body the markup inside <svg>
 * @returns {SvgElement} a root element named "svg" holding it
 */
export function parseSvg(body) {
  /** @type {SvgElement} */
  const root = { name: "svg", attrs: {}, children: [] };
  const stack = [root];
  const tag = /<(\/?)([\w:-]+)((?:\s+[\w:-]+\s*=\s*"[^"]*")*)\s*(\/?)>/g;
  let pos = 0;
  for (const m of body.matchAll(tag)) {
    if (body.slice(pos, m.index).trim()) throw new Error(`unexpected text before ${m[0]}`);
    pos = (m.index ?? 0) + m[0].length;
    const [, closing, name, attrText, selfClosing] = m;
    if (closing) {
      const open = stack.pop();
      if (!open || open.name !== name) throw new Error(`mismatched </${name}>`);
      continue;
    }
    /** @type {Record<string, string>} */
    const attrs = {};
    for (const [, key, value] of attrText.matchAll(/([\w:-]+)\s*=\s*"([^"]*)"/g)) attrs[key] = value;
    /** @type {SvgElement} */
    const element = { name, attrs, children: [] };
    stack[stack.length - 1].children.push(element);
    if (!selfClosing) stack.push(element);
  }
  if (body.slice(pos).trim() || stack.length !== 1) throw new Error("unbalanced markup");
  return root;
}
