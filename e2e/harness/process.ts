// Child processes of a test session. Each one is started as the leader of
// its own process group, so stopping it also stops whatever it started
// (WebKit's web and network processes, a driver's browser).
import { spawn, type ChildProcess, type StdioOptions } from "node:child_process";
import { appendFileSync } from "node:fs";

import { waitFor } from "./wait.js";

export interface StartOptions {
  env: NodeJS.ProcessEnv;
  cwd?: string;
  // Written to the process's standard input, which is then closed.
  input?: string;
  // Every line the process prints is appended here too, for post-mortems.
  logFile?: string;
  // Extra pipes after stdin/stdout/stderr (fd 3 onward).
  extraPipes?: number;
}

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

// Every group this module started and has not seen end. A test runner that
// dies mid-file still takes them down with it (see the exit hook below).
const liveGroups = new Set<number>();
process.once("exit", () => {
  for (const pgid of liveGroups) killGroup(pgid, "SIGKILL");
});

function killGroup(pgid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pgid, signal);
  } catch {
    // The group is already gone.
  }
}

export class ManagedProcess {
  readonly name: string;
  readonly child: ChildProcess;
  readonly pid: number;
  readonly exited: Promise<Exit>;
  private exitState: Exit | null = null;
  private out = "";
  private err = "";

  private constructor(name: string, child: ChildProcess, logFile: string | undefined) {
    this.name = name;
    this.child = child;
    if (child.pid === undefined) throw new Error(`${name}: the process did not start`);
    this.pid = child.pid;
    liveGroups.add(this.pid);
    const log = (stream: string, chunk: string) => {
      if (logFile) appendFileSync(logFile, chunk.replace(/^(?=.)/gm, `[${name} ${stream}] `));
    };
    child.stdout?.setEncoding("utf8").on("data", (chunk: string) => {
      this.out += chunk;
      log("out", chunk);
    });
    child.stderr?.setEncoding("utf8").on("data", (chunk: string) => {
      this.err += chunk;
      log("err", chunk);
    });
    this.exited = new Promise<Exit>((resolve) => {
      child.once("exit", (code, signal) => {
        this.exitState = { code, signal };
        resolve(this.exitState);
      });
    });
  }

  static start(name: string, command: string, args: readonly string[], options: StartOptions): ManagedProcess {
    const stdio: StdioOptions = [options.input === undefined ? "ignore" : "pipe", "pipe", "pipe"];
    for (let i = 0; i < (options.extraPipes ?? 0); i++) stdio.push("pipe");
    const child = spawn(command, args, { env: options.env, cwd: options.cwd, stdio, detached: true });
    if (child.pid === undefined) {
      // A missing executable: node reports it as an error event later on.
      child.once("error", () => undefined);
      throw new Error(`could not start ${name} (${command}); is it installed?`);
    }
    const managed = new ManagedProcess(name, child, options.logFile);
    child.on("error", (error) => {
      managed.err += `\n[harness] ${name}: ${error.message}\n`;
    });
    if (options.input !== undefined) child.stdin?.end(options.input);
    return managed;
  }

  get stdout(): string {
    return this.out;
  }

  get stderr(): string {
    return this.err;
  }

  get exit(): Exit | null {
    return this.exitState;
  }

  running(): boolean {
    return this.exitState === null;
  }

  // Resolves when `pattern` has appeared on stdout or stderr; fails early
  // with the output so far when the process ends first.
  async waitForOutput(pattern: RegExp, timeoutMs: number, stream: "stdout" | "stderr" | "any" = "any"): Promise<void> {
    const text = () => (stream === "stdout" ? this.out : stream === "stderr" ? this.err : this.out + this.err);
    await waitFor(
      () => {
        if (pattern.test(text())) return true;
        if (!this.running())
          throw new Error(`${this.name} ended (${this.describeExit()}) before printing ${pattern}:\n${this.tail()}`);
        return false;
      },
      { timeoutMs, what: `${this.name} to print ${pattern}`, detail: () => this.tail() },
    );
  }

  describeExit(): string {
    if (!this.exitState) return "running";
    return this.exitState.signal ? `signal ${this.exitState.signal}` : `exit code ${this.exitState.code}`;
  }

  // The last lines of output, for error messages.
  tail(lines = 30): string {
    const all = (this.out ? `stdout:\n${this.out}` : "") + (this.err ? `\nstderr:\n${this.err}` : "");
    return all.split("\n").slice(-lines).join("\n");
  }

  // Asks the whole group to end (SIGTERM), then forces it after `graceMs`.
  async stop(graceMs = 3000): Promise<Exit> {
    if (this.running()) {
      killGroup(this.pid, "SIGTERM");
      const timer = setTimeout(() => killGroup(this.pid, "SIGKILL"), graceMs);
      await this.exited;
      clearTimeout(timer);
    }
    // The leader is gone; members that ignored SIGTERM are not.
    killGroup(this.pid, "SIGKILL");
    liveGroups.delete(this.pid);
    return this.exitState ?? (await this.exited);
  }
}
