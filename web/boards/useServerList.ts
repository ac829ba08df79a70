// A list the managers show as the server has it: loaded when the dialog
// opens and again after each change. Only the newest load counts, and a
// list the dialog sets itself (an optimistic reorder) wins over any load
// still on its way.
import { useCallback, useEffect, useRef, useState } from "react";

export function useServerList<T>(fetchList: () => Promise<T[]>, failureLog: string) {
  const [items, setItems] = useState<T[]>([]);
  const serial = useRef(0);

  const reload = useCallback((): Promise<void> => {
    const mine = ++serial.current;
    return fetchList().then(
      (list) => {
        if (mine === serial.current) setItems(list);
      },
      (error: unknown) => {
        // A failed load keeps the list shown (empty at first, with its empty text).
        if (mine === serial.current) console.error(failureLog, error);
      },
    );
  }, [fetchList, failureLog]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const replace = useCallback((list: T[]) => {
    serial.current++;
    setItems(list);
  }, []);

  return { items, reload, replace };
}
