// Sending a chosen sticker to the open conversation.
import type { Message, Sticker } from "../server/records";
import type { ContentActionsDeps } from "./contentActions";

export function sendSticker(deps: ContentActionsDeps, sticker: Sticker, replyTo: Message | null): Promise<void> {
  void deps;
  void sticker;
  void replyTo;
  return Promise.resolve();
}
