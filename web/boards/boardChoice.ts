// Which of a channel's boards the screen shows, which one it shows again
// next time, and whether the user may manage them.
import type { Board } from "./types";

/** localStorage: followed by the channel id, the id of the board last shown for that channel. */
export const BOARD_CHOICE_KEY = "boardContainerId_";

/**
 * The board to show: the current one while it still exists, else the one
 * stored for the channel, else the default board, else the first; "" when
 * there are no boards.
 */
export function chooseBoard(boards: readonly Board[], currentId: string, storedId: string | null): string {
  const exists = (id: string | null): id is string => id !== null && id !== "" && boards.some((b) => b.id === id);
  if (exists(currentId)) return currentId;
  if (exists(storedId)) return storedId;
  return (boards.find((board) => board.is_default) ?? boards[0])?.id ?? "";
}

/** The chosen board's right, else the first board's; without boards, the right to create one. */
export function mayManageBoards(boards: readonly Board[], chosenId: string, canCreate: boolean): boolean {
  if (boards.length === 0) return canCreate;
  const chosen = boards.find((board) => board.id === chosenId) ?? boards[0];
  return chosen?.can_manage ?? false;
}

export function readStoredBoard(channelId: string): string | null {
  try {
    return localStorage.getItem(BOARD_CHOICE_KEY + channelId);
  } catch {
    return null;
  }
}

export function storeBoardChoice(channelId: string, boardId: string): void {
  try {
    localStorage.setItem(BOARD_CHOICE_KEY + channelId, boardId);
  } catch {
    // Without storage the choice only lasts while the screen is open.
  }
}
