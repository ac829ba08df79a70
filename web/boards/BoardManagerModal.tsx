// Adding, renaming and deleting a channel's boards. Deleting a board that
// holds articles asks for its name to be typed, since everything in it goes.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { normalizeBoard } from "../server/featureRecords";
import { readList } from "../server/jsonRead";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { PromptModal } from "../widgets/PromptModal";
import { useBoardLink } from "./boardLink";
import { ManagerFrame } from "./ManagerFrame";
import type { Board } from "./types";
import { useServerList } from "./useServerList";

export interface BoardManagerModalProps {
  channelId: string;
  onClose: () => void;
  /** After every change, so the screen reloads its boards. */
  onChanged: () => void;
}

type NamePrompt = { mode: "add" } | { mode: "rename"; board: Board };

export function BoardManagerModal({ channelId, onClose, onChanged }: BoardManagerModalProps) {
  const { t } = useTranslation();
  const { rpc } = useBoardLink();
  const [prompt, setPrompt] = useState<NamePrompt | null>(null);
  const [deleting, setDeleting] = useState<Board | null>(null);
  // One change at a time: a second Enter while the first call runs does nothing.
  const busy = useRef(false);

  const fetchBoards = useCallback(
    async () => readList((await rpc("getBoards", { channel_id: channelId })).boards, normalizeBoard),
    [rpc, channelId],
  );
  const { items: boards, reload: load } = useServerList(fetchBoards, "getBoards failed");

  const submitName = async (target: NamePrompt, name: string) => {
    if (busy.current) return;
    busy.current = true;
    try {
      if (target.mode === "add") await rpc("createBoard", { channel_id: channelId, name });
      else await rpc("updateBoard", { board_id: target.board.id, name });
      setPrompt(null);
      await load();
      onChanged();
    } catch (error) {
      console.error("board submit failed", error);
      window.alert(t("board.operationFailed"));
    } finally {
      busy.current = false;
    }
  };

  const remove = async (board: Board) => {
    try {
      await rpc("deleteBoard", { board_id: board.id });
      await load();
      onChanged();
    } catch (error) {
      console.error("deleteBoard failed", error);
      window.alert(t("common.deleteFailed"));
    }
  };

  const rows = boards.map((board) => (
    <div key={board.id} className="board-category-row board-manage-row" data-board-id={board.id}>
      <button
        type="button"
        className="board-category-name"
        title={t("board.rename")}
        onClick={() => setPrompt({ mode: "rename", board })}
      >
        {board.name}
      </button>
      <span className="board-manage-count">{board.article_count}</span>
      <button type="button" className="board-category-delete" onClick={() => setDeleting(board)}>
        {t("common.delete")}
      </button>
    </div>
  ));

  return (
    <ManagerFrame
      title={t("board.manageBoard")}
      countText={t("board.boardCount", { count: boards.length })}
      onAdd={() => setPrompt({ mode: "add" })}
      onClose={onClose}
      rows={rows}
      emptyText={t("board.noBoards")}
    >
      {prompt !== null && (
        <PromptModal
          title={prompt.mode === "add" ? t("board.newBoard") : t("board.renameBoard")}
          placeholder={t("board.boardNamePlaceholder")}
          defaultValue={prompt.mode === "rename" ? prompt.board.name : ""}
          onSubmit={(name) => void submitName(prompt, name)}
          onClose={() => setPrompt(null)}
        />
      )}
      {deleting !== null && (
        <ConfirmModal
          title={t("board.deleteBoard")}
          message={t("board.deleteBoardConfirm", { name: deleting.name })}
          confirmLabel={t("common.delete")}
          danger
          requireText={deleting.article_count > 0 ? deleting.name.trim() : undefined}
          requireTextHintKey="board.typeNameToConfirm"
          onConfirm={() => void remove(deleting)}
          onClose={() => setDeleting(null)}
        />
      )}
    </ManagerFrame>
  );
}
