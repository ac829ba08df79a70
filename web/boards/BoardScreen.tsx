// The full-window board screen of one channel: the bar with the board
// picker and the management menu, the chosen board's article pane, and the
// board and category managers.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { readList, readTrue } from "../server/jsonRead";
import { normalizeBoard } from "../server/featureRecords";
import type { User } from "../server/records";
import { BoardArticlePane } from "./BoardArticlePane";
import { chooseBoard, mayManageBoards, readStoredBoard, storeBoardChoice } from "./boardChoice";
import { useBoardLink } from "./boardLink";
import { BoardManagerModal } from "./BoardManagerModal";
import { BoardScreenBar } from "./BoardScreenBar";
import { CategoryManagerModal } from "./CategoryManagerModal";
import type { Board } from "./types";
import "./BoardScreen.css";

export interface BoardScreenProps {
  channelId: string;
  channelName: string;
  /** A ready image address (the channel picture's thumbnail), or nothing. */
  channelAvatarUrl?: string;
  isSelfChannel: boolean;
  currentUser: User;
  onClose: () => void;
}

interface ChannelBoards {
  channelId: string;
  boards: Board[];
  canCreate: boolean;
  chosenId: string;
  /** An answer came (the empty state is not shown before it). */
  settled: boolean;
}

const nothingYet = (channelId: string): ChannelBoards => ({
  channelId,
  boards: [],
  canCreate: false,
  chosenId: "",
  settled: false,
});

export function BoardScreen({
  channelId,
  channelName,
  channelAvatarUrl,
  isSelfChannel,
  currentUser,
  onClose,
}: BoardScreenProps) {
  const { t } = useTranslation();
  const link = useBoardLink();
  const [shown, setShown] = useState<ChannelBoards>(() => nothingYet(channelId));
  const [boardManagerOpen, setBoardManagerOpen] = useState(false);
  const [categoryManagerOpen, setCategoryManagerOpen] = useState(false);
  const [categoryVersion, setCategoryVersion] = useState(0);
  // What a load reads as "the current choice"; also the newest load's number, so an older answer is dropped.
  const current = useRef(shown);
  useLayoutEffect(() => {
    current.current = shown;
  });
  const loadSerial = useRef(0);

  // Another channel's boards and choice never carry over.
  const state = shown.channelId === channelId ? shown : nothingYet(channelId);

  const loadBoards = useCallback(async () => {
    const serial = ++loadSerial.current;
    try {
      const answer = await link.rpc("getBoards", { channel_id: channelId });
      if (serial !== loadSerial.current) return;
      const boards = readList(answer.boards, normalizeBoard);
      const before = current.current.channelId === channelId ? current.current.chosenId : "";
      const chosenId = chooseBoard(boards, before, readStoredBoard(channelId));
      if (chosenId !== "") storeBoardChoice(channelId, chosenId);
      setShown({ channelId, boards, canCreate: readTrue(answer.can_create), chosenId, settled: true });
    } catch (error) {
      if (serial !== loadSerial.current) return;
      console.error("getBoards failed", error);
      // Keeps what it had; only the first failure turns "loading" into the empty state.
      setShown((was) =>
        was.channelId === channelId ? { ...was, settled: true } : { ...nothingYet(channelId), settled: true },
      );
    }
  }, [link, channelId]);

  useEffect(() => {
    void loadBoards();
  }, [loadBoards]);

  const choose = (boardId: string) => {
    storeBoardChoice(channelId, boardId);
    setShown((was) => ({ ...was, chosenId: boardId }));
  };

  const { boards, chosenId, canCreate } = state;
  const canManage = mayManageBoards(boards, chosenId, canCreate);
  const chosen = boards.find((board) => board.id === chosenId);

  return (
    <div className="board-screen-overlay">
      <div className="board-screen">
        <BoardScreenBar
          channelName={channelName}
          channelAvatarUrl={channelAvatarUrl}
          boards={boards}
          chosenId={chosenId}
          canManage={canManage}
          onChoose={choose}
          onClose={onClose}
          onOpenBoardManager={() => setBoardManagerOpen(true)}
          onOpenCategoryManager={() => setCategoryManagerOpen(true)}
        />
        <div className="board-screen-body">
          {chosen !== undefined ? (
            <BoardArticlePane
              key={chosen.id}
              currentUser={currentUser}
              boardId={chosen.id}
              categoryVersion={categoryVersion}
              canManage={canManage}
              isSelfChannel={isSelfChannel}
            />
          ) : (
            state.settled && (
              <div className="board-empty-state">
                <div className="board-empty-state-icon">📋</div>
                <div className="board-empty-state-title">{t("board.noBoards")}</div>
                <div className="board-empty-state-desc">
                  {canCreate ? t("board.noBoardsDesc") : t("board.noBoardsDescMember")}
                </div>
                {canCreate && (
                  <button type="button" className="board-empty-state-add" onClick={() => setBoardManagerOpen(true)}>
                    {t("board.addBoard")}
                  </button>
                )}
              </div>
            )
          )}
        </div>
      </div>
      {categoryManagerOpen && chosen !== undefined && (
        <CategoryManagerModal
          boardId={chosen.id}
          boardName={chosen.name}
          onClose={() => {
            setCategoryManagerOpen(false);
            setCategoryVersion((version) => version + 1);
          }}
        />
      )}
      {boardManagerOpen && (
        <BoardManagerModal
          channelId={channelId}
          onClose={() => setBoardManagerOpen(false)}
          onChanged={() => void loadBoards()}
        />
      )}
    </div>
  );
}
