import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { LICENSE_GROUPS, localText } from "./licenseItems";
import { LICENSE_TEXTS, licenseText } from "./licenseTexts";

const items = LICENSE_GROUPS.flatMap((group) => group.items);
const root = new URL("../../../", import.meta.url);

describe("the open-source notices", () => {
  it("list every runtime dependency of package.json", () => {
    const manifest = JSON.parse(readFileSync(new URL("package.json", root), "utf8")) as {
      dependencies: Record<string, string>;
    };
    const shipped = Object.keys(manifest.dependencies);
    const listed = new Set(items.map((item) => item.packageName));
    expect(shipped.filter((name) => !listed.has(name))).toEqual([]);
  });

  it("list every font family the style sheets ship", () => {
    const css = readFileSync(new URL("web/styles/fonts.css", root), "utf8");
    const families = new Set([...css.matchAll(/font-family:\s*"([^"]+)"/g)].map((match) => match[1]));
    expect(families.size).toBeGreaterThan(0);
    const listed = new Set(items.map((item) => item.fontFamily));
    expect([...families].filter((family) => !listed.has(family))).toEqual([]);
  });

  it("know the full text of every licence they name", () => {
    for (const item of items) {
      expect(Object.keys(LICENSE_TEXTS)).toContain(item.license);
      expect(licenseText(item.license).length).toBeGreaterThan(500);
    }
    expect(licenseText("Unknown-1.0")).toBe("Unknown-1.0");
    expect(licenseText("toString")).toBe("toString");
  });

  it("have Korean and English group titles, Korean only for a Korean interface", () => {
    const group = LICENSE_GROUPS[0];
    expect(group).toBeDefined();
    if (group === undefined) return;
    expect(localText(group.title, "ko")).toBe(group.title.ko);
    expect(localText(group.title, "ko-KR")).toBe(group.title.ko);
    expect(localText(group.title, "ja")).toBe(group.title.en);
  });
});
