// Runs the update stand-in on 127.0.0.1:8084, the update endpoint of the
// local server profile.
//
//   HALVOREN_UPDATE_ARTEFACTS  folder of packages (default standin/update/artefacts)
//   HALVOREN_UPDATE_PORT       port (default 8084)
//   HALVOREN_UPDATE_TAMPER=1   start by serving tampered packages
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseSecretKey } from "./minisign.ts";
import { createUpdateServer } from "./server.ts";

// The source folder, also when run from the compiled copy (see start.sh).
const here = process.env["HALVOREN_UPDATE_SOURCE"] ?? path.dirname(fileURLToPath(import.meta.url));
const keyFile = path.join(here, "..", "keys", "halvoren-test-updater.TEST-ONLY.key");
const artefactDir = process.env["HALVOREN_UPDATE_ARTEFACTS"] ?? path.join(here, "artefacts");
const port = Number(process.env["HALVOREN_UPDATE_PORT"] ?? "8084");

mkdirSync(artefactDir, { recursive: true });
const update = createUpdateServer({
  artefactDir,
  key: parseSecretKey(readFileSync(keyFile, "utf8")),
  tamper: process.env["HALVOREN_UPDATE_TAMPER"] === "1",
  log: (line) => console.log(`[update] ${line}`),
});
update.server.listen(port, "127.0.0.1", () => {
  console.log(`[update] serving ${artefactDir} on http://127.0.0.1:${port}`);
});
const stop = () => update.server.close(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
