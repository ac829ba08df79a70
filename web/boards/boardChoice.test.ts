// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";

import { chooseBoard, mayManageBoards, readStoredBoard, storeBoardChoice } from "./boardChoice";
import type { Board } from "./types";

const board = (id: string, extra: Partial<Board> = {}): Board => ({
  id,
  name: id,
  is_default: false,
  can_manage: false,
  article_count: 0,
  ...extra,
});

const general = board("general");
const notices = board("notices", { is_default: true });
const events = board("events");

describe("chooseBoard", () => {
  it.each([
    {
      case: "the current board while it exists",
      boards: [general, notices],
      current: "general",
      stored: "notices",
      chosen: "general",
    },
    {
      case: "the stored board when the current one is gone",
      boards: [general, notices, events],
      current: "gone",
      stored: "events",
      chosen: "events",
    },
    {
      case: "the stored board on opening",
      boards: [general, notices, events],
      current: "",
      stored: "events",
      chosen: "events",
    },
    {
      case: "the default board when the stored one was deleted",
      boards: [general, notices],
      current: "",
      stored: "gone",
      chosen: "notices",
    },
    {
      case: "the default board without a stored one",
      boards: [general, notices],
      current: "",
      stored: null,
      chosen: "notices",
    },
    {
      case: "the first board without a default",
      boards: [general, events],
      current: "",
      stored: null,
      chosen: "general",
    },
    {
      case: "an empty stored value is no choice",
      boards: [general, notices],
      current: "",
      stored: "",
      chosen: "notices",
    },
    { case: "none without boards", boards: [], current: "general", stored: "general", chosen: "" },
  ])("$case", ({ boards, current, stored, chosen }) => {
    expect(chooseBoard(boards, current, stored)).toBe(chosen);
  });
});

describe("mayManageBoards", () => {
  const managed = board("managed", { can_manage: true });
  it.each([
    { case: "the chosen board's right", boards: [general, managed], chosen: "managed", canCreate: false, may: true },
    {
      case: "the chosen board's refusal, whatever the others allow",
      boards: [managed, general],
      chosen: "general",
      canCreate: true,
      may: false,
    },
    {
      case: "the first board's right when none is chosen",
      boards: [managed, general],
      chosen: "",
      canCreate: false,
      may: true,
    },
    { case: "without boards, the right to create one", boards: [], chosen: "", canCreate: true, may: true },
    { case: "without boards and without that right", boards: [], chosen: "", canCreate: false, may: false },
  ])("$case", ({ boards, chosen, canCreate, may }) => {
    expect(mayManageBoards(boards, chosen, canCreate)).toBe(may);
  });
});

describe("the stored choice", () => {
  afterEach(() => localStorage.clear());

  it("is kept per channel under boardContainerId_ and the channel id", () => {
    storeBoardChoice("channel-a", "general");
    storeBoardChoice("channel-b", "notices");
    expect(localStorage.getItem("boardContainerId_channel-a")).toBe("general");
    expect(readStoredBoard("channel-a")).toBe("general");
    expect(readStoredBoard("channel-b")).toBe("notices");
    expect(readStoredBoard("channel-c")).toBeNull();
  });
});
