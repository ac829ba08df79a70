// The board screen's top bar: close, the channel, the board picker and,
// for users who may manage boards, the management menu.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import type { Board } from "./types";
import { useOutsidePress } from "./useOutsidePress";

export interface BoardScreenBarProps {
  channelName: string;
  channelAvatarUrl?: string;
  boards: Board[];
  chosenId: string;
  canManage: boolean;
  onChoose: (boardId: string) => void;
  onClose: () => void;
  onOpenBoardManager: () => void;
  onOpenCategoryManager: () => void;
}

export function BoardScreenBar(props: BoardScreenBarProps) {
  const { t } = useTranslation();
  const { boards, canManage } = props;
  return (
    <div className="board-screen-bar">
      <button type="button" className="board-screen-close" title={t("common.close")} onClick={props.onClose}>
        ✕
      </button>
      <div className="board-screen-channel">
        {props.channelAvatarUrl !== undefined && props.channelAvatarUrl !== "" ? (
          <img className="board-screen-channel-avatar" src={props.channelAvatarUrl} alt="" />
        ) : (
          <span className="board-screen-channel-avatar placeholder" aria-hidden="true">
            {Array.from(props.channelName)[0] ?? ""}
          </span>
        )}
        <span className="board-screen-channel-name">{props.channelName}</span>
      </div>
      {boards.length > 0 && <BoardPicker {...props} />}
      {canManage && boards.length > 0 && (
        <BoardManageMenu
          hasChosenBoard={props.chosenId !== ""}
          onOpenBoardManager={props.onOpenBoardManager}
          onOpenCategoryManager={props.onOpenCategoryManager}
        />
      )}
    </div>
  );
}

function BoardPicker({ boards, chosenId, canManage, onChoose, onOpenBoardManager }: BoardScreenBarProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const own = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(own, open, close);
  const chosen = boards.find((board) => board.id === chosenId);

  return (
    <div className="board-screen-picker-anchor" ref={own}>
      <button
        type="button"
        className="board-screen-title"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="board-screen-title-name">{chosen?.name ?? t("common.board")}</span>
        <span className="board-screen-caret">▾</span>
      </button>
      {open && (
        <div className="board-screen-picker" role="listbox">
          {boards.map((board) => {
            const selected = board.id === chosenId;
            return (
              <button
                key={board.id}
                type="button"
                role="option"
                aria-selected={selected}
                className={selected ? "board-screen-picker-item selected" : "board-screen-picker-item"}
                onClick={() => {
                  onChoose(board.id);
                  close();
                }}
              >
                {selected ? `${board.name} ✓` : board.name}
              </button>
            );
          })}
          {canManage && (
            <>
              <div className="board-screen-picker-divider" />
              <button
                type="button"
                className="board-screen-picker-item add"
                onClick={() => {
                  close();
                  onOpenBoardManager();
                }}
              >
                ➕ {t("board.addBoard")}
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}

interface BoardManageMenuProps {
  hasChosenBoard: boolean;
  onOpenBoardManager: () => void;
  onOpenCategoryManager: () => void;
}

function BoardManageMenu({ hasChosenBoard, onOpenBoardManager, onOpenCategoryManager }: BoardManageMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const own = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(own, open, close);
  const pick = (action: () => void) => () => {
    close();
    action();
  };

  return (
    <div className="board-screen-manage" ref={own}>
      <button
        type="button"
        className="board-screen-manage-btn"
        title={t("board.manageBoard")}
        aria-label={t("board.manageBoard")}
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        ⚙️
      </button>
      {open && (
        <div className="board-screen-manage-menu" role="menu">
          <button type="button" role="menuitem" className="board-screen-manage-item" onClick={pick(onOpenBoardManager)}>
            📋 {t("board.manageBoard")}
          </button>
          {hasChosenBoard && (
            <button
              type="button"
              role="menuitem"
              className="board-screen-manage-item"
              onClick={pick(onOpenCategoryManager)}
            >
              🏷️ {t("board.manageCategories")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
