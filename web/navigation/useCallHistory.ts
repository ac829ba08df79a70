// The calls tab's data: the call logs and the meetings of the current space,
// loaded when the tab is shown or the space changes while it is shown, and
// the meetings again when the server says they changed. The lists live in
// the sidebar, so they stay while the user is on another tab.
import { useEffect, useRef, useState } from "react";

import { useApp } from "../app";
import { normalizeCallLog, normalizeMeetingSummary, type CallLog, type MeetingSummary } from "../server/featureRecords";
import { readList } from "../server/jsonRead";
import { PERSONAL_TENANT_ID } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { createAnswerGate } from "./latestAnswer";

const CALL_LOG_LIMIT = 30;

/** What the loaders have shown, each list with the space it belongs to. */
export interface CallHistoryState {
  callLogs: CallLog[];
  callLogsSpace: string | null;
  callLogsLoading: boolean;
  live: MeetingSummary[];
  recent: MeetingSummary[];
  meetingsSpace: string | null;
}

export const EMPTY_CALL_HISTORY: CallHistoryState = {
  callLogs: [],
  callLogsSpace: null,
  callLogsLoading: false,
  live: [],
  recent: [],
  meetingsSpace: null,
};

/** The tab's lists for the current space. */
export interface CallHistoryView {
  callLogs: CallLog[];
  callLogsLoading: boolean;
  live: MeetingSummary[];
  recent: MeetingSummary[];
}

/**
 * Lists loaded for another space are not shown: after a switch made on
 * another tab, the previous space's calls must not show until the new
 * ones arrive.
 */
export function callHistoryFor(state: CallHistoryState, space: string): CallHistoryView {
  const logsHere = state.callLogsSpace === space;
  const meetingsHere = state.meetingsSpace === space;
  return {
    callLogs: logsHere ? state.callLogs : [],
    callLogsLoading: state.callLogsLoading,
    live: meetingsHere ? state.live : [],
    recent: meetingsHere ? state.recent : [],
  };
}

export interface CallHistoryLoaderDeps {
  rpc: RpcCall;
  /** The space on screen now, read again when an answer arrives. */
  currentSpace(): string;
  update(change: Partial<CallHistoryState>): void;
}

export interface CallHistoryLoaders {
  loadCallLogs(): Promise<void>;
  loadMeetings(): Promise<void>;
}

/**
 * Each loader remembers the space it asked for and drops an answer that
 * arrives after the user moved to another one; of two requests of one kind
 * only the later one's answer is shown, whichever arrives first.
 */
export function createCallHistoryLoaders(deps: CallHistoryLoaderDeps): CallHistoryLoaders {
  // The call logs' gate knows only which request is latest: an answer for a
  // space left meanwhile still ends its own loading line.
  const callLogsGate = createAnswerGate();
  const meetingsGate = createAnswerGate(() => deps.currentSpace());

  async function loadCallLogs(): Promise<void> {
    const space = deps.currentSpace();
    const ticket = callLogsGate.begin(space);
    deps.update({ callLogsLoading: true });
    let callLogs: CallLog[];
    try {
      const answer = await deps.rpc("getCallLogs", { limit: CALL_LOG_LIMIT, tenant_id: space });
      callLogs = readList(answer.call_logs, normalizeCallLog);
    } catch (error) {
      console.error("Failed to load call logs:", error);
      callLogs = [];
    }
    // A later request owns the list and the loading flag.
    if (!ticket.current()) return;
    if (deps.currentSpace() !== space) deps.update({ callLogsLoading: false });
    else deps.update({ callLogs, callLogsSpace: space, callLogsLoading: false });
  }

  async function loadMeetings(): Promise<void> {
    const space = deps.currentSpace();
    const ticket = meetingsGate.begin(space);
    let answer;
    try {
      answer = await deps.rpc("listMeetings", { tenant_id: space === PERSONAL_TENANT_ID ? "" : space });
    } catch (error) {
      // The lists shown stay as they were.
      console.error("Failed to load meetings:", error);
      return;
    }
    if (!ticket.current()) return;
    deps.update({
      live: readList(answer.live, normalizeMeetingSummary),
      recent: readList(answer.recent, normalizeMeetingSummary),
      meetingsSpace: space,
    });
  }

  return { loadCallLogs, loadMeetings };
}

/** Pushes after which the meetings in progress and the recent ones are asked for again. */
const MEETING_RELOAD_PUSHES: ReadonlySet<string> = new Set(["meeting.list_changed", "meeting.ended"]);

/** The calls tab's lists, held by the sidebar; `active` is true while the calls tab is shown. */
export function useCallHistory(currentSpace: string, active: boolean): CallHistoryView {
  const { realtime } = useApp().services;
  const [state, setState] = useState<CallHistoryState>(EMPTY_CALL_HISTORY);
  const spaceRef = useRef(currentSpace);
  const activeRef = useRef(active);

  // Declared first: the effects below, and every answer, read the space now shown.
  useEffect(() => {
    spaceRef.current = currentSpace;
    activeRef.current = active;
  }, [currentSpace, active]);

  const loadersRef = useRef<CallHistoryLoaders | null>(null);

  // The loaders and the push subscription live as long as the sidebar.
  useEffect(() => {
    const loaders = createCallHistoryLoaders({
      rpc: (method, params) => realtime.rpc(method, params),
      currentSpace: () => spaceRef.current,
      update: (change) => setState((previous) => ({ ...previous, ...change })),
    });
    loadersRef.current = loaders;
    return realtime.onPush((frame) => {
      if (activeRef.current && MEETING_RELOAD_PUSHES.has(frame.type)) void loaders.loadMeetings();
    });
  }, [realtime]);

  useEffect(() => {
    const loaders = loadersRef.current;
    if (!active || loaders === null) return;
    void loaders.loadCallLogs();
    void loaders.loadMeetings();
  }, [active, currentSpace, realtime]);

  return callHistoryFor(state, currentSpace);
}
