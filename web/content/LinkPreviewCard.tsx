// The card of a link the server previewed for a message. Only web addresses
// become its target and its image: any other scheme is left as text.
import { useMemo, type ReactNode } from "react";

import { DragOutHost } from "../media";

import "./systemBubbles.css";

import { linkImageAttachment } from "./linkImageAttachment";
import { isWebAddress, useMessageLinkClick } from "./messageLinks";
import type { LinkPreview } from "./systemMessages";

export interface LinkPreviewCardProps {
  preview: LinkPreview;
  dragEnabled?: boolean;
}

/** The host of the previewed address, else the site's name, else nothing. */
export function previewHostLine(preview: LinkPreview): string {
  if (preview.url !== undefined) {
    try {
      const host = new URL(preview.url).hostname;
      if (host !== "") return host;
    } catch {
      // Not an absolute address: the site's name stands in.
    }
  }
  return preview.siteName ?? "";
}

function PreviewImage({ imageUrl, dragEnabled }: { imageUrl: string; dragEnabled: boolean }) {
  const attachment = useMemo(() => linkImageAttachment(imageUrl), [imageUrl]);
  return (
    <DragOutHost
      compact
      className="link-preview-image-host"
      attachment={attachment}
      enabled={dragEnabled}
      data-attachment-id={attachment.id}
    >
      <img className="link-preview-image" src={imageUrl} alt="" loading="lazy" />
    </DragOutHost>
  );
}

export function LinkPreviewCard({ preview, dragEnabled = false }: LinkPreviewCardProps) {
  const handlers = useMessageLinkClick();
  const image = preview.imageUrl !== undefined && isWebAddress(preview.imageUrl) ? preview.imageUrl : null;
  const inside: ReactNode = (
    <>
      {image !== null && <PreviewImage imageUrl={image} dragEnabled={dragEnabled} />}
      <div className="link-preview-body">
        {preview.title !== undefined && <div className="link-preview-title">{preview.title}</div>}
        {preview.description !== undefined && <div className="link-preview-desc">{preview.description}</div>}
        <div className="link-preview-host">{previewHostLine(preview)}</div>
      </div>
    </>
  );
  if (preview.url === undefined || !isWebAddress(preview.url)) {
    return <div className="link-preview-card">{inside}</div>;
  }
  return (
    <a className="link-preview-card" href={preview.url} target="_blank" rel="noopener noreferrer" {...handlers}>
      {inside}
    </a>
  );
}
