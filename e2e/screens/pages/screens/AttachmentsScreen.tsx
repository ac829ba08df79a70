// A message's attachments without the rows around them: albums of two,
// three and five pictures (one cell of the last has no URL at all), file
// rows of several kinds, pictures with and without a size, one whose first
// request fails, and two voice clips. Clicks are logged to window.__screen.
import { AlbumGrid, AttachmentView, AudioBubble } from "../../../../web/content";
import type { Attachment } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { logEvent } from "../screenHooks";

export const ATTACHMENTS_STORAGE = "http://storage.screens.test";

const picture = (id: string, extra: Partial<Attachment> = {}): Attachment => ({
  id,
  type: "image",
  mime_type: "image/png",
  original_url: `chat/c1/${id}.png`,
  thumbnail_url: "",
  filename: `${id}.png`,
  size: 100,
  ...extra,
});

const file = (id: string, filename: string, size: number): Attachment => ({
  id,
  type: "file",
  mime_type: "application/octet-stream",
  original_url: `chat/c1/${filename}`,
  thumbnail_url: "",
  filename,
  size,
});

const album = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => picture(`${prefix}${i + 1}`));

const ALBUMS: Record<string, Attachment[]> = {
  "album-2": album("two", 2),
  "album-3": album("three", 3),
  "album-5": [picture("five1", { original_url: "", thumbnail_url: "" }), ...album("five", 5).slice(1)],
};

const FILES: { id: string; attachment: Attachment; info: boolean }[] = [
  { id: "file-pdf", attachment: file("f1", "report.pdf", 1_572_864), info: true },
  { id: "file-gz", attachment: file("f2", "archive.tar.gz", 1023), info: false },
  { id: "file-keynote", attachment: file("f3", "presentation.keynote", 1024), info: false },
  { id: "file-abc", attachment: file("f4", "abc", 0), info: false },
];

const PICTURES: { id: string; attachment: Attachment }[] = [
  { id: "picture-wide", attachment: picture("wide", { width: 1000, height: 500 }) },
  { id: "picture-small", attachment: picture("small", { width: 100, height: 100 }) },
  { id: "picture-unsized", attachment: picture("unsized") },
  { id: "picture-flaky", attachment: picture("flaky", { width: 200, height: 100 }) },
];

const clip = (id: string): Attachment => ({
  ...file(id, `${id}.m4a`, 2000),
  type: "audio",
  mime_type: "audio/mp4",
  duration: 7,
});

export function AttachmentsScreen() {
  StorageClient.client().initialize(ATTACHMENTS_STORAGE);
  return (
    <div style={{ display: "flex", flexWrap: "wrap", gap: 16, padding: 16, alignItems: "flex-start" }}>
      {Object.entries(ALBUMS).map(([id, attachments]) => (
        <div key={id} id={id}>
          <AlbumGrid attachments={attachments} onMediaClick={(attachmentId) => logEvent(`media:${attachmentId}`)} />
        </div>
      ))}
      <div id="files" style={{ display: "flex", flexDirection: "column", gap: 4 }}>
        {FILES.map(({ id, attachment, info }) => (
          <div key={id} id={id}>
            <AttachmentView
              attachment={attachment}
              onFileClick={info ? () => logEvent(`file:${attachment.id}`) : undefined}
            />
          </div>
        ))}
      </div>
      {PICTURES.map(({ id, attachment }) => (
        <div key={id} id={id}>
          <AttachmentView attachment={attachment} onMediaClick={() => logEvent(`media:${attachment.id}`)} />
        </div>
      ))}
      <div id="clips" style={{ display: "flex", flexDirection: "column", gap: 4 }}>
        <AudioBubble attachment={clip("mine")} isMine />
        <AudioBubble attachment={clip("theirs")} isMine={false} />
      </div>
    </div>
  );
}
