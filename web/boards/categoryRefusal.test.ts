import { describe, expect, it } from "vitest";

import { RpcError } from "../server/rpcError";
import { conflictReason } from "./categoryRefusal";

describe("conflictReason", () => {
  it.each([
    {
      case: "a refusal's own text",
      error: new Error("RPC Error 409:   The category still holds 3 posts."),
      reason: "The category still holds 3 posts.",
    },
    { case: "kept unchanged after the spaces", error: new Error("RPC Error 409: Nope:  409 "), reason: "Nope:  409 " },
    {
      case: "a refusal as the client builds it",
      error: new RpcError({ code: 409, message: "In use" }),
      reason: "In use",
    },
    { case: "another status", error: new Error("RPC Error 500: broken"), reason: null },
    { case: "a refusal without a reason", error: new Error("RPC Error 409:  "), reason: null },
    { case: "something that is not an error", error: { message: "RPC Error 409: x" }, reason: null },
  ])("$case", ({ error, reason }) => {
    expect(conflictReason(error)).toBe(reason);
  });
});
