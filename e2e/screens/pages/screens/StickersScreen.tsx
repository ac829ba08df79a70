// The sticker panel against the stand-ins: the real-time socket of ?ws= with
// the access token of ?token= (Alice's), the storage server of ?storage=
// signed with ?key=. A chosen sticker is logged "tap:<sticker id>" and shown
// below as a sticker message without attachments; one more sticker message
// carries an attachment, and its gallery opening is logged
// "gallery:<attachment id>". The button #toggle-picker closes and reopens the
// panel, as the composer's sticker toggle does.
import { useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { StickerMessage, StickerPicker } from "../../../../web/content";
import type { Message, Sticker } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent } from "../screenHooks";

let app: AppContext | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  StorageClient.client().initialize(query.get("storage") ?? "", { signSecret: query.get("key") ?? "" });
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  return createAppContext({ ...fakeServices(), realtime });
}

function stickerMessage(id: string, sticker: Sticker, attachmentId: string | null): Message {
  return {
    id,
    channel_id: "c1",
    sender_id: "u1",
    sender: null,
    type: "sticker",
    content: sticker.emoji,
    attachments:
      attachmentId === null
        ? []
        : [
            {
              id: attachmentId,
              type: "image",
              mime_type: "image/png",
              original_url: sticker.image_url,
              thumbnail_url: "",
              filename: "sticker.png",
              size: 0,
            },
          ],
    metadata: { sticker_id: sticker.id, pack_id: sticker.pack_id, image_url: sticker.image_url },
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: "2026-01-01T00:00:00.000Z",
  };
}

export function StickersScreen() {
  app ??= build();
  const [open, setOpen] = useState(true);
  const [sent, setSent] = useState<Sticker[]>([]);

  return (
    <AppContextProvider value={app}>
      <style>{".stickers-screen { width: 480px; padding: 16px; } .stickers-sent { display: flex; gap: 8px; }"}</style>
      <div className="stickers-screen">
        <button type="button" id="toggle-picker" onClick={() => setOpen(!open)}>
          toggle
        </button>
        {open && (
          <StickerPicker
            onStickerTap={(sticker) => {
              logEvent(`tap:${sticker.id}`);
              setSent((current) => [...current, sticker]);
            }}
          />
        )}
        <div className="stickers-sent">
          {sent.map((sticker, index) => (
            <div key={index} className="sent-plain">
              <StickerMessage
                msg={stickerMessage(`m${index}`, sticker, null)}
                onOpenGallery={(id) => logEvent(`gallery:${id}`)}
              />
            </div>
          ))}
          {sent[0] !== undefined && (
            <div className="sent-with-attachment">
              <StickerMessage
                msg={stickerMessage("m-attached", sent[0], "att-1")}
                onOpenGallery={(id) => logEvent(`gallery:${id}`)}
              />
            </div>
          )}
        </div>
      </div>
    </AppContextProvider>
  );
}
