// A private X server. Xvfb picks a free display number itself
// (-displayfd) and writes it to fd 3 once it accepts clients, which is
// both the free-display search and the readiness signal, without races
// against other servers started at the same moment.
import { ManagedProcess } from "./process.js";
import { waitFor } from "./wait.js";

export interface XServer {
  display: string;
  process: ManagedProcess;
}

export async function startXvfb(env: NodeJS.ProcessEnv, logFile?: string): Promise<XServer> {
  const proc = ManagedProcess.start(
    "Xvfb",
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
    { env, logFile, extraPipes: 1 },
  );
  let announced = "";
  const fd3 = proc.child.stdio[3];
  if (!fd3 || !("on" in fd3)) throw new Error("Xvfb: no pipe on fd 3");
  fd3.on("data", (chunk: Buffer) => {
    announced += chunk.toString("utf8");
  });
  const number = await waitFor(
    () => {
      if (!proc.running()) throw new Error(`Xvfb ended (${proc.describeExit()}):\n${proc.tail()}`);
      const match = /^(\d+)\n/.exec(announced);
      return match ? match[1] : null;
    },
    { timeoutMs: 15_000, what: "Xvfb to announce its display", detail: () => proc.tail() },
  );
  return { display: `:${number}`, process: proc };
}
