// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { RpcError } from "../server/rpcError";
import { cleanup, click, render } from "../widgets/testing/render";
import { channelFullInfo, type ChannelFullInfo } from "./channelFull";
import { ChannelFullNotice } from "./ChannelFullNotice";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(cleanup);

const full = (details?: Record<string, unknown>) =>
  new RpcError({ code: 409, message: "full", reason: "channel_full", details });

describe("channelFullInfo", () => {
  it.each<[string, unknown, ChannelFullInfo | null]>([
    ["a room's own cap", full({ cap: 100, scope: "channel" }), { cap: 100, workspace: false }],
    ["the workspace's cap", full({ cap: 50, scope: "workspace" }), { cap: 50, workspace: true }],
    ["no details", full(), { cap: 0, workspace: false }],
    ["a cap given as text", full({ cap: "30" }), { cap: 30, workspace: false }],
    ["a cap that is no number", full({ cap: "many", scope: "workspace" }), { cap: 0, workspace: true }],
    ["another reason", new RpcError({ code: 429, message: "slow", reason: "rate_limited" }), null],
    ["no reason", new RpcError({ code: 500, message: "boom" }), null],
    ["a plain error", new Error("network"), null],
    ["nothing", undefined, null],
  ])("%s", (_, error, info) => {
    expect(channelFullInfo(error)).toEqual(info);
  });
});

describe("ChannelFullNotice", () => {
  function shown(info: ChannelFullInfo, onCreateWorkspace?: () => void) {
    const { container } = render(<ChannelFullNotice info={info} onCreateWorkspace={onCreateWorkspace} />);
    const hint = container.querySelector(".modal-hint.modal-hint-error");
    return { text: hint?.textContent ?? null, link: container.querySelector("button") };
  }

  it("tells a room's own cap and offers a team, whose link reports the click", () => {
    let created = 0;
    const { text, link } = shown({ cap: 100, workspace: false }, () => (created += 1));
    expect(text).toBe(
      "This room is full This room holds up to 100 people. For bigger rooms, create a team. Create team",
    );
    if (link === null) throw new Error("no Create team link");
    click(link);
    expect(created).toBe(1);
  });

  it.each<[string, ChannelFullInfo, (() => void) | undefined, string]>([
    [
      "the workspace's cap: the admin text and no link, even with a handler",
      { cap: 50, workspace: true },
      () => {},
      "This room is full Rooms in this team hold up to 50 people. Please contact your team admin.",
    ],
    [
      "a room's own cap without a handler: no link",
      { cap: 10, workspace: false },
      undefined,
      "This room is full This room holds up to 10 people. For bigger rooms, create a team.",
    ],
  ])("%s", (_, info, onCreateWorkspace, text) => {
    expect(shown(info, onCreateWorkspace)).toEqual({ text, link: null });
  });
});
