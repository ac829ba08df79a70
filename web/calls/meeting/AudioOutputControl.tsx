// The control row's choice of where remote voices play, with its menu of
// outputs above it. Shown only where a choice is possible: for the shell's
// engine, only once it lists an output to play on.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useEscapeClose } from "../../widgets/escapeStack";
import {
  listAudioOutputs,
  outputLabel,
  selectedOutput,
  setSystemAudioOutput,
  type AudioOutput,
  type AudioOutputMode,
} from "./audioOutput";
import { MeetingControl } from "./MeetingControl";
import { SpeakerIcon } from "./meetingIcons";
import type { MeetingPhase } from "./meetingState";

/** After a choice, the list is read again this much later, so the label follows what the system reports. */
const REFRESH_AFTER_CHOICE_MS = 400;

export interface AudioOutputControlProps {
  mode: Exclude<AudioOutputMode, "none">;
  phase: MeetingPhase;
  sinkId: string;
  /** Stores the sink- or engine-mode choice (the meeting controller's `setSinkId`). */
  onSelectSink: (deviceId: string) => void;
}

export function AudioOutputControl({ mode, phase, sinkId, onSelectSink }: AudioOutputControlProps) {
  const { t } = useTranslation();
  const [outputs, setOutputs] = useState<AudioOutput[]>([]);
  const [label, setLabel] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const sinkIdRef = useRef(sinkId);
  const mounted = useRef(true);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    sinkIdRef.current = sinkId;
  }, [sinkId]);

  const refresh = useCallback(() => {
    listAudioOutputs(mode).then(
      (list) => {
        if (!mounted.current) return;
        setOutputs(list);
        setLabel(outputLabel(mode, list, sinkIdRef.current));
      },
      (error: unknown) => console.warn("[meeting] audio outputs", error),
    );
  }, [mode]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (timer.current !== null) clearTimeout(timer.current);
    };
  }, []);

  useEffect(() => {
    if (phase === "live") refresh();
  }, [phase, refresh]);

  useEscapeClose(() => setMenuOpen(false), menuOpen);
  useEffect(() => {
    if (!menuOpen) return;
    const pressed = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !boxRef.current?.contains(event.target)) setMenuOpen(false);
    };
    document.addEventListener("mousedown", pressed);
    return () => document.removeEventListener("mousedown", pressed);
  }, [menuOpen]);

  const choose = (output: AudioOutput) => {
    setMenuOpen(false);
    setLabel(output.name);
    const done =
      mode === "system" ? setSystemAudioOutput(output.id) : Promise.resolve().then(() => onSelectSink(output.id));
    done.catch((error: unknown) => console.warn("[meeting] select output failed", error));
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => refresh(), REFRESH_AFTER_CHOICE_MS);
  };

  const chosen = selectedOutput(mode, outputs, sinkId);
  if (mode === "engine" && outputs.length === 0) return null;
  return (
    <div className="meeting-output" ref={boxRef}>
      <MeetingControl
        label={label !== "" ? label : t("meeting.audioOutput")}
        on
        icon={<SpeakerIcon />}
        onClick={() => {
          refresh();
          setMenuOpen((open) => !open);
        }}
      />
      {menuOpen && (
        <div className="meeting-output-menu" role="menu">
          <div className="meeting-output-heading">{t("meeting.audioOutput")}</div>
          {outputs.map((output) => (
            <button
              key={output.id}
              type="button"
              role="menuitemradio"
              aria-checked={output === chosen}
              className={output === chosen ? "meeting-output-row selected" : "meeting-output-row"}
              onClick={() => choose(output)}
            >
              <span className="meeting-output-name">{output.name}</span>
              {output === chosen && <span className="meeting-output-check">✓</span>}
            </button>
          ))}
          {mode === "system" && <div className="meeting-output-note">{t("meeting.audioOutputSystemNote")}</div>}
        </div>
      )}
    </div>
  );
}
