// The drag-out gesture of one element: a press of the primary button and
// 8 px of travel start it. A cached file is handed to a native drag at
// once; an uncached one is downloaded first, and dragged right away when
// the button is still held, else on the next gesture.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useRef,
  useState,
  type DragEvent,
  type MouseEvent,
  type PointerEvent,
} from "react";

import { dragIconFor, type DragOutAttachment } from "./dragIcon";
import { setDragOutStatus, startNativeDrag, type DragOutStatus } from "./dragOutStatus";
import { cachedAttachmentPath, downloadToCache, type ProgressCallback } from "./openCache";

export const DRAG_START_DISTANCE = 8;
export const DRAG_NOTICE_MS = 5000;

export type DragOutNotice = "ready" | "failed";

/** What the gesture reaches beyond the element: the open cache, the icons, the shell's drag, the status line. */
export interface DragOutDeps {
  cachedPath: (attachment: DragOutAttachment) => Promise<string | null>;
  download: (attachment: DragOutAttachment, onProgress: ProgressCallback) => Promise<string>;
  icon: (attachment: DragOutAttachment) => Promise<string>;
  startNativeDrag: (path: string, icon: string) => Promise<void>;
  setStatus: (status: DragOutStatus | null) => void;
}

export const SHELL_DRAG_OUT_DEPS: DragOutDeps = {
  cachedPath: cachedAttachmentPath,
  download: downloadToCache,
  icon: (attachment) => dragIconFor(attachment),
  startNativeDrag,
  setStatus: setDragOutStatus,
};

/** Tests put fakes here; the program uses the shell's. */
export const DragOutDepsContext = createContext<DragOutDeps>(SHELL_DRAG_OUT_DEPS);

export interface DragOutHandlers {
  onPointerDown?: (event: PointerEvent<HTMLElement>) => void;
  onPointerEnter?: (event: PointerEvent<HTMLElement>) => void;
  onClickCapture?: (event: MouseEvent<HTMLElement>) => void;
  onDragStart?: (event: DragEvent<HTMLElement>) => void;
}

export interface DragOut {
  handlers: DragOutHandlers;
  /** 0..1 while the file downloads, else null. */
  progress: number | null;
  notice: DragOutNotice | null;
  /** The pointer moved far enough and the drag is being prepared. */
  pending: boolean;
}

interface Prefetch {
  id: string;
  icon: Promise<string>;
  path: Promise<string | null>;
}

const farEnough = (dx: number, dy: number) => dx * dx + dy * dy >= DRAG_START_DISTANCE * DRAG_START_DISTANCE;

export function useDragOut(attachment: DragOutAttachment, enabled: boolean): DragOut {
  const deps = useContext(DragOutDepsContext);
  const [progress, setProgress] = useState<number | null>(null);
  const [notice, setNotice] = useState<DragOutNotice | null>(null);
  const [pending, setPending] = useState(false);

  const pressed = useRef(false);
  const moved = useRef(false);
  const suppressClick = useRef(false);
  const downloading = useRef(false);
  const pressPoint = useRef({ x: 0, y: 0 });
  const prefetchRecord = useRef<Prefetch | null>(null);
  const stopListening = useRef<(() => void) | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ attachment, deps });
  useEffect(() => {
    latest.current = { attachment, deps };
  }, [attachment, deps]);

  useEffect(
    () => () => {
      if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
      stopListening.current?.();
    },
    [],
  );

  const showNotice = useCallback((next: DragOutNotice) => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    setNotice(next);
    noticeTimer.current = setTimeout(() => {
      noticeTimer.current = null;
      setNotice(null);
    }, DRAG_NOTICE_MS);
  }, []);

  const prefetch = useCallback((): Prefetch => {
    const { attachment: current, deps: reach } = latest.current;
    const existing = prefetchRecord.current;
    if (existing !== null && existing.id === current.id) return existing;
    const record: Prefetch = {
      id: current.id,
      icon: reach.icon(current).catch(() => ""),
      path: reach.cachedPath(current).catch(() => null),
    };
    prefetchRecord.current = record;
    return record;
  }, []);

  const stopWatching = useCallback(() => {
    stopListening.current?.();
    stopListening.current = null;
  }, []);

  const dragNatively = useCallback(
    async (path: string, record: Prefetch) => {
      const icon = await record.icon;
      if (!pressed.current) {
        setPending(false);
        showNotice("ready");
        return;
      }
      setPending(false);
      // The native drag takes the pointer: this page will not see the release.
      pressed.current = false;
      stopWatching();
      try {
        await latest.current.deps.startNativeDrag(path, icon);
      } catch (error: unknown) {
        console.error("[dragOut] startDrag failed:", error);
      }
    },
    [showNotice, stopWatching],
  );

  const beginDragOut = useCallback(async () => {
    const record = prefetch();
    const cached = await record.path;
    if (cached !== null) {
      await dragNatively(cached, record);
      return;
    }
    setPending(false);
    if (downloading.current) return;
    downloading.current = true;
    const { attachment: current, deps: reach } = latest.current;
    const name = current.filename === "" ? "file" : current.filename;
    setProgress(0);
    reach.setStatus({ kind: "downloading", name, ratio: 0 });
    let path: string;
    try {
      path = await reach.download(current, (ratio) => {
        setProgress(ratio);
        reach.setStatus({ kind: "downloading", name, ratio });
      });
    } catch (error: unknown) {
      console.error("[dragOut] download failed:", error);
      setProgress(null);
      showNotice("failed");
      reach.setStatus({ kind: "failed", name });
      return;
    } finally {
      downloading.current = false;
    }
    // The next gesture finds the file without asking the disk again.
    if (prefetchRecord.current?.id === record.id) prefetchRecord.current = { ...record, path: Promise.resolve(path) };
    setProgress(null);
    if (pressed.current) {
      reach.setStatus(null);
      await dragNatively(path, record);
    } else {
      showNotice("ready");
      reach.setStatus({ kind: "ready", name });
    }
  }, [prefetch, dragNatively, showNotice]);

  const onPointerDown = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      if (event.button !== 0 || event.pointerType === "touch") return;
      stopWatching();
      pressed.current = true;
      moved.current = false;
      suppressClick.current = false;
      pressPoint.current = { x: event.clientX, y: event.clientY };
      prefetch();
      const onMove = (move: globalThis.PointerEvent) => {
        if (!pressed.current || moved.current) return;
        if (!farEnough(move.clientX - pressPoint.current.x, move.clientY - pressPoint.current.y)) return;
        moved.current = true;
        suppressClick.current = true;
        setPending(true);
        void beginDragOut();
      };
      const onRelease = () => {
        pressed.current = false;
        setPending(false);
        stopWatching();
      };
      window.addEventListener("pointermove", onMove);
      window.addEventListener("pointerup", onRelease);
      window.addEventListener("pointercancel", onRelease);
      stopListening.current = () => {
        window.removeEventListener("pointermove", onMove);
        window.removeEventListener("pointerup", onRelease);
        window.removeEventListener("pointercancel", onRelease);
      };
    },
    [prefetch, beginDragOut, stopWatching],
  );

  const onPointerEnter = useCallback(() => {
    prefetch();
  }, [prefetch]);

  // The click that ends a drag gesture opens nothing.
  const onClickCapture = useCallback((event: MouseEvent<HTMLElement>) => {
    if (!suppressClick.current) return;
    suppressClick.current = false;
    event.preventDefault();
    event.stopPropagation();
  }, []);

  // The engine's own drag of the picture or link would take the gesture.
  const onDragStart = useCallback((event: DragEvent<HTMLElement>) => event.preventDefault(), []);

  const handlers: DragOutHandlers = enabled ? { onPointerDown, onPointerEnter, onClickCapture, onDragStart } : {};
  return { handlers, progress, notice, pending };
}
