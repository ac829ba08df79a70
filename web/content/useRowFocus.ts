// Focusing the input of a row that is about to appear, such as the row an
// "add" button has just appended: the key is remembered and its element
// gets the focus once it has rendered.
import { useCallback, useEffect, useRef, useState } from "react";

export type RowKey = string | number;

export interface RowFocus {
  /** The reference callback to put on that row's input. */
  register: (key: RowKey) => (element: HTMLElement | null) => void;
  focusRow: (key: RowKey) => void;
}

export function useRowFocus(): RowFocus {
  const elements = useRef(new Map<RowKey, HTMLElement>());
  // One callback per key, so React does not detach and reattach it on every render.
  const callbacks = useRef(new Map<RowKey, (element: HTMLElement | null) => void>());
  const pending = useRef<RowKey | null>(null);
  // Only to make a render follow the request.
  const [, setRequest] = useState(0);

  const register = useCallback((key: RowKey) => {
    let callback = callbacks.current.get(key);
    if (callback === undefined) {
      callback = (element) => {
        if (element !== null) {
          elements.current.set(key, element);
          return;
        }
        elements.current.delete(key);
        callbacks.current.delete(key);
      };
      callbacks.current.set(key, callback);
    }
    return callback;
  }, []);

  const focusRow = useCallback((key: RowKey) => {
    pending.current = key;
    setRequest((count) => count + 1);
  }, []);

  useEffect(() => {
    const key = pending.current;
    if (key === null) return;
    pending.current = null;
    const element = elements.current.get(key);
    if (element === undefined) return;
    element.focus();
    element.scrollIntoView({ block: "nearest" });
  });

  return { register, focusRow };
}
