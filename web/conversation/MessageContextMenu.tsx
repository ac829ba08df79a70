// The menu a right click on a message opens: the entries the menu rules
// chose, placed at the pointer and kept inside the window. Any click or a
// resize of the window closes it; Escape belongs to the view's Escape order.
import clsx from "clsx";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { currentZoom } from "../appearance/fontScale";
import type { ContextMenuAt } from "./chatViewStore";
import { menuPosition, type MenuAction, type MenuItem } from "./messageMenu";
import "./MessageContextMenu.css";

export interface MessageContextMenuProps {
  at: ContextMenuAt;
  items: readonly MenuItem[];
  /** Runs inside the click (a copy must), then the menu closes. */
  onChoose: (action: MenuAction) => void;
  onClose: () => void;
}

export function MessageContextMenu({ at, items, onChoose, onClose }: MessageContextMenuProps) {
  const { t } = useTranslation();
  const menu = useRef<HTMLDivElement>(null);
  const [placed, setPlaced] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const element = menu.current;
    if (element === null) return;
    const zoom = currentZoom();
    // Laid out in the zoomed body: its box in window pixels is its CSS size times the zoom.
    const box = element.getBoundingClientRect();
    setPlaced(
      menuPosition(
        { x: at.x, y: at.y },
        { width: box.width * zoom, height: box.height * zoom },
        { width: window.innerWidth, height: window.innerHeight },
        zoom,
      ),
    );
  }, [at.x, at.y, at.msgId, items]);

  useEffect(() => {
    document.addEventListener("click", onClose);
    window.addEventListener("resize", onClose);
    return () => {
      document.removeEventListener("click", onClose);
      window.removeEventListener("resize", onClose);
    };
  }, [onClose]);

  const zoom = currentZoom();
  const style =
    placed === null
      ? { left: at.x / zoom, top: at.y / zoom, visibility: "hidden" as const }
      : { left: placed.left, top: placed.top };

  return (
    <div
      ref={menu}
      className="context-menu message-context-menu"
      role="menu"
      style={style}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item, index) =>
        item.kind === "divider" ? (
          // Dividers never reorder: their place in the list is their identity.
          <div key={`divider-${index}`} className="context-menu-divider" role="separator" />
        ) : (
          <button
            key={item.action}
            type="button"
            role="menuitem"
            data-action={item.action}
            className={clsx("context-menu-item", item.danger === true && "danger")}
            onClick={(event) => {
              event.stopPropagation();
              onChoose(item.action);
              onClose();
            }}
          >
            <span>{t(item.labelKey)}</span>
            {item.checked === true && <span className="context-menu-check">✓</span>}
          </button>
        ),
      )}
    </div>
  );
}
