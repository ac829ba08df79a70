// What the header's "create room" asks for: the status is read again (the
// user may have verified a phone since), then either the create dialog or,
// without a verified phone, the notice that leads to the verification.
import { useEffect, useState } from "react";

import type { OpenChatModalRequest } from "./OpenChatSidebar";
import { getOpenChatState, openChatStore } from "./store";

export interface CreateRoomGate {
  dialogOpen: boolean;
  phoneNotice: boolean;
  closePhoneNotice: () => void;
}

export function useCreateRoomGate(
  modal: OpenChatModalRequest,
  statusLoaded: boolean,
  onModalChange: (modal: OpenChatModalRequest) => void,
): CreateRoomGate {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [phoneNotice, setPhoneNotice] = useState(false);
  const asked = modal === "create" && statusLoaded;
  // A later request checks the status again before the dialog shows.
  const [wasAsked, setWasAsked] = useState(asked);
  if (asked !== wasAsked) {
    setWasAsked(asked);
    if (!asked) setDialogOpen(false);
  }

  useEffect(() => {
    if (!asked) return;
    let current = true;
    void openChatStore.loadStatus().then(() => {
      if (!current) return;
      if (getOpenChatState().status?.phone_verified === true) {
        setDialogOpen(true);
        return;
      }
      onModalChange(null);
      setPhoneNotice(true);
    });
    return () => {
      current = false;
    };
  }, [asked, onModalChange]);

  return { dialogOpen, phoneNotice, closePhoneNotice: () => setPhoneNotice(false) };
}
