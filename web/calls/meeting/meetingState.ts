// The meeting controller's published state, read by the meeting screen.
import type { Meeting, MeetingParticipant } from "../../server/featureRecords";
import type { CallStream } from "../rtc";

export type MeetingPhase = "idle" | "joining" | "waiting" | "connecting" | "live" | "ended" | "denied" | "error";

export interface MeetingPerson {
  id: string;
  name: string;
  avatarUrl: string | null;
  guest: boolean;
  stream: CallStream | null;
  micOn: boolean;
  camOn: boolean;
  speaking: boolean;
}

export interface MeetingState {
  phase: MeetingPhase;
  meeting: Meeting | null;
  myId: string;
  isHost: boolean;
  people: MeetingPerson[];
  pending: MeetingParticipant[];
  localStream: CallStream | null;
  micOn: boolean;
  camOn: boolean;
  mySpeaking: boolean;
  sinkId: string;
  error: string | null;
  errorReason: string | null;
  endReason: string | null;
  startedAt: number | null;
}

export const INITIAL_MEETING_STATE: MeetingState = {
  phase: "idle",
  meeting: null,
  myId: "",
  isHost: false,
  people: [],
  pending: [],
  localStream: null,
  micOn: true,
  camOn: true,
  mySpeaking: false,
  sinkId: "",
  error: null,
  errorReason: null,
  endReason: null,
  startedAt: null,
};

export type JoinRequest = { meetingId: string; myId: string } | { code: string; myId: string };
