// A sound server of one test session's own: PulseAudio (Debian packages
// pulseaudio and pulseaudio-utils) on a socket in the session's runtime
// directory, with two null sinks and nothing else, so what a program plays
// can be read back from a sink's monitor and no test hears another's sound
// or the machine's. The first sink is the default output.
import { spawn } from "node:child_process";
import { join } from "node:path";

import { runChecked, runCommand } from "./command.js";
import { ManagedProcess } from "./process.js";
import { waitFor } from "./wait.js";

/** The session server's sinks: their names, and the labels an output list shows for them. */
export const SOUND_SINKS = [
  { name: "halvoren_desk", label: "Desk speakers" },
  { name: "halvoren_headset", label: "Headset" },
] as const;

export interface SoundServer {
  process: ManagedProcess;
  /** The PULSE_SERVER value of the session's programs. */
  address: string;
}

const TOOLS = ["pulseaudio", "pactl", "parec"] as const;

/** Why no session sound server can start on this machine, or null when one can. */
export async function soundServerMissing(): Promise<string | null> {
  const missing: string[] = [];
  for (const tool of TOOLS) {
    const found = await runCommand("sh", ["-c", `command -v ${tool}`], { PATH: process.env.PATH });
    if (found.code !== 0) missing.push(tool);
  }
  return missing.length === 0
    ? null
    : `no ${missing.join(", ")} on PATH (Debian packages pulseaudio and pulseaudio-utils)`;
}

export async function startSoundServer(
  env: NodeJS.ProcessEnv,
  runtimeDir: string,
  logFile?: string,
): Promise<SoundServer> {
  const missing = await soundServerMissing();
  if (missing !== null) throw new Error(`the session's sound server cannot start: ${missing}`);
  const socket = join(runtimeDir, "pulse-native");
  const address = `unix:${socket}`;
  // -n: none of the desktop's default modules (no hardware, no bus, no
  // network); the socket takes anyone who can reach it, which in a private
  // runtime directory is the session alone.
  const args = [
    "-n",
    "--daemonize=no",
    "--exit-idle-time=-1",
    "--use-pid-file=no",
    "--log-target=stderr",
    "-L",
    `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    ...SOUND_SINKS.flatMap((sink) => [
      "-L",
      `module-null-sink sink_name=${sink.name} sink_properties='device.description="${sink.label}"'`,
    ]),
  ];
  const proc = ManagedProcess.start("pulseaudio", "pulseaudio", args, { env, logFile });
  const clientEnv = { ...env, PULSE_SERVER: address };
  await waitFor(
    async () => {
      if (!proc.running()) throw new Error(`pulseaudio ended before it listened:\n${proc.tail()}`);
      const sinks = await runCommand("pactl", ["list", "short", "sinks"], clientEnv, 5_000);
      return sinks.code === 0 && SOUND_SINKS.every((sink) => sinks.stdout.includes(sink.name));
    },
    { timeoutMs: 15_000, intervalMs: 100, what: "the session's sound server", detail: () => proc.tail() },
  );
  return { process: proc, address };
}

/** A stream that plays on a sink (`pactl list sink-inputs`). */
export interface PlayingStream {
  index: number;
  sink: string;
  /** application.process.id: who plays it. */
  pid: number | null;
  corked: boolean;
}

interface PactlSinkInput {
  index: number;
  sink: number;
  corked: boolean;
  properties: Record<string, string>;
}

/** The streams playing on the session's server now, with their sinks by name. */
export async function playingStreams(env: NodeJS.ProcessEnv): Promise<PlayingStream[]> {
  const sinks = JSON.parse(await runChecked("pactl", ["--format=json", "list", "sinks"], env)) as {
    index: number;
    name: string;
  }[];
  const inputs = JSON.parse(
    await runChecked("pactl", ["--format=json", "list", "sink-inputs"], env),
  ) as PactlSinkInput[];
  return inputs.map((input) => ({
    index: input.index,
    sink: sinks.find((sink) => sink.index === input.sink)?.name ?? `#${input.sink}`,
    pid: input.properties["application.process.id"] ? Number(input.properties["application.process.id"]) : null,
    corked: input.corked,
  }));
}

/**
 * The RMS (0 silence .. 1 full scale) of one second of what `sink` plays,
 * recorded from its monitor. The recorder's first data can take a second or
 * more to come; the time allowed counts from its start.
 */
export function sinkLevel(env: NodeJS.ProcessEnv, sink: string, timeoutMs = 15_000): Promise<number> {
  const RATE = 16_000;
  // The first 100 ms may still be what played before the recording began.
  const skip = (RATE / 10) * 2;
  const wanted = skip + RATE * 2;
  return new Promise((resolve, reject) => {
    const rec = spawn(
      "parec",
      [`--device=${sink}.monitor`, "--raw", "--format=s16le", "--channels=1", `--rate=${RATE}`, "--latency-msec=50"],
      { env, stdio: ["ignore", "pipe", "pipe"] },
    );
    const chunks: Buffer[] = [];
    let bytes = 0;
    let errors = "";
    rec.stdout.on("data", (chunk: Buffer) => {
      chunks.push(chunk);
      bytes += chunk.length;
      if (bytes >= wanted) rec.kill("SIGTERM");
    });
    rec.stderr.setEncoding("utf8").on("data", (chunk: string) => (errors += chunk));
    rec.once("error", reject);
    const timer = setTimeout(() => rec.kill("SIGKILL"), timeoutMs);
    rec.once("exit", (code, signal) => {
      clearTimeout(timer);
      if (bytes < wanted)
        return reject(new Error(`parec ${sink}: ${bytes} bytes of ${wanted} (exit ${code ?? signal})\n${errors}`));
      const samples = Buffer.concat(chunks).subarray(skip, wanted);
      let sum = 0;
      for (let at = 0; at + 1 < samples.length; at += 2) sum += (samples.readInt16LE(at) / 32768) ** 2;
      resolve(Math.sqrt(sum / (samples.length / 2)));
    });
  });
}
