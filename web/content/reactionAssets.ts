// The eight quick reactions, in the order the picker and the open-chat menu
// show them, and the base name of each one's animation and still image.

/** The file base name of an emoji's artwork: its code points in lower-case hex, joined by "_". */
export function reactionAssetName(emoji: string): string {
  const codePoints = [...emoji].map((char) => (char.codePointAt(0) ?? 0).toString(16));
  return `reaction_${codePoints.join("_")}`;
}

export const QUICK_REACTIONS: readonly string[] = ["❤️", "👍", "😍", "🥹", "🔥", "👏", "😂", "🫶"];

/** Emoji to artwork base name, for the quick reactions only; any other emoji is drawn as text. */
export const REACTION_ASSETS: ReadonlyMap<string, string> = new Map(
  QUICK_REACTIONS.map((emoji) => [emoji, reactionAssetName(emoji)]),
);

export const reactionAnimationUrl = (baseName: string) => `/reactions/${baseName}.json`;
export const reactionStillUrl = (baseName: string) => `/reactions/${baseName}.png`;
