// One toast: a click opens what it is about and closes it; the close button
// only closes it. It closes itself after a while.
import { useEffect } from "react";
import type { ToastItem } from "../appContext";
import { TOAST_DURATION_MS } from "./toasts";

export interface InAppToastProps {
  item: ToastItem;
  onClose: (id: string) => void;
}

export function InAppToast({ item, onClose }: InAppToastProps) {
  const { id, onOpen } = item;
  // A toast replaced under the same id keeps its running time.
  useEffect(() => {
    const timer = setTimeout(() => onClose(id), TOAST_DURATION_MS);
    return () => clearTimeout(timer);
  }, [id, onClose]);

  return (
    <div
      className={onOpen === undefined ? "in-app-toast" : "in-app-toast clickable"}
      role="alert"
      onClick={() => {
        onOpen?.();
        onClose(id);
      }}
    >
      <div className="in-app-toast-text">
        <div className="in-app-toast-title">{item.title}</div>
        {item.body ? <div className="in-app-toast-body">{item.body}</div> : null}
      </div>
      <button
        type="button"
        className="in-app-toast-close"
        aria-label="닫기"
        onClick={(event) => {
          event.stopPropagation();
          onClose(id);
        }}
      >
        ✕
      </button>
    </div>
  );
}
