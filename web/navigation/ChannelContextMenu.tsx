// The chat row's right-click menu: pin, mute, typing indicator. It closes
// on any click in the page and on Escape; each entry closes it first.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { currentZoom } from "../appearance/fontScale";
import type { Channel } from "../server/records";
import { useEscapeClose } from "../widgets/escapeStack";
import { channelMenuEntries, ENTRY_ICONS, menuPlacement, runChannelMenuEntry } from "./channelMenuActions";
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
  // Looked up on every render: a conversation that went away has no menu.
  const channel = channels.find((entry) => entry.id === target.channelId);
  const shown = channel !== undefined;
  // A menu not shown must not take an Escape meant for what lies below.
  useEscapeClose(onClose, shown);
  const menu = useRef<HTMLDivElement>(null);
  const [placed, setPlaced] = useState<{ left: number; top: number } | null>(null);

  useEffect(() => {
    document.addEventListener("click", onClose);
    return () => document.removeEventListener("click", onClose);
  }, [onClose]);

  // Before paint: kept inside the window once its size is known.
  useLayoutEffect(() => {
    const element = menu.current;
    if (element === null) return;
    // Pointer positions are in window pixels; the menu's own size is in the zoomed page's CSS pixels.
    const zoom = currentZoom();
    setPlaced(
      menuPlacement({
        x: target.x,
        y: target.y,
        width: element.offsetWidth * zoom,
        height: element.offsetHeight * zoom,
        viewportWidth: window.innerWidth,
        viewportHeight: window.innerHeight,
        zoom,
      }),
    );
  }, [target.x, target.y, shown]);

  if (channel === undefined) return null;
  const zoom = currentZoom();
  return (
    <div
      ref={menu}
      className="context-menu channel-context-menu"
      role="menu"
      style={placed ?? { left: target.x / zoom, top: target.y / zoom }}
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
