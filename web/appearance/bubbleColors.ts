// Bubble colours: the user's two choices (server settings, mirrored in web
// storage) painted into the run-time tokens, in the variant of the theme
// that shows. They follow theme changes live.
import { DARK_SCHEME_QUERY, isDarkTheme } from "./theme";
import { findMyBubble, findOtherBubble, type BubbleColor } from "./themeManifest";

export const MY_BUBBLE_KEY = "halvoren_my_bubble";
export const OTHER_BUBBLE_KEY = "halvoren_other_bubble";

function stored(key: string): string | null {
  try {
    const value = localStorage.getItem(key);
    return value === "" ? null : value;
  } catch {
    return null;
  }
}

function paint(bubble: BubbleColor | undefined, bgToken: string, textToken: string, dark: boolean): void {
  if (bubble === undefined) return;
  const variant = dark ? bubble.dark : bubble.light;
  const style = document.documentElement.style;
  style.setProperty(bgToken, variant.bg);
  style.setProperty(textToken, variant.text);
}

/** An unknown key leaves that side's pair as it was. */
export function applyBubbleColors(mine?: string, other?: string): void {
  const dark = isDarkTheme();
  paint(findMyBubble(mine ?? stored(MY_BUBBLE_KEY) ?? "blue"), "--bg-message-mine", "--text-message-mine", dark);
  paint(
    findOtherBubble(other ?? stored(OTHER_BUBBLE_KEY) ?? "gray"),
    "--bg-message-other",
    "--text-message-other",
    dark,
  );
}

/** Applies the colours now and on every theme or system preference change; answers the stop function. */
export function watchBubbleColors(): () => void {
  const reapply = () => applyBubbleColors();
  reapply();
  const observer = new MutationObserver(reapply);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
  const scheme = typeof matchMedia === "function" ? matchMedia(DARK_SCHEME_QUERY) : null;
  scheme?.addEventListener("change", reapply);
  return () => {
    observer.disconnect();
    scheme?.removeEventListener("change", reapply);
  };
}
