// A windowed list of 500 rows of their own heights (24 to 120 px, known
// only once laid out; the list estimates 40 px) in a 400 px viewport.
// window.__virtualList lets the test add rows above and jump to an index.
import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";

import { VirtualList, type ScrollAlign, type VirtualListHandle } from "../../../../web/widgets/VirtualList";

export interface VirtualListControl {
  /** Adds `count` rows above the first one. */
  prepend(count: number): void;
  scrollToIndex(index: number, align: ScrollAlign): void;
}

declare global {
  interface Window {
    __virtualList: VirtualListControl;
  }
}

/** A row's height follows from its id, so a test can tell rows apart by size too. */
function rowHeightOf(id: number): number {
  return 24 + ((((id * 37) % 97) + 97) % 97);
}

export function VirtualListScreen() {
  const [ids, setIds] = useState(() => Array.from({ length: 500 }, (_, i) => i));
  const list = useRef<VirtualListHandle>(null);

  useEffect(() => {
    window.__virtualList = {
      prepend(count) {
        flushSync(() =>
          setIds((current) => [...Array.from({ length: count }, (_, i) => current[0] - count + i), ...current]),
        );
      },
      scrollToIndex(index, align) {
        list.current?.scrollToIndex(index, align);
      },
    };
  }, []);

  const keyOf = useCallback((index: number) => `row-${ids[index]}`, [ids]);
  return (
    <>
      <style>{".test-list { height: 400px; }"}</style>
      <VirtualList
        ref={list}
        className="test-list"
        count={ids.length}
        keyOf={keyOf}
        estimatedRowHeight={40}
        renderRow={(index) => (
          <div
            className="test-row"
            data-id={ids[index]}
            style={{ height: rowHeightOf(ids[index]), borderBottom: "1px solid" }}
          >
            Row {ids[index]}
          </div>
        )}
      />
    </>
  );
}
