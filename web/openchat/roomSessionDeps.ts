// The real surroundings of a room session: the area's server link, the
// open-chat store, the upload, the image preparation, the sounds and the
// catalogue's texts.
import { playReceivedSound, playSentSound } from "../appearance/soundEffects";
import { i18n } from "../appearance/i18n";
import { downscaleImage, stripImageLocation, uploadPreparation } from "../media";
import { openChatRpc } from "./openChatLink";
import { errorReason, openChatReasonText } from "./reasons";
import type { RoomSessionDeps } from "./roomSession";
import { getOpenChatState, onOpenChatPush, openChatStore } from "./store";
import { uploadOpenChatFile } from "./upload";

export function liveRoomSessionDeps(): RoomSessionDeps {
  return {
    rpc: openChatRpc,
    store: openChatStore,
    storeState: getOpenChatState,
    onPush: onOpenChatPush,
    upload: uploadOpenChatFile,
    photoTools: {
      downscale: (file) => downscaleImage(file),
      stripLocation: stripImageLocation,
      imageSize: (file) => uploadPreparation.imageSize?.(file) ?? Promise.resolve(null),
      previewUrl: (blob) => URL.createObjectURL(blob),
    },
    releasePreviewUrl: (url) => URL.revokeObjectURL(url),
    playSent: () => void playSentSound(),
    playReceived: () => void playReceivedSound(),
    hasFocus: () => document.hasFocus(),
    text: (key) => i18n.t(key),
    reasonText: openChatReasonText,
    errorReason,
    randomId: () => crypto.randomUUID(),
  };
}
