// What the sidebar needs of the open-chat status: whether consent is given
// (the tab's header buttons), whether the feature is offered, and the NEW
// badge, taken from the stored flag until this run's status arrives.
import { useEffect } from "react";
import { openChatStore, readOpenChatNewFlag, useOpenChatStore } from "../openchat";

export interface OpenChatStatusView {
  agreed: boolean;
  unavailable: boolean;
  showNew: boolean;
}

export function useOpenChatStatus(personal: boolean, userId: string): OpenChatStatusView {
  const state = useOpenChatStore();
  useEffect(() => {
    if (personal) void openChatStore.loadStatus();
  }, [personal, userId]);
  return {
    agreed: state.status?.agreed === true,
    unavailable: state.unavailable,
    showNew: state.status === null ? readOpenChatNewFlag() : state.status.show_new,
  };
}
