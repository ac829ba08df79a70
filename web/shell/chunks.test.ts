/**
 * The build's file names for the lazily loaded shell modules: the shell's
 * asset table and the entry page know them as app-<hash>.js,
 * webviewWindow-<hash>.js and index-<hash>.js.
 */
import { fileURLToPath } from "node:url";
import { build, type Rolldown } from "vite";
import { beforeAll, describe, expect, it } from "vitest";

const CONFIG = fileURLToPath(new URL("../../vite.config.ts", import.meta.url));
const ENTRY = fileURLToPath(new URL("./testing/lazyEntry.ts", import.meta.url));
const HASH = "[A-Za-z0-9_-]{8}";

describe("chunks of the shell modules", () => {
  let chunks: Rolldown.OutputChunk[] = [];

  beforeAll(async () => {
    const result = await build({
      configFile: CONFIG,
      logLevel: "silent",
      build: { write: false, rolldownOptions: { input: ENTRY } },
    });
    const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
    chunks = outputs.flatMap((output) => output.output).filter((file) => file.type === "chunk");
  }, 60_000);

  const fileOf = (module: string) =>
    chunks.find((chunk) => chunk.facadeModuleId?.endsWith(`/web/shell/${module}.ts`))?.fileName;

  it.each([
    ["app", `assets/app-${HASH}\\.js`],
    ["webviewWindow", `assets/webviewWindow-${HASH}\\.js`],
    ["http", `assets/index-${HASH}\\.js`],
    ["drag", `assets/index-${HASH}\\.js`],
    ["opener", `assets/index-${HASH}\\.js`],
    ["process", `assets/index-${HASH}\\.js`],
    ["updater", `assets/index-${HASH}\\.js`],
  ])("%s is a chunk of its own named %s", (module, pattern) => {
    expect(fileOf(module)).toMatch(new RegExp(`^${pattern}$`));
  });

  it("keeps the modules loaded at once inside the entry chunk", () => {
    const entry = chunks.find((chunk) => chunk.isEntry);
    const inEntry = Object.keys(entry?.modules ?? {}).map((id) => id.replace(/^.*\/web\/shell\//, ""));
    expect(inEntry).toEqual(expect.arrayContaining(["core.ts", "event.ts", "window.ts"]));
    expect(chunks.filter((chunk) => !chunk.isEntry)).toHaveLength(7);
  });
});
