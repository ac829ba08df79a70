// Tracks of the shell's engine as the page holds them. Their media stays in
// the engine; a local track is bound to the transceiver it sends on once
// added to a connection, and its `enabled` flag then reaches the engine.
// A captured track (from getUserMedia) is the engine's own, stopped there
// when the page stops it; an audio track's level (RMS 0..1, every 200 ms)
// is what the speaking indicator reads, as an analyser would in a browser.
import { setTrackEnabled, stopTrack, type MediaKind } from "../../shell/rtc";

let nextLocal = 1;

type Binding = { connection: number; transceiver: number };

export class ShellMediaTrack {
  readonly id: string;
  readonly kind: MediaKind;
  readonly label: string;
  /** Set for a track the engine captured: its id there. */
  readonly captured: boolean;
  /** The engine connection a remote track arrives on; null for own tracks. */
  readonly connection: number | null;
  readyState: "live" | "ended" = "live";
  /** The latest level of an audio track, 0 until one came. */
  level = 0;
  onlevel: ((level: number) => void) | null = null;
  onended: ((event: Event) => void) | null = null;
  private on = true;
  private readonly bindings: Binding[] = [];
  private readonly stopped = new Set<() => void>();

  constructor(
    kind: MediaKind,
    id = `local-${kind}-${nextLocal++}`,
    options: { label?: string; captured?: boolean; connection?: number } = {},
  ) {
    this.kind = kind;
    this.id = id;
    this.label = options.label ?? "";
    this.captured = options.captured ?? false;
    this.connection = options.connection ?? null;
  }

  get enabled(): boolean {
    return this.on;
  }

  set enabled(value: boolean) {
    if (this.on === value) return;
    this.on = value;
    if (this.readyState === "ended") return;
    // A setter cannot wait: a failure leaves the engine's track as it was,
    // which only happens once the connection is gone.
    for (const { connection, transceiver } of this.bindings)
      setTrackEnabled(connection, transceiver, value).catch(() => {});
  }

  /** Called by the connection the track was added to. */
  bind(connection: number, transceiver: number): void {
    this.bindings.push({ connection, transceiver });
    if (!this.on) setTrackEnabled(connection, transceiver, false).catch(() => {});
  }

  /** Called with the engine's level events for this track. */
  receiveLevel(level: number): void {
    if (this.readyState === "ended") return;
    this.level = level;
    this.onlevel?.(level);
  }

  /** Runs `hook` once the track stops or ends. */
  whenStopped(hook: () => void): void {
    this.stopped.add(hook);
  }

  /** The engine ended the track (its device failed or went away). */
  endFromEngine(): void {
    if (this.readyState === "ended") return;
    this.finish();
    this.onended?.(new Event("ended"));
  }

  stop(): void {
    if (this.readyState === "ended") return;
    this.finish();
    // Stopping fires no event, as in the browser; the engine frees the device.
    if (this.captured) stopTrack(this.id).catch(() => {});
  }

  private finish(): void {
    this.readyState = "ended";
    this.level = 0;
    for (const hook of this.stopped) hook();
    this.stopped.clear();
  }
}

let nextStream = 1;

/** A MediaStream-shaped set of shell tracks. */
export class ShellMediaStream {
  readonly id = `stream-${nextStream++}`;
  private readonly tracks: ShellMediaTrack[] = [];

  constructor(tracks: ShellMediaTrack[] = []) {
    for (const track of tracks) this.addTrack(track);
  }

  get active(): boolean {
    return this.tracks.some((track) => track.readyState === "live");
  }

  getTracks(): ShellMediaTrack[] {
    return [...this.tracks];
  }

  getAudioTracks(): ShellMediaTrack[] {
    return this.tracks.filter((track) => track.kind === "audio");
  }

  getVideoTracks(): ShellMediaTrack[] {
    return this.tracks.filter((track) => track.kind === "video");
  }

  getTrackById(id: string): ShellMediaTrack | null {
    return this.tracks.find((track) => track.id === id) ?? null;
  }

  addTrack(track: ShellMediaTrack): void {
    if (!this.tracks.includes(track)) this.tracks.push(track);
  }

  removeTrack(track: ShellMediaTrack): void {
    const index = this.tracks.indexOf(track);
    if (index >= 0) this.tracks.splice(index, 1);
  }
}
