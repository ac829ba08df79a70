/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// The user's side of a group meeting through the server's forwarding unit:
// join, wait, publish, pull, the roster, speaking and reconciliation.
import { INITIAL_MEETING_STATE, type JoinRequest, type MeetingState } from "./meetingState";

type Listener = (state: MeetingState) => void;

export class MeetingManager {
  getState(): MeetingState {
    return INITIAL_MEETING_STATE;
  }
  subscribe(listener: Listener): () => void {
    listener(this.getState());
    return () => {};
  }
  join(_request: JoinRequest): Promise<void> {
    return Promise.resolve();
  }
  leave(): Promise<void> {
    return Promise.resolve();
  }
  dismiss(): void {}
  toggleMic(): void {}
  toggleCam(): void {}
  admit(_participantId: string, _admit: boolean): Promise<void> {
    return Promise.resolve();
  }
  invite(_userIds: string[]): Promise<void> {
    return Promise.resolve();
  }
  setSinkId(_deviceId: string): void {}
}

export const meetingManager = new MeetingManager();
