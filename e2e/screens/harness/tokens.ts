// The design tokens as a user's screen should get them, and page functions
// that read them back; shared by the Chromium screen test and the
// WebKitGTK test of the real program, so both engines are held to the same
// table. Page functions are serialised into the page: they use nothing
// from outside their own bodies.

export type Theme = "light" | "dark";

/** Colour tokens with literal values: [light (null: unset), dark]. */
export const COLOUR_TOKENS: Record<string, [string | null, string]> = {
  "--bg-primary": ["#ffffff", "#1c1c1e"],
  "--bg-secondary": ["#f0f2f5", "#2c2c2e"],
  "--bg-sidebar": ["#ffffff", "#1c1c1e"],
  "--bg-hover": ["#f0f2f5", "#3a3a3c"],
  "--bg-active": ["#e9ecef", "#48484a"],
  "--bg-chat": ["#f0f2f5", "#1c1c1e"],
  "--bg-message-mine": ["#d9fdd3", "#005c4b"],
  "--bg-message-other": ["#ffffff", "#2c2c2e"],
  "--bg-input": ["#ffffff", "#2c2c2e"],
  "--bg-elevated": ["#ffffff", "#2c2c2e"],
  "--border-color": ["#e0e0e0", "#38383a"],
  "--media-border": ["#c6c6c8", "#38383a"],
  "--text-primary": ["#111b21", "#e5e5e7"],
  "--text-secondary": ["#667781", "#8e8e93"],
  "--text-placeholder": ["#a0a0a0", "#636366"],
  "--accent": ["#0088cc", "#0a84ff"],
  "--accent-hover": ["#0077b3", "#3f9dff"],
  "--unread-badge": ["#ff3b30", "#ff3b30"],
  "--reply-quote-bg": [null, "#1C1C1E"],
  "--reply-quote-text": [null, "#c8c8d0"],
};

/** Tokens defined through other values, checked against the engine's own resolution. */
export const DERIVED_TOKENS = ["--color-primary", "--color-primary-light", "--bg-chrome", "--text-chrome"] as const;

export function rgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}

export interface TokenReading {
  /** The root element's computed `color-scheme`. */
  colorScheme: string;
  /** Each token's computed text on the root element ("" when unset). */
  raw: Record<string, string>;
  /** Each token used as a background colour. */
  resolved: Record<string, string>;
  /** What the derived tokens should resolve to, computed by the engine from their definitions. */
  expected: Record<string, string>;
  /** The system colours Canvas and CanvasText as the page's colour scheme gives them. */
  canvas: string;
}

/** Page function: reads `names` on the root element. */
export function readTokens(names: string[]): TokenReading {
  const root = document.documentElement;
  const colourOf = (value: string): string => {
    const probe = document.createElement("div");
    probe.style.backgroundColor = value;
    document.body.appendChild(probe);
    const colour = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return colour;
  };
  const style = getComputedStyle(root);
  const raw: Record<string, string> = {};
  const resolved: Record<string, string> = {};
  for (const name of names) {
    raw[name] = style.getPropertyValue(name).trim();
    resolved[name] = colourOf(`var(${name})`);
  }
  const accent = style.getPropertyValue("--accent").trim();
  return {
    colorScheme: style.colorScheme || style.getPropertyValue("color-scheme"),
    raw,
    resolved,
    expected: {
      "--color-primary": colourOf(accent),
      "--color-primary-light": colourOf(`color-mix(in srgb, ${accent} 10%, transparent)`),
      "--bg-chrome": colourOf("Canvas"),
      "--text-chrome": colourOf("CanvasText"),
    },
    canvas: colourOf("Canvas"),
  };
}

/** Page function: sets the theme attribute (null removes it). */
export function setThemeAttribute(theme: Theme | null): void {
  if (theme === null) document.documentElement.removeAttribute("data-theme");
  else document.documentElement.setAttribute("data-theme", theme);
}

export interface BaseRules {
  htmlOverflow: string;
  bodyOverflow: string;
  bodyOverscroll: string;
  /** user-select of: a plain div, an input, a text area, message text, an editable div. */
  select: Record<string, string>;
  imageDrag: string;
  linkDrag: string;
  rootFont: { family: string; size: string; lineHeight: string; colour: string; background: string };
  buttonFontFamily: string;
}

/** Page function: the computed base rules. */
export function readBaseRules(): BaseRules {
  const make = (tag: string, attributes: Record<string, string> = {}): HTMLElement => {
    const element = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    document.body.appendChild(element);
    return element;
  };
  const made: HTMLElement[] = [];
  const styleOf = (element: HTMLElement): CSSStyleDeclaration => {
    made.push(element);
    return getComputedStyle(element);
  };
  const userSelect = (style: CSSStyleDeclaration): string =>
    style.getPropertyValue("user-select") || style.getPropertyValue("-webkit-user-select");
  const select = {
    div: userSelect(styleOf(make("div"))),
    input: userSelect(styleOf(make("input"))),
    textarea: userSelect(styleOf(make("textarea"))),
    messageText: userSelect(styleOf(make("div", { class: "message-text" }))),
    editable: userSelect(styleOf(make("div", { contenteditable: "true" }))),
  };
  const result: BaseRules = {
    htmlOverflow: getComputedStyle(document.documentElement).overflow,
    bodyOverflow: getComputedStyle(document.body).overflow,
    bodyOverscroll: getComputedStyle(document.body).getPropertyValue("overscroll-behavior"),
    select,
    imageDrag: styleOf(make("img")).getPropertyValue("-webkit-user-drag"),
    linkDrag: styleOf(make("a", { href: "#x" })).getPropertyValue("-webkit-user-drag"),
    rootFont: (() => {
      const style = getComputedStyle(document.documentElement);
      return {
        family: style.fontFamily,
        size: style.fontSize,
        lineHeight: style.lineHeight,
        colour: style.color,
        background: style.backgroundColor,
      };
    })(),
    buttonFontFamily: styleOf(make("button")).fontFamily,
  };
  for (const element of made) element.remove();
  return result;
}

/** Page function: applies a font scale the way the font module does (body zoom and `--app-zoom`). */
export async function applyTestZoom(zoom: number): Promise<void> {
  document.body.style.setProperty("zoom", String(zoom));
  document.documentElement.style.setProperty("--app-zoom", String(zoom));
  // Let style observers (the viewport token) run.
  await new Promise((resolve) => setTimeout(resolve, 50));
}

export interface FullHeight {
  /** The full-height element's height over the window's, both as the engine reports them under the zoom. */
  filled: number;
  /** Whether the window's last pixel row shows the element. */
  reachesBottom: boolean;
  token: string;
}

/** Page function: lays out an element of height var(--app-vh) under the body's zoom and measures it. */
export function measureFullHeight(): FullHeight {
  const full = document.createElement("div");
  full.style.cssText =
    "position:absolute;top:0;left:0;width:40px;height:var(--app-vh);z-index:2147483647;background:#f0f";
  const pinned = document.createElement("div");
  pinned.style.cssText = "position:fixed;top:0;bottom:0;left:0;width:1px;visibility:hidden";
  document.body.append(full, pinned);
  try {
    return {
      filled: full.getBoundingClientRect().height / pinned.getBoundingClientRect().height,
      reachesBottom: document.elementFromPoint(5, window.innerHeight - 1) === full,
      token: document.documentElement.style.getPropertyValue("--app-vh"),
    };
  } finally {
    full.remove();
    pinned.remove();
  }
}
