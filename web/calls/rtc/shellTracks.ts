// Tracks of the shell's engine as the page holds them. Their media stays in
// the engine; a local track is bound to the transceiver it sends on once
// added to a connection, and its `enabled` flag then reaches the engine.
import { setTrackEnabled, type MediaKind } from "../../shell/rtc";

let nextLocal = 1;

export class ShellMediaTrack {
  readonly id: string;
  readonly kind: MediaKind;
  readyState: "live" | "ended" = "live";
  private on = true;
  private binding: { connection: number; transceiver: number } | null = null;

  constructor(kind: MediaKind, id = `local-${kind}-${nextLocal++}`) {
    this.kind = kind;
    this.id = id;
  }

  get enabled(): boolean {
    return this.on;
  }

  set enabled(value: boolean) {
    if (this.on === value) return;
    this.on = value;
    if (this.binding === null || this.readyState === "ended") return;
    // A setter cannot wait: a failure leaves the engine's track as it was,
    // which only happens once the connection is gone.
    setTrackEnabled(this.binding.connection, this.binding.transceiver, value).catch(() => {});
  }

  /** Called by the connection the track was added to. */
  bind(connection: number, transceiver: number): void {
    this.binding = { connection, transceiver };
    if (!this.on) setTrackEnabled(connection, transceiver, false).catch(() => {});
  }

  stop(): void {
    this.readyState = "ended";
  }
}
