// Bringing a list row into view once it exists: the row of an article just
// saved or opened may only be rendered a few frames later.
export const SHOW_ROW_MAX_FRAMES = 30;

export interface FrameClock {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

const browserFrames: FrameClock = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/** Compared as data, not through a selector: ids come from the server. */
function findRow(list: HTMLElement, articleId: string): HTMLElement | null {
  for (const row of list.querySelectorAll<HTMLElement>("[data-board-id]")) {
    if (row.dataset.boardId === articleId) return row;
  }
  return null;
}

/** Centres a row that is not wholly visible in its list. */
export function centreRowIfHidden(list: HTMLElement, row: HTMLElement): void {
  const listBox = list.getBoundingClientRect();
  const rowBox = row.getBoundingClientRect();
  if (rowBox.top >= listBox.top && rowBox.bottom <= listBox.bottom) return;
  list.scrollTop += rowBox.top - listBox.top - (listBox.height - rowBox.height) / 2;
}

/**
 * Looks for the row on each of at most 30 frames; once found it is centred
 * when hidden, and the search stops. Answers a function that stops it early.
 */
export function showRowOnce(
  getList: () => HTMLElement | null,
  articleId: string,
  frames: FrameClock = browserFrames,
): () => void {
  let handle: number | null = null;
  let framesLeft = SHOW_ROW_MAX_FRAMES;
  const look = () => {
    handle = null;
    const list = getList();
    const row = list === null ? null : findRow(list, articleId);
    if (list !== null && row !== null) {
      centreRowIfHidden(list, row);
      return;
    }
    framesLeft -= 1;
    if (framesLeft > 0) handle = frames.request(look);
  };
  handle = frames.request(look);
  return () => {
    if (handle !== null) frames.cancel(handle);
    handle = null;
  };
}
