// The people the user may pick in a space: friends in the personal space,
// the other members in a workspace.
import { useEffect, useState } from "react";

import { useApp } from "../app";
import type { User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { loadCandidates } from "./candidates";
import { useAnswerGate, type AnswerTicket } from "./latestAnswer";

export interface ContactCandidates {
  contacts: User[];
  loading: boolean;
}

interface LoadedCandidates {
  /** Whose and which space's people these are. */
  owner: string;
  contacts: User[];
}

const NONE: User[] = [];

function ownerKey(myId: string, tenantId: string): string {
  return `${myId}\n${tenantId}`;
}

export interface CandidateLoadOptions {
  /** Nothing is asked for while false. */
  active?: boolean;
  /** A new value asks again (a dialog loading each time a mode is entered). */
  reloadKey?: string;
}

interface CandidateRequest {
  rpc: RpcCall;
  ticket: AnswerTicket;
  myId: string;
  tenantId: string;
  setLoaded: (loaded: LoadedCandidates) => void;
  setLoading: (loading: boolean) => void;
}

/** One load: only a current ticket's answer lands, and a failure keeps what is shown. */
function requestCandidates({ rpc, ticket, myId, tenantId, setLoaded, setLoading }: CandidateRequest): void {
  setLoading(true);
  const owner = ownerKey(myId, tenantId);
  loadCandidates(rpc, myId, tenantId).then(
    (contacts) => {
      if (!ticket.current()) return;
      setLoaded({ owner, contacts });
      setLoading(false);
    },
    (error: unknown) => {
      console.error("Failed to load contacts:", error);
      // A later request owns the loading flag.
      if (ticket.current()) setLoading(false);
    },
  );
}

/**
 * Loads the candidates of `tenantId` whenever the user, the space or the
 * reload key changes. Only the latest request's answer lands, and only while
 * the space is the same; a failure keeps the list shown. The list loaded for
 * another user or space is never shown as this one's: picking someone of the
 * space just left would create the room in the wrong place.
 */
export function useCandidates(
  currentUser: User,
  tenantId: string,
  { active = true, reloadKey = "" }: CandidateLoadOptions = {},
): ContactCandidates {
  const { realtime } = useApp().services;
  const gate = useAnswerGate(tenantId);
  const [loaded, setLoaded] = useState<LoadedCandidates | null>(null);
  const [loading, setLoading] = useState(false);
  const myId = currentUser.id;

  useEffect(() => {
    if (!active) return;
    requestCandidates({
      rpc: (method, params) => realtime.rpc(method, params),
      ticket: gate.begin(tenantId),
      myId,
      tenantId,
      setLoaded,
      setLoading,
    });
  }, [active, gate, myId, realtime, reloadKey, tenantId]);

  const shown = loaded !== null && loaded.owner === ownerKey(myId, tenantId) ? loaded.contacts : NONE;
  return { contacts: shown, loading };
}

export function useContactCandidates(currentUser: User, tenantId: string): ContactCandidates {
  return useCandidates(currentUser, tenantId);
}
