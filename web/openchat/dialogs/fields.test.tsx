// @vitest-environment happy-dom
import { act, useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup, render } from "../../widgets/testing/render";
import { CountedTextField } from "./CountedTextField";
import { OpenChatErrorLine } from "./OpenChatErrorLine";
import { PhotoField } from "./PhotoField";
import { importAccountPhoto, resolvePhotoChoice, type PhotoChoice } from "./photoChoice";
import { buttonTexts, renderInApp, type } from "./testing/kit";

beforeAll(() => initTranslator("en"));
afterEach(cleanup);

function Counted(props: { limit: number; multiline?: boolean; onEnter?: () => void; seen?: (v: string) => void }) {
  const [value, setValue] = useState("");
  return (
    <CountedTextField
      label="Nickname"
      value={value}
      onChange={(next) => {
        props.seen?.(next);
        setValue(next);
      }}
      limit={props.limit}
      multiline={props.multiline}
      onEnter={props.onEnter}
    />
  );
}

function fieldAndCounter() {
  const input = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(".oc-input");
  if (input === null) throw new Error("no field");
  return { input, counter: document.querySelector(".oc-counter")?.textContent };
}

describe("CountedTextField", () => {
  const smile = "\u{1F600}";
  it.each([
    {
      what: "25 one-code-point emoji keep the first 20",
      text: smile.repeat(25),
      kept: smile.repeat(20),
      count: "20/20",
    },
    { what: "plain text under the limit stays whole", text: "Ann", kept: "Ann", count: "3/20" },
    { what: "plain text over the limit is cut", text: "a".repeat(21), kept: "a".repeat(20), count: "20/20" },
  ])("$what", ({ text, kept, count }) => {
    const seen: string[] = [];
    render(<Counted limit={20} seen={(value) => seen.push(value)} />);
    type(fieldAndCounter().input, text);
    expect(seen).toEqual([kept]);
    expect(fieldAndCounter().input.value).toBe(kept);
    expect(fieldAndCounter().counter).toBe(count);
  });

  it("cuts a text area the same way", () => {
    render(<Counted limit={5} multiline />);
    type(fieldAndCounter().input, `${smile}${smile}abcdef`);
    expect(fieldAndCounter().input.value).toBe(`${smile}${smile}abc`);
  });

  it("answers Enter only outside an input-method composition", () => {
    const onEnter = vi.fn();
    render(<Counted limit={20} onEnter={onEnter} />);
    const { input } = fieldAndCounter();
    act(() => {
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true }));
    });
    expect(onEnter).not.toHaveBeenCalled();
    act(() => {
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    expect(onEnter).toHaveBeenCalledTimes(1);
  });
});

describe("OpenChatErrorLine", () => {
  it("shows the text after the marker, and nothing without one", () => {
    const rendered = render(<OpenChatErrorLine text="This room is full" />);
    expect(rendered.container.querySelector(".oc-error")?.textContent).toBe("ⓘ This room is full");
    rendered.rerender(<OpenChatErrorLine text="" />);
    expect(rendered.container.querySelector(".oc-error")).toBeNull();
  });
});

describe("resolvePhotoChoice", () => {
  const blob = new Blob(["jpeg"]);
  it.each<{ choice: PhotoChoice; path: string | undefined; uploads: number }>([
    { choice: { kind: "unchanged" }, path: undefined, uploads: 0 },
    { choice: { kind: "removed" }, path: "", uploads: 0 },
    { choice: { kind: "picked", blob, previewUrl: "blob:x" }, path: "stored/p.jpg", uploads: 1 },
  ])("$choice.kind gives $path", async ({ choice, path, uploads }) => {
    const uploadPhoto = vi.fn(() => Promise.resolve("stored/p.jpg"));
    await expect(resolvePhotoChoice(choice, { uploadPhoto }, "open_chat_room")).resolves.toBe(path);
    expect(uploadPhoto).toHaveBeenCalledTimes(uploads);
    if (uploads > 0) expect(uploadPhoto).toHaveBeenCalledWith(blob, "open_chat_room");
  });
});

describe("importAccountPhoto", () => {
  const storage = { getThumbnailUrl: (url: string, size?: number) => `${url}?thumb=${size}` };
  const jpeg = new Blob(["re-encoded"], { type: "image/jpeg" });

  it("fetches the 640 px thumbnail and re-encodes it", async () => {
    const fetch = vi.fn(() => Promise.resolve(new Response("png bytes")));
    const reencode = vi.fn(() => Promise.resolve(jpeg));
    await expect(importAccountPhoto("https://s/u/a.png", { storage, fetch, reencode })).resolves.toBe(jpeg);
    expect(fetch).toHaveBeenCalledWith("https://s/u/a.png?thumb=640");
  });

  it.each([
    { what: "a refused fetch", fetch: () => Promise.resolve(new Response("", { status: 404 })), reencode: jpeg },
    { what: "a failed fetch", fetch: () => Promise.reject(new Error("offline")), reencode: jpeg },
    { what: "an undecodable picture", fetch: () => Promise.resolve(new Response("x")), reencode: null },
  ])("gives nothing after $what", async ({ fetch, reencode }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const encode = () => (reencode === null ? Promise.reject(new Error("decode")) : Promise.resolve(reencode));
    await expect(importAccountPhoto("u/a.png", { storage, fetch, reencode: encode })).resolves.toBeNull();
  });
});

describe("PhotoField", () => {
  const picked: PhotoChoice = { kind: "picked", blob: new Blob(["jpeg"]), previewUrl: "blob:preview" };
  const unchanged: PhotoChoice = { kind: "unchanged" };
  /** What the picture shows: the initial, or the address of its image. */
  const shownPicture = () => {
    const image = document.querySelector(".oc-photo-field img");
    return image === null ? document.querySelector(".oc-avatar")?.textContent : image.getAttribute("src");
  };
  it.each<{ what: string; current: string | null; choice: PhotoChoice; buttons: string[]; initial: boolean }>([
    { what: "no photo", current: null, choice: unchanged, buttons: ["Choose photo"], initial: true },
    {
      what: "the current photo",
      current: "rooms/r.jpg",
      choice: unchanged,
      buttons: ["Change photo", "Remove photo"],
      initial: false,
    },
    {
      what: "the current photo removed",
      current: "rooms/r.jpg",
      choice: { kind: "removed" },
      buttons: ["Choose photo"],
      initial: true,
    },
    {
      what: "a picked photo",
      current: "rooms/r.jpg",
      choice: picked,
      buttons: ["Change photo", "Remove photo"],
      initial: false,
    },
  ])("with $what", ({ current, choice, buttons, initial }) => {
    renderInApp(<PhotoField currentUrl={current} name="reef" choice={choice} onChange={vi.fn()} />);
    expect(buttonTexts()).toEqual(buttons);
    if (initial) expect(shownPicture()).toBe("R");
    else if (choice.kind === "picked") expect(shownPicture()).toBe("blob:preview");
    else expect(shownPicture()).toContain("rooms/r.jpg");
  });
});
