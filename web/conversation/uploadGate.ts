// The pause switch of one running file message. The upload waits on it
// before each part, before a single PUT and before the completion, so a
// paused upload starts nothing new while a part already in flight finishes.
import type { UploadWaiter } from "../server/storage";

export class UploadGate implements UploadWaiter {
  paused = false;
  private waiters: (() => void)[] = [];

  pause(): void {
    this.paused = true;
  }

  resume(): void {
    this.paused = false;
    for (const release of this.waiters.splice(0)) release();
  }

  /** At once unless paused; else when resumed. */
  wait(): Promise<void> {
    if (!this.paused) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }
}
