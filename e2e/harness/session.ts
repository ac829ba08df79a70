// One test file's desktop: a throw-away home, an X server, a private
// session bus with an unlocked keyring and a recording notification
// service, and WebKitWebDriver. Everything it starts is stopped by stop(),
// which also hunts down and reports any process that outlived its parent.
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { randomUUID } from "node:crypto";

import { startSessionBus, type SessionBus } from "./dbus.js";
import { createTempHome, type TempHome } from "./home.js";
import { startKeyring } from "./keyring.js";
import { startNotificationRecorder, type NotificationRecorder } from "./notifications.js";
import { ManagedProcess } from "./process.js";
import { driverCapabilities, programBinary, REPO_ROOT } from "./program.js";
import { startSoundServer, type SoundServer } from "./sound.js";
import { SESSION_MARKER, sessionProcesses, type SessionProcess } from "./sweep.js";
import { sleep, waitFor } from "./wait.js";
import { startWebDriver, type Driver, type WebDriverSession } from "./webdriver.js";
import { screenshot } from "./x11.js";
import { startXvfb, type XServer } from "./xvfb.js";

export interface SessionOptions {
  // Extra environment for every program the session starts, the driver
  // (and so the programs it starts) included.
  env?: Record<string, string>;
  // A sound server of the session's own (see sound.ts), for the programs
  // to play on; without it they find none.
  sound?: boolean;
}

export const RESULTS_DIR = join(REPO_ROOT, "test-results", "e2e");

/**
 * The variables named in HALVOREN_E2E_PASS_ENV (comma-separated) with their
 * values here: a benchmark run compares engine or library settings
 * (JSC_*, LP_*, WEBKIT_*) without the desktop's own environment leaking in.
 */
function passedThrough(names: string | undefined): Record<string, string> {
  const passed: Record<string, string> = {};
  for (const name of (names ?? "").split(",").map((part) => part.trim())) {
    const value = name ? process.env[name] : undefined;
    if (value !== undefined) passed[name] = value;
  }
  return passed;
}

export class TestSession {
  readonly marker = randomUUID();
  readonly home: TempHome;
  readonly log: string;
  env: Record<string, string>;
  xserver: XServer | null = null;
  bus: SessionBus | null = null;
  keyring: ManagedProcess | null = null;
  notifications: NotificationRecorder | null = null;
  sound: SoundServer | null = null;
  driver: Driver | null = null;
  private readonly started: ManagedProcess[] = [];
  private readonly sessions = new Set<WebDriverSession>();
  private failures = 0;

  private constructor(options: SessionOptions) {
    this.home = createTempHome();
    this.log = join(this.home.work, "session.log");
    this.env = {
      PATH: process.env.PATH ?? "/usr/local/bin:/usr/bin:/bin",
      LANG: "C.UTF-8",
      ...this.home.env,
      // GSettings writes stay in memory, and GTK does not look for the
      // accessibility bus, which this private bus does not have.
      GSETTINGS_BACKEND: "memory",
      NO_AT_BRIDGE: "1",
      [SESSION_MARKER]: this.marker,
      ...passedThrough(process.env.HALVOREN_E2E_PASS_ENV),
      ...options.env,
    };
    // A client of the sound library never starts a server of its own, which
    // would outlive the session: only the one asked for runs.
    mkdirSync(join(this.home.configHome, "pulse"), { recursive: true });
    writeFileSync(join(this.home.configHome, "pulse", "client.conf"), "autospawn = no\n");
  }

  static async start(options: SessionOptions = {}): Promise<TestSession> {
    const session = new TestSession(options);
    try {
      if (options.sound) {
        session.sound = await startSoundServer(session.env, session.home.runtimeDir, session.log);
        session.env.PULSE_SERVER = session.sound.address;
      }
      session.xserver = await startXvfb(session.env, session.log);
      session.env.DISPLAY = session.xserver.display;
      session.bus = await startSessionBus(session.home.work, session.env, session.log);
      session.env.DBUS_SESSION_BUS_ADDRESS = session.bus.address;
      session.keyring = await startKeyring(session.env, session.log);
      session.notifications = await startNotificationRecorder(
        session.env,
        join(session.home.work, "notifications.json"),
        session.log,
      );
      session.driver = await startWebDriver(session.env, session.log);
      return session;
    } catch (error) {
      session.failures++;
      await session.stop().catch(() => undefined);
      throw error;
    }
  }

  // Starts the program through WebKitWebDriver and returns the session
  // that drives its main web view.
  async openProgram(extraArgs: readonly string[] = [], binary = programBinary()): Promise<WebDriverSession> {
    if (!this.driver) throw new Error("the session has no driver");
    const driven = await this.driver.client.newSession(driverCapabilities(binary, extraArgs));
    this.sessions.add(driven);
    return driven;
  }

  // Ends a driver session and waits until the program it started is gone,
  // so that its files (the cache database) can be read.
  async closeProgram(driven: WebDriverSession, binary = programBinary()): Promise<void> {
    this.sessions.delete(driven);
    await driven.delete();
    await this.waitForNoProgram(binary);
  }

  // Kills the program the driver session started, as a crash or a power
  // cut would (no chance to save anything), and forgets the session.
  async killProgram(driven: WebDriverSession, binary = programBinary()): Promise<void> {
    for (const program of this.programProcesses(binary)) {
      try {
        process.kill(program.pid, "SIGKILL");
      } catch {
        // Ended meanwhile.
      }
    }
    await this.waitForNoProgram(binary);
    this.sessions.delete(driven);
    await driven.delete().catch(() => undefined);
  }

  async waitForNoProgram(binary = programBinary(), timeoutMs = 15_000): Promise<void> {
    await waitFor(() => this.programProcesses(binary).length === 0, {
      timeoutMs,
      what: `${binary} to end`,
      detail: () => JSON.stringify(this.programProcesses(binary)),
    });
  }

  // Starts the program itself (no driver), for what automation would
  // change: window visibility at start, exit codes, output.
  startProgram(
    args: readonly string[] = [],
    env: Record<string, string> = {},
    binary = programBinary(),
  ): ManagedProcess {
    const proc = ManagedProcess.start("halvoren", binary, args, { env: { ...this.env, ...env }, logFile: this.log });
    this.started.push(proc);
    return proc;
  }

  // The session's processes running `binary`, however they were started.
  programProcesses(binary = programBinary()): SessionProcess[] {
    return sessionProcesses(this.marker).filter((p) => p.exe === binary);
  }

  // Called for each failed test: keeps a screenshot and, at stop, the log.
  async recordFailure(testName: string): Promise<string | null> {
    this.failures++;
    if (!this.xserver?.process.running()) return null;
    mkdirSync(RESULTS_DIR, { recursive: true });
    const file = join(RESULTS_DIR, `${testName.replace(/[^\w.-]+/g, "_").slice(0, 100)}.png`);
    await screenshot(this.env, file).catch(() => undefined);
    return file;
  }

  async stop(): Promise<void> {
    for (const driven of this.sessions) await driven.delete().catch(() => undefined);
    this.sessions.clear();
    const order: (ManagedProcess | null | undefined)[] = [
      ...[...this.started].reverse(),
      this.driver?.process,
      this.notifications?.process,
      this.keyring,
      this.bus?.process,
      this.sound?.process,
      this.xserver?.process,
    ];
    for (const proc of order) if (proc) await proc.stop();
    // Whatever is left escaped its process group: note it, then end it.
    const strays = sessionProcesses(this.marker);
    for (const stray of strays) {
      try {
        process.kill(stray.pid, "SIGKILL");
      } catch {
        // Ended meanwhile.
      }
    }
    if (strays.length > 0) await sleep(200);
    if (this.failures > 0 || strays.length > 0) {
      mkdirSync(RESULTS_DIR, { recursive: true });
      if (existsSync(this.log)) copyFileSync(this.log, join(RESULTS_DIR, `session-${this.marker}.log`));
    }
    if (!process.env.HALVOREN_E2E_KEEP) this.home.remove();
    if (strays.length > 0) {
      const list = strays.map((s) => `  ${s.pid} ${s.cmdline || s.exe}`).join("\n");
      throw new Error(`processes outlived the session (killed now):\n${list}`);
    }
  }
}
