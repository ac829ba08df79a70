// The own photo: the cropped picture goes to an avatar slot of the storage
// and the account then points at the stored path. A failure is only
// logged: the old photo stays and the user can simply try again.
import type { User } from "../../server/records";
import type { RpcCall } from "../../server/rpcCatalogue";
import { presignedUpload, type StoredUpload } from "../../server/storage";

export interface AvatarUploadDeps {
  rpc: RpcCall;
  now?: () => number;
  upload?: (blob: Blob, filename: string) => Promise<StoredUpload>;
}

export function avatarFileName(nowMs: number): string {
  return `avatar_${Math.floor(nowMs / 1000)}.jpg`;
}

/** The user record with the new photo, or null when any step failed. */
export async function uploadAvatar(blob: Blob, user: User, deps: AvatarUploadDeps): Promise<User | null> {
  const upload = deps.upload ?? ((file, filename) => presignedUpload(file, filename, { type: "avatar" }));
  try {
    const stored = await upload(blob, avatarFileName((deps.now ?? Date.now)()));
    await deps.rpc("updateMe", { avatar_url: stored.path });
    return { ...user, avatar_url: stored.path };
  } catch (error) {
    console.warn("[Profile] avatar upload failed:", error);
    return null;
  }
}
