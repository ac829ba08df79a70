// The local run: every stand-in on the ports of the local server profile,
// each call printed as one line, all stopped on SIGTERM or SIGINT.
import { formatEntry } from "./lib/log.ts";
import { bulkSeedingFromArgs, localRunOptions } from "./options.ts";
import { SEED, startStandins } from "./index.ts";

const quiet = process.argv.includes("--quiet");
const { ports, ...options } = localRunOptions(SEED.users.alice);
const standins = await startStandins({
  ...options,
  ...bulkSeedingFromArgs(process.argv.slice(2)),
  ports,
  ...(quiet ? {} : { onLogEntry: (entry) => console.log(formatEntry(entry)) }),
});

const { urls } = standins;
console.log(`auth server    ${urls.auth}`);
console.log(`API server     ${urls.api}  (WebSocket ${urls.ws})`);
console.log(`storage server ${urls.storage}`);
console.log(`object store   ${urls.objects}`);
console.log(`web site       ${urls.site}`);
console.log(`control API    ${urls.control}`);
console.log(`signing in as  ${SEED.users.alice} (alice)`);

let stopping = false;
async function stop(signal: string): Promise<void> {
  if (stopping) return;
  stopping = true;
  console.log(`${signal}: stopping the stand-ins`);
  await standins.stop();
  process.exit(0);
}
process.on("SIGTERM", () => void stop("SIGTERM"));
process.on("SIGINT", () => void stop("SIGINT"));
