// Sending a chosen sticker to the open conversation. The composer has
// closed the panel and taken the reply target by the time this runs.
import { normalizeMessage, type Message, type Sticker } from "../server/records";
import type { ContentActionsDeps } from "./contentActions";

export async function sendSticker(deps: ContentActionsDeps, sticker: Sticker, replyTo: Message | null): Promise<void> {
  deps.playSentSound();
  try {
    const answer = await deps.rpc("sendMessage", {
      channel_id: deps.channel.id,
      type: "sticker",
      content: sticker.emoji,
      ...(replyTo === null ? {} : { reply_to_id: replyTo.id }),
      metadata: { sticker_id: sticker.id, pack_id: sticker.pack_id, image_url: sticker.image_url },
    });
    const message = normalizeMessage(answer);
    if (message !== null) deps.announceSent(message);
  } catch (error) {
    console.error("Failed to send sticker:", error);
  }
}
