// A group's new photo: the cropped picture goes to an avatar slot of the
// storage, and the channel then points at the stored path. Any failure is
// logged and told to the user, who picked the picture and waits for it.
import { i18n } from "../appearance/i18n";
import { presignedUpload } from "../server/storage";
import type { Rpc } from "./leaveDecision";

export interface ChannelPhotoDeps {
  rpc: Rpc;
  alert: (text: string) => void;
  now?: () => number;
}

export function channelPhotoFileName(nowMs: number): string {
  return `group_avatar_${nowMs}.jpg`;
}

/** Answers whether the channel has the new photo. */
export async function uploadChannelPhoto(blob: Blob, channelId: string, deps: ChannelPhotoDeps): Promise<boolean> {
  try {
    const filename = channelPhotoFileName((deps.now ?? Date.now)());
    const stored = await presignedUpload(blob, filename, { type: "avatar" });
    await deps.rpc("updateChannel", { channel_id: channelId, avatar_url: stored.path });
    return true;
  } catch (error) {
    console.warn("[ChannelInfo] photo upload failed:", error);
    const text = error instanceof Error ? error.message : String(error);
    deps.alert(i18n.t("chatArea.photoSelectFailed", { error: text }));
    return false;
  }
}
