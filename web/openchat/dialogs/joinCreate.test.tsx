// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { USER_KEY } from "../../server/tokens";
import { cleanup, pressKey } from "../../widgets/testing/render";
import { openChatStore } from "../store";
import { CreateRoomDialog } from "./CreateRoomDialog";
import { JoinRoomDialog } from "./JoinRoomDialog";
import { button, field, press, refused, renderInApp, room, settle, type } from "./testing/kit";

// The cropper needs a real image decoder; here it hands back its JPEG at once.
vi.mock("../../widgets/Crop", () => ({
  Crop: ({ onDone }: { onDone: (jpeg: Blob) => void }) => (
    <button type="button" onClick={() => onDone(new Blob(["cropped"], { type: "image/jpeg" }))}>
      crop done
    </button>
  ),
}));

beforeAll(() => initTranslator("en"));
beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** Picks a file through the page's file input and confirms the cropper. */
async function pickPhoto(): Promise<void> {
  const input = document.querySelector<HTMLInputElement>(".oc-photo-field input[type=file]");
  if (input === null) throw new Error("no file input");
  Object.defineProperty(input, "files", { value: [new File(["png"], "me.png", { type: "image/png" })] });
  input.dispatchEvent(new Event("change", { bubbles: true }));
  await settle();
  await press(button("crop done"));
}

function errorText(): string | null {
  return document.querySelector(".oc-error")?.textContent ?? null;
}

describe("JoinRoomDialog", () => {
  function renderJoin() {
    const onJoined = vi.fn();
    renderInApp(<JoinRoomDialog room={room({ id: "r-9" })} onClose={vi.fn()} onJoined={onJoined} />);
    return { onJoined, nickname: field("Nickname"), enter: button("Enter") };
  }

  it.each([
    { typed: "", enabled: false },
    { typed: "   ", enabled: false },
    { typed: " Ann ", enabled: true },
  ])("Enter is enabled for $typed: $enabled", ({ typed, enabled }) => {
    const { nickname, enter } = renderJoin();
    type(nickname, typed);
    expect(enter.disabled).toBe(!enabled);
  });

  it("joins under the trimmed nickname, then reports the join", async () => {
    const join = vi.spyOn(openChatStore, "join").mockResolvedValue();
    const attach = vi.spyOn(openChatStore, "attachMyPhoto");
    const { nickname, enter, onJoined } = renderJoin();
    type(nickname, "  Ann ");
    await press(enter);
    expect(join).toHaveBeenCalledWith("r-9", "Ann");
    expect(attach).not.toHaveBeenCalled();
    expect(onJoined).toHaveBeenCalledTimes(1);
  });

  it("attaches a picked photo after the join", async () => {
    const order: string[] = [];
    vi.spyOn(openChatStore, "join").mockImplementation(() => {
      order.push("join");
      return Promise.resolve();
    });
    const attach = vi.spyOn(openChatStore, "attachMyPhoto").mockImplementation(() => {
      order.push("photo");
      return Promise.resolve();
    });
    const { nickname, onJoined } = renderJoin();
    await pickPhoto();
    expect(document.querySelector("img.oc-photo-preview")).not.toBeNull();
    type(nickname, "Ann");
    await press(button("Enter"));
    expect(order).toEqual(["join", "photo"]);
    expect(attach).toHaveBeenCalledWith("r-9", "Ann", expect.any(Blob));
    expect(onJoined).toHaveBeenCalled();
  });

  it("keeps the dialog open on Escape while the cropper is up", async () => {
    const onClose = vi.fn();
    renderInApp(<JoinRoomDialog room={room()} onClose={onClose} onJoined={vi.fn()} />);
    const input = document.querySelector<HTMLInputElement>(".oc-photo-field input[type=file]");
    Object.defineProperty(input, "files", { value: [new File(["png"], "me.png")] });
    input?.dispatchEvent(new Event("change", { bubbles: true }));
    await settle();
    pressKey("Escape");
    expect(onClose).not.toHaveBeenCalled();
    await press(button("crop done"));
    pressKey("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("shows a taken nickname under the field until the nickname is edited", async () => {
    vi.spyOn(openChatStore, "join").mockRejectedValue(refused("open_chat_nickname_taken"));
    const { nickname, enter, onJoined } = renderJoin();
    type(nickname, "Olli");
    await press(enter);
    expect(errorText()).toBe("ⓘ That nickname is already taken in this room");
    expect(nickname.value).toBe("Olli");
    expect(onJoined).not.toHaveBeenCalled();
    type(nickname, "Olli2");
    expect(errorText()).toBeNull();
  });

  it("shows the try-again text for a reason it does not know", async () => {
    vi.spyOn(openChatStore, "join").mockRejectedValue(refused("open_chat_something_new"));
    const { nickname, enter } = renderJoin();
    type(nickname, "Ann");
    await press(enter);
    expect(errorText()).toBe("ⓘ Please try again in a moment");
  });

  it("offers the account photo only when the account has one", () => {
    renderJoin();
    expect(document.querySelector(".oc-photo-import")).toBeNull();
    cleanup();
    localStorage.setItem(USER_KEY, JSON.stringify({ id: "u-1", nickname: "Mina", avatar_url: "avatars/u-1.png" }));
    renderJoin();
    expect(button("Use my profile photo")).toBeDefined();
  });
});

describe("CreateRoomDialog", () => {
  function renderCreate() {
    const onCreated = vi.fn();
    renderInApp(<CreateRoomDialog onClose={vi.fn()} onCreated={onCreated} />);
    return { onCreated, name: field("Room name"), nickname: field("My nickname in this room"), done: button("Done") };
  }

  it("presets the nickname from the account, cut to 20 code points", () => {
    localStorage.setItem(USER_KEY, JSON.stringify({ id: "u-1", nickname: "A very long account nickname" }));
    expect(renderCreate().nickname.value).toBe("A very long account ");
  });

  it.each([
    { what: "a name of spaces", name: "   ", nickname: "Mina", enabled: false },
    { what: "no nickname", name: "Tea", nickname: "  ", enabled: false },
    { what: "a name and a nickname", name: "Tea", nickname: "Mina", enabled: true },
  ])("Done with $what: $enabled", ({ name, nickname, enabled }) => {
    const dialog = renderCreate();
    type(dialog.name, name);
    type(dialog.nickname, nickname);
    expect(dialog.done.disabled).toBe(!enabled);
  });

  it("creates with trimmed texts, attaches a picked photo, and reports the new id", async () => {
    const create = vi.spyOn(openChatStore, "createRoom").mockResolvedValue("new-room");
    const attach = vi.spyOn(openChatStore, "attachRoomPhoto").mockResolvedValue();
    const dialog = renderCreate();
    await pickPhoto();
    type(dialog.name, " Tea ");
    type(field("Description (optional)"), " Green and black \n");
    type(dialog.nickname, " Mina ");
    await press(dialog.done);
    const language = create.mock.calls[0][2];
    expect(create).toHaveBeenCalledWith("Tea", "Green and black", language, "Mina");
    expect(attach).toHaveBeenCalledWith("new-room", "Tea", "Green and black", language, expect.any(Blob));
    expect(dialog.onCreated).toHaveBeenCalledWith("new-room");
  });

  it("keeps its inputs and shows the reason when creating is refused", async () => {
    vi.spyOn(openChatStore, "createRoom").mockRejectedValue(refused("open_chat_phone_required"));
    const dialog = renderCreate();
    type(dialog.name, "Tea");
    type(dialog.nickname, "Mina");
    await press(dialog.done);
    expect(errorText()).toBe("ⓘ Verify your phone number to create a room");
    expect(dialog.name.value).toBe("Tea");
    expect(dialog.onCreated).not.toHaveBeenCalled();
  });
});
