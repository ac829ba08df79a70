// The space's invite link: created on the server and put on the clipboard
// inside the user's click, or regenerated (old links stop working).
import { useState } from "react";

import { useApp } from "../app";
import { readText } from "../server/jsonRead";
import type { RpcCall } from "../server/rpcCatalogue";
import { useTimedFlag } from "./useTimedFlag";

export interface InviteLinkState {
  busy: boolean;
  /** For 2 s after a successful copy. */
  copied: boolean;
  /** For 2.5 s after a regeneration. */
  regenerated: boolean;
  /** Call straight from the click handler: the clipboard write starts inside the gesture. */
  copy: () => void;
  regenerate: () => Promise<void>;
}

export const LINK_COPIED_MS = 2000;
export const LINK_REGENERATED_MS = 2500;

export type InviteLinkType = "friend" | "tenant";

/** The part of the clipboard interface used here. */
export type ClipboardWriter = Pick<Clipboard, "write">;

/**
 * Starts the clipboard write at once, with an item whose text is still on
 * its way from the server: the engine refuses a write that begins after an
 * await once the click is over. Answers whether the link reached the
 * clipboard; an answer without a link leaves the clipboard as it was.
 */
export function copyInviteLink(rpc: RpcCall, type: InviteLinkType, clipboard: ClipboardWriter): Promise<boolean> {
  const link = rpc("createInviteLink", { type }).then((answer) => {
    const url = readText(answer.url);
    if (url === "") throw new Error("invite url 없음");
    return new Blob([url], { type: "text/plain" });
  });
  const failed = (error: unknown) => {
    console.error("Failed to copy invite link:", error);
    return false;
  };
  try {
    return clipboard.write([new ClipboardItem({ "text/plain": link })]).then(() => true, failed);
  } catch (error) {
    // The item was never handed over: its refusal is the one logged here.
    link.catch(() => {});
    return Promise.resolve(failed(error));
  }
}

/** Asks for a new link (the old one stops working); it is not copied. Answers whether the server made one. */
export async function regenerateInviteLink(rpc: RpcCall, type: InviteLinkType): Promise<boolean> {
  try {
    await rpc("createInviteLink", { type, regenerate: true });
    return true;
  } catch (error) {
    console.error("Failed to regenerate invite link:", error);
    return false;
  }
}

export function useInviteLink(personal: boolean): InviteLinkState {
  const { realtime } = useApp().services;
  const [busy, setBusy] = useState(false);
  const [copied, flashCopied] = useTimedFlag(LINK_COPIED_MS);
  const [regenerated, flashRegenerated] = useTimedFlag(LINK_REGENERATED_MS);
  const type: InviteLinkType = personal ? "friend" : "tenant";
  const rpc: RpcCall = (method, params) => realtime.rpc(method, params);

  const copy = () => {
    setBusy(true);
    void copyInviteLink(rpc, type, navigator.clipboard).then((done) => {
      if (done) flashCopied();
      setBusy(false);
    });
  };

  const regenerate = async () => {
    setBusy(true);
    if (await regenerateInviteLink(rpc, type)) flashRegenerated();
    setBusy(false);
  };

  return { busy, copied, regenerated, copy, regenerate };
}
