// The other party's voice. The shell's engine plays a connection's remote
// audio itself, so the page only mutes it there; a browser plays nothing
// until a media element does, so there one hidden element plays the remote
// audio tracks (pictures are drawn elsewhere, from muted elements).
import { ShellPeerConnection, type CallPeerConnection, type CallStream } from "./rtc";

export interface RemoteAudio {
  /** Plays the audio of `stream` (called again whenever it gains a track). */
  play(stream: CallStream): void;
  setMuted(muted: boolean): void;
  stop(): void;
}

class EngineAudio implements RemoteAudio {
  constructor(private readonly connection: ShellPeerConnection) {}

  play(): void {}

  setMuted(muted: boolean): void {
    this.connection.setPlaybackMuted(muted).catch((error: unknown) => {
      console.warn("[CallManager] remote audio not muted:", error);
    });
  }

  stop(): void {}
}

class ElementAudio implements RemoteAudio {
  private element: HTMLAudioElement | null = null;
  private muted = false;
  private playing: string[] = [];

  play(stream: CallStream): void {
    if (!(stream instanceof MediaStream)) return;
    const tracks = stream.getAudioTracks();
    const ids = tracks.map((track) => track.id);
    if (ids.length === 0 || ids.join() === this.playing.join()) return;
    this.playing = ids;
    const element = (this.element ??= document.createElement("audio"));
    element.autoplay = true;
    element.muted = this.muted;
    element.srcObject = new MediaStream(tracks);
    element.play().catch((error: unknown) => {
      console.warn("[CallManager] remote audio does not play:", error);
    });
  }

  setMuted(muted: boolean): void {
    this.muted = muted;
    if (this.element !== null) this.element.muted = muted;
  }

  stop(): void {
    if (this.element === null) return;
    this.element.pause();
    this.element.srcObject = null;
    this.element = null;
    this.playing = [];
  }
}

export function remoteAudioFor(connection: CallPeerConnection): RemoteAudio {
  return connection instanceof ShellPeerConnection ? new EngineAudio(connection) : new ElementAudio();
}
