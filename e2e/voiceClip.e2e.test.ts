// The microphone and the camera of the real program, with the engine's test
// devices (automation mode only): the shell grants its own page the capture,
// the composer offers the microphone, a recorded clip goes up in the one
// audio format this engine records and is listed as an audio message, and
// the camera's photo goes up as a JPEG picture message.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { clickWhenReady, openSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await openSignedIn(session(), alice, { id: CHANNEL, headerName: "Bob" }));
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

/** The channel's stored messages of that type, newest last. */
function storedOfType(type: string) {
  return (standins.world.channelMessages.get(CHANNEL) ?? []).filter((message) => message.type === type);
}

/** Waits for the stored message's row in the list and answers the times its voice clips show. */
async function shownClipTimes(messageId: string): Promise<string[]> {
  return waitInPage<string[]>(
    driven,
    `const row = document.getElementById("msg-" + arguments[0]);
     if (row === null || row.querySelector(".message-failed, .pending-file-card") !== null) return null;
     return [...row.querySelectorAll(".audio-bubble.mine .audio-time")].map((time) => time.textContent);`,
    "the sent message's row",
    { args: [messageId] },
  );
}

describe("a voice clip from the test microphone", () => {
  it("goes up as an .m4a file of audio/mp4 and is listed as an audio message", async () => {
    await clickWhenReady(driven, ".mic-button", "the microphone button");
    await waitInPage(
      driven,
      `return document.querySelector(".recording-bar .recording-time")?.textContent === "2s";`,
      "two seconds on the recording bar",
    );
    await clickWhenReady(driven, ".recording-bar .recording-send", "the recording bar's send");

    const [clip] = await waitFor(() => (storedOfType("audio").length === 1 ? storedOfType("audio") : null), {
      timeoutMs: 20_000,
      what: "the stored audio message",
    });
    const attachment = clip?.attachments[0];
    expect(attachment?.filename).toMatch(/^voice_\d+\.m4a$/);
    expect(attachment?.mime_type).toBe("audio/mp4");
    expect(attachment?.duration).toBeGreaterThanOrEqual(2);

    // The bytes the object store holds are the clip the page recorded, typed as MP4 audio.
    const stored = standins.store.objects.get(attachment?.original_url ?? "");
    expect(stored?.contentType).toBe("audio/mp4");
    expect(stored?.bytes.length).toBe(attachment?.size);
    expect(stored?.bytes.subarray(4, 8).toString("latin1")).toBe("ftyp");

    const sent = standins.control
      .readLog()
      .filter((entry) => entry.kind === "rpc" && entry.name === "sendMessage")
      .map((entry) => entry.detail?.params as Record<string, unknown>)
      .filter((params) => params.type === "audio");
    expect(sent).toEqual([
      expect.objectContaining({ file_url: attachment?.original_url, file_name: attachment?.filename, content: "" }),
    ]);

    const seconds = Math.floor(attachment?.duration ?? 0);
    expect(await shownClipTimes(clip?.id ?? "")).toEqual([`0:${String(seconds).padStart(2, "0")}`]);
    expect(await driven.executeSync(`return document.querySelector(".recording-bar") === null;`)).toBe(true);
  });
});

describe("a photo from the test camera", () => {
  it("goes up as a JPEG picture message", async () => {
    await clickWhenReady(driven, ".attach-button", "the attach button");
    await clickWhenReady(driven, ".attach-menu .attach-camera", "the camera entry");
    await clickWhenReady(driven, ".camera-modal .camera-shoot", "the shoot button of a live camera");

    const [photo] = await waitFor(() => (storedOfType("image").length === 1 ? storedOfType("image") : null), {
      timeoutMs: 20_000,
      what: "the stored photo message",
    });
    const attachment = photo?.attachments[0];
    expect(attachment?.filename).toMatch(/^camera-\d+\.jpg$/);
    expect(attachment?.mime_type).toBe("image/jpeg");
    const stored = standins.store.objects.get(attachment?.original_url ?? "");
    expect(stored?.bytes.subarray(0, 3).toString("hex")).toBe("ffd8ff");
    expect(await driven.executeSync(`return document.querySelector(".camera-modal") === null;`)).toBe(true);
  });
});
