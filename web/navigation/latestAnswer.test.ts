import { describe, expect, it } from "vitest";

import { createAnswerGate } from "./latestAnswer";

describe("createAnswerGate", () => {
  it("keeps only the latest request of a kind, and only in its own space", () => {
    let space = "personal";
    const gate = createAnswerGate(() => space);
    const first = gate.begin("personal");
    const second = gate.begin("personal");
    expect(first.current()).toBe(false);
    expect(second.current()).toBe(true);
    space = "northwind";
    expect(second.current()).toBe(false);
    const third = gate.begin("northwind");
    expect(third.current()).toBe(true);
    gate.cancel();
    expect(third.current()).toBe(false);
  });
});
