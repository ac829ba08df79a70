// The full-window overlay of a group meeting: notice cards while joining,
// waiting or after the end; otherwise the top bar, the host's admission
// list, the grid of tiles and the control row. Minimised, it stays mounted
// (media keeps flowing) behind a slim bar at the top of the window.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";

import { copyTextToClipboard } from "../../conversation";
import type { User } from "../../server/records";
import { audioOutputMode } from "./audioOutput";
import { AudioOutputControl } from "./AudioOutputControl";
import { InviteToMeetingDialog } from "./InviteToMeetingDialog";
import { MeetingControl } from "./MeetingControl";
import { formatElapsed, initialOf, meetingLink } from "./meetingFormat";
import {
  CameraIcon,
  CameraOffIcon,
  CopyIcon,
  InviteIcon,
  LeaveIcon,
  MicIcon,
  MicOffIcon,
  MinimizeIcon,
} from "./meetingIcons";
import { meetingManager, type MeetingManager } from "./meetingManager";
import { MeetingMiniBar } from "./MeetingMiniBar";
import { MeetingNotice } from "./MeetingNotice";
import { elapsedSeconds, useLiveVideo, useScreenWakeLock, useSecondClock } from "./meetingScreenHooks";
import "./MeetingScreen.css";
import type { MeetingPerson, MeetingState } from "./meetingState";
import { MeetingTile } from "./MeetingTile";

/** What the screen uses of the meeting controller. */
export type MeetingControls = Pick<
  MeetingManager,
  "getState" | "subscribe" | "leave" | "dismiss" | "toggleMic" | "toggleCam" | "admit" | "invite" | "setSinkId"
>;

export interface MeetingScreenProps {
  currentUser: User;
  onClose: () => void;
  /** The process's meeting controller unless a test gives another. */
  manager?: MeetingControls;
}

const COPIED_SHOWN_MS = 1500;

function useMeetingState(manager: MeetingControls): MeetingState {
  const subscribe = useCallback((changed: () => void) => manager.subscribe(() => changed()), [manager]);
  const getState = useCallback(() => manager.getState(), [manager]);
  return useSyncExternalStore(subscribe, getState);
}

type View = "notice" | "meeting";

function viewOf(state: MeetingState): View {
  return state.phase === "idle" || state.phase === "connecting" || state.phase === "live" ? "meeting" : "notice";
}

export function MeetingScreen({ currentUser, onClose, manager = meetingManager }: MeetingScreenProps) {
  const { t } = useTranslation();
  const state = useMeetingState(manager);
  const [outputMode] = useState(() => audioOutputMode());
  const [inviteOpen, setInviteOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const [minimised, setMinimised] = useState(false);
  const [resumeKey, setResumeKey] = useState(0);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const now = useSecondClock(state.startedAt !== null);
  useScreenWakeLock(state.phase === "live");
  useEffect(
    () => () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const { meeting } = state;
  const title = meeting !== null && meeting.title !== "" ? meeting.title : t("meeting.untitled");
  const headCount = 1 + state.people.length;
  const elapsed = formatElapsed(elapsedSeconds(state.startedAt, now));
  const view = viewOf(state);
  // A meeting that ends while minimised shows its notice at once.
  const hidden = minimised && view === "meeting";

  const leave = () => {
    void manager.leave();
    onClose();
  };

  const copyCode = () => {
    if (meeting === null) return;
    copyTextToClipboard(`${meeting.code_display}\n${meetingLink(meeting.code)}`);
    setCopied(true);
    if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_SHOWN_MS);
  };

  const restore = () => {
    setMinimised(false);
    setResumeKey((key) => key + 1);
  };

  const excludeIds = [
    currentUser.id,
    ...(meeting?.participants.map((participant) => participant.id) ?? []),
    ...state.people.map((person) => person.id),
  ];

  return (
    <>
      <div className={hidden ? "meeting-overlay minimised" : "meeting-overlay"} aria-hidden={hidden}>
        {view === "notice" ? (
          <div className="meeting-notice-area">
            <MeetingNotice
              state={state}
              title={title}
              onDismiss={() => {
                manager.dismiss();
                onClose();
              }}
              onCancel={leave}
            />
          </div>
        ) : (
          <>
            <div className="meeting-top-bar">
              <button
                type="button"
                className="meeting-icon-button"
                title={t("meeting.minimize")}
                onClick={() => setMinimised(true)}
              >
                <MinimizeIcon />
              </button>
              <div className="meeting-heading">
                <div className="meeting-title">{title}</div>
                <div className="meeting-meta">
                  {elapsed} · {t("meeting.participantCount", { count: headCount })}
                  {meeting !== null && ` / ${meeting.max_participants}`}
                </div>
              </div>
              {meeting !== null && (
                <button type="button" className="meeting-code-chip" title={t("meeting.copyCode")} onClick={copyCode}>
                  <CopyIcon size={14} />
                  {copied ? t("meeting.copied") : meeting.code_display}
                </button>
              )}
              <button
                type="button"
                className="meeting-icon-button"
                title={t("meeting.invite")}
                onClick={() => meeting !== null && setInviteOpen(true)}
              >
                <InviteIcon />
              </button>
            </div>
            {state.isHost && state.pending.length > 0 && (
              <div className="meeting-admission">
                {state.pending.map((entry) => (
                  <div key={entry.id} className="meeting-admission-row">
                    <span className="meeting-admission-initial">{initialOf(entry.display_name)}</span>
                    <span className="meeting-admission-text">
                      <span className="meeting-admission-name">
                        {entry.display_name}
                        {entry.guest && ` (${t("meeting.guest")})`}
                      </span>
                      <span className="meeting-admission-line">{t("meeting.requestedToJoin")}</span>
                    </span>
                    <button
                      type="button"
                      className="meeting-admission-deny"
                      onClick={() => void manager.admit(entry.id, false)}
                    >
                      {t("meeting.deny")}
                    </button>
                    <button
                      type="button"
                      className="meeting-admission-admit"
                      onClick={() => void manager.admit(entry.id, true)}
                    >
                      {t("meeting.admit")}
                    </button>
                  </div>
                ))}
              </div>
            )}
            <TileGrid state={state} currentUser={currentUser} resumeKey={resumeKey} />
            <div className="meeting-controls">
              <MeetingControl
                label={t("meeting.mic")}
                on={state.micOn}
                icon={state.micOn ? <MicIcon /> : <MicOffIcon />}
                onClick={() => manager.toggleMic()}
              />
              <MeetingControl
                label={t("meeting.camera")}
                on={state.camOn}
                icon={state.camOn ? <CameraIcon /> : <CameraOffIcon />}
                onClick={() => manager.toggleCam()}
              />
              {outputMode !== "none" && (
                <AudioOutputControl
                  mode={outputMode}
                  phase={state.phase}
                  sinkId={state.sinkId}
                  onSelectSink={(id) => manager.setSinkId(id)}
                />
              )}
              <MeetingControl label={t("meeting.copyCode")} on icon={<CopyIcon />} onClick={copyCode} />
              <MeetingControl label={t("meeting.leave")} on danger icon={<LeaveIcon />} onClick={leave} />
            </div>
          </>
        )}
      </div>
      {hidden && <MeetingMiniBar title={title} elapsed={elapsed} headCount={headCount} onRestore={restore} />}
      {inviteOpen && meeting !== null && (
        <InviteToMeetingDialog
          currentUser={currentUser}
          tenantId={meeting.tenant_id}
          excludeIds={excludeIds}
          onClose={() => setInviteOpen(false)}
          onInvite={async (ids) => {
            await manager.invite(ids);
            setInviteOpen(false);
          }}
        />
      )}
    </>
  );
}

function TileGrid({ state, currentUser, resumeKey }: { state: MeetingState; currentUser: User; resumeKey: number }) {
  const { t } = useTranslation();
  const count = 1 + state.people.length;
  const columns = count === 1 ? 1 : 2;
  const rows = Math.ceil(count / columns);
  return (
    <div
      className="meeting-grid"
      style={{
        gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
        gridTemplateRows: `repeat(${rows}, minmax(0, 1fr))`,
      }}
    >
      <MeetingTile
        name={t("meeting.me")}
        avatarUrl={currentUser.avatar_url}
        stream={state.localStream}
        camOn={state.camOn}
        micOn={state.micOn}
        speaking={state.mySpeaking}
        mirrored
        muted
        sinkId=""
        resumeKey={resumeKey}
      />
      {state.people.map((person) => (
        <PersonTile key={person.id} person={person} sinkId={state.sinkId} resumeKey={resumeKey} />
      ))}
    </div>
  );
}

function PersonTile({ person, sinkId, resumeKey }: { person: MeetingPerson; sinkId: string; resumeKey: number }) {
  const { t } = useTranslation();
  const liveVideo = useLiveVideo(person.stream);
  return (
    <MeetingTile
      name={person.guest ? `${person.name} (${t("meeting.guest")})` : person.name}
      avatarUrl={person.avatarUrl}
      stream={person.stream}
      camOn={person.camOn && liveVideo}
      micOn={person.micOn}
      speaking={person.speaking}
      mirrored={false}
      muted={false}
      sinkId={sinkId}
      resumeKey={resumeKey}
    />
  );
}
