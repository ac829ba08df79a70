// Unsent composer texts by channel, kept in memory only: they survive a
// channel switch and the closing of the view, and end with the program.

const drafts = new Map<string, string>();

export const composerDrafts = {
  /** The draft of `channelId`, empty when there is none. */
  load(channelId: string): string {
    return drafts.get(channelId) ?? "";
  },

  /** Keeps `text` as the draft of `channelId`; an empty text removes the draft. */
  store(channelId: string, text: string): void {
    if (text === "") drafts.delete(channelId);
    else drafts.set(channelId, text);
  },
};
