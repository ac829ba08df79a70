// The chat row's right-click menu: pin, mute, typing indicator. It closes
// on any click in the page and on Escape; each entry closes it first.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { currentZoom } from "../appearance/fontScale";
import type { Channel } from "../server/records";
import { useEscapeClose } from "../widgets/escapeStack";
import { channelMenuEntries, ENTRY_ICONS, runChannelMenuEntry } from "./channelMenuActions";
import "./ChatList.css";

export interface ChannelMenuTarget {
  channelId: string;
  /** The pointer's position in window pixels. */
  x: number;
  y: number;
}

export interface ChannelContextMenuProps {
  target: ChannelMenuTarget;
  channels: readonly Channel[];
  myId: string;
  /** The user's own setting: typing indicators shown at all. */
  userShowsTyping: boolean;
  onClose: () => void;
}

export function ChannelContextMenu({ target, channels, myId, userShowsTyping, onClose }: ChannelContextMenuProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  useEscapeClose(onClose);

  useEffect(() => {
    document.addEventListener("click", onClose);
    return () => document.removeEventListener("click", onClose);
  }, [onClose]);

  // Looked up on every render: a conversation that went away has no menu.
  const channel = channels.find((entry) => entry.id === target.channelId);
  if (channel === undefined) return null;
  // Pointer positions are in window pixels, the menu is placed inside the zoomed page.
  const zoom = currentZoom();
  return (
    <div
      className="context-menu channel-context-menu"
      role="menu"
      style={{ left: target.x / zoom, top: target.y / zoom }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {channelMenuEntries(channel, myId, userShowsTyping).map((entry) => (
        <button
          key={entry.kind}
          type="button"
          role="menuitem"
          className="context-menu-item"
          data-entry={entry.kind}
          onClick={() => {
            onClose();
            void runChannelMenuEntry((method, params) => realtime.rpc(method, params), entry.kind, channel, myId);
          }}
        >
          {`${ENTRY_ICONS[entry.kind]} ${t(entry.labelKey)}`}
        </button>
      ))}
    </div>
  );
}
