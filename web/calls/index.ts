// Calls and meetings: one-to-one calls, group meetings and their screens.
export { callManager } from "./callManager";
export { callSeams } from "./callSeams";
export { CallScreenHost } from "./CallScreenHost";
export type { CallState, CurrentCall } from "./callState";
export { meetingManager } from "./meeting/meetingManager";
export { meetingSeams } from "./meeting/meetingSeams";
export { MeetingScreenHost } from "./meeting/MeetingScreenHost";
export type { MeetingPerson, MeetingState } from "./meeting/meetingState";
export { forgetIceServers } from "./iceServers";
