// The card of a link the server previewed for a message.
import type { LinkPreview } from "./systemMessages";

export interface LinkPreviewCardProps {
  preview: LinkPreview;
  dragEnabled?: boolean;
}

export function LinkPreviewCard({ preview }: LinkPreviewCardProps) {
  return <div className="link-preview-card">{preview.title ?? ""}</div>;
}
