// The composer's "+" button and its menu: photos and videos, the camera,
// files, a poll or checklist, and the scheduled send. Entries whose screen
// or device is missing are not offered; any mouse press outside closes it.
import clsx from "clsx";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

export type AttachChoice = "photo" | "camera" | "file" | "poll" | "checklist" | "schedule";

const LABEL_KEYS: Record<AttachChoice, string> = {
  photo: "chatArea.photo",
  camera: "chatArea.camera",
  file: "common.file",
  poll: "chatArea.poll",
  checklist: "checklist.label",
  schedule: "chatArea.scheduleSend",
};

export interface AttachOffer {
  hasCamera: boolean;
  canPoll: boolean;
  canChecklist: boolean;
  canSchedule: boolean;
}

/** The entries offered, in their order. */
export function attachChoices(offer: AttachOffer): AttachChoice[] {
  const choices: AttachChoice[] = ["photo"];
  if (offer.hasCamera) choices.push("camera");
  choices.push("file");
  if (offer.canPoll) choices.push("poll");
  if (offer.canChecklist) choices.push("checklist");
  if (offer.canSchedule) choices.push("schedule");
  return choices;
}

export interface AttachMenuProps {
  disabled: boolean;
  choices: readonly AttachChoice[];
  onChoose: (choice: AttachChoice) => void;
}

export function AttachMenu({ disabled, choices, onChoose }: AttachMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  // A send that starts closes it.
  if (disabled && open) setOpen(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    const close = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !wrapRef.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);
  const choose = (choice: AttachChoice) => {
    setOpen(false);
    onChoose(choice);
  };
  return (
    <div className="attach-wrap" ref={wrapRef}>
      <button
        type="button"
        className={clsx("attach-button", open && "active")}
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen(!open)}
      >
        +
      </button>
      {open && (
        <div className="attach-menu" role="menu">
          {choices.map((choice) => (
            <button
              key={choice}
              type="button"
              role="menuitem"
              className={clsx("attach-menu-item", `attach-${choice}`)}
              onClick={() => choose(choice)}
            >
              {t(LABEL_KEYS[choice])}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
