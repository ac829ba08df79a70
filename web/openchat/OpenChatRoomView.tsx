// The conversation screen of an open room or DM, driven by its controller:
// header, pinned bar, list, composer, and the dialogs and notices it opens.
import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";

import { copyTextToClipboard } from "../conversation";
import type { OpenChatMessage } from "../server/featureRecords";
import { ConfirmModal } from "../widgets/ConfirmModal";
import type { MessageMenuEntry } from "./contextMenu";
import { MemberSheet, ReportReasonDialog, RoomInfoDialog, type RoomInfoPage } from "./dialogs";
import { MessageContextMenu } from "./MessageContextMenu";
import { imageFiles, OpenChatComposer } from "./OpenChatComposer";
import { OpenChatMessageList, type OpenChatMessageListHandle } from "./OpenChatMessageList";
import type { OpenChatPerson } from "./OpenChatMessageRow";
import { OpenChatPinnedBar } from "./OpenChatPinnedBar";
import { OpenChatRoomHeader } from "./OpenChatRoomHeader";
import { OpenChatViewer } from "./OpenChatViewer";
import type { OpenChatRoomController, OpenChatSelection } from "./types";
import { useOpenChatRoom } from "./useOpenChatRoom";
import { useWindowClickClose } from "./useWindowClickClose";
import "./roomView.css";

export interface OpenChatRoomViewProps {
  roomId: string;
  isDM: boolean;
  onSelect: (selection: OpenChatSelection | null) => void;
  isNarrow: boolean;
}

export function OpenChatRoomView({ roomId, isDM, onSelect, isNarrow }: OpenChatRoomViewProps) {
  const ctl = useOpenChatRoom(roomId, isDM);
  if (ctl === null) return <div className="oc-room" />;
  return <OpenChatRoomScreen ctl={ctl} onSelect={onSelect} isNarrow={isNarrow} />;
}

export interface OpenChatRoomScreenProps {
  ctl: OpenChatRoomController;
  onSelect: (selection: OpenChatSelection | null) => void;
  isNarrow: boolean;
}

type Confirmation = { kind: "leave" } | { kind: "delete"; messageId: string };

interface MenuTarget {
  messageId: string;
  x: number;
  y: number;
}

export function OpenChatRoomScreen({ ctl, onSelect, isNarrow }: OpenChatRoomScreenProps) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState("");
  const [replyTo, setReplyTo] = useState<OpenChatMessage | null>(null);
  const [editing, setEditing] = useState<OpenChatMessage | null>(null);
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const [infoPage, setInfoPage] = useState<RoomInfoPage | null>(null);
  const [person, setPerson] = useState<OpenChatPerson | null>(null);
  const [reporting, setReporting] = useState<OpenChatMessage | null>(null);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  const input = useRef<HTMLTextAreaElement>(null);
  const list = useRef<OpenChatMessageListHandle>(null);
  useWindowClickClose(menu !== null, () => setMenu(null));

  const isOwner = !ctl.isDM && ctl.me?.role === "owner";
  const myId = ctl.me?.member_id ?? null;

  useEffect(() => {
    if (ctl.gone) onSelect(null);
  }, [ctl.gone, onSelect]);

  // The hand-over page opens once, when no room dialog is in the way.
  if (ctl.needsHandOver && infoPage === null) setInfoPage("handOverLeave");
  useEffect(() => {
    if (ctl.needsHandOver && infoPage === "handOverLeave") ctl.clearNeedsHandOver();
  }, [ctl, infoPage]);

  const endReply = () => {
    if (editing !== null) setDraft("");
    setEditing(null);
    setReplyTo(null);
  };

  const submit = () => {
    const text = draft.trim();
    if (text === "") return;
    if (editing !== null) {
      const target = editing;
      setEditing(null);
      setDraft("");
      if (text !== target.content) void ctl.edit(target.id, text);
      return;
    }
    const typed = draft;
    const replyId = replyTo?.id;
    setDraft("");
    setReplyTo(null);
    ctl.stopTyping();
    void ctl.send(text, replyId).then((sent) => {
      // Whatever was typed since stays after the text that failed.
      if (!sent) setDraft((current) => (current === "" ? typed : `${typed}\n${current}`));
    });
  };

  const sendPhotos = (files: File[]) => {
    if (ctl.closed || files.length === 0) return;
    void ctl.sendPhotos(files, replyTo?.id);
    setReplyTo(null);
  };

  const menuMessage = menu === null ? undefined : ctl.items.find((item) => item.id === menu.messageId);

  const runEntry = (message: OpenChatMessage, entry: MessageMenuEntry) => {
    setMenu(null);
    switch (entry) {
      case "unhide":
        void ctl.unhide(message.id);
        return;
      case "reply":
        if (editing !== null) setDraft("");
        setEditing(null);
        setReplyTo(message);
        input.current?.focus();
        return;
      case "copy":
        copyTextToClipboard(message.content);
        return;
      case "pin":
      case "unpin":
        void ctl.togglePin(message.id);
        return;
      case "edit":
        setReplyTo(null);
        setEditing(message);
        setDraft(message.content);
        input.current?.focus();
        return;
      case "delete":
        setConfirmation({ kind: "delete", messageId: message.id });
        return;
      case "hide":
        void ctl.hide(message.id);
        return;
      case "report":
        void ctl.reportBlockedNotice(message.sender_id, message.id).then((already) => {
          if (already !== null) setNotice(already);
          else setReporting(message);
        });
        return;
    }
  };

  const dragOver = (event: DragEvent) => {
    if (ctl.closed || !event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
  };
  const drop = (event: DragEvent) => {
    if (ctl.closed) return;
    event.preventDefault();
    sendPhotos(imageFiles(event.dataTransfer.files));
  };

  const shownNotice = notice ?? ctl.errorText;

  return (
    <div className="oc-room" onDragOver={dragOver} onDrop={drop}>
      <OpenChatRoomHeader
        ctl={ctl}
        isNarrow={isNarrow}
        onBack={() => onSelect(null)}
        onOpenInfo={() => setInfoPage("info")}
        onLeave={() => setConfirmation({ kind: "leave" })}
      />
      {!ctl.isDM && <OpenChatPinnedBar pinned={ctl.pinned} onJump={(id) => list.current?.jumpTo(id)} />}
      <OpenChatMessageList
        ref={list}
        ctl={ctl}
        isOwner={isOwner}
        onMenu={(messageId, x, y) => setMenu({ messageId, x, y })}
        onPerson={(picked) => {
          if (picked.member_id !== myId) setPerson(picked);
        }}
        onOpenMedia={setViewing}
      />
      <OpenChatComposer
        ctl={ctl}
        draft={draft}
        onDraft={setDraft}
        replyTo={replyTo}
        editing={editing}
        onEndReply={endReply}
        onSubmit={submit}
        onPhotos={sendPhotos}
        inputRef={input}
      />
      {menu !== null && menuMessage !== undefined && (
        <MessageContextMenu
          context={{
            message: menuMessage,
            mine: menuMessage.sender_id === myId,
            isOwner,
            isDM: ctl.isDM,
            closed: ctl.closed,
            pinned: ctl.isPinned(menuMessage.id),
          }}
          x={menu.x}
          y={menu.y}
          onReact={(emoji) => {
            setMenu(null);
            void ctl.react(menuMessage.id, emoji);
          }}
          onEntry={(entry) => runEntry(menuMessage, entry)}
        />
      )}
      {infoPage !== null && (
        <RoomInfoDialog
          ctl={ctl}
          initialPage={infoPage}
          onClose={() => setInfoPage(null)}
          onLeft={() => onSelect(null)}
          onNotice={setNotice}
          onOpenDM={(dmId) => onSelect({ kind: "dm", id: dmId })}
        />
      )}
      {person !== null && (
        <MemberSheet
          person={person}
          ctl={ctl}
          onClose={() => setPerson(null)}
          onNotice={setNotice}
          onOpenDM={(dmId) => onSelect({ kind: "dm", id: dmId })}
        />
      )}
      {reporting !== null && (
        <ReportReasonDialog
          onClose={() => setReporting(null)}
          onPick={(reason, detail) => {
            const target = reporting;
            setReporting(null);
            void ctl.report(target.sender_id, target.id, reason, detail).then(setNotice);
          }}
        />
      )}
      {confirmation?.kind === "leave" && (
        <ConfirmModal
          danger
          title={t(ctl.isDM ? "openChat.leaveDMConfirm" : "openChat.leaveConfirm")}
          message={t(ctl.isDM ? "openChat.leaveDMConfirmMessage" : "openChat.leaveConfirmMessage")}
          confirmLabel={t(ctl.isDM ? "openChat.leaveDM" : "openChat.leaveRoom")}
          onConfirm={() =>
            void ctl.leave().then((left) => {
              if (left) onSelect(null);
            })
          }
          onClose={() => setConfirmation(null)}
        />
      )}
      {confirmation?.kind === "delete" && (
        <ConfirmModal
          danger
          message={t("openChat.deleteMessageConfirm")}
          confirmLabel={t("openChat.deleteMessage")}
          onConfirm={() => void ctl.remove(confirmation.messageId)}
          onClose={() => setConfirmation(null)}
        />
      )}
      {shownNotice !== null && ctl.removedNotice === null && (
        <ConfirmModal
          noCancel
          message={shownNotice}
          onConfirm={() => undefined}
          onClose={() => {
            setNotice(null);
            ctl.clearError();
          }}
        />
      )}
      {ctl.removedNotice !== null && (
        <ConfirmModal noCancel message={ctl.removedNotice} onConfirm={() => undefined} onClose={() => onSelect(null)} />
      )}
      {viewing !== null && <OpenChatViewer url={viewing} onClose={() => setViewing(null)} />}
    </div>
  );
}
