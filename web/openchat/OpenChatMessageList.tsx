// The scrolling list of a room or DM: day headers and message rows, the
// DM typing line, sticking to the newest message, loading older pages near
// the top without moving what is on screen, and jumping to a message.
import { ArrowDown } from "@phosphor-icons/react";
import { forwardRef, useEffect, useImperativeHandle, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { formatDayHeader, layoutMessages } from "./messageGroups";
import { OpenChatMessageRow, type OpenChatPerson } from "./OpenChatMessageRow";
import type { OpenChatRoomController } from "./types";

/** Closer than this to the end, the list follows new messages. */
const STICK_DISTANCE = 60;
/** Closer than this to the top, the older page is asked for. */
const LOAD_OLDER_DISTANCE = 120;
const FLASH_MS = 1200;

export interface OpenChatMessageListProps {
  ctl: OpenChatRoomController;
  isOwner: boolean;
  onMenu: (messageId: string, x: number, y: number) => void;
  onPerson: (person: OpenChatPerson) => void;
  onOpenMedia: (url: string) => void;
}

export interface OpenChatMessageListHandle {
  jumpTo(messageId: string): void;
}

interface OlderAnchor {
  height: number;
  top: number;
  /** The oldest loaded message when the older page was asked for. */
  firstId: string | undefined;
}

export const OpenChatMessageList = forwardRef<OpenChatMessageListHandle, OpenChatMessageListProps>(
  function OpenChatMessageList({ ctl, isOwner, onMenu, onPerson, onOpenMedia }, ref) {
    const { t } = useTranslation();
    const list = useRef<HTMLDivElement>(null);
    const sticks = useRef(true);
    const [atEnd, setAtEnd] = useState(true);
    const olderAnchor = useRef<OlderAnchor | null>(null);
    const [olderLoads, setOlderLoads] = useState(0);
    const visibleHeight = useRef(0);

    const scrollToEnd = () => {
      const element = list.current;
      if (element !== null) element.scrollTop = element.scrollHeight;
    };

    const jumpTo = (messageId: string) => {
      const row = list.current?.querySelector<HTMLElement>(`[data-id="${CSS.escape(messageId)}"]`);
      if (row === null || row === undefined) return;
      row.scrollIntoView({ block: "center" });
      row.classList.add("oc-flash");
      window.setTimeout(() => row.classList.remove("oc-flash"), FLASH_MS);
    };
    useImperativeHandle(ref, () => ({ jumpTo }));

    // An older page keeps the visible rows where they were; anything else
    // follows the end while the list sticks to it.
    useLayoutEffect(() => {
      const element = list.current;
      if (element === null) return;
      const anchor = olderAnchor.current;
      if (anchor === null) {
        if (sticks.current) element.scrollTop = element.scrollHeight;
        return;
      }
      // Only the older page itself moves the rows; a push meanwhile does not.
      if (ctl.items[0]?.id === anchor.firstId) return;
      element.scrollTop = element.scrollHeight - anchor.height + anchor.top;
      olderAnchor.current = null;
    }, [ctl.items, ctl.peerTyping]);

    // A load that brought nothing older leaves the remembered position
    // behind; its answer has been laid out by now (updates render in order).
    useLayoutEffect(() => {
      olderAnchor.current = null;
    }, [olderLoads]);

    useLayoutEffect(() => {
      if (ctl.mineTick === 0) return;
      sticks.current = true;
      setAtEnd(true);
      scrollToEnd();
    }, [ctl.mineTick]);

    useEffect(() => {
      const element = list.current;
      if (element === null) return;
      visibleHeight.current = element.clientHeight;
      if (typeof ResizeObserver === "undefined") return;
      const observer = new ResizeObserver(() => {
        visibleHeight.current = element.clientHeight;
        if (sticks.current) element.scrollTop = element.scrollHeight;
      });
      observer.observe(element);
      return () => observer.disconnect();
    }, []);

    const scrolled = () => {
      const element = list.current;
      if (element === null) return;
      // A resize moves the scroll position by itself; that is not the user.
      if (element.clientHeight !== visibleHeight.current) {
        visibleHeight.current = element.clientHeight;
        return;
      }
      const nearEnd = element.scrollHeight - element.scrollTop - element.clientHeight < STICK_DISTANCE;
      sticks.current = nearEnd;
      setAtEnd(nearEnd);
      const canLoad = !ctl.reachedStart && !ctl.loading && ctl.items.length > 0 && olderAnchor.current === null;
      if (element.scrollTop < LOAD_OLDER_DISTANCE && canLoad) {
        olderAnchor.current = { height: element.scrollHeight, top: element.scrollTop, firstId: ctl.items[0]?.id };
        void ctl.loadOlder().finally(() => setOlderLoads((count) => count + 1));
      }
    };

    const lines = layoutMessages(ctl.items, ctl.me?.member_id ?? null);

    return (
      <div className="oc-messages-wrap">
        <div ref={list} className="oc-messages" onScroll={scrolled}>
          {ctl.reachedStart && lines.length > 0 && (
            <div className="oc-day oc-history-start">{t("openChat.historyStart")}</div>
          )}
          {lines.map((line) => (
            <div key={line.message.id} className="oc-line">
              {line.startsDay && <div className="oc-day">{formatDayHeader(line.message.created_at)}</div>}
              <OpenChatMessageRow
                line={line.message}
                mine={line.mine}
                first={line.first}
                last={line.last}
                ctl={ctl}
                isOwner={isOwner}
                onMenu={(x, y) => onMenu(line.message.id, x, y)}
                onPerson={onPerson}
                onOpenMedia={onOpenMedia}
                onJump={jumpTo}
              />
            </div>
          ))}
          {ctl.isDM && ctl.peerTyping && <div className="oc-typing">{t("openChat.typing")}</div>}
        </div>
        {!atEnd && (
          <button
            type="button"
            className="oc-to-bottom"
            aria-label={t("openChat.scrollToBottom")}
            title={t("openChat.scrollToBottom")}
            onClick={() => {
              sticks.current = true;
              setAtEnd(true);
              scrollToEnd();
            }}
          >
            <ArrowDown size={18} />
          </button>
        )}
      </div>
    );
  },
);
